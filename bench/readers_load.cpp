// Loading speed of the readers against a floor program of ours that only reads every byte of
// the same file and writes every output float once (this machine's memory is slow, so the
// floor is what any reader must pay). Files come from the generator below:
//   COMTRADE BINARY, 64 analog channels, >= 1 GB;  ATP plot file (C-like), 64 variables,
//   >= 500 MB;  COMTRADE ASCII, 64 channels, 500 000 samples;  Veloran frequency scan, 2 source
//   groups x 3125 quantities x 2000 frequencies, 200 MB;  plain columns CSV, a time column and
//   19 value columns, >= 100 MB.
// Run: bench_readers_load [--dir DIR]   (ratios printed at the end)
//      bench_readers_load --peak comtrade|pl4|ascii [--dir DIR]   (peak memory of one load)
//      bench_readers_load --columns [--dir DIR]   (only the plain-columns pair and its ratio)
//      bench_readers_load --floor comtrade|sho|columns [--dir DIR]   (the floor once, as a whole
//        process, to time against `vesk load --json DIR/bin64.cfg`, `.../scan.sho` or
//        `.../cols20.csv` run the same way)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

namespace {

std::string gDir = "/tmp/vesk-bench";
constexpr int kChannels = 64;
constexpr std::uint64_t kBinarySamples = 7'900'000;  // 136-byte records: 1.07 GB
constexpr std::uint64_t kPl4Records = 2'000'000;     // 260-byte records: 520 MB
constexpr std::uint64_t kAsciiSamples = 500'000;
// The Veloran scan: every quantity of every group is one curve of kShoFrequencies points.
constexpr std::uint64_t kShoFrequencies = 2000, kShoGroups = 2, kShoVoltages = 1500, kShoCurrents = 1625;
constexpr std::uint64_t kShoCurves = kShoGroups * (kShoVoltages + kShoCurrents);
// The plain-columns CSV: 20 columns (time and 19 curves) of about 8 characters each.
constexpr int kColumnsCurves = 19;
constexpr std::uint64_t kColumnsRows = 640'000;
constexpr std::size_t kShoWidthV = 12, kShoWidthI = 24, kShoWidthC = 8, kShoWidthG = 12;
constexpr std::uint64_t kShoDataStart = 328 + 8 * kShoFrequencies + kShoWidthV * kShoVoltages +
                                        kShoWidthI * kShoCurrents + kShoWidthC +
                                        kShoGroups * (2 + kShoWidthG);

std::string P(const char* name) {
  return gDir + "/" + name;
}

void WriteCfg(const std::string& path, std::uint64_t samples, const char* format) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f, "BENCH,1,1999\n%d,%dA,0D\n", kChannels, kChannels);
  for (int c = 1; c <= kChannels; ++c) std::fprintf(f, "%d,CH%d,A,,V,0.01,0,0,-32767,32767,1,1,P\n", c, c);
  std::fprintf(f, "50\n1\n10000,%llu\n01/01/2026,00:00:00.000000\n01/01/2026,00:00:00.000000\n%s\n1\n",
               (unsigned long long)samples, format);
  std::fclose(f);
}

std::int16_t Sample(std::uint64_t i, int c) {
  return std::int16_t(20000.0 * std::sin(0.0314159 * double(i) + 0.1 * c));
}

// The binary record always; the others unless only the binary one is wanted.
void Generate(bool all) {
  std::filesystem::create_directories(gDir);
  std::vector<char> buf(1 << 20);
  if (!std::filesystem::exists(P("bin64.dat"))) {
    std::fprintf(stderr, "writing %s\n", P("bin64.dat").c_str());
    WriteCfg(P("bin64.cfg"), kBinarySamples, "BINARY");
    std::FILE* f = std::fopen(P("bin64.dat").c_str(), "wb");
    std::setvbuf(f, buf.data(), _IOFBF, buf.size());
    for (std::uint64_t i = 0; i < kBinarySamples; ++i) {
      std::uint32_t head[2] = {std::uint32_t(i + 1), std::uint32_t(i * 100)};
      std::int16_t v[kChannels];
      for (int c = 0; c < kChannels; ++c) v[c] = Sample(i, c);
      std::fwrite(head, 4, 2, f);
      std::fwrite(v, 2, kChannels, f);
    }
    std::fclose(f);
  }
  if (all && !std::filesystem::exists(P("ascii64.dat"))) {
    std::fprintf(stderr, "writing %s\n", P("ascii64.dat").c_str());
    WriteCfg(P("ascii64.cfg"), kAsciiSamples, "ASCII");
    std::FILE* f = std::fopen(P("ascii64.dat").c_str(), "wb");
    std::setvbuf(f, buf.data(), _IOFBF, buf.size());
    for (std::uint64_t i = 0; i < kAsciiSamples; ++i) {
      std::fprintf(f, "%llu,%llu", (unsigned long long)(i + 1), (unsigned long long)(i * 100));
      for (int c = 0; c < kChannels; ++c) std::fprintf(f, ",%d", Sample(i, c));
      std::fputs("\r\n", f);
    }
    std::fclose(f);
  }
  if (all && !std::filesystem::exists(P("run64.pl4"))) {
    std::fprintf(stderr, "writing %s\n", P("run64.pl4").c_str());
    std::FILE* f = std::fopen(P("run64.pl4").c_str(), "wb");
    std::setvbuf(f, buf.data(), _IOFBF, buf.size());
    // C-like header: 64 node voltages named N0..N63 (name list B), index pairs (k+1, 0).
    std::fwrite("16-DEC-26  12.00.00", 1, 19, f);
    std::int32_t counts[5] = {kChannels, 2 * kChannels, 2 * kChannels, 0, 0};
    std::fwrite(counts, 4, 5, f);
    double zero = 0;
    std::fwrite(&zero, 8, 1, f);
    for (int k = 0; k < kChannels; ++k) {
      char name[7];
      std::snprintf(name, sizeof name, "N%-5d", k);
      std::fwrite(name, 1, 6, f);
    }
    for (int k = 0; k < kChannels; ++k) {
      std::int32_t pair[2] = {k + 1, 0};
      std::fwrite(pair, 4, 2, f);
    }
    float rec[kChannels + 1];
    for (std::uint64_t i = 0; i < kPl4Records; ++i) {
      rec[0] = float(double(i) * 1e-5);
      for (int c = 0; c < kChannels; ++c) rec[c + 1] = float(Sample(i, c));
      std::fwrite(rec, 4, kChannels + 1, f);
    }
    std::fclose(f);
  }
}

// A plain-columns CSV as a logger writes it: a header with units, times in seconds, then 19
// values with three decimals.
void GenerateColumns() {
  if (std::filesystem::exists(P("cols20.csv"))) return;
  std::fprintf(stderr, "writing %s\n", P("cols20.csv").c_str());
  std::filesystem::create_directories(gDir);
  std::vector<char> buf(1 << 20);
  std::FILE* f = std::fopen(P("cols20.csv").c_str(), "wb");
  std::setvbuf(f, buf.data(), _IOFBF, buf.size());
  std::fputs("Time [s]", f);
  for (int c = 1; c <= kColumnsCurves; ++c) std::fprintf(f, ",U%d [V]", c);
  std::fputs("\r\n", f);
  for (std::uint64_t i = 0; i < kColumnsRows; ++i) {
    std::fprintf(f, "%.6f", double(i) * 1e-4);
    for (int c = 0; c < kColumnsCurves; ++c) std::fprintf(f, ",%.3f", double(Sample(i, c)) * 0.0163);
    std::fputs("\r\n", f);
  }
  std::fclose(f);
}

// A Veloran frequency scan (.sho): header, frequencies, names, then the complex values.
void GenerateSho() {
  if (std::filesystem::exists(P("scan.sho"))) return;
  std::fprintf(stderr, "writing %s\n", P("scan.sho").c_str());
  std::vector<std::uint8_t> h(328, 0);
  auto put = [&](std::size_t at, auto v) { std::memcpy(h.data() + at, &v, sizeof v); };
  put(30, std::uint16_t(1));
  put(32, 60.0);
  put(40, std::uint16_t(kShoWidthV));
  put(42, std::uint16_t(kShoWidthI));
  put(44, std::uint16_t(kShoWidthC));
  put(46, std::uint16_t(kShoWidthG));
  put(48, std::uint16_t(4));
  put(70, std::uint32_t(kShoDataStart));
  put(74, std::uint32_t(kShoDataStart + 16 * kShoGroups * kShoVoltages * kShoFrequencies));
  std::memcpy(h.data() + 78, "BENCH SCAN", 10);
  put(318, std::uint16_t(kShoFrequencies));
  put(320, std::uint16_t(kShoVoltages));
  put(322, std::uint16_t(kShoCurrents));
  put(324, std::uint16_t(1));
  put(326, std::uint16_t(kShoGroups));
  std::vector<char> buf(1 << 20);
  std::FILE* f = std::fopen(P("scan.sho").c_str(), "wb");
  std::setvbuf(f, buf.data(), _IOFBF, buf.size());
  std::fwrite(h.data(), 1, h.size(), f);
  for (std::uint64_t k = 0; k < kShoFrequencies; ++k) {
    const double hz = 60.0 + 3.0 * double(k);
    std::fwrite(&hz, 8, 1, f);
  }
  auto name = [&](const std::string& text, std::size_t width) {
    std::string field(width, '\0');
    field.replace(0, std::min(text.size(), width), text.substr(0, width));
    std::fwrite(field.data(), 1, width, f);
  };
  for (std::uint64_t v = 0; v < kShoVoltages; ++v) name("BUS" + std::to_string(v), kShoWidthV);
  for (std::uint64_t i = 0; i < kShoCurrents; ++i)
    name("BUS" + std::to_string(i) + ".BUS" + std::to_string(i + 1), kShoWidthI);
  name("CASE1", kShoWidthC);
  for (std::uint64_t g = 0; g < kShoGroups; ++g) {
    const std::uint16_t none = 0;
    std::fwrite(&none, 2, 1, f);
    name("GROUP" + std::to_string(g + 1), kShoWidthG);
  }
  std::vector<double> z(2 * kShoFrequencies);
  for (std::uint64_t q = 0; q < kShoGroups * (kShoVoltages + kShoCurrents); ++q) {
    for (std::uint64_t k = 0; k < kShoFrequencies; ++k) {
      z[2 * k] = 1.0 / double(k + 1) + 1e-4 * double(q % 97);
      z[2 * k + 1] = 0.5 * std::sin(0.01 * double(k) + double(q % 13));
    }
    std::fwrite(z.data(), 8, z.size(), f);
  }
  std::fclose(f);
}

// --- the floor: read every byte once, write every output float once ------------------------

struct Mapped {
  const std::uint8_t* p = nullptr;
  std::size_t n = 0;
  explicit Mapped(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    fstat(fd, &st);
    n = std::size_t(st.st_size);
    p = static_cast<const std::uint8_t*>(mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0));
    madvise(const_cast<std::uint8_t*>(p), n, MADV_SEQUENTIAL);
    ::close(fd);
  }
  ~Mapped() { munmap(const_cast<std::uint8_t*>(p), n); }
};

// Walks the file record by record, folding every byte, and writes one x and one y float per
// channel and record.
void Floor(const std::string& path, std::size_t headerBytes, std::size_t recordBytes, std::uint64_t records) {
  Mapped m(path);
  std::vector<std::unique_ptr<float[]>> xs, ys;
  for (int c = 0; c < kChannels; ++c) {
    xs.push_back(std::make_unique_for_overwrite<float[]>(records));
    ys.push_back(std::make_unique_for_overwrite<float[]>(records));
  }
  std::uint64_t acc = 0;
  const std::uint8_t* rec = m.p + headerBytes;
  for (std::uint64_t i = 0; i < records; ++i, rec += recordBytes) {
    for (std::size_t b = 0; b + 8 <= recordBytes; b += 8) {
      std::uint64_t w;
      std::memcpy(&w, rec + b, 8);
      acc ^= w;
    }
    const float t = float(i);
    const float v = float(acc & 0xFFFF);
    for (int c = 0; c < kChannels; ++c) {
      xs[std::size_t(c)][i] = t;
      ys[std::size_t(c)][i] = v + float(c);
    }
  }
  benchmark::DoNotOptimize(acc);
  benchmark::DoNotOptimize(ys[0][records - 1]);
}

// Every byte of the file folded into one word: what any reader of it must at least read.
std::uint64_t FoldBytes(const std::string& path) {
  Mapped m(path);
  std::uint64_t acc = 0;
  for (std::size_t b = 0; b + 8 <= m.n; b += 8) {
    std::uint64_t w;
    std::memcpy(&w, m.p + b, 8);
    acc ^= w;
  }
  return acc;
}

// x and y written once for every point of `curves` curves: what any reader must at least write.
void WriteXY(int curves, std::uint64_t records, std::uint64_t acc) {
  std::vector<std::unique_ptr<float[]>> xs, ys;
  for (int c = 0; c < curves; ++c) {
    xs.push_back(std::make_unique_for_overwrite<float[]>(records));
    ys.push_back(std::make_unique_for_overwrite<float[]>(records));
    for (std::uint64_t i = 0; i < records; ++i) {
      xs.back()[i] = float(i);
      ys.back()[i] = float(acc & 0xFF) + float(i);
    }
  }
  benchmark::DoNotOptimize(ys[0][records - 1]);
}

// The ASCII floor: every byte folded, then the same outputs written.
void FloorAscii(const std::string& path, std::uint64_t records) {
  WriteXY(kChannels, records, FoldBytes(path));
}

// The Veloran floor: every byte folded, then x, magnitude and angle written for every curve.
void FloorSho(const std::string& path) {
  const std::uint64_t acc = FoldBytes(path);
  std::vector<std::unique_ptr<float[]>> out;
  for (std::uint64_t c = 0; c < kShoCurves; ++c)
    for (int axis = 0; axis < 3; ++axis) {
      out.push_back(std::make_unique_for_overwrite<float[]>(kShoFrequencies));
      for (std::uint64_t k = 0; k < kShoFrequencies; ++k) out.back()[k] = float(acc & 0xFF) + float(k);
    }
  benchmark::DoNotOptimize(out.back()[kShoFrequencies - 1]);
}

// The plain-columns floor: every byte folded, then x and y written for every curve.
void FloorColumns(const std::string& path) {
  WriteXY(kColumnsCurves, kColumnsRows, FoldBytes(path));
}

std::size_t Load(const std::string& path) {
  vesk::StderrMessenger quiet;
  vesk::ScopedMessenger scope(quiet);
  vesk::Workspace ws;
  if (!ws.OpenPath(path, nullptr)) return 0;
  ws.LoadCurrent();
  return ws.stack().size();
}

std::size_t FileSize(const std::string& p) {
  return std::size_t(std::filesystem::file_size(p));
}

void BM_FloorComtradeBinary(benchmark::State& s) {
  for (auto _ : s) Floor(P("bin64.dat"), 0, 8 + 2 * kChannels, kBinarySamples);
}
void BM_LoadComtradeBinary(benchmark::State& s) {
  for (auto _ : s)
    if (Load(P("bin64.cfg")) != kChannels) s.SkipWithError("load failed");
}
void BM_FloorPl4(benchmark::State& s) {
  const std::size_t header = 47 + 6 * kChannels + 4 * 2 * kChannels;
  for (auto _ : s) Floor(P("run64.pl4"), header, 4 * (kChannels + 1), kPl4Records);
}
void BM_LoadPl4(benchmark::State& s) {
  for (auto _ : s)
    if (Load(P("run64.pl4")) != kChannels) s.SkipWithError("load failed");
}
void BM_FloorComtradeAscii(benchmark::State& s) {
  for (auto _ : s) FloorAscii(P("ascii64.dat"), kAsciiSamples);
}
void BM_LoadComtradeAscii(benchmark::State& s) {
  for (auto _ : s)
    if (Load(P("ascii64.cfg")) != kChannels) s.SkipWithError("load failed");
}

void BM_FloorSho(benchmark::State& s) {
  for (auto _ : s) FloorSho(P("scan.sho"));
}
void BM_LoadSho(benchmark::State& s) {
  for (auto _ : s)
    if (Load(P("scan.sho")) != kShoCurves) s.SkipWithError("load failed");
}

void BM_FloorColumns(benchmark::State& s) {
  for (auto _ : s) FloorColumns(P("cols20.csv"));
}
void BM_LoadColumns(benchmark::State& s) {
  for (auto _ : s)
    if (Load(P("cols20.csv")) != kColumnsCurves) s.SkipWithError("load failed");
}

BENCHMARK(BM_FloorComtradeBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadComtradeBinary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FloorPl4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadPl4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FloorComtradeAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadComtradeAscii)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FloorSho)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadSho)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FloorColumns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoadColumns)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps each benchmark's real time to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  std::string peak, floor;
  bool columnsOnly = false;
  static char columnsFilter[] = "--benchmark_filter=Columns";
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      gDir = argv[++i];
    } else if (a == "--peak" && i + 1 < argc) {
      peak = argv[++i];
    } else if (a == "--columns") {
      columnsOnly = true;
    } else if (a == "--floor" && i + 1 < argc) {
      floor = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (floor == "sho") {
    GenerateSho();
    FloorSho(P("scan.sho"));
    return 0;
  }
  if (floor == "columns") {
    GenerateColumns();
    FloorColumns(P("cols20.csv"));
    return 0;
  }
  if (columnsOnly) {
    rest.push_back(columnsFilter);
  } else {
    Generate(floor.empty() && peak != "comtrade");
    GenerateSho();
  }
  if (floor.empty() && peak.empty()) GenerateColumns();
  if (floor == "comtrade") {
    Floor(P("bin64.dat"), 0, 8 + 2 * kChannels, kBinarySamples);
    return 0;
  }
  if (!floor.empty()) {
    std::fprintf(stderr, "--floor: comtrade, sho or columns\n");
    return 2;
  }
  if (!peak.empty()) {
    const std::string cfg = peak == "pl4"     ? P("run64.pl4")
                            : peak == "ascii" ? P("ascii64.cfg")
                                              : P("bin64.cfg");
    const std::string data = peak == "pl4" ? cfg : peak == "ascii" ? P("ascii64.dat") : P("bin64.dat");
    const std::uint64_t points = peak == "pl4"     ? kPl4Records
                                 : peak == "ascii" ? kAsciiSamples
                                                   : kBinarySamples;
    std::size_t n = Load(cfg);
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const double outputs = double(points) * kChannels * 2 * 4;
    const double file = double(FileSize(data));
    const double peakBytes = double(ru.ru_maxrss) * 1024.0;
    std::printf("%s: %zu curves, peak %.0f MB, outputs %.0f MB + file %.0f MB, ratio %.3f\n", peak.c_str(), n,
                peakBytes / 1e6, outputs / 1e6, file / 1e6, peakBytes / (outputs + file));
    return 0;
  }
  int rc = int(rest.size());
  benchmark::Initialize(&rc, rest.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* load, const char* floor) {
    auto l = reporter.seconds.find(load), f = reporter.seconds.find(floor);
    if (l != reporter.seconds.end() && f != reporter.seconds.end())
      std::printf("%-28s %.2fx the floor\n", load, l->second / f->second);
  };
  ratio("BM_LoadComtradeBinary/iterations:3/real_time", "BM_FloorComtradeBinary/iterations:3/real_time");
  ratio("BM_LoadPl4/iterations:3/real_time", "BM_FloorPl4/iterations:3/real_time");
  ratio("BM_LoadComtradeAscii/iterations:3/real_time", "BM_FloorComtradeAscii/iterations:3/real_time");
  ratio("BM_LoadSho/iterations:3/real_time", "BM_FloorSho/iterations:3/real_time");
  ratio("BM_LoadColumns/iterations:3/real_time", "BM_FloorColumns/iterations:3/real_time");
  return 0;
}
