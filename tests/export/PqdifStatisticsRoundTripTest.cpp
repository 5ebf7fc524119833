// Cumulative probability, histogram and 3-D histogram curves written as PQDIF and read back by
// the viewer's import: class, values, quantities and the histogram's bins in percent.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "ExportTestUtil.h"
#include "vesk32/export/PqdifExport.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"
#include "vesk32/stack/stats/ProbabilityCurves.h"

namespace vesk {
namespace {

constexpr std::uint16_t kQtyOccurrences = 2143, kQtyPercent = 2144, kQtyDuration = 2145;

std::unique_ptr<PlotableStackObject> Named(std::unique_ptr<PlotableStackObject> c, const char* name,
                                           const char* label) {
  c->SetNames("", "DERIVED", name, "", "", "", label);
  return c;
}

TEST(PqdifStatisticsRoundTrip, EachCurveTypeLoadsBackAsItsClass) {
  test::ScratchDir dir;
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  // The values a statistics curve holds are on its first axis.
  WaveStackObject peaks(kQtyVoltage);
  peaks.units[0] = AxisUnit::Make(kPrefixNone, kQtyVoltage);
  const std::vector<double> v = {1.25e3, -2.5e3, 0.75e3, 2.0e3, 1.0e3, 1.5e3, 1.75e3, 0.5e3};
  std::vector<std::unique_ptr<PlotableStackObject>> curves;
  curves.push_back(Named(MakeCumulativeProbability(v, peaks), "Vpeak", "PROB"));
  curves.push_back(Named(MakeProbabilityDistribution(v, peaks, 500.0), "Vdist", "HIST"));
  // Two magnitude bins of three duration bins.
  auto h3 = std::make_unique<Hist3DStackObject>(6);
  const float mags[] = {10, 10, 10, 70, 70, 70}, counts[] = {4, 0, 1, 12, 3, 2},
              durs[] = {0.01f, 0.5f, 3, 0.01f, 0.5f, 3};
  for (int i = 0; i < 6; ++i) {
    h3->x->samples[i] = mags[i];
    h3->y->samples[i] = counts[i];
    h3->z->samples[i] = durs[i];
  }
  h3->units[0].quantityId = kQtyPercent;
  h3->units[1].quantityId = kQtyOccurrences;
  h3->units[2].quantityId = kQtyDuration;
  h3->RecomputeMinMax();
  h3->ApplyUnitScales();
  curves.push_back(Named(std::move(h3), "Sags", "HST3"));
  ASSERT_TRUE(rm.messages.empty());

  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "stats.pqd", test::Pointers(curves), o));
  test::ReadBack back;
  ASSERT_TRUE(back.Load(dir / "stats.pqd"))
      << (back.messenger.messages.empty() ? "" : back.messenger.messages[0].text);
  ASSERT_EQ(back.curves.size(), 3u);
  EXPECT_TRUE(back.messenger.messages.empty()) << back.messenger.messages[0].text;

  // Cumulative probability: X and Y exactly; the probability series is read as percent.
  const PlotableStackObject& prob = *back.curves[0];
  EXPECT_EQ(prob.typeCode, kTypeProbability);
  EXPECT_NE(dynamic_cast<const ProbabilityStackObject*>(&prob), nullptr);
  EXPECT_EQ(prob.typeLabel.str(), "PROB");
  EXPECT_EQ(prob.axisCount, 2u);
  EXPECT_EQ(prob.x->samples, curves[0]->x->samples);
  EXPECT_EQ(prob.y->samples, curves[0]->y->samples);
  EXPECT_EQ(prob.units[0].quantityId, kQtyVoltage);
  EXPECT_EQ(prob.units[1].quantityId, kQtyPercent);
  EXPECT_EQ(prob.name1.str(), "VOLTAGE");
  EXPECT_EQ(prob.name3.str(), "Vpeak NONE");
  // Its summary describes the values on X.
  const auto* ps = dynamic_cast<const ProbabilityStackObject&>(prob).Summary();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->stats.count, v.size());
  EXPECT_EQ(ps->stats.max, 2.5e3);

  // Histogram: written as lower edges, read back as bin middles; Y in percent of the total.
  const PlotableStackObject& hist = *back.curves[1];
  EXPECT_EQ(hist.typeCode, kTypeHistogram);
  EXPECT_NE(dynamic_cast<const HistogramStackObject*>(&hist), nullptr);
  ASSERT_EQ(hist.pointCount, curves[1]->pointCount);
  ASSERT_EQ(hist.pointCount, 6u);  // 0.5 kV bins up to 2.5 kV
  for (std::uint32_t k = 0; k < hist.pointCount; ++k) {
    EXPECT_NEAR(hist.x->samples[k], (k + 0.5) * 500.0, 1e-3);
    EXPECT_NEAR(hist.y->samples[k], curves[1]->y->samples[k], 1e-4);
  }
  EXPECT_NEAR(std::accumulate(hist.y->samples.begin(), hist.y->samples.end(), 0.0), 100.0, 1e-4);
  EXPECT_EQ(hist.units[0].quantityId, kQtyVoltage);
  EXPECT_EQ(hist.units[1].quantityId, kQtyProbability);

  // 3-D histogram: the three axes come back in place, durations in seconds.
  const PlotableStackObject& h = *back.curves[2];
  EXPECT_EQ(h.typeCode, kTypeHist3D);
  EXPECT_NE(dynamic_cast<const Hist3DStackObject*>(&h), nullptr);
  EXPECT_EQ(h.axisCount, 3u);
  ASSERT_NE(h.z, nullptr);
  EXPECT_EQ(h.x->samples, curves[2]->x->samples);
  EXPECT_EQ(h.y->samples, curves[2]->y->samples);
  EXPECT_EQ(h.z->samples, curves[2]->z->samples);
  EXPECT_EQ(h.units[0].quantityId, kQtyPercent);
  EXPECT_EQ(h.units[1].quantityId, kQtyOccurrences);
  EXPECT_EQ(h.units[2].quantityId, kQtyTime);
  Hist3DLayout layout;
  ASSERT_TRUE(FindHist3DLayout(h, layout));
  EXPECT_EQ(layout.magnitudes, 2u);
  EXPECT_EQ(layout.durations, 3u);
}

// A file's histogram counts become percentages of their total, its bin lower edges bin middles.
TEST(PqdifStatisticsRoundTrip, HistogramCountsBecomePercentages) {
  test::ScratchDir dir;
  std::vector<std::unique_ptr<PlotableStackObject>> curves;
  // Written through the export's own histogram rule: midpoints 1, 3, 5 give edges 0, 2, 4.
  auto h = test::MakeCurve(kTypeHistogram, {1, 3, 5}, {2, 6, 12});
  h->units[0].quantityId = kQtyVoltage;
  h->units[1].quantityId = kQtyOccurrences;
  h->SetNames("", "survey", "V", "", "", "", "HIST");
  curves.push_back(std::move(h));
  // A single bin: written from its half, read back at its middle.
  auto one = test::MakeCurve(kTypeHistogram, {4}, {7});
  one->SetNames("", "survey", "W", "", "", "", "HIST");
  curves.push_back(std::move(one));
  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "h.pqd", test::Pointers(curves), o));
  test::ReadBack back;
  ASSERT_TRUE(back.Load(dir / "h.pqd"));
  ASSERT_EQ(back.curves.size(), 2u);
  const PlotableStackObject& c = *back.curves[0];
  EXPECT_EQ(c.x->samples, (SampleVector{1, 3, 5}));
  EXPECT_EQ(c.y->samples, (SampleVector{10, 30, 60}));
  EXPECT_EQ(c.units[1].quantityId, kQtyProbability);
  EXPECT_EQ(back.curves[1]->x->samples, (SampleVector{4}));
  EXPECT_EQ(back.curves[1]->y->samples, (SampleVector{100}));
}

}  // namespace
}  // namespace vesk
