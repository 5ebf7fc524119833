#pragma once
// The texts of a graph's read-outs: the crosshair's nearest points, the measuring cursors A and B
// with their differences, and the X/Y under the mouse. Every number carries its unit as the axis
// shows it (the value of a curve scaled to kV in kV); differences of times are given with a
// prefix that suits them and their inverse in Hz; spectra add the harmonic order (f/f0) and the
// magnitude as a percentage of the fundamental. Locale-free: numbers always with a point.
//
//   ReadoutCurve va{"Va", ReadoutUnit::Of("ms", ReadoutKind::Time, 1e-3, "s"),
//                   ReadoutUnit::Of("kV", ReadoutKind::Plain, 1e3, "V")};
//   ReadoutFormat::Point(va, 12.5, 1.2);      // "Va: 12.5 ms, 1.2 kV"
//   ReadoutFormat::Cursors({&va, 5, 1}, {&va, 25, 0.5});
//       // "A (Va): 5 ms, 1 kV    B (Va): 25 ms, 0.5 kV    dX = 20 ms, 1/dX = 50 Hz, dY = -0.5 kV"
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// What kind of value an axis holds, as far as read-outs care.
enum class ReadoutKind {
  Plain,        // a number in its unit (which may be empty)
  Time,         // durations: differences in s/ms/us/ns, their inverse in Hz
  Frequency,    // differences in Hz, their inverse as a time
  Date,         // days since 1899-12-30, shown as date and time; differences in seconds
  Probability,  // normal quantiles, shown as percentages
};

struct ReadoutUnit {
  std::string text;  // as the axis shows it ("kV", "ms", "Hz"); empty: no unit
  ReadoutKind kind = ReadoutKind::Plain;
  double toBase = 1;  // a displayed value times this is the value in `base`
  std::string base;   // "V", "s", "Hz": values of units with the same base can be subtracted

  static ReadoutUnit Of(std::string text, ReadoutKind kind = ReadoutKind::Plain, double toBase = 1,
                        std::string base = {});
  friend bool operator==(const ReadoutUnit&, const ReadoutUnit&) = default;
};

// What a read-out knows of one curve of the graph.
struct ReadoutCurve {
  std::string name;
  ReadoutUnit x, y;
  // Spectra: the fundamental in X display units (0: none, no harmonic order) and its magnitude
  // in Y display units (0: no percentage).
  double fundamental = 0;
  double fundamentalMagnitude = 0;

  friend bool operator==(const ReadoutCurve&, const ReadoutCurve&) = default;
};

// A placed cursor: the curve it sits on and its point in display units.
struct ReadoutPoint {
  const ReadoutCurve* curve = nullptr;
  double x = 0, y = 0;
};

class ReadoutFormat {
 public:
  static constexpr int kDigits = 6;  // the curves are single precision: more would be noise

  // "12.5", "-0.00123", "1.5e+06" (never "-0").
  static std::string Number(double v, int digits = kDigits);
  // A value in a unit: "1.2 kV", "12.5" (no unit), a date and time, "97.5 %" on probability axes.
  static std::string Value(double v, const ReadoutUnit& unit);
  // A value in base unit `base` ("s", "Hz") with the prefix that suits its size: 0.02 s -> "20 ms",
  // 2.5e-6 s -> "2.5 µs", 1500 Hz -> "1.5 kHz"; other bases as they are. Durations of a minute
  // or more add h:mm:ss.
  static std::string Prefixed(double v, const std::string& base);
  // f/f0 of a spectrum: 5 for 250 Hz of 50 Hz; nothing without a fundamental.
  static std::optional<double> HarmonicOrder(double x, const ReadoutCurve& curve);
  // The magnitude as a percentage of the fundamental's; nothing without one.
  static std::optional<double> PercentOfFundamental(double y, const ReadoutCurve& curve);

  // X of a curve: "12.5 ms"; spectra "250 Hz (order 5)".
  static std::string X(double x, const ReadoutCurve& curve);
  // Y of a curve: "1.2 kV"; spectra "12.3 V (10 % of fundamental)".
  static std::string Y(double y, const ReadoutCurve& curve);
  // "Va: 12.5 ms, 1.2 kV".
  static std::string Point(const ReadoutCurve& curve, double x, double y);
  // The cursors: each set one as "A (Va): 5 ms, 1 kV" (a null curve: not set), and with both "dX = 20 ms,
  // 1/dX = 50 Hz, dY = ..." (dY only when the two values can be subtracted: same base unit, given in A's
  // unit). Empty when no cursor is set.
  static std::string Cursors(const ReadoutPoint& a, const ReadoutPoint& b);
  // The place under the mouse: X in the unit of `xCurve`'s X, then the Y of each axis there.
  static std::string Pointer(double x, const ReadoutCurve& xCurve, const std::vector<double>& ys,
                             const std::vector<ReadoutUnit>& yUnits);
};

}  // namespace vesk
