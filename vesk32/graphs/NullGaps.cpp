/*
 * Finds gaps in a time series with ScanGaps. The counter and the inserter share it, so
 * CountNullGaps always equals the gapCount that InsertNullGaps reports. The inserter builds a copy
 * with one null y at the midpoint of each gap.
 */
#include "vesk32/graphs/NullGaps.h"

#include <algorithm>

#include "vesk32/graphs/NullValue.h"

namespace vesk {
namespace {

// Calls onGap(i) for every i whose step to i + 1 is a gap.
template <typename OnGap>
void ScanGaps(std::span<const double> x, OnGap onGap) {
  // Fewer than three times give no gaps, and a null among the first two leaves no reference step.
  if (x.size() < 3) return;
  if (IsNullValue(x[0]) || IsNullValue(x[1])) return;
  double reference = x[1] - x[0];
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    if (IsNullValue(x[i]) || IsNullValue(x[i + 1])) return;
    const double step = x[i + 1] - x[i];
    // For times 0, 1, 2, 5 the step 3 is at least 2×1, so there is a gap after index 2 with a null
    // at x 3.5, and the reference becomes 1.5.
    if (step >= 2.0 * reference) {
      onGap(i);
      reference = step / 2.0;
    } else if (step > 1e-8) {
      reference = step;
    }
  }
}

}  // namespace

std::size_t CountNullGaps(std::span<const double> x) {
  std::size_t count = 0;
  ScanGaps(x, [&](std::size_t) { ++count; });
  return count;
}

GappedSeries InsertNullGaps(std::span<const double> x, std::span<const double> y) {
  GappedSeries out;
  // x or y values beyond the shorter length are dropped.
  const std::size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  out.x.reserve(n + 16);
  out.y.reserve(n + 16);
  std::size_t next = 0;  // first point not yet copied
  ScanGaps(x, [&](std::size_t i) {
    for (; next <= i; ++next) {
      out.x.push_back(x[next]);
      out.y.push_back(y[next]);
    }
    out.x.push_back((x[i] + x[i + 1]) / 2.0);
    out.y.push_back(kNullValue);
    ++out.gapCount;
  });
  // Copies the remaining points, including those after a scan that stopped at a null time.
  for (; next < n; ++next) {
    out.x.push_back(x[next]);
    out.y.push_back(y[next]);
  }
  return out;
}

}  // namespace vesk
