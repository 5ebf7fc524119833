#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "vesk32/graphs/CursorStep.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/NullValue.h"
#include "vesk32/graphs/QuantityExtraction.h"
#include "vesk32/graphs/ZoomMath.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using Curves = std::vector<StackObject*>;

// The samples of a drawn series as the view hands them to the cursor.
CursorSamples SamplesOf(const GraphSeriesPlan& s, bool logX) {
  CursorSamples c;
  c.size = s.Size();
  c.x = [&s](std::size_t i) { return s.uniform ? s.x0 + s.dx * static_cast<double>(i) : s.x[i]; };
  c.skip = [&s, logX](std::size_t i) {
    const double x = s.uniform ? s.x0 + s.dx * static_cast<double>(i) : s.x[i];
    const double y = s.uniform ? static_cast<double>(s.yUniform[i]) : s.y[i];
    return IsNullValue(x) || IsNullValue(y) || (logX && !(x > 0));
  };
  c.sorted = true;
  return c;
}

double YOf(const GraphSeriesPlan& s, std::size_t i) {
  return s.uniform ? static_cast<double>(s.yUniform[i]) : s.y[i];
}

// A time-stamped trend: one value per stamp.
class Trend : public PlotableStackObject {
 public:
  Trend(const std::vector<double>& stamps, const std::vector<float>& values) {
    typeCode = kTypeTrend;
    axisCount = 2;
    pointCount = static_cast<std::uint32_t>(values.size());
    units[0] = AxisUnit::Make(kPrefixNone, kQtyTime);
    units[1] = AxisUnit::Make(kPrefixNone, kQtyVoltage);
    std::vector<float> index(values.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<float>(i);
    x = std::make_unique<CurveArray>(std::move(index));
    y = std::make_unique<CurveArray>(values);
    xPrecise = stamps;
    SetNames("/tmp/t.pqd", "t", "Vrms", "A", "", "", TypeLabelOf(kTypeTrend));
  }
  void ComputeSummary() override {}
};

TEST(CursorStep, WalksAnUnevenTrendSampleBySampleAndStepsOverItsGap) {
  // Uneven steps of 30..90 s and one missing hour, which the graph breaks with a null point.
  const double t0 = 1.7e9;
  const std::vector<double> offsets = {0,    60,   150,  180,  230,  290,  3890,
                                       3950, 4010, 4100, 4160, 4220, 4280, 4340};
  std::vector<double> stamps;
  std::vector<float> values;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    stamps.push_back(t0 + offsets[k]);
    values.push_back(static_cast<float>(230 + k));
  }
  Trend trend(stamps, values);
  PreferenceSettings prefs;
  prefs.NullGap = 1;
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, Curves{&trend});
  const GraphPlan plan = doc.BuildPlan();
  ASSERT_EQ(plan.series.size(), 1u);
  const GraphSeriesPlan& s = plan.series[0];
  ASSERT_EQ(s.Size(), stamps.size() + 1) << "the gap is drawn as one null point";
  const CursorSamples samples = SamplesOf(s, false);

  // The cursor reads stamp k and its value: the curve's own, not an interpolation.
  auto expectAt = [&](std::size_t i, std::size_t k) {
    ASSERT_LT(i, s.Size());
    EXPECT_NEAR(s.x[i], SecondsToDateDays(stamps[k]), 1e-9) << "stamp " << k;
    EXPECT_EQ(YOf(s, i), values[k]) << "stamp " << k;
  };

  // Right, one sample at a time, visits every stamp once and in order, never the gap's null.
  std::size_t at = MoveCursor(samples, 0, {.to = CursorMove::First});
  expectAt(at, 0);
  for (std::size_t k = 1; k < stamps.size(); ++k) {
    at = MoveCursor(samples, at, {.steps = 1});
    expectAt(at, k);
  }
  // At the end the cursor stays; Left walks back the same way.
  EXPECT_EQ(MoveCursor(samples, at, {.steps = 1}), at);
  for (std::size_t k = stamps.size() - 1; k-- > 0;) {
    at = MoveCursor(samples, at, {.steps = -1});
    expectAt(at, k);
  }
  EXPECT_EQ(MoveCursor(samples, at, {.steps = -1}), at);

  struct Case {
    const char* what;
    std::size_t fromStamp;
    CursorMove move;
    std::size_t toStamp;
  };
  const Case cases[] = {
      {"ten across the gap count samples, not the null", 0, {.steps = kCursorBigStep}, 10},
      {"ten back across the gap", 13, {.steps = -kCursorBigStep}, 3},
      {"ten back from near the start stop at the first", 5, {.steps = -kCursorBigStep}, 0},
      {"ten forward from near the end stop at the last", 9, {.steps = kCursorBigStep}, 13},
      {"Home", 7, {.to = CursorMove::First}, 0},
      {"End", 2, {.to = CursorMove::Last}, 13},
      {"no step stays", 6, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Index of stamp k in the drawn series: after the gap, one further for the null point.
    const std::size_t from = c.fromStamp + (c.fromStamp >= 6 ? 1 : 0);
    expectAt(MoveCursor(samples, from, c.move), c.toStamp);
  }

  // A cursor left on the null (the data changed under it) moves to the next sample its way.
  ASSERT_TRUE(IsNullValue(s.y[6]));
  expectAt(MoveCursor(samples, 6, {.steps = 1}), 6);
  expectAt(MoveCursor(samples, 6, {.steps = -1}), 5);
  expectAt(MoveCursor(samples, 6, {}), 6);
}

TEST(CursorStep, SpectrumStepsBinByBinAndALogAxisPassesOverDirectCurrent) {
  auto spec = std::make_unique<SpectrumStackObject>(84, kQtyCurrent);
  for (int h = 0; h <= 83; ++h) {
    spec->x->samples[static_cast<std::size_t>(h)] = static_cast<float>(60.0 * h);
    spec->y->samples[static_cast<std::size_t>(h)] = static_cast<float>(h == 0 ? 7 : 100.0 / h);
  }
  spec->RecomputeMinMax();
  spec->ApplyUnitScales();
  spec->fundamental = 60;
  spec->SetNames("/tmp/fault.cfg", "fault", "FFT(Ia)", "", "", "", "SPEC");

  for (bool logX : {false, true}) {
    SCOPED_TRACE(logX ? "log X" : "linear X");
    GraphSelection sel;
    sel.xLog = logX;
    GraphDocument doc(PreferenceSettings{});
    doc.Init(sel, Curves{spec.get()});
    const GraphPlan plan = doc.BuildPlan();
    ASSERT_EQ(plan.series.size(), 1u);
    const GraphSeriesPlan& s = plan.series[0];
    ASSERT_EQ(s.Size(), 84u);
    const CursorSamples samples = SamplesOf(s, logX);
    auto frequency = [&](std::size_t i) { return samples.x(i); };

    // Home: 0 Hz where the axis can show it, else the fundamental.
    const std::size_t first = MoveCursor(samples, 0, {.to = CursorMove::First});
    EXPECT_DOUBLE_EQ(frequency(first), logX ? 60.0 : 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(YOf(s, first)), logX ? 100.0f : 7.0f);
    const std::size_t next = MoveCursor(samples, first, {.steps = 1});
    EXPECT_DOUBLE_EQ(frequency(next), logX ? 120.0 : 60.0);
    const std::size_t last = MoveCursor(samples, next, {.to = CursorMove::Last});
    EXPECT_DOUBLE_EQ(frequency(last), 4980.0);
    EXPECT_DOUBLE_EQ(frequency(MoveCursor(samples, last, {.steps = -kCursorBigStep})), 4380.0);
    // Stepping back from the first bin the axis shows stays there.
    EXPECT_EQ(MoveCursor(samples, first, {.steps = -kCursorBigStep}), first);
    // From the direct-current bin on a log axis either way lands on the fundamental.
    if (logX) {
      EXPECT_DOUBLE_EQ(frequency(MoveCursor(samples, 0, {.steps = -1})), 60.0);
      EXPECT_DOUBLE_EQ(frequency(MoveCursor(samples, 0, {.steps = 1})), 60.0);
    }
  }
}

TEST(CursorStep, NothingToStandOnGivesNoSample) {
  std::vector<double> y = {kNullValue, kNullValue};
  CursorSamples allNull{2, [](std::size_t i) { return static_cast<double>(i); },
                        [&](std::size_t i) { return IsNullValue(y[i]); }, true};
  EXPECT_EQ(MoveCursor(allNull, 0, {.steps = 1}), kNoSample);
  EXPECT_EQ(MoveCursor(allNull, 1, {.to = CursorMove::Last}), kNoSample);
  EXPECT_EQ(NearestSample(allNull, 0.5), kNoSample);
  EXPECT_EQ(MoveCursor(CursorSamples{}, 0, {.steps = 1}), kNoSample);
  EXPECT_EQ(NearestSample(CursorSamples{}, 0), kNoSample);
}

// The bisection must find what a pass over every sample finds, whatever nulls and repeated X the
// curve holds: the first arrow key puts the cursor at the centre of the view with it.
TEST(CursorStep, NearestSampleByBisectionMatchesAFullPass) {
  std::mt19937 random(18);
  std::uniform_real_distribution<double> step(0, 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::size_t n = 1 + random() % 60;
    std::vector<double> x(n);
    std::vector<bool> null(n);
    double t = -5;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = step(random);
      t += d < 0.2 ? 0 : d;  // repeated X now and then
      null[i] = step(random) < 0.25;
      x[i] = null[i] && step(random) < 0.5 ? kNullValue : t;  // null points with and without an X
    }
    CursorSamples sorted{n, [&](std::size_t i) { return x[i]; }, [&](std::size_t i) { return bool(null[i]); },
                         true};
    CursorSamples scanned = sorted;
    scanned.sorted = false;
    for (double q = -7; q < t + 2; q += 0.37) {
      const std::size_t a = NearestSample(sorted, q), b = NearestSample(scanned, q);
      ASSERT_EQ(a, b) << "at " << q;
      if (a != kNoSample) {
        EXPECT_FALSE(null[a]);
      }
    }
  }
}

TEST(CursorStep, NearestSampleOfACurveThatTurnsBack) {
  // X-Y plots (a current against a voltage) run back and forth along X.
  const std::vector<double> x = {0, 2, 4, 3, 1, -1, 5};
  CursorSamples s{x.size(), [&](std::size_t i) { return x[i]; }, nullptr, false};
  EXPECT_EQ(NearestSample(s, 2.9), 3u);
  EXPECT_EQ(NearestSample(s, -0.8), 5u);
  EXPECT_EQ(NearestSample(s, 4.6), 6u);
  EXPECT_EQ(NearestSample(s, 1.0), 4u);
  EXPECT_EQ(MoveCursor(s, 2, {.steps = 1}), 3u);  // steps follow the order of the samples, not X
}

TEST(FollowPanTest, BringsTheCursorBackToTheMarginInsideTheEdgeItPassed) {
  struct Case {
    const char* what;
    AxisRange range;
    double x;
    bool log;
    std::optional<double> place;  // where x stands afterwards (0: min, 1: max); none: no pan
  };
  const Case cases[] = {
      {"just past the right edge", {2, 4}, 4.01, false, 0.9},
      {"far past the right edge", {2, 4}, 100, false, 0.9},
      {"past the left edge", {2, 4}, 1.5, false, 0.1},
      {"inside", {2, 4}, 3.99, false, std::nullopt},
      {"on the edge", {2, 4}, 4, false, std::nullopt},
      {"date days", {45000.25, 45000.5}, 45000.6, false, 0.9},
      {"log, right", {10, 100}, 300, true, 0.9},
      {"log, left", {10, 100}, 2, true, 0.1},
      {"log, at zero", {10, 100}, 0, true, std::nullopt},
      {"not a number", {2, 4}, NAN, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<double> f = FollowPan(c.range, c.x, c.log, 0.1);
    ASSERT_EQ(f.has_value(), c.place.has_value());
    if (!f) continue;
    const std::optional<AxisRange> r = PanRange(c.range, *f, c.log);
    ASSERT_TRUE(r);
    const double place =
        c.log ? (std::log10(c.x) - std::log10(r->min)) / (std::log10(r->max) - std::log10(r->min))
              : (c.x - r->min) / (r->max - r->min);
    EXPECT_NEAR(place, *c.place, 1e-9);
    // A pan, not a zoom.
    if (c.log)
      EXPECT_NEAR(r->max / r->min, c.range.max / c.range.min, 1e-9 * c.range.max / c.range.min);
    else
      EXPECT_NEAR(r->max - r->min, c.range.max - c.range.min, 1e-9);
  }
}

class FollowXTest : public testing::Test {
 protected:
  std::vector<std::unique_ptr<WaveStackObject>> owned;
  Curves curves;
  void SetUp() override {
    // Three 50 Hz sines, 0..19.9 ms.
    for (int k = 1; k <= 3; ++k) {
      auto w = std::make_unique<WaveStackObject>(200, kQtyVoltage);
      for (std::uint32_t i = 0; i < 200; ++i) {
        const double t = i * 1e-4;
        w->x->samples[i] = static_cast<float>(t);
        w->y->samples[i] = static_cast<float>(1000.0 * k * std::sin(2 * std::numbers::pi * 50 * t));
      }
      w->RecomputeMinMax();
      w->ApplyUnitScales();
      const std::string name = "V" + std::to_string(k);
      w->SetNames("/tmp/case1.pl4", "case1", name.c_str(), "BUS2", "", "", "WAVE");
      curves.push_back(w.get());
      owned.push_back(std::move(w));
    }
  }
};

TEST_F(FollowXTest, StackedPanesFollowTogetherAndAHeldKeyIsOneHistoryStep) {
  GraphSelection sel;
  sel.layout = GraphLayout::StackedGraphs;
  GraphDocument doc(PreferenceSettings{});
  doc.Init(sel, curves);
  GraphZoom z;
  z.xMin = 0.005;
  z.xMax = 0.007;
  z.y.push_back({1, -500, 1500});
  ASSERT_TRUE(doc.Zoom(z));
  const std::vector<GraphAxisPlan> y0 = {doc.YAxis(0), doc.YAxis(1), doc.YAxis(2)};

  EXPECT_FALSE(doc.FollowX(0.0065)) << "in view: nothing moves";
  EXPECT_DOUBLE_EQ(doc.XAxis().min, 0.005);

  ASSERT_TRUE(doc.FollowX(0.0072));
  const GraphAxisPlan x1 = doc.XAxis();
  EXPECT_NEAR(x1.max - x1.min, 0.002, 1e-12);
  EXPECT_NEAR((0.0072 - x1.min) / (x1.max - x1.min), 1 - GraphDocument::kFollowMargin, 1e-9);
  // One X for every pane; each pane's Y stays as it was.
  const GraphPlan plan = doc.BuildPlan();
  ASSERT_EQ(plan.areaCount, 3);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(doc.YAxis(a).min, y0[static_cast<std::size_t>(a)].min) << a;
    EXPECT_EQ(doc.YAxis(a).max, y0[static_cast<std::size_t>(a)].max) << a;
  }

  // The key held down: later pans join the first one.
  ASSERT_TRUE(doc.FollowX(0.0090, false));
  ASSERT_TRUE(doc.FollowX(0.0110, false));
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_DOUBLE_EQ(doc.XAxis().min, 0.005);
  EXPECT_DOUBLE_EQ(doc.XAxis().max, 0.007);
  ASSERT_TRUE(doc.ZoomForward());
  EXPECT_NEAR(doc.XAxis().max, 0.0110 + 0.1 * 0.002, 1e-12);

  // Home far to the left: the view jumps there in one pan.
  ASSERT_TRUE(doc.FollowX(0.0));
  EXPECT_NEAR(doc.XAxis().min, -0.1 * 0.002, 1e-12);
}

TEST_F(FollowXTest, PolarGraphsDoNotPan) {
  GraphSelection sel;
  sel.polar = true;
  GraphDocument doc(PreferenceSettings{});
  doc.Init(sel, Curves{curves[0]});
  ASSERT_TRUE(doc.IsPolar());
  EXPECT_FALSE(doc.FollowX(1e6));
  EXPECT_FALSE(doc.CanZoomBack());
}

}  // namespace
}  // namespace vesk
