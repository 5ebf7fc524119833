// Fluke curve files and FlukeView 41 files written here in their own layouts: analytic signals
// through raw samples and scale factors, the catalogue's checks and rows, the names and units of
// the curves, and broken or changed files refused without partial curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "FlukeWriter.h"
#include "ReaderTestUtil.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/readers/Fluke41DataFile.h"
#include "vesk32/readers/FlukeCurveFile.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::Curves;
using test::F41Calculated;
using test::F41Layout;
using test::F41Record;
using test::F41Stored;
using test::FlukeCurve;
using test::FlukeCurveLayout;
using test::FlukeValueAxis;
using test::MemoryWorld;

// 500 raw samples of a sine of 100 samples per period, amplitude 1000 counts.
std::vector<std::int16_t> SineRaw(std::size_t n) {
  // Rounds each value to the nearest count, so a sample differs from the exact sine by at most
  // half a count.
  std::vector<std::int16_t> raw(n);
  for (std::size_t k = 0; k < n; ++k)
    raw[k] = std::int16_t(std::lround(1000.0 * std::sin(2.0 * std::numbers::pi * double(k) / 100.0)));
  return raw;
}

// The single value axis maps y = 0.01 x raw + 0.5, so the 1000-count sine becomes a 10 V sine
// offset by 0.5. Samples are 2e-4 s apart; the time and date strings show as 13:45:09 and 12/31/26
// in the rows and names.
FlukeCurve SineCurve(std::string name, std::uint16_t number) {
  FlukeCurve c;
  c.name = std::move(name);
  c.number = number;
  c.time = "134509";
  c.date = "261231";
  c.step = 2e-4;
  c.values.push_back({.a = 0.01, .b = 0.5, .raw = SineRaw(500)});
  return c;
}

// Joins the four names, the source and the type label with '|', so one string comparison checks
// all six fields.
std::string Names(const StackObject& c) {
  return c.name1.str() + "|" + c.name2.str() + "|" + c.name3.str() + "|" + c.name4.str() + "|" +
         c.source.str() + "|" + c.typeLabel.str();
}

// Open makes the status out-parameter optional: OpenPath always gets a local to write to, and it
// is copied out only when the caller asked for it.
DataFile* Open(MemoryWorld& w, const std::string& path, int* status = nullptr) {
  int s = -1;
  DataFile* r = w.ws.OpenPath(path, &s);
  if (status) *status = s;
  return r;
}

// --- curve files ------------------------------------------------------------------------------

TEST(FlukeCurve, SineRoundTripThroughRawSamplesAndScale) {
  MemoryWorld w;
  // The twelve-character name is used to check that name1 keeps only its first eight characters.
  w.files.Put("/f/scope.cur", test::WriteFlukeCurves({.curves = {SineCurve("LONGNAME1234", 7)}}));
  ASSERT_NE(Open(w, "/f/scope.cur"), nullptr);
  EXPECT_EQ(w.ws.current()->ReaderName(), "FlukeCurveFile");
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 1u);
  const PlotableStackObject& c = *curves[0];
  ASSERT_NE(dynamic_cast<const WaveStackObject*>(&c), nullptr);
  // 500 samples make 499 points: the last sample is not used.
  ASSERT_EQ(c.pointCount, 499u);
  ASSERT_EQ(c.y->samples.size(), 499u);
  const std::vector<std::int16_t> raw = SineRaw(500);
  for (std::size_t k = 0; k < 499; ++k) {
    // x is k times the 2e-4 s step, starting at 0.
    EXPECT_FLOAT_EQ(c.x->samples[k], float(double(k) * 2e-4)) << k;
    EXPECT_FLOAT_EQ(c.y->samples[k], float(0.01 * raw[k] + 0.5)) << k;
    // The analytic signal, within the quantisation of the raw counts.
    EXPECT_NEAR(c.y->samples[k], 10.0 * std::sin(2.0 * std::numbers::pi * double(k) / 100.0) + 0.5, 0.0051);
  }
  // name1 is the cut name and name2 the curve number. name3 and name4 are the date and time, the
  // source is the file stem, and the type label is WAVE.
  EXPECT_EQ(Names(c), "LONGNAME|7|12/31/26|13:45:09|scope|WAVE");
  EXPECT_EQ(c.units[0].quantityId, kQtyTime);
  // Time is kept in seconds but shown in milliseconds, hence the milli prefix and the display
  // scale of 1000 on X.
  EXPECT_EQ(c.units[0].prefixCode, kPrefixMilli);
  EXPECT_EQ(c.units[1].quantityId, kQtyVoltage);
  EXPECT_FLOAT_EQ(c.x->displayScale, 1000.0f);
  EXPECT_FLOAT_EQ(c.y->displayScale, 1.0f);
  // Waveforms carry no per-unit base; every base stays disabled.
  for (const PerUnitBase& b : c.bases) EXPECT_EQ(b.enabled, 0u);
  ASSERT_EQ(c.comments.size(), 1u);
  EXPECT_EQ(c.comments[0].str(), "Fluke Waveform");
  EXPECT_TRUE(w.messenger.messages.empty());
}

TEST(FlukeCurve, OnlyEntriesPassingTheChecksAreListed) {
  struct Case {
    const char* what;
    void (*spoil)(FlukeCurve&);
  } cases[] = {
      {"1 at offset 0 but 0 at offset 30", [](FlukeCurve& c) { c.word30 = 0; }},
      {"offset 0 not 1", [](FlukeCurve& c) { c.word0 = 2; }},
      {"offset 32 not 0", [](FlukeCurve& c) { c.word32 = 1; }},
      {"axis table offset 0", [](FlukeCurve& c) { c.axisTableAt = 0; }},
      {"axis table past the end", [](FlukeCurve& c) { c.axisTableAt = 1 << 30; }},
      {"four axis blocks", [](FlukeCurve& c) { c.axisCount = 4; }},
      {"one axis block", [](FlukeCurve& c) { c.axisCount = 1; }},
      {"second block without samples", [](FlukeCurve& c) { c.values[0].samplesAt = 0; }},
      {"curve header past the end", [](FlukeCurve& c) { c.headerAt = 1 << 30; }},
  };
  // Each case spoils one field of the second curve only. The catalogue must then keep just the
  // intact first curve, and its dialog must show a single row.
  for (const Case& k : cases) {
    FlukeCurve bad = SineCurve("BAD", 2);
    k.spoil(bad);
    const auto bytes = test::WriteFlukeCurves({.curves = {SineCurve("SCOPE1", 3), bad}});
    auto file = ByteSource::FromMemory(bytes);
    FlukeCurveFile r;
    r.SetFileName("/f/x.cur");
    // Identify returns 0 when the header is accepted; the spoiled entry must not affect
    // identification.
    ASSERT_EQ(r.Identify(*file), 0) << k.what;
    ASSERT_TRUE(r.ReadCatalog(*file)) << k.what;
    ASSERT_EQ(r.entries().size(), 1u) << k.what;
    const LoadDialogModel d = r.BuildLoadDialog();
    ASSERT_EQ(d.lists.size(), 1u);
    ASSERT_EQ(d.lists[0].rows.size(), 1u);
    EXPECT_EQ(d.lists[0].rows[0].text, "  SCOPE1   3 12/31/26 13:45:09") << k.what;
    // Only the bad entry alone: nothing to list.
    FlukeCurveFile alone;
    // With the spoiled curve as the only entry, no entry survives, so ReadCatalog fails and the
    // error counts the curves it rejected.
    EXPECT_FALSE(alone.ReadCatalog(*ByteSource::FromMemory(test::WriteFlukeCurves({.curves = {bad}}))))
        << k.what;
    EXPECT_NE(alone.CatalogError().find("none of the 1 curves"), std::string::npos) << alone.CatalogError();
  }
}

TEST(FlukeCurve, DialogAndFileLevelFailures) {
  FlukeCurveFile r;
  // Both the wrong-content header and the zero-filled one must be refused at identification,
  // before any catalogue is read.
  EXPECT_EQ(r.Identify(*ByteSource::FromMemory(std::string(44, 'x'))), kReaderIdentifyFailed);
  EXPECT_EQ(r.Identify(*ByteSource::FromMemory("CUR_" + std::string(39, '\0'))), kReaderIdentifyFailed);

  struct Case {
    const char* what;
    FlukeCurveLayout layout;
    const char* says;
  } cases[] = {
      {"directory offset 0", {.curves = {SineCurve("A", 1)}, .directoryAt = 0}, "offset 20) is 0"},
      {"directory past the end", {.curves = {SineCurve("A", 1)}, .directoryAt = 1 << 30}, "past the end"},
      {"more entries than the file holds", {.curves = {SineCurve("A", 1)}, .entries = 60000}, "lists 60000"},
      {"no curves at all", {.curves = {}}, "none of the 0"},
  };
  // Each layout breaks the file as a whole rather than one entry; ReadCatalog must fail with an
  // error containing the expected phrase.
  for (const Case& c : cases) {
    FlukeCurveFile f;
    EXPECT_FALSE(f.ReadCatalog(*ByteSource::FromMemory(test::WriteFlukeCurves(c.layout)))) << c.what;
    EXPECT_NE(f.CatalogError().find(c.says), std::string::npos) << c.what << ": " << f.CatalogError();
  }

  // Through the workspace: refused, the reason in the note, nothing becomes current.
  MemoryWorld w;
  // The same file-level failure through the workspace gives a read-error status, a null file and
  // no current file.
  w.files.Put("/f/none.cur", test::WriteFlukeCurves({.curves = {SineCurve("A", 1)}, .directoryAt = 0}));
  int status = -1;
  EXPECT_EQ(Open(w, "/f/none.cur", &status), nullptr);
  EXPECT_EQ(status, kReaderReadError);
  EXPECT_EQ(w.ws.current(), nullptr);
}

TEST(FlukeCurve, ImpossiblePointCountsAreRefusedAndOtherCurvesStillLoad) {
  // The point count is the product of the time axes' counts; the samples must hold that many.
  FlukeCurve huge = SineCurve("HUGE", 2);
  // Two counts of 0xFFFFFFFF multiply to more than 32 bits can hold; the load message must say the
  // axes give too many points.
  huge.timePoints = {0xFFFFFFFFu, 0xFFFFFFFFu};
  FlukeCurve past = SineCurve("PAST", 3);
  // The sample offset lies far past the end of the file, so the curve's samples cannot be read.
  past.values[0].samplesAt = 1 << 30;
  FlukeCurve product = SineCurve("PROD", 4);
  product.timePoints = {100, 5};  // 500 points: the 500 samples hold them exactly
  FlukeCurve tooFew = SineCurve("FEW", 5);
  tooFew.timePoints = {1};
  MemoryWorld w;
  w.files.Put("/f/mixed.cur",
              test::WriteFlukeCurves({.curves = {huge, SineCurve("GOOD", 1), past, product, tooFew}}));
  ASSERT_NE(Open(w, "/f/mixed.cur"), nullptr);
  // All five entries pass the catalogue checks; their point counts are only checked when the
  // curves are loaded.
  ASSERT_EQ(static_cast<FlukeCurveFile*>(w.ws.current())->entries().size(), 5u);
  // Only GOOD and PROD load. The other three each add one message, in file order, and do not stop
  // the rest.
  EXPECT_EQ(w.ws.LoadCurrent(), 2);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->name1.str(), "GOOD");
  EXPECT_EQ(curves[1]->name1.str(), "PROD");
  // PROD's 100 x 5 = 500 points drop the last sample like any other curve, leaving 499.
  EXPECT_EQ(curves[1]->pointCount, 499u);
  const std::vector<std::string> texts = w.messenger.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("HUGE (2) of /f/mixed.cur cannot be read: its time axes give more points"),
            std::string::npos)
      << texts[0];
  EXPECT_NE(texts[1].find("PAST (3)"), std::string::npos) << texts[1];
  EXPECT_NE(texts[1].find("the file holds"), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find("FEW (5)"), std::string::npos) << texts[2];
}

TEST(FlukeCurve, ASecondValueAxisMakesACurveOfItsOwn) {
  FlukeCurve two = SineCurve("DUAL", 9);
  std::vector<std::int16_t> ramp(500);
  // A ramp from -250 to 249 counts, mapped by y = -2 x raw + 1; raw 0 (k = 250) loads as 1.
  for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k] = std::int16_t(k) - 250;
  two.values.push_back({.a = -2.0, .b = 1.0, .raw = ramp});
  MemoryWorld w;
  w.files.Put("/f/dual.cur", test::WriteFlukeCurves({.curves = {two}}));
  ASSERT_NE(Open(w, "/f/dual.cur"), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->name2.str(), "9");
  // The second value axis gets its own curve, named by the curve number with "-2" appended.
  EXPECT_EQ(curves[1]->name2.str(), "9-2");
  for (std::size_t k = 0; k < 499; ++k)
    EXPECT_FLOAT_EQ(curves[1]->y->samples[k], float(-2.0 * (double(k) - 250) + 1.0));
  EXPECT_TRUE(w.messenger.messages.empty());
}

TEST(FlukeCurve, AFileRewrittenAfterItWasOpenedLoadsNothing) {
  MemoryWorld w;
  w.files.Put("/f/s.cur", test::WriteFlukeCurves({.curves = {SineCurve("A", 1)}}));
  ASSERT_NE(Open(w, "/f/s.cur"), nullptr);
  // Same size and layout, another multiplier: rewritten since the catalogue was made.
  FlukeCurve moved = SineCurve("A", 1);
  // Only the multiplier changes, so the size and layout match the catalogue; loading still finds
  // the change.
  moved.values[0].a = 0.02;
  w.files.Put("/f/s.cur", test::WriteFlukeCurves({.curves = {moved}}));
  // A changed file loads nothing and gives exactly one message containing "changed".
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_TRUE(Curves(w.ws).empty());
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_NE(w.messenger.messages[0].text.find("changed"), std::string::npos);
  // A file cut short after it was opened: the same.
  w.messenger.messages.clear();
  // Keeps only the first 200 bytes of the file as stored after the rewrite.
  w.files.Put("/f/s.cur", std::vector<std::uint8_t>(w.files.files["/f/s.cur"].begin(),
                                                    w.files.files["/f/s.cur"].begin() + 200));
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_TRUE(Curves(w.ws).empty());
  ASSERT_EQ(w.messenger.messages.size(), 1u);
}

TEST(FlukeCurve, NamesAreDecodedToUtf8) {
  MemoryWorld w;
  // "Mesure" with an e-acute in Latin-1, and a name already in UTF-8.
  w.files.Put("/f/n.cur", test::WriteFlukeCurves(
                              {.curves = {SineCurve("\xE9t\xE9", 1), SineCurve("\xC3\xA9t\xC3\xA9", 2)}}));
  ASSERT_NE(Open(w, "/f/n.cur"), nullptr);
  const auto& e = static_cast<FlukeCurveFile*>(w.ws.current())->entries();
  ASSERT_EQ(e.size(), 2u);
  // The Latin-1 bytes are converted to UTF-8, and the name that is already UTF-8 is kept
  // unchanged; both give the same string.
  EXPECT_EQ(e[0].name, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(e[1].name, "\xC3\xA9t\xC3\xA9");
  // "%8s" counts characters, not bytes.
  EXPECT_EQ(FlukeCurveFile::RowText(e[0]), "     \xC3\xA9t\xC3\xA9   1 12/31/26 13:45:09");
}

// --- FlukeView 41 files -------------------------------------------------------------------------

// A STORED capture of a sine (voltage) and a cosine (current), and a CALCULATED capture with a
// fundamental of 60 Hz and its harmonics.
F41Layout StoredAndCalculated() {
  // The STORED record holds 1024 samples with a 64-sample period: 3000 voltage counts x 0.125 =
  // 375, and -2000 current counts x 0.01 = -20.
  F41Record s = F41Stored("TXT1", "TXT2", 5);
  for (std::size_t k = 0; k < 1024; ++k) {
    s.voltage[k] = std::int16_t(std::lround(3000.0 * std::sin(2.0 * std::numbers::pi * double(k) / 64.0)));
    s.current[k] = std::int16_t(std::lround(-2000.0 * std::cos(2.0 * std::numbers::pi * double(k) / 64.0)));
  }
  s.voltageScale = 0.125f;
  s.currentScale = 0.01f;
  s.timeBase = 2;
  // The CALCULATED record holds one 128-point period of voltage, of current lagging by 0.5 rad,
  // and of their product as power, plus 32 harmonics at multiples of 60 Hz.
  F41Record c = F41Calculated("HARM", "SITE", 12);
  for (std::size_t k = 0; k < 128; ++k) {
    const double t = 2.0 * std::numbers::pi * double(k) / 128.0;
    c.periodV[k] = float(170.0 * std::sin(t));
    c.periodI[k] = float(10.0 * std::sin(t - 0.5));
    c.periodP[k] = c.periodV[k] * c.periodI[k];
  }
  for (std::size_t h = 0; h < 32; ++h) {
    c.frequencies[h] = float(60.0 * double(h));
    c.magV[h] = h == 1 ? 120.0f : -float(h);  // a negative magnitude shows as its absolute value
    c.phaseV[h] = float(10.0 * double(h));
    c.magI[h] = float(h) * 0.5f;
    c.phaseI[h] = -float(5.0 * double(h));
    c.magP[h] = float(h) * 2.0f;
  }
  return {.records = {s, c}};
}

TEST(Fluke41, StoredAndCalculatedRecordsListAndLoad) {
  MemoryWorld w;
  w.ws.baseFrequency = 50.0;  // the spectra's X base is the workspace's, not the capture's
  w.files.Put("/f/site.f41", test::WriteFluke41(StoredAndCalculated()));
  ASSERT_NE(Open(w, "/f/site.f41"), nullptr);
  EXPECT_EQ(w.ws.current()->ReaderName(), "Fluke41DataFile");
  const LoadDialogModel d = w.ws.current()->BuildLoadDialog();
  // The dialog for this reader must carry this template id and title.
  EXPECT_EQ(d.templateId, 160);
  EXPECT_EQ(d.title, "Load Fluke 41 Data");
  ASSERT_EQ(d.lists.size(), 1u);
  ASSERT_EQ(d.lists[0].rows.size(), 2u);
  // Each row lists the record index, then the second text and the first text right-aligned, then
  // the capture number and the record type.
  EXPECT_EQ(d.lists[0].rows[0].text, "  1     TXT2     TXT1   5 STORED");
  EXPECT_EQ(d.lists[0].rows[1].text, "  2     SITE     HARM  12 CALCULATED");

  ASSERT_EQ(w.ws.LoadCurrent(), 8);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 8u);
  // name1 joins the capture number and the record index (5-1, 12-2); name2 names the quantity;
  // name3 and name4 hold the record's second and first texts.
  const char* names[8] = {"5-1|VOLTAGE|TXT2|TXT1|site|WAVE",  "5-1|CURRENT|TXT2|TXT1|site|WAVE",
                          "12-2|VOLTAGE|SITE|HARM|site|WAVE", "12-2|CURRENT|SITE|HARM|site|WAVE",
                          "12-2|POWER|SITE|HARM|site|WAVE",   "12-2|VOLTAGE|SITE|HARM|site|SPEC",
                          "12-2|CURRENT|SITE|HARM|site|SPEC", "12-2|POWER|SITE|HARM|site|SPEC"};
  const std::uint16_t quantities[8] = {kQtyVoltage, kQtyCurrent, kQtyVoltage, kQtyCurrent,
                                       2125,        kQtyVoltage, kQtyCurrent, 2125};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Names(*curves[i]), names[i]);
    EXPECT_EQ(curves[i]->units[1].quantityId, quantities[i]) << i;
  }

  // STORED: raw counts times the scale factor; time-base code 2 halves the interval.
  const F41Layout f = StoredAndCalculated();
  for (int c = 0; c < 2; ++c) {
    const PlotableStackObject& s = *curves[c];
    ASSERT_EQ(s.pointCount, 1024u);
    EXPECT_EQ(s.units[0].quantityId, kQtyTime);
    EXPECT_EQ(s.units[0].prefixCode, kPrefixMilli);
    EXPECT_FLOAT_EQ(s.x->displayScale, 1000.0f);
    EXPECT_EQ(s.comments.size(), 1u);
    for (std::size_t k = 0; k < 1024; ++k) {
      // Time-base code 2 gives the shorter interval from StoredInterval; x is k times it.
      EXPECT_FLOAT_EQ(s.x->samples[k], float(double(k) * double(1.9849147e-4f)));
      const double want = c == 0 ? 375.0 * std::sin(2.0 * std::numbers::pi * double(k) / 64.0)
                                 : -20.0 * std::cos(2.0 * std::numbers::pi * double(k) / 64.0);
      // The tolerances are half a count times each scale factor (0.0625 and 0.005), plus a little
      // for float rounding.
      EXPECT_NEAR(s.y->samples[k], want, c == 0 ? 0.0626 : 0.0051) << c << " " << k;
    }
  }
  // CALCULATED waves: one period of 128 points at 1 / (128 x 60) s.
  for (int c = 2; c < 5; ++c) {
    const PlotableStackObject& s = *curves[c];
    ASSERT_EQ(s.pointCount, 128u);
    // 1 / (128 x 60) = 1/7680 s: the capture's 60 Hz fundamental spreads its 128 points over one
    // period.
    EXPECT_NEAR(s.x->samples[1], 1.0 / 7680.0, 1e-10);
    EXPECT_NEAR(s.x->samples[127], 127.0 / 7680.0, 1e-8);
    const std::vector<float>& v = c == 2   ? f.records[1].periodV
                                  : c == 3 ? f.records[1].periodI
                                           : f.records[1].periodP;
    // Calculated waves keep the stored float values unchanged, so equality is exact.
    for (std::size_t k = 0; k < 128; ++k) EXPECT_EQ(s.y->samples[k], v[k]);
    EXPECT_EQ(s.comments.size(), 1u);
  }
  // Spectra: X the frequencies in harmonic order over the workspace's base frequency; Y the
  // absolute magnitudes; Z the phases in radians (none for power).
  for (int c = 5; c < 8; ++c) {
    const PlotableStackObject& s = *curves[c];
    ASSERT_NE(dynamic_cast<const SpectrumStackObject*>(&s), nullptr);
    ASSERT_EQ(s.pointCount, 32u);
    EXPECT_EQ(s.units[0].quantityId, kQtyHarmonic);
    EXPECT_EQ(s.bases[0].enabled, 1u);
    // The X base is 50 from the workspace, while the frequencies still come from the capture at 60
    // Hz steps.
    EXPECT_EQ(s.bases[0].baseValue, 50.0);
    EXPECT_EQ(s.bases[1].enabled, 0u);
    EXPECT_TRUE(s.comments.empty());
    for (std::size_t h = 0; h < 32; ++h) {
      EXPECT_EQ(s.x->samples[h], float(60.0 * double(h)));
      if (c == 5) {
        EXPECT_EQ(s.y->samples[h], h == 1 ? 120.0f : float(h));
        // Phases are read in degrees and converted to radians: at h = 3, 30 degrees becomes about
        // 0.5236.
        EXPECT_NEAR(s.z->samples[h], 10.0 * double(h) * std::numbers::pi / 180.0, 1e-6);
      } else if (c == 6) {
        EXPECT_EQ(s.y->samples[h], float(h) * 0.5f);
        EXPECT_NEAR(s.z->samples[h], -5.0 * double(h) * std::numbers::pi / 180.0, 1e-6);
      } else {
        EXPECT_EQ(s.y->samples[h], float(h) * 2.0f);
        // Power has no phase, so its Z samples are all 0.
        EXPECT_EQ(s.z->samples[h], 0.0f);
      }
    }
  }
  EXPECT_TRUE(w.messenger.messages.empty());
}

TEST(Fluke41, SampleIntervals) {
  struct Stored {
    std::int16_t code;
    float interval;
  } stored[] = {
      {0, 3.9698294e-4f}, {1, 3.9698294e-4f}, {2, 1.9849147e-4f}, {3, 1.9849147e-4f}, {-1, 1.9849147e-4f}};
  for (const Stored& s : stored)
    EXPECT_EQ(Fluke41DataFile::StoredInterval(s.code), double(s.interval)) << s.code;
  // The interval is 1 / (128 x f): 60 Hz gives 1/7680 and 50 Hz gives 1/6400. Zero, negative and
  // NaN fundamentals fall back to 1.0.
  EXPECT_DOUBLE_EQ(Fluke41DataFile::CalculatedInterval(60.0f), 1.0 / 7680.0);
  EXPECT_DOUBLE_EQ(Fluke41DataFile::CalculatedInterval(50.0f), 1.0 / 6400.0);
  for (float f : {0.0f, -60.0f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(Fluke41DataFile::CalculatedInterval(f), 1.0) << f;

  // Through a file: code 1 keeps the long interval.
  F41Record s = F41Stored("A", "B", 1);
  s.timeBase = 1;
  MemoryWorld w;
  w.files.Put("/f/t.f41", test::WriteFluke41({.records = {s}}));
  ASSERT_NE(Open(w, "/f/t.f41"), nullptr);
  // One STORED record loads its voltage and current curves; x[1] is the long interval for code 1.
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_FLOAT_EQ(Curves(w.ws)[0]->x->samples[1], 3.9698294e-4f);
}

TEST(Fluke41, TheWalkEndsAtTypeZeroOrTheEndOfTheFile) {
  // Only the header: an empty catalogue, which is no error.
  Fluke41DataFile empty;
  // Only the file header, with no records: Identify and ReadCatalog both succeed with an empty
  // list.
  auto header = ByteSource::FromMemory(test::WriteFluke41({}));
  EXPECT_EQ(empty.Identify(*header), 0);
  EXPECT_TRUE(empty.ReadCatalog(*header));
  EXPECT_TRUE(empty.records().empty());
  // A record of type 0 ends the records; what follows it is not looked at.
  Fluke41DataFile ended;
  // The nine 0xFF bytes after the end record would not parse as a record; success shows the walk
  // stopped at type 0.
  EXPECT_TRUE(ended.ReadCatalog(*ByteSource::FromMemory(test::WriteFluke41(
      {.records = {F41Stored("A", "B", 1)}, .endRecord = true, .afterEnd = std::string(9, '\xFF')}))));
  EXPECT_EQ(ended.records().size(), 1u);

  Fluke41DataFile r;
  // A changed name, a changed first byte, and a header cut to nine bytes must each fail
  // identification.
  EXPECT_EQ(r.Identify(*ByteSource::FromMemory(std::string("\x16\0FLUKE42", 9) + std::string(13, '\0'))),
            kReaderIdentifyFailed);
  EXPECT_EQ(r.Identify(*ByteSource::FromMemory(std::string("\x17\0FLUKE41", 9) + std::string(13, '\0'))),
            kReaderIdentifyFailed);
  EXPECT_EQ(r.Identify(*ByteSource::FromMemory(std::string("\x16\0FLUKE41", 9))), kReaderIdentifyFailed);
}

TEST(Fluke41, BrokenFilesAreRefusedWithTheirReason) {
  // Builds the full two-record layout and applies one spoiling change, so each case differs from a
  // good file in one point.
  auto with = [](void (*spoil)(F41Layout&)) {
    F41Layout f = StoredAndCalculated();
    spoil(f);
    return f;
  };
  struct Case {
    const char* what;
    F41Layout layout;
    const char* says;
  } cases[] = {
      {"record header word 0", with([](F41Layout& f) { f.records[1].headerWord = 0; }), "begins with 0"},
      {"record type 5", with([](F41Layout& f) { f.records[1].type = 5; }), "type 5"},
      {"STORED body cut", with([](F41Layout& f) {
         f.records.resize(1);
         // With only the STORED record left, its body is cut to 4000 bytes, short of the size the
         // error message reports.
         f.cutBody = 4000;
       }),
       "needs 4160 bytes"},
      {"record past the end", with([](F41Layout& f) { f.cutBody = 1; }), "runs past the end"},
      {"record header cut", with([](F41Layout& f) {
         // With an end record present, cutting three bytes leaves that record's header incomplete.
         f.endRecord = true;
         f.cutBody = 3;
       }),
       "record header at"},
      {"counted text over 127", with([](F41Layout& f) { f.records[0].trailLength = 128; }),
       "claims 128 characters"},
      {"counted text past the end", with([](F41Layout& f) { f.records[1].cutTrailing = 2; }), "past the end"},
      {"text of 9 characters", with([](F41Layout& f) { f.records[0].length1 = 9; }), "length 9"},
      {"text of negative length", with([](F41Layout& f) { f.records[1].length2 = -2; }), "length -2"},
  };
  for (const Case& c : cases) {
    Fluke41DataFile r;
    // Every case must fail ReadCatalog with its phrase and keep no records, so nothing is
    // half-read.
    EXPECT_FALSE(r.ReadCatalog(*ByteSource::FromMemory(test::WriteFluke41(c.layout)))) << c.what;
    EXPECT_NE(r.CatalogError().find(c.says), std::string::npos) << c.what << ": " << r.CatalogError();
    EXPECT_TRUE(r.records().empty()) << c.what;

    // Through the workspace: nothing current, nothing on the stack, the reason in the note.
    MemoryWorld w;
    w.files.Put("/f/bad.f41", test::WriteFluke41(c.layout));
    int status = -1;
    EXPECT_EQ(Open(w, "/f/bad.f41", &status), nullptr) << c.what;
    EXPECT_EQ(status, kReaderReadError) << c.what;
    // Through the workspace the same reason ends up in the last open's note, and nothing reaches
    // the stack.
    EXPECT_NE(w.ws.lastOpen().note.find(c.says), std::string::npos) << c.what << ": " << w.ws.lastOpen().note;
    EXPECT_TRUE(Curves(w.ws).empty());
  }
}

TEST(Fluke41, AFileChangedAfterItWasOpenedLoadsNothing) {
  struct Case {
    const char* what;
    void (*change)(F41Layout&);
  } cases[] = {
      {"capture number", [](F41Layout& f) { f.records[0].capture = 6; }},
      {"a record fewer", [](F41Layout& f) { f.records.pop_back(); }},
      {"a longer trailing text", [](F41Layout& f) { f.records[0].trailText = "setup!"; }},
      {"cut short", [](F41Layout& f) { f.cutBody = 100; }},
  };
  // Each case opens the good file, then rewrites it with one change before loading. The load must
  // give no curves and one message containing "changed".
  for (const Case& c : cases) {
    MemoryWorld w;
    w.files.Put("/f/site.f41", test::WriteFluke41(StoredAndCalculated()));
    ASSERT_NE(Open(w, "/f/site.f41"), nullptr);
    F41Layout f = StoredAndCalculated();
    c.change(f);
    w.files.Put("/f/site.f41", test::WriteFluke41(f));
    EXPECT_EQ(w.ws.LoadCurrent(), 0) << c.what;
    EXPECT_TRUE(Curves(w.ws).empty()) << c.what;
    ASSERT_EQ(w.messenger.messages.size(), 1u) << c.what;
    EXPECT_NE(w.messenger.messages[0].text.find("changed"), std::string::npos) << c.what;
  }
}

TEST(Fluke41, ChosenRowsOnlyAndConflictsGreyed) {
  MemoryWorld w;
  w.files.Put("/f/site.f41", test::WriteFluke41(StoredAndCalculated()));
  ASSERT_NE(Open(w, "/f/site.f41"), nullptr);
  // The dialog clears every row and selects only the second (CALCULATED) row; its return value is
  // the dialog's answer.
  w.ws.loadDialog = [](LoadDialogModel& d) {
    d.SelectNone();
    return d.lists[0].Select(1, true);
  };
  // Only that record's three waves and three spectra load, all with name1 "12-2".
  ASSERT_EQ(w.ws.LoadCurrent(), 6);
  for (PlotableStackObject* c : Curves(w.ws)) EXPECT_EQ(c->name1.str(), "12-2");
  // The second time the row is greyed: its curves are on the stack.
  bool greyed = false;
  // The second dialog only records the conflict flags and cancels, so nothing more is loaded.
  w.ws.loadDialog = [&](LoadDialogModel& d) {
    // Only the row whose curves are already on the stack is marked; the STORED row stays free.
    greyed = d.lists[0].rows[1].conflict && !d.lists[0].rows[0].conflict;
    return false;
  };
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_TRUE(greyed);
}

TEST(Fluke41, TextsAreDecodedToUtf8) {
  MemoryWorld w;
  w.files.Put("/f/t.f41", test::WriteFluke41({.records = {F41Stored("caf\xE9", "\xC3\xA9t\xC3\xA9", 3)}}));
  ASSERT_NE(Open(w, "/f/t.f41"), nullptr);
  const auto& r = static_cast<Fluke41DataFile*>(w.ws.current())->records();
  ASSERT_EQ(r.size(), 1u);
  // "caf" with a Latin-1 e-acute becomes the four-character UTF-8 "café"; the text already in
  // UTF-8 is kept.
  EXPECT_EQ(r[0].text1, "caf\xC3\xA9");
  EXPECT_EQ(r[0].text2, "\xC3\xA9t\xC3\xA9");
  // Padding counts characters: "été" and "café" are padded to eight characters even though their
  // UTF-8 bytes are more.
  EXPECT_EQ(static_cast<Fluke41DataFile*>(w.ws.current())->RowText(0),
            "  1      \xC3\xA9t\xC3\xA9     caf\xC3\xA9   3 STORED");
}

// --- format table -------------------------------------------------------------------------------

TEST(FlukeFormats, ProbesAndTableEntries) {
  const auto cur = test::WriteFlukeCurves({.curves = {SineCurve("A", 1)}});
  const auto f41 = test::WriteFluke41(StoredAndCalculated());
  auto probe = [](FormatProbe p, const std::vector<std::uint8_t>& b) {
    // A probe sees at most the first kProbeBytes bytes, plus the full file size.
    ProbeInput in{"/x", std::span(b).first(std::min<std::size_t>(b.size(), kProbeBytes)), b.size(), nullptr};
    return p(in).confidence;
  };
  EXPECT_EQ(probe(ProbeFlukeCurve, cur), kProbeSure);
  EXPECT_EQ(probe(ProbeFluke41, f41), kProbeSure);
  EXPECT_EQ(probe(ProbeFlukeCurve, f41), kProbeNot);
  EXPECT_EQ(probe(ProbeFluke41, cur), kProbeNot);
  // A curve file whose directory offset is 0 still probes as likely, although ReadCatalog refuses
  // it.
  EXPECT_EQ(probe(ProbeFlukeCurve, test::WriteFlukeCurves({.curves = {}, .directoryAt = 0})), kProbeLikely);

  for (const char* key : {"fluke41", "fluke-curve"}) {
    const FileFormat* f = FormatByKey(key);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->readable()) << key;
  }
  // A curve file named .f41 opens by its content.
  MemoryWorld w;
  w.files.Put("/f/misnamed.f41", cur);
  // The reader is chosen by content, so the .f41 name does not stop the curve reader from opening
  // it.
  ASSERT_NE(Open(w, "/f/misnamed.f41"), nullptr);
  EXPECT_EQ(w.ws.current()->ReaderName(), "FlukeCurveFile");
}

}  // namespace
}  // namespace vesk
