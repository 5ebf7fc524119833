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
// Appends the UTF-8 sequence of code point `cp` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// Texts from files (station, channel and file names) go to a terminal or a JSON parser as they
// stand only when they cannot harm either: a name may hold escape sequences or bytes of an
// unknown code page.
//
//   JsonQuoted("a\x1B\xFF")       -> "a\u001b\u00ff" (with the quotes)
//   VisibleText("a\x1B[2J\xFF")   -> a\x1B[2J\xFF
//   OneLine("first\nsecond\n")    -> first; second

// A JSON string literal, quotes included: well-formed UTF-8 passes, a byte outside any
// well-formed sequence is taken as the Latin-1 character of its code, and control characters
// (C0, DEL, C1) are escaped.
std::string JsonQuoted(std::string_view text);
// `text` with control characters shown as escapes: C0 and DEL as \xHH, C1 characters as \uHHHH,
// and a byte outside any well-formed UTF-8 sequence as \xHH (a backslash itself stays).
std::string VisibleText(std::string_view text);
// The lines of `text` joined with "; ", or a blank after a line that ends a sentence (blank
// lines and trailing blanks dropped), for messages that must take one line.
std::string OneLine(std::string_view text);

}  // namespace vesk
