// `vesk load` and `vesk info` with the options of harmonic simulation results on .sho files
// written here: the groups listed, the curves each mode makes against values computed from what
// was written, the fundamental and base frequency, and one-line refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShoWriter.h"
#include "common/Json.h"
#include "common/RunCli.h"

namespace vesk {
namespace {

std::filesystem::path Dir() {
  auto dir = std::filesystem::temp_directory_path() / ("vesk_harmonic_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A COMTRADE record: a file without source groups.
std::string WriteRecord() {
  const auto dir = Dir();
  std::ofstream(dir / "rec.cfg") << "ST,9,1999\n1,1A,0D\n1,VA,A,BUS,V,1,0,0,-99,99,1,1,P\n50\n1\n1000,2\n"
                                    "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  std::ofstream(dir / "rec.dat") << "1,0,2\n2,1000,4\n";
  return "\"" + (dir / "rec.cfg").string() + "\"";
}

std::string WriteShoFile(const std::string& name, const test::ShoFile& s) {
  const auto path = Dir() / name;
  const std::vector<std::uint8_t> bytes = test::WriteSho(s);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return "\"" + path.string() + "\"";
}

// Two voltages, one current, three groups, the writer's own value in every cell.
test::ShoFile ThreeGroups() {
  test::ShoFile s;
  s.voltages = {"BUS1", "BUS2"};
  s.currents = {"BUS1.BUS2"};
  s.groups = {"G1", "G2", "G3"};
  return s;
}

// Two groups with chosen values of one voltage at 60, 180 and 300 Hz.
test::ShoFile TwoGroups() {
  test::ShoFile s;
  s.voltages = {"V1"};
  s.currents = {"X.Y"};
  s.groups = {"A", "B"};
  s.value = [](test::ShoKind, int g, int, int, int f) -> std::complex<double> {
    static const std::complex<double> a[3] = {{1, 0}, {0.6, 0.8}, {3, 0}}, b[3] = {{0, 3}, {0, 0}, {0, 4}};
    return g == 0 ? a[f] : b[f];
  };
  return s;
}

std::vector<double> Magnitudes(const test::Json& curve) {
  std::vector<double> out;
  for (std::size_t i = 0; i < curve["y_first"].size(); ++i) out.push_back(curve["y_first"][i].num());
  return out;
}

TEST(HarmonicCli, InfoListsTheGroupsAndTheOptions) {
  const std::string sho = WriteShoFile("three.sho", ThreeGroups());
  auto text = test::RunCli("info " + sho);
  ASSERT_EQ(text.exitCode, 0) << text.out;
  EXPECT_NE(
      text.out.find("Source Groups: (3)\n  G1\n  G2\n  G3\nload options: --mode individual|sum|rss, --group "
                    "NAME, --fundamental MAG,ANG,FREQ, --base-frequency HZ\n"),
      std::string::npos)
      << text.out;

  auto json = test::Json::Parse(test::RunCli("info " + sho + " --json").out);
  ASSERT_EQ(json["lists"].size(), 3u);
  EXPECT_FALSE(json["lists"][0]["source_groups"].boolean());
  EXPECT_FALSE(json["lists"][1]["source_groups"].boolean());
  EXPECT_TRUE(json["lists"][2]["source_groups"].boolean());
  EXPECT_EQ(json["lists"][2]["quantities"][1]["row"].str(), "G2");
  EXPECT_EQ(json["harmonic"]["modes"].size(), 3u);
  EXPECT_FALSE(json["harmonic"]["spectra_or_scans"].boolean());

  auto record = test::Json::Parse(test::RunCli("info " + WriteRecord() + " --json").out);
  EXPECT_TRUE(record.has("harmonic"));
  EXPECT_TRUE(record["harmonic"].isNull());
}

// Which curves each choice makes, in order: every group by default, --group narrowing, --select
// never matching a group, SUM over the chosen groups with the complex values added.
TEST(HarmonicCli, GroupsAndModesMakeTheCurves) {
  const test::ShoFile s = ThreeGroups();
  const std::string sho = WriteShoFile("three.sho", s);
  struct Case {
    std::string args;
    std::vector<std::string> name1s, name3s;
  };
  const Case cases[] = {
      {"",
       {"BUS1", "BUS2", "BUS1", "BUS1", "BUS2", "BUS1", "BUS1", "BUS2", "BUS1"},
       {"G1", "G1", "G1", "G2", "G2", "G2", "G3", "G3", "G3"}},
      {"--select BUS2", {"BUS2", "BUS2", "BUS2"}, {"G1", "G2", "G3"}},
      {"--select BUS2 --group G3 --group G1", {"BUS2", "BUS2"}, {"G1", "G3"}},
      {"--select BUS2 --mode individual --group G2", {"BUS2"}, {"G2"}},
      {"--select BUS1.BUS2 --select BUS2 --mode sum --group G1 --group G3",
       {"BUS2", "BUS1"},
       {"SUM0", "SUM1"}},
      {"--select BUS2 --mode rss", {"BUS2"}, {"RSS0"}},
  };
  for (const Case& c : cases) {
    auto r = test::RunCli("load " + sho + " " + c.args + " --json");
    ASSERT_EQ(r.exitCode, 0) << c.args << r.out;
    auto j = test::Json::Parse(r.out);
    std::vector<std::string> name1s, name3s;
    for (std::size_t i = 0; i < j["curves"].size(); ++i) {
      name1s.push_back(j["curves"][i]["name1"].str());
      name3s.push_back(j["curves"][i]["name3"].str());
      EXPECT_EQ(j["curves"][i]["type"].str(), "SPEC");
      EXPECT_EQ(j["curves"][i]["points"].num(), 3);
    }
    EXPECT_EQ(name1s, c.name1s) << c.args;
    EXPECT_EQ(name3s, c.name3s) << c.args;
  }

  // The sum of BUS2 over G1 and G3 against the values written.
  auto sum = test::Json::Parse(
      test::RunCli("load " + sho + " --select BUS2 --mode sum --group G1 --group G3 --json").out);
  ASSERT_EQ(sum["curves"].size(), 1u);
  std::vector<double> want;
  for (int f = 0; f < 3; ++f)
    want.push_back(std::abs(s.ValueAt(test::ShoKind::Voltage, 0, 0, 1, f) +
                            s.ValueAt(test::ShoKind::Voltage, 2, 0, 1, f)));
  const std::vector<double> got = Magnitudes(sum["curves"][0]);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5 * want[i]) << i;
}

// `vesk export` takes the same options: the CSV of a SUM holds the frequencies and |z1 + z2|.
TEST(HarmonicCli, ExportWritesTheSum) {
  const test::ShoFile s = ThreeGroups();
  const std::string sho = WriteShoFile("three.sho", s);
  const auto out = Dir() / "sum.csv";
  auto r = test::RunCli("export " + sho + " --select BUS2 --mode sum --group G1 --group G2 -o \"" +
                        out.string() + "\"");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::ifstream in(out);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "X,\"three>BUS2(SUM0)\"\r");
  for (int f = 0; f < 3; ++f) {
    ASSERT_TRUE(std::getline(in, line)) << f;
    const std::size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_DOUBLE_EQ(std::stod(line.substr(0, comma)), s.frequencies[std::size_t(f)]);
    const double want = std::abs(s.ValueAt(test::ShoKind::Voltage, 0, 0, 1, f) +
                                 s.ValueAt(test::ShoKind::Voltage, 1, 0, 1, f));
    EXPECT_NEAR(std::stod(line.substr(comma + 1)), want, 1e-6 * want) << line;
  }
}

// RSS averages the magnitudes at the fundamental, which the base frequency or --fundamental
// places; --fundamental replaces the value at FREQ (exact, else within 0.1 %) in every group.
TEST(HarmonicCli, FundamentalAndBaseFrequency) {
  const std::string sho = WriteShoFile("two.sho", TwoGroups());
  struct Case {
    std::string args;
    std::vector<double> magnitudes;  // at 60, 180, 300 Hz
  };
  const Case cases[] = {
      {"--mode rss", {2.0, 1.0, 5.0}},  // mean of 1 and 3 at 60 Hz
      {"--mode rss --base-frequency 60", {2.0, 1.0, 5.0}},
      {"--mode rss --base-frequency 50", {std::sqrt(10.0), 1.0, 5.0}},   // 60 Hz is no fundamental
      {"--mode rss --base-frequency 180", {std::sqrt(10.0), 0.5, 5.0}},  // mean of |0.6+0.8j| and 0
      {"--mode sum --fundamental 2,30,60", {4.0, 1.0, 5.0}},
      {"--mode individual --group B --fundamental 0.5,0,59.97", {0.5, 0.0, 4.0}},
      {"--mode individual --group B --fundamental 0.5,0,59.9", {3.0, 0.0, 4.0}},
      {"--mode individual --group A --fundamental 7,-360,300", {1.0, 1.0, 7.0}},
  };
  for (const Case& c : cases) {
    auto r = test::RunCli("load " + sho + " --select V1 " + c.args + " --json");
    ASSERT_EQ(r.exitCode, 0) << c.args << r.out;
    auto j = test::Json::Parse(r.out);
    ASSERT_EQ(j["curves"].size(), 1u) << c.args;
    const std::vector<double> got = Magnitudes(j["curves"][0]);
    ASSERT_EQ(got.size(), c.magnitudes.size()) << c.args;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.magnitudes[i], 1e-5) << c.args << " at " << i;
  }
}

// Each bad value is refused before the file is read, with the reason the load dialog would give
// where it has one; harmonic options on a file without source groups name what they are for.
TEST(HarmonicCli, RefusedOptionsGiveTheirReason) {
  const std::string rec = WriteRecord();
  const std::string noGroups =
      "vesk: load: this file has no source groups (--mode, --group, --fundamental, --base-frequency, "
      "--spectra "
      "and --scans are for harmonic simulation results)\n";
  struct Case {
    std::string args, line;
  };
  const Case cases[] = {
      {"--mode average", "vesk: load: option '--mode' needs individual, sum or rss, not 'average'\n"},
      {"--fundamental 1,30",
       "vesk: load: option '--fundamental' needs MAG,ANG,FREQ (three numbers), not '1,30'\n"},
      {"--fundamental 1,30,60,1",
       "vesk: load: option '--fundamental' needs MAG,ANG,FREQ (three numbers), not '1,30,60,1'\n"},
      {"--fundamental 1,3O,60",
       "vesk: load: option '--fundamental' needs MAG,ANG,FREQ (three numbers), not '1,3O,60'\n"},
      {"--fundamental 0,0,60",
       "vesk: load: User-specified fundamental magnitude must be greater than zero.\n"},
      {"--fundamental 1,-360.01,60",
       "vesk: load: User-specified fundamental angle must lie between -360 and 360 degrees.\n"},
      {"--fundamental 1,0,0",
       "vesk: load: User-specified fundamental frequency must be greater than zero.\n"},
      {"--fundamental nan,0,60",
       "vesk: load: User-specified fundamental magnitude must be greater than zero.\n"},
      {"--spectra --scans", "vesk: load: --spectra and --scans exclude each other\n"},
      {"--base-frequency 0",
       "vesk: load: option '--base-frequency' needs a positive number of hertz, not '0'\n"},
      {"--mode sum", noGroups},
      {"--group G1", noGroups},
      {"--fundamental 1,360,60", noGroups},  // +-360 is accepted: the file is what refuses it
      {"--base-frequency 50", noGroups},
      {"--scans", noGroups},
  };
  for (const Case& c : cases) {
    auto r = test::RunCli("load " + rec + " " + c.args, true);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_EQ(r.out, c.line) << c.args;
  }

  const std::string sho = WriteShoFile("three.sho", ThreeGroups());
  const Case onSho[] = {
      {"--select G1", "vesk: load: no quantity matches 'G1' (see 'vesk info FILE')\n"},
      {"--group G4", "vesk: load: no source group matches 'G4' (see 'vesk info FILE')\n"},
      {"--spectra",
       "vesk: load: this file says itself whether it holds spectra or scans (--spectra and --scans are for "
       "Ztone results)\n"},
  };
  for (const Case& c : onSho) {
    auto r = test::RunCli("load " + sho + " " + c.args, true);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_EQ(r.out, c.line) << c.args;
  }
}

}  // namespace
}  // namespace vesk
