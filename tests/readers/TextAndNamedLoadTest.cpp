// Texts the readers cut and numbers they scan, and loading quantities by name (the macro
// "load") from every kind of reader.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "ReaderTestUtil.h"
#include "vesk32/readers/EMTDCDataFile.h"
#include "vesk32/readers/KorvelDataFile.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextScan.h"

namespace vesk {
namespace {

using test::Bytes;
using test::Curves;
using test::MemoryWorld;

TEST(ReaderText, CutNamesOfEmtdcAndKorvelEndOnWholeCharacters) {
  MemoryWorld w;
  // EMTDC names are cut to 63 characters: 70 Cyrillic letters (140 bytes) keep 63 of them,
  // and 62 ASCII letters and an "é" (64 bytes) stay whole.
  std::string cyrillic;
  for (int i = 0; i < 70; ++i) cyrillic += "\xD0\x96";  // Ж
  const std::string desc = std::string(62, 'd') + "\xC3\xA9";
  w.files.Put("/e/U.inf",
              "PGB(1)  Output  Desc=\"" + desc + "\"  Group=\"" + cyrillic + "\"  Max=1  Min=-1\n");
  w.files.Put("/e/U.out", "title\n0 1\n1e-3 2\n");
  ASSERT_NE(w.ws.OpenPath("/e/U.inf", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  EXPECT_EQ(Curves(w.ws)[0]->name1.str(), desc);
  EXPECT_EQ(Curves(w.ws)[0]->name2.str(), cyrillic.substr(0, 63 * 2));

  // A Korvel voltage name of 30 ASCII bytes and a "€" in a 40-byte field: names keep 31 bytes.
  Bytes b;
  b.u16(496).text("", 16, '\0').u16(0).u16(0).f64(0).f64(0).u32(0).u32(0).f64(0).f64(0).f64(1e-3).u16(2);
  b.u16(1).u16(0).u16(40).u16(8).u32(0).u32(0).u32(0).u32(0);
  for (int t = 0; t < 5; ++t) b.text("", 80, '\0');
  b.text(std::string(30, 'n') + "\xE2\x82\xAC", 40, '\0');
  b.f64(0).f64(1).f64(1e-3).f64(2);
  w.files.Put("/k/u.sto", b.b);
  auto* k = dynamic_cast<KorvelDataFile*>(w.ws.OpenPath("/k/u.sto", nullptr));
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->variables().size(), 1u);
  EXPECT_EQ(k->variables()[0].first, std::string(30, 'n'));
}

TEST(TextScan, FieldsParseAsScanNumberDoes) {
  // Each field is followed by what comes after it on the line; the fast path must agree with
  // the general one on value, success and where it stops.
  const char* fields[] = {"0",   "7",    "-7",     "12345678",    "-12345678", "123456789", "00000042",
                          "-0",  "1.5",  "-2.5e1", "+6",          " 4 ",       "",          "-",
                          "abc", "12ab", "1e3",    "99999999999", "1.0D+03",   "4 2"};
  const char* tails[] = {",9,9\r\n", "\r\n", "", ",", "\n"};
  for (const char* f : fields)
    for (const char* t : tails) {
      // The next line's digits lie within reach of the 8-byte read.
      const std::string line = std::string(f) + t + "\n77777777,7\n";
      const char* begin = line.data();
      const char* end = begin + line.size();
      const char* lineEnd = begin + line.find('\n');
      const char* a = begin;
      const char* b = begin;
      double va = -1, vb = -1;
      const bool oka = textscan::ScanField(a, lineEnd, end, va);
      const bool okb = textscan::ScanNumber(b, lineEnd, ',', vb);
      EXPECT_EQ(oka, okb) << "'" << line << "'";
      EXPECT_EQ(a - begin, b - begin) << "'" << line << "'";
      if (oka && okb) {
        EXPECT_EQ(va, vb) << "'" << line << "'";
      }
    }
  // Independent values for the fast cases.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12345678,", 12345678}, {"-00000001\r\n", -1}, {"30001,", 30001}, {"-32768,", -32768}};
  for (const Case& c : cases) {
    const std::string s = c.text;
    const char* p = s.data();
    double v = 0;
    ASSERT_TRUE(textscan::ScanField(p, s.data() + s.size(), s.data() + s.size(), v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// --- loading by name ---------------------------------------------------------------------------

// A small ATP file: node voltages BUSA and BUSB, a branch (BUSA)(BUSB); two records.
Bytes SmallAtp() {
  Bytes b;
  b.text("16-DEC-26  12.00.00", 19);
  b.i32(2).i32(4).i32(6).i32(0).i32(0).f64(0.0);
  b.text("BUSA", 6).text("BUSB", 6);
  for (int v : {1, 0, 2, 0, 1, 2}) b.i32(v);
  for (int r = 0; r < 3; ++r) b.f32(float(r) * 1e-3f).f32(1.0f + r).f32(2.0f + r).f32(3.0f + r);
  return b;
}

TEST(LoadNamed, EveryReaderLoadsTheQuantitiesNamedWithoutADialog) {
  struct Case {
    const char* name;
    std::string path;
    std::string names;
    std::vector<std::string> expected;  // name1 of the curves made, in order
  } cases[] = {
      // COMTRADE: a channel's own name (second name part) or its first part ("2_B").
      {"comtrade", "/n/r.cfg", "Vb, 1_A\tnothing", {"1_A", "2_B"}},
      // ATP: the listed text, blanks and line ends between names.
      {"atp", "/n/run.pl4", "  (BUSA)(BUSB)\r\nBUSB  ", {"BUSB", "BUSA"}},
      // Korvel: the two parts joined by '-'.
      {"korvel", "/n/k.sto", "BUS1-BUS2", {"BUS1"}},
      // EMTDC: the description.
      {"emtdc", "/n/E.inf", "ch2", {"ch2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    w.files.Put("/n/r.cfg",
                "S,1,1999\n2,2A,0D\n1,Va,A,,V,1,0,0,-9,9,1,1,P\n2,Vb,B,,V,1,0,0,-9,9,1,1,P\n50\n1\n1000,2\n"
                "01/01/2020,00:00:00\n01/01/2020,00:00:00\nASCII\n1\n");
    w.files.Put("/n/r.dat", "1,0,1,2\n2,1000,3,4\n");
    w.files.Put("/n/run.pl4", SmallAtp().b);
    Bytes k;
    k.u16(496).text("K", 16, '\0').u16(0).u16(0).f64(0).f64(0).u32(0).u32(0).f64(0).f64(0).f64(1e-3).u16(2);
    k.u16(1).u16(1).u16(8).u16(12).u32(0).u32(0).u32(0).u32(0);
    for (int t = 0; t < 5; ++t) k.text("", 80, '\0');
    k.text("N1", 8, '\0').text("BUS1 .BUS2", 12, '\0');
    k.f64(0).f64(1).f64(2).f64(1e-3).f64(3).f64(4);
    w.files.Put("/n/k.sto", k.b);
    w.files.Put("/n/E.inf",
                "PGB(1)  Output  Desc=\"ch1\"  Group=\"G\"  Max=1  Min=-1\n"
                "PGB(2)  Output  Desc=\"ch2\"  Group=\"G\"  Max=1  Min=-1\n");
    w.files.Put("/n/E.out", "title\n0 1 2\n1e-3 3 4\n");
    // A dialog must not be asked.
    w.ws.loadDialog = [](LoadDialogModel&) {
      ADD_FAILURE() << "a dialog was shown";
      return false;
    };
    ASSERT_NE(w.ws.OpenPath(c.path, nullptr), nullptr);
    ASSERT_EQ(w.ws.LoadNamed(c.names), int(c.expected.size()));
    auto curves = Curves(w.ws);
    ASSERT_EQ(curves.size(), c.expected.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
      EXPECT_EQ(curves[i]->name1.str(), c.expected[i]);
      EXPECT_GE(curves[i]->pointCount, 2u);  // the whole file
    }
    // The same names again conflict with the curves on the stack: nothing more, one message.
    w.messenger.messages.clear();
    EXPECT_EQ(w.ws.LoadNamed(c.names), 0);
    EXPECT_EQ(Curves(w.ws).size(), c.expected.size());
    EXPECT_EQ(w.messenger.messages.size(), 1u);
  }
}

TEST(LoadNamed, NothingWithoutAReaderOrAMatchingName) {
  MemoryWorld w;
  EXPECT_EQ(w.ws.LoadNamed("BUSA"), 0);  // no current file
  w.files.Put("/n/run.pl4", SmallAtp().b);
  ASSERT_NE(w.ws.OpenPath("/n/run.pl4", nullptr), nullptr);
  EXPECT_EQ(w.ws.LoadNamed(""), 0);
  EXPECT_EQ(w.ws.LoadNamed(" ,\t\r\n"), 0);
  EXPECT_EQ(w.ws.LoadNamed("BUSC busa"), 0);  // names compare exactly
  EXPECT_TRUE(w.ws.stack().Snapshot().empty());
  EXPECT_TRUE(w.messenger.messages.empty());
  // An unknown name among known ones is passed over; "BUSA" stands for the node voltage and
  // the branch that starts at it (its first name part).
  EXPECT_EQ(w.ws.LoadNamed("BUSC,BUSA"), 2);
  // A name already on the stack is refused with the message, once per load.
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.LoadNamed("BUSA BUSB"), 1);
  EXPECT_EQ(w.messenger.messages.size(), 1u);
}

}  // namespace
}  // namespace vesk
