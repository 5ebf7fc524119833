// Texts from files on their way to a terminal, a JSON parser or a one-line error.
#include <gtest/gtest.h>

#include <string>

#include "base/Utf8Text.h"

namespace vesk {
namespace {

TEST(JsonQuoted, IsValidUtf8WithEveryControlCharacterEscaped) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "Va", "\"Va\""},
      {"quotes and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"ESC and BEL", "\x1B]0;title\x07", "\"\\u001b]0;title\\u0007\""},
      {"DEL", "a\x7F", "\"a\\u007f\""},
      {"C1 CSI as UTF-8",
       "a\xC2\x9B"
       "31m",
       "\"a\\u009b31m\""},
      {"well-formed UTF-8 passes", "\xD0\x9D\xC3\xA9\xE2\x82\xAC", "\"\xD0\x9D\xC3\xA9\xE2\x82\xAC\""},
      {"stray byte read as Latin-1",
       "r\xFF"
       "ec",
       "\"r\\u00ffec\""},
      {"cut sequence read as Latin-1", "ab\xE2\x82", "\"ab\\u00e2\\u0082\""},
      {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const Case& c : cases) {
    const std::string q = JsonQuoted(c.in);
    EXPECT_EQ(q, c.out) << c.what;
    // Every output, including those made from malformed input, must be valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(q)) << c.what;
  }
}

TEST(VisibleText, ShowsControlCharactersAndStrayBytesAsEscapes) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "Bus 1 Va", "Bus 1 Va"},
      {"retitle and recolour", "\x1B]0;pwned\x07\x1B[31mST", "\\x1B]0;pwned\\x07\\x1B[31mST"},
      {"line break and tab", "a\nb\tc", "a\\x0Ab\\x09c"},
      {"DEL", "x\x7F", "x\\x7F"},
      {"C1 CSI",
       "x\xC2\x9B"
       "2J",
       "x\\u009B2J"},
      {"stray byte", "r\xFF", "r\\xFF"},
      {"well-formed UTF-8 passes", "\xD0\x9D\xC2\xA0\xC3\xA9", "\xD0\x9D\xC2\xA0\xC3\xA9"},
      {"backslash stays", "C:\\data", "C:\\data"},
  };
  for (const Case& c : cases) {
    const std::string v = VisibleText(c.in);
    EXPECT_EQ(v, c.out) << c.what;
    EXPECT_TRUE(IsValidUtf8(v)) << c.what;
    // No byte below 0x20 and no DEL may remain in the output.
    for (unsigned char ch : v) EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << c.what;
  }
}

TEST(OneLine, JoinsLinesSoAMessageTakesOneLine) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Lines are trimmed of CR and blanks, and empty lines are dropped. Lines are joined by "; ", or
  // by a space after a line ending in '.'. Input made only of line ends gives "".
  const Case cases[] = {
      {"one", "one"},
      {"first\nsecond\n", "first; second"},
      {"Quantities will not be loaded.\nUse Stack/Delete first.",
       "Quantities will not be loaded. Use Stack/Delete first."},
      {"a\r\n\r\n  \nb  \n", "a; b"},
      {"\n\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OneLine(c.in), c.out) << c.in;
    EXPECT_EQ(OneLine(c.in).find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace vesk
