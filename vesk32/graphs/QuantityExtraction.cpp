/*
 * Turns the stored float arrays of one curve into display doubles for the chosen quantity, with
 * the list names mapping that quantity both ways. RangeOf then finds the extent of the extracted
 * values, and the date helpers convert between Unix seconds and date-axis days. The null value
 * passes through extraction unchanged and RangeOf skips it.
 */
#include "vesk32/graphs/QuantityExtraction.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vesk32/graphs/NullValue.h"

namespace vesk {

std::string_view PlotQuantityText(PlotQuantity quantity) {
  switch (quantity) {
    case PlotQuantity::Magnitude:
      return "Magnitude";
    case PlotQuantity::Phase:
      return "Phase";
    case PlotQuantity::Real:
      return "Real";
    case PlotQuantity::Imaginary:
      return "Imaginary";
    case PlotQuantity::Baseline:
      break;
  }
  return "Baseline";
}

PlotQuantity PlotQuantityFromText(std::string_view text) {
  constexpr std::array<PlotQuantity, 4> order{PlotQuantity::Magnitude, PlotQuantity::Phase,
                                              PlotQuantity::Real, PlotQuantity::Imaginary};
  // A substring match tried in this order, so the first name found anywhere wins: "Real Phase"
  // gives Phase.
  for (PlotQuantity q : order) {
    if (text.find(PlotQuantityText(q)) != std::string_view::npos) return q;
  }
  return PlotQuantity::Baseline;
}

std::vector<double> ExtractQuantity(const CurveValues& c, PlotQuantity quantity) {
  std::vector<double> out;
  if (quantity == PlotQuantity::Baseline) {
    // Time stamps come back as stored, without xScale; only the float x array is scaled.
    if (!c.xDouble.empty()) return {c.xDouble.begin(), c.xDouble.end()};
    out.reserve(c.x.size());
    for (float v : c.x) out.push_back(IsNullValue(v) ? kNullValue : v * c.xScale);
    return out;
  }
  // One output per magnitude; phase entries beyond the magnitudes are ignored.
  const std::size_t n = c.magnitude.size();
  out.resize(n, 0.0);
  // A phase array shorter than the magnitudes counts as no phase for the points it lacks.
  auto phaseAt = [&](std::size_t i, double* radians) {
    if (i >= c.phase.size() || IsNullValue(c.phase[i])) return false;
    *radians = c.phase[i] * c.phaseScale;
    return true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const float m = c.magnitude[i];
    if (IsNullValue(m)) {
      out[i] = kNullValue;
      continue;
    }
    const double mag = m * c.magnitudeScale;
    double ph = 0.0;
    const bool hasPhase = phaseAt(i, &ph);
    // A point without phase counts as purely real: Phase 0, Real = mag, Imaginary 0. Example: mag
    // 2 at π/2 radians gives Phase 90, Real about 0, Imaginary 2.
    switch (quantity) {
      case PlotQuantity::Magnitude:
        out[i] = mag;
        break;
      case PlotQuantity::Phase:
        out[i] = hasPhase ? ph * kDegreesPerRadian : 0.0;
        break;
      case PlotQuantity::Real:
        out[i] = hasPhase ? mag * std::cos(ph) : mag;
        break;
      case PlotQuantity::Imaginary:
        out[i] = hasPhase ? mag * std::sin(ph) : 0.0;
        break;
      case PlotQuantity::Baseline:
        break;
    }
  }
  return out;
}

ValueRange RangeOf(std::span<const double> values) {
  ValueRange r;
  for (double v : values) {
    // NaN and infinite values are skipped too; with nothing usable, min stays above max and
    // Empty() is true.
    if (IsNullValue(v) || !std::isfinite(v)) continue;
    r.min = std::min(r.min, v);
    r.max = std::max(r.max, v);
  }
  return r;
}

double SecondsToDateDays(double seconds) {
  // Exactly zero seconds counts as no time and becomes null. Example: 86400 s gives 1 + 25569 =
  // 25570 days.
  if (seconds == 0.0 || IsNullValue(seconds)) return kNullValue;
  return seconds / 86400.0 + 25569.0;
}

// The inverse for ordinary values: 25570 days gives 86400 s.
double DateDaysToSeconds(double days) { return (days - 25569.0) * 86400.0; }

}  // namespace vesk
