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
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, t] : times_) {
      if (name.rfind("BM_Calc_", 0) != 0) continue;
      const std::string plain = "BM_Plain_" + name.substr(8);
      if (auto it = times_.find(plain); it != times_.end() && it->second > 0)
        std::printf("ratio %s / %s = %.2f\n", name.c_str(), plain.c_str(), t / it->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace vesk::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vesk::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
