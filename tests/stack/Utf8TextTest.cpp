// Cutting and padding names by characters: texts in Cyrillic, Greek, CJK and emoji keep whole
// characters and the widths the names promise.
#include <gtest/gtest.h>

#include <string>

#include "CurveFixtures.h"
#include "base/Utf8Text.h"
#include "vesk32/stack/InternedText.h"

namespace vesk {
namespace {

using test::MakeWave;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every character of `text` decoded by hand (no shared code with the helper): false on the
// first byte that is not part of a well-formed sequence.
bool DecodesAsUtf8(const std::string& text, std::size_t* chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80                ? 1
                      : c >= 0xC2 && c < 0xE0 ? 2
                      : c >= 0xE0 && c < 0xF0 ? 3
                      : c >= 0xF0 && c < 0xF5 ? 4
                                              : 0;
    if (len == 0 || i + len > text.size()) return false;
    unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  if (chars) *chars = n;
  return true;
}

TEST(Utf8Text, CutsByCharactersAndByBytesOnWholeCharacters) {
  // "é" is 2 bytes, "€" 3, "😀" 4; "Ж" 2.
  struct Case {
    std::string text;
    std::size_t limit;
    std::string byChars, byBytes;
  } cases[] = {
      {"abc", 3, "abc", "abc"},
      {"abcd", 3, "abc", "abc"},
      {"ab\xC3\xA9", 3, "ab\xC3\xA9", "ab"},
      {"ab\xC3\xA9z", 4, "ab\xC3\xA9z", "ab\xC3\xA9"},
      {"a\xE2\x82\xAC", 2, "a\xE2\x82\xAC", "a"},
      {"a\xE2\x82\xACz", 4, "a\xE2\x82\xACz", "a\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80xyz", 3, "\xF0\x9F\x98\x80xy", ""},
      {"\xF0\x9F\x98\x80xyz", 4, "\xF0\x9F\x98\x80xyz", "\xF0\x9F\x98\x80"},
      {"\xD0\x96\xD0\x96\xD0\x96", 2, "\xD0\x96\xD0\x96", "\xD0\x96"},
      // Bytes that are no UTF-8 are characters of their own and are cut where asked.
      {"ab\xE9z", 3, "ab\xE9", "ab\xE9"},
      {"ab\xC3z", 3, "ab\xC3", "ab\xC3"},
      {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80", "\x80\x80\x80"},
      {"\xED\xA0\x80z", 2, "\xED\xA0", "\xED\xA0"},  // an encoded surrogate is three stray bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Cut(c.text, c.limit), c.byChars) << c.text << " " << c.limit;
    EXPECT_EQ(Utf8CutBytes(c.text, c.limit), c.byBytes) << c.text << " " << c.limit;
  }
}

TEST(Utf8Text, PadsByCharactersAndRepairsWhatIsNoUtf8) {
  struct Case {
    std::string text;
    std::size_t cut, pad;
    std::string expected;
  } cases[] = {
      {"\xD0\xA2\xD0\xBE\xD0\xBA", 63, 8, "\xD0\xA2\xD0\xBE\xD0\xBA     "},   // "Ток" + 5 blanks
      {"\xCE\xA9", 63, 8, "\xCE\xA9       "},                                 // Greek Ω
      {"\xE5\x85\x89\xE7\xBA\xA4", 63, 8, "\xE5\x85\x89\xE7\xBA\xA4      "},  // two CJK characters
      {Repeat("\xD0\xAF", 70), 63, 8, Repeat("\xD0\xAF", 63)},
      {"ABCDEFGHIJ", 5, 4, "ABCDE"},
      {"", 63, 8, "        "},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CutPad(c.text, c.cut, c.pad), c.expected) << c.text;

  EXPECT_TRUE(IsValidUtf8("plain \xD0\x96 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xD2\xEE\xEA"));  // "Ток" in Windows-1251
  EXPECT_EQ(ValidUtf8("a\xD2z\xD0\x96"), "a\xEF\xBF\xBDz\xD0\x96");
  EXPECT_EQ(Utf8Length("\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80\xD1\x8F\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5"),
            10u);
}

TEST(Utf8Text, NamesOfMultiByteTextsStayWholeAndKeepTheirWidths) {
  // Name parts longer than 63 characters in several scripts, and a short one that is padded.
  const std::string tok = "\xD0\xA2\xD0\xBE\xD0\xBA";  // "Ток"
  const std::string cyr = Repeat(tok + " ", 20);       // 80 characters
  const std::string phi = "\xCE\xA6", light = "\xE5\x85\x89", plug = "\xF0\x9F\x94\x8C";
  const std::string greek = Repeat(phi, 70), cjk = Repeat(light, 64), emoji = Repeat(plug, 65);
  const std::string record = "\xD0\xB7\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C";  // "запись"
  const std::string source = Repeat(record, 12);                                  // 72 characters
  auto w = MakeWave({0, 1}, {1, 2});
  w->SetNames("/data/x.cfg", source, cyr, greek, cjk, emoji, "WAVE");

  // The long source is shortened by characters: 61 of them, ":" and its number.
  const std::string shortened = StackObject::ShortenSource(source);
  EXPECT_EQ(shortened, Repeat(record, 10) + "\xD0\xB7:1");

  const std::string full = w->fullName.str();
  std::size_t chars = 0;
  ASSERT_TRUE(DecodesAsUtf8(full, &chars)) << full;
  EXPECT_EQ(chars, 5 * (63 + 2) + 4 + 2);
  EXPECT_EQ(full, "(" + Repeat(tok + " ", 15) + tok + ")(" + Repeat(phi, 63) + ")(" + Repeat(light, 63) +
                      ")(" + Repeat(plug, 63) + ")(" + shortened + ")(WAVE)");
  EXPECT_EQ(StackObject::BuildFullName(cyr, greek, cjk, emoji, source, "WAVE"), full);

  // Rows, titles and legends cut at their widths, on whole characters.
  EXPECT_EQ(w->DescribeRow(true, 100), cyr + "\t" + Repeat(phi, 18));
  // source> (73), then 79 characters of name1-name2, then (name3); (name4) no longer fits in 256.
  EXPECT_EQ(w->TitleText(), source + ">" + Repeat(tok + " ", 19) + tok + "(" + cjk + ")");
  EXPECT_EQ(w->name2.str(70), greek);
  EXPECT_EQ(w->name2.str(5), Repeat(phi, 5));

  auto v = MakeWave({0, 1}, {1, 2});
  const std::string ua = "\xD0\xA3\xD0\xB0";  // "Уа"
  v->SetNames("/data/y.cfg", "y", ua, "", "", "", "WAVE");
  EXPECT_EQ(v->fullName.str(), "(" + ua + "      )(        )(        )(        )(y       )(WAVE)");
  const StackObject* both[] = {w.get(), v.get()};
  StackObject::PrepareLegend(both);
  EXPECT_EQ(StackObject::LegendLabel(*w), "(" + Repeat(tok + " ", 15) + tok + ")(" + Repeat(phi, 63) + ")(" +
                                              Repeat(light, 63) + ")(" + Repeat(plug, 63) + ")(" +
                                              Repeat(record, 10) + "\xD0\xB7\xD0\xB0\xD0\xBF)");
}

TEST(Utf8Text, NamesThatAreNoUtf8AreRepairedTheSameWayEverywhere) {
  // "Ток" in Windows-1251, passed on by a reader that did not know the code page.
  const std::string raw = "\xD2\xEE\xEA";
  auto w = MakeWave({0, 1}, {1, 2});
  w->SetNames("/data/\xD2.pl4", "case", raw, "", "", "", "WAVE");
  EXPECT_TRUE(IsValidUtf8(w->name1.str()));
  EXPECT_TRUE(IsValidUtf8(w->fullName.str()));
  EXPECT_EQ(w->name1.str(), Repeat("\xEF\xBF\xBD", 3));
  // The same bytes give the same key, so a refresh finds the curve again; the path is kept as
  // it is because it re-opens the file.
  EXPECT_EQ(StackObject::BuildFullName(raw, "", "", "", "case", "WAVE"), w->fullName.str());
  EXPECT_EQ(w->path.str(), "/data/\xD2.pl4");
  char buffer[6];
  InternedText t("\xD0\x96\xD0\x96\xD0\x96");
  EXPECT_EQ(InternedStringTable::Instance().GetText(t.handle(), buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "\xD0\x96\xD0\x96");
}

}  // namespace
}  // namespace vesk
