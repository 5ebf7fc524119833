#include "vesk32/readers/HarmonicCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace vesk {

std::optional<std::size_t> FundamentalIndex(std::span<const double> frequencies, double f0) {
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    if (frequencies[i] == f0) return i;
  std::optional<std::size_t> near;
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    if (frequencies[i] >= 0.999 * f0 && frequencies[i] <= 1.001 * f0) near = i;
  return near;
}

void ReplaceFundamental(std::span<ComplexValues> groups, std::size_t index, const FundamentalChoice& choice) {
  const std::complex<double> z = std::polar(choice.magnitude, choice.angleDegrees * std::numbers::pi / 180.0);
  for (ComplexValues& g : groups)
    if (index < g.size()) g[index] = z;
}

namespace {

// Magnitude and angle (radians; 0 for a zero value) of each value, to single precision. A 200 MB
// result file holds millions of values, and the library's hypot and atan2, exact to the last bit
// of a double and one call per value, were most of its load. Here atan runs on |t| <= tan(pi/8)
// as a series cut where its error (< 5e-10) is far below a float's step, without branches so the
// loop runs several values at a time; zeros, infinities and NaNs are then done one by one.
// `bytes` holds n pairs (real, imaginary) of doubles, in the machine's order, at any alignment.
void PolarOf(const std::uint8_t* bytes, std::size_t n, float* magnitude, float* angle) {
  auto at = [bytes](std::size_t k) {
    double v;
    std::memcpy(&v, bytes + 8 * k, 8);
    return v;
  };
  constexpr double kPi = std::numbers::pi;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = at(2 * i), y = at(2 * i + 1);
    // In double the squares cannot lose a magnitude a float can hold.
    magnitude[i] = float(std::sqrt(x * x + y * y));
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool steep = ay > ax;
    const double lo = steep ? ax : ay, hi = steep ? ay : ax;
    // t = lo / hi in [0, tan(pi/8)], or (lo/hi - 1) / (lo/hi + 1) above it: one division either
    // way. NaN for a zero value.
    const bool upper = lo > 0.41421356237309503 * hi;
    const double t = (upper ? lo - hi : lo) / (upper ? lo + hi : hi);
    const double s = t * t;
    // atan(t) = t (1 - s/3 + s^2/5 - ... - s^9/19), in pairs of terms so the steps do not all
    // wait for each other.
    const double s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    const double p01 = 1.0 - s * (1.0 / 3), p23 = 1.0 / 5 - s * (1.0 / 7), p45 = 1.0 / 9 - s * (1.0 / 11),
                 p67 = 1.0 / 13 - s * (1.0 / 15), p89 = 1.0 / 17 - s * (1.0 / 19);
    const double q = (p01 + s2 * p23) + s4 * (p45 + s2 * p67) + s8 * p89;
    double r = t * q + (upper ? kPi / 4 : 0.0);
    r = steep ? kPi / 2 - r : r;
    r = x < 0.0 ? kPi - r : r;
    angle[i] = float(std::copysign(r, y));
  }
  for (std::size_t i = 0; i < n; ++i)
    if (std::isnan(angle[i])) {
      const double x = at(2 * i), y = at(2 * i + 1);
      angle[i] = x == 0.0 && y == 0.0 ? 0.0f : float(std::atan2(y, x));
    }
}

}  // namespace

void PolarOfPairs(std::span<const std::uint8_t> pairs, std::span<float> magnitude, std::span<float> angle) {
  const std::size_t n = std::min({pairs.size() / 16, magnitude.size(), angle.size()});
  PolarOf(pairs.data(), n, magnitude.data(), angle.data());
}

void MinMaxOf(std::span<const float> values, float& min, float& max) {
  // Eight running minima and maxima side by side (a NaN compares false both ways: skipped), so
  // the loop keeps a whole vector of them; then the eight are folded.
  constexpr std::size_t kLanes = 8;
  float lo[kLanes], hi[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) {
    lo[k] = std::numeric_limits<float>::infinity();
    hi[k] = -lo[k];
  }
  const std::size_t n = values.size(), whole = n - n % kLanes;
  const float* v = values.data();
  for (std::size_t i = 0; i < whole; i += kLanes)
    for (std::size_t k = 0; k < kLanes; ++k) {
      lo[k] = v[i + k] < lo[k] ? v[i + k] : lo[k];
      hi[k] = v[i + k] > hi[k] ? v[i + k] : hi[k];
    }
  for (std::size_t i = whole; i < n; ++i) {
    lo[0] = v[i] < lo[0] ? v[i] : lo[0];
    hi[0] = v[i] > hi[0] ? v[i] : hi[0];
  }
  for (std::size_t k = 1; k < kLanes; ++k) {
    lo[0] = lo[k] < lo[0] ? lo[k] : lo[0];
    hi[0] = hi[k] > hi[0] ? hi[k] : hi[0];
  }
  const bool any = lo[0] <= hi[0];
  min = any ? lo[0] : 0.0f;
  max = any ? hi[0] : 0.0f;
}

void CombineGroups(std::span<const ComplexValues> groups, SourceMode mode,
                   std::optional<std::size_t> averageAt, std::span<float> magnitude, std::span<float> angle) {
  const std::size_t n = std::min(magnitude.size(), angle.size());
  auto at = [](const ComplexValues& g, std::size_t f) {
    return f < g.size() ? g[f] : std::complex<double>();
  };
  if (mode == SourceMode::Individual && !groups.empty() && groups[0].size() >= n) {
    PolarOf(reinterpret_cast<const std::uint8_t*>(groups[0].data()), n, magnitude.data(), angle.data());
    return;
  }
  if (mode != SourceMode::Rss) {
    // The first group alone (shorter than the output), or the sum of the groups.
    ComplexValues z(n);
    const std::size_t used =
        mode == SourceMode::Individual ? std::min<std::size_t>(groups.size(), 1) : groups.size();
    for (std::size_t g = 0; g < used; ++g)
      for (std::size_t f = 0; f < std::min(n, groups[g].size()); ++f) z[f] += groups[g][f];
    PolarOf(reinterpret_cast<const std::uint8_t*>(z.data()), n, magnitude.data(), angle.data());
    return;
  }
  for (std::size_t f = 0; f < n; ++f) {
    double sum = 0.0;
    if (averageAt && *averageAt == f) {
      for (const ComplexValues& g : groups) sum += std::abs(at(g, f));
      magnitude[f] = groups.empty() ? 0.0f : float(sum / double(groups.size()));
    } else {
      for (const ComplexValues& g : groups) sum += std::norm(at(g, f));
      magnitude[f] = float(std::sqrt(sum));
    }
    angle[f] = 0.0f;
  }
}

}  // namespace vesk
