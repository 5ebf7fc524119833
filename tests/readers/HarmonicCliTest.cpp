// `vesk load` and `vesk info` with the options of harmonic simulation results: bad values and
// options on files without source groups give one line and a non-zero exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
}

}  // namespace
}  // namespace vesk
