#pragma once
// The statistics the statistical curves show in their summaries (trends, probability and
// histogram curves): count, extremes, mean, spread and the middle value.
#include <cstddef>
#include <span>

#include "vesk32/stack/SummaryData.h"

namespace vesk {

struct SampleStatistics {
  std::size_t count = 0;
  double min = 0, max = 0, range = 0;
  double mean = 0;
  double variance = 0;  // (sum x^2 - n mean^2) / (n - 1); 0 for fewer than two values
  double stdDev = 0;    // sqrt(|variance|)
  double stdErr = 0;    // stdDev / sqrt(n)
  double median = 0;    // middle value, or the mean of the two middle values for even n
};

// Statistics of the values times `scale`; NaN values (missing samples) are left out. All
// figures are 0 when no value remains.
SampleStatistics ComputeStatistics(std::span<const float> values, double scale = 1.0);
SampleStatistics ComputeStatistics(std::span<const double> values, double scale = 1.0);
// The same for values sorted ascending, none of them NaN: read in place, the extremes and the
// middle taken by position (no copy, no selection).
SampleStatistics ComputeSortedStatistics(std::span<const double> sorted);

// Appends the nine rows "Samples:" .. "Mode   :" (label and value cells) from `firstRow` on,
// the count as " %u" (or, with countAsReal, " %lg" like the others) and the rest as " %lg".
void AddStatisticsRows(SummaryData& summary, const SampleStatistics& st, int firstRow = 0,
                       bool countAsReal = false);

}  // namespace vesk
