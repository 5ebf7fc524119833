/*
 * Pure functions for one axis range. ZoomRange scales it about a point, PanRange shifts it by a
 * fraction of its width, and FollowPan gives the pan fraction that brings a point back into view.
 * Log axes are worked in log10 units and converted back by Drawable, which rejects results that
 * cannot be shown.
 */
#include "vesk32/graphs/ZoomMath.h"

#include <cmath>

namespace vesk {

namespace {

// lo and hi arrive in log10 units when log is set; pow can overflow to infinity or underflow to 0,
// which the checks below then reject.
std::optional<AxisRange> Drawable(double lo, double hi, bool log) {
  if (log) {
    lo = std::pow(10.0, lo);
    hi = std::pow(10.0, hi);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return std::nullopt;
  if (log && !(lo > 0)) return std::nullopt;
  return AxisRange{lo, hi};
}

}  // namespace

std::optional<AxisRange> ZoomRange(AxisRange r, double at, double factor, bool log) {
  if (!std::isfinite(factor) || !(factor > 0) || !std::isfinite(at)) return std::nullopt;
  if (log && !(r.min > 0 && r.max > 0 && at > 0)) return std::nullopt;
  const double lo = log ? std::log10(r.min) : r.min;
  const double hi = log ? std::log10(r.max) : r.max;
  const double c = log ? std::log10(at) : at;
  // Distances from c are scaled by factor, so c keeps its place on the axis. E.g. 0..10 at 2 with
  // factor 0.5 gives 1..6.
  return Drawable(c - (c - lo) * factor, c + (hi - c) * factor, log);
}

std::optional<AxisRange> PanRange(AxisRange r, double fraction, bool log) {
  if (!std::isfinite(fraction)) return std::nullopt;
  if (log && !(r.min > 0 && r.max > 0)) return std::nullopt;
  const double lo = log ? std::log10(r.min) : r.min;
  const double hi = log ? std::log10(r.max) : r.max;
  const double d = (hi - lo) * fraction;
  return Drawable(lo + d, hi + d, log);
}

std::optional<double> FollowPan(AxisRange r, double x, bool log, double margin) {
  if (!std::isfinite(x) || !std::isfinite(margin) || margin < 0 || margin >= 0.5) return std::nullopt;
  if (log && !(r.min > 0 && r.max > 0 && x > 0)) return std::nullopt;
  const double lo = log ? std::log10(r.min) : r.min;
  const double hi = log ? std::log10(r.max) : r.max;
  const double at = log ? std::log10(x) : x;
  const double width = hi - lo;
  if (!std::isfinite(width) || !(width > 0)) return std::nullopt;
  // Example: range 0..10, x = 12, margin 0.1 gives 0.3; PanRange then gives 3..13, with 12 one
  // tenth of the width inside the right edge.
  if (at > hi) return (at - hi) / width + margin;
  if (at < lo) return (at - lo) / width - margin;
  return std::nullopt;
}

}  // namespace vesk
