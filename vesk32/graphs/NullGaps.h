#pragma once
// Breaks in time-stamped curves: a null point where the time step jumps.
#include <cstddef>
#include <span>
#include <vector>

namespace vesk {

struct GappedSeries {
  std::vector<double> x;
  std::vector<double> y;
  std::size_t gapCount = 0;
};

// Number of null points InsertNullGaps would add (the extra points a chart must hold).
std::size_t CountNullGaps(std::span<const double> x);

// A gap is a step to the next time of at least twice the reference step; one null point is
// inserted halfway across it. The reference starts as the first step, becomes half the gap after
// a gap and follows every other step longer than 1e-8. Scanning stops at the first null time.
GappedSeries InsertNullGaps(std::span<const double> x, std::span<const double> y);

}  // namespace vesk
