#pragma once
// The calculator's one FFT: double precision through FFTW. Plans are made by estimate the first
// time a size is used and kept for the run; any thread may call these.
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

struct fftw_plan_s;  // FFTW's plan, kept out of the callers' includes

namespace vesk::calc {

// Memory aligned as FFTW's vector code wants it (and as the kept plans were made for).
void* FFTAllocate(std::size_t bytes);
void FFTRelease(void* p);

template <class T>
struct FFTAllocator {
  using value_type = T;
  FFTAllocator() = default;
  template <class U>
  FFTAllocator(const FFTAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(FFTAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) { FFTRelease(p); }
  template <class U>
  bool operator==(const FFTAllocator<U>&) const {
    return true;
  }
};

// Arrays that the transforms work on where they lie; other arrays are copied in and out.
template <class T>
using FFTVector = std::vector<T, FFTAllocator<T>>;

// The forward transform (e^-j, unscaled) of n real points into their n/2 + 1 bins. Its plan is
// looked up once, here, so a transform run many times costs only the transform.
class RealFFT {
 public:
  explicit RealFFT(std::size_t n);
  std::size_t Points() const { return n_; }
  std::size_t Bins() const { return n_ / 2 + 1; }
  // Transforms Points() values of `in` (left as they were) into the first Bins() values of `out`.
  void Run(std::span<const double> in, std::span<std::complex<double>> out) const;

 private:
  std::size_t n_;
  fftw_plan_s* plan_;  // kept for the run by the plan store
};

// In-place transform of z.size() complex points, unscaled: forward e^-j, inverse e^+j.
void ComplexFFT(std::span<std::complex<double>> z, bool inverse);

}  // namespace vesk::calc
