/*
 * Tests GraphDocument, which takes a GraphSelection and stack curves through Init and derives
 * axes, texts and ranges from them. BuildPlan then turns these into a GraphPlan for the chart to
 * draw. The tests drive the document the way the view and the stack do, through SetCurves,
 * SetScale, Zoom, Autoscale and the curve change and removal calls, while a Recorder listener
 * collects the hints each call sends. Curves are either Wave, a real waveform, or TestCurve, which
 * sets type, units and arrays directly; the fixture owns them so they outlive every document.
 * Preference fields set per test switch features on and off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/NullValue.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"

namespace vesk {
namespace {

using Curves = std::vector<StackObject*>;

// A waveform of n samples every dt seconds, values f(t) volts.
std::unique_ptr<WaveStackObject> Wave(const char* name, std::uint32_t n, double dt,
                                      const std::function<double(double)>& f) {
  // Sample i sits at i*dt seconds. The cached min/max and unit scales are recomputed after the
  // samples are written, so they match them.
  auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);
  for (std::uint32_t i = 0; i < n; ++i) {
    w->x->samples[i] = static_cast<float>(i * dt);
    w->y->samples[i] = static_cast<float>(f(i * dt));
  }
  w->RecomputeMinMax();
  w->ApplyUnitScales();
  // All waves share the file, case and BUS2 names and differ only in name1, which the legend and
  // title checks rely on.
  w->SetNames("/tmp/case1.pl4", "case1", name, "BUS2", "", "", "WAVE");
  return w;
}

// A curve of any plotable type with explicit X, Y (and phase) values, optionally time-stamped.
class TestCurve : public PlotableStackObject {
 public:
  // A third array makes a three-axis curve whose z holds phase. Spectra get a frequency X unit and
  // other types get time, while Y is current.
  TestCurve(std::uint32_t type, std::vector<float> xs, std::vector<float> ys, std::vector<float> zs = {}) {
    typeCode = type;
    axisCount = zs.empty() ? 2 : 3;
    pointCount = static_cast<std::uint32_t>(ys.size());
    units[0] = AxisUnit::Make(kPrefixNone, type == kTypeSpectrum ? kQtyFrequency : kQtyTime);
    units[1] = AxisUnit::Make(kPrefixNone, kQtyCurrent);
    units[2] = AxisUnit::Make(kPrefixNone, kQtyPhase);
    x = std::make_unique<CurveArray>(std::move(xs));
    y = std::make_unique<CurveArray>(std::move(ys));
    if (!zs.empty()) z = std::make_unique<CurveArray>(std::move(zs));
    SetNames("/tmp/t.pqd", "t", "T1", "IA", "", "", TypeLabelOf(type));
  }
  void ComputeSummary() override {}
};

// Reads a planned series back as numbers. Uniform series store only x0, dx and Y, so X is x0 +
// i*dx; other series keep explicit x and y arrays.
std::vector<double> Values(const GraphSeriesPlan& s, bool wantX) {
  std::vector<double> out;
  for (std::size_t i = 0; i < s.Size(); ++i) {
    if (s.uniform) {
      out.push_back(wantX ? s.x0 + s.dx * static_cast<double>(i) : static_cast<double>(s.yUniform[i]));
    } else {
      out.push_back(wantX ? s.x[i] : s.y[i]);
    }
  }
  return out;
}

// Keeps every hint in the order received, so a test can compare the whole sequence.
struct Recorder {
  std::vector<GraphHint> hints;
  GraphDocument::Listener Fn() {
    return [this](GraphHint h) { hints.push_back(h); };
  }
};

class GraphDocumentTest : public testing::Test {
 protected:
  PreferenceSettings prefs;
  std::vector<std::unique_ptr<StackObject>> owned;

  // Moves ownership into the fixture and returns the raw pointer. Documents get only raw pointers,
  // and these stay valid until the fixture is destroyed.
  template <typename T>
  T* Keep(std::unique_ptr<T> c) {
    T* raw = c.get();
    owned.push_back(std::move(c));
    return raw;
  }
  // Three 50 Hz sines of amplitudes 1, 2 and 3 kV.
  Curves ThreeSines() {
    Curves out;
    // Sine k peaks at 1000*k V. Its 200 samples every 0.1 ms end at 19.9 ms, one cycle of 50 Hz.
    for (int k = 1; k <= 3; ++k) {
      const std::string name = "V" + std::to_string(k);
      out.push_back(Keep(Wave(name.c_str(), 200, 1e-4, [k](double t) {
        return 1000.0 * k * std::sin(2 * std::numbers::pi * 50 * t);
      })));
    }
    return out;
  }
};

TEST_F(GraphDocumentTest, LayoutsGiveAxesAreasColoursAndStyles) {
  struct Case {
    GraphLayout layout;
    int axes, areas;
    std::vector<int> yAxisOfCurve;
    bool solid;  // every curve solid (stacked panes); colours always differ
  };
  // Superimpose puts every curve on axis 0. Stacked graphs give each curve its own axis and area,
  // and stacked axes give each its own axis in one area. Left-right puts the first curve on the
  // left axis and the rest on one right axis.
  const Case cases[] = {
      {GraphLayout::Superimpose, 1, 1, {0, 0, 0}, false},
      {GraphLayout::StackedGraphs, 3, 3, {0, 1, 2}, true},
      {GraphLayout::StackedAxes, 3, 1, {0, 1, 2}, false},
      {GraphLayout::LeftRightAxes, 2, 1, {0, 1, 1}, false},
  };
  const Curves curves = ThreeSines();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    GraphDocument doc(prefs);
    GraphSelection sel;
    sel.layout = c.layout;
    doc.Init(sel, curves);
    const GraphPlan plan = doc.BuildPlan();
    ASSERT_EQ(plan.yAxes.size(), static_cast<std::size_t>(c.axes));
    EXPECT_EQ(plan.areaCount, c.areas);
    ASSERT_EQ(plan.series.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(plan.series[i].yAxis, c.yAxisOfCurve[i]) << i;
      const std::uint32_t expected = prefs.colors[PreferenceSettings::kCurve1 + static_cast<int>(i)];
      EXPECT_EQ(plan.series[i].color, expected) << i;
      // Line styles follow the curve index, except in stacked graphs, where each pane draws its
      // curve solid.
      EXPECT_EQ(plan.series[i].lineStyle, c.solid ? 0 : static_cast<int>(i)) << i;
    }
    for (int a = 0; a < c.axes; ++a) {
      EXPECT_EQ(plan.yAxes[static_cast<std::size_t>(a)].area, c.layout == GraphLayout::StackedGraphs ? a : 0);
      EXPECT_EQ(plan.yAxes[static_cast<std::size_t>(a)].right,
                c.layout == GraphLayout::LeftRightAxes && a == 1);
    }
    // One axis shows the unit; several name their curves.
    EXPECT_EQ(plan.yAxes[c.axes > 1 ? 1 : 0].title, c.axes > 1 ? "V2-BUS2 V" : "Voltage (V)");
  }
}

TEST_F(GraphDocumentTest, EachAxisOfSeveralIsScaledToItsOwnCurve) {
  // Left-Right: the right axis follows the second curve alone (2 kV peak: -2000..2000) and is
  // coloured like it; the left one the first (1 kV).
  const Curves all = ThreeSines();
  const Curves two(all.begin(), all.begin() + 2);
  GraphDocument doc(prefs);
  GraphSelection sel;
  sel.layout = GraphLayout::LeftRightAxes;
  doc.Init(sel, two);
  const GraphAxisPlan left = doc.YAxis(0), right = doc.YAxis(1);
  EXPECT_TRUE(right.right);
  EXPECT_EQ(right.color, prefs.colors[PreferenceSettings::kCurve1 + 1]);
  // The 1e-3 slack covers the float peak. The -1500 bound shows the left axis was not stretched to
  // the second curve's -2000.
  EXPECT_LE(left.min, -1000 + 1e-3);
  EXPECT_GE(left.max, 1000 - 1e-3);
  EXPECT_GE(left.min, -1500);  // not widened to the other curve
  EXPECT_LE(right.min, -2000 + 1e-3);
  EXPECT_GE(right.max, 2000 - 1e-3);
  EXPECT_GE(right.min, -2500);

  // Superimposed, one axis covers all three.
  GraphDocument sup(prefs);
  sup.Init(GraphSelection{}, all);
  EXPECT_LE(sup.YAxis(0).min, -3000 + 1e-3);
  EXPECT_GE(sup.YAxis(0).max, 3000 - 1e-3);
}

TEST_F(GraphDocumentTest, ExtractsEveryQuantityOfASpectrum) {
  // Bins at 60, 120, 180 Hz with magnitudes 2, 1, 0.5 A and phases 0, 90, 180 degrees.
  const double pi = std::numbers::pi;
  // As complex values, 2 at 0 is 2, 1 at 90 degrees is i, and 0.5 at 180 degrees is -0.5. This
  // gives the Real and Imaginary rows below.
  auto* spec = Keep(std::make_unique<TestCurve>(kTypeSpectrum, std::vector<float>{60, 120, 180},
                                                std::vector<float>{2, 1, 0.5f},
                                                std::vector<float>{0, float(pi / 2), float(pi)}));
  struct Case {
    PlotQuantity y;
    double expect[3];
    const char* label;
  };
  const Case cases[] = {
      {PlotQuantity::Magnitude, {2, 1, 0.5}, "Current (A)"},
      {PlotQuantity::Phase, {0, 90, 180}, "Phase (Degrees)"},
      {PlotQuantity::Real, {2, 0, -0.5}, "Current (A)"},
      {PlotQuantity::Imaginary, {0, 1, 0}, "Current (A)"},
      {PlotQuantity::Baseline, {60, 120, 180}, "Frequency (Hz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PlotQuantityText(c.y)));
    GraphDocument doc(prefs);
    GraphSelection sel;
    sel.yQuantity = c.y;
    doc.Init(sel, Curves{spec});
    // The Y label follows the quantity: Phase is in degrees, Baseline uses the frequency label,
    // and the rest keep current.
    EXPECT_EQ(doc.Texts().yLabel, c.label);
    EXPECT_EQ(doc.Texts().xLabel, "Frequency (Hz)");
    const GraphPlan plan = doc.BuildPlan();
    ASSERT_EQ(plan.series.size(), 1u);
    const std::vector<double> y = Values(plan.series[0], false);
    const std::vector<double> x = Values(plan.series[0], true);
    ASSERT_EQ(y.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(y[i], c.expect[i], 1e-5) << i;
      EXPECT_NEAR(x[i], 60.0 * (i + 1), 1e-9) << i;
    }
    // The data range is that of the drawn values.
    EXPECT_NEAR(doc.DataRange().yMin, *std::min_element(c.expect, c.expect + 3), 1e-5);
    EXPECT_NEAR(doc.DataRange().yMax, *std::max_element(c.expect, c.expect + 3), 1e-5);
    // Spectra are bars three quarters of a bin wide.
    EXPECT_EQ(plan.series[0].method, GraphPlotMethod::Bars);
    // The bins are 60 Hz apart, and three quarters of 60 is 45.
    EXPECT_NEAR(plan.series[0].barWidth, 45.0, 1e-9);
  }
}

TEST_F(GraphDocumentTest, SpectrumFrequencyAxisGetsHarmonicSteps) {
  // 0..1300 Hz: a harmonic grid of 240 Hz where a decimal one would take 500.
  std::vector<float> f, m;
  for (int h = 0; h <= 1300; h += 10) {
    f.push_back(static_cast<float>(h));
    m.push_back(1.0f);
  }
  auto* spec = Keep(std::make_unique<TestCurve>(kTypeSpectrum, f, m));
  auto* wave = Keep(std::make_unique<TestCurve>(kTypeWave, f, m));
  GraphDocument doc(prefs), plain(prefs);
  doc.Init(GraphSelection{}, Curves{spec});
  plain.Init(GraphSelection{}, Curves{wave});
  // Only the spectrum gets the harmonic grid. With 240 Hz steps, the axis ends at 1440 = 6*240,
  // the first step at or above 1300.
  EXPECT_TRUE(doc.HarmonicGridX());
  EXPECT_DOUBLE_EQ(doc.XAxis().gridUnit, 240);
  EXPECT_DOUBLE_EQ(doc.XAxis().max, 1440);
  EXPECT_DOUBLE_EQ(plain.XAxis().gridUnit, 500);

  // A log Y axis runs over whole decades.
  GraphSelection logY;
  logY.yLog = true;
  // Magnitudes of 0.03..250 widen out to the decades 0.01 and 1000.
  auto* wide = Keep(std::make_unique<TestCurve>(kTypeSpectrum, std::vector<float>{60, 120, 180},
                                                std::vector<float>{0.03f, 4, 250}));
  GraphDocument log(prefs);
  log.Init(logY, Curves{wide});
  const GraphAxisPlan y = log.YAxis(0);
  EXPECT_EQ(y.kind, GraphAxisKind::Log);
  EXPECT_DOUBLE_EQ(y.min, 0.01);
  EXPECT_DOUBLE_EQ(y.max, 1000);
}

TEST_F(GraphDocumentTest, HintsFollowTheCommandsAndTheStack) {
  Recorder rec;
  const Curves curves = ThreeSines();
  // other is never shown, so a change to it must not reach the listener.
  auto* other = Keep(Wave("OTHER", 10, 1e-3, [](double) { return 1.0; }));
  GraphDocument doc(prefs);
  doc.AddListener(rec.Fn());
  doc.Init(GraphSelection{}, Curves{curves[0], curves[1]});
  // Init takes a reference on each shown curve, and SetCurves releases the ones no longer shown.
  EXPECT_EQ(curves[0]->graphRefCount, 1u);
  doc.SetCurves(Curves{curves[1], curves[2]});
  EXPECT_EQ(curves[0]->graphRefCount, 0u);  // released by the re-selection
  EXPECT_EQ(curves[2]->graphRefCount, 1u);
  EXPECT_FALSE(doc.CurveChanged(other));  // not shown: no hint
  doc.Autoscale();
  doc.ToggleCrosshair();
  doc.SetGrid(GridSettings{});
  ScaleSettings s = doc.Scale();
  doc.SetScale(s);
  s.polar = 1;
  doc.SetScale(s);  // the polar choice makes the chart anew
  doc.EditChartProperties();
  doc.DataRefreshed();
  // Init sends NewChart and SetCurves sends CurvesSet. Autoscale and an unchanged SetScale both
  // count as ScaleChanged.
  const std::vector<GraphHint> expected{
      GraphHint::NewChart,         GraphHint::CurvesSet,       GraphHint::ScaleChanged,
      GraphHint::CrosshairToggled, GraphHint::GridChanged,     GraphHint::ScaleChanged,
      GraphHint::NewChart,         GraphHint::ChartProperties, GraphHint::DataRefreshed};
  EXPECT_EQ(rec.hints, expected);
  // A single toggle leaves the crosshair on.
  EXPECT_TRUE(doc.CrosshairMode());
}

TEST_F(GraphDocumentTest, UnitChangesRenamesAndRefreshesRebuildTheGraph) {
  const Curves curves = ThreeSines();
  // The fixture's sines are WaveStackObjects, so this cast holds.
  auto* w = static_cast<WaveStackObject*>(curves[0]);
  GraphDocument doc(prefs);
  Recorder rec;
  doc.AddListener(rec.Fn());
  doc.Init(GraphSelection{}, Curves{w});
  EXPECT_EQ(doc.Texts().yLabel, "Voltage (V)");
  // The wave's unit scale shows X in ms, so the last sample reads 199*0.1 = 19.9.
  EXPECT_EQ(doc.Texts().xLabel, "Time (ms)");
  EXPECT_NEAR(doc.DataRange().yMax, 1000, 1);
  EXPECT_NEAR(doc.DataRange().xMax, 199 * 0.1, 1e-3);  // ms

  // The user picks kV: labels and values follow, the stored samples do not change.
  w->units[1].SetPrefixCode(kPrefixKilo);
  w->ApplyUnitScales();
  w->SetNames("/tmp/case1.pl4", "case1", "RENAMED", "BUS2", "", "", "WAVE");
  // CurveChanged returns true for a shown curve and rebuilds the labels, title and data range.
  EXPECT_TRUE(doc.CurveChanged(w));
  EXPECT_EQ(rec.hints.back(), GraphHint::CurvesSet);
  EXPECT_EQ(doc.Texts().yLabel, "Voltage (kV)");
  EXPECT_EQ(doc.Texts().title, "case1>RENAMED-BUS2");
  EXPECT_NEAR(doc.DataRange().yMax, 1.0, 1e-3);
  const std::vector<double> y = Values(doc.BuildPlan().series[0], false);
  EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 1.0, 1e-3);

  // A refresh from disk keeps a manual scale.
  ScaleSettings manual = doc.Scale();
  manual.autoY = 0;
  manual.minY = -5;
  manual.maxY = 5;
  manual.gridY = 1;
  manual.ticY = 2;
  doc.SetScale(manual);
  // Doubling the samples moves the data range to 2, but the manual -5..5 axis with grid 1 and 2
  // tics is kept.
  for (float& v : w->y->samples) v *= 2;
  w->RecomputeMinMax();
  doc.DataRefreshed();
  EXPECT_EQ(rec.hints.back(), GraphHint::DataRefreshed);
  EXPECT_NEAR(doc.DataRange().yMax, 2.0, 1e-3);
  EXPECT_DOUBLE_EQ(doc.YAxis(0).min, -5);
  EXPECT_DOUBLE_EQ(doc.YAxis(0).max, 5);
  EXPECT_DOUBLE_EQ(doc.YAxis(0).gridUnit, 1);
  EXPECT_EQ(doc.YAxis(0).minorTics, 2);
}

TEST_F(GraphDocumentTest, RemovingAShownCurveClosesTheGraphBeforeTheCurveGoes) {
  // The stack asks its documents host to close what uses a curve; the host forwards to the graph.
  struct Host : CurveDocumentHost {
    GraphDocument* doc = nullptr;
    int closed = 0;
    // CurveRemoved returns true for a shown curve and false for one that is not shown, as the
    // counts below confirm.
    void CloseDocumentsUsing(const StackObject& curve) override {
      if (doc && doc->CurveRemoved(&curve)) ++closed;
    }
  } host;
  CurveStack stack(&host);
  stack.AddCurve(Wave("A", 10, 1e-3, [](double t) { return t; }), false);
  stack.AddCurve(Wave("B", 10, 1e-3, [](double t) { return t; }), false);
  GraphDocument doc(prefs);
  host.doc = &doc;
  Recorder rec;
  doc.AddListener(rec.Fn());
  doc.Init(GraphSelection{}, Curves{stack.at(0)});
  stack.RemoveCurve(stack.at(1));  // not shown: the graph stays
  EXPECT_EQ(host.closed, 0);
  EXPECT_EQ(doc.CurveCount(), 1u);
  // The stack asks its host before the curve goes. The document drops its pointer and requests
  // closing.
  stack.RemoveCurve(stack.at(0));
  EXPECT_EQ(host.closed, 1);
  EXPECT_EQ(rec.hints.back(), GraphHint::CloseRequested);
  EXPECT_EQ(doc.CurveCount(), 0u);  // nothing dangling
  EXPECT_TRUE(doc.BuildPlan().Empty());
}

TEST_F(GraphDocumentTest, FilterPointsKeepsEveryPeakWithinTheBudget) {
  // 4000 points of a slow sine with sharp one-sample spikes: with FilterPoints the chart holds
  // 3000 points at most, and every spike survives as a bin extreme.
  const std::vector<std::uint32_t> spikes{17, 555, 1234, 2001, 2002, 3333, 3999};
  auto* w = Keep(Wave("SPIKY", 4000, 1e-4, [](double t) { return std::sin(2 * std::numbers::pi * 5 * t); }));
  // Odd indices spike to +50 and even ones to -50, so 2001 and 2002 are adjacent spikes of
  // opposite sign.
  for (std::uint32_t i : spikes) w->y->samples[i] = (i % 2) ? 50.0f : -50.0f;
  w->RecomputeMinMax();
  prefs.FilterPoints = 1;
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{w});
  const GraphPlan plan = doc.BuildPlan();
  // The plan reports the budget as its point count, while the series itself may hold fewer points.
  EXPECT_EQ(plan.pointCount, GraphDocument::kMaxDisplayPoints);
  ASSERT_EQ(plan.series.size(), 1u);
  const GraphSeriesPlan& s = plan.series[0];
  EXPECT_LE(s.Size(), GraphDocument::kMaxDisplayPoints);
  for (std::uint32_t i : spikes) {
    // Sample i lies at i*0.1 ms. A match needs X within 1e-3 ms and exactly the spike value.
    const double t = i * 1e-4 * 1000;  // ms
    bool found = false;
    for (std::size_t k = 0; k < s.Size(); ++k)
      if (std::fabs(s.x[k] - t) < 1e-3 && s.y[k] == w->y->samples[i]) found = true;
    EXPECT_TRUE(found) << "spike at " << i;
  }
  // Without the filter every point goes to the chart (the chart's own pyramid thins for drawing).
  prefs.FilterPoints = 0;
  GraphDocument all(prefs);
  all.Init(GraphSelection{}, Curves{w});
  const GraphPlan full = all.BuildPlan();
  EXPECT_EQ(full.pointCount, 4000u);
  // Unfiltered, the evenly sampled wave stays uniform with a dx of 0.1 ms.
  EXPECT_TRUE(full.series[0].uniform);
  EXPECT_EQ(full.series[0].Size(), 4000u);
  EXPECT_NEAR(full.series[0].dx, 0.1, 1e-6);
}

TEST_F(GraphDocumentTest, TrendWithAMissingHourBreaksOnlyWithNullGaps) {
  // A trend sampled every minute with the hour 10:00..11:00 missing, on a date axis.
  const double t0 = 1.7e9;
  std::vector<double> stamps;
  for (int i = 0; i < 60; ++i) stamps.push_back(t0 + 60.0 * i);
  // The second block starts at t0 + 7140, which is 3600 s after the first block's last stamp at t0
  // + 3540.
  for (int i = 0; i < 60; ++i) stamps.push_back(t0 + 3600 + 3540 + 60.0 * i);
  std::vector<float> xs(stamps.size()), ys(stamps.size(), 230.0f);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<float>(i);
  auto* trend = Keep(std::make_unique<TestCurve>(kTypeTrend, xs, ys));
  // The double stamps carry the time, while the float xs are only indices.
  trend->xPrecise = stamps;
  // With NullGap 0 the stamps are drawn as they are. With 1, one null fills the missing hour and
  // the point count grows by one.
  for (int gaps : {0, 1}) {
    SCOPED_TRACE(gaps);
    prefs.NullGap = gaps;
    GraphDocument doc(prefs);
    doc.Init(GraphSelection{}, Curves{trend});
    EXPECT_TRUE(doc.IsDateAxisX());
    EXPECT_EQ(doc.Texts().xLabel, "Date/Time");
    const GraphPlan plan = doc.BuildPlan();
    EXPECT_EQ(plan.xAxis.kind, GraphAxisKind::Date);
    EXPECT_EQ(plan.xAxis.title, "Date/Time");
    const GraphSeriesPlan& s = plan.series[0];
    ASSERT_FALSE(s.uniform);
    const std::size_t nulls = static_cast<std::size_t>(std::count_if(s.y.begin(), s.y.end(), IsNullValue));
    EXPECT_EQ(nulls, static_cast<std::size_t>(gaps));
    EXPECT_EQ(plan.pointCount, stamps.size() + static_cast<std::size_t>(gaps));
    // X in days since 1899-12-30; the axis covers the data with whole-minute ends.
    EXPECT_NEAR(s.x.front(), t0 / 86400 + 25569, 1e-9);
    EXPECT_LE(plan.xAxis.min, s.x.front() + 1e-9);
    EXPECT_GE(plan.xAxis.max, s.x.back() - 1e-9);
    // The grid unit is in days, so multiplying by 24*60 gives minutes. The data spans 10680 s.
    EXPECT_NEAR(plan.xAxis.gridUnit * 24 * 60, 30.0, 1e-9);  // just under 3 hours: half-hour steps
  }
}

TEST_F(GraphDocumentTest, TriggerLinesSitAtTheTriggerTimeOnEachStackedArea) {
  const Curves curves = ThreeSines();
  for (StackObject* c : curves) {
    auto* p = static_cast<PlotableStackObject*>(c);
    p->hasTrigger = 1;
    // Only the second and third curves keep their trigger, since the first is switched off below.
    p->triggerOffset = 0.005;  // 5 ms
  }
  static_cast<PlotableStackObject*>(curves[0])->hasTrigger = 0;
  GraphDocument sup(prefs), stacked(prefs);
  sup.Init(GraphSelection{}, curves);
  GraphSelection sel;
  sel.layout = GraphLayout::StackedGraphs;
  stacked.Init(sel, curves);
  const GraphPlan a = sup.BuildPlan(), b = stacked.BuildPlan();
  ASSERT_EQ(a.triggers.size(), 1u);         // the first curve that has one, across every area
  EXPECT_NEAR(a.triggers[0].x, 5.0, 1e-9);  // ms, the X unit of the curve
  EXPECT_EQ(a.triggers[0].area, -1);
  // Stacked graphs draw one line per triggered curve, in that curve's own area (1 and 2).
  ASSERT_EQ(b.triggers.size(), 2u);
  EXPECT_EQ(b.triggers[0].area, 1);
  EXPECT_EQ(b.triggers[1].area, 2);
}

TEST_F(GraphDocumentTest, TextsLegendsAndSubtitles) {
  const Curves curves = ThreeSines();
  auto* first = static_cast<WaveStackObject*>(curves[0]);
  // Comments split on '|' and on line breaks and lose the leading tab, giving four centred lines.
  first->AddComment("Station ALPHA|Relay 7");
  first->AddComment("\tFault\r\ncase");
  first->SetSummary(std::make_unique<SummaryData>());
  // The four summary cells fill the next lines, three per line, as left, centre and right.
  for (int i = 0; i < 4; ++i) first->summary->AddCell(i, 0, 1, true, "Item " + std::to_string(i));
  prefs.InitialCB = 1;
  prefs.InitialDB = 1;
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, curves);
  EXPECT_EQ(doc.Texts().legendTexts, (std::vector<std::string>{"V1", "V2", "V3"}));  // only name1 differs
  EXPECT_EQ(doc.WindowTitle(), "case1>V1-BUS2");
  const std::vector<GraphSubtitle> lines = doc.SubtitleLines();
  ASSERT_EQ(lines.size(), 6u);
  const char* centred[] = {"Station ALPHA", "Relay 7", "Fault", "case"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].centre, centred[i]);
    EXPECT_TRUE(lines[i].left.empty());
  }
  EXPECT_EQ(lines[4].left, "Item 0");
  EXPECT_EQ(lines[4].centre, "Item 1");
  EXPECT_EQ(lines[4].right, "Item 2");
  EXPECT_EQ(lines[5].left, "Item 3");
  EXPECT_TRUE(lines[5].right.empty());

  // Twenty comment lines still give ten subtitle lines at most.
  GraphTextSettings t = doc.Texts();
  t.commentText.clear();
  for (int i = 0; i < 20; ++i) t.commentText += "line|";
  // Two legend lines for three curves: the third keeps its text.
  t.legendTexts = {"Phase A", "Phase B"};
  t.title = std::string(400, 'T');
  // SetTexts caps the subtitles at ten, fills the legends from the front, and cuts the title to
  // kMaxTextLength.
  doc.SetTexts(t);
  EXPECT_EQ(doc.SubtitleLines().size(), 10u);
  EXPECT_EQ(doc.Texts().legendTexts, (std::vector<std::string>{"Phase A", "Phase B", "V3"}));
  EXPECT_EQ(doc.Texts().title.size(), GraphDocument::kMaxTextLength);
  // One curve shows no legend.
  GraphDocument one(prefs);
  one.Init(GraphSelection{}, Curves{curves[0]});
  // A single curve gets no legend, while several get one above.
  EXPECT_EQ(one.BuildPlan().legendPosition, kLegendNone);
  EXPECT_EQ(doc.BuildPlan().legendPosition, kLegendAbove);
}

TEST_F(GraphDocumentTest, ZoomSetsGridFromTheCalculatorAndAutoscaleUndoesIt) {
  const Curves curves = ThreeSines();
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{curves[0]});
  GraphZoom z;
  z.xMin = 2.0;
  z.xMax = 8.0;
  // Each Y entry is axis, minimum, maximum.
  z.y.push_back({0, -300, 900});
  ASSERT_TRUE(doc.Zoom(z));
  const GraphAxisPlan x = doc.XAxis(), y = doc.YAxis(0);
  EXPECT_DOUBLE_EQ(x.min, 2.0);
  EXPECT_DOUBLE_EQ(x.max, 8.0);
  // The grid calculator picks 1 for a width of 6 and 200 for a width of 1200.
  EXPECT_DOUBLE_EQ(x.gridUnit, 1.0);
  EXPECT_DOUBLE_EQ(y.min, -300);
  EXPECT_DOUBLE_EQ(y.max, 900);
  EXPECT_DOUBLE_EQ(y.gridUnit, 200);
  // Autoscale drops the zoom and covers the whole 0..19.9 ms again.
  doc.Autoscale();
  EXPECT_LE(doc.XAxis().min, 0.0);
  EXPECT_GE(doc.XAxis().max, 19.9 - 1e-4);

  // Stacked axes zoom each axis on its own (ZoomTest covers the panes); polar graphs never.
  GraphSelection axes;
  axes.layout = GraphLayout::StackedAxes;
  GraphDocument stackedAxes(prefs);
  stackedAxes.Init(axes, curves);
  const GraphAxisPlan otherAxis = stackedAxes.YAxis(1);
  ASSERT_TRUE(stackedAxes.Zoom(z));
  EXPECT_DOUBLE_EQ(stackedAxes.YAxis(0).max, 900);
  // Axis 1 has no zoom entry, so its maximum stays as it was.
  EXPECT_EQ(stackedAxes.YAxis(1).max, otherAxis.max);
  GraphSelection lr;
  lr.layout = GraphLayout::LeftRightAxes;
  GraphDocument leftRight(prefs);
  leftRight.Init(lr, Curves{curves[0], curves[1]});
  z.y.push_back({1, -10, 10});
  ASSERT_TRUE(leftRight.Zoom(z));
  EXPECT_DOUBLE_EQ(leftRight.YAxis(1).min, -10);
  EXPECT_DOUBLE_EQ(leftRight.YAxis(1).max, 10);
  EXPECT_DOUBLE_EQ(leftRight.YAxis(0).max, 900);
  GraphSelection polar;
  polar.polar = true;
  polar.layout = GraphLayout::StackedGraphs;  // refused with polar: superimposed
  GraphDocument p(prefs);
  p.Init(polar, curves);
  EXPECT_EQ(p.Layout(), GraphLayout::Superimpose);
  EXPECT_EQ(p.BuildPlan().kind, GraphChartKind::Polar);
  // The polar X axis runs over 0..360 in steps of 30, and Zoom is refused.
  EXPECT_DOUBLE_EQ(p.XAxis().max, 360);
  EXPECT_DOUBLE_EQ(p.XAxis().gridUnit, 30);
  EXPECT_FALSE(p.Zoom(z));
}

TEST_F(GraphDocumentTest, DateZoomKeepsSecondsBeyondFloatPrecision) {
  // Near 1.7e9 a float's spacing is 128, so only the double stamps can hold single seconds.
  const double t0 = 1.7e9 + 7;  // not representable as a float to the second
  std::vector<double> stamps;
  for (int i = 0; i < 100; ++i) stamps.push_back(t0 + i);
  std::vector<float> xs(100), ys(100, 1.0f);
  auto* trend = Keep(std::make_unique<TestCurve>(kTypeTrend, xs, ys));
  trend->xPrecise = stamps;
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{trend});
  GraphZoom z;
  z.xMin = SecondsToDateDays(t0 + 10);
  z.xMax = SecondsToDateDays(t0 + 40);
  ASSERT_TRUE(doc.Zoom(z));
  // Back in seconds, the axis ends land within a millisecond of the requested times.
  EXPECT_NEAR(DateDaysToSeconds(doc.XAxis().min), t0 + 10, 1e-3);
  EXPECT_NEAR(DateDaysToSeconds(doc.XAxis().max), t0 + 40, 1e-3);
}

TEST_F(GraphDocumentTest, ProbabilityAxisLabelsOnlyInsideTheData) {
  // Cumulative probabilities 2 %..97 %: percent data, labels from 5 % to 95 %.
  std::vector<float> p, v;
  for (int i = 2; i <= 97; ++i) {
    p.push_back(static_cast<float>(i));
    // X holds percent and Y holds a hundredth of it.
    v.push_back(static_cast<float>(i) * 0.01f);
  }
  auto* prob = Keep(std::make_unique<TestCurve>(kTypeProbability, p, v));
  GraphSelection sel;
  sel.xProb = true;
  GraphDocument doc(prefs);
  doc.Init(sel, Curves{prob});
  const GraphAxisPlan x = doc.XAxis();
  EXPECT_EQ(x.kind, GraphAxisKind::Probability);
  std::vector<std::string> texts;
  for (const GraphAxisLabel& l : x.customLabels) texts.push_back(l.text);
  // For data from 2 % to 97 %, the 5 and 95 labels are the outermost ones strictly inside.
  EXPECT_EQ(texts, (std::vector<std::string>{"5", "10", "30", "50", "70", "90", "95"}));
  // Points sit at their quantiles: 50 % at 0.
  const GraphSeriesPlan s = doc.BuildPlan().series[0];
  // Index 48 is 50 %, because p starts at 2, and its quantile is 0.
  EXPECT_NEAR(s.x[48], 0.0, 1e-3);
  EXPECT_LT(s.x.front(), s.x.back());
}

TEST_F(GraphDocumentTest, MagnitudeDurationGraphsGetBackgroundsAndTheToleranceWindow) {
  // Two background curves from the provider, data drawn as points, backgrounds as lines.
  GraphDocument::SetBackgroundProvider([](int magDur) {
    std::vector<std::unique_ptr<PlotableStackObject>> out;
    for (int k = 0; k < 2; ++k)
      out.push_back(std::make_unique<TestCurve>(kTypeMagDur, std::vector<float>{0.001f, 10},
                                                std::vector<float>{float(100 + k * 10 + magDur), 90}));
    return out;
  });
  auto* events = Keep(
      std::make_unique<TestCurve>(kTypeMagDur, std::vector<float>{0.5f, 2}, std::vector<float>{70, 120}));
  prefs.MagDur = 1;
  {
    GraphDocument doc(prefs);
    doc.Init(GraphSelection{}, Curves{events});
    EXPECT_EQ(doc.BackgroundCount(), 2u);
    EXPECT_EQ(doc.DataCurveCount(), 1u);
    EXPECT_FALSE(doc.UsesCurve(doc.Curves()[1]));  // the document's own, not the stack's
    // An xMax of 1000 and a yMax of 150 exceed both the data and the backgrounds, so these bounds
    // do not come from the curves.
    EXPECT_DOUBLE_EQ(doc.DataRange().xMax, 1000);
    EXPECT_DOUBLE_EQ(doc.DataRange().yMax, 150);
    EXPECT_NEAR(doc.DataRange().xMin, 0.001, 1e-9);
    const GraphPlan plan = doc.BuildPlan();
    ASSERT_EQ(plan.series.size(), 3u);
    EXPECT_EQ(plan.series[0].method, GraphPlotMethod::Points);
    EXPECT_EQ(plan.series[1].method, GraphPlotMethod::Lines);
    EXPECT_TRUE(plan.series[2].background);
    // The first background with MagDur 1 starts at 100 + 0 + 1 = 101.
    EXPECT_NEAR(Values(plan.series[1], false)[0], 101, 1e-6);
  }
  // Leaving the block destroyed the document, which released its reference on the data curve.
  EXPECT_EQ(events->graphRefCount, 0u);
  GraphDocument::SetBackgroundProvider(nullptr);
}

TEST_F(GraphDocumentTest, ThreeDimensionalHistogramsRefuseCrosshairGridAndScale) {
  auto* h3 =
      Keep(std::make_unique<TestCurve>(kTypeHist3D, std::vector<float>{1, 2}, std::vector<float>{3, 4}));
  RecordingMessenger messages;
  ScopedMessenger scope(messages);
  GraphDocument doc(prefs);
  Recorder rec;
  doc.AddListener(rec.Fn());
  doc.Init(GraphSelection{}, Curves{h3});
  doc.ToggleCrosshair();
  doc.SetGrid(GridSettings{});
  doc.SetScale(ScaleSettings{});
  // Each refused command shows a message and sends no hint, so only Init's NewChart is recorded.
  EXPECT_EQ(rec.hints, std::vector<GraphHint>{GraphHint::NewChart});
  ASSERT_EQ(messages.messages.size(), 3u);
  EXPECT_EQ(messages.messages[0].caption, "Not Supported");
  EXPECT_EQ(messages.messages[0].text, "Crosshairs not available on 3D histograms.");
  EXPECT_EQ(messages.messages[1].text, "Grid styles not available on 3D histograms.");
  EXPECT_EQ(messages.messages[2].text, "Manual scaling and zooming not available on 3D histograms.");
  EXPECT_FALSE(doc.CrosshairMode());
}

// A 3-D histogram of two magnitude bins by three duration bins: magnitudes across, durations into
// the depth, durations below a second in cycles of the base frequency.
TEST_F(GraphDocumentTest, ThreeDimensionalHistogramCellsAndLabels) {
  auto h = std::make_unique<Hist3DStackObject>(6);
  // Samples 0..2 hold magnitude 10 at the three durations with values 1..3, and samples 3..5 hold
  // magnitude 50 with values 4..6.
  const float mags[] = {10, 10, 10, 50, 50, 50}, durs[] = {0.01f, 0.5f, 3, 0.01f, 0.5f, 3};
  for (int i = 0; i < 6; ++i) {
    h->x->samples[i] = mags[i];
    h->y->samples[i] = float(i + 1);
    h->z->samples[i] = durs[i];
  }
  h->RecomputeMinMax();
  h->ApplyUnitScales();
  auto* h3 = Keep(std::move(h));
  prefs.BaseFrequency = 50;
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{h3});
  ASSERT_TRUE(doc.Is3D());
  const GraphPlan plan = doc.BuildPlan();
  EXPECT_EQ(plan.kind, GraphChartKind::Bar3D);
  const GraphBar3DPlan& b = plan.bars3d;
  EXPECT_EQ(b.columns, 2);
  EXPECT_EQ(b.rows, 3);
  // Values run row by row across the two magnitude columns, so duration row 0 gives 1 and then 4.
  EXPECT_EQ(b.values, (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(b.columnLabels, (std::vector<std::string>{"10-50%", ">50%"}));
  // At 50 Hz, 0.01 s is 0.5 cycles and 0.5 s is 25. Bins below a second are labelled in cycles,
  // and the 3 s bin in seconds.
  EXPECT_EQ(b.rowLabels, (std::vector<std::string>{"0.5-25c", "25-150c", ">=3s"}));
  EXPECT_EQ(b.columnTitle, "Magnitude");
  EXPECT_EQ(b.valueTitle, "Rate");
  EXPECT_EQ(b.rowTitle, "Duration");
  ASSERT_FALSE(plan.yAxes.empty());
  EXPECT_EQ(plan.yAxes[0].min, 0);
  EXPECT_GE(plan.yAxes[0].max, 6);
  EXPECT_EQ(plan.legendPosition, kLegendNone);

  // A last duration bin below a second is in cycles too; one magnitude bin is drawn alone.
  auto one = std::make_unique<Hist3DStackObject>(2);
  one->x->samples = SampleVector{80, 80};
  one->y->samples = SampleVector{7, 9};
  one->z->samples = SampleVector{0.1f, 0.2f};
  auto* o = Keep(std::move(one));
  GraphDocument single(prefs);
  single.Init(GraphSelection{}, Curves{o});
  const GraphPlan p1 = single.BuildPlan();
  EXPECT_EQ(p1.bars3d.columnLabels, std::vector<std::string>{">80%"});
  // At 50 Hz, 0.1 s and 0.2 s are 5 and 10 cycles.
  EXPECT_EQ(p1.bars3d.rowLabels, (std::vector<std::string>{"5-10c", ">=10c"}));
  EXPECT_EQ(p1.bars3d.values, (std::vector<double>{7, 9}));

  // Blocks that cannot be found, and a single point, draw nothing.
  for (const std::vector<float>& xs : {std::vector<float>{1, 1, 2}, std::vector<float>{1}}) {
    auto bad = std::make_unique<Hist3DStackObject>(std::uint32_t(xs.size()));
    bad->x->samples = SampleVector(xs);
    auto* c = Keep(std::move(bad));
    GraphDocument d(prefs);
    d.Init(GraphSelection{}, Curves{c});
    const GraphPlan p = d.BuildPlan();
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(p.bars3d.values.empty());
    EXPECT_TRUE(p.series.empty());
  }
}

}  // namespace
}  // namespace vesk
