// Cost of putting N differently named curves on the stack (each add checks the name is free)
// and of finding each again by its full name. The time per curve must not grow with N: a
// record of many channels fills the stack in time proportional to its channel count.
// Run: bench_stack_names   (the fitted complexity is printed after each family)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/WaveStackObject.h"

namespace {

std::unique_ptr<vesk::StackObject> Curve(int i) {
  auto w = std::make_unique<vesk::WaveStackObject>();
  w->SetNames("/b/rec.cfg", "rec", "C" + std::to_string(i), "", "", "", "WAVE");
  return w;
}

void BM_AddCurves(benchmark::State& state) {
  const int n = int(state.range(0));
  vesk::RecordingMessenger quiet;
  vesk::ScopedMessenger scope(quiet);
  for (auto _ : state) {
    vesk::CurveStack stack;
    for (int i = 0; i < n; ++i) stack.AddCurve(Curve(i), false);
    benchmark::DoNotOptimize(stack.size());
  }
  state.SetComplexityN(n);
}

void BM_FindEveryCurve(benchmark::State& state) {
  const int n = int(state.range(0));
  vesk::CurveStack stack;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    auto c = Curve(i);
    names.push_back(c->fullName.str());
    stack.AddCurve(std::move(c), false);
  }
  for (auto _ : state)
    for (const std::string& name : names) benchmark::DoNotOptimize(stack.FindByFullName(name));
  state.SetComplexityN(n);
}

}  // namespace

// Three texts of each curve are its own: the handle table holds about 21 000 such curves.
BENCHMARK(BM_AddCurves)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_FindEveryCurve)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
