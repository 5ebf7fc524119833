#pragma once
// Small, fast helpers for the text formats: lines, comma tokens and numbers.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vesk::textscan {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Walks through text line by line; a CR before the LF is dropped; no length limit.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }
  std::size_t position() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The comma-separated tokens of a line, each trimmed.
inline std::vector<std::string_view> SplitCommas(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t c = line.find(',', start);
    out.push_back(Trim(line.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start)));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  return out;
}

// A real number (a leading '+' allowed, Fortran 'D' exponents too); false when the text is not one.
inline bool ParseDouble(std::string_view s, double& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    // 1.0D+03 as Fortran writes it
    std::size_t d = s.find_first_of("dD");
    if (d == std::string_view::npos || s.size() > 64) return false;
    char buf[65];
    s.copy(buf, s.size());
    buf[d] = 'e';
    r = std::from_chars(buf, buf + s.size(), v);
    if (r.ec != std::errc() || r.ptr != buf + s.size()) return false;
  }
  out = v;
  return true;
}

// A leading integer like atoi: optional blanks and sign, then digits; 0 when none.
inline long long LeadingInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long long v = 0;
  // Saturates instead of overflowing on absurdly long digit runs.
  constexpr long long kMax = 999'999'999'999'999'999LL;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v > kMax / 10 ? kMax : v * 10 + (s[i] - '0');
  return neg ? -v : v;
}

// Parses one number from [p, end) up to a delimiter, fast for plain integers. Leading blanks
// and a '+' are skipped. Returns false for an empty or malformed field; `p` is left on the
// delimiter (or end).
inline bool ScanNumber(const char*& p, const char* end, char delimiter, double& out) {
  while (p < end && IsBlank(*p)) ++p;
  const char* start = p;
  bool neg = false;
  const char* q = p;
  if (q < end && (*q == '-' || *q == '+')) neg = *q++ == '-';
  std::int64_t v = 0;
  const char* digits = q;
  while (q < end && unsigned(*q - '0') < 10u && q - digits < 18) v = v * 10 + (*q++ - '0');
  const char* after = q;
  while (after < end && IsBlank(*after)) ++after;
  if (q > digits && (after == end || *after == delimiter || *after == '\r' || *after == '\n')) {
    out = double(neg ? -v : v);
    p = after;
    return true;
  }
  // A real number: find the end of the field and let from_chars do it.
  const char* fieldEnd = start;
  while (fieldEnd < end && *fieldEnd != delimiter && *fieldEnd != '\r' && *fieldEnd != '\n') ++fieldEnd;
  p = fieldEnd;
  return ParseDouble(std::string_view(start, std::size_t(fieldEnd - start)), out);
}

// ScanNumber for a comma-separated field, with a fast path for the usual plain integer of at
// most 8 digits (optional '-'), which is read as one 8-byte word. `dataEnd` bounds that read
// (it may go past the line, never past the data).
inline bool ScanField(const char*& p, const char* lineEnd, const char* dataEnd, double& out) {
  const char* q = p;
  const bool neg = q < lineEnd && *q == '-';
  q += neg ? 1 : 0;
  if (dataEnd - q >= 8) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    // A byte is a digit when its high nibble is 3 and adding 6 keeps it so.
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
    const std::uint64_t notDigit = ((w & kHigh) ^ kThrees) | (((w + 0x0606060606060606ull) & kHigh) ^ kThrees);
    const unsigned digits = notDigit == 0 ? 8u : unsigned(__builtin_ctzll(notDigit)) / 8u;
    const char* after = q + digits;
    if (digits > 0 && (after == lineEnd || (after < lineEnd && (*after == ',' || *after == '\r')))) {
      // The digits to the top of the word (leading zeros below), then pairs, quads, eights.
      std::uint64_t d = (w - kThrees) << (8 * (8 - digits));
      d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
      d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
      d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
      const std::int64_t v = std::int64_t(d);
      out = double(neg ? -v : v);
      p = after;
      return true;
    }
  }
  return ScanNumber(p, lineEnd, ',', out);
}

}  // namespace vesk::textscan
