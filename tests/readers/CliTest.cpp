// `vesk info` and `vesk load` on files written here: the JSON shapes, the selection, the point
// range, CSV and the one-line reasons for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <fstream>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/RunCli.h"

namespace vesk {
namespace {

// Writes the record into a per-process temporary folder and overwrites it on each call, so every
// test can call this again.
std::filesystem::path WriteRecord() {
  auto dir = std::filesystem::temp_directory_path() / ("vesk_cli_readers_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The analog channel VA has multiplier 0.5 and offset 0, and TRIP is the one digital channel.
  std::ofstream(dir / "rec.cfg") << "ST,9,1999\n2,1A,1D\n1,VA,A,BUS,V,0.5,0,0,-99,99,1,1,P\n1,TRIP,0\n50\n1\n1000,6\n"
                                    "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  // Raw analog values 2, 4, -6, 8, 10, 12 become 1, 2, -3, 4, 5, 6 after the 0.5 multiplier. TRIP
  // is set on the third and fourth rows.
  std::ofstream(dir / "rec.dat") << "1,0,2,0\n2,0,4,0\n3,0,-6,1\n4,0,8,1\n5,0,10,0\n6,0,12,0\n";
  std::ofstream(dir / "bad.cfg") << "broken\n";
  return dir;
}

TEST(Cli, InfoAndLoadJson) {
  auto dir = WriteRecord();
  const std::string rec = "\"" + (dir / "rec.cfg").string() + "\"";

  auto info = test::RunCli("info " + rec + " --json");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  auto j = test::Json::Parse(info.out);
  EXPECT_EQ(j["reader"].str(), "ComtradeDataFile");
  ASSERT_EQ(j["lists"][0]["quantities"].size(), 2u);
  EXPECT_EQ(j["lists"][0]["quantities"][0]["full_name"].str(), "(1_A     )(VA      )(BUS     )(V       )(rec     )(WAVE)");
  EXPECT_EQ(j["lists"][0]["quantities"][1]["name2"].str(), "TRIP");

  auto load = test::RunCli("load " + rec + " --select 1_A --json");
  ASSERT_EQ(load.exitCode, 0) << load.out;
  auto l = test::Json::Parse(load.out);
  ASSERT_EQ(l["curves"].size(), 1u);
  const auto& c = l["curves"][0];
  EXPECT_EQ(c["points"].num(), 6);
  EXPECT_DOUBLE_EQ(c["x_first"].num(), 0.0);
  // Six samples at 1000 per second put the last X at 0.005 s.
  EXPECT_NEAR(c["x_last"].num(), 0.005, 1e-9);
  // Only the first five of the six values are listed.
  ASSERT_EQ(c["y_first"].size(), 5u);
  EXPECT_EQ(c["y_first"][2].num(), -3.0);
  EXPECT_EQ(c["y_min"].num(), -3.0);
  EXPECT_EQ(c["y_max"].num(), 6.0);
  // RMS of 1, 2, -3, 4, 5, 6 is sqrt(91 / 6).
  EXPECT_NEAR(c["summary"]["rms"].num(), std::sqrt(91.0 / 6.0), 1e-5);

  // A channel's own name selects it when no exact key matches.
  auto byName = test::Json::Parse(test::RunCli("load " + rec + " --select VA --json").out);
  ASSERT_EQ(byName["curves"].size(), 1u);
  EXPECT_EQ(byName["curves"][0]["name2"].str(), "VA");

  auto csv = test::RunCli("load " + rec + " --csv");
  ASSERT_EQ(csv.exitCode, 0);
  // CSV lines end in CR LF, so the header is everything before the first CR LF.
  EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")), "X,\"rec>1_A-VA(BUS)(V)\",\"rec>1-TRIP\"");
  // The third row, with VA at -3 and TRIP at 1.
  EXPECT_NE(csv.out.find(",-3,1\r\n"), std::string::npos) << csv.out;
}

TEST(Cli, BadInputGivesOneLineAndNonZeroExit) {
  auto dir = WriteRecord();
  const std::string rec = "\"" + (dir / "rec.cfg").string() + "\"";
  // Cases in order: a missing path, a selection that matches nothing, a point range of 1, a file
  // that is not there, an unreadable configuration, and an unknown option.
  const std::string cases[] = {
      "load",
      "load " + rec + " --select nothing-like-this",
      "load " + rec + " --points 1",
      "load \"" + (dir / "missing.cfg").string() + "\"",
      "load \"" + (dir / "bad.cfg").string() + "\"",
      "info \"" + (dir / "rec.dat").string() + "\" --bogus",
  };
  for (const std::string& args : cases) {
    auto r = test::RunCli(args, true);
    EXPECT_NE(r.exitCode, 0) << args;
    // rfind at position 0 tests that the output starts with the prefix.
    EXPECT_EQ(r.out.rfind("vesk: ", 0), 0u) << args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
  }
}

TEST(Cli, PlotFileWithoutVariablesIsAnError) {
  auto dir = WriteRecord();
  test::Bytes b;
  // Builds a .pl4 byte image whose fields after the header text are all zero, followed by three
  // float samples.
  b.text("16-DEC-26  12.00.00", 19)
      .i32(0)
      .i32(0)
      .i32(0)
      .i32(0)
      .i32(0)
      .f64(0)
      .f32(0.0f)
      .f32(0.001f)
      .f32(0.002f);
  const auto path = dir / "empty.pl4";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.b.data()), std::streamsize(b.size()));
  auto r = test::RunCli("info \"" + path.string() + "\"", true);
  EXPECT_NE(r.exitCode, 0) << r.out;
  // The error must come before any quantity listing is printed.
  EXPECT_EQ(r.out.find("Quantities"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the header lists no variables"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
}  // namespace vesk
