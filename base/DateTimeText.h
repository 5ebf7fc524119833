#pragma once
// One way of showing dates and times to the user, chosen by the preference "DateFormat":
// ISO 8601 ("2026-12-16 10:15:00.080"), the locale's date with a 24-hour time, or the classic
// texts each view showed before (the record's own text, mm/dd/yy on trends). Files and the
// command line's output keep their own fixed forms and never come here.
//
//   SetProgramDateStyle(DateStyleFromName(prefs.DateFormat, DateStyle::Iso));
//   CivilDateTime t;
//   if (CivilFromUnixSeconds(secs, t)) label = DisplayDateTime(t, oldText);
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

enum class DateStyle { Classic, Iso, Locale };

// "iso", "locale" or "classic" in any case; anything else gives `fallback`.
DateStyle DateStyleFromName(std::string_view name, DateStyle fallback);
std::string_view DateStyleName(DateStyle style);

// The style in force; the classic texts until the viewer applies its preference, so the command
// line and the converter are unchanged.
DateStyle ProgramDateStyle();
void SetProgramDateStyle(DateStyle style);

struct CivilDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int32_t nanos = 0;
  friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// The calendar fields of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDayNumber(std::int64_t days, int& year, int& month, int& day);
// Seconds since 1970 (UTC) broken down, rounded to the microsecond; false when not finite or
// outside years 1..9999.
bool CivilFromUnixSeconds(double seconds, CivilDateTime& out);
// Month 1..12, a day of that month, hour < 24, minute < 60, second <= 60 (a leap second).
bool IsValidCivil(const CivilDateTime& t);

// Date and time in `style` (Classic is shown as ISO: it has no form of its own here).
// fractionDigits: 0..9, or -1 for as many as the value needs in groups of three, at least 3.
// localeName: the locale of the Locale style ("" from the environment).
std::string FormatDateTime(const CivilDateTime& t, DateStyle style, int fractionDigits = -1,
                           const char* localeName = "");
std::string FormatDate(const CivilDateTime& t, DateStyle style, const char* localeName = "");

// What a view shows in the program's style: `classic` under the classic style, the formatted
// stamp otherwise.
std::string DisplayDateTime(const CivilDateTime& t, std::string_view classic, int fractionDigits = -1);
std::string DisplayDate(const CivilDateTime& t, std::string_view classic);

}  // namespace vesk
