// Fourier transforms on analytic signals: known magnitudes, phases and record lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/Fourier.h"

namespace vesk::calc {
namespace {

constexpr double kPi = std::numbers::pi;

struct Record {
  std::vector<float> x, y;
  WaveSamples View() const { return WaveSamples{x, {}, y}; }
};

// Sum of cosines a_h cos(2 pi h f t + p_h) plus dc, sampled from t0 with step dt, n samples.
Record Harmonics(double f, const std::vector<std::tuple<int, double, double>>& parts, double dt,
                 std::size_t n, double dc = 0.0, double t0 = 0.0) {
  Record r;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = t0 + double(i) * dt;
    double v = dc;
    for (auto [h, a, p] : parts) v += a * std::cos(2 * kPi * h * f * t + p);
    r.x.push_back(float(t));
    r.y.push_back(float(v));
  }
  return r;
}

double WrapPhase(double p) {
  return std::remainder(p, 2 * kPi);
}

// Noise has bins in every quadrant and of every size; each bin, the peak and the window RMS are
// checked against a direct double-precision DFT of the same points: small and large windows, on
// the record's own samples (from the start and from a later sample) and between them (one
// fraction of a step past each sample), rectangular and weighted.
TEST(Fourier, SingleFFTMatchesDirectTransformOfItsPoints) {
  constexpr double dt = 1.0 / 7680;
  struct Case {
    int n;
    double startSteps;  // window start in sample steps
    std::uint32_t window;
  };
  const Case cases[] = {{2, 0, kWindowRectangular},      {8, 0, kWindowRectangular},
                        {16, 0, kWindowRectangular},     {64, 0, kWindowRectangular},
                        {64, 3, kWindowRectangular},     {4096, 0, kWindowRectangular},
                        {4096, 0.3, kWindowRectangular}, {4096, 1, kWindowHanning}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " start " << c.startSteps << " window " << c.window);
    std::mt19937 rng(std::uint32_t(c.n));
    std::uniform_real_distribution<float> u(-1, 1);
    Record rec;
    for (int i = 0; i < c.n + 8; ++i) {
      rec.x.push_back(float(i * dt));
      rec.y.push_back(u(rng));
    }
    FFTParams p;
    p.fundamental = float(1.0 / (c.n * dt));  // one cycle spans n samples
    p.windowStart = float(c.startSteps * dt);
    p.window = c.window;
    RecordingMessenger rm;
    ScopedMessenger scope(rm);
    const auto out = FFTWave(rec.View(), p);
    ASSERT_TRUE(out.has_value());
    const auto& s = out->spectrum;
    const int H = c.n / 2;
    ASSERT_EQ(s.mag.size(), std::size_t(H));

    // The window's points: the samples at the grid times, linear between samples.
    std::vector<double> v(static_cast<std::size_t>(c.n));
    double peak = 0, sq = 0, gain = 0;
    for (int k = 0; k < c.n; ++k) {
      const double t = double(p.windowStart) + k * dt, pos = t / dt;
      const auto i = std::size_t(std::floor(pos + 1e-9));
      const double f = std::max(0.0, pos - double(i));
      const double y = f < 1e-6 ? rec.y[i] : rec.y[i] + f * (double(rec.y[i + 1]) - rec.y[i]);
      peak = std::max(peak, std::fabs(y));
      sq += y * y;
      const double w = WindowWeight(c.window, std::size_t(k), std::size_t(c.n));
      gain += w;
      v[size_t(k)] = y * w;
    }
    gain /= c.n;
    EXPECT_NEAR(s.peak, peak, 1e-5);
    EXPECT_NEAR(s.windowRms, std::sqrt(sq / c.n), 1e-5);
    // Computed in double and stored as float; the interpolated case differs most (the truth here
    // steps by dt, the transform by the float fundamental's period over n).
    const double tol = 5e-7 * std::sqrt(double(c.n)) + 1e-7;
    for (int b = 0; b < H; ++b) {
      std::complex<double> acc = 0;
      for (int k = 0; k < c.n; ++k)
        acc += v[size_t(k)] * std::polar(1.0, -2 * kPi * double((long(b) * k) % c.n) / c.n);
      const double mag = std::abs(acc) / H / gain * (b == 0 ? 0.5 : 1 / std::sqrt(2.0));
      EXPECT_NEAR(s.freq[size_t(b)], b / (c.n * dt), 1e-3) << "bin " << b;
      // Magnitude and phase together: the bin as a phasor is within the tolerance of the truth.
      const auto got = std::polar(double(s.mag[size_t(b)]), double(s.phase[size_t(b)]));
      ASSERT_NEAR(std::abs(got - std::polar(mag, std::arg(acc))), 0.0, tol) << "bin " << b;
    }
  }
}

// At the size engineers use most (2^16 points), bins spread over the whole spectrum agree with
// the DFT of the same samples summed directly.
TEST(Fourier, LargeSingleFFTMatchesDirectTransformAtSpreadBins) {
  constexpr int n = 1 << 16, H = n / 2;
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> u(-1, 1);
  Record rec;
  for (int i = 0; i < n; ++i) {
    rec.x.push_back(float(i / 7680.0));
    rec.y.push_back(u(rng) + 0.5f * float(std::sin(2 * kPi * 60 * i / 7680.0)));
  }
  FFTParams p;
  p.fundamental = float(7680.0 / n);  // one cycle spans the record
  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  const auto out = FFTWave(rec.View(), p);
  ASSERT_TRUE(out.has_value());
  const auto& s = out->spectrum;
  ASSERT_EQ(s.mag.size(), std::size_t(H));
  std::vector<int> bins = {0, 1, 2, 512, H - 1};  // 512: the 60 Hz line
  for (int b = 3; b < H; b += 997) bins.push_back(b);
  for (int b : bins) {
    std::complex<double> acc = 0;
    for (int k = 0; k < n; ++k)
      acc += double(rec.y[size_t(k)]) * std::polar(1.0, -2 * kPi * double((long(b) * k) % n) / n);
    const double scale = 1.0 / H * (b == 0 ? 0.5 : 1 / std::sqrt(2.0));
    const auto got = std::polar(double(s.mag[size_t(b)]), double(s.phase[size_t(b)]));
    // Stored as float: a bin is good to float rounding of its magnitude and phase.
    EXPECT_LT(std::abs(got - acc * scale), 1e-6 * std::abs(acc * scale) + 1e-9) << "bin " << b;
  }
}

// The spectrum must not depend on where in memory the record happens to be, and the record's
// samples are never changed by its transform.
TEST(Fourier, SingleFFTIsTheSameAtEveryAlignmentOfTheSamples) {
  constexpr int n = 4096;
  constexpr double dt = 1.0 / 7680;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> values(n), times(n);
  for (int i = 0; i < n; ++i) {
    values[size_t(i)] = u(rng);
    times[size_t(i)] = float(i * dt);
  }
  FFTParams p;
  p.fundamental = float(1.0 / (n * dt));
  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  std::vector<float> buffer(n + 64);
  std::optional<FFTOutcome> first;
  for (std::size_t offset = 0; offset < 16; ++offset) {  // every float position in 64 bytes
    std::fill(buffer.begin(), buffer.end(), 1e30f);
    std::copy(values.begin(), values.end(), buffer.begin() + long(offset));
    const WaveSamples w{times, {}, std::span<const float>(buffer).subspan(offset, n)};
    auto out = FFTWave(w, p);
    ASSERT_TRUE(out);
    EXPECT_TRUE(std::equal(buffer.begin() + long(offset), buffer.begin() + long(offset) + n, values.begin()))
        << "the samples were changed, offset " << offset;
    if (!first) {
      first = std::move(out);
      continue;
    }
    EXPECT_EQ(out->spectrum.mag, first->spectrum.mag) << "offset " << offset;
    EXPECT_EQ(out->spectrum.phase, first->spectrum.phase) << "offset " << offset;
    EXPECT_EQ(out->spectrum.windowRms, first->spectrum.windowRms) << "offset " << offset;
  }
}

// A missing sample (NaN) spoils the window's spectrum and RMS, but the peak is still the largest
// of the other samples, wherever the missing one lies.
TEST(Fourier, PeakSkipsAMissingSample) {
  constexpr int n = 16;
  for (int missing = 0; missing < n; ++missing) {
    Record rec;
    for (int i = 0; i < n + 4; ++i) {
      rec.x.push_back(float(i / 7680.0));
      rec.y.push_back(float(i % 3) * 0.5f);
    }
    rec.y[size_t((missing + 1) % n)] = -5.0f;
    rec.y[size_t(missing)] = std::numeric_limits<float>::quiet_NaN();
    FFTParams p;
    p.fundamental = float(7680.0 / n);
    RecordingMessenger rm;
    ScopedMessenger scope(rm);
    const auto out = FFTWave(rec.View(), p);
    ASSERT_TRUE(out) << missing;
    EXPECT_EQ(out->spectrum.peak, 5.0f) << "missing sample " << missing;
  }
}

TEST(Fourier, SineAtOneMillisecondKeepsItsRmsWithEveryWindow) {
  const double A = 10.0;
  auto rec = Harmonics(60, {{1, A, -kPi / 2}}, 0.001, 200);  // a sine
  for (std::uint32_t window : {kWindowRectangular, kWindowHanning, kWindowWelsh, kWindowBartlett}) {
    RecordingMessenger rm;
    ScopedMessenger scope(rm);
    FFTParams p;
    p.window = window;
    auto out = FFTWave(rec.View(), p);
    ASSERT_TRUE(out) << window;
    const auto& s = out->spectrum;
    ASSERT_EQ(s.mag.size(), 8u);  // T/dt = 16.7 -> 16 points -> 8 bins
    EXPECT_NEAR(s.freq[1], 60.0, 1e-4);
    // Linear resampling at 16 points per cycle loses a little amplitude; the windows must not.
    // Over a single cycle the Welsh window's own second harmonic mixes in the negative-frequency
    // image of the sine, a few percent; the cosine-type windows are exact up to resampling.
    const double tol = window == kWindowWelsh ? 0.08 : 0.03;
    EXPECT_NEAR(s.mag[1], A / std::sqrt(2.0), tol * A) << "window " << window;
    EXPECT_NEAR(s.mag[0], 0.0, 0.02 * A) << "window " << window;
    EXPECT_EQ(s.fundamentalBin, 1);
    EXPECT_NEAR(s.binWidth, 60.0, 1e-4);
    EXPECT_TRUE(rm.messages.empty());
  }
}

TEST(Fourier, HarmonicMagnitudesAndPhasesOfAnExactRecord) {
  // 7680 Hz is 128 samples per 60 Hz cycle: the resampling grid is the record's own.
  const std::vector<std::tuple<int, double, double>> parts = {
      {1, 100.0, 0.3}, {3, 20.0, -1.2}, {5, 10.0, 2.0}, {7, 5.0, 0.0}, {11, 2.5, -2.9}};
  const double dc = 1.5;
  auto rec = Harmonics(60, parts, 1.0 / 7680, 7680 / 60 * 4 + 10, dc);
  FFTParams p;
  p.cycles = 2;
  auto out = FFTWave(rec.View(), p);
  ASSERT_TRUE(out);
  const auto& s = out->spectrum;
  ASSERT_EQ(s.mag.size(), 128u);  // 2 cycles x 128 points = 256 -> 128 bins
  EXPECT_NEAR(s.binWidth, 30.0, 1e-4);
  EXPECT_NEAR(s.mag[0], dc, 1e-3);
  double harmonicSq = 0;
  for (auto [h, a, ph] : parts) {
    const std::size_t bin = size_t(2 * h);
    EXPECT_NEAR(s.freq[bin], 60.0 * h, 1e-3);
    EXPECT_NEAR(s.mag[bin], a / std::sqrt(2.0), 1e-3 * a) << "harmonic " << h;
    EXPECT_NEAR(WrapPhase(s.phase[bin] - ph), 0.0, 1e-4) << "harmonic " << h;
    if (h > 1) harmonicSq += a * a;
  }
  for (std::size_t bin = 1; bin < s.mag.size(); bin += 2)
    EXPECT_LT(s.mag[bin], 1e-3) << bin;  // between harmonics
  // THD from the spectrum equals the signal's known distortion.
  double thdSq = 0;
  for (std::size_t bin = 4; bin < s.mag.size(); bin += 2) thdSq += double(s.mag[bin]) * s.mag[bin];
  EXPECT_NEAR(std::sqrt(thdSq) / s.mag[2], std::sqrt(harmonicSq) / 100.0, 1e-4);
  float peak = 0;
  for (std::size_t i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(rec.y[i]));
  EXPECT_FLOAT_EQ(s.peak, peak);
}

TEST(Fourier, RefusalsAndWarnings) {
  struct Case {
    const char* what;
    Record rec;
    FFTParams params;
    bool produces;
    const char* message;
    const char* caption;
  };
  Record equalFirst = Harmonics(60, {{1, 1, 0}}, 0.001, 100);
  equalFirst.x[1] = equalFirst.x[0];
  Record oneSample = Harmonics(60, {{1, 1, 0}}, 0.001, 1);
  FFTParams sliding0;
  sliding0.fftType = 1;
  sliding0.step = 0;
  FFTParams late;
  late.windowStart = 0.09f;
  FFTParams noFund;
  noFund.fundamental = 0;
  const Case cases[] = {
      {"equal first times",
       equalFirst,
       {},
       false,
       "Could not determine a positive time step from the first two data points.",
       "VESK"},
      {"one sample",
       oneSample,
       {},
       false,
       "Could not determine a positive time step from the first two data points.",
       "VESK"},
      {"zero sliding step", Harmonics(60, {{1, 1, 0}}, 0.001, 100), sliding0, false,
       "Invalid sliding FFT step size.", "VESK"},
      {"window past the end", Harmonics(60, {{1, 1, 0}}, 0.001, 101), late, true,
       "There may be too few points to do FFT.  Calculation will continue.", "VESK Warning"},
      {"no fundamental", Harmonics(60, {{1, 1, 0}}, 0.001, 100), noFund, false,
       "The fundamental frequency must be greater than zero.", "VESK"},
  };
  for (const auto& c : cases) {
    RecordingMessenger rm;
    ScopedMessenger scope(rm);
    auto out = FFTWave(c.rec.View(), c.params);
    EXPECT_EQ(out.has_value(), c.produces) << c.what;
    ASSERT_EQ(rm.messages.size(), 1u) << c.what;
    EXPECT_EQ(rm.messages[0].text, c.message) << c.what;
    EXPECT_EQ(rm.messages[0].caption, c.caption) << c.what;
    EXPECT_EQ(rm.beeps.size(), 1u) << c.what;
  }
}

TEST(Fourier, NegativeCyclesTakeTheWholeRecord) {
  auto rec = Harmonics(60, {{1, 1, 0}}, 0.001, 101);  // 0 .. 0.1 s
  FFTParams p;
  p.cycles = -1;
  auto out = FFTWave(rec.View(), p);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->cycles, 6);
  EXPECT_EQ(out->spectrum.fundamentalBin, 6);
  EXPECT_NEAR(out->spectrum.binWidth, 10.0, 1e-4);
}

TEST(Fourier, SlidingItemsGiveOnePointPerStepAtTheWindowCentre) {
  // A ramp y = t at 128 points per cycle: the peak of each window is its last sample.
  const double dt = 1.0 / 7680;
  Record ramp;
  for (int i = 0; i < 7680 / 10; ++i) {  // 0.1 s
    ramp.x.push_back(float(i * dt));
    ramp.y.push_back(float(i * dt));
  }
  FFTParams p;
  p.fftType = 1;
  p.step = 1.0f / 240;
  p.item = kItemPeak;
  auto out = FFTWave(ramp.View(), p);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->sliding);
  const double T = 1.0 / 60, xLast = ramp.x.back();
  const long K = long(std::trunc((xLast - (T - 2 * dt)) / double(p.step)));
  ASSERT_EQ(long(out->trend.x.size()), K);
  for (long i = 0; i < K; ++i) {
    const double t0 = i * double(p.step);
    EXPECT_NEAR(out->trend.x[size_t(i)], t0 + T / 2, 1e-9);
    EXPECT_NEAR(out->trend.y[size_t(i)], t0 + T - dt, 2e-6) << i;
  }
}

// A sliding harmonic computes its one bin on its own; it must be the single transform's bin of the
// same window, for every window shape and for windows off the record's sample times.
TEST(Fourier, SlidingHarmonicIsTheSingleTransformsBin) {
  auto rec = Harmonics(60, {{1, 100.0, 0.3}, {3, 20.0, -1.0}, {5, 7.0, 2.0}}, 1.0 / 7680, 7680 / 10);
  for (std::uint32_t window : {kWindowRectangular, kWindowHanning, kWindowWelsh, kWindowBartlett}) {
    for (std::int32_t item : {1, 3, 5}) {
      FFTParams sliding;
      sliding.fftType = 1;
      sliding.step = 1.0f / 1000;  // not a whole number of samples: windows fall between samples
      sliding.item = item;
      sliding.window = window;
      auto trend = FFTWave(rec.View(), sliding);
      ASSERT_TRUE(trend);
      ASSERT_GE(trend->trend.y.size(), 40u);
      for (std::size_t i : {std::size_t(0), std::size_t(7), std::size_t(39)}) {
        FFTParams single = sliding;
        single.fftType = 0;
        single.windowStart = float(double(i) * double(sliding.step));
        auto spectrum = FFTWave(rec.View(), single);
        ASSERT_TRUE(spectrum);
        const float expected = spectrum->spectrum.mag[std::size_t(item)];
        EXPECT_NEAR(trend->trend.y[i], expected, 1e-5 * expected)
            << "window " << window << " item " << item << " at " << i;
      }
    }
  }
}

TEST(Fourier, SlidingHarmonicRmsCrestAndFormFactor) {
  // 100 sin(60 Hz) + 10 cos(300 Hz): fifth harmonic RMS 10/sqrt2, RMS sqrt(100^2+10^2)/sqrt2.
  auto rec = Harmonics(60, {{1, 100.0, -kPi / 2}, {5, 10.0, 0.0}}, 1.0 / 7680, 7680 / 5);
  const double rms = std::sqrt(100.0 * 100 + 10 * 10) / std::sqrt(2.0);
  struct Case {
    std::int32_t item;
    double expected;
    double tol;
  };
  const Case cases[] = {{5, 10 / std::sqrt(2.0), 1e-3},
                        {1, 100 / std::sqrt(2.0), 1e-2},
                        {kItemRms, rms, 1e-2},
                        {kItemPeak, 0.0, 0.0},
                        {kItemFormFactor, rms / ((100 + 10) / std::sqrt(2.0) / 64), 1e-2},
                        {70, 0.0, 0.0}};  // beyond the spectrum: 0
  for (const auto& c : cases) {
    FFTParams p;
    p.fftType = 1;
    p.step = 1.0f / 60;
    p.item = c.item;
    auto out = FFTWave(rec.View(), p);
    ASSERT_TRUE(out);
    ASSERT_FALSE(out->trend.y.empty());
    for (float v : out->trend.y) {
      if (c.item == kItemPeak)
        EXPECT_GT(v, 100.0f);
      else
        EXPECT_NEAR(v, c.expected, c.tol * std::max(1.0, c.expected)) << "item " << c.item;
    }
  }
  // Crest factor is peak over rms, window by window.
  FFTParams pk, rm, cf;
  pk.fftType = rm.fftType = cf.fftType = 1;
  pk.step = rm.step = cf.step = 1.0f / 60;
  pk.item = kItemPeak;
  rm.item = kItemRms;
  cf.item = kItemCrestFactor;
  auto a = FFTWave(rec.View(), pk), b = FFTWave(rec.View(), rm), c = FFTWave(rec.View(), cf);
  ASSERT_TRUE(a && b && c);
  for (std::size_t i = 0; i < a->trend.y.size(); ++i)
    EXPECT_NEAR(c->trend.y[i], a->trend.y[i] / b->trend.y[i], 1e-5);
}

TEST(Fourier, WindowsOffTheRecordGridAreInterpolated) {
  // A ramp: linear interpolation (and extension past the end) reproduces it exactly, so every
  // window's points are known whatever the record's grid, and each item can be computed here.
  const double dt = 1.0 / 7680, c0 = 5.0, c1 = 200.0;
  const std::size_t n = 1536;  // 0.2 s
  struct Grid {
    const char* what;
    bool precise;
    double jitter;  // fraction of a step
  };
  const Grid grids[] = {{"even, float times", false, 0.0},
                        {"even, precise times", true, 0.0},
                        {"uneven, precise times", true, 0.3}};
  struct Item {
    std::int32_t item;
    std::uint32_t window;
  };
  const Item items[] = {
      {5, kWindowRectangular}, {5, kWindowHanning}, {0, kWindowRectangular}, {kItemRms, kWindowRectangular}};
  for (const auto& g : grids) {
    std::vector<float> x(n), y(n);
    std::vector<double> xp(n);
    for (std::size_t i = 0; i < n; ++i) {
      xp[i] = (double(i) + g.jitter * std::sin(double(i))) * dt;
      x[i] = float(xp[i]);
      y[i] = float(c0 + c1 * xp[i]);
    }
    const WaveSamples w{x, g.precise ? std::span<const double>(xp) : std::span<const double>(), y};
    for (const auto& it : items) {
      FFTParams p;
      p.fftType = 1;
      p.step = 0.0041f;  // off the sample grid
      p.item = it.item;
      p.window = it.window;
      auto out = FFTWave(w, p);
      ASSERT_TRUE(out) << g.what;
      ASSERT_GT(out->trend.y.size(), 40u) << g.what;
      const int N = 128, H = 64;
      const double T = 1.0 / 60, dtp = T / N;
      double gain = 0;
      for (int k = 0; k < N; ++k) gain += WindowWeight(it.window, std::size_t(k), N) / N;
      for (std::size_t i = 0; i < out->trend.y.size(); ++i) {
        const double t0 = double(i) * double(p.step);
        double expected = 0;
        if (it.item == kItemRms) {
          double sq = 0;
          for (int k = 0; k < N; ++k) sq += std::pow(c0 + c1 * (t0 + k * dtp), 2);
          expected = std::sqrt(sq / N);
        } else {
          std::complex<double> acc;
          for (int k = 0; k < N; ++k)
            acc += WindowWeight(it.window, std::size_t(k), N) * (c0 + c1 * (t0 + k * dtp)) *
                   std::polar(1.0, -2 * kPi * k * it.item / N);
          expected = std::abs(acc) / H / gain * (it.item == 0 ? 0.5 : 1 / std::sqrt(2.0));
        }
        EXPECT_NEAR(out->trend.y[i], expected, 2e-5 * std::max(1.0, expected))
            << g.what << ", item " << it.item << ", window " << it.window << ", #" << i;
      }
    }
    // A single FFT off the grid: the DC bin is the ramp's mean over the window.
    FFTParams single;
    single.windowStart = float(7.3 * dt);
    auto spec = FFTWave(w, single);
    ASSERT_TRUE(spec) << g.what;
    const double t0 = double(single.windowStart), T = 1.0 / 60;
    EXPECT_NEAR(spec->spectrum.mag[0], c0 + c1 * (t0 + (T - T / 128) / 2), 1e-4) << g.what;
    EXPECT_NEAR(spec->spectrum.peak, c0 + c1 * (t0 + T - T / 128), 1e-4) << g.what;
  }
}

TEST(Fourier, DftHarmonicsAndShortRecord) {
  const std::vector<std::tuple<int, double, double>> parts = {{1, 50.0, 1.0}, {2, 5.0, -0.5}, {13, 3.0, 2.5}};
  auto rec = Harmonics(50, parts, 1e-4, 2000);  // 0.2 s of 50 Hz at 10 kHz
  DFTParams p;
  p.fundamental = 50;
  p.cycles = 2;
  p.lastHarmonic = 20;
  RecordingMessenger rm;
  {
    ScopedMessenger scope(rm);
    auto out = DFTWave(rec.View(), p);
    ASSERT_TRUE(out);
    const auto& s = out->spectrum;
    ASSERT_EQ(s.mag.size(), 41u);
    EXPECT_EQ(s.fundamentalBin, 2);
    for (auto [h, a, ph] : parts) {
      const std::size_t bin = size_t(2 * h);
      EXPECT_NEAR(s.freq[bin], 50.0 * h, 1e-3);
      EXPECT_NEAR(s.mag[bin], a / std::sqrt(2.0), 2e-3 * 50) << h;
      EXPECT_NEAR(WrapPhase(s.phase[bin] - ph), 0.0, 2e-3) << h;
    }
    float peak = 0;
    for (float v : rec.y) peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(s.peak, peak);
  }
  EXPECT_TRUE(rm.messages.empty());

  // 10 cycles asked of a 4-cycle record: warning, and still lastHarmonic x cycles + 1 bins.
  RecordingMessenger rm2;
  ScopedMessenger scope(rm2);
  auto shortRec = Harmonics(50, parts, 1e-4, 800);
  p.cycles = 10;
  auto out = DFTWave(shortRec.View(), p);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->spectrum.mag.size(), 201u);
  ASSERT_EQ(rm2.messages.size(), 1u);
  EXPECT_EQ(rm2.messages[0].text, "There may be too few points to do the DFT.  Calculation will continue.");
  EXPECT_EQ(rm2.messages[0].caption, "VESK Warning");
}

TEST(Fourier, DftAutomaticFundamentalAndSlidingRefusal) {
  // One period counted in whole samples: good to a tenth of a hertz or two.
  for (double f : {50.0, 60.0, 47.3}) {
    auto rec = Harmonics(f, {{1, 1.0, 0.2}, {3, 0.2, 0.0}}, 1e-4, 3000);
    EXPECT_NEAR(EstimateFundamental(rec.y, 1e-4), f, 0.15) << f;
    DFTParams p;
    p.autoFundamental = 1;
    auto out = DFTWave(rec.View(), p);
    ASSERT_TRUE(out);
    EXPECT_NEAR(out->fundamental, f, 0.15);
    EXPECT_FLOAT_EQ(out->fundamental, EstimateFundamental(rec.y, 1e-4));
    EXPECT_NEAR(out->spectrum.mag[1], 1 / std::sqrt(2.0), 0.02);
  }
  EXPECT_FLOAT_EQ(EstimateFundamental(std::vector<float>(100, 1.0f), 1e-4), 60.0f);  // no sign change

  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  DFTParams p;
  p.dftType = 1;
  p.step = 0;
  EXPECT_FALSE(DFTWave(Harmonics(60, {{1, 1, 0}}, 1e-3, 100).View(), p));
  EXPECT_EQ(rm.Texts(), (std::vector<std::string>{
                            "Invalid sliding DFT step size.",
                            "Sliding DFT not supported yet in this version of VESK.  Use the FFT."}));
}

TEST(Fourier, IdftRebuildsTheSignal) {
  // A DC bin alone gives a constant.
  std::vector<float> f = {0, 60, 120}, a = {1, 0, 0}, ph = {0, 0, 0};
  auto dc = IDFTSpectrum(f, a, ph, 1, IDFTParams{});
  ASSERT_TRUE(dc);
  ASSERT_EQ(dc->y.size(), 256u);  // 2 cycles at 128 points per cycle
  for (float v : dc->y) EXPECT_NEAR(v, 1.0, 1e-6);
  auto dcOnly =
      IDFTSpectrum(std::vector<float>{0}, std::vector<float>{1}, std::vector<float>{0}, -1, IDFTParams{});
  ASSERT_TRUE(dcOnly);
  ASSERT_FALSE(dcOnly->y.empty());
  for (float v : dcOnly->y) EXPECT_NEAR(v, 1.0, 1e-6);

  // FFT then IDFT (cosine series) returns the record.
  auto rec = Harmonics(60, {{1, 10.0, 0.4}, {3, 2.0, -1.0}}, 1.0 / 7680, 300);
  FFTParams fp;
  auto spec = FFTWave(rec.View(), fp);
  ASSERT_TRUE(spec);
  IDFTParams ip;
  ip.cycles = 1;
  ip.series = 0;
  const auto& s = spec->spectrum;
  auto back = IDFTSpectrum(s.freq, s.mag, s.phase, s.fundamentalBin, ip);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->y.size(), 128u);
  for (std::size_t k = 0; k < back->y.size(); ++k) {
    EXPECT_NEAR(back->x[k], k / 7680.0, 1e-9);
    EXPECT_NEAR(back->y[k], rec.y[k], 1e-3) << k;
  }
  // The sine series of the same bins is shifted by a quarter period of each harmonic.
  ip.series = 1;
  auto sine = IDFTSpectrum(std::vector<float>{0, 60}, std::vector<float>{0, float(1 / std::sqrt(2.0))},
                           std::vector<float>{0, 0}, 1, ip);
  ASSERT_TRUE(sine);
  for (std::size_t k = 0; k < sine->y.size(); ++k)
    EXPECT_NEAR(sine->y[k], std::sin(2 * kPi * 60 * sine->x[k]), 1e-5);
}

}  // namespace
}  // namespace vesk::calc
