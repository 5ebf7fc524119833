/*
 * Most functions here step through a text one character at a time with Utf8CharBytes, so they
 * agree on where characters begin and end and count a malformed byte as a single character. The
 * counting, cutting and validating functions only measure or copy whole characters. JsonQuoted and
 * VisibleText decode well-formed sequences with CodePoint, choose an escape for each character,
 * and write hex escapes through AppendHex. OneLine works on lines instead and keeps no state
 * between calls.
 */
#include "base/Utf8Text.h"

#include <cstdio>

namespace vesk {

// Returns 0 at or past the end. Returns 1 for ASCII, continuation bytes, leads C0, C1 and F5..FF,
// and any sequence cut short or with a bad follow byte, so the next call resumes on the very next
// byte. Example: E2 82 AC gives 3, while E0 80 80 gives 1 because 80 is below the narrowed low
// bound A0.
std::size_t Utf8CharBytes(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  if (i >= n) return 0;
  const unsigned c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  // The range of the second byte narrows for the leads that would allow overlong forms,
  // surrogates or code points above U+10FFFF; the other continuation bytes are 80..BF.
  std::size_t len = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // A sequence truncated at the end falls back to one byte, and this check also keeps the reads of
  // s[i + 1] and later inside the view.
  if (i + len > n) return 1;
  const unsigned second = static_cast<unsigned char>(s[i + 1]);
  if (second < lo || second > hi) return 1;
  for (std::size_t k = 2; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t chars = 0;
  // Each step advances at least one byte while i < size, so the loop ends; an empty text gives 0.
  for (std::size_t i = 0; i < s.size(); i += Utf8CharBytes(s, i)) ++chars;
  return chars;
}

std::string_view Utf8Cut(std::string_view s, std::size_t maxChars) {
  std::size_t i = 0;
  // With maxChars 0 the result is empty; "aé" cut to 1 stops at i = 1 and gives "a".
  for (std::size_t chars = 0; i < s.size() && chars < maxChars; ++chars) i += Utf8CharBytes(s, i);
  return s.substr(0, i);
}

std::string_view Utf8CutBytes(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t len = Utf8CharBytes(s, i);
    // Stops before the first character that would cross the limit: "é€" (C3 A9 E2 82 AC) at 4
    // bytes keeps i = 2, just "é".
    if (i + len > maxBytes) break;
    i += len;
  }
  return s.substr(0, i);
}

std::string Utf8CutPad(std::string_view s, std::size_t maxChars, std::size_t minChars) {
  std::string_view cut = Utf8Cut(s, maxChars);
  std::string out(cut);
  const std::size_t chars = Utf8Length(cut);
  // Padding counts characters, not bytes: "Ток" with maxChars 2 and minChars 5 gives "То" plus
  // three blanks, 7 bytes.
  if (chars < minChars) out.append(minChars - chars, ' ');
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharBytes(s, i);
    // A well-formed multi-byte sequence always comes back with its full length, so a length of 1
    // on a byte of 0x80 or more is exactly a stray byte.
    if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    i += len;
  }
  return true;
}

std::string ValidUtf8(std::string_view s) {
  // Valid input is returned as a copy without rebuilding. Otherwise each stray byte grows to the
  // 3-byte U+FFFD sequence: "a\xFFb" becomes 5 bytes.
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharBytes(s, i);
    if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

namespace {

void AppendHex(std::string& out, const char* format, unsigned code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, code);
  out += buf;
}

// The code point of the well-formed sequence of `len` bytes at s[i].
unsigned CodePoint(std::string_view s, std::size_t i, std::size_t len) {
  const unsigned lead = static_cast<unsigned char>(s[i]);
  // The lead keeps 7, 5, 4 or 3 payload bits, and each continuation byte adds 6: C3 A9 gives (0x03
  // << 6) | 0x29 = 0xE9.
  unsigned cp = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool IsControl(unsigned cp) {
  // Covers C0 (below 0x20), DEL (0x7F) and C1 (0x80..0x9F).
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // The branch is chosen by size: U+20AC gives E0|0x02 = E2, then 0x80|0x02 = 82, then 0x80|0x2C =
  // AC.
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string JsonQuoted(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharBytes(s, i);
    const unsigned c = static_cast<unsigned char>(s[i]);
    // A stray byte is the Latin-1 character of its code.
    const unsigned cp = len == 1 ? c : CodePoint(s, i, len);
    if (cp == '"') {
      out += "\\\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (IsControl(cp) || (len == 1 && c >= 0x80)) {
      AppendHex(out, "\\u%04x", cp);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out + '"';
}

std::string VisibleText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharBytes(s, i);
    const unsigned c = static_cast<unsigned char>(s[i]);
    // This single-byte branch catches C0, DEL and every stray byte of 0x80 or more, since no
    // well-formed multi-byte sequence has length 1.
    if (len == 1 && (c < 0x20 || c >= 0x7F)) {
      AppendHex(out, "\\x%02X", c);
    } else if (len == 2 && IsControl(CodePoint(s, i, len))) {
      AppendHex(out, "\\u%04X", CodePoint(s, i, len));
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string OneLine(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const std::size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    // A last piece with no newline empties s, which ends the loop.
    s = nl == std::string_view::npos ? std::string_view{} : s.substr(nl + 1);
    // Trimming the trailing '\r' lets CRLF lines join like LF lines; leading blanks stay in place.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    // A sentence already ended needs no separator of its own.
    if (!out.empty())
      out += std::string_view(".;:!?").find(out.back()) == std::string_view::npos ? "; " : " ";
    out.append(line);
  }
  return out;
}

}  // namespace vesk
