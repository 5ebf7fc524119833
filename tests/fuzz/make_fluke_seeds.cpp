// Writes the seeds of fuzz_fluke_curve and fuzz_fluke41 into the folders given
// (tests/fuzz/corpus/fluke_curve and tests/fuzz/corpus/fluke41):
//   c++ -std=c++20 -I. -Itests/readers tests/fuzz/make_fluke_seeds.cpp -o /tmp/seeds
//   /tmp/seeds tests/fuzz/corpus/fluke_curve tests/fuzz/corpus/fluke41
#include <fstream>
#include <string>
#include <vector>

#include "FlukeWriter.h"

namespace {

void Write(const std::string& dir, const char* name, const std::vector<std::uint8_t>& b) {
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  using namespace vesk::test;
  FlukeCurve one;
  one.name = "SCOPE1";
  one.values.push_back({.a = 0.01, .b = 0.5, .raw = {0, 300, 600, 300, 0, -300, -600, -300, 0}});
  Write(argv[1], "one_curve", WriteFlukeCurves({.curves = {one}}));
  FlukeCurve product = one;  // two time axes of 3 points: 9 points
  product.name = "PRODUCT";
  product.number = 2;
  product.timePoints = {3, 3};
  FlukeCurve dual = one;  // two value axes
  dual.name = "DUAL";
  dual.number = 3;
  dual.values.push_back({.a = -1.0, .b = 0.0, .raw = {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  FlukeCurve bad = one;
  bad.name = "BAD";
  bad.word30 = 0;
  Write(argv[1], "four_entries", WriteFlukeCurves({.curves = {one, product, dual, bad}}));

  // The records are long (4 kB and 2.6 kB of fixed body): one of each kind.
  F41Record s = F41Stored("T1", "T2", 1);
  for (std::size_t k = 0; k < 1024; ++k) s.voltage[k] = std::int16_t(k % 50);
  s.timeBase = 2;
  Write(argv[2], "stored", WriteFluke41({.records = {s}, .endRecord = true}));
  F41Record c = F41Calculated("H1", "H2", 2);
  for (std::size_t h = 0; h < 32; ++h) {
    c.frequencies[h] = 60.0f * float(h);
    c.magV[h] = float(h);
    c.phaseV[h] = 3.0f * float(h);
  }
  Write(argv[2], "calculated", WriteFluke41({.records = {c}}));
  Write(argv[2], "header_only", WriteFluke41({}));
  return 0;
}
