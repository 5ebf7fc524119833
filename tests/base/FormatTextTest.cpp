/*
 * Checks FormatText against the C library's snprintf run in the C locale, comparing the output for
 * the same format and arguments. Real conversions are covered with every flag, width, precision,
 * length modifier and star argument, and the other conversions must come out unchanged. A
 * decimal-comma locale is then switched on to show that FormatText, the string table and the
 * messenger still print reals with a point and add no digit grouping.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "common/DecimalCommaLocale.h"

namespace vesk {
namespace {

// FormatText against the C library in the C locale, for the same format and arguments.
#define EXPECT_LIKE_PRINTF(...)                                            \
  do {                                                                     \
    char want[4096];                                                       \
    std::snprintf(want, sizeof want, __VA_ARGS__);                         \
    EXPECT_EQ(FormatText(__VA_ARGS__), std::string(want)) << #__VA_ARGS__; \
  } while (false)

// Negative zero, infinity and a negative NaN check that sign and special-value text match too.
TEST(FormatText, RealConversionsWriteWhatPrintfWritesInTheCLocale) {
  for (double v : {0.0, -0.0, 0.5, -60.5, 1e6, 1.0 / 3.0, 1e-5, 123456789.0, 2.5, 1e300,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_LIKE_PRINTF("%g|%G|%f|%F|%e|%E", v, v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%10.3f][%-10.2e][%+g][% g][%012.4g][%-+8.1f]", v, v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%#g][%#.0f][%#.0e][%#.3G][%#.0g]", v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%a][%A][%.2a][%#.0a][%015a][%-12a]", v, v, v, v, v, v);
    // The star values come before their real: %.*f takes 2, %*.*e takes 12 and 3, %-*g takes 9,
    // and a precision of -1 for %.*g counts as omitted.
    EXPECT_LIKE_PRINTF("[%lg][%.*f][%*.*e][%-*g][%.*g]", v, 2, v, 12, 3, v, 9, v, -1, v);
    EXPECT_LIKE_PRINTF("[%Lg][%.3Lf]", static_cast<long double>(v), static_cast<long double>(v));
  }
  EXPECT_EQ(FormatText("%g and %.3g", 0.5, 1234567.0), "0.5 and 1.23e+06");
}

TEST(FormatText, OtherConversionsAreUnchanged) {
  EXPECT_LIKE_PRINTF("%s=%d, %u, %ld, %lld, %zu, %x, %X, %o, %c, %%, %5.2s|%-4d|%04d", "key", -3, 7u, -9L,
                     1LL << 40, std::size_t(12), 255u, 255u, 8u, 'q', "abcdef", 5, 42);
  EXPECT_LIKE_PRINTF("%" PRIu64 " KB Free on %s", std::uint64_t(123456789), "/home");
  EXPECT_LIKE_PRINTF("%hhd %hd %jd %td %*d|%-*s|", 300, 70000, std::intmax_t(-5), std::ptrdiff_t(6), 6, 17, 4,
                     "ab");
  // A null format gives an empty string.
  EXPECT_EQ(FormatText("100%"), "100%");  // a lone '%' at the end stays
  EXPECT_EQ(FormatText(nullptr), "");
}

TEST(FormatText, TableTextsAndMessagesPrintRealsWithAPointUnderADecimalCommaLocale) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  char c[32];
  std::snprintf(c, sizeof c, "%g", 0.5);
  // Guards that the locale really took effect; otherwise the point checks below would prove
  // nothing.
  ASSERT_STREQ(c, "0,5");  // the C library really writes a comma here
  EXPECT_EQ(FormatText("Please enter a number between %g and %g.", 0.5, 60.5),
            "Please enter a number between 0.5 and 60.5.");
  EXPECT_EQ(FormatText("%.3f|%10.2e|%G|%a", 2.25, -1234.5, 1e-7, 1.5), "2.250| -1.23e+03|1E-07|0x1.8p+0");
  EXPECT_EQ(FormatText("%s %d", "n", 1234567), "n 1234567");  // no digit grouping
  // The ' grouping flag adds no separators either.
  EXPECT_EQ(FormatText("%'d", 1234567), "1234567");
  EXPECT_EQ(FormatString(2011, "a.b"), "Error opening file a.b.");
  // ScopedMessenger routes ShowMessage to the recorder for this scope, so the text is captured
  // instead of shown.
  RecordingMessenger recorder;
  ScopedMessenger scope(recorder);
  ShowMessage(2011, "x.cfg");
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].text, "Error opening file x.cfg.");
}

}  // namespace
}  // namespace vesk
