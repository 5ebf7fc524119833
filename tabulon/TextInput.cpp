/*
 * Reads a text data file into one vector of numbers per configured column. The file is loaded
 * whole into a reused buffer, and blank and comment lines are skipped. Optional header lines then
 * give the observation name, the start date and time, and the trigger time with its columns. Each
 * later line supplies one row with one number per column. A row with too few values fails the
 * whole parse with a message naming its line, while read and open errors are flagged apart from
 * parse errors.
 */
#include "tabulon/TextInput.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/Numbers.h"
#include "tabulon/ConverterConfig.h"

namespace vesk {
namespace {

// Separators of data and trigger lines ("-" and "/" belong to numbers there), and of date lines.
constexpr std::string_view kDataSeparators = "\n\t\r ,;:";
// Date lines also split at '-' and '/', so "2021-03-04 12:30:15.5" yields six fields.
constexpr std::string_view kDateSeparators = "\n\t\r ,;:-/";

// A 256-entry lookup built at compile time; it is indexed through unsigned char so that bytes
// above 127 never give a negative index.
struct CharSet {
  std::array<bool, 256> in{};
  constexpr explicit CharSet(std::string_view chars) {
    for (char c : chars) in[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
constexpr CharSet kDataSep(kDataSeparators);
constexpr CharSet kDateSep(kDateSeparators);

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Walks the text line by line, skipping comment lines: blank ones and those whose first
// non-blank character is "/".
class DataLines {
 public:
  // The line kept by Next ends before the LF, so any CR is still in it; the data parser treats CR
  // as a separator, and the name line strips it.
  explicit DataLines(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The next data line without its leading white space and its line break.
  bool Next(const char*& first, const char*& last) {
    while (p_ < end_) {
      const char* nl = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
      const char* lineEnd = nl ? nl : end_;
      const char* s = p_;
      p_ = nl ? nl + 1 : end_;
      while (s < lineEnd && IsSpace(*s)) ++s;
      if (s == lineEnd || *s == '/') continue;
      first = s;
      last = lineEnd;
      return true;
    }
    return false;
  }

 private:
  const char* p_;
  const char* end_;
};

// strtok over [p, last): the next token, skipping runs of separators.
template <typename Sep>
bool NextToken(const char*& p, const char* last, const Sep& sep, const char*& tokFirst,
               const char*& tokLast) {
  while (p < last && sep(*p)) ++p;
  if (p == last) return false;
  tokFirst = p;
  while (p < last && !sep(*p)) ++p;
  tokLast = p;
  return true;
}

int TokenToInt(const char* first, const char* last) {
  return int(LeadingInteger(std::string_view(first, std::size_t(last - first))));
}

// The first snprintf call only measures the text; the size + 1 lets the second write its
// terminator onto the string's own.
std::string FormatMessage(const char* format, long number, std::string_view path) {
  std::string p(path);
  int n = std::snprintf(nullptr, 0, format, number, p.c_str());
  std::string out(size_t(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, number, p.c_str());
  return out;
}

std::string FormatMessage(const char* format, std::string_view path) {
  std::string p(path);
  int n = std::snprintf(nullptr, 0, format, p.c_str());
  std::string out(size_t(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, p.c_str());
  return out;
}

}  // namespace

// floor splits off the fraction so negatives work too: -1.25 gives -2 whole seconds plus 0.75.
pqdif::TimestampPQDIF TimestampFromUnix(double seconds) {
  double whole = std::floor(seconds);
  auto ts = pqdif::TimestampPQDIF::FromUnixSeconds(std::int64_t(whole));
  ts.seconds += seconds - whole;
  return ts;
}

InputData::InputData(const ConverterConfig& config)
    : InputData(int(config.series.size()), config.nameOnFirstLine, config.timeOnSecondLine,
                config.triggerOnThirdLine) {}

// A negative column count is treated as zero columns.
InputData::InputData(int columns, bool nameOnFirstLine, bool timeOnSecondLine, bool triggerOnThirdLine)
    : columns_(std::max(columns, 0)),
      nameOnFirstLine_(nameOnFirstLine),
      timeOnSecondLine_(timeOnSecondLine),
      triggerOnThirdLine_(triggerOnThirdLine),
      values_(size_t(std::max(columns, 0))) {}

double InputData::ParseReal(const char* first, const char* last) {
  return LeadingDouble(std::string_view(first, std::size_t(last - first)));
}

// Takes up to six tokens (year, month, day, hour, minute, then seconds as a real); missing fields
// stay 0 before clamping, and a line with no tokens gives 1999-01-01 00:00.
pqdif::TimestampPQDIF InputData::ParseDateTime(std::string_view line) {
  const char* p = line.data();
  const char* last = line.data() + line.size();
  const char *tf, *tl;
  int fields[5] = {0, 0, 0, 0, 0};  // year, month, day, hour, minute
  double seconds = 0;
  int count = 0;
  while (count < 6 && NextToken(p, last, kDateSep, tf, tl)) {
    if (count < 5)
      fields[count] = TokenToInt(tf, tl);
    else
      seconds = LeadingDouble(std::string_view(tf, std::size_t(tl - tf)));
    ++count;
  }
  int year = fields[0], month = fields[1], day = fields[2], hour = fields[3], minute = fields[4];
  if (count == 0) {
    year = 1999;
    month = 1;
    day = 1;
  }
  // Two-digit years: "21" becomes 2021 and "98" becomes 1998.
  if (year < 30)
    year += 2000;
  else if (year < 1900)
    year += 1900;
  month = std::clamp(month, 1, 12);
  day = std::clamp(day, 1, 31);
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
  // A NaN fails the comparison and is also set to 0.
  if (!(seconds >= 0)) seconds = 0;  // also not a number
  if (seconds > 60) seconds = 60;
  double whole = std::floor(seconds);

  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = int(whole);
  tm.tm_isdst = 0;
  // mktime reads the fields as local time without daylight saving, and it normalises days past the
  // month's end, such as day 31 in a 30-day month.
  std::time_t t = std::mktime(&tm);
  auto ts = pqdif::TimestampPQDIF::FromUnixSeconds(std::int64_t(t));
  ts.seconds += seconds - whole;
  return ts;
}

bool InputData::Parse(std::string_view text, std::string_view path, std::string& message) {
  // Every output is reset first, so nothing from a previous file survives a parse.
  rows_ = 0;
  observationName.clear();
  triggerTime = 0;
  triggerColumns.assign(size_t(columns_), false);
  triggerCount = 0;
  const size_t n = size_t(columns_);
  for (auto& c : values_) c.clear();
  if (n > 0) {
    // A row takes at least two characters per column; reserving for six keeps regrowth rare
    // without holding much more than the rows really need.
    size_t estimate = text.size() / (n * 6);
    for (auto& c : values_) c.reserve(estimate);
  }

  DataLines lines(text);
  const char *first, *last;
  long headerLines = 0;

  if (nameOnFirstLine_) {
    if (!lines.Next(first, last)) {
      message = FormatMessage("Can't find observation name in '%s'\n", path);
      return false;
    }
    if (last > first && last[-1] == '\r') --last;
    observationName.assign(first, last);
    ++headerLines;
  } else {
    size_t slash = path.find_last_of('/');
    observationName = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }

  if (timeOnSecondLine_) {
    if (!lines.Next(first, last)) {
      message = FormatMessage("Can't find observation date/time in '%s'\n", path);
      return false;
    }
    startTime = ParseDateTime(std::string_view(first, size_t(last - first)));
    ++headerLines;
  } else {
    // Without a date line the observation starts at the current time.
    startTime = TimestampFromUnix(double(std::time(nullptr)));
  }

  if (triggerOnThirdLine_) {
    if (!lines.Next(first, last)) {
      message = FormatMessage("Can't find trigger information in '%s'\n", path);
      return false;
    }
    const char* p = first;
    const char *tf, *tl;
    // The first token is the trigger time and the rest are column indices. Indices out of range
    // and repeats are ignored, so "0.1 0 2 2 9" with 3 columns marks columns 0 and 2 and counts 2.
    if (NextToken(p, last, kDataSep, tf, tl)) {
      triggerTime = LeadingDouble(std::string_view(tf, std::size_t(tl - tf)));
      while (NextToken(p, last, kDataSep, tf, tl)) {
        int k = TokenToInt(tf, tl);
        if (k >= 0 && k < columns_ && !triggerColumns[size_t(k)]) {
          triggerColumns[size_t(k)] = true;
          ++triggerCount;
        }
      }
    }
  }

  while (lines.Next(first, last)) {
    const char* p = first;
    const char *tf, *tl;
    // A line holding only separators ends the data; any lines after it are not read.
    if (!NextToken(p, last, kDataSep, tf, tl)) break;
    // With no columns, lines are consumed but no rows are counted.
    if (n == 0) continue;
    values_[0].push_back(ParseReal(tf, tl));
    for (size_t k = 1; k < n; ++k) {
      if (!NextToken(p, last, kDataSep, tf, tl)) {
        // The partial row is removed so that all columns keep the same length; tokens beyond the
        // last column are simply ignored.
        for (size_t j = 0; j < k; ++j) values_[j].pop_back();
        message = FormatMessage("Missing values around line %ld (ignoring comments) of '%s'\n",
                                long(rows_) + 1 + headerLines, path);
        return false;
      }
      values_[k].push_back(ParseReal(tf, tl));
    }
    ++rows_;
  }
  return true;
}

// openFailed is set for open and read errors but not for parse errors, which lets the caller tell
// them apart.
bool InputData::ReadFile(const std::string& path, std::string& message, bool& openFailed) {
  openFailed = false;
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    openFailed = true;
    message = CouldNotOpenFileText(path, errno);
    return false;
  }
  buffer_.clear();
  size_t have = 0;
  // The size from seek and ftell preallocates the buffer; if it is unknown or 0, the loop grows
  // the buffer through the probe instead.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0) buffer_.resize(size_t(size));
    std::fseek(f, 0, SEEK_SET);
  }
  // Read straight into the buffer; a file that grew meanwhile is read to its end.
  while (true) {
    // A full buffer is probed in 4 KiB steps to find either more data or the end of the file.
    if (have == buffer_.size()) {
      char probe[4096];
      size_t got = std::fread(probe, 1, sizeof probe, f);
      if (got == 0) break;
      buffer_.append(probe, got);
      have += got;
      continue;
    }
    size_t got = std::fread(buffer_.data() + have, 1, buffer_.size() - have, f);
    if (got == 0) break;
    have += got;
  }
  // Trims the buffer to what was actually read, in case the file shrank after its size was taken.
  buffer_.resize(have);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) {
    openFailed = true;
    message = CouldNotOpenFileText(path, err ? err : EIO);
    return false;
  }
  return Parse(buffer_, path, message);
}

}  // namespace vesk
