// Filters, correlation, transfer/coherence and sampling grids on analytic signals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/SignalOps.h"

namespace vesk::calc {
namespace {

constexpr double kPi = std::numbers::pi;

// Returns float samples of amp·sin(2π·f·i·dt + phase) for i = 0..n-1; at 5 Hz and dt = 1e-4 one
// period is 2000 samples.
std::vector<float> Tone(double f, double amp, double phase, double dt, std::size_t n) {
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = float(amp * std::sin(2 * kPi * f * double(i) * dt + phase));
  return y;
}

// Amplitude and phase of the f component in the middle of the record (away from the ends).
std::pair<double, double> Measure(const std::vector<float>& y, double f, double dt) {
  // Uses only the middle half of the record, samples n/4 to 3n/4 (5000 to 14999 for n = 20000), so
  // any transient at either end of the record stays out of the result.
  const std::size_t n = y.size(), from = n / 4, to = 3 * n / 4;
  double s = 0, c = 0;
  for (std::size_t i = from; i < to; ++i) {
    s += y[i] * std::sin(2 * kPi * f * double(i) * dt);
    c += y[i] * std::cos(2 * kPi * f * double(i) * dt);
  }
  // For y = A·sin(ωt + φ) the sums give s ≈ A·N/2·cos φ and c ≈ A·N/2·sin φ. Scaling by 2/N
  // therefore returns A, and atan2(c, s) returns φ.
  const double k = 2.0 / double(to - from);
  return {std::hypot(s, c) * k, std::atan2(c, s)};
}

TEST(Filters, ZeroPhaseResponses) {
  const double dt = 1e-4;
  // At dt = 1e-4, 20000 samples give 10000 periods of a 5 Hz tone and enough of a 600 Hz tone for
  // Measure to resolve it.
  const std::size_t n = 20000;  // 2 s
  struct Case {
    const char* what;
    FilterParams params;
    double freq;
    double gain;  // expected |H|^2 of the zero-phase filter
    double tol;
  };
  auto lp = [](double f1, int sections) {
    FilterParams p;
    p.type = kFilterLowPass;
    p.f1 = f1;
    p.sections = sections;
    return p;
  };
  auto typed = [](int type, double f1, double f2) {
    FilterParams p;
    p.type = type;
    p.f1 = f1;
    p.f2 = f2;
    return p;
  };
  // The low pass cuts at 60 Hz with 3 sections, and the band filters span 50 to 500 Hz. Tolerances
  // are looser where the test tone is near a band edge.
  const Case cases[] = {
      {"low pass keeps 5 Hz", lp(60, 3), 5, 1.0, 1e-3},
      {"low pass removes 600 Hz", lp(60, 3), 600, 0.0, 1e-4},
      {"low pass halves power at the cut-off", lp(60, 3), 60, 0.5, 0.02},
      {"high pass removes 5 Hz", typed(kFilterHighPass, 60, 0), 5, 0.0, 1e-4},
      {"high pass keeps 600 Hz", typed(kFilterHighPass, 60, 0), 600, 1.0, 1e-3},
      {"band pass keeps the band", typed(kFilterBandPass, 50, 500), 150, 1.0, 0.03},
      {"band pass removes below", typed(kFilterBandPass, 50, 500), 5, 0.0, 1e-3},
      {"band pass removes above", typed(kFilterBandPass, 50, 500), 3000, 0.0, 1e-3},
      {"band reject removes the band", typed(kFilterBandReject, 50, 500), 150, 0.0, 0.02},
      {"band reject keeps below", typed(kFilterBandReject, 50, 500), 5, 1.0, 1e-3},
      {"band reject keeps above", typed(kFilterBandReject, 50, 500), 3000, 1.0, 1e-3},
  };
  for (const auto& c : cases) {
    auto in = Tone(c.freq, 1.0, 0.7, dt, n);
    auto out = FilterSamples(in, dt, c.params);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), n);
    auto [amp, phase] = Measure(*out, c.freq, dt);
    EXPECT_NEAR(amp, c.gain, c.tol) << c.what;
    // Phase is checked only where the output has real amplitude; 0.7 is the input phase, and
    // std::remainder wraps the difference into [-π, π].
    if (c.gain > 0.4) {
      EXPECT_NEAR(std::remainder(phase - 0.7, 2 * kPi), 0.0, 2e-3) << c.what << " (zero phase)";
    }
  }
}

TEST(Filters, SectionsAreTheButterworthPoles) {
  // Each section's gain at DC is 1 for the low pass and at Nyquist 1 for the high pass.
  for (bool high : {false, true}) {
    for (const auto& s : DesignButterworth(high, 120, 1e-4, 4)) {
      // For a section a(1 ± 2z⁻¹ + z⁻²)/(1 + b·z⁻¹ + c·z⁻²), z⁻¹ equals z at z = ±1. The numerator
      // is 4a in both cases, so a = (1 + b ± 1·b... + c)/4 must hold, i.e. 4a equals the
      // denominator for unit gain.
      const double z = high ? -1.0 : 1.0;  // evaluate H(z) at z = 1 (DC) or -1 (Nyquist)
      const double num = s.a * (1 + (high ? -2.0 : 2.0) * z + 1);
      const double den = 1 + s.b * z + s.c;
      EXPECT_NEAR(num / den, 1.0, 1e-4);  // single-precision coefficients
    }
  }
  // Zero sections give no sections at all.
  EXPECT_TRUE(DesignButterworth(false, 120, 1e-4, 0).empty());
}

TEST(Correlation, LagZeroAndLengths) {
  const double dt = 1e-3;
  std::vector<float> y = {1, 3, -2, 4, 0.5f, -1};
  const double h = dt;
  auto r = AutoCorrelate(y, h);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), y.size());
  double trap = 0;
  // The trapezoid weights the first and last samples by one half; here the sum is 0.5 + 9 + 4 + 16
  // + 0.25 + 0.5 = 30.25, so lag 0 is 0.03025.
  for (std::size_t k = 0; k < y.size(); ++k) trap += (k == 0 || k + 1 == y.size() ? 0.5 : 1.0) * y[k] * y[k];
  EXPECT_NEAR((*r)[0], h * trap, 1e-9);
  // Lag n-1 is the product of the two ends, counted half.
  EXPECT_NEAR((*r)[5], h * 0.5 * 1 * -1, 1e-9);

  auto x = CrossCorrelate(y, y, h);
  ASSERT_TRUE(x);
  // The result holds lags -(n-1) to n-1, so index n-1+L holds lag L.
  ASSERT_EQ(x->size(), 2 * y.size() - 1);
  EXPECT_NEAR((*x)[y.size() - 1], (*r)[0], 1e-9);  // middle = lag 0
  for (std::size_t L = 1; L < y.size(); ++L) {
    EXPECT_NEAR((*x)[y.size() - 1 + L], (*r)[L], 1e-9);  // positive lags equal the auto correlation
  }

  // A delayed copy peaks at its delay.
  std::vector<float> a(200, 0.0f), b(200, 0.0f);
  a[50] = 1;
  b[80] = 1;
  auto d = CrossCorrelate(a, b, 1.0);
  ASSERT_TRUE(d);
  // With a[k]·b[k+lag], the impulses at 50 and 80 meet at lag 30, which is index 199 + 30.
  EXPECT_EQ(std::max_element(d->begin(), d->end()) - d->begin(), 199 + 30);

  WaveSamples w{std::vector<float>{}, {}, {}};
  std::vector<float> tx = {2.0f, 2.5f, 3.0f, 3.5f}, ty = {0, 0, 0, 0};
  WaveSamples ws{tx, {}, ty};
  // Four times 0.5 apart give 2·4 - 1 = 7 lags from -3·0.5 to 3·0.5; the step is that spacing, and
  // an empty time record gives no lags.
  EXPECT_EQ(CrossCorrelationLags(ws), (std::vector<double>{-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5}));
  EXPECT_DOUBLE_EQ(CorrelationStep(ws), 0.5);
  EXPECT_TRUE(CrossCorrelationLags(w).empty());
}

// The trapezoidal sums written out, one lag at a time.
std::vector<double> DirectCorrelation(const std::vector<float>& a, const std::vector<float>& b, long from,
                                      long to, double h) {
  const long n = long(a.size());
  std::vector<double> r;
  for (long lag = from; lag <= to; ++lag) {
    // A product outside b counts as zero, so a shorter or longer b needs no padding.
    auto w = [&](long k) {
      const long j = k + lag;
      return j >= 0 && j < long(b.size()) ? double(a[size_t(k)]) * b[size_t(j)] : 0.0;
    };
    // The ends are weighted by a's length, so both ends are sample 0 when n = 1.
    double sum = (w(0) + w(n - 1)) / 2;
    for (long k = 1; k < n - 1; ++k) sum += w(k);
    r.push_back(h * sum);
  }
  return r;
}

TEST(Correlation, MatchesTheDirectSums) {
  // A fixed seed keeps the noise, and hence the expected sums, the same on every run.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  auto signal = [&](std::size_t n, double f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
      v[i] = float(3 * std::sin(2 * kPi * f * double(i) / 97)) + noise(rng) + 0.5f;
    return v;
  };
  const auto a = signal(301, 3), same = signal(301, 5), shorter = signal(180, 5), longer = signal(700, 5);
  struct Case {
    const char* what;
    const std::vector<float>* b;  // null: auto correlation
  };
  const Case cases[] = {{"auto", nullptr},
                        {"cross", &same},
                        {"cross, shorter second", &shorter},
                        {"cross, longer second", &longer}};
  const double h = 0.25;
  for (const auto& c : cases) {
    const long n = long(a.size());
    auto r = c.b ? CrossCorrelate(a, *c.b, h) : AutoCorrelate(a, h);
    ASSERT_TRUE(r) << c.what;
    const auto expected =
        c.b ? DirectCorrelation(a, *c.b, 1 - n, n - 1, h) : DirectCorrelation(a, a, 0, n - 1, h);
    ASSERT_EQ(r->size(), expected.size()) << c.what;
    double peak = 0;
    for (double v : expected) peak = std::max(peak, std::fabs(v));
    // Each entry may be off by 1e-6 of the largest value plus 1e-6 of itself, so lags near zero
    // are judged against the peak.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR((*r)[i], expected[i], 1e-6 * peak + 1e-6 * std::fabs(expected[i]))
          << c.what << ", lag #" << i;
  }
  // One sample is both ends: (w0 + w0) / 2.
  auto one = CrossCorrelate(std::vector<float>{2}, std::vector<float>{3}, 1.0);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  // The single product 2·3 = 6, averaged with itself and times h = 1, gives 6.
  EXPECT_NEAR((*one)[0], 6.0, 1e-9);
}

TEST(Correlation, CancelStopsALongRun) {
  RecordingMessenger rm;
  // The recording messenger cancels once progress reaches 1000, well before 30000 lags are done.
  rm.cancelAtPosition = 1000;
  ScopedMessenger scope(rm);
  std::vector<float> y(30000, 1.0f);
  EXPECT_FALSE(AutoCorrelate(y, 1.0));
  // A cancelled run still reports exactly one progress begin and one progress end.
  EXPECT_EQ(rm.progressBegins, 1);
  EXPECT_EQ(rm.progressEnds, 1);
}

TEST(Correlation, TransferAndCoherenceScaleWithTheSecondSignal) {
  const double dt = 1.0 / 5000;
  const std::size_t n = 1000;
  auto a = Tone(180, 1.0, 0.0, dt, n), a2 = a;
  // A 420 Hz tone at 0.3 amplitude is added so that the spectra hold more than one line.
  auto noise = Tone(420, 0.3, 1.0, dt, n);
  for (std::size_t i = 0; i < n; ++i) a[i] += noise[i];
  std::vector<float> b2(n);
  for (std::size_t i = 0; i < n; ++i) b2[i] = 2 * a[i];
  auto h1 = TransferFunction(a, a, dt), h2 = TransferFunction(a, b2, dt);
  auto c1 = CoherenceFunction(a, a, dt), c2 = CoherenceFunction(a, b2, dt);
  ASSERT_TRUE(h1 && h2 && c1 && c2);
  ASSERT_EQ(h1->freq.size(), 121u);
  EXPECT_FLOAT_EQ(h1->freq.back(), 1200.0f);
  for (std::size_t m = 0; m < 121; ++m) {
    EXPECT_NEAR(h2->mag[m], h1->mag[m] / 2, 1e-4 * (1 + h1->mag[m])) << m;  // H = Saa/Sab halves
    EXPECT_NEAR(h2->phase[m], h1->phase[m], 1e-3) << m;
    EXPECT_NEAR(c2->mag[m], c1->mag[m], 1e-4 * (1 + c1->mag[m])) << m;  // coherence unchanged
  }
}

TEST(Sampling, Grids) {
  const std::vector<double> x = {0.0, 0.5, 1.0, 1.5, 2.0};
  struct Case {
    const char* what;
    std::optional<SampleGrid> grid;
    double first, step;
    std::size_t count;
  };
  const Case cases[] = {
      {"index step", GridByIndexStep(x, 1, 3, 0.25), 0.5, 0.25, 5},
      {"index count", GridByIndexCount(x, 0, 4, 3), 0.0, 1.0, 3},
      {"first not below last uses the two samples ending at last", GridByIndexCount(x, 3, 3, 2), 1.0, 0.5, 2},
      {"last beyond the record", GridByIndexStep(x, 0, 99, 1.0), 0.0, 1.0, 3},
      {"value step", GridByValueStep(-1, 3, 0.5), -1, 0.5, 9},
      {"value count", GridByValueCount(0, 1, 5), 0, 0.25, 5},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.grid) << c.what;
    EXPECT_DOUBLE_EQ(c.grid->first, c.first) << c.what;
    EXPECT_DOUBLE_EQ(c.grid->step, c.step) << c.what;
    EXPECT_EQ(c.grid->count, c.count) << c.what;
  }
  // Grids are refused for a zero step, a single point, 1e15 points, and a record with one X value.
  EXPECT_FALSE(GridByValueStep(0, 1, 0));
  EXPECT_FALSE(GridByValueCount(0, 1, 1));
  EXPECT_FALSE(GridByValueStep(0, 1e6, 1e-9));  // would exhaust memory
  EXPECT_FALSE(GridByIndexStep(std::vector<double>{1.0}, 0, 0, 1.0));

  // Values beyond the range are 0; exact source X values keep their samples; the last grid point
  // of a count grid is the last sample even when the step does not add up exactly.
  const std::vector<float> y = {10, 20, 30, 40, 50};
  auto g = *GridByValueStep(-1, 3, 0.5);
  std::vector<float> out(g.count);
  ResampleLinear(x, y, g, out);
  // Grid points -1, -0.5, 2.5 and 3 lie outside 0..2 and get 0; 0 to 2 hit source X values and
  // copy y.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 10, 20, 30, 40, 50, 0, 0}));
  auto g3 = *GridByIndexCount(x, 0, 4, 7);
  std::vector<float> out3(g3.count);
  ResampleLinear(x, y, g3, out3);
  // Seven points over 0..2 step by 1/3. The point at 1/3 lies two thirds of the way from 10 to 20,
  // giving 10 + 40/6.
  EXPECT_NEAR(out3[1], 10 + 40.0 / 6, 1e-5);
  EXPECT_FLOAT_EQ(out3.back(), 50.0f);
}

}  // namespace
}  // namespace vesk::calc
