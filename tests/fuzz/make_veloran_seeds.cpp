// Writes the seeds of fuzz_veloran into the folder given (tests/fuzz/corpus/veloran):
//   c++ -std=c++20 -I. -Itests/readers tests/fuzz/make_veloran_seeds.cpp -o /tmp/seeds && /tmp/seeds DIR
#include <fstream>
#include <string>

#include "ShoWriter.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using vesk::test::ShoFile;
  auto write = [&](const char* name, const ShoFile& s) {
    const auto b = vesk::test::WriteSho(s);
    std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  ShoFile spectra;  // one group, one voltage, one current, three harmonics
  write("spectra", spectra);
  ShoFile scan;
  scan.scan = true;
  scan.frequencies = {59.97, 60.03, 120.0, 180.0};
  scan.voltages = {"BUS1", "BUS2"};
  scan.currents = {"BUS1.BUS2", "FEEDER"};
  scan.cases = {"C1", "C2"};
  scan.groups = {"G1", "G2", "G3"};
  scan.sourcesPerGroup = 2;
  write("scan_groups", scan);
  ShoFile wide;
  wide.widthV = 4;
  wide.voltages = {"LONGNAME", "B\xC9Z"};
  wide.currents = {};
  wide.groups = {"A", "B"};
  write("full_fields", wide);
  return 0;
}
