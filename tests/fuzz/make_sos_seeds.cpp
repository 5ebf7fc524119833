// Writes the seeds of fuzz_sos into the folder given (tests/fuzz/corpus/sos):
//   c++ -std=c++20 -Itests tests/fuzz/make_sos_seeds.cpp tests/common/EmtpStudySos.cpp -o /tmp/seeds
//   /tmp/seeds tests/fuzz/corpus/sos
#include <fstream>
#include <string>

#include "common/EmtpStudy.h"

namespace {

void Write(const std::string& dir, const char* name, const std::string& b) {
  std::ofstream(dir + "/" + name, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using vesk::test::EmtpStudy;
  // Node, branch voltage and branch current variables, a gap of unstored names, two switches.
  EmtpStudy mixed;
  mixed.title = "SWITCHING STUDY";
  mixed.nodeNameCount = 4;
  mixed.h = {0, 1, 3, 4, 1, 0, 0, 0, 0, 2, 1, 4, 2};
  mixed.names = {"N1", "BUSA", "BUSB", "LONGNAME", "SRC", "X8", "X9", "X10"};
  mixed.nodeList = {3, 8};
  mixed.branchFrom = {2, 4, 6, 4};
  mixed.branchTo = {3, 0, 5, 9};
  for (int c = 0; c < 4; ++c) {
    std::vector<double> record;
    for (int j = 0; j < 6; ++j) record.push_back((c % 2 ? -1.0 : 1.0) * (10.0 * c + j + 1));
    mixed.peaks.push_back(record);
    mixed.closingTimes.push_back({0.01 * c, 0.012 * c});
  }
  mixed.switches = {{.from = 2, .to = 5}, {.from = 10, .to = 1}};
  Write(argv[1], "mixed", SosFileBytes(mixed));

  // The all-nodes flag, a negative case count, no branches.
  EmtpStudy all;
  all.title = "ALL NODES";
  all.nodeNameCount = 3;
  all.h = {1, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1};
  all.names = {"A", "B", "C"};
  all.peaks = {{1, 2}, {3, 4}, {0.5, 9}};
  all.switches = {{.from = 2, .to = 3}};
  all.closingTimes = {{0.5}, {0.6}, {0.7}};
  all.negativeCaseCount = true;
  Write(argv[1], "all_nodes", SosFileBytes(all));

  // Gap count 0: the second name run replaces the last name of the first.
  EmtpStudy gap0;
  gap0.nodeNameCount = 2;
  gap0.h = {0, 1, 0, 1, 0, 0, 0, 0, 0, 3, 0, 1, 1};
  gap0.names = {"G", "P", "Q", "R", "S"};
  gap0.nodeList = {2, 3, 4};
  gap0.branchFrom = {3};
  gap0.branchTo = {4};
  gap0.peaks = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  gap0.switches = {{.from = 4, .to = 0}};
  gap0.closingTimes = {{0.1}, {0.2}};
  Write(argv[1], "gap_zero", SosFileBytes(gap0));
  return 0;
}
