// Magnitude-duration graphs over the equipment tolerance curves: the background the MagDur
// preference chooses follows the events, drawn as lines under the events' markers, and is
// dropped with the graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/stack/stats/MagDurStackObject.h"
#include "vesk32/stack/stats/ToleranceCurves.h"

namespace vesk {
namespace {

TEST(MagDurGraph, ThePreferenceChoosesTheToleranceCurvesBehindTheEvents) {
  GraphDocument::SetBackgroundProvider(MakeToleranceBackground);
  MagDurStackObject events(4);
  // Four events run from duration 0.004 to 12 and magnitude 30 to 125; the smallest duration is
  // what the X range check below must still cover.
  const float d[] = {0.004f, 0.05f, 0.8f, 12.0f}, m[] = {30.0f, 65.0f, 88.0f, 125.0f};
  for (int i = 0; i < 4; ++i) {
    events.x->samples[i] = d[i];
    events.y->samples[i] = m[i];
  }
  events.RecomputeMinMax();
  events.ApplyUnitScales();
  events.SetNames("/data/survey.pqd", "survey", "VOLTAGE", "Sags", "V AN", "", "MGDR");
  std::vector<StackObject*> curves{&events};

  // Each MagDur value comes with the background names expected after the data curve, in order; 7
  // and -1 expect none, so the graph holds the events alone.
  struct Case {
    int magDur;
    std::vector<std::string> names;
  } cases[] = {{kToleranceCbema, {"CBEMA Lower", "CBEMA Upper"}},
               {kToleranceItic, {"ITIC Lower", "ITIC Upper"}},
               {kToleranceSemi, {"SEMI"}},
               {kTolerancePlc, {"PLC Controller"}},
               {7, {}},
               {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magDur);
    PreferenceSettings prefs;
    prefs.MagDur = c.magDur;
    {
      GraphDocument doc(prefs);
      doc.Init(GraphSelection{}, curves);
      EXPECT_TRUE(doc.IsMagDur());
      EXPECT_EQ(doc.DataCurveCount(), 1u);
      ASSERT_EQ(doc.BackgroundCount(), c.names.size());
      // Curves are the one data curve followed by the backgrounds, so CBEMA gives 1 + 2 = 3 and
      // PLC gives 1 + 1 = 2.
      ASSERT_EQ(doc.CurveCount(), 1 + c.names.size());
      EXPECT_EQ(doc.Curves()[0], &events);
      const GraphPlan plan = doc.BuildPlan();
      ASSERT_EQ(plan.series.size(), 1 + c.names.size());
      EXPECT_EQ(plan.series[0].method, GraphPlotMethod::Points);
      EXPECT_FALSE(plan.series[0].background);
      for (std::size_t i = 0; i < c.names.size(); ++i) {
        const PlotableStackObject& b = *doc.Curves()[1 + i];
        EXPECT_EQ(b.name1.str(), c.names[i]);
        EXPECT_EQ(b.source.str(), "BACKGROUND");
        // Backgrounds sit in Curves() yet UsesCurve reports false for them, while their plan
        // series are flagged as background and drawn as lines.
        EXPECT_FALSE(doc.UsesCurve(&b));
        EXPECT_TRUE(plan.series[1 + i].background);
        EXPECT_EQ(plan.series[1 + i].method, GraphPlotMethod::Lines);
        EXPECT_EQ(plan.series[1 + i].legend, c.names[i]);
      }
      // The tolerance window always shows; the CBEMA upper curve's peak widens it.
      EXPECT_LE(doc.DataRange().xMin, double(0.004f));
      EXPECT_GE(doc.DataRange().xMax, 1000.0);
      // CBEMA's window must reach 602 on Y; every other case only needs to reach 150.
      EXPECT_GE(doc.DataRange().yMax, c.magDur == kToleranceCbema ? 602.0 : 150.0);
      EXPECT_EQ(events.graphRefCount, 1u);
    }
    // Once the document is gone the events are held by no graph.
    EXPECT_EQ(events.graphRefCount, 0u);
  }
  // The provider is a static hook on GraphDocument, so it is cleared here to keep later tests from
  // getting tolerance backgrounds.
  GraphDocument::SetBackgroundProvider(nullptr);
}

}  // namespace
}  // namespace vesk
