#include "vesk32/readers/TextEncoding.h"

#include <cstring>
#include <iconv.h>
#include <strings.h>

namespace vesk {
namespace {

TextEncoding gComtradeEncoding = TextEncoding::Auto;

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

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

TextEncoding ComtradeTextEncoding() { return gComtradeEncoding; }
void SetComtradeTextEncoding(TextEncoding e) { gComtradeEncoding = e; }

TextEncoding ParseTextEncoding(std::string_view n) {
  auto is = [&](const char* s) { return n.size() == strlen(s) && strncasecmp(n.data(), s, n.size()) == 0; };
  if (is("utf-8") || is("utf8")) return TextEncoding::Utf8;
  if (is("latin-1") || is("latin1") || is("iso-8859-1") || is("windows-1252")) return TextEncoding::Latin1;
  if (is("windows-1251") || is("cp1251")) return TextEncoding::Windows1251;
  if (is("gbk") || is("gb18030") || is("gb2312")) return TextEncoding::Gbk;
  return TextEncoding::Auto;
}

TextEncoding GuessEncoding(std::string_view s) {
  if (IsValidUtf8(s)) return TextEncoding::Utf8;
  // GBK: every high byte is the lead of a valid pair, and most pairs lie in the common
  // (GB2312) area. Windows-1251: Cyrillic words are runs of high bytes. Otherwise Latin-1,
  // whose accented letters stand mostly alone between ASCII letters.
  std::size_t pairs = 0, commonPairs = 0, highBytes = 0, runs = 0;
  bool gbkValid = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    ++highBytes;
    if (i == 0 || static_cast<unsigned char>(s[i - 1]) < 0x80) ++runs;
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (!IsGbkLead(c) || i + 1 >= s.size() || !IsGbkTrail(static_cast<unsigned char>(s[i + 1]))) {
      gbkValid = false;
      break;
    }
    unsigned char t = static_cast<unsigned char>(s[i + 1]);
    ++pairs;
    if (c >= 0xA1 && c <= 0xF7 && t >= 0xA1) ++commonPairs;
    ++i;
  }
  if (gbkValid && pairs > 0 && commonPairs * 10 >= pairs * 9) return TextEncoding::Gbk;
  if (runs > 0 && double(highBytes) / double(runs) >= 2.5) return TextEncoding::Windows1251;
  return TextEncoding::Latin1;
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
  }
  return std::string(text);
}

}  // namespace vesk
