/*
 * Tests how stack objects turn their name parts into texts. SetNames fills a padded full name, a
 * short name and a title, while TitleText and DescribeRow cut these to a size that counts a
 * terminator. ShortenSource gives long sources a numbered, shortened form that lasts for the run.
 * PrepareLegend must see the whole set of curves before LegendLabel picks each curve's differing
 * parts. The rest checks the reference-counted interned text table behind these names, quantity
 * and message texts, and type labels.
 */
#include <gtest/gtest.h>

#include <string>

#include "CurveFixtures.h"
#include "base/StringTable.h"
#include "vesk32/stack/InternedText.h"

namespace vesk {
namespace {

using test::MakeWave;

// Gives a two-point wave the four name parts, the source, a path built from the source, and the
// label WAVE.
std::unique_ptr<WaveStackObject> Named(const std::string& n1, const std::string& n2, const std::string& n3,
                                       const std::string& n4, const std::string& source) {
  auto w = MakeWave({0, 1}, {1, 2});
  w->SetNames("/data/" + source + ".pl4", source, n1, n2, n3, n4, "WAVE");
  return w;
}

TEST(Naming, FullShortAndTitleTexts) {
  // Adding "xyz" makes a 66-character name1. The full name keeps 63 characters of it, but the
  // short name and title keep all 66.
  const std::string long63(63, 'n');
  struct Case {
    std::string n1, n2, n3, n4, source, label;
    std::string full, shortName, title;
  } cases[] = {
      {"BUS1", "BUS2", "Type 4", "", "case1", "WAVE",
       "(BUS1    )(BUS2    )(Type 4  )(        )(case1   )(WAVE)", "BUS1-BUS2", "case1>BUS1-BUS2(Type 4)"},
      // name2 empty: no trailing dash; name4 shown after name3.
      {"VA", "", "", "peak", "rec", "XY", "(VA      )(        )(        )(peak    )(rec     )(XY  )", "VA",
       "rec>VA(peak)"},
      // Name parts are cut to 63 characters, labels to 5.
      {long63 + "xyz", "B", "", "", "s", "SPECTRA",
       "(" + long63 + ")(B       )(        )(        )(s       )(SPECT)", long63 + "xyz-B",
       "s>" + long63 + "xyz-B"},
  };
  for (const auto& c : cases) {
    auto w = MakeWave({0}, {0});
    w->SetNames("", c.source, c.n1, c.n2, c.n3, c.n4, c.label);
    EXPECT_EQ(w->fullName.str(), c.full);
    EXPECT_EQ(w->shortName.str(), c.shortName);
    EXPECT_EQ(w->TitleText(), c.title);
    // The static BuildFullName gives the same padded text without needing an object.
    EXPECT_EQ(w->fullName.str(), StackObject::BuildFullName(c.n1, c.n2, c.n3, c.n4, c.source, c.label));
  }
}

// The full title is 26 characters. Each optional piece is kept only if the title, plus a
// terminator, still fits. At size 26 the "(X)" piece would need 27, so it goes. At 23, "(Type 4)"
// would need 24, but "(X)" alone needs 19. At 16 only the 15-character base fits.
TEST(Naming, TitleKeepsOnlyPiecesThatFit) {
  auto w = Named("BUS1", "BUS2", "Type 4", "X", "case1");
  struct Case {
    std::size_t size;
    std::string title;
  } cases[] = {{256, "case1>BUS1-BUS2(Type 4)(X)"},
               {26, "case1>BUS1-BUS2(Type 4)"},
               {23, "case1>BUS1-BUS2(X)"},
               {16, "case1>BUS1-BUS2"}};
  for (const auto& c : cases) EXPECT_EQ(w->TitleText(c.size), c.title) << c.size;
}

// A source of up to 63 characters is returned unchanged. A longer one becomes its first 61
// characters plus ":n". The same source always gets the same n, and a new source with the same
// 61-character start gets the next n.
TEST(Naming, LongSourcesGetRunWideNumbers) {
  // Unique beginnings so that other tests of this run cannot share the counters.
  const std::string begin = "/very/long/folder/of/naming/test/" + std::string(30, 'q');  // 63 characters
  ASSERT_EQ(begin.size(), 63u);
  const std::string first = begin + "_first_source";
  const std::string second = begin + "_second_source";
  EXPECT_EQ(StackObject::ShortenSource(std::string(63, 'a')), std::string(63, 'a'));
  EXPECT_EQ(StackObject::ShortenSource(first), begin.substr(0, 61) + ":1");
  EXPECT_EQ(StackObject::ShortenSource(second), begin.substr(0, 61) + ":2");
  EXPECT_EQ(StackObject::ShortenSource(first), begin.substr(0, 61) + ":1");
  // A 64-character source is long as well.
  const std::string sixtyFour = std::string(63, 'k') + "!";
  // The 61 'k' start is new to the run, so its count begins at 1.
  EXPECT_EQ(StackObject::ShortenSource(sixtyFour), std::string(61, 'k') + ":1");

  auto a = Named("A", "", "", "", first);
  auto b = Named("A", "", "", "", second);
  // Two sources that shorten to the same start stay apart in the full name through their numbers.
  EXPECT_NE(a->fullName, b->fullName);
  // The source field holds the 63-character shortened text without extra padding.
  EXPECT_NE(a->fullName.str().find("(" + begin.substr(0, 61) + ":1)"), std::string::npos);
}

TEST(Naming, DescribeRow) {
  auto w = Named("BUS1", "", "Type 4", "", "case1");
  // Fields are separated by tabs, and an empty part is shown as a single space.
  EXPECT_EQ(w->DescribeRow(true), "BUS1\t \tType 4\t \tcase1\tWAVE");
  EXPECT_EQ(w->DescribeRow(false), w->fullName.str());
  // "BUS1\t \tT" is 8 characters, so a size of 9 keeps 8 characters plus the terminator.
  EXPECT_EQ(w->DescribeRow(true, 9), "BUS1\t \tT");  // 8 characters and the terminator
}

// Parts is the number of parts shown. A single part is shown bare, and several are each put in
// parentheses. When nothing differs, name1 is shown.
TEST(Naming, LegendShowsOnlyDifferingParts) {
  struct Case {
    const char* what;
    std::vector<std::array<std::string, 5>> curves;  // name1..name4, source
    std::vector<std::string> labels;
    int parts;
  } cases[] = {
      {"differ in source only",
       {{"V", "a", "", "", "run1"}, {"V", "a", "", "", "run2"}},
       {"run1", "run2"},
       1},
      {"differ in name1 and source",
       {{"V1", "a", "", "", "run1"}, {"V2", "a", "", "", "run2"}},
       {"(V1)(run1)", "(V2)(run2)"},
       2},
      {"nothing differs", {{"V1", "a", "b", "", "run1"}, {"V1", "a", "b", "", "run1"}}, {"V1", "V1"}, 1},
      {"name2 and name3",
       {{"V", "a", "x", "", "r"}, {"V", "b", "x", "", "r"}, {"V", "a", "y", "", "r"}},
       {"(a)(x)", "(b)(x)", "(a)(y)"},
       2},
      // The parts used vary from curve to curve here (-1: not checked).
      {"an empty differing part is left out",
       {{"V", "", "SUM0", "", "r"}, {"V", "BUS2", "SUM1", "", "r"}, {"V", "", "", "", "r"}},
       {"SUM0", "(BUS2)(SUM1)", "V"},
       -1},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<WaveStackObject>> owned;
    std::vector<const StackObject*> ptrs;
    for (const auto& n : c.curves) {
      owned.push_back(MakeWave({0}, {0}));
      owned.back()->SetNames("", n[4], n[0], n[1], n[2], n[3], "WAVE");
      ptrs.push_back(owned.back().get());
    }
    // PrepareLegend must run over the whole set first, because which parts differ depends on every
    // curve.
    StackObject::PrepareLegend(ptrs);
    for (std::size_t i = 0; i < owned.size(); ++i) {
      int parts = 0;
      EXPECT_EQ(StackObject::LegendLabel(*owned[i], &parts), c.labels[i]) << c.what;
      // A negative parts value marks a case where the number of shown parts changes from curve to
      // curve.
      if (c.parts >= 0) {
        EXPECT_EQ(parts, c.parts) << c.what;
      }
    }
  }
}

// Equal texts map to one handle whose count follows the live InternedText objects: a and b give 2,
// the copy c gives 3, and reassigning c to other drops it back to 2.
TEST(InternedTexts, EqualTextsShareOneCountedHandle) {
  auto& table = InternedStringTable::Instance();
  const std::string text = "interned test text " + std::string(300, 'x');  // longer than 255
  // Find returns 0 for a text that is not in the table.
  EXPECT_EQ(table.Find(text), 0);
  {
    InternedText a(text);
    InternedText b(text);
    ASSERT_NE(a.handle(), 0);
    EXPECT_EQ(a.handle(), b.handle());
    EXPECT_EQ(table.RefCount(a.handle()), 2u);
    EXPECT_EQ(a.str(), text);
    InternedText c = a;
    EXPECT_EQ(table.RefCount(a.handle()), 3u);
    InternedText other("another interned text");
    EXPECT_NE(other.handle(), a.handle());
    c = other;
    EXPECT_EQ(table.RefCount(a.handle()), 2u);
  }
  // Once the last holder goes at the end of the scope, the entry is removed, so Find no longer
  // sees it.
  EXPECT_EQ(table.Find(text), 0);  // released with the last reference
  // Empty text takes handle 0, which reads back as "".
  EXPECT_EQ(InternedText("").handle(), 0);
  EXPECT_EQ(table.Get(0), "");
  char buf[5];
  InternedText d("abcdefgh");
  // GetText copies at most the buffer size minus the terminator: 5 bytes hold "abcd" and it
  // returns 4.
  EXPECT_EQ(table.GetText(d.handle(), buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "abcd");
}

// Destroying a wave releases every text it interned: the name parts, the source and comments.
TEST(InternedTexts, DeletingACurveReleasesItsTexts) {
  auto& table = InternedStringTable::Instance();
  const std::string unique = "curve-owned name part 7f3a";
  {
    auto w = MakeWave({0}, {0});
    w->SetNames("/p/unique-source-7f3a.pl4", "unique-source-7f3a", unique, "", "", "", "WAVE");
    w->AddComment("comment line 7f3a");
    EXPECT_NE(table.Find(unique), 0);
    EXPECT_NE(table.Find("comment line 7f3a"), 0);
  }
  EXPECT_EQ(table.Find(unique), 0);
  EXPECT_EQ(table.Find("unique-source-7f3a"), 0);
  EXPECT_EQ(table.Find("comment line 7f3a"), 0);
}

// Each id maps to a name, a unit name and an abbreviation. Only the abbreviation may be empty, as
// the 2138 case shows.
TEST(StringTableTexts, QuantityTextsHaveTheirParts) {
  struct Case {
    std::uint16_t id;
    const char *name, *unit, *abbrev;
  } cases[] = {{2121, "Magnitude", "Mag", "Mag"},       {2122, "Voltage", "Volts", "V"},
               {2130, "Time", "Seconds", "s"},          {2138, "Phase", "Degrees", ""},
               {2139, "dB Relative", "Decibels", "dB"}, {2143, "Occurences", "N", "N"}};
  for (const auto& c : cases) {
    QuantityText q = QuantityTextOf(c.id);
    EXPECT_EQ(q.name, c.name);
    EXPECT_EQ(q.unitName, c.unit);
    EXPECT_EQ(q.abbreviation, c.abbrev);
  }
  // Every quantity id of the unit list has a text with a name and a unit.
  for (unsigned id = kQtyFirst; id <= kQtyLast; ++id) {
    QuantityText q = QuantityTextOf(std::uint16_t(id));
    EXPECT_FALSE(q.name.empty()) << id;
    EXPECT_FALSE(q.unitName.empty()) << id;
  }
  EXPECT_EQ(LoadString(2162), "X-Y Combine");
  // FormatString puts its argument into the loaded text in place of a placeholder.
  EXPECT_EQ(FormatString(2050, "expr"), "expr name already exists.  It must be unique.");
}

TEST(TypeLabels, CodesAndUnknown) {
  struct Case {
    std::uint32_t code;
    const char* label;
  } cases[] = {{0x5000, "WAVE"}, {0x5001, "SPEC"}, {0x5002, "SCAN"}, {0x5003, "UNKN"},
               {0x5005, "TRND"}, {0x5006, "PROB"}, {0x5007, "HIST"}, {0x5008, "XY"},
               {0x5009, "MGDR"}, {0x500A, "HST3"}, {0x4FFF, "UNKN"}};
  // Codes outside the known set, such as 0x4FFF, give "UNKN", the same as 0x5003.
  for (const auto& c : cases) EXPECT_EQ(TypeLabelOf(c.code), c.label);
}

}  // namespace
}  // namespace vesk
