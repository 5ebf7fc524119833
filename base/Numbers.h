#pragma once
// Numbers to and from text without the user's locale. Qt sets the process locale from the
// environment, and under a decimal-comma locale the C library reads "0.5" as 0 and prints 60.5
// as "60,5"; files, settings and dialog models therefore never use strtod/atof/printf for
// numbers, only these functions (std::from_chars/std::to_chars underneath).
//
// Reading comes in two kinds:
//   Parse...: the whole field is the number. Blanks (space, tab, CR, LF, VT, FF) around it are
//             allowed, so is one leading '+' or '-'. Anything else in the field (junk, a second
//             sign, a decimal comma, hexadecimal) fails. For dialog edits and settings.
//   Scan...:  the number at the start of a text, the way the C library's strtod/strtoll read it
//             in the C locale: leading blanks skipped, the longest number taken, and the count of
//             characters used returned (0, with value 0, when no number starts the text). For
//             the text formats whose fields were always read that way.
//
// Real numbers are decimal ("12", "-.5", "1e-3", "1.5E+06") or "inf", "infinity", "nan",
// "nan(...)" in any case, which is what the formatting below writes for such values; callers
// that need a finite value check for it. A value too large for the type fails to parse (Scan:
// gives +-inf); one too small reads as zero of its sign (Scan: the same), as strtod does.
// Only Scan reads hexadecimal reals ("0x1.8p3"), as strtod did for the converter's files.
//
//   auto v = ParseDouble(" 60.5 ");           // 60.5
//   auto bad = ParseDouble("60,5");           // nullopt
//   Scanned<double> s = ScanDouble("1e3xyz"); // value 1000, length 3
//   FormatGeneral(1e6, 6) == "1e+06";         // as "%.6g" in the C locale
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// ---- reading -------------------------------------------------------------------------------

std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

// A whole-field decimal integer (no '-' for unsigned types); out of the type's range fails.
// Defined for int, long, long long and their unsigned kinds.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text);
inline std::optional<int> ParseInt(std::string_view text) {
  return ParseInteger<int>(text);
}
inline std::optional<long> ParseLong(std::string_view text) {
  return ParseInteger<long>(text);
}

template <class T>
struct Scanned {
  T value{};
  std::size_t length = 0;  // characters used, leading blanks included; 0: no number
};

// strtod without the locale (see above).
Scanned<double> ScanDouble(std::string_view text);
// strtoll in base 10 without the locale: blanks, a sign, digits; a value past the limits of
// long long gives that limit.
Scanned<long long> ScanInteger(std::string_view text);

// The leading number of a text, 0 when there is none: atof/atoi without the locale.
inline double LeadingDouble(std::string_view text) {
  return ScanDouble(text).value;
}
inline long long LeadingInteger(std::string_view text) {
  return ScanInteger(text).value;
}

// ---- writing -------------------------------------------------------------------------------
// A negative precision means printf's default of 6.

// The shortest text that reads back to the same value ("0.1", "1e+21", "-0", "inf", "nan").
std::string FormatShortest(double v);
std::string FormatShortest(float v);
// "%.*g", "%.*f" and "%.*e" as printf writes them in the C locale, byte for byte ("1e+06",
// "0.0001", "1.5e-07", "inf", "-nan").
std::string FormatGeneral(double v, int precision = 6);
std::string FormatFixed(double v, int precision = 6);
std::string FormatScientific(double v, int precision = 6);
// The same, appended to `out` (for writers that build long texts).
void AppendShortest(std::string& out, double v);
void AppendGeneral(std::string& out, double v, int precision = 6);
void AppendFixed(std::string& out, double v, int precision = 6);

// One printf floating-point conversion with its flags, width and precision, as printf writes it
// in the C locale. The string table's printf-style formatting uses it for %f %e %g %a (and the
// upper-case forms); any other conversion is not a number conversion of this kind.
struct FloatConversion {
  char conversion = 'g';   // f F e E g G a A
  bool leftAlign = false;  // '-'
  bool plusSign = false;   // '+'
  bool spaceSign = false;  // ' '
  bool alternate = false;  // '#'
  bool zeroPad = false;    // '0'
  int width = 0;
  int precision = -1;  // -1: none given
};
void AppendConversion(std::string& out, double v, const FloatConversion& c);
void AppendConversion(std::string& out, long double v, const FloatConversion& c);

}  // namespace vesk
