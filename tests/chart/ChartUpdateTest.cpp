// A view's chart kept up to date across zoom, pan and data changes: zoom and pan share the samples
// of the chart before, and draw the same axes a chart built afresh would; any change to the data
// or to what is plotted builds the samples anew.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/chart/GraphChartBuilder.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// Creates the one QGuiApplication the chart code needs, at most once per process. argc and argv
// are static because QGuiApplication keeps referring to them for its whole lifetime.
void EnsureGuiApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_chart";
  static char* argv[] = {name, nullptr};
  // The platform has to be chosen before the application object exists, so the offscreen setting
  // is made first; it lets the tests run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// Two 50 Hz sines of 1 and 2 kV over 40 ms.
class ChartUpdate : public testing::Test {
 public:
  // Runs once before any test of the suite, so every fixture already has the application object
  // when charts are built.
  static void SetUpTestSuite() { EnsureGuiApp(); }
  // Builds two wave curves of 400 points each and hands them to a new document. It then makes the
  // first chart with no previous model, which also records in builtFrom what its samples were
  // built from.
  void SetUp() override {
    for (int k = 1; k <= 2; ++k) {
      auto w = std::make_unique<WaveStackObject>(400, kQtyVoltage);
      for (std::uint32_t i = 0; i < 400; ++i) {
        // 400 steps of 1e-4 s cover 0 to 39.9 ms, two cycles at 50 Hz. Curve k has amplitude
        // 1000·k, so VA peaks at 1000 and VB at 2000.
        const double t = i * 1e-4;
        w->x->samples[i] = static_cast<float>(t);
        w->y->samples[i] = static_cast<float>(1000.0 * k * std::sin(2 * std::numbers::pi * 50 * t));
      }
      // Min/max and unit scales are computed only after every sample is written, so they match the
      // final values.
      w->RecomputeMinMax();
      w->ApplyUnitScales();
      w->SetNames("/tmp/u.cfg", "u", k == 1 ? "VA" : "VB", "", "", "", "WAVE");
      // curves holds raw pointers for the document and owned keeps the objects alive for the
      // fixture's life. The pointer is taken before the unique_ptr is moved; it stays valid
      // because moving does not move the object.
      curves.push_back(w.get());
      owned.push_back(std::move(w));
    }
    doc = std::make_unique<GraphDocument>(prefs);
    doc->Init(GraphSelection{}, curves);
    // A null previous model means there is nothing to reuse, so every subset gets new samples.
    model = chart::UpdateChart(*doc, nullptr, &builtFrom);
  }
  // The next chart as the window makes it.
  void Update() { model = chart::UpdateChart(*doc, &model, &builtFrom); }
  // Compares each subset's data by pointer, not by content, so it is true only for the very same
  // SeriesData objects. A different subset count counts as not sharing.
  bool SharesSamplesWith(const chart::ChartModel& before) const {
    if (model.subsets.size() != before.subsets.size()) return false;
    for (std::size_t i = 0; i < model.subsets.size(); ++i)
      if (model.subsets[i].data != before.subsets[i].data) return false;
    return true;
  }
  // Axes, legends and colours as a chart built afresh from the document has them.
  void ExpectAsBuiltAfresh() const {
    const chart::ChartModel fresh = chart::BuildChart(*doc);
    EXPECT_DOUBLE_EQ(model.xAxis.min, fresh.xAxis.min);
    EXPECT_DOUBLE_EQ(model.xAxis.max, fresh.xAxis.max);
    EXPECT_DOUBLE_EQ(model.xAxis.gridUnit, fresh.xAxis.gridUnit);
    EXPECT_EQ(model.xAxis.title, fresh.xAxis.title);
    ASSERT_EQ(model.yAxes.size(), fresh.yAxes.size());
    for (std::size_t a = 0; a < model.yAxes.size(); ++a) {
      EXPECT_DOUBLE_EQ(model.yAxes[a].axis.min, fresh.yAxes[a].axis.min);
      EXPECT_DOUBLE_EQ(model.yAxes[a].axis.max, fresh.yAxes[a].axis.max);
      EXPECT_EQ(model.yAxes[a].axis.title, fresh.yAxes[a].axis.title);
    }
    ASSERT_EQ(model.subsets.size(), fresh.subsets.size());
    for (std::size_t i = 0; i < model.subsets.size(); ++i) {
      EXPECT_EQ(model.subsets[i].legend, fresh.subsets[i].legend);
      EXPECT_EQ(model.subsets[i].color, fresh.subsets[i].color);
      EXPECT_EQ(model.subsets[i].yAxis, fresh.subsets[i].yAxis);
      const chart::SeriesData& a = *model.subsets[i].data;
      const chart::SeriesData& b = *fresh.subsets[i].data;
      ASSERT_EQ(a.Size(), b.Size());
      // Checks every 37th point, which spreads the check over the whole series. X is compared as
      // doubles and Y exactly.
      for (std::size_t j = 0; j < a.Size(); j += 37) {
        EXPECT_DOUBLE_EQ(a.X(j), b.X(j));
        EXPECT_EQ(a.Y(j), b.Y(j));
      }
    }
  }

  PreferenceSettings prefs;
  std::vector<std::unique_ptr<StackObject>> owned;
  std::vector<StackObject*> curves;
  std::unique_ptr<GraphDocument> doc;
  chart::ChartModel model;
  // Key of the document state the current samples were built from. UpdateChart reads it and
  // updates it.
  GraphDocument::SamplesKey builtFrom;
};

// Each step changes only the view, so the updated chart must keep the same sample objects while
// its axes match a fresh build.
TEST_F(ChartUpdate, ZoomPanAndHistoryShareTheSamplesAndDrawTheFreshAxes) {
  struct Step {
    const char* name;
    std::function<bool(GraphDocument&)> move;
  };
  const Step steps[] = {
      {"wheel in on X", [](GraphDocument& d) { return d.ZoomAt(12.0, 0.5, ZoomAxis::X); }},
      {"wheel out on Y", [](GraphDocument& d) { return d.ZoomAt(100.0, 1.25, ZoomAxis::Y); }},
      {"pan", [](GraphDocument& d) { return d.Pan(0.25, -0.1); }},
      {"drag zoom",
       [](GraphDocument& d) {
         return d.Zoom(GraphZoom{5, 15, {{0, -500, 500}}});
       }},
      {"back", [](GraphDocument& d) { return d.ZoomBack(); }},
      {"forward", [](GraphDocument& d) { return d.ZoomForward(); }},
      {"autoscale",
       [](GraphDocument& d) {
         d.Autoscale();
         return true;
       }},
  };
  // All steps run in order on one document, so back and forward act on the history the earlier
  // zooms left behind.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // The copy keeps the old subset pointers, so they can be compared after the update replaces
    // model.
    const chart::ChartModel before = model;
    // Each move must report that it changed the view. The autoscale step returns true itself,
    // since Autoscale gives no result.
    ASSERT_TRUE(s.move(*doc));
    Update();
    EXPECT_TRUE(SharesSamplesWith(before));
    ExpectAsBuiltAfresh();
  }
}

// Changing the curves or the plot mode must replace every subset's samples, while the rebuilt axes
// still match a fresh build.
TEST_F(ChartUpdate, ChangesToTheDataOrToWhatIsPlottedBuildTheSamplesAnew) {
  struct Step {
    const char* name;
    std::function<void(ChartUpdate&)> change;
  };
  const Step steps[] = {
      {"a curve scaled to kV",
       [](ChartUpdate& t) {
         // curves holds only the WaveStackObjects made in SetUp, so the cast gets back the wave
         // type.
         auto* w = static_cast<WaveStackObject*>(t.curves[0]);
         w->y->displayScale = 1e-3f;
         t.doc->CurveChanged(w);
       }},
      {"data re-read",
       [](ChartUpdate& t) {
         auto* w = static_cast<WaveStackObject*>(t.curves[1]);
         // Negates every sample, so the data changes while the number of points stays the same.
         for (float& v : w->y->samples) v = -v;
         t.doc->DataRefreshed();
       }},
      {"curves set again", [](ChartUpdate& t) { t.doc->SetCurves(t.curves); }},
      {"polar",
       [](ChartUpdate& t) {
         ScaleSettings s = t.doc->Scale();
         s.polar = 1;
         t.doc->SetScale(s);
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Each step starts from a freshly zoomed and updated chart, whose samples the next update
    // would share if the change went unnoticed.
    doc->ZoomAt(10.0, 0.5, ZoomAxis::X);  // a zoomed chart before the change
    Update();
    const chart::ChartModel before = model;
    s.change(*this);
    Update();
    // The loop stops at the shorter of the two subset lists, so a change in subset count never
    // indexes past either list.
    for (std::size_t i = 0; i < model.subsets.size() && i < before.subsets.size(); ++i)
      EXPECT_NE(model.subsets[i].data, before.subsets[i].data) << "curve " << i;
    ExpectAsBuiltAfresh();
  }
}

}  // namespace
}  // namespace vesk
