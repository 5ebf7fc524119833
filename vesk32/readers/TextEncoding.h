#pragma once
// Texts from recorders that do not write UTF-8 (Latin-1, the Cyrillic code pages Windows-1251,
// KOI8-R and DOS 866, GBK) turned into UTF-8.
#include <string>
#include <string_view>

#include "base/Utf8Text.h"

namespace vesk {

enum class TextEncoding { Auto, Utf8, Latin1, Windows1251, Gbk, Cp866, Koi8r };

// The setting that overrides the automatic choice for COMTRADE texts (Auto by default).
TextEncoding ComtradeTextEncoding();
void SetComtradeTextEncoding(TextEncoding e);
// "auto", "utf-8", "latin-1", "windows-1251", "koi8-r", "cp866", "gbk" and their usual other
// spellings (ignoring case); Auto for anything else.
TextEncoding ParseTextEncoding(std::string_view name);

// The encoding a whole text most likely has (UTF-8 when it is valid UTF-8): each reading of
// its high bytes is scored by how likely its letters are (Russian letter frequencies, case
// patterns, box-drawing characters where letters should be) and the likeliest wins.
TextEncoding GuessEncoding(std::string_view text);
// `text` in `from` (Auto: guessed) as UTF-8; bytes that do not decode become U+FFFD.
std::string ToUtf8(std::string_view text, TextEncoding from);

// Text that starts with a UTF-16 byte-order mark (either byte order) as UTF-8, without the
// mark; unpaired surrogates and a lone last byte become U+FFFD. False (and `utf8` untouched)
// when there is no such mark.
bool DecodeUtf16WithMark(std::string_view bytes, std::string& utf8);

}  // namespace vesk
