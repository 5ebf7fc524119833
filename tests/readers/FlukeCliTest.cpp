// `vesk info` and `vesk load` on a Fluke curve file and a FlukeView 41 file written here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FlukeWriter.h"
#include "common/Json.h"
#include "common/RunCli.h"

namespace vesk {
namespace {

// Writes the bytes under a temp directory named with this process id, so parallel runs of the test
// binary do not share files. Returns the path wrapped in double quotes, so a temp path with spaces
// stays one argument when spliced into a command line.
std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_fluke_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // the path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return "\"" + path.string() + "\"";
}

TEST(FlukeCli, InfoAndLoadOfACurveFile) {
  test::FlukeCurve c;
  c.name = "SCOPE1";
  c.number = 4;
  c.time = "080102";
  c.date = "250630";
  c.step = 1e-3;
  // y = a x raw + b: the six raw samples 2..12 give 0.5 x 2 - 1 = 0 up to 0.5 x 12 - 1 = 5. The
  // last sample is not used, so five points remain, ending at x = 4 x 1e-3.
  c.values.push_back({.a = 0.5, .b = -1.0, .raw = {2, 4, 6, 8, 10, 12}});
  const std::string file = WriteFile("scope.cur", test::WriteFlukeCurves({.curves = {c}}));

  auto info = test::Json::Parse(test::RunCli("info " + file + " --json").out);
  ASSERT_EQ(info["lists"].size(), 1u);
  ASSERT_EQ(info["lists"][0]["quantities"].size(), 1u);
  // The catalogue row puts the name right-aligned and then the number. The date "250630" becomes
  // 06/30/25 and the time "080102" becomes 08:01:02.
  EXPECT_EQ(info["lists"][0]["quantities"][0]["row"].str(), "  SCOPE1   4 06/30/25 08:01:02");

  auto r = test::RunCli("load " + file + " --json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto j = test::Json::Parse(r.out);
  ASSERT_EQ(j["curves"].size(), 1u);
  const auto& curve = j["curves"][0];
  EXPECT_EQ(curve["name1"].str(), "SCOPE1");
  EXPECT_EQ(curve["type"].str(), "WAVE");
  EXPECT_EQ(curve["points"].num(), 5);
  EXPECT_NEAR(curve["x_last"].num(), 4e-3, 1e-9);
  const double want[5] = {0.0, 1.0, 2.0, 3.0, 4.0};  // 0.5 x raw - 1
  ASSERT_EQ(curve["y_first"].size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(curve["y_first"][i].num(), want[i]) << i;

  // Waveforms only: a base frequency would change nothing, so it is refused.
  auto base = test::RunCli("load " + file + " --base-frequency 50", true);
  EXPECT_NE(base.exitCode, 0);
  EXPECT_NE(base.out.find("--base-frequency"), std::string::npos) << base.out;
}

TEST(FlukeCli, InfoAndLoadOfAFluke41File) {
  test::F41Record s = test::F41Stored("T1", "T2", 3);
  // Raw counts cycle 0..6; with the scale factor 2, sample 3 loads as 3 x 2 = 6.
  for (std::size_t k = 0; k < 1024; ++k) s.voltage[k] = std::int16_t(k % 7);
  s.voltageScale = 2.0f;
  test::F41Record c = test::F41Calculated("H1", "H2", 9);
  c.frequencies[1] = 60.0f;
  const std::string file = WriteFile("site.f41", test::WriteFluke41({.records = {s, c}}));

  auto text = test::RunCli("info " + file);
  ASSERT_EQ(text.exitCode, 0) << text.out;
  // Rows list the record index, then the second text, then the first, the capture number and the
  // record type.
  EXPECT_NE(text.out.find("  1       T2       T1   3 STORED"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  2       H2       H1   9 CALCULATED"), std::string::npos) << text.out;

  auto r = test::RunCli("load " + file + " --json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto j = test::Json::Parse(r.out);
  // The STORED record gives two waves (voltage, current). The CALCULATED one gives three waves and
  // three spectra: 2 + 6 = 8.
  ASSERT_EQ(j["curves"].size(), 8u);
  EXPECT_EQ(j["curves"][0]["points"].num(), 1024);
  EXPECT_DOUBLE_EQ(j["curves"][0]["y_first"][3].num(), 6.0);
  EXPECT_EQ(j["curves"][2]["name1"].str(), "9-2");
  // A calculated wave has 128 points per period of the 60 Hz fundamental, so the last x is 127 /
  // (128 x 60).
  EXPECT_NEAR(j["curves"][2]["x_last"].num(), 127.0 / 7680.0, 1e-8);
  EXPECT_EQ(j["curves"][7]["type"].str(), "SPEC");
  EXPECT_EQ(j["curves"][7]["points"].num(), 32);

  // Its spectra take the system's fundamental (a 50 Hz recording); source-group options are
  // refused, as for every file without groups.
  EXPECT_EQ(test::RunCli("load " + file + " --base-frequency 50 --json").exitCode, 0);
  auto groups = test::RunCli("load " + file + " --mode sum", true);
  EXPECT_NE(groups.exitCode, 0);
  EXPECT_NE(groups.out.find("no source groups"), std::string::npos) << groups.out;

  // A broken file: a one-line reason and a failing exit code.
  std::vector<std::uint8_t> cut = test::WriteFluke41({.records = {s}});
  // Dropping the last 10 bytes leaves the stored record's body short of the end of the file.
  cut.resize(cut.size() - 10);
  auto bad = test::RunCli("load " + WriteFile("cut.f41", cut), true);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.out.find("past the end"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace vesk
