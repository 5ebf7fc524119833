// Readable graphs: curve colours against white, one axis per unit, spectra sized to their content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/PreferenceSettings.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using Curves = std::vector<StackObject*>;

// Relative luminance and contrast ratio as the web accessibility guidelines define them.
double Channel(std::uint32_t v) {
  // Converts one 0–255 colour channel to linear light, using a straight segment up to 0.04045 and
  // the 2.4 power curve above it, so 0 gives 0 and 255 gives 1.0.
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Colours are stored with red in the low byte, green in the next and blue in the third. For
// example, 0x00FFFF is full red plus full green (yellow), which gives a luminance of 0.2126 +
// 0.7152 = 0.9278.
double Luminance(std::uint32_t bgr) {
  return 0.2126 * Channel(bgr & 0xFF) + 0.7152 * Channel((bgr >> 8) & 0xFF) +
         0.0722 * Channel((bgr >> 16) & 0xFF);
}
// White has luminance 1, so the ratio (1 + 0.05) / (L + 0.05) is 21 for black and falls to 1 for
// white. Yellow at 0.9278 gives 1.05 / 0.9778 ≈ 1.07.
double ContrastOnWhite(std::uint32_t bgr) {
  return 1.05 / (Luminance(bgr) + 0.05);
}

// A freshly constructed PreferenceSettings must use the contrast palette, and every one of its 16
// curve colours must reach at least 3:1 against white.
TEST(CurvePalette, EveryDefaultCurveColourStandsOutOnWhite) {
  const PreferenceSettings fresh;
  EXPECT_EQ(fresh.Palette, PreferenceSettings::kPaletteContrast);
  // The 16 curve colours occupy consecutive slots starting at kCurve1, so curve i + 1 is at
  // kCurve1 + i.
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t c = fresh.colors[PreferenceSettings::kCurve1 + i];
    EXPECT_GE(ContrastOnWhite(c), 3.0) << "curve " << i + 1 << " 0x" << std::hex << c;
  }
  const auto contrast = PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteContrast);
  // Collecting the palette into a set catches duplicates: a size of 16 means no two curves share a
  // colour.
  EXPECT_EQ(std::set<std::uint32_t>(contrast.begin(), contrast.end()).size(), 16u);

  // The classic set stays as it was, pure yellow (curve 4) and light grey (curve 8) included:
  // the reason it is no longer the default.
  const auto classic = PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteClassic);
  // Index 3 is curve 4, and index 7 below is curve 8.
  EXPECT_EQ(classic[3], 0x00FFFFu);
  EXPECT_LT(ContrastOnWhite(classic[3]), 1.1);
  EXPECT_LT(ContrastOnWhite(classic[7]), 2.0);
}

// Checks that the dialog model carries the palette, spectrum-fit and unit-axes choices back into
// the settings without touching non-curve colours such as the background.
TEST(CurvePalette, PreferencesDialogSwitchesTheCurveColoursOnly) {
  PreferenceSettings p;
  // A non-default background lets the test detect whether switching palettes overwrites colours
  // outside the curve range.
  p.colors[PreferenceSettings::kBackground] = 0x101010;
  PreferencesModel m(p);
  // Both options start switched on for default settings, so turning them off below shows that Ok
  // really writes them back.
  EXPECT_TRUE(m.spectrumFit);
  EXPECT_TRUE(m.unitAxes);
  m.SetPalette(PreferenceSettings::kPaletteClassic);
  m.spectrumFit = false;
  m.unitAxes = false;
  // Ok copies the model into p. A false spectrumFit becomes kSpectrumFull, and a false unitAxes
  // becomes 0.
  ASSERT_TRUE(m.Ok(p));
  EXPECT_EQ(p.Palette, PreferenceSettings::kPaletteClassic);
  EXPECT_EQ(p.SpectrumRange, PreferenceSettings::kSpectrumFull);
  EXPECT_EQ(p.UnitAxes, 0);
  // Curve 4 now holds the classic pure yellow, which confirms that SetPalette replaced the curve
  // colours.
  EXPECT_EQ(p.colors[PreferenceSettings::kCurve1 + 3], 0x00FFFFu);
  EXPECT_EQ(p.colors[PreferenceSettings::kBackground], 0x101010u);
  // "Defaults" follows the chosen set.
  p.colors[PreferenceSettings::kCurve1] = 0x123456;
  // Curve 1 is overwritten first so the reset has something to undo. Because Palette is now
  // classic, ResetColors restores the classic set, and curve 2 comes back as pure green.
  p.ResetColors();
  EXPECT_EQ(p.colors[PreferenceSettings::kCurve1 + 1], 0x00FF00u);
}

// A 50 Hz sine of amplitude `peak` (stored in V or A) shown with the given prefix.
std::unique_ptr<WaveStackObject> Sine(const char* name, std::uint16_t quantity, double peak,
                                      std::uint16_t prefix = kPrefixNone) {
  // 200 samples 0.1 ms apart cover t = 0 to 19.9 ms, one full 50 Hz period. Sample 50 lands at t =
  // 5 ms, where the sine reaches its peak.
  constexpr std::uint32_t n = 200;
  auto w = std::make_unique<WaveStackObject>(n, quantity);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = i * 1e-4;
    w->x->samples[i] = static_cast<float>(t);
    w->y->samples[i] = static_cast<float>(peak * std::sin(2 * std::numbers::pi * 50 * t));
  }
  // Min and max are recomputed from the raw samples before the Y unit prefix is applied.
  w->RecomputeMinMax();
  // units[1] is the Y unit. With kPrefixKilo, a 1000 V peak is drawn as 1 (see the "kV beside V"
  // case).
  w->units[1].SetPrefixCode(prefix);
  w->ApplyUnitScales();
  w->SetNames("/tmp/fault.cfg", "fault", name, "BUS1", "", "", "WAVE");
  return w;
}

// Returns the largest absolute drawn Y value of a series, reading yUniform or y according to the
// series' uniform flag.
double MaxAbs(const GraphSeriesPlan& s) {
  double m = 0;
  for (std::size_t i = 0; i < s.Size(); ++i) m = std::max(m, std::fabs(s.uniform ? s.yUniform[i] : s.y[i]));
  return m;
}

// The fixture owns every curve, so the raw pointers handed to GraphDocument stay valid for the
// whole test.
class GraphUnits : public testing::Test {
 protected:
  PreferenceSettings prefs;
  std::vector<std::unique_ptr<StackObject>> owned;
  // Each curve lives on the heap behind its unique_ptr, so the returned pointer survives later
  // push_backs that reallocate the vector.
  StackObject* Keep(std::unique_ptr<WaveStackObject> c) {
    owned.push_back(std::move(c));
    return owned.back().get();
  }
};

TEST_F(GraphUnits, EachUnitGetsItsAxisAndEveryCurveIsDrawnInItsOwnUnit) {
  StackObject* va = Keep(Sine("Va", kQtyVoltage, 1000));
  StackObject* vaKilo = Keep(Sine("Va", kQtyVoltage, 1000, kPrefixKilo));
  StackObject* vb = Keep(Sine("Vb", kQtyVoltage, 2000));
  StackObject* vc = Keep(Sine("Vc", kQtyVoltage, 3000));
  StackObject* ia = Keep(Sine("Ia", kQtyCurrent, 5));
  struct Case {
    const char* what;
    Curves curves;
    int unitAxes;  // the preference
    std::vector<std::string> titles;
    std::vector<int> axisOfCurve;
    std::vector<double> peakDrawn;         // per curve, in the curve's own unit
    std::vector<std::string> legendUnits;  // the unit each legend line ends with ("": none)
  };
  // Expected plans for each case. With unit axes on, one unit gives one axis, and two units give a
  // left axis and a right axis in order of first appearance. Three units, or unit axes off, share
  // one axis whose title lists every unit. When a single unit has the axis to itself, the legends
  // carry no unit.
  const Case cases[] = {
      {"one unit", {va, vb}, 1, {"Voltage (V)"}, {0, 0}, {1000, 2000}, {"", ""}},
      {"volts and amps", {va, ia}, 1, {"Voltage (V)", "Current (A)"}, {0, 1}, {1000, 5}, {"(V)", "(A)"}},
      {"amps first",
       {ia, va, vc},
       1,
       {"Current (A)", "Voltage (V)"},
       {0, 1, 1},
       {5, 1000, 3000},
       {"(A)", "(V)", "(V)"}},
      {"kV beside V", {vaKilo, vc}, 1, {"Voltage (kV)", "Voltage (V)"}, {0, 1}, {1, 3000}, {"(kV)", "(V)"}},
      {"three units listed",
       {vaKilo, vc, ia},
       1,
       {"Voltage (kV, V), Current (A)"},
       {0, 0, 0},
       {1, 3000, 5},
       {"(kV)", "(V)", "(A)"}},
      {"shared axis by preference",
       {va, ia},
       0,
       {"Voltage (V), Current (A)"},
       {0, 0},
       {1000, 5},
       {"(V)", "(A)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preference is set before the document is constructed from prefs.
    prefs.UnitAxes = c.unitAxes;
    GraphDocument doc(prefs);
    doc.Init(GraphSelection{}, c.curves);
    const GraphPlan plan = doc.BuildPlan();
    ASSERT_EQ(plan.yAxes.size(), c.titles.size());
    for (std::size_t a = 0; a < c.titles.size(); ++a) {
      EXPECT_EQ(plan.yAxes[a].title, c.titles[a]) << a;
      // Only the second axis sits on the right, and every axis belongs to pane 0.
      EXPECT_EQ(plan.yAxes[a].right, a == 1) << a;
      EXPECT_EQ(plan.yAxes[a].area, 0) << a;
    }
    ASSERT_EQ(plan.series.size(), c.curves.size());
    for (std::size_t i = 0; i < c.curves.size(); ++i) {
      const GraphSeriesPlan& s = plan.series[i];
      EXPECT_EQ(s.yAxis, c.axisOfCurve[i]) << i;
      // The 1% tolerance allows for the sampled sine.
      EXPECT_NEAR(MaxAbs(s), c.peakDrawn[i], 0.01 * c.peakDrawn[i]) << i;
      // The axis a curve is drawn against covers it and, with one axis per unit, is not blown up
      // by the other unit's values.
      const GraphAxisPlan& axis = plan.yAxes[static_cast<std::size_t>(s.yAxis)];
      // axisPeak is the largest expected peak among the curves sharing this curve's axis.
      double axisPeak = 0;
      for (std::size_t j = 0; j < c.curves.size(); ++j)
        if (c.axisOfCurve[j] == s.yAxis) axisPeak = std::max(axisPeak, c.peakDrawn[j]);
      EXPECT_GE(axis.max, 0.99 * c.peakDrawn[i]) << i;
      // With split axes, each axis must stay within 1.5 times its own curves' peak; for example,
      // the ampere axis for 5 A must not exceed 7.5. On a shared axis, the current is drawn
      // against a range set by the volts, so this bound is skipped.
      if (plan.yAxes.size() > 1) {
        EXPECT_LE(axis.max, 1.5 * axisPeak) << i;
      }
      const std::string& legend = s.legend;
      // An empty expected unit means the legend must contain no parenthesis at all.
      if (c.legendUnits[i].empty()) {
        EXPECT_EQ(legend.find('('), std::string::npos) << legend;
      } else {
        EXPECT_TRUE(legend.ends_with(" " + c.legendUnits[i])) << legend;
      }
    }
  }
}

TEST_F(GraphUnits, ScalingOneCurveToKilovoltsMovesItToItsOwnAxis) {
  auto* va = static_cast<WaveStackObject*>(Keep(Sine("Va", kQtyVoltage, 1000)));
  StackObject* vc = Keep(Sine("Vc", kQtyVoltage, 3000));
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{va, vc});
  // Two curves in plain volts share a single axis.
  ASSERT_EQ(doc.AxisCount(), 1);
  EXPECT_EQ(doc.YAxis(0).title, "Voltage (V)");

  // The prefix is changed on the curve after Init, and the document only re-plans its axes once
  // CurveChanged is called. In this case CurveChanged reports true.
  va->units[1].SetPrefixCode(kPrefixKilo);
  va->ApplyUnitScales();
  ASSERT_TRUE(doc.CurveChanged(va));
  const GraphPlan plan = doc.BuildPlan();
  ASSERT_EQ(plan.yAxes.size(), 2u);
  EXPECT_EQ(plan.yAxes[0].title, "Voltage (kV)");
  EXPECT_EQ(plan.yAxes[1].title, "Voltage (V)");
  // The 1000 V peak becomes 1 kV.
  EXPECT_NEAR(MaxAbs(plan.series[0]), 1.0, 0.01);  // Va in kV on the kV axis
  EXPECT_EQ(plan.series[0].yAxis, 0);
  EXPECT_NEAR(MaxAbs(plan.series[1]), 3000, 30);  // Vc still in V, on the V axis
  EXPECT_EQ(plan.series[1].yAxis, 1);

  // Back to volts: one axis again.
  va->units[1].SetPrefixCode(kPrefixNone);
  va->ApplyUnitScales();
  doc.CurveChanged(va);
  EXPECT_EQ(doc.AxisCount(), 1);
  EXPECT_EQ(doc.YAxis(0).title, "Voltage (V)");
}

TEST_F(GraphUnits, TwoUnitAxesZoomEachSideAndLeftRightNamesMixedUnits) {
  StackObject* va = Keep(Sine("Va", kQtyVoltage, 1000));
  StackObject* ia = Keep(Sine("Ia", kQtyCurrent, 5));
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{va, ia});
  // Volts and amps with the default preference give two unit axes.
  ASSERT_TRUE(doc.UnitAxesSplit());
  GraphZoom z;
  z.xMin = 0.001;
  z.xMax = 0.01;
  // Each entry names an axis index and its new min and max, so the two axes zoom independently of
  // each other.
  z.y = {{0, -500, 500}, {1, -2, 2}};
  ASSERT_TRUE(doc.Zoom(z));
  EXPECT_DOUBLE_EQ(doc.YAxis(0).min, -500);
  EXPECT_DOUBLE_EQ(doc.YAxis(1).max, 2);

  // Left-right axes put every later curve on the right: with two units there it names them all.
  StackObject* vb = Keep(Sine("Vb", kQtyVoltage, 2000));
  GraphSelection lr;
  // In this layout the first curve goes on the left and every later curve on the right, so here
  // the right axis holds Vb (volts) and Ia (amps).
  lr.layout = GraphLayout::LeftRightAxes;
  GraphDocument two(prefs);
  two.Init(lr, Curves{va, vb, ia});
  const std::string right = two.YAxis(1).title;
  // Both unit symbols must appear in the right axis title.
  EXPECT_NE(right.find(" V"), std::string::npos) << right;
  EXPECT_NE(right.find(" A"), std::string::npos) << right;
}

// In stacked panes, three curves of the same unit must still get distinct colours and distinct
// legends.
TEST_F(GraphUnits, StackedGraphsGiveEachCurveItsOwnColour) {
  const Curves curves{Keep(Sine("Va", kQtyVoltage, 1000)), Keep(Sine("Vb", kQtyVoltage, 1000)),
                      Keep(Sine("Vc", kQtyVoltage, 1000))};
  GraphSelection sel;
  sel.layout = GraphLayout::StackedGraphs;
  GraphDocument doc(prefs);
  doc.Init(sel, curves);
  const GraphPlan plan = doc.BuildPlan();
  ASSERT_EQ(plan.series.size(), 3u);
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < 3; ++i) {
    colours.insert(plan.series[i].color);
    // Pane i's axis takes the colour of curve i.
    EXPECT_EQ(plan.yAxes[i].color, plan.series[i].color) << i;  // each pane's axis in its curve's colour
  }
  EXPECT_EQ(colours.size(), 3u);
  std::set<std::string> legends;
  for (const GraphSeriesPlan& s : plan.series) legends.insert(s.legend);
  EXPECT_EQ(legends.size(), 3u);
}

// A spectrum with bins every 60 Hz up to `lastBin` x 60 Hz, magnitudes from `magnitude(h)`.
std::unique_ptr<SpectrumStackObject> Spectrum(int lastBin, const std::function<double(int)>& magnitude,
                                              float xDisplayScale = 1) {
  // lastBin + 1 bins, with bin h at 60·h Hz. Spectrum(83, …) therefore spans 0 to 4980 Hz.
  auto s = std::make_unique<SpectrumStackObject>(static_cast<std::uint32_t>(lastBin + 1), kQtyCurrent);
  for (int h = 0; h <= lastBin; ++h) {
    s->x->samples[static_cast<std::size_t>(h)] = static_cast<float>(60.0 * h);
    s->y->samples[static_cast<std::size_t>(h)] = static_cast<float>(magnitude(h));
  }
  s->RecomputeMinMax();
  s->ApplyUnitScales();
  // displayScale is set after ApplyUnitScales. A value of 1/60 shows frequency as harmonic order,
  // so 1500 Hz is shown as 25.
  s->x->displayScale = xDisplayScale;
  s->fundamental = 60;
  s->SetNames("/tmp/fault.cfg", "fault", "FFT(Ia)", "", "", "", "SPEC");
  return s;
}

// A 60 Hz current with the 5th, 7th, 11th and 13th harmonics and noise far below them.
double Harmonics(int h) {
  switch (h) {
    case 1:
      return 100;
    case 5:
      return 20;
    case 7:
      return 14;
    case 11:
      return 9;
    case 13:
      return 7;
    default:
      // Every other bin sits at 1e-4, a millionth of the fundamental.
      return 1e-4;
  }
}

TEST(SpectrumRange, XRangeFitsTheHarmonicsThatCarryContent) {
  struct Case {
    const char* what;
    std::function<double(int)> magnitude;
    int highestHarmonic;
    int spectrumRange;
    float xDisplayScale;  // 1/60: shown in harmonic order
    double dataXMax;      // display units
  };
  // Fit shows up to the larger of HighestHarmonic and the last bin with content. Harmonics with 25
  // gives 25 × 60 = 1500. With 5, the 13th harmonic wins: 13 × 60 = 780. A bin at the 40th
  // harmonic gives 2400. Full shows every bin up to 83 × 60 = 4980, and so does an all-zero
  // spectrum. In harmonic order, 1500 / 60 = 25.
  const Case cases[] = {
      {"up to the highest harmonic of the preferences", Harmonics, 25, PreferenceSettings::kSpectrumFit, 1,
       1500},
      {"up to the 13th when it is the last with content", Harmonics, 5, PreferenceSettings::kSpectrumFit, 1,
       780},
      {"content past the highest harmonic stays in sight",
       [](int h) { return h == 1    ? 100.0
                          : h == 40 ? 0.2
                                    : 0.0; }, 25, PreferenceSettings::kSpectrumFit, 1,
       2400},
      {"every bin by preference", Harmonics, 25, PreferenceSettings::kSpectrumFull, 1, 4980},
      {"harmonic order", Harmonics, 25, PreferenceSettings::kSpectrumFit, 1.0f / 60, 25},
      {"all zero: every bin", [](int) { return 0.0; }, 25, PreferenceSettings::kSpectrumFit, 1, 4980},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreferenceSettings prefs;
    prefs.HighestHarmonic = c.highestHarmonic;
    prefs.SpectrumRange = c.spectrumRange;
    auto spec = Spectrum(83, c.magnitude, c.xDisplayScale);
    GraphDocument doc(prefs);
    doc.Init(GraphSelection{}, Curves{spec.get()});
    // DataRange is compared in display units, to within 0.1%.
    EXPECT_NEAR(doc.DataRange().xMax, c.dataXMax, 1e-3 * c.dataXMax);
    const GraphAxisPlan x = doc.XAxis();
    EXPECT_GE(x.max, c.dataXMax * (1 - 1e-6));
    // The axis may round up past the data, but by no more than a quarter of it.
    EXPECT_LE(x.max, c.dataXMax * 1.25);  // no more than a grid step of empty axis
  }
}

TEST(SpectrumRange, LogFrequencyAxisSpansFirstBinAboveZeroToTheContent) {
  PreferenceSettings prefs;
  auto spec = Spectrum(83, Harmonics);
  GraphSelection sel;
  sel.xLog = true;
  GraphDocument doc(prefs);
  doc.Init(sel, Curves{spec.get()});
  GraphAxisPlan x = doc.XAxis();
  // A log axis cannot start at the 0 Hz bin, so its minimum is the first bin above zero.
  EXPECT_EQ(x.kind, GraphAxisKind::Log);
  EXPECT_DOUBLE_EQ(x.min, 60);
  EXPECT_DOUBLE_EQ(x.max, 1500);  // the 25th harmonic, not the decade above

  // Switched to log X afterwards, the same.
  GraphDocument later(prefs);
  later.Init(GraphSelection{}, Curves{spec.get()});
  // Turning on logX through SetScale after Init must give the same minimum as selecting log X up
  // front.
  ScaleSettings s = later.Scale();
  s.logX = 1;
  later.SetScale(s);
  EXPECT_DOUBLE_EQ(later.XAxis().min, 60);

  // A waveform from t = 0 starts at the decade of its first sample after zero (in its display
  // unit), not at 1e-4.
  auto w = Sine("Va", kQtyVoltage, 1000);
  // After this loop, sample 0 stays at t = 0 and sample i sits at 0.02·i.
  w->x->samples[1] = 0.02f;  // first time after zero
  for (std::uint32_t i = 2; i < w->pointCount; ++i) w->x->samples[i] = 0.02f * static_cast<float>(i);
  w->RecomputeMinMax();
  GraphDocument wave(prefs);
  wave.Init(sel, Curves{w.get()});
  const double firstShown = 0.02 * w->x->displayScale;
  // The expected minimum is the power of ten at or below the first shown value; for example, 20
  // gives 10. The +1e-9 keeps an exact power such as 0.001, whose log10 may come out slightly
  // below −3, from dropping a whole decade.
  EXPECT_DOUBLE_EQ(wave.XAxis().min, std::pow(10.0, std::floor(std::log10(firstShown) + 1e-9)));
  // The minimum must be no more than one decade below the first shown value.
  EXPECT_GT(wave.XAxis().min, firstShown / 10.01);
}

}  // namespace
}  // namespace vesk
