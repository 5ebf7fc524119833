// The expression engine against the same formula compiled in C++, at 10^7 points:
// sin(377*x)*exp(-x/5) + iif(x>1,1,0). Prints the time ratio at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "vesk32/calc/Expression.h"

namespace {

constexpr std::size_t kPoints = 10'000'000;

// Built on the first call, outside any timing, and shared by both benchmarks: 10^7 doubles, 80 MB.
const std::vector<double>& Xs() {
  static std::vector<double> xs = [] {
    std::vector<double> v(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) v[i] = double(i) * 1e-6;  // 0 .. 10
    return v;
  }();
  return xs;
}

void BM_Calc_Expression_1e7(benchmark::State& state) {
  vesk::ExpressionEngine e;
  const int x = e.DefineVariable("x");
  const int h = e.Parse("sin(377*x)*exp(-x/5) + iif(x>1,1,0)");
  std::vector<double> out(kPoints);
  for (auto _ : state) {
    // Each iteration evaluates every point into out; DoNotOptimize and ClobberMemory keep those
    // writes from being dropped.
    e.EvaluateMany(h, x, Xs(), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // The error flag is read only after the timed loop, so a failing run is still timed but reported
  // as skipped.
  if (e.Error()) state.SkipWithError("evaluation error");
}

void BM_Plain_Expression_1e7(benchmark::State& state) {
  const auto& xs = Xs();
  std::vector<double> out(kPoints);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPoints; ++i) {
      const double x = xs[i];
      // The same formula written directly, with iif as a conditional expression, so the ratio
      // compares only the evaluation cost.
      out[i] = std::sin(377 * x) * std::exp(-x / 5) + (x > 1 ? 1.0 : 0.0);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Calc_Expression_1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_Expression_1e7)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench/CalcRatioMain.h"
