// Ztone harmonic simulation outputs and the Harmflo readers, on files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <tuple>

#include "ReaderTestUtil.h"
#include "ZtoneWriter.h"
#include "vesk32/readers/HarmfloDataFile.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ZtoneDataFile.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;
using test::WriteZtone;
using test::ZtoneFile;

// Two sources, two voltages, two currents (one without '.'), four frequencies.
ZtoneFile Case() {
  return ZtoneFile{.title = "CASE 7 NETWORK",
                   .frequencies = {60.0f, 120.0f, 180.0f, 300.0f},
                   .voltages = {"BUS1", "BUS2"},
                   .currents = {"BUS1.BUS2", "LOAD3"},
                   .sources = {"SRC_A", "SRC_B"}};
}

// The default path's stem "case" appears in the curves' full names.
ZtoneDataFile* Open(MemoryWorld& w, const ZtoneFile& z, const std::string& path = "/z/case.out") {
  w.files.Put(path, WriteZtone(z));
  return dynamic_cast<ZtoneDataFile*>(w.ws.OpenPath(path, nullptr));
}

// Selects rows (by listed text) of the three lists and sets the options.
struct Choice {
  // One name list serves both quantity lists. Voltage and current names do not overlap here, so
  // each name selects rows in one list only.
  std::vector<std::string> quantities{};  // voltages or currents
  std::vector<std::string> sources{};
  SourceMode mode = SourceMode::Individual;
  bool spectra = false;
  std::optional<FundamentalChoice> fundamental{};
};

void Choose(MemoryWorld& w, const Choice& c) {
  w.ws.loadDialog = [c](LoadDialogModel& d) {
    d.SelectNone();
    d.lists[2].SelectNone();  // the source list keeps its first row otherwise
    // Walks all three lists and selects each row whose shown text is in the matching name list.
    // Names that match no row are ignored.
    for (std::size_t l = 0; l < 3; ++l)
      for (std::size_t r = 0; r < d.lists[l].rows.size(); ++r) {
        const auto& names = l == 2 ? c.sources : c.quantities;
        if (std::find(names.begin(), names.end(), d.lists[l].rows[r].text) != names.end())
          d.lists[l].Select(r, true, false);
      }
    d.harmonic->mode = c.mode;
    d.harmonic->harmonicSolution = c.spectra;
    // Without a choice, the dialog keeps the fundamental it starts with, which is the workspace's
    // base frequency.
    if (c.fundamental) d.harmonic->fundamental = *c.fundamental;
    return d.Accept();
  };
}

// Magnitude and angle are computed in double from the float value, then rounded to float, the same
// way the expected values are.
float Mag(std::complex<float> z) {
  return float(std::abs(std::complex<double>(z)));
}
float Ang(std::complex<float> z) {
  return z == std::complex<float>() ? 0.0f : float(std::arg(std::complex<double>(z)));
}

TEST(Ztone, CatalogueAndDialog) {
  MemoryWorld w;
  ZtoneDataFile* r = Open(w, Case());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->title(), "CASE 7 NETWORK");
  EXPECT_EQ(r->frequencies(), (std::vector<double>{60, 120, 180, 300}));
  EXPECT_EQ(r->voltages(), (std::vector<std::string>{"BUS1", "BUS2"}));
  EXPECT_EQ(r->currents(), (std::vector<std::string>{"BUS1.BUS2", "LOAD3"}));
  EXPECT_EQ(r->sources(), (std::vector<std::string>{"SRC_A", "SRC_B"}));
  // An 84-byte header, 16 bytes for four 4-byte frequencies, then name tables of 20, 24 and 20
  // bytes. The no-source test below shows that the last 20 bytes are the source table.
  EXPECT_EQ(r->dataOffset(), 84u + 16 + 20 + 24 + 20);

  LoadDialogModel d = r->BuildLoadDialog();
  EXPECT_EQ(d.templateId, 167);
  EXPECT_EQ(d.title, "Load Ztone Data");
  EXPECT_FALSE(d.greyConflicts);
  ASSERT_EQ(d.lists.size(), 3u);
  struct ListCase {
    int id;
    const char* title;
    int all, none;
    bool quantities;
    std::size_t rows;
  } lists[] = {{1010, "Node Voltages:", 1000, 1001, true, 2},
               {1011, "Device Currents:", 1003, 1002, true, 2},
               {1012, "Sources:", 1005, 1004, false, 2}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(lists[k].title);
    EXPECT_EQ(d.lists[k].controlId, lists[k].id);
    EXPECT_EQ(d.lists[k].title, lists[k].title);
    EXPECT_EQ(d.lists[k].allButtonId, lists[k].all);
    EXPECT_EQ(d.lists[k].noneButtonId, lists[k].none);
    EXPECT_EQ(d.lists[k].quantities, lists[k].quantities);
    EXPECT_EQ(d.lists[k].rows.size(), lists[k].rows);
  }
  EXPECT_EQ(d.lists[2].SelectedRows(), (std::vector<std::size_t>{0}));
  ASSERT_TRUE(d.harmonic);
  EXPECT_EQ(d.harmonic->groupList, 2u);
  EXPECT_TRUE(d.harmonic->hasSolutionBox);
  // The solution box is present and unchecked, so scans are the default type.
  EXPECT_FALSE(d.harmonic->harmonicSolution);
  // Rows carry the names of the first source's individual curve.
  EXPECT_EQ(d.lists[1].rows[0].names.FullName(), "(BUS1    )(BUS2    )(        )(SRC_A   )(case    )(SCAN)");
  EXPECT_EQ(d.lists[1].rows[1].names.name1, "LOAD3");
  EXPECT_EQ(d.lists[1].rows[1].names.name2, "");

  // The dialog's fundamental frequency starts at the workspace's base frequency.
  w.ws.baseFrequency = 50.0;
  double seen = 0.0;
  w.ws.loadDialog = [&](LoadDialogModel& dd) {
    seen = dd.harmonic->fundamental.frequency;
    // Returning false cancels. Nothing is loaded, but the hook has already read the starting
    // frequency.
    return false;
  };
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_EQ(seen, 50.0);
  EXPECT_TRUE(w.ws.stack().Snapshot().empty());

  auto facts = r->Facts();
  // The facts begin with the title.
  EXPECT_EQ(facts.front(), (std::pair<std::string, std::string>{"title", "CASE 7 NETWORK"}));
  EXPECT_NE(
      std::find(facts.begin(), facts.end(), std::pair<std::string, std::string>{"last frequency", "300"}),
      facts.end());
}

TEST(Ztone, IndividualCurvesPerSourceInOrder) {
  MemoryWorld w;
  ASSERT_NE(Open(w, Case()), nullptr);
  Choose(w, {.quantities = {"BUS2", "BUS1.BUS2", "LOAD3"}, .sources = {"SRC_A", "SRC_B"}});
  ASSERT_EQ(w.ws.LoadCurrent(), 6);
  auto c = Curves(w.ws);
  // For each source: the voltages, then the currents.
  const char* names[] = {
      "(BUS2    )(        )(        )(SRC_A   )(case    )(SCAN)",
      "(BUS1    )(BUS2    )(        )(SRC_A   )(case    )(SCAN)",
      "(LOAD3   )(        )(        )(SRC_A   )(case    )(SCAN)",
      "(BUS2    )(        )(        )(SRC_B   )(case    )(SCAN)",
      "(BUS1    )(BUS2    )(        )(SRC_B   )(case    )(SCAN)",
      "(LOAD3   )(        )(        )(SRC_B   )(case    )(SCAN)",
  };
  // Quantity numbers count voltages, then currents, together: BUS1 0, BUS2 1, BUS1.BUS2 2, LOAD3
  // 3. The default values depend on source, this number and frequency.
  const std::size_t quantity[] = {1, 2, 3, 1, 2, 3};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(c[k]->fullName.str(), names[k]);
    EXPECT_EQ(c[k]->typeCode, kTypeScan);
    EXPECT_EQ(c[k]->pointCount, 4u);
    EXPECT_EQ(c[k]->units[0].quantityId, kQtyFrequency);
    // Curves 0 and 3 are the voltage BUS2, and the rest are currents.
    EXPECT_EQ(c[k]->units[1].quantityId, k % 3 == 0 ? kQtyVoltage : kQtyCurrent);
    // Unlike the Veloran reader, no base frequency turns the x axis into harmonic order.
    EXPECT_EQ(c[k]->bases[0].enabled, 0u);
    EXPECT_EQ(c[k]->bases[1].labelId, kBaseLabelYMag);
    ASSERT_EQ(c[k]->comments.size(), 1u);
    EXPECT_EQ(c[k]->comments[0].str(), "CASE 7 NETWORK");
    const std::size_t g = k / 3;
    for (std::size_t f = 0; f < 4; ++f) {
      const auto z = test::ZtoneDefaultValue(g, quantity[k], f);
      EXPECT_FLOAT_EQ(c[k]->x->samples[f], Case().frequencies[f]);
      EXPECT_FLOAT_EQ(c[k]->y->samples[f], Mag(z));
      EXPECT_FLOAT_EQ(c[k]->z->samples[f], Ang(z));
    }
  }
  EXPECT_FLOAT_EQ(c[0]->x->max, 300.0f);
  // Two sources of one quantity differ in name4 only.
  EXPECT_EQ(c[0]->name1.str(), c[3]->name1.str());
  EXPECT_EQ(c[0]->name3.str(), c[3]->name3.str());
  EXPECT_NE(c[0]->name4.str(), c[3]->name4.str());
}

TEST(Ztone, SumAndRssCountSeparately) {
  MemoryWorld w;
  ASSERT_NE(Open(w, Case()), nullptr);
  // The counters persist across tests. Resetting them makes the numbers in name4 start at 0.
  ZtoneCounters() = {};
  Choose(w, {.quantities = {"BUS1", "BUS1.BUS2"}, .sources = {"SRC_A", "SRC_B"}, .mode = SourceMode::Sum});
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  Choose(w, {.quantities = {"BUS1"}, .sources = {"SRC_A", "SRC_B"}, .mode = SourceMode::Rss});
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  Choose(w, {.quantities = {"BUS1"}, .sources = {"SRC_B"}, .mode = SourceMode::Sum});
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  auto c = Curves(w.ws);
  ASSERT_EQ(c.size(), 4u);
  struct Expect {
    const char* name3;
    const char* name4;
    std::size_t q;
    SourceMode mode;
    std::vector<std::size_t> groups;
  } expect[] = {{"SUM", "0", 0, SourceMode::Sum, {0, 1}},
                {"SUM", "1", 2, SourceMode::Sum, {0, 1}},
                {"RSS", "0", 0, SourceMode::Rss, {0, 1}},
                {"SUM", "2", 0, SourceMode::Sum, {1}}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(c[k]->name3.str(), expect[k].name3);
    EXPECT_EQ(c[k]->name4.str(), expect[k].name4);
    for (std::size_t f = 0; f < 4; ++f) {
      std::complex<double> sum;
      double squares = 0;
      for (std::size_t g : expect[k].groups) {
        const std::complex<double> z(test::ZtoneDefaultValue(g, expect[k].q, f));
        sum += z;
        squares += std::norm(z);
      }
      if (expect[k].mode == SourceMode::Sum) {
        EXPECT_FLOAT_EQ(c[k]->y->samples[f], float(std::abs(sum)));
        EXPECT_FLOAT_EQ(c[k]->z->samples[f], float(std::arg(sum)));
      } else {
        // At the fundamental (60 Hz, f = 0) as everywhere else: no averaging.
        EXPECT_FLOAT_EQ(c[k]->y->samples[f], float(std::sqrt(squares)));
        EXPECT_EQ(c[k]->z->samples[f], 0.0f);
      }
    }
  }
  EXPECT_EQ(ZtoneCounters().sum, 3);
  EXPECT_EQ(ZtoneCounters().rss, 1);
}

TEST(Ztone, NoSourcesReadsOneDefaultSource) {
  MemoryWorld w;
  ZtoneFile z = Case();
  z.sources.clear();
  ZtoneDataFile* r = Open(w, z);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sources(), (std::vector<std::string>{"Default"}));
  // Without sources the 20-byte source table is absent, and one source named "Default" stands in.
  EXPECT_EQ(r->dataOffset(), 84u + 16 + 20 + 24);
  // The batch load: every row, individually.
  ASSERT_EQ(w.ws.LoadCurrent(), 4);
  auto c = Curves(w.ws);
  EXPECT_EQ(c[3]->fullName.str(), "(LOAD3   )(        )(        )(Default )(case    )(SCAN)");
  EXPECT_FLOAT_EQ(c[3]->y->samples[2], Mag(test::ZtoneDefaultValue(0, 3, 2)));
}

TEST(Ztone, HarmonicModeSolutionChoosesSpectra) {
  struct ModeCase {
    bool spectra;
    std::uint32_t type;
    const char* label;
  } cases[] = {{false, kTypeScan, "SCAN"}, {true, kTypeSpectrum, "SPEC"}};
  for (const ModeCase& m : cases) {
    SCOPED_TRACE(m.label);
    MemoryWorld w;
    ASSERT_NE(Open(w, Case()), nullptr);
    // The solution box alone switches the curve type between SCAN and SPEC.
    Choose(w, {.quantities = {"BUS1"}, .sources = {"SRC_A"}, .spectra = m.spectra});
    ASSERT_EQ(w.ws.LoadCurrent(), 1);
    auto c = Curves(w.ws);
    EXPECT_EQ(c[0]->typeCode, m.type);
    EXPECT_EQ(c[0]->typeLabel.str(), m.label);
    EXPECT_EQ(c[0]->units[0].quantityId, kQtyFrequency);
    EXPECT_EQ(c[0]->units[1].quantityId, kQtyVoltage);
  }
}

TEST(Ztone, ReplacedFundamental) {
  // The user's fundamental goes to the frequency that matches exactly, else to the last within
  // 0.1 %, else nowhere; in every mode.
  struct FundCase {
    const char* name;
    std::vector<float> frequencies;
    double at;
    int index;  // -1: none replaced
  } cases[] = {
      {"exact", {59.97f, 60.0f, 120.0f}, 60.0, 1},
      {"within 0.1 %", {59.97f, 60.05f, 120.0f}, 60.0, 1},
      {"no match", {59.0f, 61.0f, 120.0f}, 60.0, -1},
      {"at 50 Hz", {50.0f, 60.0f, 250.0f}, 50.0, 0},
  };
  for (const FundCase& fc : cases) {
    for (SourceMode mode : {SourceMode::Individual, SourceMode::Sum, SourceMode::Rss}) {
      SCOPED_TRACE(std::string(fc.name) + " mode " + std::to_string(int(mode)));
      MemoryWorld w;
      ZtoneFile z = Case();
      z.frequencies = fc.frequencies;
      ASSERT_NE(Open(w, z), nullptr);
      Choose(w, {.quantities = {"BUS2"},
                 .sources = {"SRC_A", "SRC_B"},
                 .mode = mode,
                 .fundamental = FundamentalChoice{
                     .replace = true, .magnitude = 2.0, .angleDegrees = 30.0, .frequency = fc.at}});
      // At least one curve: Individual makes two, Sum and RSS one each. Only c[0] is checked.
      ASSERT_GE(w.ws.LoadCurrent(), 1);
      auto c = Curves(w.ws);
      // The number of sources combined in c[0]: both in Sum and RSS, only the first in Individual.
      const double groups = mode == SourceMode::Individual ? 1.0 : 2.0;
      for (std::size_t f = 0; f < 3; ++f) {
        const std::complex<double> a(test::ZtoneDefaultValue(0, 1, f)), b(test::ZtoneDefaultValue(1, 1, f));
        double mag = 0, ang = 0;
        if (int(f) == fc.index) {
          // Every source's value is replaced by 2 at 30 degrees.
          mag = mode == SourceMode::Rss ? 2.0 * std::sqrt(groups) : 2.0 * groups;
          ang = mode == SourceMode::Rss ? 0.0 : std::numbers::pi / 6;
        } else if (mode == SourceMode::Individual) {
          mag = std::abs(a), ang = std::arg(a);
        } else if (mode == SourceMode::Sum) {
          mag = std::abs(a + b), ang = std::arg(a + b);
        } else {
          mag = std::sqrt(std::norm(a) + std::norm(b));
        }
        EXPECT_NEAR(c[0]->y->samples[f], mag, 1e-5) << f;
        EXPECT_NEAR(c[0]->z->samples[f], ang, 1e-6) << f;
      }
    }
  }
}

TEST(Ztone, BrokenAndTruncatedFilesAreRefusedWithTheReason) {
  const std::vector<std::uint8_t> whole = WriteZtone(Case());
  // Data begins at 164, right after the last name table.
  const std::size_t data = 84 + 16 + 20 + 24 + 20;
  // Cut in the header, the title, the counts, the frequencies, each name table, the data.
  for (std::size_t cut : {std::size_t(0), std::size_t(13), std::size_t(50), std::size_t(75), std::size_t(83),
                          std::size_t(84), std::size_t(95), std::size_t(110), std::size_t(130),
                          std::size_t(150), data, data + 7, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    MemoryWorld w;
    // Each cut keeps the first cut bytes of the whole file.
    w.files.Put("/z/cut.out", std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/z/cut.out", &status), nullptr);
    EXPECT_EQ(status, kReaderReadError);
    // What the user is told: the file and the reason.
    const std::string text = ReaderStatusText(status, "/z/cut.out", w.ws.lastOpen().note);
    EXPECT_NE(text.find("/z/cut.out"), std::string::npos) << text;
    // Cuts below 84 bytes report the header's size; longer cuts report what the file holds.
    EXPECT_NE(text.find(cut < 84 ? "less than the 84" : "the file holds"), std::string::npos) << text;
    EXPECT_TRUE(w.ws.stack().Snapshot().empty());
  }
  struct Broken {
    const char* name;
    ZtoneFile z;
    const char* why;
  };
  // Copies Case and applies one change to it.
  auto with = [](auto set) {
    ZtoneFile z = Case();
    set(z);
    return z;
  };
  // A title length of 61 exceeds its field. No frequencies is refused. A data offset of 150 lies
  // inside tables that end at 164. A third source needs a table entry past the data offset. 5000
  // voltages at offset 65535 need far more bytes than the file holds.
  const Broken broken[] = {
      {"title longer than its field", with([](ZtoneFile& z) { z.titleLength = 61; }), "title length 61"},
      {"no frequencies", with([](ZtoneFile& z) { z.nf = 0; }), "NF (offset 78) is 0"},
      {"data offset inside the tables", with([](ZtoneFile& z) { z.dataOffset = 150; }),
       "after the data offset 150"},
      {"more sources than written", with([](ZtoneFile& z) { z.ng = 3; }), "after the data offset"},
      {"counts claiming far more than the file", with([](ZtoneFile& z) {
         z.dataOffset = 65535;
         z.nv = 5000;
       }),
       "need"},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    MemoryWorld w;
    w.files.Put("/z/broken.out", WriteZtone(b.z));
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/z/broken.out", &status), nullptr);
    EXPECT_EQ(status, kReaderReadError);
    const std::string text = ReaderStatusText(status, "/z/broken.out", w.ws.lastOpen().note);
    EXPECT_NE(text.find("/z/broken.out"), std::string::npos) << text;
    EXPECT_NE(text.find(b.why), std::string::npos) << text;
  }
  // Unused bytes between the tables and the data are allowed.
  MemoryWorld w;
  ZtoneFile gap = Case();
  // Six unused bytes before the data move the data offset to 170.
  gap.gap = 6;
  ZtoneDataFile* r = Open(w, gap);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->dataOffset(), data + 6);
  ASSERT_EQ(w.ws.LoadCurrent(), 8);  // the batch load: every quantity of both sources
  // Batch order is per source, then quantity: curve 1 is source 0, quantity 1, and curve 7 is
  // source 1, quantity 3.
  EXPECT_FLOAT_EQ(Curves(w.ws)[1]->y->samples[3], Mag(test::ZtoneDefaultValue(0, 1, 3)));
  EXPECT_FLOAT_EQ(Curves(w.ws)[7]->y->samples[3], Mag(test::ZtoneDefaultValue(1, 3, 3)));
}

TEST(Ztone, FileGoneOrShortenedAtLoadLoadsNothingAndSaysSo) {
  struct GoneCase {
    const char* name;
    bool remove;
    const char* says;
  } cases[] = {{"removed", true, "Error reading file /z/case.out"},
               {"shortened", false, "The file /z/case.out changed"}};
  for (const GoneCase& g : cases) {
    SCOPED_TRACE(g.name);
    MemoryWorld w;
    ASSERT_NE(Open(w, Case()), nullptr);
    // The file is written again only to make the copy that is 8 bytes short at the end.
    auto bytes = WriteZtone(Case());
    if (g.remove)
      w.files.files.erase("/z/case.out");
    else
      w.files.Put("/z/case.out", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 8));
    EXPECT_EQ(w.ws.LoadCurrent(), 0);
    EXPECT_TRUE(w.ws.stack().Snapshot().empty());
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_NE(w.messenger.messages[0].text.find(g.says), std::string::npos) << w.messenger.messages[0].text;
  }
}

TEST(Ztone, NamesAreUtf8CutOnACharacterBoundary) {
  struct NameCase {
    std::string bytes;
    std::size_t length;
    std::size_t field;
    std::string text;
  } cases[] = {
      {"BUS1     ", 4, 9, "BUS1"},
      {"S\xC3\xBC"
       "D",
       4, 9,
       "S\xC3\xBC"
       "D"},                                       // UTF-8 as it is
      {"B\xDC", 2, 9, "B\xC3\x9C"},                // Latin-1 at the end of a short name
      {"ABCDEFGH\xFC", 9, 9, "ABCDEFGH\xC3\xBC"},  // no UTF-8 lead byte at the field's end
      {"S\xFC"
       "D",
       3, 9,
       "S\xC3\xBC"
       "D"},                                    // Latin-1 byte
      {"ABCDEFGH\xC3\xBC", 10, 9, "ABCDEFGH"},  // a character cut by the field
      {std::string("AB\0CD", 5), 5, 9, "AB"},   // ends at a NUL
      {"\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80\xD1", 9, 9, "\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80"},
  };
  for (const NameCase& n : cases) {
    SCOPED_TRACE(n.text);
    // ZtoneText stops at the smaller of the claimed length and the field, or at a NUL. A
    // multi-byte character split by that end is dropped. A byte that does not begin a complete
    // UTF-8 sequence inside a shorter name is taken as Latin-1, as is one at the field's end that
    // is no UTF-8 lead byte.
    EXPECT_EQ(ZtoneText(reinterpret_cast<const std::uint8_t*>(n.bytes.data()), n.length, n.field), n.text);
  }
  // Through a file: a name whose length byte claims more than its field holds.
  MemoryWorld w;
  ZtoneFile z = Case();
  z.voltages = {"\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80\xD1\x8F"};  // 10 bytes, 9 fit
  auto bytes = WriteZtone(z);
  // This byte is the first voltage's length, right after the header and the four frequencies. 12
  // claims more than the 9-byte field, so the field bounds the name and the character it splits is
  // dropped.
  bytes[84 + 16] = 12;
  w.files.Put("/z/u.out", bytes);
  auto* r = dynamic_cast<ZtoneDataFile*>(w.ws.OpenPath("/z/u.out", nullptr));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->voltages()[0], "\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80");
}

TEST(Ztone, MacroLoadByNameUsesTheFirstSource) {
  MemoryWorld w;
  ASSERT_NE(Open(w, Case()), nullptr);
  // Names are separated by spaces. A current may be written with '-' between its two ends. With no
  // source named, the first source is used.
  EXPECT_EQ(w.ws.LoadNamed("BUS2 BUS1-BUS2"), 2);
  auto c = Curves(w.ws);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->fullName.str(), "(BUS2    )(        )(        )(SRC_A   )(case    )(SCAN)");
  EXPECT_EQ(c[1]->fullName.str(), "(BUS1    )(BUS2    )(        )(SRC_A   )(case    )(SCAN)");
}

TEST(Harmflo, OpensListsNothingLoadsNothing) {
  struct HarmfloCase {
    const char* path;
    const char* reader;
    int templateId;
    const char* title;
    std::vector<std::tuple<int, std::string, int, int>> lists;  // id, title, All, None
  } cases[] = {
      {"/h/w.hfw",
       "HarmfloWaveDataFile",
       164,
       "Load Harmflo Waveform Data",
       {{1010, "Load Current Waveshapes:", 1060, 1061}}},
      {"/h/s.hfs",
       "HarmfloSpecDataFile",
       165,
       "Load Harmflo Spectrums",
       {{1010, "Bus Voltages:", 1060, 1062}, {1011, "Load Currents:", 1061, 1063}}},
  };
  for (const HarmfloCase& h : cases) {
    SCOPED_TRACE(h.path);
    MemoryWorld w;
    // The same bytes open under either reader, so the path alone decides which reader opens them.
    w.files.Put(h.path, std::string("any bytes at all\n"));
    DataFile* r = w.ws.OpenPath(h.path, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReaderName(), h.reader);
    LoadDialogModel d = r->BuildLoadDialog();
    EXPECT_EQ(d.templateId, h.templateId);
    EXPECT_EQ(d.title, h.title);
    ASSERT_EQ(d.lists.size(), h.lists.size());
    for (std::size_t k = 0; k < d.lists.size(); ++k) {
      EXPECT_EQ(d.lists[k].controlId, std::get<0>(h.lists[k]));
      EXPECT_EQ(d.lists[k].title, std::get<1>(h.lists[k]));
      EXPECT_EQ(d.lists[k].allButtonId, std::get<2>(h.lists[k]));
      EXPECT_EQ(d.lists[k].noneButtonId, std::get<3>(h.lists[k]));
      EXPECT_TRUE(d.lists[k].rows.empty());
    }
    bool shown = false;
    w.ws.loadDialog = [&](LoadDialogModel& dd) {
      shown = true;
      return dd.Accept();
    };
    // Even an accepted dialog with empty lists loads nothing, and no message is shown.
    EXPECT_EQ(w.ws.LoadCurrent(), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w.ws.stack().Snapshot().empty());
    EXPECT_TRUE(w.messenger.messages.empty());
  }
}

TEST(Ztone, FuzzSeedsAreTheLayoutThisWriterWrites) {
  // The seeds come from a separate script: both writers agree byte for byte, and every seed opens.
  const std::string dir = std::string(VESK_SOURCE_DIR) + "/tests/fuzz/corpus/ztone/";
  auto read = [&](const char* name) {
    std::ifstream in(dir + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // An empty read means the corpus file could not be opened, so the test skips instead of failing.
  if (read("two-sources").empty()) GTEST_SKIP() << "no seed corpus at " << dir;
  // The separately made seed must match this writer's output byte for byte.
  EXPECT_EQ(read("two-sources"), WriteZtone(Case()));
  for (const char* name : {"two-sources", "no-sources", "gap-and-utf8", "one-point"}) {
    SCOPED_TRACE(name);
    MemoryWorld w;
    w.files.Put("/z/seed.out", read(name));
    ASSERT_NE(w.ws.OpenPath("/z/seed.out", nullptr), nullptr);
    EXPECT_GT(w.ws.LoadCurrent(), 0);
  }
}

}  // namespace
}  // namespace vesk
