#include "base/Utf8Text.h"

namespace vesk {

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
  if (i + len > n) return 1;
  const unsigned second = static_cast<unsigned char>(s[i + 1]);
  if (second < lo || second > hi) return 1;
  for (std::size_t k = 2; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8CharBytes(s, i)) ++chars;
  return chars;
}

std::string_view Utf8Cut(std::string_view s, std::size_t maxChars) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size() && chars < maxChars; ++chars) i += Utf8CharBytes(s, i);
  return s.substr(0, i);
}

std::string_view Utf8CutBytes(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t len = Utf8CharBytes(s, i);
    if (i + len > maxBytes) break;
    i += len;
  }
  return s.substr(0, i);
}

std::string Utf8CutPad(std::string_view s, std::size_t maxChars, std::size_t minChars) {
  std::string_view cut = Utf8Cut(s, maxChars);
  std::string out(cut);
  const std::size_t chars = Utf8Length(cut);
  if (chars < minChars) out.append(minChars - chars, ' ');
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8CharBytes(s, i);
    if (len == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
    i += len;
  }
  return true;
}

std::string ValidUtf8(std::string_view s) {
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

}  // namespace vesk
