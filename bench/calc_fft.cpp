// The calculator's FFT against plain FFTW (real-to-complex, planned once) on the same transforms:
// a single FFT of 2^16 points, and a sliding FFT over a 10-minute 60 Hz record sampled at 7680 Hz
// (one window per cycle, fifth harmonic). Prints the time ratios of each pair at the end.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "vesk32/calc/Fourier.h"

namespace {

constexpr double kRate = 7680.0;  // 128 samples per 60 Hz cycle

struct Record {
  std::vector<float> x, y;
  explicit Record(std::size_t n) : x(n), y(n) {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      x[i] = float(t);
      y[i] = float(100 * std::sin(2 * std::numbers::pi * 60 * t) + 7 * std::cos(2 * std::numbers::pi * 300 * t));
    }
  }
};

// Times are float seconds: a 10-minute record would lose its sample spacing in float; the
// precise X values are what a reader keeps for such records.
struct PreciseRecord : Record {
  std::vector<double> xp;
  explicit PreciseRecord(std::size_t n) : Record(n), xp(n) {
    for (std::size_t i = 0; i < n; ++i) xp[i] = double(i) / kRate;
  }
};

const Record& SingleRecord() {
  static Record r(65536 + 16);
  return r;
}
const PreciseRecord& LongRecord() {
  static PreciseRecord r(std::size_t(600 * kRate));
  return r;
}

void BM_Calc_SingleFFT_65536(benchmark::State& state) {
  const auto& r = SingleRecord();
  vesk::FFTParams p;
  p.cycles = 512;  // 512 cycles x 128 samples = 2^16 points
  vesk::calc::WaveSamples w{r.x, {}, r.y};
  vesk::calc::FFTWave(w, p);  // the plan is made once, outside the timing (as for plain FFTW)
  for (auto _ : state) {
    auto out = vesk::calc::FFTWave(w, p);
    benchmark::DoNotOptimize(out->spectrum.mag.data());
  }
}

void BM_Plain_SingleFFT_65536(benchmark::State& state) {
  const int n = 65536;
  float* in = fftwf_alloc_real(n);
  fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  std::copy_n(SingleRecord().y.begin(), n, in);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

void BM_Calc_SlidingFFT_10min(benchmark::State& state) {
  const auto& r = LongRecord();
  vesk::FFTParams p;
  p.fftType = 1;
  p.step = float(1.0 / 60);
  p.item = 5;
  vesk::calc::WaveSamples w{r.x, r.xp, r.y};
  std::size_t windows = 0;
  for (auto _ : state) {
    auto out = vesk::calc::FFTWave(w, p);
    windows = out->trend.y.size();
    benchmark::DoNotOptimize(out->trend.y.data());
  }
  state.counters["windows"] = double(windows);
}

void BM_Plain_SlidingFFT_10min(benchmark::State& state) {
  const auto& r = LongRecord();
  const int n = 128;
  const std::size_t windows = r.y.size() / n - 1;
  float* in = fftwf_alloc_real(r.y.size());
  fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  std::copy(r.y.begin(), r.y.end(), in);
  std::vector<float> trend(windows);
  for (auto _ : state) {
    for (std::size_t k = 0; k < windows; ++k) {
      fftwf_execute_dft_r2c(plan, in + k * n, out);
      trend[k] = std::sqrt(out[5][0] * out[5][0] + out[5][1] * out[5][1]) / 64 / 1.4142135f;
    }
    benchmark::DoNotOptimize(trend.data());
  }
  state.counters["windows"] = double(windows);
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

BENCHMARK(BM_Calc_SingleFFT_65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_SingleFFT_65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Calc_SlidingFFT_10min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SlidingFFT_10min)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench/CalcRatioMain.h"
