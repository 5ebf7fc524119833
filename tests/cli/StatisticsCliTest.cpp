// Statistics files through the command line: `vesk info` lists the three variable lists,
// `vesk load` makes statistics curves, and `vesk calc` turns one into a cumulative probability
// curve (and refuses a histogram while the curve has no base).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/EmtpStudy.h"
#include "common/Json.h"
#include "common/RunCli.h"
#include "common/TempFolder.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;

// `dir` is declared before `file` so that the TempFolder exists when `file` is built from it;
// swapping the two members would use `dir` before it is made.
struct StudyFile {
  TempFolder dir;
  fs::path file = dir / "study.sos";
  StudyFile() {
    EmtpStudy s;
    s.title = "CLI STUDY";
    s.nodeNameCount = 3;
    s.h = {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 1};
    s.names = {"G", "BUSA", "BUSB"};
    s.nodeList = {2};
    s.branchFrom = {2, 3};
    s.branchTo = {3, 0};
    s.peaks = {{1.5, 10, 7}, {-3, 20, 8}, {2.25, 30, 9}};
    s.switches = {{.from = 2, .to = 3}};
    s.closingTimes = {{0.01}, {0.02}, {0.03}};
    std::ofstream(file, std::ios::binary) << SosFileBytes(s);
  }
  // Single quotes keep the path one shell word.
  std::string quoted() const { return "'" + file.string() + "'"; }
};

TEST(StatisticsCli, InfoListsTheThreeVariableLists) {
  StudyFile f;
  const CliResult r = RunCli("info " + f.quoted());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  for (const char* line : {"reader: StatisticDataFile\n", "cases: 3\n", "Node Voltages (1)\n  BUSA\t",
                           "Powers, Branch Voltages (1)\n  (BUSA  )(BUSB  )\t",
                           "Energies, TACS, Machines, Branch Currents (1)\n  BUSB\t"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(StatisticsCli, LoadMakesStatisticsCurves) {
  StudyFile f;
  // --select BUSB keeps one curve of the three variable lists.
  const CliResult r = RunCli("load " + f.quoted() + " --select BUSB --json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const Json j = Json::Parse(r.out);
  ASSERT_EQ(j["curves"].size(), 1u) << r.out;
  const Json& c = j["curves"][0];
  EXPECT_EQ(c["type"].str(), "STAT");
  EXPECT_EQ(c["name3"].str(), "Type 9");
  EXPECT_EQ(c["cases"].num(), 3);
  EXPECT_EQ(c["top_cases"][0].num(), 2);  // |peaks| 7, 8, 9
  EXPECT_EQ(c["top_cases"][1].num(), 1);
  EXPECT_EQ(c["top_cases"][2].num(), 0);
  EXPECT_EQ(c["summary"]["text"].str().substr(0, 11), "Samples: 3\n");
}

TEST(StatisticsCli, CumProbOfAStatisticsCurve) {
  StudyFile f;
  const CliResult r = RunCli("calc " + f.quoted() + " --select BUSA --op 'Cum Prob' --bins --json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const Json j = Json::Parse(r.out);
  ASSERT_EQ(j["curves"].size(), 1u) << r.out;
  const Json& c = j["curves"][0];
  EXPECT_EQ(c["type"].str(), "PROB");
  // The node's peaks 1.5, -3, 2.25 as magnitudes, ascending, at 0, 50 and 100 %.
  const double bins[3][2] = {{1.5, 0}, {2.25, 50}, {3, 100}};
  // The three magnitudes 1.5, 2.25 and 3, sorted, are placed at 100 * k / (3 - 1), giving 0, 50
  // and 100 %.
  ASSERT_EQ(c["bins"].size(), 3u) << r.out;
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(c["bins"][k][0].num(), bins[k][0]);
    EXPECT_DOUBLE_EQ(c["bins"][k][1].num(), bins[k][1]);
  }
}

// 'Prob Dist' needs a per-unit base, which a loaded statistics curve does not have, so the command
// fails and gives that reason.
TEST(StatisticsCli, ProbDistWithoutABaseIsRefused) {
  StudyFile f;
  const CliResult r = RunCli("calc " + f.quoted() + " --select BUSA --op 'Prob Dist'", true);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("Per-unit base not set for this curve."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vesk::test
