/*
 * Converts numbers to and from text with std::from_chars and std::to_chars, so the process locale
 * plays no part. For reading, Trim and ReadReal feed both ParseReal (the whole field must be a
 * decimal number) and ScanDouble (a leading number, hexadecimal allowed). ReadReal consumes the
 * sign itself and uses TooLarge to tell overflow from underflow. For writing, AppendToChars tries
 * a stack buffer and then falls back to a larger one. AppendConversionOf builds one printf-style
 * conversion from an unsigned body, a sign and padding.
 */
#include "base/Numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

namespace vesk {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a number from_chars found out of range is too large (else too small): the position
// of its first significant digit plus its exponent tells, without computing the value.
bool TooLarge(const char* p, const char* last, bool hex) {
  // Examples: "1e400" gives intDigits 1 and exponent 400, so 401 > 0 and the value is too large.
  // "0.0001e-400" gives fractionZeros 3 and exponent -400, so it is too small. A hex "1p5000"
  // gives 1*4 + 5000 > 0.
  bool point = false, significant = false;
  long long intDigits = 0, fractionZeros = 0;
  for (; p < last; ++p) {
    const char c = *p;
    if (c == '.') {
      point = true;
      continue;
    }
    if (!(hex ? IsHexDigit(c) : IsDigit(c))) break;
    if (significant) {
      if (!point) ++intDigits;
    } else if (c != '0') {
      significant = true;
      if (!point) intDigits = 1;
    } else if (point) {
      ++fractionZeros;
    }
  }
  long long exponent = 0;
  if (p < last && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
    ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // The exponent is clamped at 1e9, so a long run of exponent digits cannot overflow the long
    // long.
    for (; p < last && IsDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const long long position = intDigits > 0 ? intDigits : -fractionZeros;
  return (hex ? position * 4 : position) + exponent > 0;
}

struct RealRead {
  // A non-zero count alone does not prove there was a number; callers compare end with the start.
  const char* end;  // == the start when there is no number
  bool overflow = false;
};

// One real number at `first` (no blanks): sign, then a decimal or (when allowed) hexadecimal
// number, inf or nan.
template <class T>
RealRead ReadReal(const char* first, const char* last, bool allowHex, T& value) {
  const char* p = first;
  bool negative = false;
  // The sign is taken here because from_chars accepts '-' but rejects '+'.
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == last) return {first};
  // from_chars takes a '-' of its own: after our sign only the number itself may follow.
  const char c = *p;
  // This stops from_chars from taking a second sign: for "--5", c is '-' and nothing is read.
  if (!(IsDigit(c) || c == '.' || c == 'i' || c == 'I' || c == 'n' || c == 'N')) return {first};
  // Hex needs "0x" followed by a hex digit, or by '.' and a hex digit. For "0xg" the decimal path
  // reads "0" and stops at 'x', as strtod does.
  const bool hex = allowHex && c == '0' && last - p > 2 && (p[1] == 'x' || p[1] == 'X') &&
                   (IsHexDigit(p[2]) || (p[2] == '.' && last - p > 3 && IsHexDigit(p[3])));
  const char* digits = hex ? p + 2 : p;
  T v{};
  const auto r =
      hex ? std::from_chars(digits, last, v, std::chars_format::hex) : std::from_chars(digits, last, v);
  if (r.ec == std::errc::invalid_argument) return {first};
  RealRead out{r.ptr};
  // Out of range, v is set to infinity or to zero, and the sign is applied after this, so
  // underflow keeps its sign ("-1e-400" gives -0).
  if (r.ec == std::errc::result_out_of_range) {
    out.overflow = TooLarge(digits, r.ptr, hex);
    v = out.overflow ? std::numeric_limits<T>::infinity() : T(0);
  }
  value = negative ? -v : v;
  return out;
}

template <class T>
std::optional<T> ParseReal(std::string_view text) {
  text = Trim(text);
  const char* last = text.data() + text.size();
  T v{};
  const RealRead r = ReadReal(text.data(), last, false, v);
  // Underflow to zero passes and overflow fails. Hex is off here, so "0x10" reads "0" and fails
  // because text remains.
  if (text.empty() || r.end != last || r.overflow) return std::nullopt;
  return v;
}

// ---- writing ----

int PrecisionOr6(int precision) {
  // Any negative precision becomes printf's default of 6.
  return precision < 0 ? 6 : precision;
}

// to_chars into `out`: the shortest form when no format is given, the shortest in `format` when
// no precision is. A fixed form of a huge value (or a huge precision) gets a buffer of its size.
template <class T>
void AppendToChars(std::string& out, T v, std::chars_format format = {}, int precision = -1) {
  auto convert = [&](char* first, char* last) {
    if (format == std::chars_format{}) return std::to_chars(first, last, v);
    if (precision < 0) return std::to_chars(first, last, v, format);
    return std::to_chars(first, last, v, format, precision);
  };
  // 128 chars hold any shortest or scientific form. A fixed form of 1e300 does not fit, so it goes
  // to the sized buffer, which is max_exponent10 (308 for double) plus precision plus 64. If that
  // also fails, nothing is appended.
  char buf[128];
  auto r = convert(buf, buf + sizeof buf);
  if (r.ec == std::errc()) {
    out.append(buf, r.ptr);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + std::size_t(std::numeric_limits<T>::max_exponent10) +
             std::size_t(std::max(precision, 0)) + 64);
  r = convert(out.data() + start, out.data() + out.size());
  out.resize(r.ec == std::errc() ? std::size_t(r.ptr - out.data()) : start);
}

// "%#.*g": the style %g would choose, trailing zeros kept and always a decimal point.
template <class T>
void AppendAlternateGeneral(std::string& out, T v, int precision) {
  // A precision of 0 counts as 1, as %g does. The exponent is taken from the rounded scientific
  // form.
  const int p = precision == 0 ? 1 : precision;
  std::string e;
  AppendToChars(e, v, std::chars_format::scientific, p - 1);
  const std::size_t at = e.find('e');
  int exponent = 0;
  // The '+' of "e+03" is skipped because from_chars rejects it.
  std::from_chars(e.data() + at + 1 + (e[at + 1] == '+'), e.data() + e.size(), exponent);
  std::string body;
  // With p=3: 0.0001234 gives "1.23e-04", exponent -4, so fixed with 6 decimals gives "0.000123".
  // 1234 gives exponent 3, which is not below 3, so the result stays "1.23e+03".
  if (exponent < p && exponent >= -4) {
    AppendToChars(body, v, std::chars_format::fixed, p - 1 - exponent);
  } else {
    body = e;
  }
  // With p=1, 5 becomes "5." and 5e10 becomes "5.e+10".
  if (body.find('.') == std::string::npos) {
    if (body.find('e') == std::string::npos)
      body += '.';
    else
      body.insert(1, 1, '.');
  }
  out += body;
}

template <class T>
void AppendConversionOf(std::string& out, T v, const FloatConversion& c) {
  // OR-ing 0x20 lower-cases the conversion letter, so 'G' and 'g' share one path.
  const char kind = char(c.conversion | 0x20);
  const bool upper = c.conversion >= 'A' && c.conversion <= 'Z';
  const bool finite = std::isfinite(v);
  // The body is written from the absolute value and the sign is added later, so zero padding can
  // go between the two. signbit also catches -0 and a negative NaN.
  const T a = std::fabs(v);
  std::string body;
  if (std::isnan(v)) {
    body = "nan";
  } else if (!finite) {
    body = "inf";
  } else if (kind == 'f') {
    AppendToChars(body, a, std::chars_format::fixed, PrecisionOr6(c.precision));
  } else if (kind == 'e') {
    AppendToChars(body, a, std::chars_format::scientific, PrecisionOr6(c.precision));
  } else if (kind == 'a') {
    // to_chars writes hex without a prefix, so "0x" is put in first.
    body = "0x";
    if (c.precision < 0)
      AppendToChars(body, a, std::chars_format::hex);
    else
      AppendToChars(body, a, std::chars_format::hex, c.precision);
  } else if (c.alternate) {
    AppendAlternateGeneral(body, a, PrecisionOr6(c.precision));
  } else {
    AppendToChars(body, a, std::chars_format::general, PrecisionOr6(c.precision));
  }
  // '#' keeps the decimal point of "%#.0f", "%#.0e" and "%#a".
  if (finite && c.alternate && kind != 'g' && body.find('.') == std::string::npos) {
    if (kind == 'f')
      body += '.';
    else
      body.insert(kind == 'a' ? 3 : 1, 1, '.');
  }
  if (upper)
    for (char& ch : body) ch = (ch >= 'a' && ch <= 'z') ? char(ch - 0x20) : ch;

  // '-' beats '+', and '+' beats ' ', as in printf.
  const char* sign = std::signbit(v) ? "-" : c.plusSign ? "+" : c.spaceSign ? " " : "";
  const std::size_t length = std::char_traits<char>::length(sign) + body.size();
  // Example: width 8 with "-" and "1.50" is length 5, so 3 pad characters.
  const std::size_t pad = c.width > 0 && std::size_t(c.width) > length ? std::size_t(c.width) - length : 0;
  if (c.leftAlign) {
    out += sign;
    out += body;
    out.append(pad, ' ');
  } else if (c.zeroPad && finite) {
    // Zeros go after the sign and the "0x".
    out += sign;
    const std::size_t prefix = kind == 'a' ? 2 : 0;
    out.append(body, 0, prefix);
    out.append(pad, '0');
    out.append(body, prefix);
  } else {
    out.append(pad, ' ');
    out += sign;
    out += body;
  }
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
  return ParseReal<double>(text);
}
std::optional<float> ParseFloat(std::string_view text) {
  return ParseReal<float>(text);
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  text = Trim(text);
  const char* p = text.data();
  const char* last = p + text.size();
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Rejects a missing digit after the sign, a blank after the sign, and any '-' for unsigned types
  // ("-0" included).
  if (p == last || !IsDigit(*p) || (negative && std::is_unsigned_v<Int>)) return std::nullopt;
  Int v{};
  // The pointer is stepped back onto the '-' so that from_chars negates. Without this, "-128"
  // would not fit a value that only exists when negative.
  const auto r = std::from_chars(negative ? p - 1 : p, last, v);
  // Both overflow and trailing text fail the whole field.
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  return v;
}

// The template is defined only in this file, so each supported type is instantiated here.
template std::optional<int> ParseInteger<int>(std::string_view);
template std::optional<long> ParseInteger<long>(std::string_view);
template std::optional<long long> ParseInteger<long long>(std::string_view);
template std::optional<unsigned> ParseInteger<unsigned>(std::string_view);
template std::optional<unsigned long> ParseInteger<unsigned long>(std::string_view);
template std::optional<unsigned long long> ParseInteger<unsigned long long>(std::string_view);

Scanned<double> ScanDouble(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  const char* p = first;
  while (p < last && IsBlank(*p)) ++p;
  double v = 0;
  const RealRead r = ReadReal(p, last, true, v);
  // With no number, length is 0 and value is 0, even when blanks were skipped.
  if (r.end == p) return {};
  // The length counts from the original start, so skipped blanks are included.
  return {v, std::size_t(r.end - first)};
}

Scanned<long long> ScanInteger(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  const char* p = first;
  while (p < last && IsBlank(*p)) ++p;
  const char* sign = p;
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == last || !IsDigit(*p)) return {};
  long long v = 0;
  const auto r = std::from_chars(negative ? sign : p, last, v);
  // On overflow from_chars still moves ptr past all the digits, so the length covers them while
  // the value is clamped to the limit.
  if (r.ec == std::errc::result_out_of_range) v = negative ? LLONG_MIN : LLONG_MAX;
  return {v, std::size_t(r.ptr - first)};
}

std::string FormatShortest(double v) {
  std::string s;
  AppendShortest(s, v);
  return s;
}

std::string FormatShortest(float v) {
  std::string s;
  AppendToChars(s, v);
  return s;
}

std::string FormatGeneral(double v, int precision) {
  std::string s;
  AppendGeneral(s, v, precision);
  return s;
}

std::string FormatFixed(double v, int precision) {
  std::string s;
  AppendFixed(s, v, precision);
  return s;
}

std::string FormatScientific(double v, int precision) {
  std::string s;
  AppendToChars(s, v, std::chars_format::scientific, PrecisionOr6(precision));
  return s;
}

void AppendShortest(std::string& out, double v) {
  AppendToChars(out, v);
}

void AppendGeneral(std::string& out, double v, int precision) {
  AppendToChars(out, v, std::chars_format::general, PrecisionOr6(precision));
}

void AppendFixed(std::string& out, double v, int precision) {
  AppendToChars(out, v, std::chars_format::fixed, PrecisionOr6(precision));
}

void AppendConversion(std::string& out, double v, const FloatConversion& c) {
  AppendConversionOf(out, v, c);
}
void AppendConversion(std::string& out, long double v, const FloatConversion& c) {
  AppendConversionOf(out, v, c);
}

}  // namespace vesk
