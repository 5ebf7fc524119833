#pragma once
// Cutting and padding texts to a width without splitting a UTF-8 character. Names are UTF-8 in
// memory; a width given to a name (63 characters of a name part, 79 of a title) counts
// characters, and a byte limit (a field of a file we write, a C buffer) still ends on a whole
// character. A byte that does not start a well-formed UTF-8 sequence counts as one character,
// so a text that is not UTF-8 is cut where asked.
//
//   Utf8Cut("Напряжение", 4)            // "Напр" (8 bytes)
//   Utf8CutPad("Ток", 63, 8)           // "Ток     " (8 characters)
//   Utf8CutBytes("ab\xC3\xA9", 3)      // "ab"
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Length in bytes of the character at text[i]: its sequence when well formed, else 1.
std::size_t Utf8CharBytes(std::string_view text, std::size_t i);
// Number of characters.
std::size_t Utf8Length(std::string_view text);
// The first `maxChars` characters.
std::string_view Utf8Cut(std::string_view text, std::size_t maxChars);
// The longest start of `text` of at most `maxBytes` bytes that ends on a whole character.
std::string_view Utf8CutBytes(std::string_view text, std::size_t maxBytes);
// `text` cut to `maxChars` characters and padded with blanks to at least `minChars`.
std::string Utf8CutPad(std::string_view text, std::size_t maxChars, std::size_t minChars);
// True when every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);
// `text` with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace vesk
