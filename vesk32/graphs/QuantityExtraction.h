#pragma once
// Which value of a curve a graph axis shows, and the extraction of that value as display numbers.
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace vesk {

enum class PlotQuantity { Baseline = 0, Magnitude = 1, Phase = 2, Real = 3, Imaginary = 4 };

// "Baseline", "Magnitude", ... as the selection lists show them.
std::string_view PlotQuantityText(PlotQuantity quantity);
// A list text back to its code: the first of "Magnitude", "Phase", "Real", "Imaginary" found in it,
// anything else Baseline.
PlotQuantity PlotQuantityFromText(std::string_view text);

// The arrays of one curve as stored (base units, float), with their display scales. An empty
// xDouble means the curve has no time stamps; an empty phase means it has no phase.
struct CurveValues {
  std::span<const float> x;
  double xScale = 1.0;
  std::span<const double> xDouble;
  std::span<const float> magnitude;
  double magnitudeScale = 1.0;
  std::span<const float> phase;
  double phaseScale = 1.0;
};

inline constexpr double kDegreesPerRadian = 57.29577951;

// The chosen quantity of every point in display units; null stays null.
std::vector<double> ExtractQuantity(const CurveValues& curve, PlotQuantity quantity);

struct ValueRange {
  double min = static_cast<double>(std::numeric_limits<float>::max());
  double max = -static_cast<double>(std::numeric_limits<float>::max());
  bool Empty() const { return min > max; }
};

// Smallest and largest value that is not null.
ValueRange RangeOf(std::span<const double> values);

// Seconds since 1970 as days since 1899-12-30, the unit of date axes; a zero time is null.
double SecondsToDateDays(double seconds);
double DateDaysToSeconds(double days);

}  // namespace vesk
