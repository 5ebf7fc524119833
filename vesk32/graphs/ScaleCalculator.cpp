/*
 * Turns a data range into an axis range and grid step. Compute checks date before log and sends
 * everything else to Linear. Linear aims at about six divisions, using a mantissa from a table
 * times a power of ten. Log snaps both ends to whole decades. Date rounds to whole minutes and
 * looks the step up in span tables for minutes, hours or days.
 */
#include "vesk32/graphs/ScaleCalculator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk {
namespace {

// A step mantissa and the number of minor intervals drawn within one step of that size.
struct Mantissa {
  double value;
  int minorTics;
};

// Both tables must stay in ascending value order, since choose takes the first entry at or above
// the ratio.
constexpr std::array<Mantissa, 4> kDecimal{{{1, 10}, {2, 2}, {5, 5}, {10, 5}}};
constexpr std::array<Mantissa, 7> kHarmonic{{{1, 10}, {1.2, 4}, {2, 5}, {2.4, 4}, {3, 3}, {6, 3}, {10, 10}}};

// Relative slack so that a range computed in float (600.00006) does not jump a whole step.
constexpr double kSlack = 1e-6;

struct SpanStep {
  double span;
  double step;
};

// Each entry gives a span and the step used up to that span, both in the table's own unit:
// minutes, hours or days.
constexpr std::array<SpanStep, 7> kMinuteSteps{
    {{5, 1}, {10, 2}, {30, 5}, {60, 10}, {120, 30}, {180, 30}, {240, 60}}};
constexpr std::array<SpanStep, 11> kHourSteps{{{4, 1},
                                               {6, 1},
                                               {8, 2},
                                               {10, 2},
                                               {12, 2},
                                               {14, 2},
                                               {16, 4},
                                               {20, 4},
                                               {24, 4},
                                               {36, 6},
                                               {48, 12}}};
constexpr std::array<SpanStep, 38> kDaySteps{
    {{3, 1},      {4, 1},      {6, 1},      {7, 1},      {10, 2},     {14, 2},     {16, 4},
     {21, 7},     {24, 4},     {28, 7},     {35, 7},     {42, 7},     {49, 7},     {56, 14},
     {70, 14},    {84, 21},    {105, 21},   {140, 28},   {175, 35},   {240, 42},   {360, 90},
     {540, 90},   {720, 120},  {1080, 180}, {1350, 270}, {1461, 365}, {1825, 365}, {2190, 365},
     {2920, 730}, {3650, 730}, {4380, 730}, {5475, 1095}, {6570, 1095}, {7300, 1460}, {8760, 3650},
     {10950, 3650}, {14600, 3650}, {18250, 3650}}};

// Returns the step of the first entry whose span is at least `span`, and the last entry's step
// beyond the table. E.g. 7 in kMinuteSteps gives 2, from the {10, 2} entry.
template <std::size_t N>
double StepFor(const std::array<SpanStep, N>& table, double span) {
  for (const SpanStep& entry : table) {
    if (span <= entry.span) return entry.step;
  }
  return table.back().step;
}

}  // namespace

AxisScale ScaleCalculator::Compute(const ScaleRequest& request) const {
  if (request.date) return Date(request.dataMin, request.dataMax);
  if (request.log) return Log(request.dataMin, request.dataMax);
  return Linear(request.dataMin, request.dataMax, request.forceZero, request.forceSymmetric,
                request.harmonicGrid);
}

AxisScale ScaleCalculator::Linear(double lo, double hi, bool forceZero, bool forceSymmetric,
                                  bool harmonicGrid) {
  // A graph without data keeps its range markers at +/-3.4e38 (min above max): show 0 widened.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) lo = hi = 0.0;
  if (forceZero) {
    if (lo > 0) lo = 0;
    if (hi < 0) hi = 0;
  }
  if (forceSymmetric) {
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    lo = -m;
    hi = m;
  }
  // A zero-width range would make log10 below fail, so it is widened by 1% of the value, or to
  // ±0.01 at zero. E.g. 5..5 becomes 4.95..5.05.
  if (hi == lo) {
    if (lo == 0) {
      lo = -0.01;
      hi = 0.01;
    } else {
      // Widen outward whatever the sign, so that a negative constant keeps min < max.
      const double d = std::fabs(lo) * 0.01;
      lo -= d;
      hi += d;
    }
  }
  // Example: 0..37 gives raw 6.1667, power 1 and ratio 6.1667; the decimal table picks 10, so the
  // grid is 10, min 0, max 40, with 4 divisions.
  const double raw = (hi - lo) / 6.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double ratio = raw / power;
  AxisScale out;
  bool found = false;
  auto choose = [&](const auto& table) {
    for (const Mantissa& m : table) {
      if (ratio <= m.value * (1 + kSlack)) {
        out.mantissa = m.value;
        out.minorTics = m.minorTics;
        found = true;
        return;
      }
    }
  };
  if (harmonicGrid) {
    choose(kHarmonic);
  } else {
    choose(kDecimal);
  }
  if (!found) {  // ratio rounding past 10: next decade
    out.mantissa = 10;
    out.minorTics = harmonicGrid ? 10 : 5;
  }
  const double grid = out.mantissa * power;
  // kSlack nudges floor up and ceil down, so an end a hair off a grid line snaps onto that line
  // instead of adding a whole step.
  out.min = std::floor(lo / grid + kSlack) * grid;
  out.max = std::ceil(hi / grid - kSlack) * grid;
  // The 0.0001 keeps truncation from turning a quotient like 3.9999999 into 3; at least one
  // division is kept.
  out.divisions = static_cast<int>(std::fabs(out.max - out.min) / grid + 0.0001);
  if (out.divisions < 1) out.divisions = 1;
  // gridUnit is recomputed from the rounded ends, so it matches grid apart from rounding.
  out.gridUnit = (out.max - out.min) / out.divisions;
  return out;
}

AxisScale ScaleCalculator::Log(double lo, double hi) {
  // Zero (and, since no log exists for them, negative or missing) ends take small positive values.
  if (!(lo > 0) || !std::isfinite(lo)) lo = 0.0001;
  if (!(hi > 0) || !std::isfinite(hi)) hi = 0.001;
  if (hi < lo) hi = lo;
  // Example: 0.03..250 gives decades -2 and 3, so min 0.01, max 1000, and 5 divisions of one
  // decade each.
  const double firstDecade = std::floor(std::log10(lo) + kSlack);
  double lastDecade = std::ceil(std::log10(hi) - kSlack);
  // Equal decades still get one decade: 100..100 becomes 100..1000.
  if (lastDecade <= firstDecade) lastDecade = firstDecade + 1;
  AxisScale out;
  out.min = std::pow(10.0, firstDecade);
  out.max = std::pow(10.0, lastDecade);
  out.gridUnit = 1.0;
  out.minorTics = 10;
  out.divisions = static_cast<int>(lastDecade - firstDecade);
  return out;
}

AxisScale ScaleCalculator::Date(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) lo = hi = 0.0;
  AxisScale out;
  // Ends snap outward to whole minutes, and an empty span is widened to one minute so the step
  // lookup gets a positive span.
  out.min = std::floor(lo / 60.0) * 60.0;
  out.max = std::ceil(hi / 60.0) * 60.0;
  if (out.max == out.min) out.max += 60.0;
  const double seconds = out.max - out.min;
  const double minutes = seconds / 60.0;
  const double wholeDays = std::floor(seconds / 86400.0);
  double step = 0;
  // Spans up to 240 minutes use minute steps, then hour steps while under three whole days, else
  // day steps. E.g. a 90-minute span gives a 30-minute step and 3 divisions.
  if (minutes <= 240) {
    step = StepFor(kMinuteSteps, minutes) * 60.0;
  } else if (wholeDays < 3) {
    step = StepFor(kHourSteps, seconds / 3600.0) * 3600.0;
  } else {
    step = StepFor(kDaySteps, seconds / 86400.0) * 86400.0;
  }
  out.gridUnit = step;
  out.minorTics = 0;
  // divisions truncates, so a span that is not a whole multiple of the step leaves a part after
  // the last full division: 7 minutes with a 2-minute step gives 3.
  out.divisions = static_cast<int>(seconds / step + 0.0001);
  out.mantissa = 1;
  return out;
}

}  // namespace vesk
