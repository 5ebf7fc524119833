#pragma once
// The value that marks a point a curve does not have: graphs draw it as a gap.
#include <cmath>
#include <limits>

namespace vesk {

// 3.4028235e38 as stored in the float arrays of curves: exactly the largest float, which as a
// double is a little below the decimal literal, so compare against the float value.
inline constexpr double kNullValue = static_cast<double>(std::numeric_limits<float>::max());

// NaN counts as null too, so that a bad sample breaks the line instead of drawing garbage.
inline bool IsNullValue(double v) { return v >= kNullValue || std::isnan(v); }

}  // namespace vesk
