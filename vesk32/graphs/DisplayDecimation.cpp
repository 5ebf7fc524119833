/*
 * Thins a long X/Y series for drawing to fewer than maximum points. It splits the X range of the
 * non-null points into equal-width bins and keeps, for each bin, the points with the lowest and
 * highest Y in X order. A bin that saw a null point, or no value at all, becomes two null points,
 * so a gap stays a gap. A series of maximum points or fewer is copied unchanged.
 */
#include "vesk32/graphs/DisplayDecimation.h"

#include <algorithm>

#include "vesk32/graphs/NullValue.h"

namespace vesk {

DecimatedSeries DecimateForDisplay(std::span<const double> x, std::span<const double> y,
                                   std::size_t maximum) {
  DecimatedSeries out;
  const std::size_t n = std::min(x.size(), y.size());
  if (n <= maximum) {
    out.x.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    out.y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
  }
  // With more points than maximum and a maximum below 2, the result is empty.
  if (maximum < 2) return out;

  double xMin = kNullValue;
  double xMax = -kNullValue;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsNullValue(x[i]) || IsNullValue(y[i])) continue;
    xMin = std::min(xMin, x[i]);
    xMax = std::max(xMax, x[i]);
  }
  // Output is held to maximum − 1 points at two per bin. For maximum 1000: limit 999, bins 499, at
  // most 998 points.
  const std::size_t limit = maximum - 1;
  const std::size_t bins = std::max<std::size_t>(1, maximum / 2 - 1);
  // The width is zero when every non-null X is equal or no point is non-null; no bin then closes
  // in the loop, and everything collects in one bin closed at the end.
  const double width = xMax > xMin ? (xMax - xMin) / static_cast<double>(bins) : 0.0;
  out.x.reserve(limit);
  out.y.reserve(limit);

  struct Bin {
    bool hasValue = false;
    bool hasNull = false;
    double loX = 0, loY = 0, hiX = 0, hiY = 0;
  } bin;
  auto write = [&](double px, double py) {
    out.x.push_back(px);
    out.y.push_back(py);
  };
  auto close = [&] {
    // A close that would pass the limit is refused, and the caller returns the points written so
    // far.
    if (out.x.size() + 2 > limit) return false;
    if (bin.hasNull || !bin.hasValue) {
      write(kNullValue, kNullValue);
      write(kNullValue, kNullValue);
    } else if (bin.loX <= bin.hiX) {
      write(bin.loX, bin.loY);
      write(bin.hiX, bin.hiY);
    } else {
      write(bin.hiX, bin.hiY);
      write(bin.loX, bin.loY);
    }
    bin = Bin{};
    return true;
  };

  std::size_t k = 0;
  double edge = xMin + width;
  for (std::size_t i = 0; i < n; ++i) {
    const double px = x[i];
    const double py = y[i];
    if (IsNullValue(px) || IsNullValue(py)) {
      bin.hasNull = true;
      // A null Y with a real X still moves the edges; a null X skips the edge test, because it has
      // no position.
      if (IsNullValue(px)) continue;
    } else if (!bin.hasValue) {
      bin.hasValue = true;
      bin.loX = bin.hiX = px;
      bin.loY = bin.hiY = py;
    } else {
      if (py < bin.loY) bin.loY = py, bin.loX = px;
      if (py > bin.hiY) bin.hiY = py, bin.hiX = px;
    }
    if (width <= 0) continue;
    // A point past several edges closes its own bin and leaves the skipped ones empty (nulls).
    while (k < bins && px >= edge) {
      if (!close()) return out;
      ++k;
      edge = xMin + width * static_cast<double>(k + 1);
    }
  }
  // The last bin's edge lies at the largest X only up to rounding: write what it still holds,
  // or the final peaks would be dropped.
  if (bin.hasValue || bin.hasNull) close();
  return out;
}

}  // namespace vesk
