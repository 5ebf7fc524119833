/*
 * Splits the date text at slashes and the time text at colons into three integer pieces each, then
 * passes them as a broken-down time to std::mktime.
 */
#include "vesk32/readers/DateTimeStamp.h"

#include <ctime>

#include "base/Numbers.h"

namespace vesk {
namespace {

// The first three pieces of `text` split at runs of `sep`, each read like atoi.
void Pieces(std::string_view text, char sep, long out[3]) {
  out[0] = out[1] = out[2] = 0;
  // Only the first 31 characters are split; pieces further on are not read.
  if (text.size() > 31) text = text.substr(0, 31);
  int n = 0;
  std::size_t i = 0;
  while (i < text.size() && n < 3) {
    while (i < text.size() && text[i] == sep) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && text[j] != sep) ++j;
    out[n++] = long(LeadingInteger(text.substr(i, j - i)));
    i = j;
  }
}

}  // namespace

double DateTimeStamp(std::string_view date, std::string_view time) {
  long d[3], t[3];
  Pieces(date, '/', d);
  Pieces(time, ':', t);
  long year = d[2];
  // Year 5 becomes 2005 and then 105, since tm_year counts from 1900; 99 stays 99 (1999); 2003
  // becomes 103.
  if (year < 38) year += 2000;
  if (year > 1899) year -= 1900;
  std::tm tm{};
  // tm_mon counts from 0, so month 7 becomes 6.
  tm.tm_mon = int(d[0] - 1);
  tm.tm_mday = int(d[1]);
  tm.tm_year = int(year);
  tm.tm_hour = int(t[0]);
  tm.tm_min = int(t[1]);
  tm.tm_sec = int(t[2]);
  tm.tm_isdst = 0;
  return double(std::mktime(&tm));
}

}  // namespace vesk
