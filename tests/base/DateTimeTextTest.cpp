// Dates as the viewer shows them: ISO 8601 by default, the locale's date, or each view's
// classic text; the civil breakdown checked against known calendar days.
#include <gtest/gtest.h>

#include <locale.h>

#include <limits>

#include "base/DateTimeText.h"

namespace vesk {
namespace {

// Puts the program's style back after each test.
struct DateStyleScope {
  DateStyle saved = ProgramDateStyle();
  ~DateStyleScope() { SetProgramDateStyle(saved); }
};

TEST(DateTimeText, CivilFromUnixSecondsAgainstKnownDays) {
  struct Case {
    double seconds;
    CivilDateTime want;
  } cases[] = {
      {0.0, {1970, 1, 1, 0, 0, 0, 0}},
      {951782400.0, {2000, 2, 29, 0, 0, 0, 0}},  // a leap day of a century leap year
      {1797416100.08, {2026, 12, 16, 10, 15, 0, 80000000}},
      {-1.5, {1969, 12, 31, 23, 59, 58, 500000000}},  // before 1970 the fraction counts forward
      {4107542399.0, {2100, 2, 28, 23, 59, 59, 0}},   // 2100 is no leap year
      {1.9999999999, {1970, 1, 1, 0, 0, 2, 0}},       // a fraction that rounds to the next second
  };
  for (const Case& c : cases) {
    CivilDateTime t;
    ASSERT_TRUE(CivilFromUnixSeconds(c.seconds, t)) << c.seconds;
    EXPECT_EQ(t, c.want) << FormatDateTime(t, DateStyle::Iso, 9);
  }
  CivilDateTime t;
  EXPECT_FALSE(CivilFromUnixSeconds(std::numeric_limits<double>::quiet_NaN(), t));
  EXPECT_FALSE(CivilFromUnixSeconds(1e300, t));
}

TEST(DateTimeText, IsoFormsAndFractions) {
  const CivilDateTime t{2026, 12, 16, 10, 15, 0, 80000000};
  struct Case {
    std::int32_t nanos;
    int digits;
    const char* want;
  } cases[] = {
      {80000000, -1, "2026-12-16 10:15:00.080"},  // milliseconds: three digits
      {0, -1, "2026-12-16 10:15:00.000"},
      {80123000, -1, "2026-12-16 10:15:00.080123"},  // microseconds kept when present
      {80123456, -1, "2026-12-16 10:15:00.080123456"},
      {80123456, 0, "2026-12-16 10:15:00"},
      {80123456, 3, "2026-12-16 10:15:00.080"},
  };
  for (const Case& c : cases) {
    CivilDateTime u = t;
    u.nanos = c.nanos;
    EXPECT_EQ(FormatDateTime(u, DateStyle::Iso, c.digits), c.want);
  }
  EXPECT_EQ(FormatDate(t, DateStyle::Iso), "2026-12-16");
}

TEST(DateTimeText, LocaleDateWithA24HourTime) {
  const CivilDateTime t{2026, 12, 16, 14, 5, 9, 0};
  EXPECT_EQ(FormatDateTime(t, DateStyle::Locale, 0, "C"), "12/16/26 14:05:09");
  locale_t de = newlocale(LC_TIME_MASK, "de_DE.UTF-8", locale_t(0));
  if (de == locale_t(0)) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  freelocale(de);
  EXPECT_EQ(FormatDate(t, DateStyle::Locale, "de_DE.UTF-8"), "16.12.2026");
}

TEST(DateTimeText, ProgramStyleAndItsNames) {
  DateStyleScope scope;
  struct Case {
    const char* name;
    DateStyle style;
    const char* shown;  // of 2026-12-16 10:15:00.080 whose classic text is "16/12/2026 10:15:00.08"
  } cases[] = {
      {"iso", DateStyle::Iso, "2026-12-16 10:15:00.080"},
      {"ISO", DateStyle::Iso, "2026-12-16 10:15:00.080"},
      {"classic", DateStyle::Classic, "16/12/2026 10:15:00.08"},
      {"Locale", DateStyle::Locale, nullptr},                  // depends on the machine's locale
      {"weekday", DateStyle::Iso, "2026-12-16 10:15:00.080"},  // unknown: the fallback
  };
  const CivilDateTime t{2026, 12, 16, 10, 15, 0, 80000000};
  for (const Case& c : cases) {
    const DateStyle s = DateStyleFromName(c.name, DateStyle::Iso);
    EXPECT_EQ(s, c.style) << c.name;
    SetProgramDateStyle(s);
    if (c.shown) {
      EXPECT_EQ(DisplayDateTime(t, "16/12/2026 10:15:00.08"), c.shown) << c.name;
    }
  }
  for (DateStyle s : {DateStyle::Iso, DateStyle::Locale, DateStyle::Classic})
    EXPECT_EQ(DateStyleFromName(DateStyleName(s), DateStyle::Iso), s);

  // A stamp that is not a calendar date keeps the record's own text in every style.
  SetProgramDateStyle(DateStyle::Iso);
  EXPECT_EQ(DisplayDateTime({2026, 2, 30, 0, 0, 0, 0}, "30/02/2026 00:00:00"), "30/02/2026 00:00:00");
  EXPECT_EQ(DisplayDate({2026, 13, 1, 0, 0, 0, 0}, "01/13/26"), "01/13/26");
}

}  // namespace
}  // namespace vesk
