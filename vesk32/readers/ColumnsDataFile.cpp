#include "vesk32/readers/ColumnsDataFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>
#include <tuple>

#include "base/AsciiCase.h"
#include "base/Messenger.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
// Lines looked at to find the layout, and the preamble they may hold.
constexpr std::size_t kSampleLines = 256;

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (IsBlankChar(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlankChar(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Powers of ten that a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number filling [p, e) (blanks around it allowed) with `decimal` as its mark. Plain decimals
// of at most 15 digits are one exact division, correctly rounded; the rest go to from_chars.
bool ParseNumber(const char* p, const char* e, char decimal, double& out) {
  while (p < e && IsBlankChar(*p)) ++p;
  while (e > p && (IsBlankChar(e[-1]) || e[-1] == '\r')) --e;
  if (p >= e) return false;
  const char* start = p;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  const char* q = p;
  while (q < e && unsigned(*q - '0') < 10u) m = m * 10 + unsigned(*q++ - '0'), ++digits;
  if (q < e && *q == decimal) {
    ++q;
    while (q < e && unsigned(*q - '0') < 10u) m = m * 10 + unsigned(*q++ - '0'), ++digits, ++fraction;
  }
  if (q == e && digits > 0 && digits <= 15) {
    const double v = fraction ? double(m) / kPow10[fraction] : double(m);
    out = neg ? -v : v;
    return true;
  }
  // Exponents, long digit runs, inf/nan words: the general parser, on a copy with '.' as mark.
  if (e - start > 300) return false;
  char buf[301];
  std::size_t n = 0;
  for (const char* c = start; c < e; ++c) {
    char ch = *c;
    if (ch == decimal)
      ch = '.';
    else if (ch == '.' && decimal != '.')
      return false;
    else if (ch == 'd' || ch == 'D')
      ch = 'e';
    buf[n++] = ch;
  }
  const char* b = buf;
  if (*b == '+') ++b;
  // Words ("nan", "inf") are not numbers of a recording.
  const char* firstDigit = *b == '-' ? b + 1 : b;
  if (firstDigit >= buf + n || !(unsigned(*firstDigit - '0') < 10u || *firstDigit == '.')) return false;
  double v = 0;
  auto r = std::from_chars(b, buf + n, v);
  if (r.ec != std::errc() || r.ptr != buf + n) return false;
  out = v;
  return true;
}

// A plain decimal number of at most 15 digits from p, ending at `end` or at `delimiter` (where p
// is left); false for anything else, which the general parser then reads.
inline bool FastNumber(const char*& p, const char* end, char decimal, char delimiter, double& out) {
  const char* r = p;
  bool neg = false;
  if (r < end && (*r == '-' || *r == '+')) neg = *r++ == '-';
  std::uint64_t m = 0;
  int digits = 0, fraction = 0;
  while (r < end && unsigned(*r - '0') < 10u) m = m * 10 + unsigned(*r++ - '0'), ++digits;
  if (r < end && *r == decimal) {
    ++r;
    while (r < end && unsigned(*r - '0') < 10u) m = m * 10 + unsigned(*r++ - '0'), ++digits, ++fraction;
  }
  if (digits == 0 || digits > 15 || (r < end && *r != delimiter)) return false;
  const double v = fraction ? double(m) / kPow10[fraction] : double(m);
  out = neg ? -v : v;
  p = r;
  return true;
}

bool ParseNumber(std::string_view s, char decimal, double& out) {
  return ParseNumber(s.data(), s.data() + s.size(), decimal, out);
}

// Reads `count` digits (exactly) from s at i.
bool Digits(std::string_view s, std::size_t& i, std::size_t minCount, std::size_t maxCount, int& v) {
  std::size_t n = 0;
  v = 0;
  while (i < s.size() && n < maxCount && unsigned(s[i] - '0') < 10u) v = v * 10 + (s[i++] - '0'), ++n;
  return n >= minCount;
}

struct Civil {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  bool zone = false;    // an explicit zone was given
  int zoneMinutes = 0;  // east of UTC
};

// "2024-03-05", "03/05/2024" (month first) or "05.03.2024" (day first) at the start of s.
bool ParseDate(std::string_view s, std::size_t& i, Civil& c) {
  int a = 0, b = 0, y = 0;
  if (!Digits(s, i, 1, 4, a) || i >= s.size()) return false;
  const char sep = s[i];
  if (sep != '-' && sep != '/' && sep != '.') return false;
  const std::size_t firstLen = i;
  ++i;
  if (!Digits(s, i, 1, 2, b) || i >= s.size() || s[i] != sep) return false;
  ++i;
  if (sep == '-') {
    if (firstLen != 4) return false;
    int d = 0;
    if (!Digits(s, i, 2, 2, d)) return false;
    c.year = a, c.month = b, c.day = d;
  } else {
    if (firstLen > 2 || !Digits(s, i, 2, 4, y)) return false;
    // Two-digit years as the recorders' other stamps read them.
    if (y < 38)
      y += 2000;
    else if (y < 100)
      y += 1900;
    if (sep == '/')
      c.month = a, c.day = b;
    else
      c.day = a, c.month = b;
    c.year = y;
  }
  return c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.year >= 1900 && c.year <= 9999;
}

// "12:34", "12:34:56", "12:34:56.789" (or ",789"), then an optional zone, filling the rest of s.
bool ParseTime(std::string_view s, std::size_t i, Civil& c) {
  if (!Digits(s, i, 1, 2, c.hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!Digits(s, i, 2, 2, c.minute)) return false;
  c.second = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    int whole = 0;
    if (!Digits(s, i, 2, 2, whole)) return false;
    c.second = whole;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      ++i;
      double scale = 0.1;
      const std::size_t from = i;
      while (i < s.size() && unsigned(s[i] - '0') < 10u) c.second += scale * (s[i++] - '0'), scale *= 0.1;
      if (i == from) return false;
    }
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    c.zone = true;
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int hh = 0, mm = 0;
    if (!Digits(s, i, 2, 2, hh)) return false;
    if (i < s.size() && s[i] == ':') ++i;
    if (i < s.size() && !Digits(s, i, 2, 2, mm)) return false;
    c.zone = true;
    c.zoneMinutes = sign * (hh * 60 + mm);
  }
  return i == s.size() && c.hour < 24 && c.minute < 60 && c.second < 61;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

double SecondsOf(const Civil& c) {
  if (c.zone)
    return double(DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60) -
           c.zoneMinutes * 60.0 + c.second;
  // Local time as the other readers' stamps take it; one conversion per hour of the file.
  thread_local int lastKey[4] = {-1, -1, -1, -1};
  thread_local double lastHour = 0;
  if (lastKey[0] != c.year || lastKey[1] != c.month || lastKey[2] != c.day || lastKey[3] != c.hour) {
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_isdst = 0;
    lastHour = double(std::mktime(&tm));
    lastKey[0] = c.year, lastKey[1] = c.month, lastKey[2] = c.day, lastKey[3] = c.hour;
  }
  return lastHour + c.minute * 60.0 + c.second;
}

bool DateOnly(std::string_view s) {
  Civil c;
  std::size_t i = 0;
  return ParseDate(s, i, c) && i == s.size();
}

bool TimeOnly(std::string_view s) {
  Civil c;
  return ParseTime(s, 0, c);
}

// The fields of a line; a quoted field loses its quotes (a doubled quote inside stays doubled:
// such a field is never a number, and names rarely hold one).
void SplitLine(std::string_view line, char delimiter, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = line.size();
  if (delimiter == ' ') {
    while (true) {
      while (i < n && IsBlankChar(line[i])) ++i;
      if (i >= n) break;
      std::size_t s = i;
      if (line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) close = n;
        out.push_back(line.substr(s + 1, close - s - 1));
        i = std::min(n, close + 1);
        continue;
      }
      while (i < n && !IsBlankChar(line[i])) ++i;
      out.push_back(line.substr(s, i - s));
    }
    return;
  }
  while (true) {
    std::size_t s = i;
    while (s < n && line[s] != delimiter && IsBlankChar(line[s])) ++s;
    if (s < n && line[s] == '"') {
      std::size_t close = s + 1;
      while (true) {
        close = line.find('"', close);
        if (close == std::string_view::npos || close + 1 >= n || line[close + 1] != '"') break;
        close += 2;
      }
      if (close == std::string_view::npos) close = n;
      out.push_back(line.substr(s + 1, close - s - 1));
      const std::size_t d = line.find(delimiter, std::min(n, close));
      if (d == std::string_view::npos) break;
      i = d + 1;
      continue;
    }
    const std::size_t d = line.find(delimiter, i);
    out.push_back(TrimBlanks(line.substr(i, d == std::string_view::npos ? std::string_view::npos : d - i)));
    if (d == std::string_view::npos) break;
    i = d + 1;
  }
}

// Blank-delimited date and time written as two fields become one.
void JoinDateAndTime(std::vector<std::string_view>& f, std::string_view line) {
  if (f.size() >= 2 && DateOnly(f[0]) && TimeOnly(f[1])) {
    f[0] = line.substr(std::size_t(f[0].data() - line.data()),
                       std::size_t(f[1].data() + f[1].size() - f[0].data()));
    f.erase(f.begin() + 1);
  }
}

// A data line: a number or a date-time first, and numbers among the rest (when there are
// others); a line of the preamble or a header fails.
bool IsDataLine(const std::vector<std::string_view>& f, char decimal, bool& dateTime) {
  if (f.empty()) return false;
  double v = 0;
  dateTime = false;
  if (!ParseNumber(f[0], decimal, v)) {
    if (!ParseColumnsDateTime(f[0], v)) return false;
    dateTime = true;
  }
  if (f.size() == 1) return !dateTime;
  for (std::size_t k = 1; k < f.size(); ++k)
    if (ParseNumber(f[k], decimal, v)) return true;
  return false;
}

struct UnitOf {
  std::string_view text;
  std::uint16_t quantity;
};
// The units the quantity table names, by their abbreviation.
constexpr UnitOf kUnits[] = {
    {"V", kQtyVoltage},
    {"A", kQtyCurrent},
    {"VA", 2124},
    {"W", 2125},
    {"var", 2126},
    {"VAr", 2126},
    {"VAR", 2126},
    {"Ohm", 2128},
    {"ohm", 2128},
    {"\xCE\xA9", 2128},
    {"J", kQtyEnergy},
    {"s", kQtyTime},
    {"Hz", kQtyFrequency},
    {"deg", kQtyPhase},
    {"\xC2\xB0", kQtyPhase},
    {"dB", kQtyDbRelative},
    {"%", 2144},
};

struct PrefixOf {
  std::string_view text;
  std::uint16_t code;
  double scale;
};
constexpr PrefixOf kPrefixes[] = {{"k", kPrefixKilo, 1e3},          {"M", kPrefixMega, 1e6},
                                  {"G", kPrefixGiga, 1e9},          {"m", kPrefixMilli, 1e-3},
                                  {"u", kPrefixMicro, 1e-6},        {"\xC2\xB5", kPrefixMicro, 1e-6},
                                  {"\xCE\xBC", kPrefixMicro, 1e-6}, {"n", kPrefixNano, 1e-9}};

// The quantity, prefix and scale of a unit text; false when it is none of the table's.
bool MatchUnit(std::string_view unit, std::uint16_t& quantity, std::uint16_t& prefix, double& scale) {
  unit = TrimBlanks(unit);
  for (const UnitOf& u : kUnits)
    if (unit == u.text) {
      quantity = u.quantity, prefix = kPrefixNone, scale = 1.0;
      return true;
    }
  for (const PrefixOf& p : kPrefixes) {
    if (unit.size() <= p.text.size() || unit.substr(0, p.text.size()) != p.text) continue;
    const std::string_view rest = unit.substr(p.text.size());
    // A prefix on a percentage or a decibel means nothing.
    if (rest == "%" || rest == "dB" || rest == "deg") continue;
    for (const UnitOf& u : kUnits)
      if (rest == u.text) {
        quantity = u.quantity, prefix = p.code, scale = p.scale;
        return true;
      }
  }
  return false;
}

// "U1 [kV]" / "U1 (kV)": the name and the unit.
void SplitHeader(std::string_view h, std::string& name, std::string& unit) {
  h = TrimBlanks(h);
  unit.clear();
  if (!h.empty() && (h.back() == ']' || h.back() == ')')) {
    const char open = h.back() == ']' ? '[' : '(';
    const std::size_t o = h.rfind(open);
    if (o != std::string_view::npos) {
      unit = std::string(TrimBlanks(h.substr(o + 1, h.size() - o - 2)));
      h = TrimBlanks(h.substr(0, o));
    }
  }
  name = std::string(h);
}

bool LooksLikeTimeName(std::string_view name) {
  for (std::string_view t : {"t", "time", "zeit", "temps", "tiempo", "sec", "seconds", "second", "s", "x"})
    if (EqualsNoCase(name, t)) return true;
  return false;
}

struct Candidate {
  char delimiter;
  char decimal;
};
// In the order a tie is settled.
constexpr Candidate kCandidates[] = {{'\t', '.'}, {'\t', ','}, {';', '.'}, {';', ','},
                                     {',', '.'},  {' ', '.'},  {' ', ','}};

}  // namespace

bool ParseColumnsDateTime(std::string_view text, double& seconds) {
  text = TrimBlanks(text);
  Civil c;
  std::size_t i = 0;
  if (text.size() < 10 || !ParseDate(text, i, c)) return false;
  if (i >= text.size() || (text[i] != 'T' && text[i] != ' ')) return false;
  while (i < text.size() && (text[i] == 'T' || text[i] == ' ')) ++i;
  if (!ParseTime(text, i, c)) return false;
  seconds = SecondsOf(c);
  return std::isfinite(seconds);
}

std::string_view ColumnsText(std::string_view bytes, std::string& holder) {
  if (DecodeUtf16WithMark(bytes, holder)) return holder;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes;
}

bool DetectColumns(std::string_view text, bool whole, ColumnsLayout& layout, std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (text.substr(0, 4096).find('\0') != std::string_view::npos) return fail("the text holds binary bytes");
  // The first non-empty lines, with their offsets.
  struct Line {
    std::string_view text;
    std::size_t offset;
    std::size_t next;  // offset after its line end
  };
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size() && lines.size() < kSampleLines) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      if (!whole) break;  // cut by the end of the bytes looked at
      nl = text.size();
    }
    std::string_view l = text.substr(pos, nl - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!TrimBlanks(l).empty()) lines.push_back({l, pos, std::min(text.size(), nl + 1)});
    pos = nl + 1;
  }
  if (lines.empty()) return fail("there is no line of numbers");

  std::vector<std::string_view> f;
  struct Best {
    bool found = false;
    std::size_t start = 0, fields = 0, rows = 0, numbers = 0;
    bool all = false;
    Candidate c{',', '.'};
  } best;
  for (const Candidate& c : kCandidates) {
    // The first data line, then how many of the following lines are data lines like it.
    std::size_t start = lines.size(), fields = 0;
    bool dt = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      SplitLine(lines[k].text, c.delimiter, f);
      if (c.delimiter == ' ') JoinDateAndTime(f, lines[k].text);
      if (IsDataLine(f, c.decimal, dt)) {
        start = k;
        fields = f.size();
        break;
      }
    }
    if (start == lines.size()) continue;
    std::size_t rows = 0, numbers = 0;
    double v = 0;
    for (std::size_t k = start; k < lines.size(); ++k) {
      SplitLine(lines[k].text, c.delimiter, f);
      if (c.delimiter == ' ') JoinDateAndTime(f, lines[k].text);
      if (f.size() != fields || !IsDataLine(f, c.decimal, dt)) continue;
      ++rows;
      for (std::string_view cell : f) numbers += ParseNumber(cell, c.decimal, v) ? 1 : 0;
    }
    const bool all = rows == lines.size() - start;
    // The reading that makes the most numbers of the cells (commas inside tab-separated cells
    // with decimal commas split them into more fields, but fewer of them are numbers), then the
    // one that makes the most lines data lines, then the one with more fields (a stray line,
    // such as a cut last one, may fit another reading by itself).
    auto key = [](std::size_t n, std::size_t r, std::size_t fl, bool a) {
      return std::make_tuple(n, r, fl, a);
    };
    if (!best.found ||
        key(numbers, rows, fields, all) > key(best.numbers, best.rows, best.fields, best.all)) {
      best = {true, start, fields, rows, numbers, all, c};
    }
  }
  if (!best.found) return fail("no line starts with a number or a date and time");
  // The lines after the first data line must be data lines like it, but for a stray one in ten
  // (a note, a cut last line).
  const std::size_t after = lines.size() - best.start;
  if (after - best.rows > std::max<std::size_t>(1, after / 10) || (after >= 3 && best.rows < 2))
    return fail("the lines do not have the same number of fields");

  layout = ColumnsLayout{};
  layout.delimiter = best.c.delimiter;
  layout.decimal = best.c.decimal;
  layout.fields = best.fields;
  layout.preambleLines = best.start;
  layout.dataStart = lines[best.start].offset;
  layout.sampledRows = best.rows;
  layout.sampledBytes = lines.back().next - layout.dataStart;

  // The header: the last preamble line with as many fields as the data.
  std::vector<std::string_view> header;
  for (std::size_t k = best.start; k-- > 0;) {
    SplitLine(lines[k].text, layout.delimiter, f);
    if (layout.delimiter == ' ') {
      // "t [s]  u [V]": a unit written apart belongs to the name before it.
      const std::string_view l = lines[k].text;
      for (std::size_t i = 1; i < f.size();) {
        if (!f[i].empty() && (f[i].front() == '[' || f[i].front() == '(')) {
          const std::size_t from = std::size_t(f[i - 1].data() - l.data());
          f[i - 1] = l.substr(from, std::size_t(f[i].data() + f[i].size() - l.data()) - from);
          f.erase(f.begin() + std::ptrdiff_t(i));
        } else {
          ++i;
        }
      }
    }
    if (f.size() == layout.fields) {
      header = f;
      layout.header = true;
      break;
    }
  }
  // Names of a text that is not UTF-8 are read in its likeliest code page.
  const std::string_view preamble = text.substr(0, layout.dataStart);
  const bool utf8 = IsValidUtf8(preamble);
  const TextEncoding enc = utf8 ? TextEncoding::Utf8 : GuessEncoding(preamble);

  // X: date-times, or seconds that never go back, or the row number.
  std::vector<double> firsts;
  bool dates = true, numbers = true;
  for (std::size_t k = best.start; k < lines.size(); ++k) {
    SplitLine(lines[k].text, layout.delimiter, f);
    const std::size_t before = f.size();
    if (layout.delimiter == ' ') JoinDateAndTime(f, lines[k].text);
    if (f.size() != layout.fields) continue;
    if (before != f.size()) layout.dateTimeInTwoFields = true;
    double v = 0;
    if (ParseColumnsDateTime(f[0], v)) {
      numbers = false;
      firsts.push_back(v);
    } else if (ParseNumber(f[0], layout.decimal, v)) {
      dates = false;
      firsts.push_back(v);
    }
  }
  std::string xName, xUnit;
  if (layout.header) SplitHeader(header[0], xName, xUnit);
  std::uint16_t xq = 0, xp = kPrefixNone;
  double xs = 1.0;
  bool xUnitKnown = !xUnit.empty() && MatchUnit(xUnit, xq, xp, xs);
  // Loggers also count minutes and hours.
  if (!xUnitKnown && (xUnit == "min" || xUnit == "h")) {
    xUnitKnown = true;
    xq = kQtyTime;
    xs = xUnit == "min" ? 60.0 : 3600.0;
  }
  if (dates && !firsts.empty()) {
    layout.x = ColumnsLayout::XKind::DateTime;
  } else if (numbers && layout.fields > 1 && firsts.size() >= 2) {
    bool rising = firsts.back() > firsts.front();
    for (std::size_t k = 1; k < firsts.size() && rising; ++k) rising = firsts[k] >= firsts[k - 1];
    // A column of another quantity is a curve, however it runs.
    const bool timeUnit = xUnitKnown && xq == kQtyTime;
    const bool otherUnit = !xUnit.empty() && !timeUnit;
    const bool otherName = layout.header && !xName.empty() && !LooksLikeTimeName(xName) && !timeUnit;
    if (rising && !otherUnit && !otherName) {
      layout.x = ColumnsLayout::XKind::Seconds;
      if (timeUnit) layout.xScale = xs;
    }
  } else if (!dates && !numbers) {
    return fail("the first column mixes numbers and dates");
  }
  if (layout.x != ColumnsLayout::XKind::RowNumber) layout.xName = utf8 ? xName : ToUtf8(xName, enc);

  for (std::size_t k = layout.x == ColumnsLayout::XKind::RowNumber ? 0 : 1; k < layout.fields; ++k) {
    ColumnsLayout::Column col;
    col.field = k;
    if (layout.header) {
      SplitHeader(header[k], col.name, col.unit);
      if (!utf8) {
        col.name = ToUtf8(col.name, enc);
        col.unit = ToUtf8(col.unit, enc);
      }
      // A unit of the table sets the quantity; the header keeps any other.
      if (!col.unit.empty() && !MatchUnit(col.unit, col.quantity, col.prefix, col.scale)) {
        col.quantity = 0, col.prefix = kPrefixNone, col.scale = 1.0;
      }
    }
    if (col.name.empty()) col.name = "C" + std::to_string(k + 1);
    layout.columns.push_back(std::move(col));
  }
  // Names that repeat get their column number, so every column makes its own curve.
  std::set<std::string> seen;
  for (ColumnsLayout::Column& col : layout.columns)
    if (!seen.insert(col.name).second) col.name += "_" + std::to_string(col.field + 1);
  if (layout.columns.empty()) return fail("there is no column of values");
  return true;
}

ColumnsDataFile::Table ColumnsDataFile::ReadTable(std::string_view text, const ColumnsLayout& layout,
                                                  const std::vector<std::size_t>& wanted) {
  Table t;
  const std::size_t nf = layout.fields;
  // Where each field goes: -1 nowhere, -2 X, else the index in t.values.
  std::vector<int> target(nf, -1);
  if (layout.x != ColumnsLayout::XKind::RowNumber) target[0] = -2;
  std::vector<double> scales(wanted.size(), 1.0);
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    const ColumnsLayout::Column& c = layout.columns[wanted[w]];
    target[c.field] = int(w);
    scales[w] = c.scale;
  }
  t.values.resize(wanted.size());
  // Rows from the size of the text and the length of the lines looked at.
  if (layout.dataStart <= text.size()) {
    const std::size_t rest = text.size() - layout.dataStart;
    std::size_t estimate =
        layout.sampledRows && layout.sampledBytes
            ? std::size_t(double(rest) / (double(layout.sampledBytes) / double(layout.sampledRows)) * 1.05) +
                  16
            : 16;
    // Never more than the bytes could hold (two per field).
    estimate = std::min(estimate, rest / std::max<std::size_t>(1, nf * 2) + 16);
    t.x.reserve(estimate);
    for (auto& v : t.values) v.reserve(estimate);
  }
  const bool dateTime = layout.x == ColumnsLayout::XKind::DateTime;
  const bool blanks = layout.delimiter == ' ';
  const char delim = layout.delimiter, dec = layout.decimal;
  const std::size_t xFields = dateTime && layout.dateTimeInTwoFields ? 2 : 1;

  const char* p = text.data() + std::min(layout.dataStart, text.size());
  const char* const end = text.data() + text.size();
  std::vector<float> row(wanted.size());
  std::size_t rowNumber = 0;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    const bool ended = nl != nullptr;
    const char* lineEnd = nl ? nl : end;
    const char* next = nl ? nl + 1 : end;
    if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
    // Empty lines separate nothing.
    const char* s = p;
    while (s < lineEnd && IsBlankChar(*s)) ++s;
    if (s == lineEnd) {
      p = next;
      continue;
    }
    double x = double(rowNumber);
    bool haveX = layout.x == ColumnsLayout::XKind::RowNumber;
    std::size_t field = 0;
    std::size_t gaps = 0;
    const char* q = p;
    bool lineDone = false;  // the last field of the line was taken
    std::fill(row.begin(), row.end(), kGap);
    while (field < nf) {
      // One field [a, b); q moves past its delimiter.
      const char* a;
      const char* b;
      if (blanks) {
        while (q < lineEnd && IsBlankChar(*q)) ++q;
        if (q >= lineEnd) break;
        a = q;
        if (*q == '"') {
          const char* c = static_cast<const char*>(std::memchr(q + 1, '"', std::size_t(lineEnd - q - 1)));
          a = q + 1;
          b = c ? c : lineEnd;
          q = c ? c + 1 : lineEnd;
        } else {
          while (q < lineEnd && !IsBlankChar(*q)) ++q;
          b = q;
          // A date and its time of day, two fields of the line, are one X.
          if (field == 0 && xFields == 2) {
            while (q < lineEnd && IsBlankChar(*q)) ++q;
            while (q < lineEnd && !IsBlankChar(*q)) ++q;
            b = q;
          }
        }
      } else {
        if (lineDone) break;
        // The usual field, a plain decimal number right up to the delimiter, in one pass.
        double v = 0;
        const char* r = q;
        if (!(dateTime && field == 0) && FastNumber(r, lineEnd, dec, delim, v)) {
          lineDone = r == lineEnd;
          q = lineDone ? lineEnd : r + 1;
          const int to = target[field];
          if (to == -2) {
            x = v * layout.xScale;
            haveX = true;
          } else if (to >= 0) {
            row[std::size_t(to)] = float(v * scales[std::size_t(to)]);
          }
          ++field;
          continue;
        }
        a = q;
        // Blanks before a quote, never the delimiter itself (a tab).
        while (a < lineEnd && *a != delim && IsBlankChar(*a)) ++a;
        if (a < lineEnd && *a == '"') {
          const char* c = a + 1;
          while (true) {
            c = static_cast<const char*>(std::memchr(c, '"', std::size_t(lineEnd - c)));
            if (!c || c + 1 >= lineEnd || c[1] != '"') break;
            c += 2;
          }
          b = c ? c : lineEnd;
          ++a;
          const char* d =
              c ? static_cast<const char*>(std::memchr(c, delim, std::size_t(lineEnd - c))) : nullptr;
          lineDone = d == nullptr;
          q = d ? d + 1 : lineEnd;
        } else {
          const char* d = static_cast<const char*>(std::memchr(q, delim, std::size_t(lineEnd - q)));
          b = d ? d : lineEnd;
          lineDone = d == nullptr;
          q = d ? d + 1 : lineEnd;
        }
      }
      const int to = target[field];
      if (to == -2) {
        if (dateTime)
          haveX = ParseColumnsDateTime(std::string_view(a, std::size_t(b - a)), x);
        else
          haveX = ParseNumber(a, b, dec, x) && std::isfinite(x);
        if (haveX && !dateTime) x *= layout.xScale;
      } else if (to >= 0) {
        double v = 0;
        if (ParseNumber(a, b, dec, v)) {
          row[std::size_t(to)] = float(v * scales[std::size_t(to)]);
        } else {
          ++gaps;
        }
      }
      ++field;
    }
    if (field < nf && !ended) {
      // The text stops inside its last line: its last value may be cut, so the line is left out.
      t.cutLastLine = true;
      break;
    }
    if (!haveX) {
      ++t.skippedLines;
    } else {
      // Fields the line lacks are gaps as well.
      for (std::size_t w = 0; w < wanted.size(); ++w)
        if (layout.columns[wanted[w]].field >= field) ++gaps;
      t.gaps += gaps;
      t.x.push_back(x);
      for (std::size_t w = 0; w < row.size(); ++w) t.values[w].push_back(row[w]);
      ++rowNumber;
    }
    p = next;
  }
  return t;
}

bool ColumnsDataFile::ReadCatalog(const ByteSource& file) {
  std::string holder;
  const std::string_view text = ColumnsText(file.text(), holder);
  std::string why;
  if (!DetectColumns(text, true, layout_, &why)) {
    error_ = PathFileName(path).empty() ? why : std::string(PathFileName(path)) + ": " + why;
    return false;
  }
  const std::size_t rest = text.size() - layout_.dataStart;
  rowEstimate_ =
      layout_.sampledRows && layout_.sampledBytes
          ? std::uint64_t(double(rest) * double(layout_.sampledRows) / double(layout_.sampledBytes) + 0.5)
          : 0;
  return true;
}

CurveNames ColumnsDataFile::NamesOf(std::size_t column, const std::string& source) const {
  const ColumnsLayout::Column& c = layout_.columns[column];
  CurveNames n;
  n.name1 = c.name;
  n.name2 = c.unit;
  n.source = source;
  n.typeLabel = layout_.x == ColumnsLayout::XKind::DateTime ? "TRND" : "WAVE";
  return n;
}

LoadDialogModel ColumnsDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 190;
  d.title = "Load Columns of Numbers";
  d.okNeedsSelection = true;
  LoadList l = LoadList::Of(1009, "Columns:");
  const std::string source = CurveSource();
  for (std::size_t k = 0; k < layout_.columns.size(); ++k) {
    LoadRow r;
    const ColumnsLayout::Column& c = layout_.columns[k];
    r.text = c.unit.empty() ? c.name : c.name + " [" + c.unit + "]";
    r.names = NamesOf(k, source);
    r.key = std::uint32_t(k);
    l.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(l));
  return d;
}

int ColumnsDataFile::AddCurves(Workspace& ws, std::string_view text, const std::vector<std::size_t>& wanted,
                               const std::string& curvePath, const std::string& source,
                               std::vector<StackObject*>* listed) {
  Table t = ReadTable(text, layout_, wanted);
  if (t.x.empty()) return 0;
  const std::uint32_t n =
      std::uint32_t(std::min<std::size_t>(t.x.size(), std::numeric_limits<std::uint32_t>::max()));
  const bool dateTime = layout_.x == ColumnsLayout::XKind::DateTime;
  std::vector<float> xs(n);
  const double x0 = dateTime ? t.x[0] : 0.0;
  for (std::uint32_t i = 0; i < n; ++i) xs[i] = float(t.x[i] - x0);
  // Times too large for the float samples to tell apart (seconds since 1970 in a seconds
  // column) keep their full values as well.
  bool precise = dateTime;
  for (std::uint32_t i = 1; i < n && !precise; ++i) precise = xs[i] == xs[i - 1] && t.x[i] != t.x[i - 1];
  std::string note;
  if (t.skippedLines) note += std::to_string(t.skippedLines) + " lines without a value of X were left out. ";
  if (t.cutLastLine) note += "The last line ended early and was left out. ";
  int added = 0;
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    const ColumnsLayout::Column& c = layout_.columns[wanted[w]];
    std::unique_ptr<PlotableStackObject> curve;
    if (dateTime) {
      auto tr = std::make_unique<TrendStackObject>(c.quantity != 0 ? c.quantity : kQtyMagnitude);
      tr->units[0] = AxisUnit::Make(kPrefixNone, 2135);  // time of day
      curve = std::move(tr);
    } else {
      auto wv = std::make_unique<WaveStackObject>(c.quantity != 0 ? c.quantity : kQtyMagnitude);
      // Row numbers are no times.
      if (layout_.x == ColumnsLayout::XKind::RowNumber) wv->units[0] = AxisUnit::Make(kPrefixNone, 0);
      curve = std::move(wv);
    }
    curve->pointCount = n;
    if (precise) curve->xPrecise.assign(t.x.begin(), t.x.begin() + n);
    curve->x = std::make_unique<CurveArray>();
    curve->x->samples = xs;
    curve->y = std::make_unique<CurveArray>();
    t.values[w].resize(n);
    curve->y->samples = std::move(t.values[w]);
    if (c.quantity != 0) curve->units[1] = AxisUnit::Make(c.prefix, c.quantity);
    curve->RecomputeMinMax();
    curve->ApplyUnitScales();  // the display scales, then the summary
    if (!note.empty()) curve->AddComment(note);
    CurveNames names = NamesOf(wanted[w], source);
    curve->SetNames(curvePath, names.source, names.name1, names.name2, names.name3, names.name4,
                    names.typeLabel);
    StackObject* raw = curve.get();
    if (ws.stack().AddCurve(std::move(curve), false)) {
      ++added;
      if (listed) listed->push_back(raw);
    } else if (listed) {
      if (StackObject* there = ws.stack().FindByFullName(names.FullName())) listed->push_back(there);
    }
  }
  return added;
}

int ColumnsDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> wanted;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < layout_.columns.size()) wanted.push_back(r->key);
  if (wanted.empty()) return 0;
  if (FromText()) {
    std::string holder;
    return AddCurves(ws, ColumnsText(*pasted_, holder), wanted, CurvePath(), CurveSource(), nullptr);
  }
  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file) {
    CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), ReaderStatusText(kReaderReadError, path),
                               MessageIcon::Exclamation);
    return 0;
  }
  std::string holder;
  const std::string_view text = ColumnsText(file->text(), holder);
  // The layout was found in the file as catalogued; a file that changed since is read again.
  if (Changed(*file, true) || text.size() < layout_.dataStart) {
    ReportChanged(path);
    return 0;
  }
  const int added = AddCurves(ws, text, wanted, path, SourceName(), nullptr);
  if (file->damaged()) ReportChanged(path);
  return added;
}

bool ColumnsDataFile::LoadFromText(Workspace& ws, std::string text, std::vector<StackObject*>& listed) {
  std::string holder;
  const std::string_view t = ColumnsText(text, holder);
  ColumnsLayout layout;
  if (!DetectColumns(t, true, layout, &error_)) return false;
  layout_ = std::move(layout);
  SetFileName(kClipboardName);
  std::vector<std::size_t> all(layout_.columns.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
  ws.stack().BeginLoad();
  AddCurves(ws, t, all, std::string(), std::string(kClipboardSource), &listed);
  pasted_ = std::move(text);
  // A text whose lines all fell out (no X anywhere) pasted nothing: the frame says so.
  return !listed.empty();
}

std::vector<std::pair<std::string, std::string>> ColumnsDataFile::Facts() const {
  auto delimiterName = [](char d) -> std::string {
    switch (d) {
      case '\t':
        return "tab";
      case ';':
        return "semicolon";
      case ',':
        return "comma";
      default:
        return "blanks";
    }
  };
  const char* x = layout_.x == ColumnsLayout::XKind::DateTime  ? "date and time"
                  : layout_.x == ColumnsLayout::XKind::Seconds ? "seconds"
                                                               : "row number";
  return {{"delimiter", delimiterName(layout_.delimiter)},
          {"decimal mark", std::string(1, layout_.decimal)},
          {"header", layout_.header ? "yes" : "no"},
          {"preamble lines", std::to_string(layout_.preambleLines)},
          {"x", x},
          {"columns", std::to_string(layout_.columns.size())},
          {"rows (estimate)", std::to_string(rowEstimate_)}};
}

}  // namespace vesk
