#pragma once
// Cum Prob and Prob Dist of a sample of values (the peaks of a statistics curve): the
// samples enter as |v| / B, B the source's first per-unit base when it is enabled, else 1;
// the curves show them back in the source's quantity (x B).
//
//   auto prob = MakeCumulativeProbability(peaks, source);            // N points, 0 .. 100 %
//   auto hist = MakeProbabilityDistribution(peaks, source, 0.1);     // bins of 0.1 pu
#include <memory>
#include <span>

#include "vesk32/stack/StackObject.h"
#include "vesk32/stack/stats/HistogramStackObject.h"
#include "vesk32/stack/stats/ProbabilityStackObject.h"

namespace vesk {

// Prob Dist: the discretization increment of the histogram, in percent of the per-unit base.
struct ProbDistParams {
  double increment = 0.1;
};

// The divisor B of the samples: the effective value of the source's first base when enabled.
double SampleBase(const StackObject& source);

// N points: X_i = B x_i over the sorted x_i, Y_i = 100 i / (N - 1). X takes the unit of the
// source's first axis. Null after a message when there are no values.
std::unique_ptr<ProbabilityStackObject> MakeCumulativeProbability(std::span<const double> values,
                                                                  const StackObject& source);

// Bins of width `increment` (per unit) from 0 to the largest sample; above 300 bins the width
// becomes 0.5 % of the largest sample and there are 200. Y of each bin is the percentage of
// samples in it. Null after a message when there are no values.
std::unique_ptr<HistogramStackObject> MakeProbabilityDistribution(std::span<const double> values,
                                                                  const StackObject& source,
                                                                  double increment);

}  // namespace vesk
