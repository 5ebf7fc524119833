#pragma once
// Thinning a curve to a fixed number of display points without losing its peaks.
#include <cstddef>
#include <span>
#include <vector>

namespace vesk {

struct DecimatedSeries {
  std::vector<double> x;
  std::vector<double> y;
};

// Splits the X range of the points (null ones excluded) into maximum / 2 - 1 equal bins and writes
// each bin's smallest and largest Y with their X, the smaller X first; a bin holding a null, or
// nothing, writes two null points so the gap stays visible. At most maximum - 1 points are
// written (the caller fills the rest of its buffer with nulls). A curve that already fits is
// returned unchanged.
DecimatedSeries DecimateForDisplay(std::span<const double> x, std::span<const double> y,
                                   std::size_t maximum);

}  // namespace vesk
