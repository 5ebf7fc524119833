// The reader framework: type choice by extension, the factory's statuses, the PL4 test, opening
// and loading through the workspace, the refresh messages, the load-dialog rules and the
// date-and-time stamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ReaderTestUtil.h"
#include "vesk32/readers/ATPPL4DataFile.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/EPRIPL4DataFile.h"
#include "vesk32/readers/FileTypeTable.h"
#include "vesk32/readers/LoadDialogModel.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::Bytes;
using test::MemoryWorld;

const char* kCfg =
    "ST,1,1999\n1,1A,0D\n1,VA,A,,V,1,0,0,-32768,32767,1,1,P\n60\n1\n1000,3\n"
    "01/01/2020,00:00:00.000\n01/01/2020,00:00:00.000\nASCII\n1\n";
const char* kDat = "1,0,10\n2,1000,20\n3,2000,30\n";

TEST(FileTypeTable, ExtensionChoosesTheFirstMatchingEntryIgnoringCase) {
  FileTypeTable t;
  struct Case {
    const char* ext;
    bool match;
    std::uint32_t type, subtype;
  } cases[] = {{".pl4", true, 1004, 2005}, {".PL4", true, 1004, 2005}, {".Sos", true, 1004, 2007},
               {".cfg", true, 1006, 1},    {".dat", true, 1012, 1},    {".out", true, 1002, 1},
               {".elt", true, 2011, 1},    {".txt", true, 2014, 1},    {".xyz", false, 0, 0},
               {".*", false, 0, 0},        {"", false, 0, 0}};
  for (const Case& c : cases) {
    auto f = t.MatchExtension(c.ext);
    ASSERT_EQ(f.has_value(), c.match) << c.ext;
    if (f) {
      EXPECT_EQ(f->typeId, c.type) << c.ext;
      EXPECT_EQ(f->subtypeId, c.subtype) << c.ext;
    }
  }
  // The dialog's filter text: description, NUL, pattern, NUL for each of the 21 entries.
  std::string text = t.FilterText();
  EXPECT_EQ(text.rfind("ASCII Text", 0), 0u);
  EXPECT_NE(text.find(std::string("EMTP / ATP PL4 Files\0*.PL4\0EMTP / ATP SOS Files\0*.SOS\0", 52)),
            std::string::npos);
  const std::string last("Ztone Output\0*.out\0Number Columns (CSV, TSV, TXT)\0*.csv\0", 56);
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(CreateReader, StatusesAndThePl4Test) {
  MemoryWorld w;
  FileTypeTable table;
  w.files.Put("/d/a.cfg", kCfg);
  w.files.Put("/d/a.dat", kDat);
  // Classic ATP header text: blanks at offsets 9 and 10.
  w.files.Put("/d/atp.pl4", std::string("16-DEC-26  12.00.00") + std::string(40, '\0'));
  w.files.Put("/d/k.pl4", std::string("K") + std::string(40, '\0'));
  w.files.Put("/d/other.pl4", std::string(40, 'x'));
  w.files.Put("/d/x.hfz", "anything");

  struct Case {
    const char* path;
    std::uint32_t type, subtype;
    int status;
    const char* reader;  // nullptr: none
  } cases[] = {
      {"/d/a.cfg", kTypeByExtension, 0, 0, "ComtradeDataFile"},
      {"/d/missing.cfg", kTypeByExtension, 0, kReaderReadError, nullptr},
      {"/d/x.hfz", 1003, 2003, 0, nullptr},  // Harmflo impedance: nothing at all
      {"/d/x.hfz", 1003, 2009, kReaderNoReader, nullptr},
      {"/d/x.hfz", 1008, 2011, 0, nullptr},  // an unlisted Fluke subtype: nothing
      {"/d/x.hfz", 4242, 1, kReaderNoReader, nullptr},
      {"/d/x.hfz", 1013, 1, 0, nullptr},              // macro files are run by the frame
      {"/d/x.xyz", kTypeByExtension, 0, 0, nullptr},  // no entry for .xyz; "*.*" never matches
      {"/d/other.pl4", kTypeByExtension, 0, kReaderReadError, nullptr},  // EPRI kind 100, not a valid one
  };
  for (const Case& c : cases) {
    int status = -1;
    auto r = CreateReader(c.path, c.type, c.subtype, &table, &status);
    EXPECT_EQ(status, c.status) << c.path << " " << c.type;
    EXPECT_EQ(r != nullptr, c.reader != nullptr) << c.path;
    if (r && c.reader) {
      EXPECT_EQ(r->ReaderName(), c.reader);
    }
  }
  EXPECT_EQ(Pl4KindOf(*w.files.Open("/d/k.pl4")), 101);
  EXPECT_EQ(Pl4KindOf(*w.files.Open("/d/atp.pl4")), 103);
  EXPECT_EQ(Pl4KindOf(*w.files.Open("/d/other.pl4")), 100);

  // Choosing by extension writes the pair to the settings.
  SettingsMap settings;
  int status = 0;
  auto r = CreateReader("/d/A.CFG", kTypeByExtension, 0, &table, &status, &settings);
  EXPECT_EQ(settings["General/FILTER"], "1006");
  EXPECT_EQ(settings["General/SUBTYPE"], "1");
}

TEST(Workspace, OpenPathLoadAndFailuresKeepThePreviousReader) {
  MemoryWorld w;
  w.files.Put("/d/a.cfg", kCfg);
  w.files.Put("/d/a.dat", kDat);
  w.files.Put("/d/bad.cfg", "only one line\n");

  // No current file.
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_NE(w.messenger.messages[0].text.find("no current file"), std::string::npos);

  int status = -1;
  DataFile* r = w.ws.OpenPath("/d/a.cfg", &status);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(w.ws.current(), r);
  EXPECT_EQ(w.ws.titleName, "a.cfg");
  EXPECT_EQ(w.ws.currentDirectory, "/d/");
  EXPECT_EQ(w.ws.settings["General/FILTER"], "1006");

  // Missing file: "File Not Found" with the path; a broken one: status 3. The reader stays.
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.OpenPath("/d/none.cfg", &status), nullptr);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].caption, "File Not Found");
  EXPECT_EQ(w.messenger.messages[0].text, "/d/none.cfg");
  EXPECT_EQ(w.ws.OpenPath("/d/bad.cfg", &status), nullptr);
  EXPECT_EQ(status, kReaderReadError);
  EXPECT_EQ(w.ws.current(), r);

  // Load twice: the second load's curve conflicts and the message shows once for that load.
  EXPECT_EQ(w.ws.LoadCurrent(), 1);
  w.messenger.messages.clear();
  w.ws.loadDialog = [](LoadDialogModel& d) {
    // The dialog greys the row that is on the stack already and refuses to select it.
    EXPECT_TRUE(d.lists[0].rows[0].conflict);
    EXPECT_FALSE(d.lists[0].Select(0, true));
    d.lists[0].rows[0].selected = true;  // forced: the reader must still refuse it
    return true;
  };
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_EQ(w.messenger.beeps.size(), 1u);
  EXPECT_EQ(w.ws.stack().size(), 1u);
}

TEST(Workspace, RefreshWithoutSimulationCurvesSaysNothingWasRefreshed) {
  MemoryWorld w;
  w.files.Put("/d/a.cfg", kCfg);
  w.files.Put("/d/a.dat", kDat);
  ASSERT_NE(w.ws.OpenPath("/d/a.cfg", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.RefreshFromDisk(), 0);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].caption, "Stack Refresh");
  EXPECT_EQ(w.messenger.messages[0].text.rfind("No data was refreshed.", 0), 0u);
}

TEST(LoadDialogModel, PointRangeChecksInOrder) {
  struct Case {
    std::int64_t start, end;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {0, 100, nullptr},
      {0, 99, nullptr},
      {50, 50, "Your start point must be less than your end point. Try again."},
      {101, 200, "Your start point is beyond the total number of records in the file. Try again."},
      {0, 101, "Your end point is beyond the total number of records in the file. Try again."},
      {60, 40, "Your start point must be less than your end point. Try again."},
  };
  for (const Case& c : cases) {
    PointRangeModel r;
    r.total = 100;
    r.timeStep = 0.001;
    r.start = c.start;
    r.end = c.end;
    auto m = r.Check();
    EXPECT_EQ(m.has_value(), c.message != nullptr) << c.start << ":" << c.end;
    if (m && c.message) {
      EXPECT_EQ(*m, c.message);
    }
  }
  PointRangeModel r;
  r.timeStep = 1e-5;
  EXPECT_EQ(r.TimeText(1234), "0.0123");

  // A refused range shows its message and leaves the dialog open.
  test::MemoryWorld w;
  LoadDialogModel d;
  d.range = PointRangeModel{};
  d.range->total = 10;
  d.range->start = 5;
  d.range->end = 5;
  EXPECT_FALSE(d.Accept());
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].icon, MessageIcon::Exclamation);
}

TEST(LoadDialogModel, AllAndNoneSkipGreyedRows) {
  test::MemoryWorld w;
  LoadDialogModel d;
  d.lists.resize(2);
  for (int k = 0; k < 3; ++k)
    d.lists[0].rows.push_back(LoadRow{"r" + std::to_string(k), {}, 0u, k == 1, false, {}});
  d.lists[1].rows.push_back(LoadRow{"s", {}, 0u, false, false, {}});
  d.SelectAll();
  EXPECT_EQ(d.SelectedCount(), 3u);
  EXPECT_FALSE(d.lists[0].rows[1].selected);
  d.lists[1].SelectNone();
  EXPECT_EQ(d.SelectedCount(), 2u);
  d.SelectNone();
  EXPECT_EQ(d.SelectedCount(), 0u);
  // Without greying (EMTDC and the like) every row can be chosen.
  d.greyConflicts = false;
  d.SelectAll();
  EXPECT_EQ(d.Chosen().size(), 4u);
}

TEST(LoadDialogModel, RefusedRowsAreListedButNeverLoaded) {
  test::MemoryWorld w;
  LoadDialogModel d;
  d.lists.resize(1);
  for (int k = 0; k < 3; ++k)
    d.lists[0].rows.push_back(LoadRow{"e" + std::to_string(k), {}, 0u, false, false, {}});
  d.lists[0].rows[1].refusal = "Not this one.";
  d.lists[0].rows[2].refusal = "Nor this one.";
  // Picked alone: a beep, the refusal, and the row stays clear.
  EXPECT_FALSE(d.lists[0].Select(1, true));
  EXPECT_FALSE(d.lists[0].rows[1].selected);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].text, "Not this one.");
  EXPECT_EQ(w.messenger.beeps.size(), 1u);
  // "All" takes them along; OK says so once and loads only the allowed row.
  d.SelectAll();
  EXPECT_EQ(d.SelectedCount(), 3u);
  EXPECT_TRUE(d.Accept());
  ASSERT_EQ(w.messenger.messages.size(), 2u);
  EXPECT_EQ(w.messenger.messages[1].text, "Not this one.");
  ASSERT_EQ(d.Chosen().size(), 1u);
  EXPECT_EQ(d.Chosen()[0]->text, "e0");
  // A name never selects a refused row.
  d.SelectNone();
  EXPECT_TRUE(d.SelectNamed("e2"));
  EXPECT_EQ(d.SelectedCount(), 0u);
}

TEST(DateTimeStamp, PiecesAndCenturyRulesInLocalTime) {
  // Fix the zone so that the expected values are plain UTC seconds.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  struct Case {
    const char* date;
    const char* time;
    double expected;
  } cases[] = {
      {"03/15/03", "10:20:30", 1047723630.0},   // "03" is 2003
      {"1/2/98", "0:0:45.12", 883699245.0},     // "98" is 1998, 45.12 gives 45 s
      {"12/31/1999", "23:59:59", 946684799.0},  // four-digit year
      {"7//4//2001", "1::2", 994208520.0},      // runs of separators count as one; missing seconds 0
      {"2/29/2024", "12", 1709208000.0},        // missing minutes and seconds are 0
      {"1/1/37", "00:00:00", 2114380800.0},     // below 38: 2037
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DateTimeStamp(c.date, c.time), c.expected) << c.date << " " << c.time;
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vesk
