/*
 * Tests the zoom and pan math on single axis ranges, a bounded back/forward history, and
 * GraphDocument's zoom, pan and history built on them. ZoomRange and PanRange return an empty
 * optional when the result could not be drawn. The document tests open three sine curves through a
 * fixture, change the view step by step, and compare snapshots of every axis's min, max and grid
 * unit. They expect one drag, or one turn of the wheel on one axis, to be one history step, and a
 * new step after Back to drop the forward states.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/ZoomMath.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// Where `at` sits between the ends of [lo, hi] (0: lo, 1: hi), in decades on log axes.
double Place(double lo, double hi, double at, bool log) {
  // On a log axis the place is measured in decades, so in {1, 1e4} the point 50 sits at
  // log10(50)/4, about 0.42.
  if (log) return (std::log10(at) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
  return (at - lo) / (hi - lo);
}

// Each case checks two things: the point keeps its fraction of the range, and the new width is the
// old width times the factor. For example, {0, 10} zoomed at 5 by 0.5 keeps place 0.5 at width 5,
// giving {2.5, 7.5}.
TEST(ZoomRangeTest, ThePointUnderTheMouseKeepsItsPlace) {
  struct Case {
    const char* name;
    AxisRange range;
    double at, factor;
    bool log;
  };
  // A point outside the range also keeps its place. In {0, 1} at 3 by 0.5, place 3 and width 0.5
  // give {1.5, 2}.
  const Case cases[] = {
      {"in at the middle", {0, 10}, 5, 0.5, false},
      {"in near the left edge", {-3, 7}, -2.5, 0.8, false},
      {"out at the right edge", {0, 0.02}, 0.02, 1.25, false},
      {"in outside the range", {0, 1}, 3, 0.5, false},
      {"date days", {45000.25, 45000.75}, 45000.3, 0.5, false},
      {"log in", {1, 1e4}, 50, 0.5, true},
      {"log out", {10, 1000}, 200, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<AxisRange> r = ZoomRange(c.range, c.at, c.factor, c.log);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(Place(r->min, r->max, c.at, c.log), Place(c.range.min, c.range.max, c.at, c.log), 1e-9);
    // Width is counted in decades on log axes. {10, 1000} spans 2 decades, so factor 2 must give
    // 4.
    const double before = c.log ? std::log10(c.range.max / c.range.min) : c.range.max - c.range.min;
    const double after = c.log ? std::log10(r->max / r->min) : r->max - r->min;
    EXPECT_NEAR(after / before, c.factor, 1e-9);
  }
  // Nothing drawable: no range at all rather than a broken one.
  EXPECT_FALSE(ZoomRange({0, 1}, 0.5, 0, false));
  // Zero or negative factors, a NaN point, a point of 0 on a log axis (log10 undefined) and a
  // factor below the smallest normal double all return no range.
  EXPECT_FALSE(ZoomRange({0, 1}, 0.5, -2, false));
  EXPECT_FALSE(ZoomRange({0, 1}, NAN, 0.5, false));
  EXPECT_FALSE(ZoomRange({1, 100}, 0, 0.5, true));
  EXPECT_FALSE(ZoomRange({0, 1}, 0.5, 1e-320, false));
}

TEST(ZoomRangeTest, PanMovesByAFractionOfTheWidth) {
  // A fraction of 0.25 of width 4 moves both ends by 1.
  const std::optional<AxisRange> lin = PanRange({2, 6}, 0.25, false);
  ASSERT_TRUE(lin);
  EXPECT_DOUBLE_EQ(lin->min, 3);
  EXPECT_DOUBLE_EQ(lin->max, 7);
  // -0.5 of a two-decade span is one decade, so both ends are divided by 10.
  const std::optional<AxisRange> log = PanRange({1, 100}, -0.5, true);  // one decade down
  ASSERT_TRUE(log);
  EXPECT_NEAR(log->min, 0.1, 1e-12);
  EXPECT_NEAR(log->max, 10, 1e-9);
  // An infinite fraction is refused like a zoom that cannot be drawn.
  EXPECT_FALSE(PanRange({2, 6}, INFINITY, false));
}

TEST(BoundedHistoryTest, BackForwardAndANewStepDropsTheForwardStates) {
  // At most 3 back states are kept.
  BoundedHistory<int> h(3);
  // Back takes the current state, so that Forward can return to it, and gives nothing when no
  // state is recorded.
  EXPECT_FALSE(h.Back(0));
  int now = 0;
  for (int next = 1; next <= 5; ++next) {  // 0 -> 1 -> ... -> 5, the oldest beyond 3 dropped
    // Record saves the state that is about to be left. States 0 to 4 are recorded and only 2, 3
    // and 4 survive the limit.
    h.Record(now);
    now = next;
  }
  EXPECT_EQ(h.BackCount(), 3u);
  now = *h.Back(now);
  EXPECT_EQ(now, 4);
  now = *h.Back(now);
  EXPECT_EQ(now, 3);
  now = *h.Forward(now);
  EXPECT_EQ(now, 4);
  now = *h.Back(now);
  now = *h.Back(now);
  EXPECT_EQ(now, 2);
  EXPECT_FALSE(h.Back(now));  // 0 and 1 went over the limit
  ASSERT_TRUE(h.CanForward());
  h.Record(now);  // a new change after Back
  now = 9;
  EXPECT_FALSE(h.CanForward());
  // Back from 9 returns 2, the state recorded when the new change began.
  EXPECT_EQ(*h.Back(now), 2);
}

// Three 50 Hz sines of 1, 2 and 3 kV, 20 ms.
class GraphZoomTest : public testing::Test {
 protected:
  PreferenceSettings prefs;
  // owned keeps the curves alive while curves holds the raw pointers handed to Init.
  std::vector<std::unique_ptr<StackObject>> owned;
  std::vector<StackObject*> curves;

  void SetUp() override {
    // 200 samples 0.1 ms apart cover 0 to 19.9 ms, with amplitude 1000 * k.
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
  // Re-initialises the document with all three curves in the given layout. Calling it again starts
  // a new history.
  void Open(GraphDocument& doc, GraphLayout layout) {
    GraphSelection sel;
    sel.layout = layout;
    doc.Init(sel, curves);
  }
};

struct Ranges {
  std::vector<double> v;  // X min, max, then each Y axis' min, max, grid
  // The defaulted comparison compares the vectors element by element with exact double equality,
  // so any change to a limit or grid unit counts.
  friend bool operator==(const Ranges&, const Ranges&) = default;
};
// Collects X min, max and grid unit, then the same three for each Y axis. Equality therefore
// covers the grid units as well as the limits.
Ranges RangesOf(const GraphDocument& doc) {
  Ranges r;
  const GraphAxisPlan x = doc.XAxis();
  r.v = {x.min, x.max, x.gridUnit};
  for (int a = 0; a < doc.AxisCount(); ++a) {
    const GraphAxisPlan y = doc.YAxis(a);
    r.v.insert(r.v.end(), {y.min, y.max, y.gridUnit});
  }
  return r;
}

TEST_F(GraphZoomTest, WheelZoomKeepsTheDataUnderTheMouse) {
  GraphDocument doc(prefs);
  Open(doc, GraphLayout::Superimpose);
  const GraphAxisPlan x0 = doc.XAxis(), y0 = doc.YAxis(0);
  const double at = 0.0137;
  // Factor 0.5 halves the X width around 0.0137.
  ASSERT_TRUE(doc.ZoomAt(at, 0.5, ZoomAxis::X));
  const GraphAxisPlan x1 = doc.XAxis();
  EXPECT_NEAR(Place(x1.min, x1.max, at, false), Place(x0.min, x0.max, at, false), 1e-12);
  EXPECT_NEAR(x1.max - x1.min, (x0.max - x0.min) / 2, 1e-12);
  // The wheel on X leaves Y autoscaled.
  EXPECT_EQ(doc.Scale().autoY, 1u);
  EXPECT_EQ(doc.YAxis(0).min, y0.min);

  // Ctrl+wheel: Y alone.
  ASSERT_TRUE(doc.ZoomAt(500, 2, ZoomAxis::Y));
  const GraphAxisPlan y1 = doc.YAxis(0);
  EXPECT_NEAR(Place(y1.min, y1.max, 500, false), Place(y0.min, y0.max, 500, false), 1e-12);
  EXPECT_NEAR(y1.max - y1.min, 2 * (y0.max - y0.min), 1e-9);
  EXPECT_EQ(doc.XAxis().min, x1.min);
  EXPECT_EQ(doc.XAxis().max, x1.max);

  EXPECT_FALSE(doc.ZoomAt(500, 2, ZoomAxis::Y, 1));  // no such axis
  // A zero factor is refused here just as ZoomRange refuses it.
  EXPECT_FALSE(doc.ZoomAt(at, 0, ZoomAxis::X));
}

TEST_F(GraphZoomTest, BackAndForwardRestoreTheExactRanges) {
  GraphDocument doc(prefs);
  Open(doc, GraphLayout::Superimpose);
  int hints = 0;
  // The bool adds 1 for each ScaleChanged hint. The test expects exactly one per step, Autoscale
  // included.
  doc.AddListener([&](GraphHint h) { hints += h == GraphHint::ScaleChanged; });
  std::vector<Ranges> seen{RangesOf(doc)};
  const std::vector<std::function<bool()>> steps = {
      [&] { return doc.ZoomAt(0.0031, 0.8, ZoomAxis::X); },
      [&] { return doc.ZoomAt(-700, 0.7, ZoomAxis::Y); },
      [&] { return doc.Pan(0.13, -0.07); },
      [&] {
        GraphZoom z;
        z.xMin = 0.004;
        z.xMax = 0.0093;
        z.y.push_back({0, -123.4, 987.6});
        return doc.Zoom(z);
      },
      [&] {
        doc.Autoscale();
        return true;
      },
      [&] { return doc.ZoomAt(0.017, 1.0 / 3, ZoomAxis::X); },
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step());
    seen.push_back(RangesOf(doc));
    // Each step must change something, otherwise stepping back could not show which state was
    // restored.
    ASSERT_FALSE(seen.back() == seen[seen.size() - 2]) << "a step that changed nothing";
  }
  EXPECT_EQ(hints, static_cast<int>(steps.size()));
  // The postfix decrement makes i run from seen.size() - 2 down to 0. With seven snapshots that is
  // six Backs, one per step.
  for (std::size_t i = seen.size() - 1; i-- > 0;) {
    ASSERT_TRUE(doc.ZoomBack());
    EXPECT_TRUE(RangesOf(doc) == seen[i]) << "back to " << i;
  }
  EXPECT_FALSE(doc.ZoomBack());
  // Back to the start restores autoscaling, not just the numbers it produced.
  EXPECT_EQ(doc.Scale().autoX, 1u);  // the autoscaled start, still following the data
  for (std::size_t i = 1; i < seen.size(); ++i) {
    ASSERT_TRUE(doc.ZoomForward());
    EXPECT_TRUE(RangesOf(doc) == seen[i]) << "forward to " << i;
  }
  EXPECT_FALSE(doc.ZoomForward());

  // A new zoom after Back drops the forward list.
  ASSERT_TRUE(doc.ZoomBack());
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_TRUE(doc.CanZoomForward());
  ASSERT_TRUE(doc.ZoomAt(0.01, 0.5, ZoomAxis::X));
  EXPECT_FALSE(doc.CanZoomForward());
  EXPECT_FALSE(doc.ZoomForward());
  ASSERT_TRUE(doc.ZoomBack());
  // After the full Forward the view is seen[6]. Two Backs reach seen[4], the new zoom is recorded
  // from there, and one Back returns to seen[4], which is seen[size - 3].
  EXPECT_TRUE(RangesOf(doc) == seen[seen.size() - 3]);

  // A new graph starts a new history.
  Open(doc, GraphLayout::Superimpose);
  EXPECT_FALSE(doc.CanZoomBack());
}

TEST_F(GraphZoomTest, OneDragIsOneHistoryStep) {
  GraphDocument doc(prefs);
  Open(doc, GraphLayout::Superimpose);
  const Ranges start = RangesOf(doc);
  // The fourth argument true starts a drag step and false continues it. All three pans are
  // therefore one step.
  ASSERT_TRUE(doc.Pan(0.1, 0, 0, true));
  ASSERT_TRUE(doc.Pan(0.1, 0.05, 0, false));
  ASSERT_TRUE(doc.Pan(-0.02, 0, 0, false));
  const Ranges dragged = RangesOf(doc);
  // Pans do not change the X width, so the fractions add: 0.1 + 0.1 - 0.02 = 0.18 of the start
  // width.
  EXPECT_NEAR(dragged.v[0] - start.v[0], 0.18 * (start.v[1] - start.v[0]), 1e-12);
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_TRUE(RangesOf(doc) == start);
  EXPECT_FALSE(doc.CanZoomBack());
  ASSERT_TRUE(doc.ZoomForward());
  EXPECT_TRUE(RangesOf(doc) == dragged);
}

TEST_F(GraphZoomTest, OneTurnOfTheWheelIsOneHistoryStep) {
  GraphDocument doc(prefs);
  Open(doc, GraphLayout::Superimpose);
  const Ranges start = RangesOf(doc);
  // The first notch starts a step by default, and the later ones pass false to continue it. Three
  // notches of 0.8 leave 0.512 of the width in one step.
  ASSERT_TRUE(doc.ZoomAt(0.01, 0.8, ZoomAxis::X));
  ASSERT_TRUE(doc.ZoomAt(0.01, 0.8, ZoomAxis::X, 0, false));
  ASSERT_TRUE(doc.ZoomAt(0.01, 0.8, ZoomAxis::X, 0, false));
  const Ranges turnedX = RangesOf(doc);
  // A notch on another axis starts a step even when it follows at once.
  ASSERT_TRUE(doc.ZoomAt(0, 0.8, ZoomAxis::Y, 0, false));
  ASSERT_TRUE(doc.ZoomAt(0, 0.8, ZoomAxis::Y, 0, false));
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_TRUE(RangesOf(doc) == turnedX);
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_TRUE(RangesOf(doc) == start);
  EXPECT_FALSE(doc.CanZoomBack());
  // After Back, a notch is a new step whatever the view says.
  ASSERT_TRUE(doc.ZoomAt(0.01, 0.8, ZoomAxis::X, 0, false));
  ASSERT_TRUE(doc.ZoomBack());
  EXPECT_TRUE(RangesOf(doc) == start);
}

TEST_F(GraphZoomTest, StackedPanesShareXAndKeepTheirOwnY) {
  GraphDocument doc(prefs);
  Open(doc, GraphLayout::StackedGraphs);
  // Stacked layout gives one Y axis per curve.
  ASSERT_EQ(doc.AxisCount(), 3);
  const Ranges start = RangesOf(doc);
  const std::vector<GraphAxisPlan> y0 = {doc.YAxis(0), doc.YAxis(1), doc.YAxis(2)};

  // A drag-zoom in the middle pane: X for all, Y of that pane only.
  GraphZoom z;
  z.xMin = 0.005;
  z.xMax = 0.012;
  // The entry is axis index, min and max, as the plan checks below show for pane 1.
  z.y.push_back({1, -500, 1500});
  ASSERT_TRUE(doc.Zoom(z));
  GraphPlan plan = doc.BuildPlan();
  ASSERT_EQ(plan.areaCount, 3);
  EXPECT_DOUBLE_EQ(plan.xAxis.min, 0.005);
  EXPECT_DOUBLE_EQ(plan.xAxis.max, 0.012);
  ASSERT_EQ(plan.yAxes.size(), 3u);
  EXPECT_DOUBLE_EQ(plan.yAxes[1].min, -500);
  EXPECT_DOUBLE_EQ(plan.yAxes[1].max, 1500);
  EXPECT_EQ(plan.yAxes[0].min, y0[0].min);
  EXPECT_EQ(plan.yAxes[2].max, y0[2].max);
  for (const GraphSeriesPlan& s : plan.series) {  // every pane is drawn against the one X axis
    ASSERT_GT(s.Size(), 0u);
  }

  // Wheel and pan in the bottom pane move X everywhere and Y of the bottom pane.
  ASSERT_TRUE(doc.ZoomAt(0.008, 0.5, ZoomAxis::X));
  // The drag-zoom left X 0.007 wide, and factor 0.5 halves it to 0.0035.
  EXPECT_NEAR(doc.XAxis().max - doc.XAxis().min, 0.0035, 1e-12);
  ASSERT_TRUE(doc.ZoomAt(0, 0.5, ZoomAxis::Y, 2));
  const GraphAxisPlan before = doc.XAxis();
  // Panning half the width on pane 2 moves X for all panes. Pane 1 keeps its -500 and pane 0 its
  // start range.
  ASSERT_TRUE(doc.Pan(0.5, 0.25, 2));
  EXPECT_NEAR(doc.XAxis().min, before.min + 0.5 * (before.max - before.min), 1e-12);
  EXPECT_DOUBLE_EQ(doc.YAxis(1).min, -500);
  EXPECT_EQ(doc.YAxis(0).max, y0[0].max);
  EXPECT_NE(doc.YAxis(2).max, y0[2].max);

  // Back all the way returns every pane.
  while (doc.ZoomBack()) {
  }
  EXPECT_TRUE(RangesOf(doc) == start);
  EXPECT_FALSE(doc.ZoomAt(0, 0.5, ZoomAxis::Y, 3));  // no fourth pane
}

}  // namespace
}  // namespace vesk
