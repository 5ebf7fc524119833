// The converter configuration written by the viewer: read back by the converter's reader item
// for item, and, with the text export of the same curves, converted to PQDIF by the converter.
#include <gtest/gtest.h>

#include "ExportTestUtil.h"
#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "tabulon/Conversion.h"
#include "tabulon/ConverterConfig.h"
#include "vesk32/export/ConverterConfigExport.h"
#include "vesk32/export/TextExport.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::Pointers;

// Three curves on one shared four-point time grid, so they export with a single X column. The
// third gets a base value of 600 on its second axis, which the configuration must carry as that
// series' nominal value.
std::vector<std::unique_ptr<PlotableStackObject>> ThreeWaves() {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  std::vector<double> t{0, 0.001, 0.002, 0.003};
  v.push_back(MakeWave("Va", "", kQtyVoltage, t, {1.5, -2.25, 3, 0.1}));
  v.push_back(MakeWave("Vb", "", kQtyVoltage, t, {0, 1, 2, 3}));
  v.push_back(MakeWave("Ic", "", kQtyCurrent, t, {-5, 5, -5, 5}));
  v[2]->bases[1].baseValue = 600;
  return v;
}

// Writes a configuration for 50 Hz and checks its raw bytes. It then loads the file with the
// converter's own loader and compares it item for item with the configuration built straight from
// the same curves and options.
TEST(ConverterConfigExport, TheConverterReadsWhatTheViewerWrote) {
  test::ScratchDir dir;
  auto v = ThreeWaves();
  ExportOptions o;
  o.baseFrequency = 50;
  ASSERT_TRUE(WriteConverterConfigExport(dir / "out.cfg", Pointers(v), o));
  const std::string text = test::ReadFile(dir / "out.cfg");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The first 25 bytes must match exactly, with LF line ends only.
  EXPECT_EQ(text.substr(0, 25), "Author\nUser\n&&&~~~-EOS-^^");

  ConverterConfig read;
  std::string error;
  ASSERT_TRUE(LoadConverterConfig(dir / "out.cfg", read, error)) << error;
  EXPECT_TRUE(read.SameStoredItems(ConverterConfigOf(Pointers(v), o)));
  EXPECT_EQ(read.title, "Title");
  EXPECT_EQ(read.comments, "Comments");
  EXPECT_EQ(read.dsName, "VESK Export");
  EXPECT_EQ(read.vendor, pqdif::ID_VENDOR_VESK);
  EXPECT_EQ(read.equipment, pqdif::ID_EQUIP_VESK32);
  EXPECT_EQ(read.quantityType, pqdif::ID_QT_WAVEFORM);
  EXPECT_EQ(read.frequency, 50);
  EXPECT_EQ(read.increment, 1);
  EXPECT_FALSE(read.autoRms);
  // The shared time column comes first, then one series per curve in input order, so Va is series
  // 1 and Ic is series 3.
  ASSERT_EQ(read.series.size(), 4u);
  EXPECT_EQ(read.series[0].valueType, pqdif::ID_SERIES_VALUE_TYPE_TIME);
  EXPECT_EQ(read.series[0].units, pqdif::ID_QU_SECONDS);
  EXPECT_EQ(read.series[1].name, "Va");
  EXPECT_EQ(read.series[1].phase, pqdif::ID_PHASE_AN);
  EXPECT_EQ(read.series[3].name, "Ic");
  EXPECT_EQ(read.series[3].phase, pqdif::ID_PHASE_CN);
  EXPECT_EQ(read.series[3].measures, pqdif::ID_QM_CURRENT);
  EXPECT_EQ(read.series[3].units, pqdif::ID_QU_AMPS);
  EXPECT_EQ(read.series[3].nominal, 600);
}

// Both programs write ".cfg" files: opened in the viewer, the converter's configuration (as
// the viewer exports it or as the converter saves it) is named for what it is, not read as a
// COMTRADE record.
TEST(ConverterConfigExport, TheViewerTellsAConfigurationFromARecord) {
  // One configuration of each origin: one exported from curves, and one saved by the converter
  // with a two-line author. The viewer must tell both from COMTRADE records, though they share the
  // .cfg extension.
  test::ScratchDir dir;
  auto v = ThreeWaves();
  ASSERT_TRUE(WriteConverterConfigExport(dir / "exported.cfg", Pointers(v), ExportOptions{}));
  ConverterConfig saved;
  saved.author = "first line\nsecond line";
  std::string error;
  ASSERT_TRUE(SaveConverterConfig(dir / "tabulon.cfg", saved, error)) << error;
  for (const char* name : {"exported.cfg", "tabulon.cfg"}) {
    SCOPED_TRACE(name);
    test::ReadBack r;
    int status = -1;
    // The open fails with no reader, but lastOpen still records the detected format and a note
    // that names the file.
    EXPECT_FALSE(r.ws.OpenPath(dir / name, &status));
    EXPECT_EQ(status, kReaderNoReader);
    ASSERT_NE(r.ws.lastOpen().format, nullptr);
    EXPECT_EQ(r.ws.lastOpen().format->key, "converter-config");
    EXPECT_EQ(
        r.ws.lastOpen().note,
        std::string(name) + " is a converter configuration, not a COMTRADE record; open it with tabulon.");
  }
}

// The tab-separated text and the configuration are written from the same curve pointers, converted
// into one PQDIF observation, and each channel is compared with its source curve.
TEST(ConverterConfigExport, TextExportPlusConfigurationConvertsToTheSameValues) {
  test::ScratchDir dir;
  auto v = ThreeWaves();
  auto curves = Pointers(v);
  ASSERT_TRUE(WriteCurveText(dir / "out.txt", curves, '\t', ExportOptions{}));
  ASSERT_TRUE(WriteConverterConfigExport(dir / "out.cfg", curves, ExportOptions{}));

  ConverterConfig config;
  std::string error;
  ASSERT_TRUE(LoadConverterConfig(dir / "out.cfg", config, error)) << error;
  RecordingMessenger m;
  ConversionResult r = Convert(config, {dir / "out.txt"}, dir / "out.pqd", m);
  ASSERT_TRUE(r.written) << (m.messages.empty() ? "" : m.messages[0].text);
  EXPECT_EQ(r.observations, 1);

  pqdif::CPQDIF_PC_FlatFile f;
  f.SetFileName(dir / "out.pqd");
  f.Open();
  auto obs = pqdif::MakeObservationViews(f);
  ASSERT_EQ(obs.size(), 1u);
  const auto* ds = obs[0]->GetDataSource()->GetBody();
  ASSERT_EQ(pqdif::GetChannelDefnCount(*ds), 3);
  for (int c = 0; c < 3; ++c) {
    pqdif::ChannelDefn d;
    ASSERT_TRUE(pqdif::GetChannelDefn(*ds, c, d));
    EXPECT_EQ(d.name, v[std::size_t(c)]->name1.str());
    std::vector<double> x, y;
    ASSERT_TRUE(obs[0]->GetSeriesValues(c, 0, x));
    ASSERT_TRUE(obs[0]->GetSeriesValues(c, 1, y));
    // The text file starts with a header line; had the converter taken it as data, each channel
    // would hold five values instead of four.
    ASSERT_EQ(y.size(), v[std::size_t(c)]->pointCount) << "the header line is no data row";
    for (std::size_t k = 0; k < y.size(); ++k) {
      // All three curves share one grid, so every channel's X is checked against the first
      // curve's, at float precision because the curves store floats.
      EXPECT_FLOAT_EQ(float(x[k]), v[0]->x->samples[k]);
      EXPECT_FLOAT_EQ(float(y[k]), v[std::size_t(c)]->y->samples[k]);
    }
  }
}

TEST(ConverterConfigExport, CurvesOnSeveralGridsAreRefused) {
  // Their text export has an X column per grid, which a configuration of one X column misreads.
  test::ScratchDir dir;
  auto v = ThreeWaves();
  // Three samples at other times than the four shared by the rest put the curves on two grids.
  v.push_back(MakeWave("Vrms", "", kQtyVoltage, {0, 0.0166, 0.0333}, {230, 231, 229}));
  ExportResult r = WriteConverterConfigExport(dir / "out.cfg", Pointers(v), ExportOptions{});
  EXPECT_FALSE(r.ok);
  // The message names the offending curve as source>name, and MakeWave's default source is case1.
  EXPECT_NE(r.error.find("case1>Vrms"), std::string::npos) << r.error;
  // A refused export leaves no file at all; once Vrms is dropped, the same call succeeds.
  EXPECT_TRUE(dir.Names().empty());
  v.pop_back();
  EXPECT_TRUE(WriteConverterConfigExport(dir / "out.cfg", Pointers(v), ExportOptions{}));
}

}  // namespace
}  // namespace vesk
