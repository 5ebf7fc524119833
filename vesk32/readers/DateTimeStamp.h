#pragma once
// Seconds since 1 January 1970 from a date text "month/day/year" and a time text
// "hours:minutes:seconds", by the local-time conversion with daylight-saving time not in
// effect. Runs of separators count as one; each piece is read as a decimal integer (reading
// stops at the first non-digit, so "45.12" gives 45); missing pieces are 0. A year below 38
// is 20xx, a two-digit year from 38 on is 19xx.
#include <string_view>

namespace vesk {

double DateTimeStamp(std::string_view date, std::string_view time);

}  // namespace vesk
