// Veloran harmonic simulation results (.sho) on files written by ShoWriter.h, and the shared
// fundamental and group combination of HarmonicCurves.h against values worked out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "ReaderTestUtil.h"
#include "ShoWriter.h"
#include "vesk32/app/MacroFile.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/readers/HarmonicCurves.h"
#include "vesk32/readers/VeloranDataFile.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;
using test::ShoFile;
using test::ShoKind;
using test::WriteSho;

// Converts degrees to radians, so the user's 30-degree fundamental can be compared with the radian
// angles that the curves' z samples hold.
constexpr double kDeg = std::numbers::pi / 180.0;

// Two groups, two voltages, two currents (one without '.'), two cases.
ShoFile TwoGroups() {
  ShoFile s;
  // 60 Hz and its 3rd, 5th and 7th multiples, so a 60 Hz fundamental falls on index 0.
  s.frequencies = {60.0, 180.0, 300.0, 420.0};
  s.voltages = {"BUS1", "BUS2"};
  // "BUS1.BUS2" splits at the '.' into name1 and name2 of a curve, while "FEEDER" leaves name2
  // empty, as the catalogue test checks.
  s.currents = {"BUS1.BUS2", "FEEDER"};
  s.cases = {"CASE1", "CASE2"};
  s.groups = {"GROUP1", "GROUP2"};
  s.sourcesPerGroup = 3;
  return s;
}

// Stores the encoded file in the in-memory file set and opens it through the workspace. The cast
// gives null both when the open fails and when another reader claimed the path, so callers assert
// non-null before use.
VeloranDataFile* Open(MemoryWorld& w, const std::string& path, const ShoFile& s) {
  w.files.Put(path, WriteSho(s));
  return dynamic_cast<VeloranDataFile*>(w.ws.OpenPath(path, nullptr));
}

// A dialog hook choosing `voltages`/`currents` rows, the `groups` rows, the mode and fundamental.
struct Pick {
  std::vector<std::size_t> voltages, currents, groups;
  SourceMode mode = SourceMode::Individual;
  FundamentalChoice fundamental{};
};
// Clears every list first, so only the rows named in p stay selected, including the group list,
// which otherwise starts with its first row chosen. Lists are indexed 0 voltages, 1 currents, 2
// groups. p is captured by value because the hook runs later, inside LoadCurrent.
void Choose(Workspace& ws, const Pick& p) {
  ws.loadDialog = [p](LoadDialogModel& d) {
    for (LoadList& l : d.lists) l.SelectNone();
    for (std::size_t r : p.voltages) d.lists[0].rows[r].selected = true;
    for (std::size_t r : p.currents) d.lists[1].rows[r].selected = true;
    for (std::size_t r : p.groups) d.lists[2].rows[r].selected = true;
    d.harmonic->mode = p.mode;
    d.harmonic->fundamental = p.fundamental;
    // The hook returns Accept's result, and LoadCurrent then loads whatever rows are selected.
    return d.Accept();
  };
}

// 0.1 % of 60 Hz is 0.06 Hz, so 59.95, 60.02 and 60.05 are near, while 59.9 and 60.1 are not. An
// exact 60.0 wins even when later entries are also near. Otherwise the highest index within
// tolerance wins, and an empty list gives nullopt.
TEST(HarmonicCurves, FundamentalIndexExactThenLastWithinATenthOfAPercent) {
  struct Case {
    const char* what;
    std::vector<double> freqs;
    std::optional<std::size_t> index;
  } cases[] = {
      {"exact match wins over near ones", {59.95, 60.0, 60.05}, 1},
      {"no exact: the last within 0.1 %", {59.97, 60.03, 120.0}, 1},
      {"several within: the last", {59.95, 60.02, 60.04}, 2},
      {"none within 0.1 %", {59.9, 60.1, 180.0}, std::nullopt},
      {"no frequencies", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FundamentalIndex(c.freqs, 60.0), c.index) << c.what;
}

TEST(HarmonicCurves, SumRssAndReplacedFundamental) {
  // Group values at (fundamental, 5th): magnitudes 1 and 3 at the fundamental, 3 and 4 at the 5th.
  std::vector<ComplexValues> g = {{{1.0, 0.0}, {0.0, 3.0}}, {{0.0, 3.0}, {4.0, 0.0}}};
  std::vector<float> mag(2), ang(2);
  // With index 0 as the averaging index, RSS takes the mean of the magnitudes there, (1+3)/2 = 2,
  // and the root of the sum of squares elsewhere. Its angles come out 0.
  CombineGroups(g, SourceMode::Rss, std::size_t{0}, mag, ang);
  EXPECT_FLOAT_EQ(mag[0], 2.0f);  // mean of 1 and 3
  EXPECT_FLOAT_EQ(mag[1], 5.0f);  // sqrt(9 + 16)
  EXPECT_EQ(ang[0], 0.0f);
  EXPECT_EQ(ang[1], 0.0f);
  // Without an index the root applies at index 0 too: sqrt(1 + 9) = sqrt(10).
  CombineGroups(g, SourceMode::Rss, std::nullopt, mag, ang);
  EXPECT_FLOAT_EQ(mag[0], float(std::sqrt(10.0)));  // no averaging index: the root everywhere

  // Sum adds the complex values: (1,0)+(0,3) = (1,3), and (0,3)+(4,0) = (4,3), which has magnitude
  // 5 at atan2(3,4).
  CombineGroups(g, SourceMode::Sum, std::nullopt, mag, ang);
  EXPECT_FLOAT_EQ(mag[0], float(std::abs(std::complex<double>(1.0, 3.0))));
  EXPECT_FLOAT_EQ(ang[0], float(std::atan2(3.0, 1.0)));
  EXPECT_FLOAT_EQ(mag[1], 5.0f);
  EXPECT_FLOAT_EQ(ang[1], float(std::atan2(3.0, 4.0)));

  // Individual mode over several groups reports the first group: its 5th value (0,3) gives
  // magnitude 3 at pi/2.
  CombineGroups(g, SourceMode::Individual, std::nullopt, mag, ang);
  EXPECT_FLOAT_EQ(mag[1], 3.0f);
  EXPECT_FLOAT_EQ(ang[1], float(std::numbers::pi / 2));

  // 2 at -90 degrees is (0,-2). ReplaceFundamental writes it into index 0 of every group, and the
  // near comparison absorbs the rounding of the cosine.
  FundamentalChoice user{.replace = true, .magnitude = 2.0, .angleDegrees = -90.0, .frequency = 60.0};
  ReplaceFundamental(g, 0, user);
  for (const ComplexValues& v : g) {
    EXPECT_NEAR(v[0].real(), 0.0, 1e-12);
    EXPECT_NEAR(v[0].imag(), -2.0, 1e-12);
  }
  EXPECT_EQ(g[1][1], std::complex<double>(4.0, 0.0));  // the other frequencies stay
}

TEST(HarmonicCurves, MagnitudeAndAngleAgreeWithTheLibraryAllRoundTheCircle) {
  // Every direction (and the axes, where the quadrant rules meet), over a wide range of sizes.
  ComplexValues z;
  // Five scales from 1e-30 to 1e30, each with 1441 angles stepping pi/720 from -pi to pi, and
  // magnitudes running from 0.28 to 1.72 times the scale. Both tiny and huge values are checked
  // against std::abs and std::arg.
  for (double scale : {1e-30, 1e-3, 1.0, 7.5e4, 1e30})
    for (int k = -720; k <= 720; ++k)
      z.push_back(std::polar(scale * (1.0 + 0.001 * k), k * std::numbers::pi / 720));
  // The comma operator pushes three values per v: points on both axes and a diagonal, with v = 0
  // adding zeros.
  for (double v : {1.0, -1.0, 0.0}) z.push_back({v, 0.0}), z.push_back({0.0, v}), z.push_back({v, -v});
  // A negative real with a negative-zero imaginary part lies on the branch cut. std::arg gives -pi
  // there, and the 4e-7 tolerance demands the same sign rather than +pi.
  z.push_back({-2.0, -0.0});
  std::vector<float> mag(z.size()), ang(z.size());
  CombineGroups(std::vector<ComplexValues>{z}, SourceMode::Individual, std::nullopt, mag, ang);
  for (std::size_t i = 0; i < z.size(); ++i) {
    EXPECT_FLOAT_EQ(mag[i], float(std::abs(z[i]))) << z[i];
    // Zero, whatever the sign of its parts, expects angle 0.
    const float want = z[i] == std::complex<double>() ? 0.0f : float(std::arg(z[i]));
    EXPECT_NEAR(ang[i], want, 4e-7) << z[i];
  }
}

TEST(HarmonicCurves, MinMaxSkipsMissingSamplesAsTheCurveArrayDoes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> cases = {
      {},
      {nan, nan},
      {3.0f},
      {2.0f, nan, -1.0f, 7.5f, nan, 0.0f, 4.0f, 1.0f, -3.25f},  // the last one past the eight lanes
      {nan, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, nan},
  };
  for (const std::vector<float>& v : cases) {
    CurveArray truth(v);
    // lo and hi start at values no case produces, so a case that MinMaxOf leaves unwritten shows
    // up unless CurveArray reports those same values. The cases cover empty, all-NaN, one value,
    // NaNs among more than eight values, and a run of equal values with NaN at both ends.
    float lo = -99.0f, hi = 99.0f;
    MinMaxOf(v, lo, hi);
    EXPECT_EQ(lo, truth.min) << v.size();
    EXPECT_EQ(hi, truth.max) << v.size();
  }
}

TEST(Veloran, CatalogueDialogAndFacts) {
  MemoryWorld w;
  ShoFile s = TwoGroups();
  s.widthV = 4;
  // 0xC9 followed by 'Z' is not valid UTF-8, so the reader takes it as Latin-1 and turns it into
  // the two bytes C3 89 checked below.
  s.voltages = {"BUS1", "B\xC9Z"};  // fills its field; not UTF-8: Latin-1
  auto* r = Open(w, "/runs/case1.sho", s);
  ASSERT_NE(r, nullptr) << (w.messenger.messages.empty() ? "" : w.messenger.messages[0].text);
  EXPECT_EQ(r->frequencies(), s.frequencies);
  EXPECT_EQ(r->voltages(), (std::vector<std::string>{"BUS1", "B\xC3\x89Z"}));
  EXPECT_EQ(r->currents(), s.currents);
  EXPECT_EQ(r->cases(), s.cases);
  EXPECT_EQ(r->groups(), s.groups);
  EXPECT_EQ(r->titles(), (std::vector<std::string>{"TITLE ONE", "TITLE TWO", "TITLE THREE"}));

  LoadDialogModel d = r->BuildLoadDialog();
  EXPECT_EQ(d.templateId, 130);
  EXPECT_EQ(d.title, "Load Veloran Data");
  EXPECT_FALSE(d.greyConflicts);
  ASSERT_EQ(d.lists.size(), 3u);
  ASSERT_TRUE(d.harmonic);
  // The third list holds the source groups: it has no quantities, its None button reads Base, and
  // it starts with the first group chosen.
  EXPECT_EQ(d.harmonic->groupList, 2u);
  const int ids[3][3] = {{1010, 1000, 1001}, {1011, 1003, 1002}, {1012, 1005, 1004}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d.lists[k].controlId, ids[k][0]);
    EXPECT_EQ(d.lists[k].allButtonId, ids[k][1]);
    EXPECT_EQ(d.lists[k].noneButtonId, ids[k][2]);
  }
  EXPECT_FALSE(d.lists[2].quantities);
  EXPECT_EQ(d.lists[2].noneButtonText, "Base");
  EXPECT_EQ(d.lists[2].SelectedRows(), std::vector<std::size_t>{0});
  // Rows name the individual curve of the first group; a current without '.' has no name2.
  EXPECT_EQ(d.lists[1].rows[0].names.FullName(),
            StackObject::BuildFullName("BUS1", "BUS2", "GROUP1", "", "case1", "SPEC"));
  EXPECT_EQ(d.lists[1].rows[1].names.name1, "FEEDER");
  EXPECT_EQ(d.lists[1].rows[1].names.name2, "");

  auto facts = r->Facts();
  // Returns "?" for a missing key, so a failed check names the absent value instead of matching an
  // empty string.
  auto fact = [&](const std::string& k) {
    for (auto& [a, b] : facts)
      if (a == k) return b;
    return std::string("?");
  };
  EXPECT_EQ(fact("frequencies"), "4");
  EXPECT_EQ(fact("source groups"), "2");
  EXPECT_EQ(fact("group names"), "GROUP1, GROUP2");
  EXPECT_EQ(fact("results"), "spectra (SPEC)");

  // The probe sees the whole file: its path, all its bytes and its size.
  ProbeInput in{"/runs/case1.sho", w.files.files["/runs/case1.sho"], w.files.files["/runs/case1.sho"].size()};
  EXPECT_EQ(ProbeVeloran(in).confidence, kProbeSure);
}

TEST(Veloran, IndividualCurvesOfCaseZeroForEachGroupSpecOrScan) {
  for (bool scan : {false, true}) {
    MemoryWorld w;
    // With a 50 Hz base the x axis shows harmonic order: the display scale is 1/50, so 300 Hz
    // reads as 6, while the samples stay in hertz.
    w.ws.baseFrequency = 50.0;
    ShoFile s = TwoGroups();
    s.scan = scan;
    ASSERT_NE(Open(w, "/runs/case1.sho", s), nullptr);
    // Voltage row 1 (BUS2) and both current rows, for two groups, give 3 × 2 = 6 curves of case 0.
    Choose(w.ws, {.voltages = {1}, .currents = {0, 1}, .groups = {0, 1}});
    ASSERT_EQ(w.ws.LoadCurrent(), 6);
    auto curves = Curves(w.ws);
    // Per group: the voltage, then the currents.
    const struct {
      ShoKind kind;
      int q, g;
      const char *n1, *n2, *n3;
    } want[6] = {{ShoKind::Voltage, 1, 0, "BUS2", "", "GROUP1"},
                 {ShoKind::Current, 0, 0, "BUS1", "BUS2", "GROUP1"},
                 {ShoKind::Current, 1, 0, "FEEDER", "", "GROUP1"},
                 {ShoKind::Voltage, 1, 1, "BUS2", "", "GROUP2"},
                 {ShoKind::Current, 0, 1, "BUS1", "BUS2", "GROUP2"},
                 {ShoKind::Current, 1, 1, "FEEDER", "", "GROUP2"}};
    for (int i = 0; i < 6; ++i) {
      PlotableStackObject* c = curves[i];
      const char* type = scan ? "SCAN" : "SPEC";
      EXPECT_EQ(c->fullName.str(),
                StackObject::BuildFullName(want[i].n1, want[i].n2, want[i].n3, "", "case1", type));
      // The scan flag picks the curve class: ScanStackObject with type SCAN, otherwise
      // SpectrumStackObject with type SPEC.
      EXPECT_EQ(scan, dynamic_cast<ScanStackObject*>(c) != nullptr);
      EXPECT_EQ(!scan, dynamic_cast<SpectrumStackObject*>(c) != nullptr);
      ASSERT_EQ(c->pointCount, 4u);
      EXPECT_EQ(c->units[0].quantityId, 2137);
      EXPECT_EQ(c->units[1].quantityId, want[i].kind == ShoKind::Voltage ? kQtyVoltage : kQtyCurrent);
      // Harmonic order: the frequencies shown over the base frequency.
      EXPECT_EQ(c->bases[0].enabled, 1u);
      EXPECT_DOUBLE_EQ(c->bases[0].baseValue, 50.0);
      EXPECT_FLOAT_EQ(c->x->displayScale, 1.0f / 50.0f);
      EXPECT_EQ(c->bases[1].enabled, 0u);
      EXPECT_FLOAT_EQ(c->y->displayScale, 1.0f);
      ASSERT_EQ(c->comments.size(), 3u);
      EXPECT_EQ(c->comments[2].str(), "TITLE THREE");
      for (int f = 0; f < 4; ++f) {
        // The expected value is what the writer put into case 0 at frequency f for this kind,
        // group and quantity.
        const std::complex<double> z = s.ValueAt(want[i].kind, want[i].g, 0, want[i].q, f);
        EXPECT_FLOAT_EQ(c->x->samples[f], float(s.frequencies[f]));
        EXPECT_FLOAT_EQ(c->y->samples[f], float(std::abs(z))) << i << " " << f;
        EXPECT_FLOAT_EQ(c->z->samples[f], float(std::arg(z))) << i << " " << f;
      }
      // The maximum is expected to be the magnitude at the last frequency index for every one of
      // these curves.
      EXPECT_FLOAT_EQ(c->y->max, float(std::abs(s.ValueAt(want[i].kind, want[i].g, 0, want[i].q, 3))));
    }
  }
}

TEST(Veloran, ABaseFrequencyThatIsNoFrequencyLeavesTheAxisInHertz) {
  // A zero or negative base is no frequency, so the x base stays disabled and the scale stays 1.
  for (double base : {0.0, -60.0}) {
    MemoryWorld w;
    w.ws.baseFrequency = base;
    ASSERT_NE(Open(w, "/runs/case1.sho", TwoGroups()), nullptr);
    // List index 0 (voltages), then the name; with no group given, the first group is used.
    ASSERT_EQ(w.ws.LoadNamed("0 BUS1"), 1);
    PlotableStackObject* c = Curves(w.ws)[0];
    EXPECT_EQ(c->bases[0].enabled, 0u) << base;
    EXPECT_FLOAT_EQ(c->x->displayScale, 1.0f) << base;
  }
}

TEST(Veloran, SumAndRssShareOneCounterAcrossKinds) {
  MemoryWorld w;
  ShoFile s = TwoGroups();
  // Magnitudes 1 and 3 at 60 Hz, 3 and 4 at 300 Hz; other values distinct per group.
  s.value = [](ShoKind k, int g, int c, int q, int f) -> std::complex<double> {
    // The values at f = 0 and f = 2 are fixed so that the RSS results come out as round numbers.
    // All other values come from ShoFile::Default.
    if (f == 0) return std::polar(g == 0 ? 1.0 : 3.0, 0.3 * (g + 1));
    if (f == 2) return std::polar(g == 0 ? 3.0 : 4.0, g == 0 ? 0.0 : 1.0);
    return ShoFile::Default(k, g, c, q, f);
  };
  ASSERT_NE(Open(w, "/runs/case1.sho", s), nullptr);
  // Peeks at the next combined number without taking it. The three combined curves below take n,
  // n+1 and n+2 in load order, whether they are SUM or RSS, voltage or current.
  const std::uint32_t n = PeekCombinedCurveNumber();
  Choose(w.ws, {.voltages = {0}, .currents = {1}, .groups = {0, 1}, .mode = SourceMode::Sum});
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  Choose(w.ws, {.voltages = {0}, .currents = {}, .groups = {0, 1}, .mode = SourceMode::Rss});
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 3u);
  const std::string sum0 = "SUM" + std::to_string(n), sum1 = "SUM" + std::to_string(n + 1),
                    rss2 = "RSS" + std::to_string(n + 2);
  EXPECT_EQ(curves[0]->fullName.str(), StackObject::BuildFullName("BUS1", "", sum0, "", "case1", "SPEC"));
  EXPECT_EQ(curves[1]->fullName.str(), StackObject::BuildFullName("FEEDER", "", sum1, "", "case1", "SPEC"));
  EXPECT_EQ(curves[2]->fullName.str(), StackObject::BuildFullName("BUS1", "", rss2, "", "case1", "SPEC"));
  for (int f = 0; f < 4; ++f) {
    const std::complex<double> z =
        s.ValueAt(ShoKind::Voltage, 0, 0, 0, f) + s.ValueAt(ShoKind::Voltage, 1, 0, 0, f);
    EXPECT_FLOAT_EQ(curves[0]->y->samples[f], float(std::abs(z)));
    EXPECT_FLOAT_EQ(curves[0]->z->samples[f], float(std::arg(z)));
    // The RSS curve carries no phase, so each of its angles is 0.
    EXPECT_EQ(curves[2]->z->samples[f], 0.0f);
  }
  EXPECT_FLOAT_EQ(curves[2]->y->samples[0], 2.0f);  // at the fundamental: the mean
  EXPECT_FLOAT_EQ(curves[2]->y->samples[2], 5.0f);  // elsewhere: the root of the sum of squares
  // The counter advanced once per combined curve: three in all.
  EXPECT_EQ(PeekCombinedCurveNumber(), n + 3);
}

TEST(Veloran, ReplaceCalculatedFundamentalExactThenNear) {
  // Exact 60.0 at index 1 beats 59.95 and 60.05. With 59.97 and 60.03 both within 0.06 Hz, the
  // later index 1 wins. 50 and 70 are both far, so nothing is replaced.
  struct Case {
    const char* what;
    std::vector<double> freqs;
    int replaced;  // index, -1 for none
  } cases[] = {
      {"exact", {59.95, 60.0, 60.05}, 1},
      {"the last within 0.1 %", {59.97, 60.03}, 1},
      {"none near", {50.0, 70.0}, -1},
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    ShoFile s;
    s.frequencies = c.freqs;
    s.groups = {"G1", "G2"};
    ASSERT_NE(Open(w, "/runs/r.sho", s), nullptr);
    // 1 at 30 degrees for every group. Individual mode loads one curve per chosen group, so two
    // curves here.
    const FundamentalChoice user{.replace = true, .magnitude = 1.0, .angleDegrees = 30.0, .frequency = 60.0};
    Choose(w.ws, {.voltages = {0}, .currents = {}, .groups = {0, 1}, .fundamental = user});
    ASSERT_EQ(w.ws.LoadCurrent(), 2) << c.what;
    for (int g = 0; g < 2; ++g) {
      PlotableStackObject* curve = Curves(w.ws)[g];
      for (std::size_t f = 0; f < c.freqs.size(); ++f) {
        const bool replaced = int(f) == c.replaced;
        const std::complex<double> z = s.ValueAt(ShoKind::Voltage, g, 0, 0, int(f));
        // Only the matched index takes the user's value; every other index keeps the file's
        // magnitude and angle.
        EXPECT_FLOAT_EQ(curve->y->samples[f], replaced ? 1.0f : float(std::abs(z))) << c.what << f;
        EXPECT_FLOAT_EQ(curve->z->samples[f], replaced ? float(30.0 * kDeg) : float(std::arg(z)))
            << c.what << f;
      }
      EXPECT_DOUBLE_EQ(curve->bases[0].baseValue, 60.0);  // the user's frequency is the base
    }
  }
}

TEST(Veloran, LoadNamedListQuantityAndGroup) {
  struct Case {
    const char* text;
    int curves;
    const char* fullName;  // of the curve made
  } cases[] = {
      {"0 BUS1 GROUP2", 1, "BUS1||GROUP2"},
      {"1,BUS1.BUS2", 1, "BUS1|BUS2|GROUP1"},
      {"1\tFEEDER\tGROUP9", 1, "FEEDER||GROUP1"},  // an unknown group is the first
      {"0 BUS3 GROUP2", 0, nullptr},
      {"1 BUS1", 0, nullptr},  // a voltage asked for among the currents
      {"2 BUS1", 0, nullptr},
      {"x BUS1", 0, nullptr},
      {"0", 0, nullptr},
  };
  // Each case opens a fresh workspace, so curves from earlier cases do not count. Fields are
  // separated by a space, comma or tab. List 2, a non-numeric list or a missing name loads
  // nothing. A voltage name asked for in the current list also loads nothing, and an unknown group
  // falls back to the first.
  for (const Case& c : cases) {
    MemoryWorld w;
    ASSERT_NE(Open(w, "/runs/case1.sho", TwoGroups()), nullptr);
    EXPECT_EQ(w.ws.LoadNamed(c.text), c.curves) << c.text;
    ASSERT_EQ(Curves(w.ws).size(), std::size_t(c.curves)) << c.text;
    if (!c.fullName) continue;
    std::string parts[3];
    std::string_view all = c.fullName;
    // Splits "name1|name2|name3" at the bars, keeping an empty middle part empty. When no bar
    // remains, the rest is taken and the view is emptied.
    for (int k = 0; k < 3; ++k) {
      const std::size_t bar = all.find('|');
      parts[k] = std::string(all.substr(0, bar));
      all.remove_prefix(bar == std::string_view::npos ? all.size() : bar + 1);
    }
    EXPECT_EQ(Curves(w.ws)[0]->fullName.str(),
              StackObject::BuildFullName(parts[0], parts[1], parts[2], "", "case1", "SPEC"))
        << c.text;
  }
}

// Runs macros on the real workspace, as the frame does.
class WorkspaceHost : public MacroHost {
 public:
  // Forwards opening and loading to the workspace. Graphing and the end-of-macro notices do
  // nothing, and the curve count reads a fresh snapshot of the stack.
  explicit WorkspaceHost(Workspace& ws) : ws_(ws) {}
  bool OpenPath(const std::string& path) override {
    int status = 0;
    // The status is filled by the open, but only success or failure is passed on.
    return ws_.OpenPath(path, &status) != nullptr;
  }
  bool HasFile() const override { return ws_.current() != nullptr; }
  void LoadNamed(const std::string& names) override { ws_.LoadNamed(names); }
  std::size_t CurveCount() const override { return ws_.stack().Snapshot().size(); }
  void QuickGraphAll(int) override {}
  void AfterMacroOpen() override {}
  void MacroFinished(const std::string&) override {}

 private:
  Workspace& ws_;
};

TEST(Veloran, MacroOpensAndLoadsByName) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer that
  // std::string::data gives.
  std::string dirTemplate = (fs::temp_directory_path() / "vesk-sho-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  ShoFile s = TwoGroups();
  for (const char* name : {"case1.sho", "case2.sho"}) {
    // Both files have identical contents. Only the names differ, and with them the case name in
    // each full name.
    const auto bytes = WriteSho(s);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  {
    // Each world lives in its own block, so its workspace is gone before the directory is removed.
    test::DiskWorld w;
    WorkspaceHost host(w.ws);
    // "open" makes case1 current, then "load" passes the same text LoadNamed takes: list 0, BUS1,
    // GROUP2.
    RunMacroText("open " + (dir / "case1.sho").string() + "\nload 0 BUS1 GROUP2\n", host, "m.tm");
    auto curves = Curves(w.ws);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->fullName.str(),
              StackObject::BuildFullName("BUS1", "", "GROUP2", "", "case1", "SPEC"));
    // Sample 1 of group index 1 shows the data, not only the name, came from GROUP2.
    EXPECT_FLOAT_EQ(curves[0]->y->samples[1], float(std::abs(s.ValueAt(ShoKind::Voltage, 1, 0, 0, 1))));
  }
  {
    test::DiskWorld w;
    WorkspaceHost host(w.ws);
    // loadfiles opens every file matching the pattern and loads the same selection from each:
    // current BUS1.BUS2 of GROUP2, one curve per file, with case2's curve second.
    RunMacroText("loadfiles " + (dir / "*.sho").string() + " 1 BUS1.BUS2 GROUP2\n", host, "m.tm");
    auto curves = Curves(w.ws);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[1]->fullName.str(),
              StackObject::BuildFullName("BUS1", "BUS2", "GROUP2", "", "case2", "SPEC"));
  }
  fs::remove_all(dir);
}

TEST(Veloran, RefreshRereadsIndividualCurvesOnly) {
  MemoryWorld w;
  ShoFile s = TwoGroups();
  ASSERT_NE(Open(w, "/runs/case1.sho", s), nullptr);
  // Two individual curves from group index 1, then one SUM curve over both groups: curves 0, 1 and
  // 2.
  Choose(w.ws, {.voltages = {0}, .currents = {0}, .groups = {1}});
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  Choose(w.ws, {.voltages = {0}, .currents = {}, .groups = {0, 1}, .mode = SourceMode::Sum});
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  const float sumBefore = Curves(w.ws)[2]->y->samples[0];

  // The program writes new results: every value scaled by 10.
  ShoFile later = s;
  later.value = [](ShoKind k, int g, int c, int q, int f) { return 10.0 * ShoFile::Default(k, g, c, q, f); };
  w.files.Put("/runs/case1.sho", WriteSho(later));
  // Only the two individual curves are reread, hence 2.
  EXPECT_EQ(w.ws.RefreshFromDisk(), 2);
  auto curves = Curves(w.ws);
  EXPECT_FLOAT_EQ(curves[0]->y->samples[3], float(std::abs(later.ValueAt(ShoKind::Voltage, 1, 0, 0, 3))));
  EXPECT_FLOAT_EQ(curves[1]->y->samples[2], float(std::abs(later.ValueAt(ShoKind::Current, 1, 0, 0, 2))));
  // The maximum is recomputed from the reread samples.
  EXPECT_FLOAT_EQ(curves[1]->y->max, float(std::abs(later.ValueAt(ShoKind::Current, 1, 0, 0, 3))));
  EXPECT_EQ(curves[2]->y->samples[0], sumBefore);  // combined curves are never refreshed
}

TEST(Veloran, BrokenAndTruncatedHeadersAreRefusedNamingTheFile) {
  const ShoFile s = TwoGroups();
  const std::vector<std::uint8_t> good = WriteSho(s);
  // The voltage data's offset places one cut inside the group table just before it and another
  // inside the voltage block.
  const std::uint64_t ov = s.VoltageOffset();
  // Each case damages a copy of a good file. Setting both bytes of a count to 0xFF gives 65535 in
  // either byte order, and zeroing both gives 0.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;  // part of CatalogError
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "header"},
      {"in the header", [](auto& b) { b.resize(200); }, "header"},
      {"just after the header", [](auto& b) { b.resize(328 + 4); }, "frequencies and names"},
      {"in the group table", [&](auto& b) { b.resize(ov - 3); }, "source group"},
      {"in the voltages", [&](auto& b) { b.resize(ov + 40); }, "voltage data"},
      {"one byte short", [](auto& b) { b.pop_back(); }, "current data"},
      {"width 0 with voltages", [](auto& b) { b[test::kShoWidthV] = b[test::kShoWidthV + 1] = 0; },
       "width 0"},
      {"65535 groups", [](auto& b) { b[test::kShoNG] = b[test::kShoNG + 1] = 0xFF; }, "source groups"},
      {"no cases", [](auto& b) { b[test::kShoNC] = b[test::kShoNC + 1] = 0; }, "no cases"},
      {"voltage offset far out", [](auto& b) { b[test::kShoOffsetV + 3] = 0x7F; }, "voltage data"},
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    w.files.Put("/runs/bad.sho", b);
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/runs/bad.sho", &status), nullptr) << c.what;
    EXPECT_EQ(status, kReaderReadError) << c.what;
    VeloranDataFile r;
    // The catalogue is also read straight from the damaged bytes, so the reason can be checked in
    // CatalogError.
    EXPECT_FALSE(r.ReadCatalog(*ByteSource::View(b))) << c.what;
    EXPECT_NE(r.CatalogError().find(c.reason), std::string::npos) << c.what << ": " << r.CatalogError();
    // As on a real open, the probe sees at most kProbeBytes from the start, and it must stay below
    // sure for every damaged file.
    ProbeInput in{"/runs/bad.sho", std::span(b).first(std::min<std::size_t>(b.size(), kProbeBytes)),
                  b.size()};
    EXPECT_LT(ProbeVeloran(in).confidence, kProbeSure) << c.what;
  }
}

TEST(Veloran, FileGoneOrShortenedAtLoadTimeLoadsNothingAndSaysWhich) {
  for (bool gone : {true, false}) {
    MemoryWorld w;
    ASSERT_NE(Open(w, "/runs/case1.sho", TwoGroups()), nullptr);
    // The file opened fine, then vanishes or is cut to 1000 bytes before the load. The load must
    // fail as a whole, with one message naming the path.
    if (gone)
      w.files.files.erase("/runs/case1.sho");
    else
      w.files.files["/runs/case1.sho"].resize(1000);
    // Drops anything the open reported, so the one message counted is the load's.
    w.messenger.messages.clear();
    EXPECT_EQ(w.ws.LoadCurrent(), 0);
    EXPECT_TRUE(Curves(w.ws).empty());
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_NE(w.messenger.messages[0].text.find("/runs/case1.sho"), std::string::npos);
    // Nothing was loaded, so a refresh has nothing to reread.
    EXPECT_EQ(w.ws.RefreshFromDisk(), 0);
  }
}

}  // namespace
}  // namespace vesk
