/*
 * Converts Unix seconds to calendar fields, checks them, and formats them as ISO or locale text,
 * or hands back a caller's classic text. A program-wide style held in an atomic picks the form;
 * the Display functions read it on each call, so SetProgramDateStyle takes effect on the next
 * display from any thread. Conversion goes through a day count: CivilFromUnixSeconds splits
 * seconds into days and seconds of day, and CivilFromDayNumber turns the days into year, month and
 * day.
 */
#include "base/DateTimeText.h"

#include <locale.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vesk {
namespace {

// Starts as Classic, so until a style is set the Display functions return the classic text
// unchanged.
std::atomic<DateStyle> g_style{DateStyle::Classic};

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::string Fraction(std::int32_t nanos, int digits) {
  // With any negative digits, 80000000 ns gives 3 digits (".080"), 123456000 gives 6 and 123456789
  // gives 9; more than 9 is cut to 9.
  if (digits < 0) digits = nanos % 1000000 == 0 ? 3 : nanos % 1000 == 0 ? 6 : 9;
  if (digits == 0) return {};
  if (digits > 9) digits = 9;
  char buf[16];
  std::snprintf(buf, sizeof buf, ".%09d", int(nanos));
  // Keeps the point and the first digits of the zero-padded nine, so 5000 ns at 6 digits gives
  // ".000005".
  return std::string(buf, std::size_t(1 + digits));
}

// The locale's short date (%x); ISO when the locale cannot be had.
std::string LocaleDate(const CivilDateTime& t, const char* localeName) {
  // A null name and "" both take the locale from the environment; an empty result, when the locale
  // can't be made or strftime writes nothing, makes FormatDate use ISO.
  locale_t loc = newlocale(LC_TIME_MASK, localeName ? localeName : "", locale_t(0));
  if (loc == locale_t(0)) return {};
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  char buf[64];
  const std::size_t n = strftime_l(buf, sizeof buf, "%x", &tm, loc);
  freelocale(loc);
  return std::string(buf, n);
}

std::string IsoDate(const CivilDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace

DateStyle DateStyleFromName(std::string_view name, DateStyle fallback) {
  if (SameNoCase(name, "iso")) return DateStyle::Iso;
  if (SameNoCase(name, "locale")) return DateStyle::Locale;
  if (SameNoCase(name, "classic")) return DateStyle::Classic;
  return fallback;
}

std::string_view DateStyleName(DateStyle style) {
  switch (style) {
    case DateStyle::Iso:
      return "iso";
    case DateStyle::Locale:
      return "locale";
    case DateStyle::Classic:
      break;
  }
  return "classic";
}

DateStyle ProgramDateStyle() {
  return g_style.load();
}

void SetProgramDateStyle(DateStyle style) {
  g_style.store(style);
}

void CivilFromDayNumber(std::int64_t z, int& year, int& month, int& day) {
  // Days to civil date, after the well-known era algorithm (400-year cycles of 146097 days).
  z += 719468;
  // Floor division: for negative z the numerator is lowered by 146096 so the era rounds down, not
  // toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March (mp 0 is March, 11 is February), so a leap day ends the counted year
  // and January and February belong to the next civil year, hence the +1 below; z = 0 gives era 4,
  // doe 135080, yoe 369, doy 306, mp 10, so 1970-01-01.
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool CivilFromUnixSeconds(double seconds, CivilDateTime& out) {
  // Years 1..9999: -62135596800 .. 253402300799 seconds.
  if (!std::isfinite(seconds) || seconds < -62135596800.0 || seconds >= 253402300800.0) return false;
  // A double of today's seconds holds about a quarter of a microsecond: finer digits are noise.
  double whole = std::floor(seconds);
  // Rounding can reach a whole second: 1.9999996 gives 1000000 micros, carried into whole as 2
  // with 0 micros.
  auto micros = std::int64_t(std::llround((seconds - whole) * 1e6));
  if (micros >= 1000000) {
    whole += 1;
    micros -= 1000000;
  }
  const std::int64_t nanos = micros * 1000;
  const auto w = std::int64_t(whole);
  // Rounds the day count down for negative seconds: -1 gives day -1 and 86399 seconds of day, that
  // is 1969-12-31 23:59:59.
  const std::int64_t days = w >= 0 ? w / 86400 : -((-w + 86399) / 86400);
  const std::int64_t sod = w - days * 86400;
  CivilDateTime t;
  CivilFromDayNumber(days, t.year, t.month, t.day);
  if (t.year < 1 || t.year > 9999) return false;
  t.hour = int(sod / 3600);
  t.minute = int(sod / 60 % 60);
  t.second = int(sod % 60);
  t.nanos = std::int32_t(nanos);
  out = t;
  return true;
}

bool IsValidCivil(const CivilDateTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysIn(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second <= 60 && t.nanos >= 0 && t.nanos < 1000000000;
}

std::string FormatDate(const CivilDateTime& t, DateStyle style, const char* localeName) {
  if (style == DateStyle::Locale) {
    std::string d = LocaleDate(t, localeName);
    if (!d.empty()) return d;
  }
  return IsoDate(t);
}

std::string FormatDateTime(const CivilDateTime& t, DateStyle style, int fractionDigits,
                           const char* localeName) {
  char buf[32];
  // The time is always 24-hour and follows the date after one blank, whatever the date style.
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
  return FormatDate(t, style, localeName) + buf + Fraction(t.nanos, fractionDigits);
}

std::string DisplayDateTime(const CivilDateTime& t, std::string_view classic, int fractionDigits) {
  const DateStyle s = ProgramDateStyle();
  // An invalid stamp falls back to the classic text instead of being formatted.
  if (s == DateStyle::Classic || !IsValidCivil(t)) return std::string(classic);
  return FormatDateTime(t, s, fractionDigits);
}

std::string DisplayDate(const CivilDateTime& t, std::string_view classic) {
  const DateStyle s = ProgramDateStyle();
  if (s == DateStyle::Classic || !IsValidCivil(t)) return std::string(classic);
  return FormatDate(t, s);
}

}  // namespace vesk
