/*
 * Tests PreferenceSettings, the preferences record that Load reads from and Save writes to the INI
 * file at settingsPath. The cases cover a missing file, unreadable values falling back to
 * defaults, Save keeping keys and sections it does not own, a full round trip compared with
 * operator==, the update of curve colours in files without a Palette key, and the range kept for
 * the PQDIF compression level. One test builds a GraphDocument over two generated waveforms to
 * check how each default shapes a new graph's plan.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "base/IniStore.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/PreferenceSettings.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// Load on a path with no file returns true and leaves every field as it was.
TEST(PreferenceSettings, MissingFileKeepsTheRecord) {
  test::TempFolder tmp;
  PreferenceSettings p;
  p.settingsPath = tmp / "VESK.INI";
  p.HighestHarmonic = 3;  // overwritten by nothing: a missing file keeps what the record holds
  ASSERT_TRUE(p.Load());
  EXPECT_EQ(p.HighestHarmonic, 3);
}

// A waveform of n samples, 1 ms apart.
std::unique_ptr<WaveStackObject> Wave(const char* name, std::uint32_t n) {
  auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);
  for (std::uint32_t i = 0; i < n; ++i) {
    // X in seconds: sample i sits at i ms, so 5000 samples span 0 to 4.999 s.
    w->x->samples[i] = float(i) * 1e-3f;
    // Y cycles through 0 to 6, so the curve is not flat.
    w->y->samples[i] = float(i % 7);
  }
  // Extremes are taken before ApplyUnitScales; the autoscale check below reads X in ms, 0 to 4999.
  w->RecomputeMinMax();
  w->ApplyUnitScales();
  w->SetNames("/tmp/a.cfg", "a", name, "BUS", "", "", "WAVE");
  w->AddComment("recorded at the feeder");
  return w;
}

// What the preferences of a user without a settings file give a new graph: each look is checked
// with the defaults and again with the one setting that drives it changed, so that every check
// can tell the default from another value.
TEST(PreferenceSettings, WithoutASettingsFileNewGraphsGetTheDefaultLook) {
  test::TempFolder tmp;
  PreferenceSettings fresh;
  // A folder that does not exist, so Load finds no file and the record keeps its defaults.
  fresh.settingsPath = tmp / "none" / "VESK.INI";
  ASSERT_TRUE(fresh.Load());

  // 5000 points let point filtering show: with the defaults the first series holds a count other
  // than 5000, with FilterPoints=1 all 5000.
  auto a = Wave("VA", 5000);
  auto b = Wave("VB", 10);
  const std::vector<StackObject*> curves = {a.get(), b.get()};

  struct Look {
    const char* what;
    std::function<void(PreferenceSettings&)> change;  // a setting that gives another look
    // Must be true for the default preferences and false once `change` has been applied.
    std::function<bool(const GraphDocument&, const GraphPlan&)> holds;
  };
  const Look looks[] = {
      {"legend above the chart", [](PreferenceSettings& p) { p.LegendActive = 0; },
       [](const GraphDocument&, const GraphPlan& g) { return g.legendPosition == kLegendAbove; }},
      {"no comment or data block subtitles", [](PreferenceSettings& p) { p.InitialCB = 1; },
       [](const GraphDocument&, const GraphPlan& g) { return g.subtitles.empty(); }},
      {"no data block either", [](PreferenceSettings& p) { p.InitialDB = 1; },
       [](const GraphDocument&, const GraphPlan& g) { return g.subtitles.empty(); }},
      {"a line style per curve", [](PreferenceSettings& p) { p.LineStyles = 0; },
       [](const GraphDocument&, const GraphPlan& g) {
         // The defaults give the two curves different styles; LineStyles=0 makes them equal.
         return g.series.at(0).lineStyle != g.series.at(1).lineStyle;
       }},
      {"every point drawn", [](PreferenceSettings& p) { p.FilterPoints = 1; },
       [](const GraphDocument&, const GraphPlan& g) { return g.series.at(0).Size() == 5000; }},
      {"dotted grid", [](PreferenceSettings& p) { p.grid.lineStyle = 0; },
       [](const GraphDocument&, const GraphPlan& g) { return g.gridStyle == 3; }},
      {"major grid lines only", [](PreferenceSettings& p) { p.grid.minorX = 1; },
       [](const GraphDocument&, const GraphPlan& g) { return g.xAxis.majorGrid && !g.xAxis.minorGrid; }},
      {"white graph background", [](PreferenceSettings& p) { p.colors[PreferenceSettings::kBackground] = 0; },
       [](const GraphDocument&, const GraphPlan& g) { return g.backgroundColor == 0xFFFFFFu; }},
      {"black text", [](PreferenceSettings& p) { p.colors[PreferenceSettings::kText] = 0xFFFFFF; },
       [](const GraphDocument&, const GraphPlan& g) { return g.textColor == 0u; }},
      {"second curve vermillion",
       [](PreferenceSettings& p) { p.colors[PreferenceSettings::kCurve1 + 1] = 0xFF; },
       [](const GraphDocument& d, const GraphPlan&) { return d.CurveColor(1) == 0x005ED5u; }},
      {"X autoscaled to the data",
       [](PreferenceSettings& p) { p.scale = {.autoX = 0, .maxX = 2, .minX = 1}; },
       [](const GraphDocument& d, const GraphPlan&) {
         // The default autoscales X to cover 0 to 4999 ms; autoX=0 with the fixed range 1 to 2
         // must not.
         const GraphAxisPlan x = d.XAxis();
         return x.min <= 0.0 && x.max >= 4999.0;  // ms
       }},
  };
  for (const Look& look : looks) {
    // A copy per look, so one change never leaks into the next look.
    PreferenceSettings other = fresh;
    look.change(other);
    for (const bool defaults : {true, false}) {
      // The document takes the preferences given here; Init with an empty selection and both
      // curves, then BuildPlan, yields the plan that is checked.
      GraphDocument doc{defaults ? fresh : other};
      doc.Init(GraphSelection{}, curves);
      // holds must equal `defaults`: true on the fresh record, false on the changed one.
      EXPECT_EQ(look.holds(doc, doc.BuildPlan()), defaults) << look.what << (defaults ? "" : " (changed)");
    }
  }
}

// Save rewrites the keys it owns but leaves [General], [IEEE519Table] and unknown Preferences keys
// such as PrivateKey in place.
TEST(PreferenceSettings, SaveWritesEveryKeyAndKeepsOtherSections) {
  test::TempFolder tmp;
  const auto path = tmp / "VESK.INI";
  {
    std::ofstream out(path);
    out << "[General]\nPATH=/data/\nFILTER=4\n[Preferences]\nPrivateKey=kept\nHighestHarmonic=abc\n"
           "[IEEE519Table]\nPCCVolts=13800\n";
  }
  PreferenceSettings p;
  p.settingsPath = path;
  ASSERT_TRUE(p.Load());
  // "abc" is no number, so the default 25 stays and Save writes 25 back.
  EXPECT_EQ(p.HighestHarmonic, 25);  // unreadable value: default
  std::string error;
  ASSERT_TRUE(p.Save(&error)) << error;

  IniStore ini(path);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetString("General", "PATH", ""), "/data/");
  EXPECT_EQ(ini.GetString("General", "FILTER", ""), "4");
  EXPECT_EQ(ini.GetString("IEEE519Table", "PCCVolts", ""), "13800");
  EXPECT_EQ(ini.GetString("Preferences", "PrivateKey", ""), "kept");
  struct KeyCase {
    const char *key, *text;
  } keys[] = {{"HighestHarmonic", "25"},
              {"BaseFrequency", "60"},
              {"WmfX", "6"},
              {"color_desktop", "16777215"},
              {"color_curve2", "24277"},     // the contrast palette's vermillion 0xD55E00
              {"color_curve16", "8596086"},  // its purple 0x762A83
              {"Palette", "contrast"},
              {"SpectrumRange", "fit"},
              {"UnitAxes", "auto"},
              {"bZeroY", "0"},
              {"fGridX", "10"},
              {"uTicY", "10"},
              {"bProbX", "0"},
              {"eGrid", "3"},
              {"bMinorY", "0"},
              {"DateFormat", "iso"},
              {"CalcProposeNames", "1"},
              {"GraphAfterLoading", "1"},
              {"ShowAboutAtStart", "0"}};
  for (const auto& k : keys) EXPECT_EQ(ini.GetString("Preferences", k.key, "<none>"), k.text) << k.key;
  int colorKeys = 0;
  // rfind(prefix, 0) == 0 is a starts-with test, counting keys that begin with color_.
  for (const auto& k : ini.Keys("Preferences")) colorKeys += k.rfind("color_", 0) == 0;
  EXPECT_EQ(colorKeys, 22);  // entry 6 is never stored
}

// Each field is set away from its default and saved under a cfg folder that does not exist yet, so
// Save must create it; a fresh record loaded from the file must compare equal.
TEST(PreferenceSettings, RoundTripOfEveryField) {
  test::TempFolder tmp;
  PreferenceSettings p;
  p.settingsPath = tmp / "cfg" / "VESK.INI";
  p.InitialCB = 1;
  p.InitialDB = 1;
  p.FilterPoints = 1;
  p.LegendActive = 0;
  p.LineStyles = 0;
  p.BaseFrequency = 50;
  p.PngX = 1024;
  p.PngY = 768;
  p.WmfX = 152.4;
  p.WmfY = 101.6;
  p.WmfInches = 0;
  p.DateExport = 0;
  p.PqdifCompressionLevel = 9;
  p.NullGap = 1;
  p.MagDur = 5;
  p.EvenHarmonics = 1;
  p.HighestHarmonic = 100;
  p.Palette = PreferenceSettings::kPaletteClassic;
  p.SpectrumRange = PreferenceSettings::kSpectrumFull;
  p.UnitAxes = 0;
  p.GraphAfterLoading = 0;
  p.CalcProposeNames = 0;
  p.DateFormat = "locale";
  p.ShowAboutAtStart = 1;
  p.OpenOnLastType = 1;
  for (int i = 0; i < PreferenceSettings::kColorCount; ++i)
    if (i != PreferenceSettings::kUnused) p.colors[std::size_t(i)] = 0x010203u * std::uint32_t(i + 1);
  p.scale = {1, 1, 1, 1, 0, 0, 2.5f, 0.25f, 100, -100, 1e-3f, -2e6f, 4, 5, 1, 1, 1, 1};
  p.grid = {1, 1, 0, 1, 0, 1};
  std::string error;
  ASSERT_TRUE(p.Save(&error)) << error;

  PreferenceSettings q;
  q.settingsPath = p.settingsPath;
  ASSERT_TRUE(q.Load(&error)) << error;
  // Holds only if every field, colours included, survived the write and the read.
  EXPECT_EQ(q, p);
  // The Open dialog's option lives with the other reader settings.
  IniStore written(p.settingsPath);
  ASSERT_TRUE(written.Load());
  // OpenOnLastType is written under [Settings], and the next line checks it is absent from
  // [Preferences].
  EXPECT_EQ(written.GetString("Settings", "OpenOnLastType", ""), "1");
  EXPECT_EQ(written.GetString("Preferences", "OpenOnLastType", "<none>"), "<none>");

  // q holds the classic palette read back from the file when ResetColors runs; 65280 is 0x00FF00.
  q.colors[8] = 0x123456;
  q.ResetColors();
  EXPECT_EQ(q.colors[8], 65280u);  // "Defaults" restores curve 2 to the classic green
}

// Without a Palette key, curve 4's stored 65535 is swapped for the contrast palette's fourth
// colour while curve 2's own pick stays; with either Palette key, both values are kept as stored.
TEST(PreferenceSettings, FileFromBeforeThePaletteChoiceGetsReadableCurveColours) {
  // Such files hold all 16 curve colours: the classic defaults among them give way to the
  // contrast palette (pure yellow on white is unreadable), a colour the user picked stays.
  const auto contrast = PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteContrast);
  struct Case {
    const char* what;
    const char* paletteLine;
    std::uint32_t curve4, curve2;
  } cases[] = {
      {"no palette key", "", contrast[3], 0x123456},
      {"classic chosen", "Palette=classic\n", 0x00FFFF, 0x123456},
      {"contrast chosen", "Palette=contrast\n", 0x00FFFF, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder tmp;
    const auto path = tmp / "VESK.INI";
    {
      std::ofstream out(path);
      // 1193046 is 0x123456 and 65535 is 0x00FFFF, the values the cases expect back.
      out << "[Preferences]\n" << c.paletteLine << "color_curve2=1193046\ncolor_curve4=65535\n";
    }
    PreferenceSettings p;
    p.settingsPath = path;
    ASSERT_TRUE(p.Load());
    // Offsets from kCurve1 are zero-based, so +3 is the entry written as color_curve4.
    EXPECT_EQ(p.colors[PreferenceSettings::kCurve1 + 3], c.curve4);
    EXPECT_EQ(p.colors[PreferenceSettings::kCurve1 + 1], c.curve2);
  }
}

// Only 1 to 9 are kept on reading; 0, 10, negatives and text all fall back to 6.
TEST(PreferenceSettings, PqdifCompressionLevelDefaultsToSixAndStaysInZlibRange) {
  test::TempFolder tmp;
  EXPECT_EQ(PreferenceSettings{}.PqdifCompressionLevel, 6);
  struct Case {
    const char* stored;
    int read;
  } cases[] = {{"1", 1}, {"9", 9}, {"0", 6}, {"10", 6}, {"-3", 6}, {"fast", 6}};
  for (const Case& c : cases) {
    { std::ofstream(tmp / "VESK.INI") << "[Preferences]\nPqdifCompressionLevel=" << c.stored << "\n"; }
    PreferenceSettings p;
    p.settingsPath = tmp / "VESK.INI";
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.PqdifCompressionLevel, c.read) << c.stored;
  }
}

}  // namespace
}  // namespace vesk
