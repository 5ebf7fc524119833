// The calculator's FFT against the DFT summed directly.
#include "vesk32/calc/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace vesk::calc {
namespace {

using Complex = std::complex<double>;

// All bins of x summed directly: sum x[k] e^(sign 2 pi j b k / n), each angle taken from a
// table of the n roots of unity (b k reduced mod n).
template <class T>
std::vector<Complex> DirectDFT(const std::vector<T>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<Complex> roots(n), bins(n);
  for (std::size_t m = 0; m < n; ++m)
    roots[m] = std::polar(1.0, sign * 2 * std::numbers::pi * double(m) / double(n));
  for (std::size_t b = 0; b < n; ++b)
    for (std::size_t k = 0, m = 0; k < n; ++k, m = (m + b) % n) bins[b] += x[k] * roots[m];
  return bins;
}

std::vector<double> Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = u(rng);
  return v;
}

// Sizes of every kind FFTW plans differently: tiny, powers of two, odd, prime, composite.
constexpr std::size_t kSizes[] = {1, 2, 3, 8, 12, 97, 128, 1000, 4096};

// Every bin agrees with the direct sum to double rounding, whether the arrays lie as the plans
// want them (transformed where they lie) or one value off (copied): the same bits either way.
TEST(FFT, RealTransformMatchesTheDirectSum) {
  for (std::size_t n : kSizes) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const auto x = Noise(n, unsigned(n));
    const RealFFT fft(n);
    ASSERT_EQ(fft.Bins(), n / 2 + 1);
    FFTVector<double> in(x.begin(), x.end());
    FFTVector<Complex> out(fft.Bins());
    fft.Run(in, out);
    std::vector<double> shiftedIn(n + 1);
    std::copy(x.begin(), x.end(), shiftedIn.begin() + 1);
    std::vector<Complex> shiftedOut(fft.Bins() + 1);
    fft.Run(std::span<const double>(shiftedIn).subspan(1), std::span<Complex>(shiftedOut).subspan(1));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), x.begin())) << "the input was changed";
    const auto want = DirectDFT(x, -1);
    const double tol = 1e-14 * double(n) + 1e-15;
    for (std::size_t b = 0; b < fft.Bins(); ++b) {
      EXPECT_LT(std::abs(out[b] - want[b]), tol) << "bin " << b;
      EXPECT_EQ(shiftedOut[b + 1], out[b]) << "bin " << b;
    }
  }
}

// Forward bins match the direct sum; the inverse brings back n times the points.
TEST(FFT, ComplexTransformsMatchTheDirectSumAndInvert) {
  for (std::size_t n : kSizes) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const auto re = Noise(n, unsigned(n)), im = Noise(n, unsigned(n + 1));
    std::vector<Complex> z(n);
    for (std::size_t k = 0; k < n; ++k) z[k] = {re[k], im[k]};
    FFTVector<Complex> forward(z.begin(), z.end());
    ComplexFFT(forward, false);
    std::vector<Complex> shifted(n + 1);
    std::copy(z.begin(), z.end(), shifted.begin() + 1);
    ComplexFFT(std::span<Complex>(shifted).subspan(1), false);
    const auto want = DirectDFT(z, -1);
    const double tol = 1e-14 * double(n) + 1e-15;
    for (std::size_t b = 0; b < n; ++b) {
      EXPECT_LT(std::abs(forward[b] - want[b]), tol) << "bin " << b;
      EXPECT_EQ(shifted[b + 1], forward[b]) << "bin " << b;
    }
    FFTVector<Complex> back = forward;
    ComplexFFT(back, true);
    for (std::size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(back[k] / double(n) - z[k]), tol) << "point " << k;
  }
}

// Threads that plan and run transforms of new sizes at the same time get the same bins as one
// thread alone.
TEST(FFT, ThreadsPlanAndRunTogether) {
  constexpr std::size_t kThreads = 4;
  const std::size_t sizes[kThreads] = {4100, 4102, 4104, 4106};  // planned by no other test
  std::vector<std::vector<Complex>> got(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t s = 0; s < kThreads; ++s) {
        const std::size_t n = sizes[(t + s) % kThreads];
        const auto x = Noise(n, unsigned(n));
        std::vector<Complex> out(n / 2 + 1);
        RealFFT(n).Run(x, out);
        if (n == sizes[t]) got[t] = out;
      }
    });
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    const auto x = Noise(sizes[t], unsigned(sizes[t]));
    std::vector<Complex> alone(sizes[t] / 2 + 1);
    RealFFT(sizes[t]).Run(x, alone);
    EXPECT_EQ(got[t], alone) << "n " << sizes[t];
  }
}

}  // namespace
}  // namespace vesk::calc
