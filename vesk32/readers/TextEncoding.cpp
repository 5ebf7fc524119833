#include "vesk32/readers/TextEncoding.h"

#include <iconv.h>
#include <strings.h>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Utf8Text.h"

namespace vesk {
namespace {

TextEncoding gComtradeEncoding = TextEncoding::Auto;

bool IsGbkLead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}
bool IsGbkTrail(unsigned char c) {
  return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// Decodes with iconv, replacing what does not decode.
std::string Convert(std::string_view text, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == iconv_t(-1)) return std::string(text);
  std::string out;
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t oLeft = out.size();
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    if (r != size_t(-1)) break;
    // An invalid or incomplete sequence: one replacement character, skip one byte.
    if (oLeft < 3) break;
    *o++ = char(0xEF);
    *o++ = char(0xBF);
    *o++ = char(0xBD);
    oLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - oLeft);
  return out;
}

}  // namespace

TextEncoding ComtradeTextEncoding() {
  return gComtradeEncoding;
}
void SetComtradeTextEncoding(TextEncoding e) {
  gComtradeEncoding = e;
}

TextEncoding ParseTextEncoding(std::string_view n) {
  auto is = [&](const char* s) { return n.size() == strlen(s) && strncasecmp(n.data(), s, n.size()) == 0; };
  if (is("utf-8") || is("utf8")) return TextEncoding::Utf8;
  if (is("latin-1") || is("latin1") || is("iso-8859-1") || is("windows-1252")) return TextEncoding::Latin1;
  if (is("windows-1251") || is("cp1251")) return TextEncoding::Windows1251;
  if (is("gbk") || is("gb18030") || is("gb2312")) return TextEncoding::Gbk;
  if (is("cp866") || is("ibm866") || is("866") || is("dos-866")) return TextEncoding::Cp866;
  if (is("koi8-r") || is("koi8r") || is("koi8")) return TextEncoding::Koi8r;
  return TextEncoding::Auto;
}

namespace {

// How a byte of 0x80..0xFF reads in a code page.
enum class Glyph : std::uint8_t { Letter, OtherLetter, Symbol, Graphic };
struct Decoded {
  Glyph glyph = Glyph::Graphic;
  std::uint8_t letter = 0;  // Russian letter (а = 0 .. я = 31, ё = 32) when glyph is Letter
  bool upper = false;
};

// Russian letters in the order KOI8-R gives them from 0xC0 (lower case) and 0xE0 (upper case).
constexpr std::uint8_t kKoi8Order[32] = {30, 0,  1,  22, 4,  5,  20, 3, 21, 8,  9, 10, 11, 12, 13, 14,
                                         15, 31, 16, 17, 18, 19, 6,  2, 28, 27, 7, 24, 29, 25, 23, 26};

Decoded DecodeHigh(TextEncoding e, unsigned char b) {
  Decoded d;
  auto letter = [&](unsigned idx, bool upper) {
    d.glyph = Glyph::Letter;
    d.letter = std::uint8_t(idx);
    d.upper = upper;
  };
  switch (e) {
    case TextEncoding::Windows1251: {
      static constexpr unsigned char kOther[] = {0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A,
                                                 0x9C, 0x9D, 0x9E, 0x9F, 0xA1, 0xA2, 0xA3, 0xA5, 0xAA, 0xAF,
                                                 0xB2, 0xB3, 0xB4, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};
      if (b >= 0xC0)
        letter(b & 0x1F, b < 0xE0);
      else if (b == 0xA8 || b == 0xB8)
        letter(32, b == 0xA8);
      else if (std::memchr(kOther, b, sizeof kOther))
        d.glyph = Glyph::OtherLetter;
      else
        d.glyph = b == 0x98 ? Glyph::Graphic : Glyph::Symbol;
      break;
    }
    case TextEncoding::Koi8r:
      if (b >= 0xC0)
        letter(kKoi8Order[b & 0x1F], b >= 0xE0);
      else if (b == 0xA3 || b == 0xB3)
        letter(32, b == 0xB3);
      else if (b == 0x9A || b == 0x9C || b == 0x9D || b == 0x9E || b == 0x9F || b == 0xBF)
        d.glyph = Glyph::Symbol;
      else
        d.glyph = Glyph::Graphic;  // box drawing
      break;
    case TextEncoding::Cp866:
      if (b < 0xA0)
        letter(b - 0x80, true);
      else if (b < 0xB0)
        letter(b - 0xA0, false);
      else if (b >= 0xE0 && b < 0xF0)
        letter(b - 0xE0 + 16, false);
      else if (b == 0xF0 || b == 0xF1)
        letter(32, b == 0xF0);
      else if (b >= 0xF2 && b <= 0xF7)
        d.glyph = Glyph::OtherLetter;
      else if (b >= 0xF8)
        d.glyph = Glyph::Symbol;
      else
        d.glyph = Glyph::Graphic;  // 0xB0..0xDF: box drawing
      break;
    default:
      break;
  }
  return d;
}

// -ln of how often each Russian letter occurs in running text (а .. я, ё).
const double* LetterCost() {
  static const double* table = [] {
    static constexpr double kPerMille[33] = {
        80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, 47.3,
        54.7, 62.6, 26.2, 2.6,  9.7,  4.8,  14.4, 7.3,  3.6,  0.4,  19.0, 17.4, 3.2,  6.4,  20.1,  0.4};
    static double cost[33];
    for (int i = 0; i < 33; ++i) cost[i] = -std::log(kPerMille[i] / 1000.0);
    return cost;
  }();
  return table;
}

bool IsAsciiLetter(unsigned char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Costs (negative log-likelihoods, roughly) of reading the high bytes one way or another; the
// cheapest reading wins. Russian letters cost by their frequency; what a code page draws as
// box-drawing, or leaves undefined, is nearly impossible in names; a Cyrillic word mixing upper
// and lower case at random, or glued to Latin letters, is unlikely.
constexpr double kOtherLetter = 6.5, kSymbol = 6.0, kGraphic = 12.0, kCaseMix = 5.0, kGluedToLatin = 4.0,
                 kNoVowel = 4.0;

bool IsVowel(unsigned letter) {
  return letter == 0 || letter == 5 || letter == 8 || letter == 14 || letter == 19 || letter == 27 ||
         letter == 29 || letter == 30 || letter == 31 || letter == 32;
}

double CyrillicCost(std::string_view s, TextEncoding e) {
  const double* letterCost = LetterCost();
  double cost = 0.0;
  // Case pattern of the Cyrillic letters of the current word: all lower, all upper, or one
  // capital and then lower case; words of up to three letters are free ("кВ", "кВт"). A word
  // without a vowel is an abbreviation, written in capitals ("ТЗНП", "ВЛ").
  int letters = 0, uppers = 0, vowels = 0;
  bool lowerThenUpper = false;
  auto endWord = [&] {
    const bool ok = !lowerThenUpper && (uppers == 0 || uppers == letters || uppers == 1);
    if (letters > 3 && !ok) cost += kCaseMix;
    if (letters > 1 && vowels == 0 && uppers < letters) cost += kNoVowel;
    letters = uppers = vowels = 0;
    lowerThenUpper = false;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!IsAsciiLetter(b)) endWord();
      continue;
    }
    const Decoded d = DecodeHigh(e, b);
    if (d.glyph == Glyph::Symbol || d.glyph == Glyph::Graphic) {
      cost += d.glyph == Glyph::Symbol ? kSymbol : kGraphic;
      endWord();
      continue;
    }
    cost += d.glyph == Glyph::Letter ? letterCost[d.letter] : kOtherLetter;
    const bool glued = (i > 0 && IsAsciiLetter(static_cast<unsigned char>(s[i - 1]))) ||
                       (i + 1 < s.size() && IsAsciiLetter(static_cast<unsigned char>(s[i + 1])));
    if (glued) cost += kGluedToLatin;
    if (d.glyph == Glyph::Letter) {
      if (d.upper && letters > 0 && uppers < letters) lowerThenUpper = true;
      ++letters;
      if (d.upper) ++uppers;
      if (IsVowel(d.letter)) ++vowels;
    }
  }
  endWord();
  return cost;
}

// Windows-1252: accented letters sit inside words of ASCII letters (or stand alone, "à").
double Latin1Cost(std::string_view s) {
  double cost = 0.0;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const bool high = b >= 0x80;
    if (!high && !IsAsciiLetter(b)) {
      ++i;
      continue;
    }
    // A word: ASCII letters and high bytes.
    std::size_t j = i, ascii = 0, highs = 0;
    for (; j < s.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(s[j]);
      if (IsAsciiLetter(c))
        ++ascii;
      else if (c >= 0x80)
        ++highs;
      else
        break;
    }
    for (std::size_t k = i; k < j; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[k]);
      if (c < 0x80) continue;
      const bool letter = (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C || c == 0x8E ||
                          c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F || c == 0xAA || c == 0xBA;
      const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
      if (undefined)
        cost += kGraphic;
      else if (!letter)
        cost += 5.0;
      else
        cost += (ascii > 0 || highs == 1) ? 4.5 : 7.0;
    }
    i = j;
  }
  return cost;
}

// GBK: every high byte leads a valid pair; the frequent characters lie in the first level of
// the GB2312 area, punctuation before it. Returns a negative value when the text is no GBK.
double GbkCost(std::string_view s) {
  double cost = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (!IsGbkLead(c) || i + 1 >= s.size() || !IsGbkTrail(static_cast<unsigned char>(s[i + 1]))) return -1.0;
    const unsigned char t = static_cast<unsigned char>(s[++i]);
    if (t >= 0xA1 && c >= 0xB0 && c <= 0xD7)
      cost += 7.0;
    else if (t >= 0xA1 && c >= 0xD8 && c <= 0xF7)
      cost += 10.0;
    else if (t >= 0xA1 && c >= 0xA1 && c <= 0xA9)
      cost += 8.0;
    else
      cost += 12.0;
  }
  return cost;
}

}  // namespace

TextEncoding GuessEncoding(std::string_view s) {
  if (IsValidUtf8(s)) return TextEncoding::Utf8;
  // Ties go to the earlier: Latin-1 reads the symbols the Cyrillic pages share with it.
  TextEncoding best = TextEncoding::Latin1;
  double bestCost = Latin1Cost(s);
  for (TextEncoding e : {TextEncoding::Windows1251, TextEncoding::Koi8r, TextEncoding::Cp866}) {
    const double c = CyrillicCost(s, e);
    if (c < bestCost) {
      best = e;
      bestCost = c;
    }
  }
  if (const double c = GbkCost(s); c >= 0.0 && c < bestCost) best = TextEncoding::Gbk;
  return best;
}

std::string ToUtf8(std::string_view text, TextEncoding from) {
  if (from == TextEncoding::Auto) from = GuessEncoding(text);
  switch (from) {
    case TextEncoding::Utf8:
    case TextEncoding::Auto:
      return IsValidUtf8(text) ? std::string(text) : Convert(text, "UTF-8");
    case TextEncoding::Latin1:
      return Convert(text, "WINDOWS-1252");
    case TextEncoding::Windows1251:
      return Convert(text, "WINDOWS-1251");
    case TextEncoding::Gbk:
      return Convert(text, "GB18030");
    case TextEncoding::Cp866:
      return Convert(text, "CP866");
    case TextEncoding::Koi8r:
      return Convert(text, "KOI8-R");
  }
  return std::string(text);
}

bool DecodeUtf16WithMark(std::string_view bytes, std::string& utf8) {
  if (bytes.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  bool little;
  if (b0 == 0xFF && b1 == 0xFE)
    little = true;
  else if (b0 == 0xFE && b1 == 0xFF)
    little = false;
  else
    return false;
  constexpr std::uint32_t kReplacement = 0xFFFD;
  auto unit = [&](std::size_t i) {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    return std::uint32_t(hi) << 8 | lo;
  };
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t v = unit(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);
  utf8 = std::move(out);
  return true;
}

}  // namespace vesk
