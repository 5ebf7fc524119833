/*
 * Builds the readout texts of graph cursors and the mouse pointer. Point, Cursors and Pointer
 * assemble lines from X and Y, which format a value through Value by its unit's kind and add a
 * harmonic order or a percent of the fundamental when the curve gives those. Cursors also
 * subtracts the two cursor positions when their units share a base, shows time and frequency
 * differences with metric prefixes through Prefixed, and adds the reciprocal. Values that are not
 * finite or reach the null limit read "none".
 */
#include "vesk32/graphs/ReadoutFormat.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/DateTimeText.h"
#include "base/Numbers.h"

namespace vesk {
namespace {

// Values at or beyond this are the graphs' null value (a gap), not a reading.
constexpr double kNullLimit = 3.0e38;

bool Readable(double v) {
  // One test rejects NaN, infinity and the null value together.
  return std::isfinite(v) && std::fabs(v) < kNullLimit;
}

double Factor(const ReadoutUnit& u) {
  // A zero or non-finite factor counts as 1, which also keeps Difference from dividing by zero.
  return u.toBase != 0 && std::isfinite(u.toBase) ? u.toBase : 1.0;
}

// Days since 1899-12-30 as date and time to the millisecond, in the program's date style.
std::string DateText(double days) {
  // Back to seconds since 1970; beyond 1e13 s, or when the civil conversion fails, the plain day
  // number is shown instead.
  double secs = (days - 25569.0) * 86400.0;
  CivilDateTime t;
  if (!std::isfinite(secs) || std::fabs(secs) > 1e13) return ReadoutFormat::Number(days);
  // Rounded to the millisecond, the precision the text asks for with its three fractional digits.
  secs = std::round(secs * 1000.0) / 1000.0;
  if (!CivilFromUnixSeconds(secs, t)) return ReadoutFormat::Number(days);
  return DisplayDateTime(t, FormatDateTime(t, DateStyle::Iso, 3), 3);
}

double Percentile(double quantile) {
  // Cumulative normal probability of a quantile, in percent: z 0 gives 50, z 1.645 gives about 95.
  return 50.0 * std::erfc(-quantile / std::sqrt(2.0));
}

// "1:30:00" or "2 d 01:30:00" for a duration of a minute or more.
std::string Clock(double seconds) {
  // Whole seconds only, with the sign printed apart; above 1e12 s the text is empty. Example: 5400
  // gives "1:30:00", and 178200 gives 2 days and 5400 s, "2 d 01:30:00".
  const double whole = std::round(std::fabs(seconds));
  if (whole > 1e12) return {};
  auto total = static_cast<std::int64_t>(whole);
  const std::int64_t days = total / 86400;
  total %= 86400;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string s = seconds < 0 ? "-" : "";
  if (days > 0)
    s += std::to_string(days) + " d " + two(total / 3600);
  else
    s += std::to_string(total / 3600);
  return s + ":" + two(total % 3600 / 60) + ":" + two(total % 60);
}

// The difference of two values of one axis in `a`'s display unit, when they can be subtracted.
std::optional<double> Difference(double va, const ReadoutUnit& a, double vb, const ReadoutUnit& b) {
  // Units must share a base, or, with no base, have the same text. Example: 500 in ms (toBase
  // 0.001) and 2 in s (toBase 1) give (2 - 0.5) / 0.001 = 1500 ms.
  if (a.base != b.base || (a.base.empty() && a.text != b.text)) return std::nullopt;
  if (!Readable(va) || !Readable(vb)) return std::nullopt;
  return (vb * Factor(b) - va * Factor(a)) / Factor(a);
}

}  // namespace

ReadoutUnit ReadoutUnit::Of(std::string text, ReadoutKind kind, double toBase, std::string base) {
  ReadoutUnit u;
  u.text = std::move(text);
  u.kind = kind;
  u.toBase = toBase;
  u.base = std::move(base);
  return u;
}

std::string ReadoutFormat::Number(double v, int digits) {
  if (!Readable(v)) return "none";
  std::string s = FormatGeneral(v, digits);
  // A tiny negative value can print as "-0"; it reads as plain "0".
  if (s == "-0") s = "0";
  return s;
}

std::string ReadoutFormat::Value(double v, const ReadoutUnit& unit) {
  if (!Readable(v)) return "none";
  switch (unit.kind) {
    case ReadoutKind::Date:
      return DateText(v);
    // Probability axes hold quantiles, so the value goes back to a percent before printing.
    case ReadoutKind::Probability:
      return Number(Percentile(v)) + " %";
    default:
      return unit.text.empty() ? Number(v) : Number(v) + " " + unit.text;
  }
}

std::string ReadoutFormat::Prefixed(double v, const std::string& base) {
  if (!Readable(v)) return "none";
  // Rounded first, so that 0.9999999 s reads "1 s" rather than "1000 ms".
  const double r = ParseDouble(FormatGeneral(v, kDigits)).value_or(v);
  const double a = std::fabs(r);
  struct Step {
    double size;
    const char* prefix;
  };
  // Below a second, the largest prefix that keeps the number at least 1 is used, with nano as the
  // last step; hertz do the same from giga down to no prefix. Examples: 0.0025 s gives "2.5 ms",
  // 1500 Hz gives "1.5 kHz", 90 s gives "90 s (0:01:30)".
  static constexpr Step kSmall[] = {{1, ""}, {1e-3, "m"}, {1e-6, "\u00B5"}, {1e-9, "n"}};
  static constexpr Step kLarge[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}};
  if (a == 0) return "0 " + base;
  if (base == "s") {
    // Long durations stay in seconds (an hour in ks helps nobody) with a clock beside them.
    if (a >= 1) return Number(r) + " s" + (a >= 60 ? " (" + Clock(r) + ")" : std::string());
    for (const Step& s : kSmall)
      if (a >= s.size || s.size == 1e-9) return Number(r / s.size) + " " + s.prefix + base;
  }
  if (base == "Hz") {
    for (const Step& s : kLarge)
      if (a >= s.size || s.size == 1) return Number(r / s.size) + " " + s.prefix + base;
  }
  // Any other base is printed without a prefix.
  return base.empty() ? Number(r) : Number(r) + " " + base;
}

std::optional<double> ReadoutFormat::HarmonicOrder(double x, const ReadoutCurve& curve) {
  // Only frequency axes with a positive fundamental have an order; the negated test also rejects a
  // NaN fundamental.
  if (curve.x.kind != ReadoutKind::Frequency || !(curve.fundamental > 0) || !Readable(x)) return std::nullopt;
  return x / curve.fundamental;
}

std::optional<double> ReadoutFormat::PercentOfFundamental(double y, const ReadoutCurve& curve) {
  if (!(curve.fundamentalMagnitude > 0) || !Readable(y)) return std::nullopt;
  return 100.0 * y / curve.fundamentalMagnitude;
}

std::string ReadoutFormat::X(double x, const ReadoutCurve& curve) {
  std::string s = Value(x, curve.x);
  if (std::optional<double> h = HarmonicOrder(x, curve)) {
    // Whole orders read as such; between harmonics two decimals tell how far off a bin is.
    const double whole = std::round(*h);
    s += " (order " + (std::fabs(*h - whole) < 0.005 ? Number(whole) : FormatFixed(*h, 2)) + ")";
  }
  return s;
}

std::string ReadoutFormat::Y(double y, const ReadoutCurve& curve) {
  std::string s = Value(y, curve.y);
  if (std::optional<double> p = PercentOfFundamental(y, curve))
    s += " (" + Number(*p, 4) + " % of fundamental)";
  return s;
}

std::string ReadoutFormat::Point(const ReadoutCurve& curve, double x, double y) {
  return (curve.name.empty() ? std::string() : curve.name + ": ") + X(x, curve) + ", " + Y(y, curve);
}

std::string ReadoutFormat::Cursors(const ReadoutPoint& a, const ReadoutPoint& b) {
  static const ReadoutCurve kNone;
  // A missing cursor binds to an empty static curve, so ca and cb always refer to a curve.
  const ReadoutCurve& ca = a.curve ? *a.curve : kNone;
  const ReadoutCurve& cb = b.curve ? *b.curve : kNone;
  std::string s;
  auto cursor = [&s](const char* label, const ReadoutCurve& c, double x, double y) {
    if (!s.empty()) s += "    ";
    s += label;
    // "A (Va)", but "A (Va)(V)" for a name of several parts, which are in brackets already.
    if (!c.name.empty()) s += c.name.front() == '(' ? " " + c.name : " (" + c.name + ")";
    s += ": " + X(x, c) + ", " + Y(y, c);
  };
  if (a.curve) cursor("A", ca, a.x, a.y);
  if (b.curve) cursor("B", cb, b.x, b.y);
  // Differences need both cursors.
  if (!a.curve || !b.curve) return s;

  std::string dx, inverse;
  const ReadoutUnit &ua = ca.x, &ub = cb.x;
  // Probability axes subtract percents, not quantiles: z 0 and 1.645 give dX = 45 %.
  if (ua.kind == ReadoutKind::Probability && ub.kind == ReadoutKind::Probability) {
    dx = Number(Percentile(b.x) - Percentile(a.x)) + " %";
  } else if (std::optional<double> d = Difference(a.x, ua, b.x, ub)) {
    // Back to base units for Prefixed; the reciprocal turns a period into a frequency and back.
    // Example: cursors 20 ms apart give "dX = 20 ms, 1/dX = 50 Hz".
    const double base = *d * Factor(ua);
    switch (ua.kind) {
      case ReadoutKind::Time:
      case ReadoutKind::Date:
        dx = Prefixed(base, "s");
        if (base != 0) inverse = Prefixed(1.0 / base, "Hz");
        break;
      case ReadoutKind::Frequency:
        dx = Prefixed(base, "Hz");
        if (base != 0) inverse = Prefixed(1.0 / base, "s");
        break;
      default:
        dx = Value(*d, ua);
        // Other kinds give the reciprocal with "1/" before the unit text.
        if (*d != 0) inverse = Number(1.0 / *d) + (ua.text.empty() ? "" : " 1/" + ua.text);
        break;
    }
  }
  std::string line;
  if (!dx.empty()) line = "dX = " + dx;
  if (!inverse.empty()) line += ", 1/dX = " + inverse;
  // dY is added even when there is no dX, in the first cursor's Y unit.
  if (std::optional<double> dy = Difference(a.y, ca.y, b.y, cb.y))
    line += (line.empty() ? "" : ", ") + std::string("dY = ") + Value(*dy, ca.y);
  if (!line.empty()) s += "    " + line;
  return s;
}

std::string ReadoutFormat::Pointer(double x, const ReadoutCurve& xCurve, const std::vector<double>& ys,
                                   const std::vector<ReadoutUnit>& yUnits) {
  std::string s = "X = " + X(x, xCurve);
  std::string y;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (!y.empty()) y += ", ";
    // A value beyond the units list prints without a unit.
    y += i < yUnits.size() ? Value(ys[i], yUnits[i]) : Number(ys[i]);
  }
  if (!y.empty()) s += ", Y = " + y;
  return s;
}

}  // namespace vesk
