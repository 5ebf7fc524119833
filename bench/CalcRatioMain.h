#pragma once
// The main() of the calculator benchmarks: console output plus the ratio of each BM_Calc_X to
// its plain counterpart BM_Plain_X, measured side by side in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vesk::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(runs);
  }
  // Ratios of the means and of the medians (of single runs when not repeated), in real and in
  // processor time: on a shared host the real time also counts the time spent waiting for a core.
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, t] : times_) {
      if (name.rfind("BM_Calc_", 0) != 0 || name.ends_with("_stddev") || name.ends_with("_cv")) continue;
      const std::string plain = "BM_Plain_" + name.substr(8);
      if (auto it = times_.find(plain); it != times_.end() && it->second.real > 0 && it->second.cpu > 0)
        std::printf("ratio %s / %s = %.2f (cpu %.2f)\n", name.c_str(), plain.c_str(),
                    t.real / it->second.real, t.cpu / it->second.cpu);
    }
  }

 private:
  struct Times {
    double real = 0, cpu = 0;
  };
  std::map<std::string, Times> times_;
};

}  // namespace vesk::bench

// By default ten repetitions of each benchmark, run in random interleaved order and reported as
// mean/median: a machine whose speed drifts (a shared host) then slows both sides of a ratio
// alike. Flags given on the command line come later and win.
int main(int argc, char** argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=10";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  std::vector<char*> args{argv[0], interleave, repetitions, aggregates};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  argc = int(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  vesk::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
