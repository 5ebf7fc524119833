#include "vesk32/calc/FFT.h"

#include <fftw3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace vesk::calc {

void* FFTAllocate(std::size_t bytes) {
  void* p = fftw_malloc(bytes);
  if (!p && bytes > 0) throw std::bad_alloc();
  return p;
}

void FFTRelease(void* p) {
  fftw_free(p);
}

namespace {

enum class Kind { Real, Forward, Inverse };

struct Plan {
  fftw_plan plan = nullptr;
  Plan() = default;
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan() {
    if (plan) fftw_destroy_plan(plan);
  }
};

// The plan of a transform, made on first use. FFTW's planner must not run on two threads at once;
// running a plan on new arrays may. By estimate: measuring would freeze the first transform of a
// large size for seconds to gain a fraction of a millisecond. Real transforms are planned out of
// place (their input is then kept), complex ones in place, on arrays aligned as FFTVector's.
fftw_plan PlanFor(Kind kind, std::ptrdiff_t n) {
  static std::mutex mutex;
  static std::map<std::pair<Kind, std::ptrdiff_t>, Plan> plans;
  std::lock_guard lock(mutex);
  Plan& p = plans[{kind, n}];
  if (p.plan) return p.plan;
  const fftw_iodim64 dim{n, 1, 1};  // n points, contiguous
  const auto points = std::size_t(n);
  if (kind == Kind::Real) {
    FFTVector<double> in(points);
    FFTVector<std::complex<double>> out(points / 2 + 1);
    p.plan = fftw_plan_guru64_dft_r2c(1, &dim, 0, nullptr, in.data(),
                                      reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
  } else {
    FFTVector<std::complex<double>> z(points);
    auto* data = reinterpret_cast<fftw_complex*>(z.data());
    p.plan = fftw_plan_guru64_dft(1, &dim, 0, nullptr, data, data,
                                  kind == Kind::Inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
  }
  return p.plan;
}

// An array lies as the plans' arrays did (FFTW runs a plan only on arrays aligned as its own).
bool Aligned(const void* p) {
  return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p))) == 0;
}

}  // namespace

RealFFT::RealFFT(std::size_t n) : n_(n), plan_(n > 0 ? PlanFor(Kind::Real, std::ptrdiff_t(n)) : nullptr) {}

void RealFFT::Run(std::span<const double> in, std::span<std::complex<double>> out) const {
  if (!plan_ || in.size() < n_ || out.size() < Bins()) return;
  if (Aligned(in.data()) && Aligned(out.data())) {
    // The plan keeps its input: FFTW's interface only lacks the const.
    fftw_execute_dft_r2c(plan_, const_cast<double*>(in.data()), reinterpret_cast<fftw_complex*>(out.data()));
    return;
  }
  FFTVector<double> a(in.begin(), in.begin() + std::ptrdiff_t(n_));
  FFTVector<std::complex<double>> b(Bins());
  fftw_execute_dft_r2c(plan_, a.data(), reinterpret_cast<fftw_complex*>(b.data()));
  std::copy(b.begin(), b.end(), out.begin());
}

void ComplexFFT(std::span<std::complex<double>> z, bool inverse) {
  if (z.size() < 2) return;
  const fftw_plan plan = PlanFor(inverse ? Kind::Inverse : Kind::Forward, std::ptrdiff_t(z.size()));
  if (Aligned(z.data())) {
    fftw_execute_dft(plan, reinterpret_cast<fftw_complex*>(z.data()),
                     reinterpret_cast<fftw_complex*>(z.data()));
    return;
  }
  FFTVector<std::complex<double>> a(z.begin(), z.end());
  fftw_execute_dft(plan, reinterpret_cast<fftw_complex*>(a.data()),
                   reinterpret_cast<fftw_complex*>(a.data()));
  std::copy(a.begin(), a.end(), z.begin());
}

}  // namespace vesk::calc
