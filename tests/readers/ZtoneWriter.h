#pragma once
// Writes a Ztone output (.out) in memory from a small description, so tests build their
// fixtures in the file's own layout: header, frequencies, the three name tables, then the
// complex values (f32 real, imaginary) of every source and quantity, frequency fastest.
//
//   ZtoneFile z{.frequencies = {60, 300}, .voltages = {"BUS1"}, .sources = {"S1", "S2"}};
//   z.value = [](std::size_t g, std::size_t q, std::size_t f) { return std::complex<float>(g, f); };
//   files.Put("/z/case.out", WriteZtone(z));
#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vesk::test {

struct ZtoneFile {
  std::string title = "ZTONE TEST CASE";
  std::vector<float> frequencies{};
  std::vector<std::string> voltages{}, currents{};  // current names "FROM.TO"
  std::vector<std::string> sources{};               // none: NG = 0, the values of one source follow
  // The value of quantity q (voltages first, then currents) of source g at frequency f.
  std::function<std::complex<float>(std::size_t g, std::size_t q, std::size_t f)> value{};
  std::size_t gap = 0;  // unused bytes between the name tables and the data
  // Header fields written instead of the true ones when set (broken headers).
  int titleLength = -1, dataOffset = -1, ng = -1, nf = -1, nv = -1, ni = -1;
};

// The value a test expects when it gives no function: distinct in every source, quantity and
// frequency.
inline std::complex<float> ZtoneDefaultValue(std::size_t g, std::size_t q, std::size_t f) {
  return {float(1 + g) * 10.0f + float(q) + 0.25f * float(f), float(f) - float(g) - 0.5f * float(q)};
}

namespace detail {
template <typename T>
void Put(std::vector<std::uint8_t>& b, T v) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  b.insert(b.end(), raw, raw + sizeof(T));
}
// A length byte (the text's length, cut to the field) and the text padded with blanks.
inline void PutName(std::vector<std::uint8_t>& b, const std::string& s, std::size_t field) {
  const std::size_t room = field - 1;
  b.push_back(std::uint8_t(std::min(s.size(), room)));
  for (std::size_t i = 0; i < room; ++i) b.push_back(std::uint8_t(i < s.size() ? s[i] : ' '));
}
}  // namespace detail

inline std::vector<std::uint8_t> WriteZtone(const ZtoneFile& z) {
  using detail::Put;
  std::vector<std::uint8_t> b(13, 0);
  b.push_back(
      std::uint8_t(z.titleLength >= 0 ? z.titleLength : int(std::min<std::size_t>(z.title.size(), 60))));
  for (std::size_t i = 0; i < 60; ++i) b.push_back(std::uint8_t(i < z.title.size() ? z.title[i] : ' '));
  const std::size_t groups = std::max<std::size_t>(z.sources.size(), 1);
  const std::size_t tables =
      84 + 4 * z.frequencies.size() + 10 * z.voltages.size() + 12 * z.currents.size() + 10 * z.sources.size();
  auto field = [](int forced, std::size_t real) { return std::uint16_t(forced >= 0 ? forced : int(real)); };
  Put(b, field(z.dataOffset, tables + z.gap));
  Put(b, field(z.ng, z.sources.size()));
  Put(b, field(z.nf, z.frequencies.size()));
  Put(b, field(z.nv, z.voltages.size()));
  Put(b, field(z.ni, z.currents.size()));
  for (float f : z.frequencies) Put(b, f);
  for (const std::string& n : z.voltages) detail::PutName(b, n, 10);
  for (const std::string& n : z.currents) detail::PutName(b, n, 12);
  for (const std::string& n : z.sources) detail::PutName(b, n, 10);
  b.resize(b.size() + z.gap, 0xEE);
  const std::size_t nq = z.voltages.size() + z.currents.size();
  for (std::size_t g = 0; g < groups; ++g)
    for (std::size_t q = 0; q < nq; ++q)
      for (std::size_t f = 0; f < z.frequencies.size(); ++f) {
        const std::complex<float> v = z.value ? z.value(g, q, f) : ZtoneDefaultValue(g, q, f);
        Put(b, v.real());
        Put(b, v.imag());
      }
  return b;
}

}  // namespace vesk::test
