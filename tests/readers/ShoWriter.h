#pragma once
// Writes a Veloran .sho file in memory from a small description, for the tests: a 328-byte
// little-endian header, the frequencies, the four name lists, the source groups, then the
// complex voltages and currents (f64 real, f64 imaginary; frequency fastest, then quantity,
// case and group).
//
//   test::ShoFile s;
//   s.frequencies = {60, 180, 300};
//   s.voltages = {"BUS1", "BUS2"};
//   s.currents = {"BUS1.BUS2"};
//   s.groups = {"GROUP1", "GROUP2"};
//   files.Put("/runs/case1.sho", test::WriteSho(s));
//   std::complex<double> z = s.ValueAt(test::ShoKind::Voltage, 1, 0, 0, 2);  // what was written
#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

enum class ShoKind { Voltage = 0, Current = 1 };

// Offsets of the header fields.
inline constexpr std::size_t kShoScanFlag = 30, kShoHeaderFrequency = 32, kShoWidthV = 40, kShoWidthI = 42,
                             kShoWidthC = 44, kShoWidthG = 46, kShoWidthS = 48, kShoOffsetV = 70,
                             kShoOffsetI = 74, kShoTitles = 78, kShoNF = 318, kShoNV = 320, kShoNI = 322,
                             kShoNC = 324, kShoNG = 326, kShoHeaderBytes = 328;

struct ShoFile {
  bool scan = false;
  double headerFrequency = 60.0;
  std::uint16_t widthV = 12, widthI = 24, widthC = 8, widthG = 12, widthS = 4;
  std::string titles[3] = {"TITLE ONE", "TITLE TWO", "TITLE THREE"};
  std::vector<double> frequencies = {60.0, 180.0, 300.0};
  std::vector<std::string> voltages = {"BUS1"};
  std::vector<std::string> currents = {"BUS1.BUS2"};
  std::vector<std::string> cases = {"CASE1"};
  std::vector<std::string> groups = {"GROUP1"};
  std::uint16_t sourcesPerGroup = 1;  // entries of widthS bytes, skipped by the reader
  // The value written for (kind, group, case, quantity, frequency index); unset: Default().
  std::function<std::complex<double>(ShoKind, int, int, int, int)> value;

  // A value every cell of the file has its own of, easy to tell apart in a failing test.
  static std::complex<double> Default(ShoKind k, int g, int c, int q, int f) {
    const double kind = k == ShoKind::Voltage ? 1.0 : -1.0;
    return {kind * (1.0 + q + 0.25 * f), 0.5 * (g + 1) + 0.125 * c};
  }
  std::complex<double> ValueAt(ShoKind k, int g, int c, int q, int f) const {
    return value ? value(k, g, c, q, f) : Default(k, g, c, q, f);
  }

  // Where the tables end and the voltage data begins.
  std::uint64_t VoltageOffset() const {
    std::uint64_t p = kShoHeaderBytes + 8ull * frequencies.size() + std::uint64_t(widthV) * voltages.size() +
                      std::uint64_t(widthI) * currents.size() + std::uint64_t(widthC) * cases.size();
    p += groups.size() * (2ull + widthG + std::uint64_t(sourcesPerGroup) * widthS);
    return p;
  }
  std::uint64_t CurrentOffset() const {
    return VoltageOffset() + 16ull * groups.size() * cases.size() * voltages.size() * frequencies.size();
  }
};

namespace sho_detail {

template <typename T>
void Put(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
template <typename T>
void Append(std::vector<std::uint8_t>& b, T v) {
  const std::size_t at = b.size();
  b.resize(at + sizeof v);
  Put(b, at, v);
}
// `s` cut to n bytes, zero-padded.
inline void Name(std::vector<std::uint8_t>& b, const std::string& s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? std::uint8_t(s[i]) : 0);
}

}  // namespace sho_detail

inline std::vector<std::uint8_t> WriteSho(const ShoFile& s) {
  using namespace sho_detail;
  std::vector<std::uint8_t> b(kShoHeaderBytes, 0);
  Put<std::uint16_t>(b, kShoScanFlag, s.scan ? 1 : 0);
  Put<double>(b, kShoHeaderFrequency, s.headerFrequency);
  Put<std::uint16_t>(b, kShoWidthV, s.widthV);
  Put<std::uint16_t>(b, kShoWidthI, s.widthI);
  Put<std::uint16_t>(b, kShoWidthC, s.widthC);
  Put<std::uint16_t>(b, kShoWidthG, s.widthG);
  Put<std::uint16_t>(b, kShoWidthS, s.widthS);
  Put<std::uint32_t>(b, kShoOffsetV, std::uint32_t(s.VoltageOffset()));
  Put<std::uint32_t>(b, kShoOffsetI, std::uint32_t(s.CurrentOffset()));
  for (int t = 0; t < 3; ++t)
    std::memcpy(b.data() + kShoTitles + 80 * t, s.titles[t].data(),
                std::min<std::size_t>(s.titles[t].size(), 80));
  Put<std::uint16_t>(b, kShoNF, std::uint16_t(s.frequencies.size()));
  Put<std::uint16_t>(b, kShoNV, std::uint16_t(s.voltages.size()));
  Put<std::uint16_t>(b, kShoNI, std::uint16_t(s.currents.size()));
  Put<std::uint16_t>(b, kShoNC, std::uint16_t(s.cases.size()));
  Put<std::uint16_t>(b, kShoNG, std::uint16_t(s.groups.size()));
  for (double f : s.frequencies) Append(b, f);
  for (const std::string& n : s.voltages) Name(b, n, s.widthV);
  for (const std::string& n : s.currents) Name(b, n, s.widthI);
  for (const std::string& n : s.cases) Name(b, n, s.widthC);
  for (std::size_t g = 0; g < s.groups.size(); ++g) {
    Append<std::uint16_t>(b, s.sourcesPerGroup);
    Name(b, s.groups[g], s.widthG);
    for (std::size_t e = 0; e < std::size_t(s.sourcesPerGroup) * s.widthS; ++e)
      b.push_back(std::uint8_t(0xA5));
  }
  const ShoKind kinds[2] = {ShoKind::Voltage, ShoKind::Current};
  for (ShoKind k : kinds) {
    const std::size_t nq = k == ShoKind::Voltage ? s.voltages.size() : s.currents.size();
    for (std::size_t g = 0; g < s.groups.size(); ++g)
      for (std::size_t c = 0; c < s.cases.size(); ++c)
        for (std::size_t q = 0; q < nq; ++q)
          for (std::size_t f = 0; f < s.frequencies.size(); ++f) {
            const std::complex<double> z = s.ValueAt(k, int(g), int(c), int(q), int(f));
            Append(b, z.real());
            Append(b, z.imag());
          }
  }
  return b;
}

}  // namespace vesk::test
