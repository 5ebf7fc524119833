// PQDIF export read back through our PQDIF logical reader: records, identifiers of every curve
// type, REAL8 values exactly, names, units, triggers and the time stamps of trends.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "pqdif/Element.h"
#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "vesk32/export/PqdifExport.h"

namespace vesk {
namespace {

using test::MakeCurve;
using test::MakeWave;
using test::Pointers;

// An exported file opened by the logical reader.
struct Exported {
  // Declared before file, so file is destroyed first while the buffer its memory was set from
  // still exists.
  std::vector<std::uint8_t> bytes;
  pqdif::CPQDIF_PC_FlatFile file;
  // One view per observation record found in the file; every test here builds a single
  // observation.
  std::vector<std::unique_ptr<pqdif::CPQDIF_R_Observation>> obs;
  // Bodies of the first observation's data source and monitor settings; they stay null unless
  // exactly one observation was found and it links to those records.
  const pqdif::CPQDIF_E_Collection* ds = nullptr;
  const pqdif::CPQDIF_E_Collection* ms = nullptr;

  // Exports into memory, opens the bytes and collects the views. A failing step is only an EXPECT,
  // so construction always finishes and the later checks report what went wrong.
  explicit Exported(const std::vector<const PlotableStackObject*>& curves,
                    ExportOptions o = ExportOptions{}) {
    std::string error;
    // A zero time is replaced by a fixed one, so start times can be compared with
    // FromUnixSeconds(1700000000).
    if (o.now == 0) o.now = 1700000000;
    EXPECT_TRUE(PqdifExportBytes("/data/out.pqd", curves, o, bytes, error)) << error;
    file.SetMemory(bytes.data(), bytes.size());
    EXPECT_TRUE(file.Open());
    obs = pqdif::MakeObservationViews(file);
    // With zero or several observations, ds and ms stay null.
    if (obs.size() == 1) {
      ds = obs[0]->GetDataSource() ? obs[0]->GetDataSource()->GetBody() : nullptr;
      ms = obs[0]->GetMonitorSettings() ? obs[0]->GetMonitorSettings()->GetBody() : nullptr;
    }
  }
  // Uses at(), so a file without observations throws here instead of reading past the vector.
  pqdif::CPQDIF_R_Observation& O() { return *obs.at(0); }
  // Reads one series of one channel as doubles. A failed read is recorded, and the vector is
  // returned as the reader left it.
  std::vector<double> Values(int channel, int series) {
    std::vector<double> v;
    EXPECT_TRUE(O().GetSeriesValues(channel, series, v));
    return v;
  }
  // Reads the definition from the data source, so ds must not be null when this is called.
  pqdif::SeriesDefn Series(int channel, int s) {
    pqdif::SeriesDefn d;
    EXPECT_TRUE(pqdif::GetSeriesDefn(*ds, channel, s, d));
    return d;
  }
};

// Widens each stored float sample to double, the form in which REAL8 series can be compared with
// exact equality.
std::vector<double> AsDoubles(const CurveArray& a) {
  return std::vector<double>(a.samples.begin(), a.samples.end());
}

// Two waveforms with the same observation name give one observation holding two channels.
TEST(PqdifExport, TwoWaveformsGiveTwoChannelsInFourRecords) {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("Va", "", kQtyVoltage, {0, 1e-4, 2e-4}, {1.25, -7.5, 3.1}, "fault7  "));
  v.push_back(MakeWave("Ib", "", kQtyCurrent, {0, 1e-4, 2e-4}, {0.5, 0.25, -0.125}, "fault7  "));
  // A base value on the second curve's Y must come back twice: as the nominal of channel 1, series
  // 1, and as the observation's base quantity there.
  v[1]->bases[1].baseValue = 400;
  Exported e(Pointers(v));
  // The container record comes first, it has no checksum, and the last record's nextOffset of 0
  // ends the chain.
  ASSERT_EQ(e.file.GetRecordCount(), 4);
  EXPECT_EQ(e.file.GetRecord(0)->GetHeader().typeTag, pqdif::tagContainer);
  EXPECT_EQ(e.file.GetRecord(0)->GetHeader().checksum, 0u);
  EXPECT_EQ(e.file.GetRecord(3)->GetHeader().nextOffset, 0u);
  EXPECT_EQ(e.file.GetCompressionAlgorithm(), 1u);
  EXPECT_EQ(e.file.GetRecordWithBody(0)->GetBody()->GetCount(), 7);
  ASSERT_EQ(e.obs.size(), 1u);
  ASSERT_NE(e.ds, nullptr);
  ASSERT_NE(e.ms, nullptr);

  pqdif::DataSourceInfo info;
  pqdif::GetDataSourceInfo(*e.ds, info);
  EXPECT_EQ(info.vendor, pqdif::ID_VENDOR_VESK);
  EXPECT_EQ(info.equipment, pqdif::ID_EQUIP_VESK32);
  EXPECT_EQ(info.dataSourceType, pqdif::ID_DS_TYPE_MANUAL);
  EXPECT_EQ(info.name, "VESK Export");

  ASSERT_EQ(pqdif::GetChannelDefnCount(*e.ds), 2);
  struct Want {
    const char* name;
    std::uint32_t phase, measured, units;
  } want[] = {{"Va", pqdif::ID_PHASE_AN, pqdif::ID_QM_VOLTAGE, pqdif::ID_QU_VOLTS},
              {"Ib", pqdif::ID_PHASE_BN, pqdif::ID_QM_CURRENT, pqdif::ID_QU_AMPS}};
  // Phases come from the name ends: "Va" gives AN and "Ib" gives BN. Each waveform has a time
  // series in seconds, then an instantaneous value series.
  for (int c = 0; c < 2; ++c) {
    pqdif::ChannelDefn d;
    ASSERT_TRUE(pqdif::GetChannelDefn(*e.ds, c, d));
    EXPECT_EQ(d.name, want[c].name);
    EXPECT_EQ(d.phase, want[c].phase);
    EXPECT_EQ(d.quantityMeasured, want[c].measured);
    EXPECT_EQ(d.quantityType, pqdif::ID_QT_WAVEFORM);
    ASSERT_EQ(pqdif::GetSeriesDefnCount(*e.ds, c), 2);
    EXPECT_EQ(e.Series(c, 0).valueType, pqdif::ID_SERIES_VALUE_TYPE_TIME);
    EXPECT_EQ(e.Series(c, 0).units, pqdif::ID_QU_SECONDS);
    EXPECT_EQ(e.Series(c, 1).valueType, pqdif::ID_SERIES_VALUE_TYPE_VAL);
    EXPECT_EQ(e.Series(c, 1).characteristic, pqdif::ID_QC_INSTANTANEOUS);
    EXPECT_EQ(e.Series(c, 1).units, want[c].units);
    // Values exactly as stored: REAL8 holds every float.
    EXPECT_EQ(e.Values(c, 0), AsDoubles(*v[std::size_t(c)]->x));
    EXPECT_EQ(e.Values(c, 1), AsDoubles(*v[std::size_t(c)]->y));
  }
  double nominal = 0, base = 0;
  ASSERT_TRUE(pqdif::GetSeriesNominal(*e.ds, 1, 1, nominal));
  ASSERT_TRUE(e.O().GetBaseQuantity(1, 1, base));
  EXPECT_EQ(nominal, 400);
  EXPECT_EQ(base, 400);

  pqdif::ObservationTimes times;
  // The trailing spaces of "fault7  " are dropped from the observation name.
  ASSERT_TRUE(e.O().GetNameAndTimes(times));
  EXPECT_EQ(times.name, "fault7");
  // The start is the export time that Exported put into o.now.
  EXPECT_EQ(times.start, pqdif::TimestampPQDIF::FromUnixSeconds(1700000000));
  // No trigger marks: name, two times, the method 0 and the channel instances.
  EXPECT_EQ(e.O().GetBody()->GetCount(), 5);
  pqdif::TriggerInfo trig;
  // The result is unchecked: with no triggers, only the method being NONE matters.
  e.O().GetTrigger(trig);
  EXPECT_EQ(trig.method, pqdif::ID_TRIGGER_METH_NONE);

  pqdif::SettingsHeader sh;
  ASSERT_TRUE(pqdif::GetSettingsHeader(*e.ms, sh));
  // Each of the two curves gets one channel setting.
  EXPECT_FALSE(sh.useCalibration);
  EXPECT_EQ(pqdif::GetChannelSettingCount(*e.ms), 2);
}

// Only curves with hasTrigger set are listed, by channel index. The trigger time is the start plus
// 0.25, the offset of channel 1, which is both the first and the earliest of the two.
TEST(PqdifExport, TriggerMarksNameTheirChannelsAndTime) {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  for (const char* n : {"Vab", "Vbc", "Vca"}) v.push_back(MakeWave(n, "", kQtyVoltage, {0, 1}, {1, 2}));
  v[1]->hasTrigger = 1;
  v[1]->triggerOffset = 0.25;
  v[2]->hasTrigger = 1;
  v[2]->triggerOffset = 0.5;
  Exported e(Pointers(v));
  pqdif::TriggerInfo trig;
  ASSERT_TRUE(e.O().GetTrigger(trig));
  EXPECT_EQ(trig.method, pqdif::ID_TRIGGER_METH_CHANNEL);
  EXPECT_EQ(trig.channelIndices, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_DOUBLE_EQ(trig.triggered.ToUnixSeconds(), 1700000000.25);
  std::uint32_t phases[3];
  for (int c = 0; c < 3; ++c) {
    pqdif::ChannelDefn d;
    pqdif::GetChannelDefn(*e.ds, c, d);
    phases[c] = d.phase;
  }
  // Line-to-line names give line-to-line phases.
  EXPECT_EQ(phases[0], pqdif::ID_PHASE_AB);
  EXPECT_EQ(phases[1], pqdif::ID_PHASE_BC);
  EXPECT_EQ(phases[2], pqdif::ID_PHASE_CA);
}

// The phase is read from the end of the name. A reversed pair gives the same phase ("ba" gives
// AB). An n or g after a phase letter gives that phase to neutral, and a lone final letter ("Ic")
// does the same. Trailing spaces are ignored. "Ing" gives NG. No match, or an empty name, gives
// NONE.
TEST(PqdifExport, PhaseFromTheEndOfTheChannelName) {
  struct Case {
    const char* name;
    std::uint32_t phase;
  } cases[] = {{"Vnet", pqdif::ID_PHASE_NET}, {"I res  ", pqdif::ID_PHASE_RES}, {"Vba", pqdif::ID_PHASE_AB},
               {"Vac", pqdif::ID_PHASE_CA},   {"Vcb", pqdif::ID_PHASE_BC},      {"Vag", pqdif::ID_PHASE_AN},
               {"Vbn", pqdif::ID_PHASE_BN},   {"Vcg", pqdif::ID_PHASE_CN},      {"Ing", pqdif::ID_PHASE_NG},
               {"Ic", pqdif::ID_PHASE_CN},    {"Freq", pqdif::ID_PHASE_NONE},   {"", pqdif::ID_PHASE_NONE}};
  for (const Case& c : cases) EXPECT_EQ(PhaseFromChannelName(c.name), c.phase) << c.name;
}

TEST(PqdifExport, EveryCurveTypeMapsItsAxesToSeries) {
  // Histogram midpoints 1, 3, 5 are bins from 0, 2, 4.
  auto hist = MakeCurve(kTypeHistogram, {1, 3, 5}, {10, 20, 70});
  hist->SetNames("", "s", "H", "", "", "", "HIST");
  // Magnitude-duration: magnitudes first, durations second.
  auto md = MakeCurve(kTypeMagDur, {0.02, 0.5}, {70, 85});
  // This curve's X holds durations and its Y holds magnitudes. Below, series 0 is Y in percent and
  // series 1 is X in seconds, so the export swaps the axes.
  md->units[0].quantityId = 2145;
  md->units[1].quantityId = 2144;
  md->SetNames("", "s", "M", "", "", "", "MGDR");
  // A spectrum's phases are written in degrees.
  auto spec = MakeCurve(kTypeSpectrum, {60, 120}, {1, 0.5}, {M_PI / 2, -M_PI / 4});
  spec->units[0].quantityId = kQtyFrequency;
  spec->units[1].quantityId = kQtyVoltage;
  spec->units[2].quantityId = kQtyPhase;
  spec->SetNames("", "s", "S", "", "", "", "SPEC");
  auto prob = MakeCurve(kTypeProbability, {1, 2}, {40, 90});
  prob->SetNames("", "s", "P", "", "", "", "PROB");
  auto h3 = MakeCurve(kTypeHist3D, {0, 1}, {3, 4}, {7, 8});
  h3->SetNames("", "s", "H3", "", "", "", "HST3");
  // The order of this list is channel order 0 to 4.
  std::vector<const PlotableStackObject*> all{hist.get(), md.get(), spec.get(), prob.get(), h3.get()};
  Exported e(all);
  using namespace pqdif;
  // For each channel, the quantity type and the value types of its series in order.
  struct Want {
    Guid qt;
    std::vector<Guid> valueTypes;
  } want[] = {
      {ID_QT_HISTOGRAM, {ID_SERIES_VALUE_TYPE_BINLOW, ID_SERIES_VALUE_TYPE_COUNT}},
      {ID_QT_MAGDUR, {ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_DURATION}},
      {ID_QT_RESPONSE, {ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_PHASEANGLE}},
      {ID_QT_CPF, {ID_SERIES_VALUE_TYPE_PROB, ID_SERIES_VALUE_TYPE_VAL}},
      {ID_QT_HISTOGRAM3D,
       {ID_SERIES_VALUE_TYPE_XBINLOW, ID_SERIES_VALUE_TYPE_YBINLOW, ID_SERIES_VALUE_TYPE_COUNT}},
  };
  for (int c = 0; c < 5; ++c) {
    ChannelDefn d;
    ASSERT_TRUE(GetChannelDefn(*e.ds, c, d));
    EXPECT_EQ(d.quantityType, want[c].qt) << c;
    ASSERT_EQ(GetSeriesDefnCount(*e.ds, c), int(want[c].valueTypes.size())) << c;
    for (int s = 0; s < int(want[c].valueTypes.size()); ++s)
      EXPECT_EQ(e.Series(c, s).valueType, want[c].valueTypes[std::size_t(s)]) << c << "/" << s;
  }
  // Midpoints 1, 3, 5 are written as lower edges: each midpoint minus half the spacing of 2,
  // giving 0, 2, 4.
  EXPECT_EQ(e.Values(0, 0), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(e.Values(0, 1), (std::vector<double>{10, 20, 70}));
  EXPECT_EQ(e.Values(1, 0), (std::vector<double>{70, 85}));
  EXPECT_EQ(e.Series(1, 0).units, ID_QU_PERCENT);
  EXPECT_EQ(e.Values(1, 1), AsDoubles(*md->x));
  EXPECT_EQ(e.Series(1, 1).units, ID_QU_SECONDS);
  // A spectrum's first series is marked as frequency.
  EXPECT_EQ(e.Series(2, 0).characteristic, ID_QC_FREQUENCY);
  // Pi/2 and -pi/4 radians become 90 and -45 degrees. A tolerance is used because the samples are
  // floats.
  auto phase = e.Values(2, 2);
  ASSERT_EQ(phase.size(), 2u);
  EXPECT_NEAR(phase[0], 90, 1e-5);
  EXPECT_NEAR(phase[1], -45, 1e-5);
  // For the 3-D histogram, series 1 (Y bin low) is the curve's Z (7, 8) and series 2 (count) is
  // its Y (3, 4).
  EXPECT_EQ(e.Values(4, 1), (std::vector<double>{7, 8}));
  EXPECT_EQ(e.Values(4, 2), (std::vector<double>{3, 4}));
}

// A trend with precise times starts at its first precise time, 1600000000.5, not at the export
// time, while series 0 keeps the X offsets 0, 600, 1200.
TEST(PqdifExport, TimeStampedTrendStartsTheObservation) {
  auto t = MakeCurve(kTypeTrend, {0, 600, 1200}, {230, 231, 229});
  t->xPrecise = {1600000000.5, 1600000600.5, 1600001200.5};
  t->SetNames("", "log", "Vrms", "", "", "", "TRND");
  std::vector<const PlotableStackObject*> one{t.get()};
  Exported e(one);
  pqdif::ObservationTimes times;
  ASSERT_TRUE(e.O().GetNameAndTimes(times));
  EXPECT_DOUBLE_EQ(times.start.ToUnixSeconds(), 1600000000.5);
  EXPECT_EQ(e.Values(0, 0), (std::vector<double>{0, 600, 1200}));
  pqdif::ChannelDefn d;
  pqdif::GetChannelDefn(*e.ds, 0, d);
  EXPECT_EQ(d.quantityType, pqdif::ID_QT_VALUELOG);
}

// A curve carrying source info keeps the identifiers stored there. Its channel name is "Feeder 2
// BN" without the phase word, and its RMS characteristic replaces the instantaneous one a waveform
// gets otherwise.
TEST(PqdifExport, CurvesFromPqdifKeepTheirIdentifiersAndTimes) {
  auto c = MakeWave("VOLTAGE", "Event 3", kQtyVoltage, {0, 0.5}, {1, 2});
  c->SetNames("/d/in.pqd", "Site", "VOLTAGE", "Event 3", "Feeder 2 BN", "2020-01-02 03:04:05", "WAVE");
  c->hasSourceInfo = 1;
  c->sourceInfo.startTime = {43832, 11045.5};
  c->sourceInfo.triggerTime = {43832, 11045.75};
  c->sourceInfo.quantityTypeId = pqdif::ID_QT_WAVEFORM.b;
  c->sourceInfo.quantityMeasuredId = pqdif::ID_QM_VOLTAGE;
  c->sourceInfo.phaseId = pqdif::ID_PHASE_BN;
  c->sourceInfo.valueTypeId[0] = pqdif::ID_SERIES_VALUE_TYPE_TIME.b;
  c->sourceInfo.valueTypeId[1] = pqdif::ID_SERIES_VALUE_TYPE_VAL.b;
  c->sourceInfo.quantityCharacteristicId[1] = pqdif::ID_QC_RMS.b;
  c->sourceInfo.quantityUnitsId[0] = pqdif::ID_QU_SECONDS;
  c->sourceInfo.quantityUnitsId[1] = pqdif::ID_QU_VOLTS;
  c->hasTrigger = 1;
  c->triggerOffset = 0.25;
  std::vector<const PlotableStackObject*> one{c.get()};
  Exported e(one);
  pqdif::ChannelDefn d;
  ASSERT_TRUE(pqdif::GetChannelDefn(*e.ds, 0, d));
  EXPECT_EQ(d.name, "Feeder 2");
  EXPECT_EQ(d.phase, pqdif::ID_PHASE_BN);
  EXPECT_EQ(e.Series(0, 1).characteristic, pqdif::ID_QC_RMS);
  pqdif::ObservationTimes times;
  ASSERT_TRUE(e.O().GetNameAndTimes(times));
  EXPECT_EQ(times.name, "Event 3");
  // The start and trigger times equal the stored source times.
  EXPECT_EQ(times.start, (pqdif::TimestampPQDIF{43832, 11045.5}));
  pqdif::TriggerInfo trig;
  ASSERT_TRUE(e.O().GetTrigger(trig));
  EXPECT_EQ(trig.triggered, (pqdif::TimestampPQDIF{43832, 11045.75}));
}

// Only out.pqd is left in the folder, and the container's file name element holds the full path
// the file was written to.
TEST(PqdifExport, WritesTheFileInPlace) {
  test::ScratchDir dir;
  auto c = MakeWave("Va", "", kQtyVoltage, {0, 1}, {1, 2});
  std::vector<const PlotableStackObject*> one{c.get()};
  ASSERT_TRUE(WritePqdif(dir / "out.pqd", one, ExportOptions{}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.pqd"});
  pqdif::CPQDIF_PC_FlatFile f;
  f.SetFileName(dir / "out.pqd");
  EXPECT_TRUE(f.Open());
  EXPECT_EQ(f.GetRecordCount(), 4);
  std::string name;
  ASSERT_TRUE(pqdif::GetTextOf(*f.GetRecordWithBody(0)->GetBody(), pqdif::tagFileName, name));
  EXPECT_EQ(name, dir / "out.pqd");
}

}  // namespace
}  // namespace vesk
