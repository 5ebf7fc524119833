/*
 * Tests for a number module that reads and writes decimal text the same way whatever the process
 * locale is. The whole-field parsers (ParseDouble, ParseFloat, ParseInt, ParseLong, ParseInteger)
 * return an empty optional for any text that is not exactly one number. The prefix scanners
 * (ScanDouble, ScanInteger) return a value and the count of characters read. Both are checked
 * against strtod and strtoll, and the formatters against snprintf, all in the "C" locale. The last
 * test switches to a decimal-comma locale and requires the same outputs as before the switch.
 */
#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/DecimalCommaLocale.h"

namespace vesk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The C library in the "C" locale (the test program never sets another one outside a scope).
std::string Printf(const char* conversion, int precision, double v) {
  // DBL_MAX in "%.25f" is 309 integer digits, a point and 25 decimals, which is 335 characters. So
  // 512 bytes hold every value and precision used here.
  char buf[512];
  // The conversion takes its precision from the argument list through '*'. A negative precision
  // such as -1 counts as no precision, which means the default of 6.
  std::snprintf(buf, sizeof buf, conversion, precision, v);
  return buf;
}

// Same value, with -0 told from 0 and any NaN equal to any NaN.
bool Same(double a, double b) {
  // NaN never compares equal, even to itself, so it is checked on its own. Its sign is ignored, so
  // -nan matches nan.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // 0.0 == -0.0 is true, so the sign bit is what tells "-0" apart from "0".
  return a == b && std::signbit(a) == std::signbit(b);
}

struct ParseCase {
  const char* name;
  const char* text;
  bool ok;
  double value;  // when ok
};

// Surrounding blanks, tabs and CR LF are allowed, and so are a sign, inf and nan. A value too
// small to represent reads as zero with its sign kept, but a value too large is refused.
// Hexadecimal, a comma, inner blanks and trailing junk are all refused.
const ParseCase kWholeFieldCases[] = {
    {"plain", "0.5", true, 0.5},
    {"blanks around", " 60.5 ", true, 60.5},
    {"tab and line end around", "\t60.5\r\n", true, 60.5},
    {"exponent", "1e-3", true, 0.001},
    {"upper-case exponent with sign", "1.5E+06", true, 1.5e6},
    {"negative zero", "-0", true, -0.0},
    {"leading plus", "+2", true, 2},
    {"leading point", "-.5", true, -0.5},
    {"trailing point", "5.", true, 5},
    {"leading zeros", "007", true, 7},
    {"infinity", "inf", true, kInf},
    {"long infinity, any case", "-Infinity", true, -kInf},
    {"not a number", "nan", true, std::nan("")},
    {"smallest subnormal", "4.9406564584124654e-324", true, std::numeric_limits<double>::denorm_min()},
    {"too small reads as zero", "1e-400", true, 0},
    {"too small keeps its sign", "-1e-400", true, -0.0},
    {"too large", "1e999", false, 0},
    {"too large negative", "-1e999", false, 0},
    {"empty", "", false, 0},
    {"only blanks", "  ", false, 0},
    {"junk", "abc", false, 0},
    {"junk after the number", "1.5x", false, 0},
    {"decimal comma", "0,5", false, 0},
    {"two numbers", "1 2", false, 0},
    {"two signs", "--1", false, 0},
    {"plus then minus", "+-1", false, 0},
    {"blank after the sign", "+ 1", false, 0},
    {"lone point", ".", false, 0},
    {"lone sign", "-", false, 0},
    {"cut exponent", "1e", false, 0},
    {"hexadecimal", "0x10", false, 0},
};

TEST(Numbers, ParseDoubleTakesTheWholeField) {
  for (const ParseCase& c : kWholeFieldCases) {
    std::optional<double> v = ParseDouble(c.text);
    // ASSERT stops the loop at the first case whose acceptance differs, so a later case never
    // dereferences an empty optional.
    ASSERT_EQ(v.has_value(), c.ok) << c.name << ": '" << c.text << "'";
    if (c.ok) {
      // Same is used so that the "-0" and "nan" rows compare correctly.
      EXPECT_TRUE(Same(*v, c.value)) << c.name << ": got " << *v;
    }
  }
}

TEST(Numbers, ParseFloatRoundsToFloatAndKnowsItsRange) {
  EXPECT_EQ(ParseFloat(" 0.1 "), 0.1f);
  EXPECT_EQ(ParseFloat("3.4e38"), 3.4e38f);
  // The largest float is about 3.4028e38. So 3.4e38 fits and 3.5e38 overflows, and an overflow is
  // refused as it is for doubles.
  EXPECT_FALSE(ParseFloat("3.5e38").has_value());  // fits a double, not a float
  EXPECT_FALSE(ParseFloat("0,1").has_value());
  std::optional<float> tiny = ParseFloat("1e-50");
  // Underflow is accepted as zero here too.
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(*tiny, 0.0f);
}

TEST(Numbers, ParseIntegerTakesTheWholeFieldWithinTheTypesRange) {
  EXPECT_EQ(ParseInt(" 42 "), 42);
  EXPECT_EQ(ParseInt("+3"), 3);
  EXPECT_EQ(ParseInt("-7"), -7);
  EXPECT_EQ(ParseInt("2147483647"), INT_MAX);
  EXPECT_FALSE(ParseInt("2147483648").has_value());
  EXPECT_EQ(ParseLong("2147483648"), 2147483648L);
  EXPECT_FALSE(ParseInt("1.5").has_value());
  EXPECT_FALSE(ParseInt("1e3").has_value());
  EXPECT_FALSE(ParseInt("").has_value());
  EXPECT_FALSE(ParseInt("+-3").has_value());
  EXPECT_FALSE(ParseInt("0x10").has_value());
  // Unsigned parsing refuses a minus sign instead of wrapping "-1" to the largest value.
  EXPECT_FALSE(ParseInteger<unsigned>("-1").has_value());
  EXPECT_EQ(ParseInteger<unsigned>("4294967295"), 4294967295u);
  EXPECT_FALSE(ParseInteger<unsigned>("4294967296").has_value());
}

struct ScanCase {
  const char* name;
  const char* text;
  double value;
  std::size_t length;
};

// The longest valid prefix is read, as strtod reads it. For "1e" only "1" is taken (length 1), and
// for "0x" only the "0". Unlike ParseDouble, an overflow gives a signed infinity and hexadecimal
// reals are read.
const ScanCase kScanCases[] = {
    {"number then junk", "1e3xyz", 1000, 3},
    {"leading blanks count", "  12abc", 12, 4},
    {"cut exponent stays out", "1e", 1, 1},
    {"exponent sign without digits", "1e+", 1, 1},
    {"stops at a comma", "1,5", 1, 1},
    {"plus and point", "+.5e1,", 5, 5},
    {"hexadecimal real", "0x1.8p1", 3, 7},
    {"hexadecimal without digits is the zero", "0x", 0, 1},
    {"hexadecimal junk is the zero", "0xg", 0, 1},
    {"infinity", "inf", kInf, 3},
    {"infinity cut short", "infinit", kInf, 3},
    {"not a number with payload", "nan(1)", std::nan(""), 6},
    {"too large gives infinity", "1e999", kInf, 5},
    {"too large, many digits", "-1234567890e300", -kInf, 15},
    {"too small gives zero", "-1e-999", -0.0, 7},
    {"too small, leading zeros", "0.000001e-320", 0, 13},
    {"hexadecimal too large", "0x1p99999", kInf, 9},
    {"nothing", "", 0, 0},
    {"junk", "abc", 0, 0},
    {"lone sign", "-", 0, 0},
    {"sign then blank", "- 1", 0, 0},
    {"two signs", "+-1", 0, 0},
};

TEST(Numbers, ScanDoubleReadsAPrefixLikeTheCLibrary) {
  for (const ScanCase& c : kScanCases) {
    Scanned<double> s = ScanDouble(c.text);
    EXPECT_EQ(s.length, c.length) << c.name;
    EXPECT_TRUE(Same(s.value, c.value)) << c.name << ": got " << s.value;
    // The C library in the C locale is the independent truth for the same text.
    char* end = nullptr;
    // This is the C locale, since the test program sets another one only inside a scope.
    const double want = std::strtod(c.text, &end);
    // end - text is the number of characters strtod consumed.
    EXPECT_EQ(s.length, std::size_t(end - c.text)) << c.name << " (strtod)";
    EXPECT_TRUE(Same(s.value, want)) << c.name << " (strtod): " << want;
  }
}

TEST(Numbers, ScanIntegerIsStrtollWithoutTheLocale) {
  // The 20-digit texts overflow long long, so strtoll clamps them to LLONG_MAX or LLONG_MIN.
  const char* texts[] = {
      "  -12x", "+7",  "007", "99999999999999999999", "-99999999999999999999", "x", "", "-", "+-1",
      " \t42 ", "3.9", "- 1"};
  for (const char* t : texts) {
    char* end = nullptr;
    const long long want = std::strtoll(t, &end, 10);
    // When nothing converts, as with "- 1" or "+-1", strtoll leaves end at the start and the
    // expected length is 0.
    const std::size_t wantLength = want == 0 && end == t ? 0 : std::size_t(end - t);
    Scanned<long long> s = ScanInteger(t);
    EXPECT_EQ(s.value, want) << "'" << t << "'";
    EXPECT_EQ(s.length, wantLength) << "'" << t << "'";
  }
  EXPECT_EQ(ScanInteger("99999999999999999999").value, LLONG_MAX);
  // LeadingInteger and LeadingDouble give only the scanned value, so text with no number gives 0.
  EXPECT_EQ(LeadingInteger("12abc"), 12);
  EXPECT_EQ(LeadingDouble("junk"), 0.0);
}

// The values sit on edge cases of the three forms. 1e-5 and 0.0001 sit either side of the point
// where %g switches to an exponent, and 999999.5 rounds up to seven digits. The list also has ties
// at precision 0, a subnormal, DBL_MAX, both infinities and a negative NaN.
const double kFormatValues[] = {0.0,       -0.0,       0.5,       60.5,         -1.5,         2.5,    0.125,
                                1.0 / 3.0, 100000,     123456,    1234567,      1e6,          1e21,   1e-5,
                                0.0001,    0.00012345, 9.9999996, 999999.5,     1e-300,       5e-324, DBL_MAX,
                                -DBL_MIN,  kInf,       -kInf,     std::nan(""), -std::nan("")};
// -1 means the default precision of 6. For %g, a precision of 0 counts as 1.
const int kPrecisions[] = {-1, 0, 1, 2, 3, 6, 9, 10, 17, 25};

TEST(Numbers, FormattingEqualsPrintfInTheCLocale) {
  for (double v : kFormatValues) {
    for (int p : kPrecisions) {
      // 26 values, 10 precisions and three forms give 780 comparisons.
      EXPECT_EQ(FormatGeneral(v, p), Printf("%.*g", p, v)) << "%." << p << "g of " << v;
      EXPECT_EQ(FormatFixed(v, p), Printf("%.*f", p, v)) << "%." << p << "f of " << v;
      EXPECT_EQ(FormatScientific(v, p), Printf("%.*e", p, v)) << "%." << p << "e of " << v;
    }
  }
  // %g uses an exponent when the decimal exponent is at least the precision. Here 1e6 has exponent
  // 6 at precision 6, which gives "1e+06". 0.0001 has exponent -4, which is not below -4, so it
  // stays fixed.
  EXPECT_EQ(FormatGeneral(1e6), "1e+06");
  EXPECT_EQ(FormatGeneral(0.0001), "0.0001");
  EXPECT_EQ(FormatGeneral(60.5), "60.5");
  // A huge fixed form is written whole.
  const std::string big = FormatFixed(1e300, 2);
  // 1e300 has 301 integer digits, plus a point and 2 decimals, for 304 characters in all.
  EXPECT_EQ(big.size(), 304u);
  EXPECT_EQ(big, Printf("%.*f", 2, 1e300));
}

TEST(Numbers, ShortestReadsBackExactly) {
  EXPECT_EQ(FormatShortest(0.1), "0.1");
  EXPECT_EQ(FormatShortest(60.5), "60.5");
  EXPECT_EQ(FormatShortest(-0.0), "-0");
  EXPECT_EQ(FormatShortest(1e21), "1e+21");
  EXPECT_EQ(FormatShortest(kInf), "inf");
  // As a double, 0.1f is 0.100000001490116..., so only a float overload gives "0.1".
  EXPECT_EQ(FormatShortest(0.1f), "0.1");  // the float's own shortest, not the double's
  // The fixed seed makes the 2000 bit patterns the same on every run. They include NaNs,
  // infinities and subnormals.
  std::mt19937_64 random(7);
  std::vector<double> values(std::begin(kFormatValues), std::end(kFormatValues));
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = random();
    double v;
    // memcpy copies the 64 random bits into the double without breaking aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (double v : values) {
    const std::string s = FormatShortest(v);
    std::optional<double> back = ParseDouble(s);
    ASSERT_TRUE(back.has_value()) << s;
    EXPECT_TRUE(Same(*back, v)) << s;
  }
  std::string out = "x=";
  // The Append forms write at the end of the existing text with no separator, so "x=" is followed
  // by "2.25", "0.333" and "0.5".
  AppendShortest(out, 2.25);
  AppendGeneral(out, 1.0 / 3.0, 3);
  AppendFixed(out, 0.5, 1);
  EXPECT_EQ(out, "x=2.250.3330.5");
}

TEST(Numbers, IgnoreADecimalCommaLocale) {
  std::vector<std::string> expected;
  // The expected texts are made before the locale changes, so the later comparison shows that the
  // locale has no effect.
  for (double v : kFormatValues) expected.push_back(FormatGeneral(v, 9) + " " + FormatFixed(v, 3));
  VESK_USE_DECIMAL_COMMA_LOCALE();
  // The C library does write a comma now, so the checks below mean something.
  ASSERT_EQ(Printf("%.*g", 6, 0.5), "0,5");
  // strtod now stops at the '.', reads "0" and returns 0.0. This shows the C parser follows the
  // locale.
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
  for (std::size_t i = 0; i < std::size(kFormatValues); ++i)
    EXPECT_EQ(FormatGeneral(kFormatValues[i], 9) + " " + FormatFixed(kFormatValues[i], 3), expected[i]);
  EXPECT_EQ(ParseDouble("0.5"), 0.5);
  // The module's parser still refuses the comma under a comma locale.
  EXPECT_FALSE(ParseDouble("0,5").has_value());
  EXPECT_EQ(ScanDouble("60.5;").value, 60.5);
  EXPECT_EQ(FormatShortest(60.5), "60.5");
}

}  // namespace
}  // namespace vesk
