#pragma once
// A statistical switching study described in memory, and the files the tests make of it: the
// unit 9 / unit 3 pair the simulation writes (both record framings) and the combined
// statistics (.sos) file the viewer builds and reads. Tests build studies of known peaks and
// closing times with these, so every figure they check is known in advance.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test {

struct EmtpStudy {
  std::string title;  // at most 16 characters in unit 9 files, 18 in .sos files
  std::int32_t nodeNameCount = 0;  // B
  // h1 .. h13 (h[0] is h1): all-nodes flag, name group counts, h10 node variables, h11 branch
  // current variables, h12 branch variables, h13 switches.
  std::array<std::int32_t, 13> h{};
  // The stored names in file order (field 17), each at most 8 characters.
  std::vector<std::string> names;
  // Node numbers of the node variables (h10 of them; B - 1 when h1 is 1), and the "from" and
  // "to" node numbers of the h12 branch variables.
  std::vector<std::int32_t> nodeList, branchFrom, branchTo;
  // Per case: the peaks of the h10 node variables, then the h12 - h11 branch voltages, then the
  // h11 branch currents.
  std::vector<std::vector<double>> peaks;
  // Switch records: node numbers, three reals and one integer the reader skips.
  struct Switch {
    std::int32_t from = 0, to = 0;
    double skipped[3] = {0, 0, 0};
    std::int32_t skippedInt = 0;
  };
  std::vector<Switch> switches;
  // Per case: the h13 closing times (s).
  std::vector<std::vector<double>> closingTimes;
  // The case count is written negative when set (its magnitude is the number of cases).
  bool negativeCaseCount = false;
};

// The record framing of the simulation's binary files: segmented (first byte 'K') or 4-byte
// record markers around each record.
enum class EmtpFraming { Segmented, RecordMarkers };

// The bytes of a .sos file holding `study` (the reader's input).
std::string SosFileBytes(const EmtpStudy& study);
// The bytes of the unit 9 and unit 3 files of `study` in the given framing (Build SOS's input).
std::string Unit9FileBytes(const EmtpStudy& study, EmtpFraming framing);
std::string Unit3FileBytes(const EmtpStudy& study, EmtpFraming framing);

}  // namespace vesk::test
