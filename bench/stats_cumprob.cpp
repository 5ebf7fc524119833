// Cum Prob of 10^7 samples (the curve with its summary) against std::sort of the same samples
// plus one pass over them. Prints the time ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/stats/ProbabilityCurves.h"

namespace {

constexpr std::size_t kSamples = 10'000'000;

// Peak overvoltages of a statistical study: around 2 pu with a spread, a few negative.
const std::vector<double>& Peaks() {
  static std::vector<double> v = [] {
    std::mt19937_64 g(21);
    std::normal_distribution<double> d(2.0, 0.3);
    std::vector<double> out(kSamples);
    for (double& x : out) x = d(g) * (g() % 16 == 0 ? -1.0 : 1.0);
    return out;
  }();
  return v;
}

void BM_Calc_CumProb_1e7(benchmark::State& state) {
  vesk::WaveStackObject source(vesk::kQtyVoltage);
  source.bases[0].enabled = 1;
  source.bases[0].baseValue = 2.0;
  for (auto _ : state) {
    auto c = vesk::MakeCumulativeProbability(Peaks(), source);
    if (!c || !c->summary) state.SkipWithError("no curve");
    benchmark::DoNotOptimize(c.get());
  }
}

// The least the operation must do: copy the samples, sort them and write one value per sample.
void BM_Plain_CumProb_1e7(benchmark::State& state) {
  const auto& peaks = Peaks();
  std::vector<float> y(kSamples);
  for (auto _ : state) {
    std::vector<double> x(peaks);
    std::sort(x.begin(), x.end());
    const double step = 100.0 / double(kSamples - 1);
    for (std::size_t i = 0; i < kSamples; ++i) y[i] = float(x[i] * step);
    benchmark::DoNotOptimize(x.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Calc_CumProb_1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_CumProb_1e7)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench/CalcRatioMain.h"
