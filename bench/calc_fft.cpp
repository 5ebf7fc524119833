// The calculator's FFT against its floor: the same FFTW transforms (double precision, real input,
// planned by estimate once, outside the timing) plus the same bin work written plainly. A single
// FFT of 2^16 points, and a sliding FFT over a 10-minute 60 Hz record sampled at 7680 Hz (one
// window per cycle, fifth harmonic). Prints the time ratios of each pair at the end.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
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
      y[i] =
          float(100 * std::sin(2 * std::numbers::pi * 60 * t) + 7 * std::cos(2 * std::numbers::pi * 300 * t));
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
  vesk::calc::FFTWave(w, p);  // the plan is made once, outside the timing (as for the baseline)
  for (auto _ : state) {
    auto out = vesk::calc::FFTWave(w, p);
    benchmark::DoNotOptimize(out->spectrum.mag.data());
  }
}

// The spectrum of 2^16 points: FFTW's real-input transform of the window's points, then each
// bin's frequency, RMS magnitude and phase, as the calculator stores them.
void BM_Plain_SingleFFT_65536(benchmark::State& state) {
  const int n = 65536, h = n / 2;
  const double binWidth = kRate / n, magScale = 1.0 / h / std::numbers::sqrt2, dcScale = 0.5 / h;
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(h + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  std::copy_n(SingleRecord().y.begin(), n, in);
  std::vector<float> freq(h), mag(h), phase(h);
  for (auto _ : state) {
    fftw_execute(plan);
    for (int k = 0; k < h; ++k) {
      const double re = out[k][0], im = out[k][1];
      freq[k] = float(k * binWidth);
      mag[k] = float(std::sqrt(re * re + im * im) * (k == 0 ? dcScale : magScale));
      phase[k] = re == 0 && im == 0 ? 0.0f : float(std::atan2(im, re));
    }
    benchmark::DoNotOptimize(mag.data());
    benchmark::DoNotOptimize(phase.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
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

// The fifth harmonic of each one-cycle window: its samples taken as doubles, FFTW's real-input
// transform, and the RMS magnitude of bin 5.
void BM_Plain_SlidingFFT_10min(benchmark::State& state) {
  const auto& r = LongRecord();
  const int n = 128;
  const std::size_t windows = r.y.size() / n - 1;
  const double magScale = 1.0 / (n / 2) / std::numbers::sqrt2;
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
  std::vector<float> trend(windows);
  for (auto _ : state) {
    for (std::size_t k = 0; k < windows; ++k) {
      std::copy_n(r.y.begin() + std::ptrdiff_t(k * n), n, in);
      fftw_execute(plan);
      const double re = out[5][0], im = out[5][1];
      trend[k] = float(std::sqrt(re * re + im * im) * magScale);
    }
    benchmark::DoNotOptimize(trend.data());
    benchmark::ClobberMemory();
  }
  state.counters["windows"] = double(windows);
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}

BENCHMARK(BM_Calc_SingleFFT_65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_SingleFFT_65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Calc_SlidingFFT_10min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_SlidingFFT_10min)->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench/CalcRatioMain.h"
