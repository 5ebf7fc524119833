// The code page of recorder texts that are not UTF-8: the three Cyrillic code pages told apart
// on realistic channel names, Latin-1 and ASCII texts left alone, and the setting that
// overrides the guess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestUtil.h"
#include "vesk32/readers/ComtradeDataFile.h"
#include "vesk32/readers/TextEncoding.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;

// The code points of a UTF-8 text (the test's own texts are well formed).
std::vector<char32_t> CodePoints(const std::string& s) {
  // Decodes by the lead byte alone and never checks continuation bytes, so it relies on
  // well-formed input. For "Ж" (D0 96): D0 gives a length of 2 and keeps 0x10, and 0x96 & 0x3F
  // adds 0x16, so (0x10 << 6) | 0x16 = 0x416.
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Russian letters in the order KOI8-R gives them from 0xC0 (lower case; upper case from 0xE0).
const std::string kKoi8Lower = "юабцдефгхийклмнопярстужвьызшэщчъ";

// `text` (ASCII and Russian letters) in one of the Cyrillic code pages, from the code pages'
// own layouts.
std::string Encode(const std::string& text, TextEncoding page) {
  // kKoi8Lower holds only lower-case letters, so the KOI8-R branch searches it with the lower-case
  // code point 0x430 + index whatever the case of the input letter.
  const std::vector<char32_t> koi = CodePoints(kKoi8Lower);
  std::string out;
  for (char32_t cp : CodePoints(text)) {
    // ASCII is the same in all three code pages, so digits, commas and CR LF pass through
    // unchanged.
    if (cp < 0x80) {
      out += char(cp);
      continue;
    }
    const bool yo = cp == 0x401 || cp == 0x451;
    const bool upper = cp == 0x401 || (cp >= 0x410 && cp < 0x430);
    // Upper case runs from 0x410 and lower case from 0x430 in the same order. For example, "я" is
    // 0x44F - 0x430 = 31. Ё and ё sit outside that run, so each branch places them by itself.
    const unsigned index = yo ? 0 : unsigned(cp - (upper ? 0x410 : 0x430));  // а = 0 .. я = 31
    unsigned b = 0;
    switch (page) {
      case TextEncoding::Windows1251:
        // Windows-1251 keeps the alphabet in order: "Ж" (index 6, upper) becomes 0xC6 and "ж"
        // becomes 0xE6.
        b = yo ? (upper ? 0xA8 : 0xB8) : (upper ? 0xC0 : 0xE0) + index;
        break;
      case TextEncoding::Koi8r:
        if (yo) {
          b = upper ? 0xB3 : 0xA3;
        } else {
          // The byte is the letter's position in the KOI8-R order plus the row start. "а" sits at
          // position 1, so it becomes 0xC1 and "А" becomes 0xE1.
          for (unsigned k = 0; k < 32; ++k)
            if (koi[k] == 0x430 + index) b = (upper ? 0xE0 : 0xC0) + k;
        }
        break;
      case TextEncoding::Cp866:
        // CP866 puts all capitals at 0x80 + index, but splits the lower case: а..п (index 0-15) at
        // 0xA0 + index and р..я at 0xE0 + index - 16, so "р" (index 16) becomes 0xE0.
        b = yo ? (upper ? 0xF0 : 0xF1) : upper ? 0x80 + index : index < 16 ? 0xA0 + index : 0xE0 + index - 16;
        break;
      // Only the three Cyrillic pages have tables here; any other page records a test failure, and
      // b stays 0 for that letter.
      default:
        ADD_FAILURE() << "no table for this code page";
    }
    out += char(b);
  }
  return out;
}

// Each name is ended by CR LF, the last one included, like the lines of a recorder file.
std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += n + "\r\n";
  return s;
}

// The channels of a 36-channel record of a Russian relay (12 analog, 24 digital).
const std::vector<std::string> kAnalog = {"Ua ввод 1",  "Ub ввод 1",  "Uc ввод 1",  "3U0 ввод 1",
                                          "Ia ввод 1",  "Ib ввод 1",  "Ic ввод 1",  "3I0 ввод 1",
                                          "Ток фазы A", "Ток фазы B", "Ток фазы C", "Напряжение шин"};
const std::vector<std::string> kDigital = {"Пуск УРОВ",
                                           "Отключение В-110",
                                           "Включение В-110",
                                           "РПО В-110",
                                           "РПВ В-110",
                                           "Срабатывание ДЗ",
                                           "Срабатывание ТЗНП",
                                           "Срабатывание МТЗ",
                                           "Пуск осциллографа",
                                           "Неисправность ТН",
                                           "АПВ",
                                           "Блокировка АПВ",
                                           "Защита шин",
                                           "Газовая защита",
                                           "Дуговая защита",
                                           "Отказ выключателя",
                                           "Ускорение защиты",
                                           "Контроль цепей",
                                           "Сигнал ВЧ",
                                           "Приём ВЧ",
                                           "Пуск ДФЗ",
                                           "Вызов",
                                           "Резерв 1",
                                           "Резерв 2"};

// Each set must be recognised as the code page it was written in, and decoding with Auto must give
// back the exact UTF-8 text. The sets run from all 36 names plus a station line down to one short
// name, so the guess is tested on little evidence too.
TEST(TextEncoding, TellsTheCyrillicCodePagesApartOnChannelNames) {
  std::vector<std::string> all = kAnalog;
  all.insert(all.end(), kDigital.begin(), kDigital.end());
  struct Set {
    const char* what;
    std::string text;
  } sets[] = {
      {"the 36 names with station and units", "ПС Северная 110 кВ\r\n" + Join(all) + "кВ\r\nА\r\n"},
      {"the analog names", Join(kAnalog)},
      {"two names", Join({"Ток фазы A", "Напряжение шин"})},
      {"one long name", "Напряжение шин"},
      {"one short name", "Ток фазы A"},
      {"inputs of one feeder", Join({"Ua ввод 1", "Ub ввод 1", "Uc ввод 1"})},
      {"one input", "Ua ввод 1"},
      {"capitals", Join({"ПУСК УРОВ", "ОТКЛЮЧЕНИЕ В-110", "СРАБАТЫВАНИЕ ДЗ"})},
      {"lower case and ё", "приём сигнала, отключение, ёмкость"},
      {"digital names", Join(kDigital)},
  };
  // The casts to int in the trace only label the page; the guess and the round trip are checked
  // separately, so a right guess with a wrong table still fails.
  for (TextEncoding page : {TextEncoding::Windows1251, TextEncoding::Koi8r, TextEncoding::Cp866}) {
    for (const Set& s : sets) {
      SCOPED_TRACE(std::string(s.what) + " in code page " + std::to_string(int(page)));
      const std::string bytes = Encode(s.text, page);
      EXPECT_EQ(GuessEncoding(bytes), page);
      EXPECT_EQ(ToUtf8(bytes, TextEncoding::Auto), s.text);
    }
  }
}

// Pure ASCII is expected to be reported as UTF-8, the accented Western texts as Latin-1 and the
// two Chinese byte strings as GBK, none of them as a Cyrillic page.
TEST(TextEncoding, LatinAsciiAndChineseTextsAreNotTakenForCyrillic) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding expected;
  } cases[] = {
      {"ASCII", "STATION,7,1999\r\nUa,Ub,Uc,Ia,Ib,Ic\r\n", TextEncoding::Utf8},
      {"Portuguese", "Esta\xe7\xe3o de Medi\xe7\xe3o, Oscil\xf3grafo", TextEncoding::Latin1},
      {"Portuguese capitals", "S\xc3O PAULO, TENS\xc3O FASE A, CORRENTE", TextEncoding::Latin1},
      {"Spanish", "Subestaci\xf3n Norte, Tensi\xf3n fase R, Corriente de l\xednea", TextEncoding::Latin1},
      {"French",
       "D\xe9"
       "faut \xe0 la terre, Disjoncteur ferm\xe9, Courant r\xe9siduel",
       TextEncoding::Latin1},
      {"German",
       "Spannung Au\xdf"
       "enleiter L1, Gr\xf6\xdf"
       "e, Str\xf6me",
       TextEncoding::Latin1},
      {"Danish",
       "Sp\xe6nding, Str\xf8m, \xc5"
       "bning",
       TextEncoding::Latin1},
      {"symbols",
       "Temperatur 25\xb0"
       "C, Zeit 10 \xb5s, \xb1"
       "5 %",
       TextEncoding::Latin1},
      {"one accented word",
       "Relais d\xe9"
       "clench\xe9",
       TextEncoding::Latin1},
      {"Chinese", "\xb9\xe2\xcf\xcb\xcd\xa8\xb5\xc0", TextEncoding::Gbk},
      {"Chinese channel names",
       "A\xcf\xe0\xb5\xe7\xd1\xb9,B\xcf\xe0\xb5\xe7\xc1\xf7,\xc4\xb8\xcf\xdf\xb5\xe7\xd1\xb9",
       TextEncoding::Gbk},
  };
  for (const Case& c : cases) EXPECT_EQ(GuessEncoding(c.bytes), c.expected) << c.what;
}

// A 1991 configuration with the names above, in `page`.
std::string RelayConfig(TextEncoding page) {
  // The first line gives the station name that later becomes the curves' first comment. The second
  // line declares 36 channels: 12 analog and 24 digital.
  std::string s = "ПС Северная,1\r\n36,12A,24D\r\n";
  for (std::size_t i = 0; i < kAnalog.size(); ++i)
    s +=
        std::to_string(i + 1) + "," + kAnalog[i] + ",,," + (i < 4 ? "кВ" : "А") + ",0.1,0,0,-32767,32767\r\n";
  for (std::size_t i = 0; i < kDigital.size(); ++i) s += std::to_string(i + 1) + "," + kDigital[i] + ",0\r\n";
  // One sampling rate of 1000 up to sample 2, two time stamps and an ASCII data file. The whole
  // text, ASCII fields included, goes through Encode.
  s += "50\r\n1\r\n1000,2\r\n01/02/91,10:00:00.000\r\n01/02/91,10:00:00.000\r\nASCII\r\n";
  return Encode(s, page);
}

// Saves the global COMTRADE text-encoding setting on construction and puts it back on destruction,
// so a forced page cannot leak into later tests.
class ScopedComtradeEncoding {
 public:
  explicit ScopedComtradeEncoding(TextEncoding e) : previous_(ComtradeTextEncoding()) {
    SetComtradeTextEncoding(e);
  }
  ~ScopedComtradeEncoding() { SetComtradeTextEncoding(previous_); }

 private:
  TextEncoding previous_;
};

TEST(TextEncoding, RelayRecordsLoadWithTheirNamesAndTheSettingStillRules) {
  std::string data;
  // Two samples at times 1000 and 2000. Analog values are 10·k (10, then 20) and digital values
  // are k % 2 (1, then 0), giving 38 fields per line.
  for (int k = 1; k <= 2; ++k) {
    data += std::to_string(k) + "," + std::to_string(k * 1000);
    for (int c = 0; c < 36; ++c) data += "," + std::to_string(c < 12 ? 10 * k : k % 2);
    data += "\r\n";
  }
  for (TextEncoding page : {TextEncoding::Windows1251, TextEncoding::Koi8r, TextEncoding::Cp866}) {
    SCOPED_TRACE(int(page));
    MemoryWorld w;
    w.files.Put("/r/relay.cfg", RelayConfig(page));
    w.files.Put("/r/relay.dat", data);
    ASSERT_NE(w.ws.OpenPath("/r/relay.cfg", nullptr), nullptr);
    // One curve per channel, analog channels first, in the order of the configuration.
    ASSERT_EQ(w.ws.LoadCurrent(), 36);
    auto curves = Curves(w.ws);
    for (std::size_t i = 0; i < 36; ++i)
      EXPECT_EQ(curves[i]->name2.str(), i < 12 ? kAnalog[i] : kDigital[i - 12]) << i;
    // name4 holds the unit, decoded with the same guessed page as the names.
    EXPECT_EQ(curves[0]->name4.str(), "кВ");
    EXPECT_EQ(curves[0]->comments[0].str(), "ПС Северная");
  }
  // The setting overrides the guess: a DOS record read as Windows-1251 on purpose.
  ScopedComtradeEncoding forced(ParseTextEncoding("windows-1251"));
  // With the setting forced, the CP866 bytes are read with the Windows-1251 table, so the names
  // come out as other letters rather than the originals.
  MemoryWorld w;
  w.files.Put("/r/relay.cfg", RelayConfig(TextEncoding::Cp866));
  w.files.Put("/r/relay.dat", data);
  ASSERT_NE(w.ws.OpenPath("/r/relay.cfg", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 36);
  // Curve 8 is the ninth analog channel, "Ток фазы A". The expected text is built by decoding its
  // CP866 bytes with an explicit Windows-1251 page, so it matches exactly the misreading the
  // setting forces.
  EXPECT_EQ(Curves(w.ws)[8]->name2.str(),
            ToUtf8(Encode("Ток фазы A", TextEncoding::Cp866), TextEncoding::Windows1251));
  EXPECT_NE(Curves(w.ws)[8]->name2.str(), "Ток фазы A");
}

// Spellings differ in case and include aliases such as cp1251 and IBM866; a name the parser does
// not know falls back to Auto.
TEST(TextEncoding, NamesOfTheSetting) {
  struct Case {
    const char* name;
    TextEncoding expected;
  } cases[] = {{"auto", TextEncoding::Auto},
               {"UTF-8", TextEncoding::Utf8},
               {"latin-1", TextEncoding::Latin1},
               {"Windows-1251", TextEncoding::Windows1251},
               {"cp1251", TextEncoding::Windows1251},
               {"KOI8-R", TextEncoding::Koi8r},
               {"cp866", TextEncoding::Cp866},
               {"IBM866", TextEncoding::Cp866},
               {"gbk", TextEncoding::Gbk},
               {"ebcdic", TextEncoding::Auto}};
  for (const Case& c : cases) EXPECT_EQ(ParseTextEncoding(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace vesk
