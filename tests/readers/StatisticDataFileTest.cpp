// Statistics (.sos) files: the catalogue (names, lists, switches, closing times) of studies
// written by our own fixture writer, the load dialog, the curves and their peaks, and files that
// are corrupt, cut short or carry absurd counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "ReaderTestUtil.h"
#include "common/EmtpStudy.h"
#include "common/TempFolder.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/SosBuilder.h"
#include "vesk32/readers/StatisticDataFile.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

// The largest single allocation while a check is watching: a reader must not allocate what a
// count in a small file claims before the file shows it holds that much.
namespace {
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
void* Allocate(std::size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) {
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t n) {
  return Allocate(n);
}
void* operator new[](std::size_t n) {
  return Allocate(n);
}
// The non-throwing forms too (std::stable_sort's buffer uses them): every form that ends in the
// deletes below must come from the same malloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace vesk::test {
namespace {

using List = StatisticDataFile::List;

// Names 1..4 "N1", "BUSA", "BUSB", "LONGNAME"; 5 "SRC" (h2 = 1); indices 6 and 7 unstored
// (h3 = 3); 8, 9, 10 "X8", "X9", "X10" (h4 = 4, h5 = 1: T = 10). Two node variables (BUSB, X8),
// three branch voltages and one branch current; two switches; three cases.
EmtpStudy MixedStudy() {
  EmtpStudy s;
  s.title = "SWITCHING STUDY";
  s.nodeNameCount = 4;
  s.h = {0, 1, 3, 4, 1, 0, 0, 0, 0, 2, 1, 4, 2};
  s.names = {"N1", "BUSA", "BUSB", "LONGNAME", "SRC", "X8", "X9", "X10"};
  s.nodeList = {3, 8};
  s.branchFrom = {2, 4, 6, 4};
  s.branchTo = {3, 0, 5, 9};
  // Peak of column j in case c: 100 c + j + 1, negative in case 1.
  for (int c = 0; c < 3; ++c) {
    std::vector<double> record;
    for (int j = 0; j < 6; ++j) record.push_back((c == 1 ? -1 : 1) * (100.0 * c + j + 1));
    s.peaks.push_back(record);
  }
  s.switches = {{.from = 2, .to = 5, .skipped = {1, 2, 3}, .skippedInt = 7}, {.from = 10, .to = 1}};
  s.closingTimes = {{0.010, 0.011}, {0.020, 0.021}, {0.030, 0.031}};
  return s;
}

struct SosWorld : MemoryWorld {
  int status = -1;
  StatisticDataFile* Open(const EmtpStudy& s, const std::string& path = "/s/study.sos") {
    files.Put(path, SosFileBytes(s));
    return dynamic_cast<StatisticDataFile*>(ws.OpenPath(path, &status));
  }
  // Loads the rows whose texts are given, from the lists in order.
  int Load(std::vector<std::string> texts) {
    ws.loadDialog = [texts](LoadDialogModel& d) {
      for (LoadList& l : d.lists)
        for (std::size_t i = 0; i < l.rows.size(); ++i)
          if (std::find(texts.begin(), texts.end(), l.rows[i].text) != texts.end()) l.Select(i, true);
      return d.Accept();
    };
    return ws.LoadCurrent();
  }
  std::vector<StatisticStackObject*> Stats() {
    std::vector<StatisticStackObject*> out;
    for (StackObject* c : ws.stack().Snapshot()) out.push_back(dynamic_cast<StatisticStackObject*>(c));
    return out;
  }
};

TEST(StatisticDataFile, CataloguesNamesListsSwitchesAndClosingTimes) {
  SosWorld w;
  StatisticDataFile* r = w.Open(MixedStudy());
  ASSERT_NE(r, nullptr) << ::testing::PrintToString(w.messenger.Texts());
  EXPECT_EQ(r->Title(), "SWITCHING STUDY");
  EXPECT_EQ(r->CaseCount(), 3u);
  EXPECT_EQ(r->Variables(List::kNodeVoltages), (std::vector<std::string>{"BUSB", "X8"}));
  // Both ends named: padded to 6 and cut to 7; one named end alone (the other is the ground or
  // an index without a name).
  EXPECT_EQ(r->Variables(List::kBranchVoltages),
            (std::vector<std::string>{"(BUSA  )(BUSB  )", "LONGNAME", "SRC"}));
  EXPECT_EQ(r->Variables(List::kBranchCurrents), (std::vector<std::string>{"(LONGNAM)(X9    )"}));
  EXPECT_EQ(r->SwitchNames(), (std::vector<std::string>{"(BUSA  )(SRC   )", "X10"}));
  EXPECT_EQ(r->ClosingTimes(),
            (std::vector<std::vector<double>>{{0.010, 0.011}, {0.020, 0.021}, {0.030, 0.031}}));
  EXPECT_TRUE(w.messenger.messages.empty());
}

TEST(StatisticDataFile, BranchNamesPadAndCut) {
  const struct {
    const char *a, *b, *name;
  } cases[] = {{"A", "B", "(A     )(B     )"},         {"SIXSIX", "SEVEN77", "(SIXSIX)(SEVEN77)"},
               {"EIGHT888", "B", "(EIGHT88)(B     )"}, {"A", "", "A"},
               {"", "EIGHT888", "EIGHT888"},           {"", "", ""}};
  for (const auto& c : cases) EXPECT_EQ(StatisticDataFile::BranchName(c.a, c.b), c.name) << c.a << "|" << c.b;
}

TEST(StatisticDataFile, NameGroupsAllNodesFlagAndGapRule) {
  // All-nodes flag: the node variables are the nodes 2 .. B; no branch variables.
  EmtpStudy all;
  all.nodeNameCount = 3;
  all.h = {1, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1};
  all.names = {"A", "B", "C"};
  all.peaks = {{1, 2}, {3, 4}};
  all.switches = {{.from = 2, .to = 3}};
  all.closingTimes = {{0.5}, {0.6}};
  // Gap count 0: the second run starts at index B + h2 again and replaces its name.
  EmtpStudy gap0;
  gap0.nodeNameCount = 2;
  gap0.h = {0, 1, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 1};
  gap0.names = {"G", "P", "Q", "R", "S"};
  gap0.nodeList = {2, 3, 4};
  gap0.peaks = {{1, 2, 3}};
  gap0.switches = {{.from = 4, .to = 0}};
  gap0.closingTimes = {{0.1}};
  const struct {
    EmtpStudy study;
    std::vector<std::string> nodes;
    std::string firstSwitch;
  } cases[] = {{all, {"B", "C"}, "(B     )(C     )"}, {gap0, {"P", "R", "S"}, "S"}};
  for (const auto& c : cases) {
    SosWorld w;
    StatisticDataFile* r = w.Open(c.study);
    ASSERT_NE(r, nullptr) << ::testing::PrintToString(w.messenger.Texts());
    EXPECT_EQ(r->Variables(List::kNodeVoltages), c.nodes);
    EXPECT_TRUE(r->Variables(List::kBranchVoltages).empty());
    ASSERT_EQ(r->SwitchNames().size(), 1u);
    EXPECT_EQ(r->SwitchNames()[0], c.firstSwitch);
  }

  // Without the flag the file's own node list names the variables.
  EmtpStudy listed = all;
  listed.h[0] = 0;
  listed.nodeList = {3, 2};
  SosWorld w;
  StatisticDataFile* r = w.Open(listed);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Variables(List::kNodeVoltages), (std::vector<std::string>{"C", "B"}));
}

TEST(StatisticDataFile, DialogListsTheThreeListsAndGreysWhatIsOnTheStack) {
  SosWorld w;
  StatisticDataFile* r = w.Open(MixedStudy());
  ASSERT_NE(r, nullptr);
  LoadDialogModel d = r->BuildLoadDialog();
  EXPECT_EQ(d.templateId, 136);
  EXPECT_EQ(d.title, "Load EMTP Statistics");
  ASSERT_EQ(d.lists.size(), 3u);
  const struct {
    int id;
    const char* title;
    std::vector<std::string> rows;
  } lists[] = {{1011, "Node Voltages", {"BUSB", "X8"}},
               {1012, "Powers, Branch Voltages", {"(BUSA  )(BUSB  )", "LONGNAME", "SRC"}},
               {1013, "Energies, TACS, Machines, Branch Currents", {"(LONGNAM)(X9    )"}}};
  for (std::size_t l = 0; l < 3; ++l) {
    EXPECT_EQ(d.lists[l].controlId, lists[l].id);
    EXPECT_EQ(d.lists[l].title, lists[l].title);
    EXPECT_GE(d.lists[l].allButtonId, 0);
    EXPECT_GE(d.lists[l].noneButtonId, 0);
    std::vector<std::string> rows;
    for (const LoadRow& row : d.lists[l].rows) rows.push_back(row.text);
    EXPECT_EQ(rows, lists[l].rows);
  }
  const CurveNames& n = d.lists[1].rows[0].names;
  EXPECT_EQ(n.name1, "BUSA  ");
  EXPECT_EQ(n.name2, "BUSB  ");
  EXPECT_EQ(n.name3, "Type 8");
  EXPECT_EQ(n.name4, "");
  EXPECT_EQ(n.source, "study");
  EXPECT_EQ(n.typeLabel, "STAT");
  EXPECT_EQ(d.lists[0].rows[1].names.name1, "X8");
  EXPECT_EQ(d.lists[0].rows[1].names.name2, "");
  EXPECT_EQ(d.lists[0].rows[1].names.name3, "Type 1");
  EXPECT_EQ(d.lists[2].rows[0].names.name3, "Type 9");

  // "All" and "None" per list and for every list.
  d.lists[1].SelectAll();
  EXPECT_EQ(d.SelectedCount(), 3u);
  d.SelectAll();
  EXPECT_EQ(d.SelectedCount(), 6u);
  d.lists[0].SelectNone();
  EXPECT_EQ(d.SelectedCount(), 4u);
  d.SelectNone();
  EXPECT_EQ(d.SelectedCount(), 0u);

  // Once X8 is on the stack its row is grey: selecting it beeps and leaves it clear.
  ASSERT_EQ(w.Load({"X8"}), 1);
  LoadDialogModel again = r->BuildLoadDialog();
  again.MarkConflicts(w.ws.stack());
  EXPECT_TRUE(again.lists[0].rows[1].conflict);
  EXPECT_FALSE(again.lists[0].rows[0].conflict);
  EXPECT_FALSE(again.lists[0].Select(1, true));
  EXPECT_EQ(w.messenger.beeps.size(), 1u);
  again.SelectAll();
  EXPECT_EQ(again.SelectedCount(), 5u);
}

TEST(StatisticDataFile, LoadsPeaksColumnByColumnWithClosingTimesAndRanking) {
  SosWorld w;
  EmtpStudy s = MixedStudy();
  s.negativeCaseCount = true;  // the magnitude counts
  ASSERT_NE(w.Open(s), nullptr);
  ASSERT_EQ(w.Load({"(LONGNAM)(X9    )", "X8", "SRC", "BUSB"}), 4);
  const auto curves = w.Stats();
  ASSERT_EQ(curves.size(), 4u);
  // List by list, in list order; the peak columns: node i -> i, branch voltage i -> h10 + i,
  // branch current i -> h10 + (h12 - h11) + i.
  const struct {
    const char *name1, *name2, *name3;
    int column;
    std::uint16_t quantity;
  } expect[] = {{"BUSB", "", "Type 1", 0, kQtyVoltage},
                {"X8", "", "Type 1", 1, kQtyVoltage},
                {"SRC", "", "Type 8", 4, kQtyVoltage},
                {"LONGNAM", "X9    ", "Type 9", 5, kQtyCurrent}};
  for (std::size_t k = 0; k < 4; ++k) {
    const StatisticStackObject* c = curves[k];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name1.str(), expect[k].name1);
    EXPECT_EQ(c->name2.str(), expect[k].name2);
    EXPECT_EQ(c->name3.str(), expect[k].name3);
    EXPECT_EQ(c->name4.str(), "");
    EXPECT_EQ(c->source.str(), "study");
    EXPECT_EQ(c->path.str(), "/s/study.sos");
    EXPECT_EQ(c->typeLabel.str(), "STAT");
    EXPECT_EQ(c->typeCode, kTypeStatistics);
    EXPECT_EQ(c->units[0].quantityId, expect[k].quantity);
    const double j = expect[k].column + 1;
    EXPECT_EQ(c->peaks, (std::vector<double>{j, -(100 + j), 200 + j})) << expect[k].name1;
    // |peaks|: case 2 highest, then case 1, then case 0.
    EXPECT_EQ(c->top, (std::array<std::uint32_t, 3>{2, 1, 0}));
    ASSERT_EQ(c->SwitchCount(), 2u);
    EXPECT_EQ(c->switchNames[0].str(), "(BUSA  )(SRC   )");
    EXPECT_EQ(c->switchNames[1].str(), "X10");
    EXPECT_DOUBLE_EQ(c->ClosingTime(2, 1), 0.031);
    EXPECT_DOUBLE_EQ(c->ClosingTime(0, 0), 0.010);
    ASSERT_NE(c->summary, nullptr);
    EXPECT_EQ(c->summary->Text().substr(0, 10), "Samples: 3");
  }
  EXPECT_EQ(curves[3]->fullName.str(), "(LONGNAM )(X9      )(Type 9  )(        )(study   )(STAT)");
}

TEST(StatisticDataFile, AFileThatCannotBeReopenedLoadsNothing) {
  SosWorld w;
  ASSERT_NE(w.Open(MixedStudy()), nullptr);
  w.files.files.erase("/s/study.sos");
  EXPECT_EQ(w.Load({"BUSB"}), 0);
  EXPECT_TRUE(w.ws.stack().Snapshot().empty());
}

TEST(StatisticDataFile, ASwitchOnANodeOutsideTheNamesIsACorruptFile) {
  for (std::int32_t node : {11, -1, INT_MAX}) {
    SosWorld w;
    EmtpStudy s = MixedStudy();
    s.switches[1].to = node;
    EXPECT_EQ(w.Open(s), nullptr) << node;
    EXPECT_EQ(w.status, kReaderReadError);
    ASSERT_FALSE(w.messenger.messages.empty());
    EXPECT_EQ(w.messenger.messages[0].caption, "Corrupt Input File");
    EXPECT_EQ(w.messenger.messages[0].text, "Can't complete this operation.");
    EXPECT_EQ(w.ws.current(), nullptr);
  }
  // T itself (10) is a node number of the file.
  SosWorld ok;
  EmtpStudy s = MixedStudy();
  s.switches[1].to = 10;
  EXPECT_NE(ok.Open(s), nullptr);
}

// Catalogues `bytes` directly, watching the largest allocation.
struct Catalogued {
  bool ok = false;
  std::size_t largest = 0;
  std::string error;
};
Catalogued Catalogue(const std::string& bytes) {
  const auto src = ByteSource::FromMemory(std::string_view(bytes));
  RecordingMessenger m;
  ScopedMessenger scope(m);
  StatisticDataFile r;
  r.SetFileName("/s/x.sos");
  gLargest = 0;
  gWatching = true;
  Catalogued out;
  out.ok = r.ReadCatalog(*src);
  gWatching = false;
  out.largest = gLargest;
  out.error = r.CatalogError();
  return out;
}

TEST(StatisticDataFile, EveryTruncationFailsCleanly) {
  const std::string whole = SosFileBytes(MixedStudy());
  ASSERT_TRUE(Catalogue(whole).ok);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Catalogued c = Catalogue(whole.substr(0, n));
    EXPECT_FALSE(c.ok) << n;
    EXPECT_FALSE(c.error.empty()) << n;
    EXPECT_LT(c.largest, 4096u) << n;
  }
}

TEST(StatisticDataFile, AbsurdCountsAreCorruptFilesNotGiantAllocations) {
  const std::string whole = SosFileBytes(MixedStudy());
  // Offsets of the header words: case count 0, B 4, h1..h13 from 26.
  auto with = [&](std::size_t offset, std::int32_t v) {
    std::string b = whole;
    std::memcpy(b.data() + offset, &v, 4);
    return b;
  };
  auto h = [](int k) { return std::size_t(26 + 4 * (k - 1)); };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cases max", with(0, INT_MAX)},
      {"cases min", with(0, INT_MIN)},
      {"B negative", with(4, -1)},
      {"B huge", with(4, 1 << 28)},
      {"h2 huge", with(h(2), INT_MAX)},
      {"h2 negative", with(h(2), -5)},
      {"h4 huge", with(h(4), 1 << 30)},
      {"h3 beyond h4", with(h(3), 100)},
      {"h5 negative", with(h(5), -1)},
      {"h10 huge", with(h(10), INT_MAX)},
      {"h11 above h12", with(h(11), 5)},
      {"h12 huge", with(h(12), 1 << 29)},
      {"h12 negative", with(h(12), -1)},
      {"h13 huge", with(h(13), 100000000)},
      {"h13 negative", with(h(13), INT_MIN)},
      {"all nodes flag with h10 != B - 1", with(h(1), 1)},
  };
  for (const auto& c : cases) {
    const Catalogued r = Catalogue(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_LT(r.largest, 4096u) << c.what;
  }
  // A gap of two thousand million unstored names costs nothing: the names are kept by run.
  EmtpStudy s = MixedStudy();
  s.h[2] = INT_MAX - 4;  // h3
  s.h[3] = INT_MAX - 3;  // h4: the second run still holds h4 - h3 + 1 + h5 = 3 names
  const Catalogued r = Catalogue(SosFileBytes(s));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_LT(r.largest, 4096u);
}

TEST(StatisticDataFile, OpensByExtensionAndSaysWhyItRefusesAFile) {
  SosWorld w;
  const std::string bytes = SosFileBytes(MixedStudy());
  w.files.Put("/s/CUT.SOS", bytes.substr(0, 100));
  EXPECT_EQ(w.ws.OpenPath("/s/CUT.SOS", &w.status), nullptr);
  EXPECT_EQ(w.status, kReaderReadError);
  EXPECT_NE(w.ws.lastOpen().note.find("the file ends inside"), std::string::npos) << w.ws.lastOpen().note;
  EXPECT_NE(w.Open(MixedStudy(), "/s/Upper.SOS"), nullptr);
  EXPECT_EQ(w.ws.current()->ReaderName(), "StatisticDataFile");
}

// Build SOS and the reader were written apart: a file built from two studies' unit 9 / unit 3
// pairs (one in each framing) must read back as one study holding the cases of both in order.
TEST(StatisticDataFile, ReadsWhatBuildSosMadeOfTwoStudies) {
  const TempFolder dir;
  auto put = [&](const std::string& name, const std::string& bytes) { return dir.Put(name, bytes); };
  EmtpStudy first = MixedStudy();
  EmtpStudy second = MixedStudy();
  for (auto& record : second.peaks)
    for (double& v : record) v += 1000;
  for (auto& times : second.closingTimes)
    for (double& t : times) t += 1;
  put("st3lga.dat", Unit3FileBytes(first, EmtpFraming::Segmented));
  put("st3lgb.dat", Unit3FileBytes(second, EmtpFraming::RecordMarkers));
  const std::vector<std::string> studies = {
      put("st9lga.dat", Unit9FileBytes(first, EmtpFraming::Segmented)),
      put("st9lgb.dat", Unit9FileBytes(second, EmtpFraming::RecordMarkers))};
  const std::string out = dir.Path("both.sos");
  RecordingMessenger said;
  bool built = false;
  {
    ScopedMessenger scope(said);
    built = BuildSosFile(out, studies);
  }
  std::ostringstream bytes;
  bytes << std::ifstream(out, std::ios::binary).rdbuf();
  ASSERT_TRUE(built) << ::testing::PrintToString(said.Texts());

  SosWorld w;
  w.files.Put("/s/both.sos", bytes.str());
  StatisticDataFile* r = dynamic_cast<StatisticDataFile*>(w.ws.OpenPath("/s/both.sos", &w.status));
  ASSERT_NE(r, nullptr) << ::testing::PrintToString(w.messenger.Texts());
  EXPECT_EQ(r->CaseCount(), 6u);
  EXPECT_EQ(r->Variables(List::kBranchVoltages),
            (std::vector<std::string>{"(BUSA  )(BUSB  )", "LONGNAME", "SRC"}));
  EXPECT_EQ(r->SwitchNames(), (std::vector<std::string>{"(BUSA  )(SRC   )", "X10"}));
  EXPECT_EQ(
      r->ClosingTimes(),
      (std::vector<std::vector<double>>{
          {0.010, 0.011}, {0.020, 0.021}, {0.030, 0.031}, {1.010, 1.011}, {1.020, 1.021}, {1.030, 1.031}}));
  ASSERT_EQ(w.Load({"X8"}), 1);
  const StatisticStackObject* x8 = w.Stats().at(0);
  ASSERT_NE(x8, nullptr);
  EXPECT_EQ(x8->peaks, (std::vector<double>{2, -102, 202, 1002, 898, 1202}));
  // |peaks|: case 5 highest, then case 3, then case 4.
  EXPECT_EQ(x8->top, (std::array<std::uint32_t, 3>{5, 3, 4}));
}

}  // namespace
}  // namespace vesk::test
