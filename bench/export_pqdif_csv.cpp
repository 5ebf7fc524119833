// Exporting 16 waveforms of 2 M float samples (sines with harmonics and noise, as a recorder
// gives them) as PQDIF and as CSV, side by side in one run.
//
//   bench_export_pqdif_csv [--dir DIR] [--level N]   (ratio printed at the end)
//
// Target: the PQDIF export at the default compression level within 3 x the CSV export of the
// same curves. BM_Export_Pqdif9 shows what level 9 costs (not run by default: minutes; pass
// --benchmark_filter=. to include it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vesk32/export/PqdifExport.h"
#include "vesk32/export/TextExport.h"
#include "vesk32/stack/WaveStackObject.h"

namespace {

// All 16 curves share this length, so one export covers 32 M y values plus the same number of x
// values.
constexpr int kCurves = 16;
constexpr std::uint32_t kSamples = 2'000'000;
constexpr double kRate = 7680.0;  // 128 samples a 60 Hz cycle

// --dir in main overrides this. Every export writes its file here and removes it when the
// benchmark ends.
std::string g_dir = "/tmp";
// --level in main overrides this. Only BM_Export_Pqdif reads it; the level 9 benchmark passes 9
// itself.
int g_level = vesk::kDefaultPqdifCompressionLevel;

const std::vector<std::unique_ptr<vesk::WaveStackObject>>& Curves() {
  // Built once, on the first call, and held by a static pointer. main calls Curves() before any
  // timing, so no benchmark pays for building the curves.
  static auto* curves = [] {
    auto* v = new std::vector<std::unique_ptr<vesk::WaveStackObject>>;
    // The fixed seed makes every run export the same noise, so timings and file sizes can be
    // compared between runs.
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.f, 1.f);
    for (int c = 0; c < kCurves; ++c) {
      const bool voltage = c < 8;
      auto w =
          std::make_unique<vesk::WaveStackObject>(kSamples, voltage ? vesk::kQtyVoltage : vesk::kQtyCurrent);
      // The phase steps through thirds of a cycle by c % 3. For example, c = 4 gives 4 % 3 = 1, so
      // the phase is 2π/3.
      const double amplitude = voltage ? 170e3 : 1.2e3, phase = 2 * M_PI * (c % 3) / 3;
      for (std::uint32_t k = 0; k < kSamples; ++k) {
        const double t = k / kRate, a = 2 * M_PI * 60 * t + phase;
        w->x->samples[k] = float(t);
        // Each sample is the fundamental, plus a fifth harmonic at 5 % and a seventh at 3 % of the
        // amplitude, plus normal noise at 0.2 % of the amplitude.
        w->y->samples[k] = float(amplitude * (std::sin(a) + 0.05 * std::sin(5 * a) + 0.03 * std::sin(7 * a)) +
                                 amplitude * 2e-3 * noise(rng));
      }
      w->RecomputeMinMax();
      w->ApplyUnitScales();
      // The name is a letter for the quantity, a phase letter from c % 3, then the index. For
      // example, c = 4 gives "VB4" and c = 9 gives "IA9".
      const std::string name = std::string(voltage ? "V" : "I") + char('A' + c % 3) + std::to_string(c);
      w->SetNames("/data/bench.cfg", "bench", name, "", "", "", "WAVE");
      v->push_back(std::move(w));
    }
    return v;
  }();
  return *curves;
}

// Returns non-owning pointers. Curves() keeps ownership, so these stay valid for the whole
// process.
std::vector<const vesk::PlotableStackObject*> Pointers() {
  std::vector<const vesk::PlotableStackObject*> p;
  for (const auto& c : Curves()) p.push_back(c.get());
  return p;
}

void Export(benchmark::State& state, const char* file, int level) {
  const auto curves = Pointers();
  vesk::ExportOptions o;
  // A fixed timestamp keeps the exported header the same in every repetition.
  o.now = 1709294400;
  o.pqdifCompressionLevel = level;
  const std::string path = g_dir + "/" + file;
  // The writer is chosen only by ".csv" in the file name. The level argument is still copied into
  // the options for CSV.
  const bool csv = std::strstr(file, ".csv") != nullptr;
  for (auto _ : state) {
    const vesk::ExportResult r =
        csv ? vesk::WriteCurveText(path, curves, ',', o) : vesk::WritePqdif(path, curves, o);
    if (!r) state.SkipWithError(r.error.c_str());
  }
  std::error_code ec;
  // The size is taken after the last iteration. The file is then deleted, so repetitions and later
  // runs start without it.
  state.counters["MB"] = double(std::filesystem::file_size(path, ec)) / 1e6;
  std::filesystem::remove(path, ec);
}

void BM_Export_Csv(benchmark::State& state) {
  Export(state, "bench_export.csv", 0);
}
void BM_Export_Pqdif(benchmark::State& state) {
  Export(state, "bench_export.pqd", g_level);
}
void BM_Export_Pqdif9(benchmark::State& state) {
  Export(state, "bench_export9.pqd", 9);
}

// One iteration per repetition. Three repetitions give Finalize a real median, since v[1] of three
// sorted times is the middle one.
BENCHMARK(BM_Export_Csv)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Export_Pqdif)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_Export_Pqdif9)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1)->UseRealTime();

// Console output, then PQDIF over CSV by the medians of the repetitions (real and processor time).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name].push_back(r);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto median = [&](const std::string& name, bool cpu) {
      std::vector<double> v;
      for (const Run& r : times_[name]) v.push_back(cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime());
      std::sort(v.begin(), v.end());
      // With an even count this takes the upper middle value. An empty list gives 0, which the
      // check below uses to skip benchmarks that did not run.
      return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double csv = median("BM_Export_Csv", false), csvCpu = median("BM_Export_Csv", true);
    for (const char* name : {"BM_Export_Pqdif", "BM_Export_Pqdif9"}) {
      const double p = median(name, false), pc = median(name, true);
      // Under the default filter BM_Export_Pqdif9 has no runs, so no ratio line is printed for it.
      if (p > 0 && csv > 0)
        std::printf("ratio %s / BM_Export_Csv = %.2f (cpu %.2f; medians %.1f s / %.1f s)\n", name, p / csv,
                    pc / csvCpu, p, csv);
    }
    std::printf("target: BM_Export_Pqdif / BM_Export_Csv <= 3 at level %d\n", g_level);
  }

 private:
  std::map<std::string, std::vector<Run>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args{argv[0]};
  // The trailing "/" keeps BM_Export_Pqdif9 out: its run names begin "BM_Export_Pqdif9/", which
  // does not match "BM_Export_Pqdif/". The filter is placed first so that a --benchmark_filter
  // given later on the command line can replace it. The array is a static char[] because
  // Initialize takes mutable char pointers.
  static char filter[] = "--benchmark_filter=BM_Export_(Csv|Pqdif)/";
  args.push_back(filter);
  for (int i = 1; i < argc; ++i) {
    // --dir and --level are consumed here and never passed on. When no value follows, the flag is
    // handed to the benchmark library unchanged.
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
      g_dir = argv[++i];
    else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc)
      g_level = std::atoi(argv[++i]);
    else
      args.push_back(argv[i]);
  }
  // The terminating null keeps argv[argc] == nullptr. argc counts the entries without it.
  args.push_back(nullptr);
  argc = int(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  Curves();  // made before any timing
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
