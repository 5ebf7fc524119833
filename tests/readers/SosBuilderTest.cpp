// Build SOS: studies of known peaks and closing times are written as unit 9 / unit 3 files by the
// test writers, combined, and the .sos file is decoded here field by field (not by the viewer's
// reader) and compared with the studies.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/Messenger.h"
#include "common/EmtpStudy.h"
#include "common/TempFolder.h"
#include "vesk32/readers/SosBuilder.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::EmtpFraming;
using test::EmtpStudy;

// A private temporary folder, and the names of what is in it.
struct Folder : test::TempFolder {
  // Only the bare file names go into the set, so comparisons ignore both the folder's path and the
  // order in which the directory is listed.
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(path())) out.insert(e.path().filename().string());
    return out;
  }
};

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A network of four node names, a name group with a gap, two node variables, three branch
// variables (one of them a current) and two switches; `base` sets the figures of the study.
EmtpStudy Study(int cases, double base, const std::string& title) {
  EmtpStudy s;
  s.title = title;
  s.nodeNameCount = 4;
  // These are the header words h1..h13. With h1 = 0 the study's own node list names the node
  // variables. The names come to B + h2 = 4 + 1 = 5 in the first run, then h4 - h3 + 1 + h5 = 3 -
  // 2 + 1 + 1 = 3 more, giving the 8 names below. h10 = 2 matches the two node variables, and h13
  // = 2 matches the two switches.
  s.h = {0, 1, 2, 3, 1, 0, 0, 0, 0, 2, 1, 3, 2};
  // B + h2 names, then h4 - h3 + 1 + h5 names.
  s.names = {"GROUND", "BUSA", "BUSB", "BUSC", "TIE", "SWA", "SWB", "LOADX"};
  s.nodeList = {2, 3};
  s.branchFrom = {2, 3, 4};
  s.branchTo = {3, 0, 5};
  // Each case gets 5 peaks, one per node or branch variable, valued base + 10k + c + 0.25. For
  // example, base 5000, case 2, column 4 gives 5024.25, so the values of different studies, cases
  // and columns never coincide. Each case also gets two closing times, one per switch.
  for (int k = 0; k < cases; ++k) {
    std::vector<double> p;
    for (int c = 0; c < 5; ++c) p.push_back(base + 10.0 * k + c + 0.25);
    s.peaks.push_back(p);
    s.closingTimes.push_back({0.001 * base + 1e-5 * k, 0.002 * base + 1e-5 * k});
  }
  // The second switch carries a nonzero skipped value and skippedInt, so the check also sees that
  // these fields are carried through verbatim.
  s.switches.resize(2);
  s.switches[0].from = 2;
  s.switches[0].to = 3;
  s.switches[1].from = 4;
  s.switches[1].to = 6;
  s.switches[1].skipped[0] = 0.5;
  s.switches[1].skippedInt = 7;
  return s;
}

// Reads the .sos fields in order.
struct Cursor {
  const std::string& b;
  std::size_t at = 0;
  bool ok = true;
  // The bound check compares `at + n` against the size, so a request that would overrun yields n
  // zero bytes instead of a partial substring.
  std::string Bytes(std::size_t n) {
    if (at + n > b.size()) {
      ok = false;
      return std::string(n, '\0');
    }
    at += n;
    return b.substr(at - n, n);
  }
  // The value is copied with memcpy in the host's byte order, which also avoids unaligned access.
  std::int32_t I32() {
    std::int32_t v;
    std::memcpy(&v, Bytes(4).data(), 4);
    return v;
  }
  double F64() {
    double v;
    std::memcpy(&v, Bytes(8).data(), 8);
    return v;
  }
};

// Each name occupies exactly 8 bytes: shorter names are padded with zero bytes and longer ones are
// cut.
std::string Name8(const std::string& s) {
  std::string t = s;
  t.resize(8, '\0');
  return t;
}

// Checks `sos` against the combination of `studies` (header, names and lists of the first
// study; case records and per-case closing times of all, in order).
void ExpectCombined(const std::string& sos, const std::vector<EmtpStudy>& studies) {
  // The header, names, lists and switches are taken from the first study only. Only case-dependent
  // data comes from every study.
  const EmtpStudy& f = studies.front();
  Cursor c{sos};
  // Case counts add with their sign. Two negative studies of 100 cases each give -200.
  std::int32_t expectedCount = 0;
  for (const EmtpStudy& s : studies)
    expectedCount += (s.negativeCaseCount ? -1 : 1) * std::int32_t(s.peaks.size());
  EXPECT_EQ(c.I32(), expectedCount);
  EXPECT_EQ(c.I32(), f.nodeNameCount);
  std::string title = f.title;
  title.resize(18, '\0');
  EXPECT_EQ(c.Bytes(18), title);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(c.I32(), f.h[std::size_t(k)]) << "h" << k + 1;
  for (const std::string& n : f.names) EXPECT_EQ(c.Bytes(8), Name8(n));
  // With the all-nodes flag the file lists the nodes 2..B, which is 2, 3, 4 for B = 4. The study's
  // own nodeList is ignored in that case.
  if (f.h[0] == 1) {
    for (std::int32_t n = 2; n <= f.nodeNameCount; ++n) EXPECT_EQ(c.I32(), n);
  } else {
    for (std::int32_t n : f.nodeList) EXPECT_EQ(c.I32(), n);
  }
  for (std::int32_t n : f.branchFrom) EXPECT_EQ(c.I32(), n);
  for (std::int32_t n : f.branchTo) EXPECT_EQ(c.I32(), n);
  // The case records of all studies follow in selection order, each record holding its peaks in
  // column order.
  for (std::size_t s = 0; s < studies.size(); ++s)
    for (std::size_t k = 0; k < studies[s].peaks.size(); ++k)
      for (double v : studies[s].peaks[k]) EXPECT_EQ(c.F64(), v) << "study " << s << " case " << k;
  for (const EmtpStudy::Switch& w : f.switches) {
    EXPECT_EQ(c.I32(), w.from);
    EXPECT_EQ(c.I32(), w.to);
    for (double v : w.skipped) EXPECT_EQ(c.F64(), v);
    EXPECT_EQ(c.I32(), w.skippedInt);
  }
  c.I32();  // not used
  // Each case reads one double, the study's closing times, another double, and then one double per
  // switch. Only the closing times are compared.
  for (std::size_t s = 0; s < studies.size(); ++s)
    for (std::size_t k = 0; k < studies[s].closingTimes.size(); ++k) {
      c.F64();
      for (double t : studies[s].closingTimes[k]) EXPECT_EQ(c.F64(), t) << "study " << s << " case " << k;
      c.F64();
      for (std::size_t w = 0; w < f.switches.size(); ++w) c.F64();
    }
  EXPECT_TRUE(c.ok) << "the file ends early";
  // Together with ok, this requires the file to end exactly after the last field.
  EXPECT_EQ(c.at, sos.size()) << "bytes after the last field";
}

// Writes the pair of files of `study` as "st9lg<tag>.dat" / "st3lg<tag>.dat"; the unit 9 path.
std::string PutStudy(const Folder& d, const std::string& tag, const EmtpStudy& s, EmtpFraming framing) {
  // Only the unit 9 path is returned, so the builder must find the unit 3 file from that name by
  // itself.
  d.Put("st3lg" + tag + ".dat", test::Unit3FileBytes(s, framing));
  return d.Put("st9lg" + tag + ".dat", test::Unit9FileBytes(s, framing));
}

TEST(SosBuilder, CombinesStudiesInSelectionOrderInEitherFraming) {
  struct Case {
    const char* name;
    EmtpFraming first, second;
    bool negative, allNodes;
  };
  const Case cases[] = {
      {"record markers", EmtpFraming::RecordMarkers, EmtpFraming::RecordMarkers, false, false},
      {"segmented", EmtpFraming::Segmented, EmtpFraming::Segmented, false, false},
      {"mixed framings", EmtpFraming::Segmented, EmtpFraming::RecordMarkers, false, false},
      {"negative case counts", EmtpFraming::RecordMarkers, EmtpFraming::Segmented, true, false},
      {"all-nodes flag", EmtpFraming::Segmented, EmtpFraming::RecordMarkers, false, true},
  };
  // The first plain case's output becomes the reference, and later plain cases must match it byte
  // for byte. The negative and all-nodes cases are left out because they change the bytes.
  std::string plain;  // the .sos of the cases that combine the same studies
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<EmtpStudy> studies = {Study(100, 1.0, "FIRST STUDY"), Study(100, 5000.0, "SECOND")};
    for (EmtpStudy& s : studies) {
      s.negativeCaseCount = k.negative;
      if (k.allNodes) {
        // The flag needs h10 = B - 1 = 3, so the node list gets three entries. Each peak record
        // gains a sixth column for the extra node variable.
        s.h[0] = 1;
        s.h[9] = 3;
        s.nodeList = {-7, 99, 0};  // B - 1 numbers whose values the study does not mean
        for (auto& p : s.peaks) p.push_back(-1.5);
      }
    }
    Folder d;
    RecordingMessenger said;
    ScopedMessenger scope(said);
    const std::vector<std::string> paths = {PutStudy(d, "a", studies[0], k.first),
                                            PutStudy(d, "b", studies[1], k.second)};
    // On failure, the recorded messages are printed to show why the build refused.
    ASSERT_TRUE(BuildSosFile(d.Path("both.sos"), paths)) << ::testing::PrintToString(said.Texts());
    EXPECT_TRUE(said.messages.empty());
    const std::string sos = ReadAll(d.Path("both.sos"));
    ExpectCombined(sos, studies);
    // Nothing else is left in the folder.
    EXPECT_EQ(d.Names(),
              (std::set<std::string>{"st9lga.dat", "st3lga.dat", "st9lgb.dat", "st3lgb.dat", "both.sos"}));
    if (!k.negative && !k.allNodes) {
      if (plain.empty()) plain = sos;
      EXPECT_EQ(sos, plain) << "the framing changed the combined file";
    }
  }
}

TEST(SosBuilder, SelectionOrderDecidesTheHeaderAndTheOrderOfTheCases) {
  Folder d;
  RecordingMessenger said;
  ScopedMessenger scope(said);
  // The studies are selected out of order and include a study of zero cases. The header must come
  // from "THREE", the first one selected.
  std::vector<EmtpStudy> studies = {Study(3, 7.0, "ONE"), Study(0, 8.0, "EMPTY"), Study(2, 9.0, "THREE")};
  const std::vector<std::string> paths = {PutStudy(d, "3", studies[2], EmtpFraming::Segmented),
                                          PutStudy(d, "1", studies[0], EmtpFraming::RecordMarkers),
                                          PutStudy(d, "2", studies[1], EmtpFraming::Segmented)};
  ASSERT_TRUE(BuildSosFile(d.Path("x.sos"), paths));
  ExpectCombined(ReadAll(d.Path("x.sos")), {studies[2], studies[0], studies[1]});
  // The study is named by its unit 9 or its unit 3 file alike.
  ASSERT_TRUE(BuildSosFile(d.Path("y.sos"), std::vector<std::string>{d.Path("st3lg1.dat")}));
  ExpectCombined(ReadAll(d.Path("y.sos")), {studies[0]});
}

TEST(SosBuilder, FailuresNameTheFileAndLeaveNothingBehind) {
  const EmtpStudy good = Study(4, 1.0, "GOOD");
  auto with = [&](auto change) {
    EmtpStudy s = Study(4, 2.0, "OTHER");
    change(s);
    return s;
  };
  const std::string goodUnit9 = test::Unit9FileBytes(good, EmtpFraming::RecordMarkers);
  // The count words are patched in place, leaving every other byte valid, so only the count itself
  // is absurd.
  std::string absurdCases = goodUnit9;  // case count 2^31 - 1 in a file of a few hundred bytes
  const std::int32_t huge = 0x7fffffff;
  std::memcpy(absurdCases.data() + 8, &huge, 4);
  std::string absurdNames = goodUnit9;  // h2, the second name group, 2^31 - 1 names
  std::memcpy(absurdNames.data() + 4 + 32 + 4 + 4 + 4, &huge, 4);

  struct Case {
    const char* name;
    std::string unit9, unit3;  // of the second study ("" : the file is missing)
    std::string captionFile;   // the file the message names
    const char* text;          // part of the message
  };
  const Case cases[] = {
      {"missing unit 3 file", goodUnit9, "", "st3lgb.dat", "Missing the Unit 3 File"},
      {"missing unit 9 file", "", test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat",
       "Cannot open the Unit 9 File."},
      {"unit 9 cut in a case record", goodUnit9.substr(0, goodUnit9.size() - 20),
       test::Unit3FileBytes(good, EmtpFraming::RecordMarkers), "st9lgb.dat", "shorter than its header says"},
      {"unit 9 cut in its header", goodUnit9.substr(0, 60),
       test::Unit3FileBytes(good, EmtpFraming::RecordMarkers), "st9lgb.dat", "shorter than its header says"},
      {"empty unit 9 file", std::string(), std::string("x"), "st9lgb.dat", "shorter than its header says"},
      {"absurd case count", absurdCases, test::Unit3FileBytes(good, EmtpFraming::RecordMarkers), "st9lgb.dat",
       "shorter than its header says"},
      {"absurd name count", absurdNames, test::Unit3FileBytes(good, EmtpFraming::RecordMarkers), "st9lgb.dat",
       "shorter than its header says"},
      {"negative branch count",
       test::Unit9FileBytes(with([](EmtpStudy& s) { s.h[11] = -1; }), EmtpFraming::Segmented),
       test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat", "negative count"},
      {"unit 3 cut in the closing times", goodUnit9,
       test::Unit3FileBytes(good, EmtpFraming::RecordMarkers).substr(0, 150), "st3lgb.dat",
       "Unit 3 File is shorter"},
      {"other names",
       test::Unit9FileBytes(with([](EmtpStudy& s) { s.names[2] = "BUSZ"; }), EmtpFraming::Segmented),
       test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat", "The names of"},
      {"other header words",
       test::Unit9FileBytes(with([](EmtpStudy& s) {
                              s.h[12] = 1;
                              s.switches.resize(1);
                            }),
                            EmtpFraming::Segmented),
       test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat", "The header words of"},
      {"other branch lists",
       test::Unit9FileBytes(with([](EmtpStudy& s) { s.branchTo[1] = 4; }), EmtpFraming::RecordMarkers),
       test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat", "node and branch lists"},
      {"other switches", goodUnit9,
       test::Unit3FileBytes(with([](EmtpStudy& s) { s.switches[1].to = 5; }), EmtpFraming::Segmented),
       "st3lgb.dat", "The switches of"},
      {"case count of the other sign",
       test::Unit9FileBytes(with([](EmtpStudy& s) { s.negativeCaseCount = true; }), EmtpFraming::Segmented),
       test::Unit3FileBytes(good, EmtpFraming::Segmented), "st9lgb.dat", "other sign"},
  };
  const fs::path home = fs::current_path();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The working directory is moved into an empty folder, so any stray relative-path output shows
    // up in work.Names().
    Folder d, work;
    fs::current_path(work.path());  // nothing may appear in the working directory either
    RecordingMessenger said;
    ScopedMessenger scope(said);
    const std::string first = PutStudy(d, "a", good, EmtpFraming::Segmented);
    // The empty-unit-9 case still writes a zero-byte file, so that case differs from the
    // missing-file case.
    if (!k.unit9.empty() || std::string(k.name) == "empty unit 9 file") d.Put("st9lgb.dat", k.unit9);
    if (!k.unit3.empty()) d.Put("st3lgb.dat", k.unit3);
    const std::string old = "an earlier SOS file";
    // An existing output file must come through a failed build unchanged.
    d.Put("out.sos", old);
    const std::set<std::string> before = d.Names();

    // The first study is valid and the second is the faulty one, so the failure must name the
    // second study's file.
    EXPECT_FALSE(BuildSosFile(d.Path("out.sos"), std::vector<std::string>{first, d.Path("st9lgb.dat")}));
    ASSERT_EQ(said.messages.size(), 1u);
    EXPECT_NE(said.messages[0].caption.find(k.captionFile), std::string::npos) << said.messages[0].caption;
    EXPECT_NE(said.messages[0].text.find(k.text), std::string::npos) << said.messages[0].text;
    EXPECT_EQ(said.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ReadAll(d.Path("out.sos")), old);
    EXPECT_EQ(d.Names(), before);
    EXPECT_TRUE(work.Names().empty());
    // The original working directory is restored before the next case creates its folders.
    fs::current_path(home);
  }
}

// With a single study whose unit 3 file is missing, no .sos file may be created. The caption is
// the full path of the missing unit 3 file.
TEST(SosBuilder, MissingUnit3FileOfTheOnlyStudyLeavesNoFile) {
  Folder d;
  RecordingMessenger said;
  ScopedMessenger scope(said);
  d.Put("st9lg7.dat", test::Unit9FileBytes(Study(2, 1.0, "T"), EmtpFraming::RecordMarkers));
  EXPECT_FALSE(BuildSosFile(d.Path("new.sos"), std::vector<std::string>{d.Path("st9lg7.dat")}));
  ASSERT_EQ(said.messages.size(), 1u);
  EXPECT_EQ(said.messages[0].caption, d.Path("st3lg7.dat"));
  EXPECT_EQ(said.messages[0].text, "Missing the Unit 3 File");
  EXPECT_EQ(d.Names(), std::set<std::string>{"st9lg7.dat"});
}

TEST(SosBuilder, UnitFileNamesReplaceTheThirdCharacterOfTheFileName) {
  struct Case {
    const char* path;
    char unit;
    const char* expected;
  } const cases[] = {
      {"/data/st9lg12.dat", '3', "/data/st3lg12.dat"},
      {"/data/st3lg12.dat", '9', "/data/st9lg12.dat"},
      {"st9lg.dat", '3', "st3lg.dat"},
      {"/x9/abc", '3', "/x9/ab3"},  // the folder's characters are not the file name's
      {"/data9/st", '3', ""},
  };
  // Only the file-name part is changed, at its third character. A file name shorter than three
  // characters, such as "st" in "/data9/st", yields an empty path.
  for (const Case& k : cases) EXPECT_EQ(SosUnitFilePath(k.path, k.unit), k.expected) << k.path;
}

}  // namespace
}  // namespace vesk
