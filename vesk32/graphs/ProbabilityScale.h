#pragma once
// Normal-probability axes: quantiles of cumulative probabilities and the percent grid.
#include <string>
#include <vector>

namespace vesk {

// Standard normal quantile by the rational approximation with |error| < 4.5e-4. There is no
// quantile of 0 or 1 (it is infinite): those, and values outside 0..1, give NaN.
double NormalQuantile(double p);

// Probabilities above 1.0 are percent and are read as p * 0.01; a maximum of exactly 1.0 is read
// as fractions.
double ProbabilityFactor(double dataMax);

// The quantile of a value on a probability axis, null when the value is null or has no quantile.
double ProbabilityToAxis(double value, double factor);

struct ProbabilityAxisRange {
  double zMin = 0;
  double zMax = 0;
};
// Axis range in quantile units for data (or manual limits) lo..hi in percent or fractions. Ends
// at 0 or 100 % are pulled in to 0.001 % and 99.999 % so that the axis stays finite.
ProbabilityAxisRange ProbabilityRange(double lo, double hi, double factor);

struct ProbabilityLabel {
  double z = 0;
  double percent = 0;
  std::string text;  // "%G" of the percent
};

// Grid lines at 0.1, 0.5, 1, 5, 10, 30, 50, 70, 90, 95, 98, 99, 99.8 and 99.99 % whose quantile lies
// strictly inside zMin..zMax.
std::vector<ProbabilityLabel> ProbabilityGridLabels(double zMin, double zMax);

}  // namespace vesk
