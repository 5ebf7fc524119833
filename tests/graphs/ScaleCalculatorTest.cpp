/*
 * Checks ScaleCalculator's axis scaling against expected results. Linear scales are compared with
 * fixed examples and with a seeded random sweep of ranges that must be covered by whole grid
 * steps. Log scales are checked for whole decades, and date scales against a table of spans and
 * grid steps. Each case passes a data range, plus force-zero, symmetric and harmonic flags for
 * linear axes, and compares the returned AxisScale's ends, grid unit, divisions and minor tics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "vesk32/graphs/ScaleCalculator.h"

namespace vesk {
namespace {

// Holds the input range and flags, then the expected min, max, grid unit and minor tic count.
struct LinearCase {
  double lo, hi;
  bool zero, symmetric, harmonic;
  double min, max, grid;
  int minorTics;
};

TEST(ScaleCalculator, LinearExamples) {
  // For example, 0..700 on a harmonic grid ends at 720 after six steps of 120, while a decimal
  // grid ends at 800 with steps of 200. A flat 50 widens by 0.5 to 49.5..50.5, then rounds out to
  // the 0.2 grid as 49.4..50.6. The symmetric -3..7 mirrors to ±7, then rounds out to ±10.
  const LinearCase cases[] = {
      // Harmonic grids land on multiples of 120 and 240 Hz where a decimal grid would not.
      {0, 700, false, false, true, 0, 720, 120, 4},
      {0, 700, false, false, false, 0, 800, 200, 2},
      {0, 1300, false, false, true, 0, 1440, 240, 4},
      {0, 1300, false, false, false, 0, 1500, 500, 5},
      {0, 1700, false, false, true, 0, 1800, 300, 3},
      {0, 600, false, false, false, 0, 600, 100, 10},
      {-1.3, 2.9, false, false, false, -2, 3, 1, 5},
      // Force zero pulls the near end to 0 from either side; symmetric mirrors the larger end.
      {5, 9, true, false, false, 0, 10, 2, 2},
      {-9, -5, true, false, false, -10, 0, 2, 2},
      {-3, 7, false, true, false, -10, 10, 5, 5},
      // A flat range is widened: by 0.01 at zero, else by 1 % of its magnitude.
      {0, 0, false, false, false, -0.01, 0.01, 0.005, 5},
      {50, 50, false, false, false, 49.4, 50.6, 0.2, 2},
  };
  for (const LinearCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " zero=" << c.zero
                                    << " sym=" << c.symmetric << " harm=" << c.harmonic);
    const AxisScale s = ScaleCalculator::Linear(c.lo, c.hi, c.zero, c.symmetric, c.harmonic);
    // Tolerances scale with the grid unit so that tiny and huge ranges are judged alike.
    EXPECT_NEAR(s.min, c.min, 1e-9 * std::fabs(c.grid));
    EXPECT_NEAR(s.max, c.max, 1e-9 * std::fabs(c.grid));
    EXPECT_NEAR(s.gridUnit, c.grid, 1e-9 * c.grid);
    EXPECT_EQ(s.minorTics, c.minorTics);
  }
}

TEST(ScaleCalculator, LinearAlwaysCoversDataWithWholeSteps) {
  // The fixed seed makes the 2000 ranges repeat on every run; they span magnitudes from 1e-6 to
  // 1e8 and take either sign.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> exponent(-6, 8);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    const double scale = std::pow(10.0, exponent(rng));
    double lo = unit(rng) * scale;
    double hi = unit(rng) * scale;
    if (lo > hi) std::swap(lo, hi);
    const bool harmonic = (i % 2) == 1;
    const AxisScale s = ScaleCalculator::Linear(lo, hi, false, false, harmonic);
    SCOPED_TRACE(testing::Message() << lo << ".." << hi << " harmonic=" << harmonic);
    ASSERT_LE(s.min, lo);
    ASSERT_GE(s.max, hi);
    // Six grid units are asked for; rounding the unit up and the ends out gives 3 to 14.
    ASSERT_GE(s.divisions, 3);
    ASSERT_LE(s.divisions, 14);
    // The span must be a whole number of grid units, and min must sit on a multiple of the grid
    // unit.
    const double steps = (s.max - s.min) / s.gridUnit;
    ASSERT_NEAR(steps, std::round(steps), 1e-6);
    const double units = s.min / s.gridUnit;
    ASSERT_NEAR(units, std::round(units), 1e-6 * std::max(1.0, std::fabs(units)));
  }
}

TEST(ScaleCalculator, NegativeFlatRangeAndEmptyGraphStayOrdered) {
  const AxisScale flat = ScaleCalculator::Linear(-5, -5, false, false, false);
  EXPECT_LT(flat.min, -5.0);
  EXPECT_GT(flat.max, -5.0);
  // A graph without data keeps its range markers inverted.
  const AxisScale empty = ScaleCalculator::Linear(3.4028235e38, -3.4028235e38, false, false, false);
  EXPECT_TRUE(std::isfinite(empty.min) && std::isfinite(empty.max));
  EXPECT_LT(empty.min, empty.max);
}

TEST(ScaleCalculator, LogDecades) {
  struct Case {
    double lo, hi, min, max;
    int decades;
  };
  // 3..2000 widens to whole decades 1..1e4, which is 4 decades. A low end of 0 or below is raised
  // to 1e-4, so 0..50 spans 1e-4..100, which is 6 decades. A flat 0.02 gets the single decade
  // 0.01..0.1.
  const Case cases[] = {
      {3, 2000, 1, 1e4, 4},     {10, 1000, 10, 1000, 2}, {0, 50, 1e-4, 100, 6},
      {0.02, 0.02, 0.01, 0.1, 1}, {0, 0, 1e-4, 1e-3, 1},  {-5, 10, 1e-4, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const AxisScale s = ScaleCalculator::Log(c.lo, c.hi);
    EXPECT_NEAR(s.min, c.min, c.min * 1e-12);
    EXPECT_NEAR(s.max, c.max, c.max * 1e-12);
    EXPECT_EQ(s.divisions, c.decades);
    EXPECT_EQ(s.minorTics, 10);
  }
}

TEST(ScaleCalculator, DateSteps) {
  const double t0 = 60.0 * 28333333;  // a whole minute in Nov 2023
  const double minute = 60, hour = 3600, day = 86400;
  struct Case {
    double span, step;
  };
  // Steps come from a fixed ladder: 200 days gets a step of 42 days and three years a step of 270
  // days.
  const Case cases[] = {
      {3 * minute, 1 * minute},  {7 * minute, 2 * minute}, {25 * minute, 5 * minute},
      {50 * minute, 10 * minute}, {100 * minute, 30 * minute}, {150 * minute, 30 * minute},
      {200 * minute, 60 * minute}, {5 * hour, 1 * hour},     {7 * hour, 2 * hour},
      {9 * hour, 2 * hour},       {30 * hour, 6 * hour},     {47 * hour, 12 * hour},
      {60 * hour, 12 * hour},     {4 * day, 1 * day},        {30 * day, 7 * day},
      {200 * day, 42 * day},      {3 * 365 * day, 270 * day}, {1460 * day, 365 * day}, {100 * 365 * day, 3650 * day},
  };
  ScaleCalculator calc;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "span " << c.span << " s");
    ScaleRequest request;
    request.date = true;
    request.dataMin = t0;
    request.dataMax = t0 + c.span;
    // With date set, Compute uses date steps, and ends already on whole minutes stay where they
    // are.
    const AxisScale s = calc.Compute(request);
    EXPECT_DOUBLE_EQ(s.gridUnit, c.step);
    EXPECT_DOUBLE_EQ(s.min, t0);
    EXPECT_DOUBLE_EQ(s.max, t0 + c.span);
  }
  // Ends round out to whole minutes; a single time gets one minute.
  const AxisScale rounded = ScaleCalculator::Date(t0 + 17, t0 + 185);
  // t0 + 17 rounds down to t0, and t0 + 185 rounds up to t0 + 240.
  EXPECT_DOUBLE_EQ(rounded.min, t0);
  EXPECT_DOUBLE_EQ(rounded.max, t0 + 240);
  const AxisScale single = ScaleCalculator::Date(t0, t0);
  // A single time is widened to a span of 60 s.
  EXPECT_DOUBLE_EQ(single.max - single.min, 60.0);
}

}  // namespace
}  // namespace vesk
