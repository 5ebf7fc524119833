/*
 * Maps probabilities onto a normal-quantile axis. ProbabilityFactor decides whether data are
 * percent or fractions, NormalQuantile turns the scaled value into z, ProbabilityRange gives the
 * axis ends and ProbabilityGridLabels the percent grid, all in the same z units.
 */
#include "vesk32/graphs/ProbabilityScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/Numbers.h"
#include "vesk32/graphs/NullValue.h"

namespace vesk {

double NormalQuantile(double p) {
  // Written as a negated test so that NaN also gives NaN.
  if (!(p > 0.0 && p < 1.0)) return std::numeric_limits<double>::quiet_NaN();
  // Works on the lower tail and mirrors the sign, so p and 1 - p give z of equal size and opposite
  // sign.
  const double q = std::min(p, 1.0 - p);
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  const double z = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                           (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  return p < 0.5 ? -z : z;
}

double ProbabilityFactor(double dataMax) {
  // Example: a maximum of 95 gives 0.01, so 95 reads as 0.95; a maximum of 0.95 gives 1.
  return dataMax > 1.0 ? 0.01 : 1.0;
}

double ProbabilityToAxis(double value, double factor) {
  if (IsNullValue(value)) return kNullValue;
  const double z = NormalQuantile(value * factor);
  return std::isnan(z) ? kNullValue : z;
}

ProbabilityAxisRange ProbabilityRange(double lo, double hi, double factor) {
  static constexpr double kEdge = 1e-5;
  // A NaN end becomes 0.5, that is z = 0, before clamping.
  auto clampP = [](double p) { return std::clamp(std::isnan(p) ? 0.5 : p, kEdge, 1.0 - kEdge); };
  double pLo = clampP(lo * factor);
  double pHi = clampP(hi * factor);
  if (pHi < pLo) std::swap(pLo, pHi);
  ProbabilityAxisRange r{NormalQuantile(pLo), NormalQuantile(pHi)};
  if (r.zMax <= r.zMin) {  // one probability only: show a little around it
    r.zMin -= 0.5;
    r.zMax += 0.5;
  }
  return r;
}

std::vector<ProbabilityLabel> ProbabilityGridLabels(double zMin, double zMax) {
  constexpr std::array<double, 14> percents{0.1, 0.5, 1, 5, 10, 30, 50, 70, 90, 95, 98, 99, 99.8, 99.99};
  std::vector<ProbabilityLabel> out;
  for (double percent : percents) {
    const double z = NormalQuantile(percent * 0.01);
    // Lines whose z falls on or outside either end are left out.
    if (!(z > zMin && z < zMax)) continue;
    out.push_back({z, percent, FormatGeneral(percent)});  // "0.1" ... "99.99": never an exponent
  }
  return out;
}

}  // namespace vesk
