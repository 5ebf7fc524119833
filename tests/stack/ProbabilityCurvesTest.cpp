// Cumulative probability and probability distribution curves built from a sample of values, their
// summaries, class defaults and the few operations they offer; the blocks of a 3-D histogram.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "stack/CurveFixtures.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"
#include "vesk32/stack/stats/ProbabilityCurves.h"

namespace vesk {
namespace {

// The curve the samples come from: only its first axis (unit and per-unit base) matters.
std::unique_ptr<WaveStackObject> Source(std::uint32_t baseEnabled = 0, double baseValue = 1.0,
                                        std::uint16_t baseForm = 0) {
  // Only axis 0 matters: kilovolts with the given base. The wave's own samples are unused.
  auto w = test::MakeWave({0, 1}, {0, 0});
  w->units[0] = AxisUnit::Make(kPrefixKilo, kQtyVoltage);
  w->bases[0].enabled = baseEnabled;
  w->bases[0].baseValue = baseValue;
  w->bases[0].baseForm = baseForm;
  return w;
}

// Every test of this fixture records posted messages, so refusals and errors can be counted and
// read.
struct ProbCurves : ::testing::Test {
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
};

TEST_F(ProbCurves, CumulativeProbabilityRunsFromZeroToHundredPercent) {
  auto src = Source();
  const std::vector<double> v = {3, 1, 2};
  auto p = MakeCumulativeProbability(v, *src);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->typeCode, kTypeProbability);
  EXPECT_EQ(p->axisCount, 2u);
  ASSERT_EQ(p->pointCount, 3u);
  EXPECT_EQ(p->x->samples, (SampleVector{1, 2, 3}));
  // The values are sorted to 1, 2, 3, and Y runs 100*i/(n-1), giving 0, 50, 100. The kept samples
  // are the sorted values.
  EXPECT_EQ(p->y->samples, (SampleVector{0, 50, 100}));
  EXPECT_EQ(p->samples, (std::vector<double>{1, 2, 3}));
  // X in the source's quantity and prefix; Y in percent.
  EXPECT_EQ(p->units[0].quantityId, kQtyVoltage);
  EXPECT_EQ(p->units[0].prefixCode, kPrefixKilo);
  EXPECT_EQ(p->units[1].quantityId, kQtyProbability);
  EXPECT_TRUE(rm.messages.empty());

  // Negative values enter as their magnitudes; missing ones are left out.
  const std::vector<double> signed_ = {-3, 1, std::nan(""), -2};
  // With {-3, 1, NaN, -2}, the NaN is dropped and magnitudes are taken, giving {3, 1, 2}, which
  // yields the same curve as before.
  auto q = MakeCumulativeProbability(signed_, *src);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->x->samples, (SampleVector{1, 2, 3}));
  EXPECT_EQ(q->y->samples, (SampleVector{0, 50, 100}));
}

TEST_F(ProbCurves, SamplesArePerUnitOfTheSourceBase) {
  // Enabled base 2 in the sqrt(2) form: B = 2 sqrt(2).
  auto src = Source(1, 2.0, 1);
  // The sample base is baseValue times the factor for baseForm 1.
  const double b = 2.0 * PerUnitBase::kFactors[1];
  EXPECT_DOUBLE_EQ(SampleBase(*src), b);
  const std::vector<double> v = {-3 * b, b, 2 * b};
  auto p = MakeCumulativeProbability(v, *src);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->samples.size(), 3u);
  // Samples are divided by b: -3b, b and 2b become 3, 1 and 2, then sorted to 1, 2, 3. X stays in
  // source units, at (i+1)*b.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p->samples[i], i + 1, 1e-12);
    EXPECT_FLOAT_EQ(p->x->samples[i], float((i + 1) * b));
  }
  // The summary is per unit; the source base is kept as it was.
  ASSERT_NE(p->Summary(), nullptr);
  // Summary statistics use the per-unit samples {1, 2, 3}, so the max is 3 and the mean is 2.
  EXPECT_NEAR(p->Summary()->stats.max, 3.0, 1e-12);
  EXPECT_NEAR(p->Summary()->stats.mean, 2.0, 1e-12);
  EXPECT_EQ(p->sourceBase.enabled, 1u);
  EXPECT_EQ(p->sourceBase.baseValue, 2.0);
  EXPECT_EQ(p->sourceBase.baseForm, 1);

  // With an increment of 1 per unit, bin k covers [k, k+1). The largest sample, 3, opens bin 3, so
  // there are 4 bins. X is each bin's centre times b: 0.5b up to 3.5b.
  auto h = MakeProbabilityDistribution(v, *src, 1.0);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->pointCount, 4u);  // bins [0,1) .. [3,4): the largest sample opens the last
  EXPECT_FLOAT_EQ(h->x->samples[0], float(0.5 * b));
  EXPECT_FLOAT_EQ(h->x->samples[3], float(3.5 * b));
  EXPECT_EQ(h->sourceBase, src->bases[0]);

  // A disabled base divides by nothing, whatever its value.
  auto off = Source(0, 5.0, 1);
  // A disabled base gives 1, so samples stay in source units: {4, 2} becomes {2, 4}.
  EXPECT_EQ(SampleBase(*off), 1.0);
  auto q = MakeCumulativeProbability(std::vector<double>{4, 2}, *off);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->samples, (std::vector<double>{2, 4}));
}

TEST_F(ProbCurves, DistributionBinsAndTheSwitchToTwoHundredBins) {
  const double b = 2.0;
  auto src = Source(1, b, 0);
  struct Case {
    const char* what;
    double largest;  // per unit
    std::uint32_t points;
    double width;  // per unit
  };
  // The count at increment 0.1 is floor(largest/0.1)+1. That is 21 for 2 and 301 for 30. For 100
  // it would be 1001, so the width becomes 100/200 = 0.5, giving 201 points.
  const Case cases[] = {
      {"2 pu in steps of 0.1", 2.0, 21, 0.1},
      {"100 pu would need 1000 bins", 100.0, 201, 0.5},
      {"30 pu: exactly 300 bins are kept", 30.0, 301, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> v(1000);
    // 1000 values spread evenly from 0 to b*largest, so the largest sits exactly on its final
    // bin's lower edge.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = b * c.largest * double(i) / double(v.size() - 1);
    auto h = MakeProbabilityDistribution(v, *src, 0.1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->typeCode, kTypeHistogram);
    EXPECT_EQ(h->units[1].quantityId, kQtyProbability);
    ASSERT_EQ(h->pointCount, c.points);
    EXPECT_NEAR(h->x->samples[0], 0.5 * c.width * b, 1e-5);
    // The tolerance scales with largest, because the float centre loses absolute precision as X
    // grows.
    EXPECT_NEAR(h->x->samples[c.points - 1], (c.points - 0.5) * c.width * b, 1e-4 * c.largest);
    double sum = 0;
    for (float y : h->y->samples) sum += y;
    // Y is a percentage per bin, so all bins add to 100.
    EXPECT_NEAR(sum, 100.0, 1e-3);
    // Only the largest sample falls in the last bin: 1 of 1000.
    EXPECT_NEAR(h->y->samples[c.points - 1], 0.1, 1e-6);
    // Independent count of one inner bin.
    const std::size_t k = c.points / 2;
    std::size_t inBin = 0;
    for (double x : v)
      if (std::floor(x / b / c.width) == double(k)) ++inBin;
    EXPECT_NEAR(h->y->samples[k], 100.0 * double(inBin) / 1000.0, 1e-4);
    // The samples are kept unsorted.
    EXPECT_EQ(h->samples.size(), v.size());
    // Kept samples stay in input order, per unit: sample 1 is v[1]/b.
    EXPECT_NEAR(h->samples[1], v[1] / b, 1e-12);
  }
}

TEST_F(ProbCurves, NoValuesOrNoIncrementMakeNoCurve) {
  auto src = Source();
  EXPECT_EQ(MakeCumulativeProbability(std::vector<double>{}, *src), nullptr);
  EXPECT_EQ(MakeProbabilityDistribution(std::vector<double>{std::nan("")}, *src, 0.1), nullptr);
  EXPECT_EQ(MakeProbabilityDistribution(std::vector<double>{1.0}, *src, 0.0), nullptr);
  // Messages come in call order. An all-NaN input counts as having no values, just like an empty
  // one.
  EXPECT_EQ(rm.Texts(),
            (std::vector<std::string>{"There are no values to build the curve from.",
                                      "There are no values to build the curve from.",
                                      "The discretization increment must be greater than zero."}));
}

TEST_F(ProbCurves, SummaryHasNineRowsAndTheMedianAsMode) {
  auto src = Source();
  auto p = MakeCumulativeProbability(std::vector<double>{4, 1, 3, 2}, *src);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->summary, nullptr);
  // For 1..4 the mean is 2.5 and the sample variance is (2.25+0.25+0.25+2.25)/3 = 1.66667. The
  // standard deviation is its root, 1.29099, and the standard error is 1.29099/sqrt(4) = 0.645497.
  // The Mode row shows the median.
  EXPECT_EQ(p->summary->Text(),
            "Samples: 4\n"
            "Min    : 1\n"
            "Max    : 4\n"
            "Range  : 3\n"
            "Mean   : 2.5\n"
            "Std Dev: 1.29099\n"
            "Var    : 1.66667\n"
            "Std Err: 0.645497\n"
            "Mode   : 2.5\n");

  struct Case {
    std::vector<double> values;
    double mode;
  };
  // The median of an even count averages the middle pair, so {1,2,3,4} gives 2.5. Unsorted input
  // is ordered first, and a single value is its own median.
  const Case cases[] = {{{1, 2, 3, 4}, 2.5}, {{1, 2, 3}, 2}, {{3, 1, 2}, 2}, {{4, 3, 2, 1}, 2.5}, {{7}, 7}};
  for (const Case& c : cases) {
    auto q = MakeCumulativeProbability(c.values, *src);
    auto h = MakeProbabilityDistribution(c.values, *src, 0.1);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(q->Summary()->stats.median, c.mode);
    EXPECT_EQ(h->Summary()->stats.median, c.mode);
  }
}

// A default cumulative probability curve gets magnitude and probability quantities. A default
// histogram leaves both quantities at 0, and a 3-D histogram has three axes.
TEST(ProbCurveClasses, DefaultsByType) {
  ProbabilityStackObject p;
  HistogramStackObject h;
  Hist3DStackObject h3;
  EXPECT_EQ(p.typeCode, kTypeProbability);
  EXPECT_EQ(h.typeCode, kTypeHistogram);
  EXPECT_EQ(h3.typeCode, kTypeHist3D);
  EXPECT_EQ(p.axisCount, 2u);
  EXPECT_EQ(h.axisCount, 2u);
  EXPECT_EQ(h3.axisCount, 3u);
  EXPECT_EQ(p.units[0].quantityId, kQtyMagnitude);
  EXPECT_EQ(p.units[1].quantityId, kQtyProbability);
  EXPECT_EQ(h.units[0].quantityId, 0);
  EXPECT_EQ(h.units[1].quantityId, 0);
  for (const PlotableStackObject* c :
       {static_cast<const PlotableStackObject*>(&p), static_cast<const PlotableStackObject*>(&h)}) {
    EXPECT_EQ(c->units[0].prefixCode, kPrefixNone);
    EXPECT_EQ(c->units[1].prefixCode, kPrefixNone);
    EXPECT_EQ(c->bases[0].labelId, kBaseLabelX);
    EXPECT_EQ(c->bases[1].labelId, kBaseLabelYMag);
  }
  EXPECT_EQ(TypeLabelOf(kTypeHist3D), "HST3");
}

// Multiply, Divide, Negate, Invert and X-Y Combine give a curve of the operand's class; every
// other operation is refused with the usual message.
TEST_F(ProbCurves, OnlyScalingSignReciprocalAndCombineAreOffered) {
  auto src = Source();
  const std::vector<double> v = {1, 2, 4};
  std::unique_ptr<SampleCurveStackObject> curves[2] = {MakeCumulativeProbability(v, *src),
                                                       MakeProbabilityDistribution(v, *src, 1.0)};
  for (auto& c : curves) {
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(TypeLabelOf(c->typeCode));
    // Y is copied before the operations, so expected values come from the original curve.
    const SampleVector ys = c->y->samples;
    using Op = std::function<std::unique_ptr<StackObject>(const StackObject&)>;
    struct Allowed {
      const char* what;
      Op op;
      std::function<double(double)> expect;
    };
    const Allowed allowed[] = {
        {"Multiply", [](const StackObject& s) { return s.Multiply(nullptr, false, 2.0); },
         [](double y) { return 2 * y; }},
        {"Divide", [](const StackObject& s) { return s.Divide(nullptr, false, 4.0); },
         [](double y) { return y / 4; }},
        {"Negate", [](const StackObject& s) { return s.Negate(); }, [](double y) { return -y; }},
        {"Invert", [](const StackObject& s) { return s.Invert(); },
         [](double y) { return y == 0 ? 0.0 : 1 / y; }},
        {"Multiply by itself", [](const StackObject& s) { return s.Multiply(&s, true, 0.0); },
         [](double y) { return y * y; }},
        {"X-Y Combine with itself", [](const StackObject& s) { return s.XYCombine(s); },
         [](double y) { return y; }},
    };
    for (const Allowed& a : allowed) {
      SCOPED_TRACE(a.what);
      auto r = a.op(*c);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->typeCode, c->typeCode);
      // The result has the operand's dynamic class, not just its type code.
      EXPECT_EQ(typeid(*r), typeid(*c));
      const auto& pr = test::P(r);
      ASSERT_EQ(pr.pointCount, c->pointCount);
      for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_FLOAT_EQ(pr.y->samples[i], float(a.expect(ys[i])));
      // Each result from an accepted operation carries a summary.
      EXPECT_NE(r->summary, nullptr);
    }
    // Accepted operations post nothing.
    EXPECT_TRUE(rm.messages.empty());

    const Op refused[] = {
        [](const StackObject& s) { return s.Add(nullptr, false, 1.0); },
        [](const StackObject& s) { return s.Subtract(&s, true, 0.0); },
        [](const StackObject& s) { return s.Square(); },
        [](const StackObject& s) { return s.SquareRoot(); },
        [](const StackObject& s) { return s.AbsValue(); },
        [](const StackObject& s) { return s.VIdBRatio(nullptr, 1.0); },
        [](const StackObject& s) { return s.PwrdBRatio(nullptr, 1.0); },
        [](const StackObject& s) { return s.Integrate(); },
        [](const StackObject& s) { return s.CumProb(); },
        [](const StackObject& s) { return s.ISquaredT(); },
        [](const StackObject& s) { return s.TimeShift(1.0); },
        [](const StackObject& s) { return s.SampleIndexStep(0, 1, 1); },
    };
    for (const Op& op : refused) EXPECT_EQ(op(*c), nullptr);
    // Each refused operation posts one message. The list is cleared so the next curve is counted
    // from zero.
    EXPECT_EQ(rm.Texts(), std::vector<std::string>(
                              std::size(refused), "Requested operation not supported for this object type."));
    rm.messages.clear();
  }
}

// A cumulative probability curve read from a file keeps no samples: its X values are the
// samples, and the summary describes them.
TEST(ProbCurveClasses, SummaryWithoutKeptSamplesUsesTheValues) {
  ProbabilityStackObject p;
  // Fill sets X {5, 1, 3} with no kept samples, so the summary is built from X: 3 values, min 1,
  // max 5, median 3.
  test::Fill(p, {5, 1, 3}, {0, 50, 100});
  ASSERT_NE(p.Summary(), nullptr);
  EXPECT_EQ(p.Summary()->stats.count, 3u);
  EXPECT_EQ(p.Summary()->stats.min, 1.0);
  EXPECT_EQ(p.Summary()->stats.max, 5.0);
  EXPECT_EQ(p.Summary()->stats.median, 3.0);
}

// Points come in blocks sharing one X magnitude, and each block repeats the same run of durations.
// The layout takes each block's first X as its magnitude edge and the first block's durations as
// duration edges.
TEST(Hist3D, BlocksOfEqualMagnitude) {
  // Two magnitude bins (10 %, 50 %) of three duration bins (0.01 s, 0.5 s, 3 s) each.
  Hist3DStackObject h(6);
  const float xs[] = {10, 10, 10, 50, 50, 50}, zs[] = {0.01f, 0.5f, 3, 0.01f, 0.5f, 3};
  for (int i = 0; i < 6; ++i) {
    h.x->samples[i] = xs[i];
    h.y->samples[i] = float(i + 1);
    h.z->samples[i] = zs[i];
  }
  Hist3DLayout l;
  ASSERT_TRUE(FindHist3DLayout(h, l));
  EXPECT_EQ(l.magnitudes, 2u);
  EXPECT_EQ(l.durations, 3u);
  EXPECT_EQ(l.magnitudeEdges, (std::vector<double>{10, 50}));
  // The expected duration edges are float literals widened to double, matching the float samples.
  EXPECT_EQ(l.durationEdges, (std::vector<double>{0.01f, 0.5f, 3}));

  // One magnitude bin is still a block.
  for (int i = 0; i < 6; ++i) h.x->samples[i] = 10;
  ASSERT_TRUE(FindHist3DLayout(h, l));
  EXPECT_EQ(l.magnitudes, 1u);
  EXPECT_EQ(l.durations, 6u);

  struct Broken {
    const char* what;
    std::vector<float> x;
  };
  // The layout fails when 5 points cannot split into equal blocks, when a later block breaks its
  // run ({1,1,2,3} gives sizes 2, 1, 1), or when there is a single point.
  const Broken broken[] = {
      {"five points in blocks of two", {1, 1, 2, 2, 3}},
      {"a later block breaks its run", {1, 1, 2, 3}},
      {"one point", {1}},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    Hist3DStackObject c(std::uint32_t(b.x.size()));
    c.x->samples = SampleVector(b.x);
    EXPECT_FALSE(FindHist3DLayout(c, l));
  }
  // No duration values at all.
  Hist3DStackObject noZ(4);
  // Without a Z axis there are no durations, so no layout is found.
  noZ.z.reset();
  EXPECT_FALSE(FindHist3DLayout(noZ, l));
  // Nothing to operate on.
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  // A 3-D histogram refuses both operations and posts one message for each.
  EXPECT_EQ(h.Multiply(nullptr, false, 2.0), nullptr);
  EXPECT_EQ(h.Add(nullptr, false, 2.0), nullptr);
  EXPECT_EQ(rm.messages.size(), 2u);
}

}  // namespace
}  // namespace vesk
