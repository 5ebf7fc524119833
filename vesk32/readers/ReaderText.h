#pragma once
// Texts of the readers' messages: the string table's text when it has the id, else the text
// given here (the same words), so a message never comes out empty.
#include <string>
#include <string_view>

#include "base/StringTable.h"

namespace vesk {

// The first `maxBytes` bytes of `text`, shortened further when the cut would split a UTF-8
// character (texts that are not UTF-8 are cut where asked).
inline std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  auto continuation = [&](std::size_t k) { return (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80; };
  std::size_t i = maxBytes;
  while (i > 0 && maxBytes - i < 3 && continuation(i - 1)) --i;
  if (i == 0) return text.substr(0, maxBytes);
  --i;  // the lead byte of the last character before the cut
  const unsigned lead = static_cast<unsigned char>(text[i]);
  const std::size_t len = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
  if (len > 1 && i + len > maxBytes && i + len <= text.size()) {
    bool whole = true;
    for (std::size_t k = i + 1; k < i + len; ++k) whole = whole && continuation(k);
    if (whole) return text.substr(0, i);
  }
  return text.substr(0, maxBytes);
}

inline std::string TextOf(unsigned id, std::string_view fallback) {
  std::string_view t = LoadString(id);
  return std::string(t.empty() ? fallback : t);
}

}  // namespace vesk
