#include "vesk32/readers/HarmonicCurves.h"

#include <cmath>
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

float AngleOf(std::complex<double> z) {
  return z == std::complex<double>() ? 0.0f : float(std::arg(z));
}

}  // namespace

void CombineGroups(std::span<const ComplexValues> groups, SourceMode mode,
                   std::optional<std::size_t> averageAt, std::span<float> magnitude, std::span<float> angle) {
  const std::size_t n = std::min(magnitude.size(), angle.size());
  auto at = [](const ComplexValues& g, std::size_t f) {
    return f < g.size() ? g[f] : std::complex<double>();
  };
  for (std::size_t f = 0; f < n; ++f) {
    switch (mode) {
      case SourceMode::Individual: {
        const std::complex<double> z = groups.empty() ? std::complex<double>() : at(groups[0], f);
        magnitude[f] = float(std::abs(z));
        angle[f] = AngleOf(z);
        break;
      }
      case SourceMode::Sum: {
        std::complex<double> z;
        for (const ComplexValues& g : groups) z += at(g, f);
        magnitude[f] = float(std::abs(z));
        angle[f] = AngleOf(z);
        break;
      }
      case SourceMode::Rss: {
        double sum = 0.0;
        if (averageAt && *averageAt == f) {
          for (const ComplexValues& g : groups) sum += std::abs(at(g, f));
          magnitude[f] = groups.empty() ? 0.0f : float(sum / double(groups.size()));
        } else {
          for (const ComplexValues& g : groups) sum += std::norm(at(g, f));
          magnitude[f] = float(std::sqrt(sum));
        }
        angle[f] = 0.0f;
        break;
      }
    }
  }
}

}  // namespace vesk
