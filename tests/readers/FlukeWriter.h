#pragma once
// Writes Fluke curve files (.cur) and FlukeView 41 files (.f41) in memory from small
// descriptions, so tests build their fixtures in the files' own layouts.
//
//   FlukeCurve c{.name = "SCOPE1", .number = 3};
//   c.values.push_back({.a = 0.01, .b = 0.5, .raw = {0, 100, 200}});
//   files.Put("/f/scope.cur", WriteFlukeCurves({c}));
//
//   F41Record s = F41Stored("A", "B", 7);  s.voltage[1] = 100;
//   files.Put("/f/site.f41", WriteFluke41({s}));
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vesk::test {

namespace fluke_detail {
template <typename T>
void PutAt(std::vector<std::uint8_t>& b, std::size_t at, T v) {
  if (b.size() < at + sizeof v) b.resize(at + sizeof v, 0);
  std::memcpy(b.data() + at, &v, sizeof v);
}
template <typename T>
void Append(std::vector<std::uint8_t>& b, T v) {
  PutAt(b, b.size(), v);
}
inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s, std::size_t n,
                    char pad) {
  if (b.size() < at + n) b.resize(at + n, 0);
  for (std::size_t i = 0; i < n; ++i) b[at + i] = std::uint8_t(i < s.size() ? s[i] : pad);
}
}  // namespace fluke_detail

// --- curve files ------------------------------------------------------------------------------

struct FlukeValueAxis {
  double a = 1.0, b = 0.0;  // value = a * raw + b
  std::vector<std::int16_t> raw{};
  std::uint32_t points = 0;     // 0: the number of raw samples
  std::int64_t samplesAt = -1;  // >= 0: this sample offset is written instead of the true one
};

struct FlukeCurve {
  std::string name = "CURVE";  // 12 characters at most, NUL-padded
  std::uint16_t number = 1;
  std::string time = "120000";  // HHMMSS
  std::string date = "260101";  // YYMMDD
  double step = 1e-4;           // seconds per point of the (first) time axis
  // Point counts of the time axes; empty: one time axis of as many points as the first value
  // axis has raw samples. A second count makes a third block, a second time axis.
  std::vector<std::uint32_t> timePoints{};
  std::vector<FlukeValueAxis> values{};
  // The header's checked fields (offsets 0, 30, 32) and the axis table offset (-1: the true one).
  std::uint32_t word0 = 1;
  std::uint16_t word30 = 1, word32 = 0;
  std::int64_t axisTableAt = -1;
  int axisCount = -1;          // -1: the number of blocks written
  std::int64_t headerAt = -1;  // >= 0: written into the directory instead of the true offset
};

struct FlukeCurveLayout {
  std::vector<FlukeCurve> curves{};
  std::int64_t directoryAt = -1;  // >= 0: written at offset 20 instead of the true one
  int entries = -1;               // >= 0: the directory's count instead of the true one
};

inline std::vector<std::uint8_t> WriteFlukeCurves(const FlukeCurveLayout& f) {
  using namespace fluke_detail;
  std::vector<std::uint8_t> b(44, 0);
  std::memcpy(b.data(), "CUR_", 4);
  const std::size_t dir = 44;
  PutAt<std::uint32_t>(b, 20, f.directoryAt >= 0 ? std::uint32_t(f.directoryAt) : std::uint32_t(dir));
  PutAt<std::uint16_t>(b, dir, std::uint16_t(f.entries >= 0 ? f.entries : int(f.curves.size())));
  b.resize(dir + 2 + 18 * f.curves.size(), 0);
  for (std::size_t i = 0; i < f.curves.size(); ++i) {
    const FlukeCurve& c = f.curves[i];
    const std::size_t entry = dir + 2 + 18 * i;
    PutText(b, entry, c.name, 12, '\0');
    PutAt<std::uint16_t>(b, entry + 12, c.number);
    const std::size_t header = b.size();
    PutAt<std::uint32_t>(b, entry + 14, c.headerAt >= 0 ? std::uint32_t(c.headerAt) : std::uint32_t(header));
    b.resize(header + 50, 0);
    PutAt<std::uint32_t>(b, header, c.word0);
    PutText(b, header + 8, c.time, 6, '0');
    PutText(b, header + 16, c.date, 6, '0');
    PutAt<std::uint16_t>(b, header + 30, c.word30);
    PutAt<std::uint16_t>(b, header + 32, c.word32);

    std::vector<std::uint32_t> times = c.timePoints;
    if (times.empty()) times.push_back(c.values.empty() ? 0 : std::uint32_t(c.values[0].raw.size()));
    // Blocks: the first time axis, the value axes, then a second time axis.
    const std::size_t blocks = 1 + c.values.size() + (times.size() > 1 ? 1 : 0);
    const std::size_t table = b.size();
    PutAt<std::uint32_t>(b, header + 42,
                         c.axisTableAt >= 0 ? std::uint32_t(c.axisTableAt) : std::uint32_t(table));
    PutAt<std::uint16_t>(b, table, std::uint16_t(c.axisCount >= 0 ? c.axisCount : int(blocks)));
    b.resize(table + 2 + 4 * blocks, 0);
    std::vector<std::size_t> blockAt;
    for (std::size_t k = 0; k < blocks; ++k) {
      blockAt.push_back(b.size());
      PutAt<std::uint32_t>(b, table + 2 + 4 * k, std::uint32_t(b.size()));
      b.resize(b.size() + 52, 0);
    }
    PutAt<std::uint32_t>(b, blockAt[0], times[0]);
    PutAt<double>(b, blockAt[0] + 24, c.step);
    if (times.size() > 1) {
      PutAt<std::uint32_t>(b, blockAt.back(), times[1]);
      PutAt<double>(b, blockAt.back() + 24, c.step);
    }
    for (std::size_t v = 0; v < c.values.size(); ++v) {
      const FlukeValueAxis& a = c.values[v];
      const std::size_t at = blockAt[1 + v];
      const std::size_t samples = b.size();
      PutAt<std::uint32_t>(b, at, a.points ? a.points : std::uint32_t(a.raw.size()));
      PutAt<std::uint32_t>(b, at + 4, a.samplesAt >= 0 ? std::uint32_t(a.samplesAt) : std::uint32_t(samples));
      PutAt<double>(b, at + 24, a.a);
      PutAt<double>(b, at + 32, a.b);
      b.resize(samples + 8, 0xAB);  // the skipped bytes
      for (std::int16_t r : a.raw) Append(b, r);
    }
  }
  return b;
}

// --- FlukeView 41 files -------------------------------------------------------------------------

struct F41Record {
  std::int16_t type = 2;  // 2 STORED, 3 CALCULATED, others for broken files
  std::uint16_t headerWord = 1;
  std::string text1, text2;
  std::optional<std::int16_t> length1{}, length2{};  // written instead of the texts' lengths
  std::int16_t capture = 0;
  // STORED
  std::vector<std::int16_t> voltage = std::vector<std::int16_t>(1024, 0);
  std::vector<std::int16_t> current = std::vector<std::int16_t>(1024, 0);
  std::int16_t timeBase = 0;
  float voltageScale = 1.0f, currentScale = 1.0f;
  // CALCULATED
  std::vector<float> periodV = std::vector<float>(128, 0.0f), periodI = std::vector<float>(128, 0.0f),
                     periodP = std::vector<float>(128, 0.0f);
  std::vector<float> frequencies = std::vector<float>(32, 0.0f);
  std::vector<float> magV = std::vector<float>(32, 0.0f), phaseV = std::vector<float>(32, 0.0f),
                     magI = std::vector<float>(32, 0.0f), phaseI = std::vector<float>(32, 0.0f),
                     magP = std::vector<float>(32, 0.0f);
  // The trailing counted texts all hold this text (its length may be forced for broken files).
  std::string trailText = "setup";
  int trailLength = -1;
  std::size_t cutTrailing = 0;  // bytes cut from the end of the trailing data
};

inline F41Record F41Stored(std::string text1, std::string text2, std::int16_t capture) {
  F41Record r;
  r.type = 2;
  r.text1 = std::move(text1);
  r.text2 = std::move(text2);
  r.capture = capture;
  return r;
}

inline F41Record F41Calculated(std::string text1, std::string text2, std::int16_t capture) {
  F41Record r = F41Stored(std::move(text1), std::move(text2), capture);
  r.type = 3;
  return r;
}

struct F41Layout {
  std::vector<F41Record> records{};
  bool endRecord = false;   // a record header of type 0 after the records
  std::string afterEnd{};   // bytes after that header
  std::size_t cutBody = 0;  // bytes cut from the end of the file (a truncated last record)
};

inline std::vector<std::uint8_t> WriteFluke41(const F41Layout& f) {
  using namespace fluke_detail;
  std::vector<std::uint8_t> b;
  Append<std::uint16_t>(b, 22);
  PutText(b, 2, "FLUKE41", 7, ' ');
  b.resize(22, 0);
  for (const F41Record& r : f.records) {
    Append<std::uint16_t>(b, r.headerWord);
    Append<std::uint32_t>(b, 0);
    Append<std::int16_t>(b, r.type);
    const std::size_t body = b.size();
    const bool stored = r.type != 3;
    b.resize(body + (stored ? 4160 : 2648), 0);
    PutAt<std::int16_t>(b, body, r.length1.value_or(std::int16_t(r.text1.size())));
    PutText(b, body + 2, r.text1, 8, '\0');
    PutAt<std::int16_t>(b, body + 10, r.length2.value_or(std::int16_t(r.text2.size())));
    PutText(b, body + 12, r.text2, 8, '\0');
    if (stored) {
      PutAt<std::int16_t>(b, body + 20, r.capture);
      for (std::size_t k = 0; k < 1024; ++k) {
        PutAt<std::int16_t>(b, body + 22 + 2 * k, r.voltage[k]);
        PutAt<std::int16_t>(b, body + 2072 + 2 * k, r.current[k]);
      }
      PutAt<std::int16_t>(b, body + 4122, r.timeBase);
      PutAt<float>(b, body + 4126, r.voltageScale);
      PutAt<float>(b, body + 4132, r.currentScale);
    } else {
      PutAt<std::int16_t>(b, body + 22, r.capture);
      auto floats = [&](std::size_t at, const std::vector<float>& v) {
        for (std::size_t k = 0; k < v.size(); ++k) PutAt<float>(b, body + at + 4 * k, v[k]);
      };
      floats(24, r.periodV);
      floats(540, r.periodI);
      floats(1056, r.periodP);
      floats(1572, r.frequencies);
      floats(1704, r.magV);
      floats(1836, r.phaseV);
      floats(1968, r.magI);
      floats(2100, r.phaseI);
      floats(2232, r.magP);
    }
    std::vector<std::uint8_t> trail;
    auto text = [&] {
      Append<std::uint16_t>(trail,
                            std::uint16_t(r.trailLength >= 0 ? r.trailLength : int(r.trailText.size())));
      trail.insert(trail.end(), r.trailText.begin(), r.trailText.end());
    };
    auto blockA = [&] {
      for (int k = 0; k < 3; ++k) text();
      trail.resize(trail.size() + 32, 0x11);
    };
    auto blockB = [&] {
      for (int k = 0; k < 3; ++k) text();
      trail.resize(trail.size() + 6 + 32, 0x22);
    };
    for (int k = 0; k < (stored ? 2 : 3); ++k) blockA();
    if (!stored)
      for (int k = 0; k < 3; ++k) blockB();
    Append<std::uint16_t>(trail, 0x4242);
    for (int k = 0; k < 3; ++k) text();
    trail.resize(trail.size() - std::min(r.cutTrailing, trail.size()));
    b.insert(b.end(), trail.begin(), trail.end());
  }
  if (f.endRecord) {
    Append<std::uint16_t>(b, 1);
    Append<std::uint32_t>(b, 0);
    Append<std::int16_t>(b, 0);
    b.insert(b.end(), f.afterEnd.begin(), f.afterEnd.end());
  }
  b.resize(b.size() - std::min(f.cutBody, b.size()));
  return b;
}

}  // namespace vesk::test
