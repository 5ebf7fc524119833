// `vesk build-sos`: the same file as the viewer's Build SOS, and one line naming the file at fault.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Messenger.h"
#include "common/EmtpStudy.h"
#include "common/RunCli.h"
#include "common/TempFolder.h"
#include "vesk32/readers/SosBuilder.h"

namespace {

namespace fs = std::filesystem;
using vesk::test::EmtpFraming;
using vesk::test::EmtpStudy;
using vesk::test::RunCli;

using Folder = vesk::test::TempFolder;

// Reads the whole file in binary, so the comparisons below see every byte unchanged.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Builds a study with `cases` cases: case k has peaks base+k, base−k and 0.5·k and one closing
// time of 0.004 + 1e-4·k.
EmtpStudy Study(int cases, double base) {
  EmtpStudy s;
  s.title = "CLI STUDY";
  s.nodeNameCount = 3;
  s.h = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 1};  // names: B + 1
  s.names = {"GROUND", "BUS1", "BUS2", "EXTRA"};
  s.nodeList = {2, 3};
  s.branchFrom = {2};
  s.branchTo = {3};
  s.switches.resize(1);
  s.switches[0].from = 2;
  s.switches[0].to = 4;
  for (int k = 0; k < cases; ++k) {
    s.peaks.push_back({base + k, base - k, 0.5 * k});
    s.closingTimes.push_back({0.004 + 1e-4 * k});
  }
  return s;
}

// Single quotes keep each path as one argument on the command line.
std::string Q(const std::string& p) {
  return "'" + p + "'";
}

TEST(BuildSosCli, WritesTheViewersFileAndNamesTheFileAtFault) {
  Folder d;
  // Each unit 9 file given on the command line has its unit 3 file beside it. The two studies use
  // different framings.
  d.Put("st3lga.dat", vesk::test::Unit3FileBytes(Study(5, 1.0), EmtpFraming::Segmented));
  const std::string a =
      d.Put("st9lga.dat", vesk::test::Unit9FileBytes(Study(5, 1.0), EmtpFraming::Segmented));
  d.Put("st3lgb.dat", vesk::test::Unit3FileBytes(Study(7, 9.0), EmtpFraming::RecordMarkers));
  const std::string b =
      d.Put("st9lgb.dat", vesk::test::Unit9FileBytes(Study(7, 9.0), EmtpFraming::RecordMarkers));

  // Success means exit 0 and no output at all.
  auto r = RunCli("build-sos " + Q(d.Path("all.sos")) + " " + Q(a) + " " + Q(b), true);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "");
  const std::string sos = ReadAll(d.Path("all.sos"));
  std::int32_t count = 0;
  ASSERT_GE(sos.size(), 4u);
  // The first four bytes are read as an int32 count in host byte order: 5 cases plus 7 cases give
  // 12.
  std::memcpy(&count, sos.data(), 4);
  EXPECT_EQ(count, 12);
  {
    vesk::RecordingMessenger quiet;
    vesk::ScopedMessenger scope(quiet);
    // The recording messenger keeps library messages out of the test output. The library call must
    // produce a file identical, byte for byte, to the command's.
    ASSERT_TRUE(vesk::BuildSosFile(d.Path("core.sos"), std::vector<std::string>{a, b}));
  }
  EXPECT_EQ(sos, ReadAll(d.Path("core.sos")));

  // The unit 3 file of the second study is missing: one line, the earlier file kept.
  fs::remove(d.Path("st3lgb.dat"));
  r = RunCli("build-sos " + Q(d.Path("all.sos")) + " " + Q(a) + " " + Q(b), true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "vesk: build-sos: cannot create '" + d.Path("all.sos") + "': " + d.Path("st3lgb.dat") +
                       ": Missing the Unit 3 File\n");
  // The failed build must leave the all.sos from the earlier run unchanged.
  EXPECT_EQ(ReadAll(d.Path("all.sos")), sos);

  // Bad arguments.
  for (const std::string& args : {std::string("build-sos"), "build-sos " + Q(d.Path("x.sos"))}) {
    r = RunCli(args, true);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out.rfind("vesk: build-sos: no OUT.sos and st9lg*.dat given", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  // The call with only x.sos as an argument must not create that file.
  EXPECT_FALSE(fs::exists(d.Path("x.sos")));
}

}  // namespace
