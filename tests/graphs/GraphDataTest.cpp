/*
 * Tests the graph data helpers that sit between the curves and the chart: picking a quantity out
 * of magnitude and phase arrays, inserting nulls into time gaps, the normal-quantile probability
 * scale with its labels, and display decimation that keeps peaks. Each test feeds small hand-built
 * or seeded random arrays to one free function and checks the result against numbers worked out by
 * hand or known quantiles. The functions share no state. Their common rule is the null sentinel,
 * which each helper passes through or produces and which IsNullValue recognises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "vesk32/graphs/DisplayDecimation.h"
#include "vesk32/graphs/NullGaps.h"
#include "vesk32/graphs/NullValue.h"
#include "vesk32/graphs/ProbabilityScale.h"
#include "vesk32/graphs/QuantityExtraction.h"

namespace vesk {
namespace {

constexpr double kNull = kNullValue;

TEST(QuantityExtraction, EachQuantityWithAndWithoutPhase) {
  const float x[] = {0.0f, 1.0f, 2.0f};
  const double stamps[] = {1.7e9, 1.7e9 + 60, 1.7e9 + 120};
  // The third magnitude is null, so every quantity at index 2 is expected to be null even though
  // its phase is 0.
  const float mag[] = {2.0f, 4.0f, static_cast<float>(kNull)};
  const float phase[] = {0.0f, static_cast<float>(std::numbers::pi / 2), 0.0f};
  CurveValues c;
  c.x = x;
  // Baseline values are x times xScale, so 0, 1, 2 become 0, 1e-3, 2e-3.
  c.xScale = 1e-3;  // milliseconds
  c.magnitude = mag;
  // Magnitudes are scaled before the phase is applied. Sample 1 is 4*10 = 40, so Real is
  // 40*cos(pi/2) ≈ 0, Imaginary is 40*sin(pi/2) = 40, and Phase reads 90 in degrees.
  c.magnitudeScale = 10;
  c.phase = phase;

  struct Case {
    PlotQuantity q;
    bool withPhase;
    double expect[3];
  };
  // Without phase, the curve behaves as real: Phase and Imaginary are 0, Real equals the scaled
  // magnitude, and nulls stay null.
  const Case cases[] = {
      {PlotQuantity::Baseline, true, {0, 1e-3, 2e-3}}, {PlotQuantity::Magnitude, true, {20, 40, kNull}},
      {PlotQuantity::Phase, true, {0, 90, kNull}},     {PlotQuantity::Real, true, {20, 0, kNull}},
      {PlotQuantity::Imaginary, true, {0, 40, kNull}}, {PlotQuantity::Phase, false, {0, 0, kNull}},
      {PlotQuantity::Real, false, {20, 40, kNull}},    {PlotQuantity::Imaginary, false, {0, 0, kNull}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << PlotQuantityText(k.q) << " phase=" << k.withPhase);
    CurveValues v = c;
    if (!k.withPhase) v.phase = {};
    const std::vector<double> got = ExtractQuantity(v, k.q);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Nulls are checked with IsNullValue. Numbers only need to be within 1e-5 because the inputs
      // are floats.
      if (k.expect[i] == kNull) {
        EXPECT_TRUE(IsNullValue(got[i])) << i;
      } else {
        EXPECT_NEAR(got[i], k.expect[i], 1e-5) << i;
      }
    }
  }
  // Time stamps take precedence over the float X array.
  c.xDouble = stamps;
  // Once xDouble is set, Baseline returns the stamps exactly. Both the float x array and the 1e-3
  // xScale are ignored.
  EXPECT_EQ(ExtractQuantity(c, PlotQuantity::Baseline), std::vector<double>(stamps, stamps + 3));
  // RangeOf skips the null third magnitude, so the range stays 20..40.
  const ValueRange r = RangeOf(ExtractQuantity(c, PlotQuantity::Magnitude));
  EXPECT_DOUBLE_EQ(r.min, 20);
  EXPECT_DOUBLE_EQ(r.max, 40);
}

TEST(QuantityExtraction, TextsMapBackToCodes) {
  struct Case {
    const char* text;
    PlotQuantity quantity;
  };
  // Matching is on whole, case-sensitive names. "Magnitude Phase" maps to Magnitude, while empty
  // or unknown text such as "phase" falls back to Baseline.
  const Case cases[] = {
      {"Baseline", PlotQuantity::Baseline},   {"Magnitude", PlotQuantity::Magnitude},
      {"Phase", PlotQuantity::Phase},         {"Real", PlotQuantity::Real},
      {"Imaginary", PlotQuantity::Imaginary}, {"Magnitude Phase", PlotQuantity::Magnitude},
      {"", PlotQuantity::Baseline},           {"phase", PlotQuantity::Baseline},
  };
  for (const Case& c : cases) EXPECT_EQ(PlotQuantityFromText(c.text), c.quantity) << c.text;
  // 86400 s is one day, so the result is 25569 + 1 = 25570 days. A zero time stamp gives null
  // instead of a date.
  EXPECT_DOUBLE_EQ(SecondsToDateDays(86400.0), 25570.0);
  EXPECT_TRUE(IsNullValue(SecondsToDateDays(0.0)));
}

TEST(NullGaps, MissingHourInMinuteTrendBreaksTheLine) {
  std::vector<double> x, y;
  // The step from x[59] to x[60] is 7200 - 59*60 = 3660 s, against the usual 60 s.
  for (int i = 0; i < 60; ++i) x.push_back(1.7e9 + 60.0 * i);           // 00:00 .. 00:59
  for (int i = 0; i < 60; ++i) x.push_back(1.7e9 + 7200.0 + 60.0 * i);  // 02:00 .. 02:59, hour lost
  for (std::size_t i = 0; i < x.size(); ++i) y.push_back(static_cast<double>(i));
  // One null is inserted between the two blocks, so everything from index 60 on moves up by one.
  const GappedSeries g = InsertNullGaps(x, y);
  ASSERT_EQ(g.gapCount, 1u);
  EXPECT_EQ(CountNullGaps(x), 1u);
  ASSERT_EQ(g.x.size(), x.size() + 1);
  EXPECT_TRUE(IsNullValue(g.y[60]));
  // The inserted point sits at the middle of the gap in X.
  EXPECT_DOUBLE_EQ(g.x[60], (x[59] + x[60]) / 2);
  EXPECT_EQ(g.y[59], 59);
  EXPECT_EQ(g.y[61], 60);

  // Jitter is not a gap; a gap after a null time is not looked for.
  const double jitter[] = {0, 60, 121, 180, 239, 300};
  // Steps of 61 and 59 s around a 60 s cadence do not count as gaps.
  EXPECT_EQ(CountNullGaps(jitter), 0u);
  const double nullFirst[] = {0, 60, 120, kNull, 180, 5000};
  EXPECT_EQ(CountNullGaps(nullFirst), 0u);
  const double twoGaps[] = {0, 10, 20, 100, 110, 120, 500, 510};
  // In a 10 s cadence, the steps of 80 and 380 s each count, which makes two gaps.
  EXPECT_EQ(CountNullGaps(twoGaps), 2u);
}

TEST(ProbabilityScale, QuantilesMatchTheNormalDistribution) {
  // The 4.5e-4 tolerance means NormalQuantile only has to match the inverse normal CDF to about
  // three decimals.
  const std::pair<double, double> known[] = {
      {0.5, 0.0},         {0.975, 1.959964},  {0.025, -1.959964}, {0.8413447, 1.0},
      {0.001, -3.090232}, {0.9999, 3.719016}, {0.1, -1.281552},
  };
  for (const auto& [p, z] : known) EXPECT_NEAR(NormalQuantile(p), z, 4.5e-4) << p;
  // Probabilities 0 and 1 have no finite quantile and give NaN.
  EXPECT_TRUE(std::isnan(NormalQuantile(0.0)));
  EXPECT_TRUE(std::isnan(NormalQuantile(1.0)));
  // The probability is the percent times the factor. So 97.5 with factor 0.01 is p = 0.975, giving
  // z ≈ 1.96, and 100 % maps to null.
  EXPECT_TRUE(IsNullValue(ProbabilityToAxis(100.0, 0.01)));
  EXPECT_NEAR(ProbabilityToAxis(97.5, 0.01), 1.959964, 4.5e-4);

  // A maximum of 1 gives factor 1, while a maximum just above 1 gives 0.01, so the data is read as
  // percent.
  EXPECT_EQ(ProbabilityFactor(1.0), 1.0);
  EXPECT_EQ(ProbabilityFactor(1.01), 0.01);
  // Even the full 0..100 % range gets finite axis ends, and they lie beyond the 0.1 % and 99.99 %
  // quantiles.
  const ProbabilityAxisRange whole = ProbabilityRange(0, 100, 0.01);
  EXPECT_TRUE(std::isfinite(whole.zMin) && std::isfinite(whole.zMax));
  EXPECT_LT(whole.zMin, NormalQuantile(0.001));
  EXPECT_GT(whole.zMax, NormalQuantile(0.9999));
}

TEST(ProbabilityScale, LabelsOnlyStrictlyInsideTheRange) {
  struct Case {
    double pLo, pHi;
    std::vector<std::string> texts;
  };
  // Only labels strictly between the two ends are kept. For 5 %..95 %, the 5 and 95 labels
  // themselves drop out, and 40 %..45 % holds no label at all.
  const Case cases[] = {
      {0.02, 0.97, {"5", "10", "30", "50", "70", "90", "95"}},
      {0.05, 0.95, {"10", "30", "50", "70", "90"}},
      {0.0001,
       0.99999,
       {"0.1", "0.5", "1", "5", "10", "30", "50", "70", "90", "95", "98", "99", "99.8", "99.99"}},
      {0.4, 0.45, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const ProbabilityLabel& l : ProbabilityGridLabels(NormalQuantile(c.pLo), NormalQuantile(c.pHi))) {
      texts.push_back(l.text);
      // Each label's z is the quantile of its own percent, so labels and data share one transform.
      EXPECT_NEAR(l.z, NormalQuantile(l.percent / 100), 1e-12);
    }
    EXPECT_EQ(texts, c.texts) << c.pLo << ".." << c.pHi;
  }
}

// For every input point, the decimated curve must reach its Y within one bin of its X: what the
// eye would see of the full curve is kept.
void ExpectEnvelopeKept(const std::vector<double>& x, const std::vector<double>& y, const DecimatedSeries& d,
                        double binWidth) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    double lo = kNull, hi = -kNull;
    for (std::size_t j = 0; j < d.x.size(); ++j) {
      // A decimated point counts if it lies within two bin widths of the input X. Null output
      // points are skipped.
      if (IsNullValue(d.y[j]) || std::fabs(d.x[j] - x[i]) > 2 * binWidth) continue;
      lo = std::min(lo, d.y[j]);
      hi = std::max(hi, d.y[j]);
    }
    ASSERT_LE(lo, y[i]) << "point " << i;
    ASSERT_GE(hi, y[i]) << "point " << i;
  }
}

TEST(DisplayDecimation, KeepsEveryPeakWithinTheBudget) {
  // A budget of 3000 for 4000 points forces decimation. The fixed seed makes the noise repeatable.
  constexpr std::size_t kMax = 3000;
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 1);
  for (std::size_t spikeAt :
       {std::size_t{0}, std::size_t{1}, std::size_t{1999}, std::size_t{3998}, std::size_t{3999}}) {
    SCOPED_TRACE(testing::Message() << "spike at " << spikeAt);
    std::vector<double> x(4000), y(4000);
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = 0.25 * static_cast<double>(i);
      y[i] = std::sin(static_cast<double>(i) * 0.01) + 0.1 * noise(rng);
    }
    y[spikeAt] = 100.0;
    y[(spikeAt + 700) % 4000] = -100.0;
    const DecimatedSeries d = DecimateForDisplay(x, y, kMax);
    ASSERT_EQ(d.x.size(), d.y.size());
    EXPECT_LE(d.x.size(), kMax - 1);
    EXPECT_GT(d.x.size(), kMax / 2);
    // This gives 999.75 of X over kMax/2 - 1 = 1499 bins, about 0.667 per bin.
    const double binWidth = (x.back() - x.front()) / (kMax / 2 - 1);
    ExpectEnvelopeKept(x, y, d, binWidth);
    // The spikes appear with their own X, and X never runs backwards.
    bool up = false, down = false;
    for (std::size_t j = 0; j < d.x.size(); ++j) {
      // Both Y and X must match exactly, so the spike must be an original sample, not one that was
      // moved or averaged.
      up |= d.y[j] == 100.0 && d.x[j] == x[spikeAt];
      down |= d.y[j] == -100.0 && d.x[j] == x[(spikeAt + 700) % 4000];
      if (j > 0) {
        EXPECT_LE(d.x[j - 1], d.x[j]);
      }
    }
    EXPECT_TRUE(up);
    EXPECT_TRUE(down);
  }
}

TEST(DisplayDecimation, NullsAndHolesStayGaps) {
  std::vector<double> x(4000), y(4000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A hole of a tenth of the range without points, and one null sample.
    x[i] = static_cast<double>(i) + (i >= 2000 ? 400.0 : 0.0);
    y[i] = 1.0;
  }
  y[1000] = kNull;
  const DecimatedSeries d = DecimateForDisplay(x, y, 1000);
  // Finds a null output point whose nearest real neighbours lie on either side of "where". The
  // extra 410 lets that pair span the 401-wide hole.
  auto nullNear = [&](double where, double within) {
    for (std::size_t j = 0; j + 1 < d.x.size(); ++j) {
      if (!IsNullValue(d.y[j])) continue;
      // A null pair sits between real points on either side of where.
      double before = -kNull, after = kNull;
      for (std::size_t k = 0; k < d.x.size(); ++k) {
        if (IsNullValue(d.y[k])) continue;
        if (k < j) before = d.x[k];
        if (k > j && after == kNull) after = d.x[k];
      }
      if (before <= where + within && after >= where - within && after - before <= 2 * within + 410)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(nullNear(1000, 10));
  EXPECT_TRUE(nullNear(2200, 10));
  // Points that fit are passed unchanged.
  const DecimatedSeries same = DecimateForDisplay(std::span(x).first(10), std::span(y).first(10), 3000);
  EXPECT_EQ(same.x, std::vector<double>(x.begin(), x.begin() + 10));
}

}  // namespace
}  // namespace vesk
