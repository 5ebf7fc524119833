// Converting 100 MB of CSV input against what the work needs at least: parsing the same text
// into doubles and deflating the same record bodies at level 9, side by side in one run.
// The Convert benchmark reports `ratio` = convert time / (parse time + deflate time).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pqdif/Element.h"
#include "pqdif/PersistController.h"
#include "pqdif/Writer.h"
#include "tabulon/Conversion.h"
#include "tabulon/ConverterMessages.h"
#include "tabulon/TextInput.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 4;
constexpr size_t kBytesPerFile = 25u << 20;  // 100 MB in total

struct Fixture {
  fs::path dir;
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> bodies;  // the observation bodies the converter writes
  vesk::ConverterConfig config;
  size_t totalBytes = 0;
};

Fixture& Data() {
  static Fixture f = [] {
    Fixture f;
    f.dir = fs::temp_directory_path() / ("bench_tabulon_" + std::to_string(::getpid()));
    fs::create_directories(f.dir);
    // Time and three phase voltages of 50 us samples with some harmonic content, as a
    // simulation program would export them.
    f.config.series.clear();
    const char* names[] = {"Time", "Va", "Vb", "Vc"};
    for (int k = 0; k < 4; ++k) {
      vesk::SeriesEntry e;
      e.name = names[k];
      if (k == 0) {
        e.valueType = pqdif::ID_SERIES_VALUE_TYPE_TIME;
        e.characteristics = pqdif::ID_QC_NONE;
        e.units = 2;
      }
      f.config.series.push_back(e);
    }
    char line[160];
    long row = 0;
    for (int i = 0; i < kFiles; ++i) {
      std::string text;
      text.reserve(kBytesPerFile + 256);
      while (text.size() < kBytesPerFile) {
        double t = double(row++ % 2000000) * 5e-05;
        double w = 2 * 3.14159265358979 * 60 * t;
        std::snprintf(
            line, sizeof line, "%.6f,%.3f,%.3f,%.3f\n", t, 13800 * std::sin(w) + 300 * std::sin(5 * w),
            13800 * std::sin(w - 2.0943951) + 250 * std::sin(7 * w), 13800 * std::sin(w + 2.0943951));
        text += line;
      }
      std::string path = (f.dir / ("in" + std::to_string(i) + ".csv")).string();
      std::ofstream(path, std::ios::binary) << text;
      f.totalBytes += text.size();
      f.paths.push_back(path);
      f.texts.push_back(std::move(text));
    }
    return f;
  }();
  return f;
}

double g_parseSeconds = 0, g_deflateSeconds = 0, g_convertSeconds = 0;

// The least a parser must do: split at the separators and convert every token.
void BM_ParseToDoubles(benchmark::State& state) {
  Fixture& f = Data();
  double best = 1e30;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& text : f.texts) {
      std::vector<double> values;
      values.reserve(text.size() / 6);
      const char* p = text.data();
      const char* end = p + text.size();
      while (p < end) {
        while (p < end && (*p == ',' || *p == '\n' || *p == '\r' || *p == ' ')) ++p;
        if (p == end) break;
        double v = 0;
        auto r = std::from_chars(p, end, v);
        values.push_back(v);
        p = r.ptr;
        while (p < end && *p != ',' && *p != '\n' && *p != '\r' && *p != ' ') ++p;
      }
      benchmark::DoNotOptimize(values.data());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  g_parseSeconds = best;
  state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
}

// The converter's own reading of the same files (header rules, comments, columns), for reference.
void BM_InputDataRead(benchmark::State& state) {
  Fixture& f = Data();
  vesk::InputData data(f.config);
  for (auto _ : state) {
    for (const auto& path : f.paths) {
      std::string message;
      bool openFailed = false;
      if (!data.ReadFile(path, message, openFailed)) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(data.Column(1).data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
}

// Deflating the record bodies the converter writes, at level 9, as single zlib streams.
void BM_DeflateBodies9(benchmark::State& state) {
  Fixture& f = Data();
  if (f.bodies.empty()) {
    // The bodies as converted: run the conversion's own tree building once, outside the timing.
    vesk::ConverterConfig c = f.config;
    vesk::ConversionLayout layout;
    vesk::ValidateConversion(c, layout);
    for (const auto& text : f.texts) {
      // Build the observation the converter builds, through a one-file conversion to memory.
      std::string one = (f.dir / "one.csv").string();
      std::ofstream(one, std::ios::binary) << text;
      vesk::ConverterMessageLog log;
      std::string out = (f.dir / "one.pqd").string();
      vesk::Convert(c, {one}, out, log);
      pqdif::CPQDIF_PC_FlatFile file;
      file.SetFileName(out);
      file.Open();
      for (int i = 0; i < file.GetRecordCount(); ++i) {
        auto* rec = file.GetRecordWithBody(i);
        if (rec && rec->GetTypeTag() == pqdif::tagRecObservation)
          f.bodies.push_back(pqdif::BlockList::Encode(*rec->GetBody()).Flatten());
      }
    }
  }
  double best = 1e30;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& body : f.bodies) {
      uLongf size = compressBound(uLong(body.size()));
      out.resize(size);
      compress2(out.data(), &size, body.data(), uLong(body.size()), 9);
      benchmark::DoNotOptimize(out.data());
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  g_deflateSeconds = best;
  state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
}

void BM_Convert(benchmark::State& state) {
  Fixture& f = Data();
  double best = 1e30;
  std::string out = (f.dir / "all.pqd").string();
  for (auto _ : state) {
    vesk::ConverterConfig c = f.config;
    vesk::ConverterMessageLog log;
    auto start = std::chrono::steady_clock::now();
    auto r = vesk::Convert(c, f.paths, out, log);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r.written || r.observations != kFiles) state.SkipWithError("conversion failed");
  }
  g_convertSeconds = best;
  state.SetBytesProcessed(int64_t(state.iterations() * f.totalBytes));
  if (g_parseSeconds > 0 && g_deflateSeconds > 0) {
    state.counters["parse_s"] = g_parseSeconds;
    state.counters["deflate9_s"] = g_deflateSeconds;
    state.counters["convert_s"] = best;
    state.counters["ratio"] = best / (g_parseSeconds + g_deflateSeconds);
  }
}

BENCHMARK(BM_ParseToDoubles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InputDataRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeflateBodies9)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!Data().dir.empty()) fs::remove_all(Data().dir, ec);
  if (g_parseSeconds > 0 && g_deflateSeconds > 0 && g_convertSeconds > 0)
    std::printf(
        "%.1f MB of CSV: parse %.3f s + deflate(9) %.3f s; convert %.3f s; ratio %.3f (target <= 1.5)\n",
        double(Data().totalBytes) / 1e6, g_parseSeconds, g_deflateSeconds, g_convertSeconds,
        g_convertSeconds / (g_parseSeconds + g_deflateSeconds));
  return 0;
}
