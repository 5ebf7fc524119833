#include "vesk32/calc/Fourier.h"

#include <fftw3.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VESK_CALC_X86 1
#else
#define VESK_CALC_X86 0
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "vesk32/calc/SignalOps.h"
#include "vesk32/calc/WorkProgress.h"
#include "base/Messenger.h"

// The wide loops fuse a multiply and an add only where the portable loops call std::fma, so that
// every path gives the same bits; their targets have FMA, and GCC would otherwise fuse other
// multiplies and adds too (only those loops carry the option: a file-wide one would keep GCC
// from inlining across the file).
#if defined(__clang__)
#pragma clang fp contract(off)
#define VESK_AVX512 __attribute__((target("avx512f")))
#define VESK_AVX2 __attribute__((target("avx2,fma")))
#else
#define VESK_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#define VESK_AVX2 __attribute__((target("avx2,fma"), optimize("fp-contract=off")))
#endif

namespace vesk::calc {
namespace {

constexpr float kSqrt2f = 1.4142135f;

// ---- FFTW plans, made once per size and kept for the run ----------------------------------

struct Plan {
  int n = 0;
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  // Buffers for a transform of `points` real points: as many floats in, points/2 + 1 values out.
  void Allocate(int points) {
    n = points;
    in = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
  }
  ~Plan() {
    if (plan) fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
};

std::mutex& PlanMutex() {
  static std::mutex m;
  return m;
}

// The longest the plans of one transform may be measured for (seconds), and how many measured plans
// of it may compete.
constexpr double kPlanSeconds = 3.0;
constexpr std::size_t kPlanCandidates = 3;

// Where measured plans are kept between runs (empty: nowhere). Guarded by PlanMutex().
std::filesystem::path& PlanFile() {
  static std::filesystem::path file;
  return file;
}

// FFTW's accumulated plan knowledge ("wisdom") as text.
std::string WisdomText() {
  char* text = fftwf_export_wisdom_to_string();
  std::string copy = text ? text : "";
  std::free(text);
  return copy;
}

// Rewrites the plan file with everything known now: written beside it and renamed over it, so
// that another copy of the program reading it meanwhile sees the old or the new file whole. A plan
// file that cannot be written only costs the next run its measuring again.
void SavePlans() {
  const std::filesystem::path& file = PlanFile();
  if (file.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  auto temp = file;
  temp += ".new";
  temp += std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WisdomText();
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

// Seconds of one run of each plan, in turn; each plan's median of the rounds.
std::vector<double> MedianRunTimes(const std::vector<fftwf_plan>& plans, int rounds) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> runs(plans.size());
  for (int r = 0; r < rounds; ++r)
    for (std::size_t c = 0; c < plans.size(); ++c) {
      const auto t0 = Clock::now();
      fftwf_execute(plans[c]);
      runs[c].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
  std::vector<double> medians;
  for (auto& v : runs) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    medians.push_back(v[v.size() / 2]);
  }
  return medians;
}

// The plan of p's transform (n real points, p's buffers): make(flags) plans it. Called with
// PlanMutex() held.
//
// Measuring pays off from moderate sizes on (at 2^16 its plan runs about 1.5x faster than an
// estimated one); small plans are chosen by estimate. Measuring time grows fast with the size (on
// a 2 GHz server core 1-2 s at 2^16, 25 s at 2^20, minutes beyond) and the user waits for it, so
// it is bounded: past the limit FFTW keeps the best plan found so far.
//
// FFTW's measuring times each candidate step once or a few times; on a busy machine those timings
// are noisy and its pick differs from run to run (one 2^15-point complex transform ran in 145 to
// 230 us depending on the pick). So while the time allows, further plans are measured afresh (what
// FFTW has learnt is set aside first: it would hand back the same pick), and the plan that runs
// fastest when all are timed in turn is kept. What FFTW learnt of the kept plan is added to what it
// knew before and saved to the plan file, if any: a transform read from there is not measured again.
//
// Out-of-place plans keep their input by default, so a record's own samples can be transformed
// where they lie (no flag added: a plan then matches any other plan of the same transform).
template <class Make>
fftwf_plan PlanOf(const Plan& p, Make make) {
  if (p.n < 4096) return make(FFTW_ESTIMATE);
  if (fftwf_plan known = make(FFTW_MEASURE | FFTW_WISDOM_ONLY)) return known;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const std::string before = WisdomText();
  std::vector<fftwf_plan> plans;
  std::vector<std::string> learnt;
  while (plans.size() < kPlanCandidates) {
    // A plan cut short by the bound still competes: FFTW hands back the best it found by then.
    const double left = kPlanSeconds - elapsed();
    if (!plans.empty() && left < kPlanSeconds / 10) break;
    fftwf_forget_wisdom();
    fftwf_set_timelimit(left);
    fftwf_plan plan = make(FFTW_MEASURE);
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
    if (!plan) break;
    plans.push_back(plan);
    learnt.push_back(WisdomText());
  }
  std::size_t best = 0;
  if (plans.size() > 1) {
    std::fill_n(p.in, p.n, 0.0f);
    const auto times = MedianRunTimes(plans, 15);
    best = std::size_t(std::min_element(times.begin(), times.end()) - times.begin());
    for (std::size_t c = 0; c < plans.size(); ++c)
      if (c != best) fftwf_destroy_plan(plans[c]);
  }
  fftwf_forget_wisdom();
  fftwf_import_wisdom_from_string(before.c_str());
  if (!plans.empty()) fftwf_import_wisdom_from_string(learnt[best].c_str());
  SavePlans();
  return plans.empty() ? make(FFTW_ESTIMATE) : plans[best];
}

}  // namespace

bool KeepPlansIn(const std::filesystem::path& file) {
  std::lock_guard lock(PlanMutex());
  PlanFile() = file;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? fftwf_import_wisdom_from_string(text.c_str()) != 0 : false;
}

namespace {

Plan& PlanFor(int n) {
  static std::map<int, std::unique_ptr<Plan>> plans;
  std::lock_guard lock(PlanMutex());
  auto& slot = plans[n];
  if (!slot) {
    auto p = std::make_unique<Plan>();
    p->Allocate(n);
    p->plan = PlanOf(*p, [&](unsigned flags) { return fftwf_plan_dft_r2c_1d(n, p->in, p->out, flags); });
    slot = std::move(p);
  }
  return *slot;
}

// A real transform of n points as a complex transform of n/2 points (the even samples as real
// parts, the odd ones as imaginary parts) plus a split of its output into the real transform's
// bins. FFTW's own real-input plans do that split in their last stage, in 4-lane code; here
// it runs inside the bin loop. The split's twiddle factors W^k = e^(-2 pi j k / n) come from two
// small tables, W^k = W^(hi B) W^lo with k = hi B + lo.
//
// `in` holds the n samples, read as n/2 complex values; `out` n/2 + 1 values: the transform, then
// a copy of its first.
struct HalfPlan : Plan {
  int h = 0, loBits = 0;
  std::vector<float> hiRe, hiIm;  // W^(hi B), hi < ceil(h / B)
  std::vector<float> loRe, loIm;  // W^lo, lo < B
};

HalfPlan& HalfPlanFor(int n) {
  static std::map<int, std::unique_ptr<HalfPlan>> plans;
  std::lock_guard lock(PlanMutex());
  auto& slot = plans[n];
  if (!slot) {
    auto p = std::make_unique<HalfPlan>();
    p->Allocate(n);  // out: the h transform values and a copy of the first
    p->h = n / 2;
    p->plan = PlanOf(*p, [&](unsigned flags) {
      return fftwf_plan_dft_1d(p->h, reinterpret_cast<fftwf_complex*>(p->in), p->out, FFTW_FORWARD, flags);
    });
    // B = 2^loBits about the square root of h, at least 16 (a vector of bins then shares its hi).
    int bits = 0;
    while ((1 << bits) < p->h) ++bits;
    p->loBits = std::max(4, (bits + 1) / 2);
    const int B = 1 << p->loBits, hiCount = (p->h + B - 1) / B;
    auto twiddle = [n](long k, float& re, float& im) {
      const double a = 2.0 * std::numbers::pi * double(k % n) / double(n);
      re = float(std::cos(a));
      im = float(-std::sin(a));
    };
    p->hiRe.resize(size_t(hiCount));
    p->hiIm.resize(size_t(hiCount));
    for (int i = 0; i < hiCount; ++i) twiddle(long(i) * B, p->hiRe[size_t(i)], p->hiIm[size_t(i)]);
    p->loRe.resize(size_t(B));
    p->loIm.resize(size_t(B));
    for (int i = 0; i < B; ++i) twiddle(i, p->loRe[size_t(i)], p->loIm[size_t(i)]);
    slot = std::move(p);
  }
  return *slot;
}

// Bin k of the real transform, doubled, from the half-size transform Z: with Z[k] = a + jb and
// Z[h-k] = c + jd (Z[h] being Z[0]), the even samples' transform is (a+c + j(b-d))/2, the odd
// samples' (b+d + j(c-a))/2, and X[k] = even + W^k odd. The vector loops do these operations in
// this order, lane by lane.
inline void SplitBin(float a, float b, float c, float d, float hr, float hi, float lr, float li, float& xr,
                     float& xi) {
  const float wr = std::fma(hr, lr, -(hi * li)), wi = std::fma(hr, li, hi * lr);
  const float er = a + c, ei = b - d, orr = b + d, oi = c - a;
  xr = er + std::fma(wr, orr, -(wi * oi));
  xi = ei + std::fma(wr, oi, wi * orr);
}

// Coefficients of atan(a) = a + a s (c0 s^7 + ... + c7), s = a^2 (Abramowitz and Stegun 4.4.49).
constexpr float kAtanC[8] = {0.0028662257f, -0.0161657367f, 0.0429096138f, -0.0752896400f,
                             0.1065626393f, -0.1420889944f, 0.1999355085f, -0.3333314528f};

// atan2 in float precision, branch-light so that the bin loops vectorise (polynomial of
// Abramowitz and Stegun 4.4.49, |error| <= 2e-8 on [0, 1]). Gives 0 for (0, 0).
inline float FastAtan2(float yv, float xv) {
  const float ax = std::fabs(xv), ay = std::fabs(yv);
  const float mx = std::max(ax, ay), mn = std::min(ax, ay);
  const float a = mn / (mx > 0.0f ? mx : 1.0f);  // no division guarded by a branch
  const float s = a * a, s2 = s * s, s4 = s2 * s2;
  const float* c = kAtanC;
  // Estrin's order (pairs, then pairs of pairs): a quarter of Horner's chain of dependent steps.
  const float q0 = std::fma(std::fma(c[0], s, c[1]), s2, std::fma(c[2], s, c[3]));
  const float q1 = std::fma(std::fma(c[4], s, c[5]), s2, std::fma(c[6], s, c[7]));
  float r = std::fma(q0, s4, q1);
  r = std::fma(r * s, a, a);
  r = ay > ax ? 1.57079637f - r : r;
  r = xv < 0.0f ? 3.14159274f - r : r;
  return yv < 0.0f ? -r : r;
}

// ---- wide kernels, chosen at run time ------------------------------------------------------
// The build targets the baseline instruction set; the loops that dominate a large single FFT
// besides the transform run 8 lanes wide where the processor has AVX2 (with FMA, as every such
// processor has), 16 where it has AVX-512. The same operations in the same order per lane as the
// portable loops, fused where they call std::fma, so every path gives the same bits.
constexpr std::size_t kMismatch = ~std::size_t(0);

int g_vectorBitsLimit = 512;  // LimitVectorWidth

#if VESK_CALC_X86
bool HasAvx2Fma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
bool HasAvx2() { return HasAvx2Fma() && g_vectorBitsLimit >= 256; }
bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && HasAvx2Fma();
  return has && g_vectorBitsLimit >= 512;
}
void SpectrumBinsAvx2(const float* X, int count, int first, float bw, float magScale, float* freq, float* mag,
                      float* phase);

// x[k] == float(fma(k, dtp, t0)) for k below count rounded down to 8: the index reached, or
// kMismatch at the first difference.
VESK_AVX2 std::size_t OwnSamplesAvx2(const float* x, double t0, double dtp, std::size_t count) {
  const __m256d base = _mm256_set1_pd(t0), step = _mm256_set1_pd(dtp), eight = _mm256_set1_pd(8.0);
  __m256d k0 = _mm256_setr_pd(0, 1, 2, 3), k1 = _mm256_setr_pd(4, 5, 6, 7);
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m128 lo = _mm256_cvtpd_ps(_mm256_fmadd_pd(k0, step, base));
    const __m128 hi = _mm256_cvtpd_ps(_mm256_fmadd_pd(k1, step, base));
    const __m256 grid = _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
    if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(x + k), grid, _CMP_NEQ_UQ)) != 0) return kMismatch;
    k0 = _mm256_add_pd(k0, eight);
    k1 = _mm256_add_pd(k1, eight);
  }
  return k;
}

// The sixteen-lane body of PeakAndRms over count rounded down to 16.
VESK_AVX2 int PeakAndRmsAvx2(const float* v, int count, float* pk, double* sq) {
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 p0 = _mm256_setzero_ps(), p1 = _mm256_setzero_ps();
  __m256d s[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m256 a = _mm256_loadu_ps(v + k), b = _mm256_loadu_ps(v + k + 8);
    p0 = _mm256_max_ps(_mm256_and_ps(a, absMask), p0);  // a NaN keeps the lane's peak, as std::max
    p1 = _mm256_max_ps(_mm256_and_ps(b, absMask), p1);
    const __m256d d[4] = {_mm256_cvtps_pd(_mm256_castps256_ps128(a)), _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)),
                          _mm256_cvtps_pd(_mm256_castps256_ps128(b)), _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1))};
    for (int l = 0; l < 4; ++l) s[l] = _mm256_add_pd(s[l], _mm256_mul_pd(d[l], d[l]));
  }
  _mm256_storeu_ps(pk, p0);
  _mm256_storeu_ps(pk + 8, p1);
  for (int l = 0; l < 4; ++l) _mm256_storeu_pd(sq + 4 * l, s[l]);
  return k;
}

// Real and imaginary parts of the eight complex values in lo, hi.
VESK_AVX2 __attribute__((always_inline)) inline void Deinterleave8(__m256 lo, __m256 hi, __m256& re, __m256& im) {
  re = _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8));
  im = _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8));
}

// Frequency, scaled magnitude and phase of bins first..first+count-1 (count a multiple of 8):
// the operations of FastAtan2, lane by lane. Up to four groups of eight bins go through each
// step together: each group's steps depend on one another, and one group alone leaves the
// processor waiting on them.
template <int G>
VESK_AVX2 __attribute__((always_inline)) inline void SpectrumBinGroupsAvx2(const float* X, int k, int first,
                                                                           __m256 bw, __m256 magScale, float* freq,
                                                                           float* mag, float* phase) {
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 signMask = _mm256_castsi256_ps(_mm256_set1_epi32(int(0x80000000u)));
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 halfPi = _mm256_set1_ps(1.57079637f), pi = _mm256_set1_ps(3.14159274f);
  __m256 re[G], im[G], ax[G], ay[G], a[G], s[G], r[G];
  for (int g = 0; g < G; ++g) {
    // Bins interleaved: de-interleave, then restore the order across the two halves.
    const float* p = X + 2 * (k + 8 * g);
    Deinterleave8(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), re[g], im[g]);
    const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(first + k + 8 * g), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_storeu_ps(freq + k + 8 * g, _mm256_mul_ps(_mm256_cvtepi32_ps(idx), bw));
    const __m256 sq = _mm256_fmadd_ps(re[g], re[g], _mm256_mul_ps(im[g], im[g]));
    _mm256_storeu_ps(mag + k + 8 * g, _mm256_mul_ps(_mm256_sqrt_ps(sq), magScale));
    ax[g] = _mm256_and_ps(re[g], absMask);
    ay[g] = _mm256_and_ps(im[g], absMask);
    const __m256 mx = _mm256_max_ps(ax[g], ay[g]), mn = _mm256_min_ps(ax[g], ay[g]);
    a[g] = _mm256_div_ps(mn, _mm256_blendv_ps(one, mx, _mm256_cmp_ps(mx, zero, _CMP_GT_OQ)));
    s[g] = _mm256_mul_ps(a[g], a[g]);
  }
  for (int g = 0; g < G; ++g) {
    const __m256 s2 = _mm256_mul_ps(s[g], s[g]), s4 = _mm256_mul_ps(s2, s2);
    __m256 p[4];
    for (int i = 0; i < 4; ++i)
      p[i] = _mm256_fmadd_ps(_mm256_set1_ps(kAtanC[2 * i]), s[g], _mm256_set1_ps(kAtanC[2 * i + 1]));
    const __m256 q0 = _mm256_fmadd_ps(p[0], s2, p[1]);
    const __m256 q1 = _mm256_fmadd_ps(p[2], s2, p[3]);
    r[g] = _mm256_fmadd_ps(q0, s4, q1);
  }
  for (int g = 0; g < G; ++g) {
    __m256 t = _mm256_fmadd_ps(_mm256_mul_ps(r[g], s[g]), a[g], a[g]);
    t = _mm256_blendv_ps(t, _mm256_sub_ps(halfPi, t), _mm256_cmp_ps(ay[g], ax[g], _CMP_GT_OQ));
    t = _mm256_blendv_ps(t, _mm256_sub_ps(pi, t), _mm256_cmp_ps(re[g], zero, _CMP_LT_OQ));
    t = _mm256_xor_ps(t, _mm256_and_ps(_mm256_cmp_ps(im[g], zero, _CMP_LT_OQ), signMask));
    _mm256_storeu_ps(phase + k + 8 * g, t);
  }
}

// GCC 12 reports the AVX-512 intrinsics' own undefined start values as maybe uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define VESK_AVX512_INLINE VESK_AVX512 __attribute__((always_inline)) inline

// Bins b..b+15 of a block as stored: re, im interleaved.
struct StoredBins512 {
  const float* X;
  VESK_AVX512_INLINE void Load(int b, __m512& re, __m512& im) const {
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    const __m512 lo = _mm512_loadu_ps(X + 2 * b), hi = _mm512_loadu_ps(X + 2 * b + 16);
    re = _mm512_permutex2var_ps(lo, evens, hi);
    im = _mm512_permutex2var_ps(lo, odds, hi);
  }
};

// Doubled bins first+b..first+b+15 of a real transform, split from its half-size transform (the
// operations of SplitBin, lane by lane; first + b a multiple of 16 and at most h - 16).
struct SplitBins512 {
  const float* Z;
  const HalfPlan* p;
  int first;
  VESK_AVX512_INLINE void Load(int b, __m512& xr, __m512& xi) const {
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    // Lane j takes value h-k-j from the 16 values from h-k-15 on: the reverse of evens/odds.
    const __m512i backRe = _mm512_setr_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i backIm = _mm512_add_epi32(backRe, _mm512_set1_epi32(1));
    const int k = first + b, m = p->h - k - 15, lo = k & ((1 << p->loBits) - 1), hiIndex = k >> p->loBits;
    const __m512 zl = _mm512_loadu_ps(Z + 2 * k), zh = _mm512_loadu_ps(Z + 2 * k + 16);
    const __m512 a = _mm512_permutex2var_ps(zl, evens, zh), bb = _mm512_permutex2var_ps(zl, odds, zh);
    const __m512 ml = _mm512_loadu_ps(Z + 2 * m), mh = _mm512_loadu_ps(Z + 2 * m + 16);
    const __m512 c = _mm512_permutex2var_ps(ml, backRe, mh), d = _mm512_permutex2var_ps(ml, backIm, mh);
    const __m512 hr = _mm512_set1_ps(p->hiRe[size_t(hiIndex)]), hi = _mm512_set1_ps(p->hiIm[size_t(hiIndex)]);
    const __m512 lr = _mm512_loadu_ps(p->loRe.data() + lo), li = _mm512_loadu_ps(p->loIm.data() + lo);
    const __m512 wr = _mm512_fmsub_ps(hr, lr, _mm512_mul_ps(hi, li));
    const __m512 wi = _mm512_fmadd_ps(hr, li, _mm512_mul_ps(hi, lr));
    const __m512 er = _mm512_add_ps(a, c), ei = _mm512_sub_ps(bb, d), orr = _mm512_add_ps(bb, d);
    const __m512 oi = _mm512_sub_ps(c, a);
    xr = _mm512_add_ps(er, _mm512_fmsub_ps(wr, orr, _mm512_mul_ps(wi, oi)));
    xi = _mm512_add_ps(ei, _mm512_fmadd_ps(wr, oi, _mm512_mul_ps(wi, orr)));
  }
};

// The bin loop with sixteen lanes where the processor has AVX-512 (as many instructions for twice
// the bins), G groups of 16 bins at a time, over the bins a Source loads. Each group's steps wait
// on one another (the division and the phase polynomial most), so the loop is pipelined: the
// loads, frequencies, magnitudes and the phase's ratio of the next groups are issued ahead of
// the polynomial of the current ones, and the processor overlaps the two.
template <int G>
struct PhaseStage {
  __m512 a[G], s[G];                      // the ratio min/max of |re|, |im| and its square
  __mmask16 steep[G], left[G], below[G];  // |im| > |re|, re < 0, im < 0
};

template <int G, class Source>
VESK_AVX512_INLINE void BinsFront(const Source& src, int k, int first, __m512 width, __m512 scale, float* freq,
                                  float* mag, PhaseStage<G>& st) {
  const __m512 absMask = _mm512_castsi512_ps(_mm512_set1_epi32(0x7fffffff));
  const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int g = 0; g < G; ++g) {
    const int b = k + 16 * g;
    __m512 re, im;
    src.Load(b, re, im);
    const __m512i index = _mm512_add_epi32(_mm512_set1_epi32(first + b), lane);
    _mm512_storeu_ps(freq + b, _mm512_mul_ps(_mm512_cvtepi32_ps(index), width));
    const __m512 sq = _mm512_fmadd_ps(re, re, _mm512_mul_ps(im, im));
    _mm512_storeu_ps(mag + b, _mm512_mul_ps(_mm512_sqrt_ps(sq), scale));
    const __m512 ax = _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(re), _mm512_castps_si512(absMask)));
    const __m512 ay = _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(im), _mm512_castps_si512(absMask)));
    const __m512 mx = _mm512_max_ps(ax, ay), mn = _mm512_min_ps(ax, ay);
    st.a[g] = _mm512_div_ps(mn, _mm512_mask_blend_ps(_mm512_cmp_ps_mask(mx, zero, _CMP_GT_OQ), one, mx));
    st.s[g] = _mm512_mul_ps(st.a[g], st.a[g]);
    st.steep[g] = _mm512_cmp_ps_mask(ay, ax, _CMP_GT_OQ);
    st.left[g] = _mm512_cmp_ps_mask(re, zero, _CMP_LT_OQ);
    st.below[g] = _mm512_cmp_ps_mask(im, zero, _CMP_LT_OQ);
  }
}

template <int G>
VESK_AVX512_INLINE void BinsBack(const PhaseStage<G>& st, float* phase) {
  const __m512i signMask = _mm512_set1_epi32(int(0x80000000u));
  const __m512 halfPi = _mm512_set1_ps(1.57079637f), pi = _mm512_set1_ps(3.14159274f);
  for (int g = 0; g < G; ++g) {
    const __m512 s = st.s[g], s2 = _mm512_mul_ps(s, s), s4 = _mm512_mul_ps(s2, s2);
    __m512 p[4];
    for (int i = 0; i < 4; ++i)
      p[i] = _mm512_fmadd_ps(_mm512_set1_ps(kAtanC[2 * i]), s, _mm512_set1_ps(kAtanC[2 * i + 1]));
    const __m512 q0 = _mm512_fmadd_ps(p[0], s2, p[1]);
    const __m512 q1 = _mm512_fmadd_ps(p[2], s2, p[3]);
    const __m512 r = _mm512_fmadd_ps(q0, s4, q1);
    __m512 t = _mm512_fmadd_ps(_mm512_mul_ps(r, s), st.a[g], st.a[g]);
    t = _mm512_mask_sub_ps(t, st.steep[g], halfPi, t);
    t = _mm512_mask_sub_ps(t, st.left[g], pi, t);
    const __m512i neg = _mm512_maskz_mov_epi32(st.below[g], signMask);
    _mm512_storeu_ps(phase + 16 * g, _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(t), neg)));
  }
}

// The bins done: count rounded down to 16 G.
template <int G, class Source>
VESK_AVX512_INLINE int BinsAvx512(const Source& src, int count, int first, float bw, float magScale, float* freq,
                                  float* mag, float* phase) {
  constexpr int kStep = 16 * G;
  if (count < kStep) return 0;
  const __m512 width = _mm512_set1_ps(bw), scale = _mm512_set1_ps(magScale);
  PhaseStage<G> current, next;
  BinsFront<G>(src, 0, first, width, scale, freq, mag, current);
  int k = 0;
  for (; k + 2 * kStep <= count; k += kStep) {
    BinsFront<G>(src, k + kStep, first, width, scale, freq, mag, next);
    BinsBack<G>(current, phase + k);
    current = next;
  }
  BinsBack<G>(current, phase + k);
  return k + kStep;
}

VESK_AVX512 void SpectrumBinsAvx512(const float* X, int count, int first, float bw, float magScale, float* freq,
                                    float* mag, float* phase) {
  const int k = BinsAvx512<4>(StoredBins512{X}, count, first, bw, magScale, freq, mag, phase);
  if (k < count) SpectrumBinsAvx2(X + 2 * k, count - k, first + k, bw, magScale, freq + k, mag + k, phase + k);
}

// Frequency, magnitude and phase of bins first.. of a real transform straight from its half-size
// transform (first a multiple of 16, first + count at most h); the bins done. Two groups at a time
// measured fastest (one or four: 4 to 10% more cycles for the bins of 2^16 points on a Xeon).
VESK_AVX512 int SplitSpectrumAvx512(const HalfPlan& p, int first, int count, float bw, float magScale, float* freq,
                                    float* mag, float* phase) {
  const SplitBins512 src{reinterpret_cast<const float*>(p.out), &p, first};
  return BinsAvx512<2>(src, count, first, bw, magScale, freq, mag, phase);
}

// OwnSamplesAvx2 sixteen at a time.
VESK_AVX512 std::size_t OwnSamplesAvx512(const float* x, double t0, double dtp, std::size_t count) {
  const __m512d base = _mm512_set1_pd(t0), step = _mm512_set1_pd(dtp), sixteen = _mm512_set1_pd(16.0);
  __m512d k0 = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7), k1 = _mm512_setr_pd(8, 9, 10, 11, 12, 13, 14, 15);
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m256 lo = _mm512_cvtpd_ps(_mm512_fmadd_pd(k0, step, base));
    const __m256 hi = _mm512_cvtpd_ps(_mm512_fmadd_pd(k1, step, base));
    const __m512 grid =
        _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo)), _mm256_castps_pd(hi), 1));
    if (_mm512_cmp_ps_mask(_mm512_loadu_ps(x + k), grid, _CMP_NEQ_UQ) != 0) return kMismatch;
    k0 = _mm512_add_pd(k0, sixteen);
    k1 = _mm512_add_pd(k1, sixteen);
  }
  return k;
}

// PeakAndRmsAvx2 with one register per eight lanes of sums; copies the values to `copy` too
// when given (one pass over a window that is also to be transformed).
VESK_AVX512 int PeakAndRmsAvx512(const float* v, int count, float* pk, double* sq, float* copy) {
  const __m512i absMask = _mm512_set1_epi32(0x7fffffff);
  __m512 p = _mm512_setzero_ps();
  __m512d s0 = _mm512_setzero_pd(), s1 = _mm512_setzero_pd();
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    // Two kilobytes ahead, within the window: a record's samples seldom lie in the cache (a fifth
    // fewer cycles).
    if (k + 512 < count) _mm_prefetch(reinterpret_cast<const char*>(v + k + 512), _MM_HINT_T0);
    const __m512 a = _mm512_loadu_ps(v + k);
    if (copy) _mm512_storeu_ps(copy + k, a);
    p = _mm512_max_ps(_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), absMask)), p);
    const __m512d d0 = _mm512_cvtps_pd(_mm512_castps512_ps256(a));
    const __m512d d1 = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1)));
    s0 = _mm512_add_pd(s0, _mm512_mul_pd(d0, d0));
    s1 = _mm512_add_pd(s1, _mm512_mul_pd(d1, d1));
  }
  _mm512_storeu_ps(pk, p);
  _mm512_storeu_pd(sq, s0);
  _mm512_storeu_pd(sq + 8, s1);
  return k;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

VESK_AVX2 void SpectrumBinsAvx2(const float* X, int count, int first, float bw, float magScale, float* freq,
                                float* mag, float* phase) {
  const __m256 width = _mm256_set1_ps(bw), scale = _mm256_set1_ps(magScale);
  int k = 0;
  for (; k + 32 <= count; k += 32) SpectrumBinGroupsAvx2<4>(X, k, first, width, scale, freq, mag, phase);
  for (; k + 8 <= count; k += 8) SpectrumBinGroupsAvx2<1>(X, k, first, width, scale, freq, mag, phase);
}

// SplitBin for bins first + j, eight at a time (first a multiple of 8); the bins done.
VESK_AVX2 int SplitBinsAvx2(const float* Z, const HalfPlan& p, int first, int count, float* X) {
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const int mask = (1 << p.loBits) - 1;
  int j = 0;
  for (; j + 8 <= count && first + j + 8 <= p.h; j += 8) {
    const int k = first + j, m = p.h - k - 7;
    __m256 a, b, c, d;
    Deinterleave8(_mm256_loadu_ps(Z + 2 * k), _mm256_loadu_ps(Z + 2 * k + 8), a, b);
    Deinterleave8(_mm256_loadu_ps(Z + 2 * m), _mm256_loadu_ps(Z + 2 * m + 8), c, d);
    c = _mm256_permutevar8x32_ps(c, reverse);
    d = _mm256_permutevar8x32_ps(d, reverse);
    const __m256 hr = _mm256_set1_ps(p.hiRe[size_t(k >> p.loBits)]), hi = _mm256_set1_ps(p.hiIm[size_t(k >> p.loBits)]);
    const __m256 lr = _mm256_loadu_ps(p.loRe.data() + (k & mask)), li = _mm256_loadu_ps(p.loIm.data() + (k & mask));
    const __m256 wr = _mm256_fmsub_ps(hr, lr, _mm256_mul_ps(hi, li));
    const __m256 wi = _mm256_fmadd_ps(hr, li, _mm256_mul_ps(hi, lr));
    const __m256 er = _mm256_add_ps(a, c), ei = _mm256_sub_ps(b, d), orr = _mm256_add_ps(b, d), oi = _mm256_sub_ps(c, a);
    const __m256 xr = _mm256_add_ps(er, _mm256_fmsub_ps(wr, orr, _mm256_mul_ps(wi, oi)));
    const __m256 xi = _mm256_add_ps(ei, _mm256_fmadd_ps(wr, oi, _mm256_mul_ps(wi, orr)));
    const __m256 r0 = _mm256_unpacklo_ps(xr, xi), r1 = _mm256_unpackhi_ps(xr, xi);
    _mm256_storeu_ps(X + 2 * j, _mm256_permute2f128_ps(r0, r1, 0x20));
    _mm256_storeu_ps(X + 2 * j + 8, _mm256_permute2f128_ps(r0, r1, 0x31));
  }
  return j;
}

// |x[k] - x0 - k dtp| <= tol for k below points rounded down to 4: the index reached, or
// kMismatch when a point is off (or NaN).
VESK_AVX2 std::size_t EvenAvx2(const double* x, double x0, double dtp, double tol, std::size_t points) {
  const __m256d abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m256d base = _mm256_set1_pd(x0), limit = _mm256_set1_pd(tol), step = _mm256_set1_pd(dtp),
                four = _mm256_set1_pd(4.0);
  __m256d bad = _mm256_setzero_pd(), kv = _mm256_setr_pd(0, 1, 2, 3);
  std::size_t k = 0;
  for (; k + 4 <= points; k += 4) {
    const __m256d d = _mm256_sub_pd(_mm256_sub_pd(_mm256_loadu_pd(x + k), base), _mm256_mul_pd(kv, step));
    bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_and_pd(d, abs), limit, _CMP_NLE_UQ));
    kv = _mm256_add_pd(kv, four);
  }
  return _mm256_movemask_pd(bad) != 0 ? kMismatch : k;
}

// The eight-lane bodies of Dot2 and Dot4 over count rounded down to 8 (lane sums out).
VESK_AVX2 int Dot2Avx2(const float* v, const float* twr, const float* twi, int count, float* ar, float* ai) {
  __m256 r = _mm256_setzero_ps(), i = _mm256_setzero_ps();
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 a = _mm256_loadu_ps(v + k);
    r = _mm256_add_ps(r, _mm256_mul_ps(a, _mm256_loadu_ps(twr + k)));
    i = _mm256_add_ps(i, _mm256_mul_ps(a, _mm256_loadu_ps(twi + k)));
  }
  _mm256_storeu_ps(ar, r);
  _mm256_storeu_ps(ai, i);
  return k;
}
VESK_AVX2 int Dot4Avx2(const float* v, const float* twr, const float* twi, int count, float* ar, float* ai, float* br,
                       float* bi) {
  __m256 r0 = _mm256_setzero_ps(), i0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps(), i1 = _mm256_setzero_ps();
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 a = _mm256_loadu_ps(v + k), b = _mm256_loadu_ps(v + k + 1);
    const __m256 wr = _mm256_loadu_ps(twr + k), wi = _mm256_loadu_ps(twi + k);
    r0 = _mm256_add_ps(r0, _mm256_mul_ps(a, wr));
    i0 = _mm256_add_ps(i0, _mm256_mul_ps(a, wi));
    r1 = _mm256_add_ps(r1, _mm256_mul_ps(b, wr));
    i1 = _mm256_add_ps(i1, _mm256_mul_ps(b, wi));
  }
  _mm256_storeu_ps(ar, r0);
  _mm256_storeu_ps(ai, i0);
  _mm256_storeu_ps(br, r1);
  _mm256_storeu_ps(bi, i1);
  return k;
}
#endif

// ---- sampling a waveform on an even grid ---------------------------------------------------

template <typename XT>
struct Source {
  const XT* x;
  const float* y;
  std::size_t n;
};

// Value at t by linear interpolation between the samples around it (the first or last two
// samples extended outside the record); j is the walking index, advanced while x[j] < t.
template <typename XT>
inline float ValueAt(const Source<XT>& s, double t, std::size_t& j) {
  while (j < s.n && double(s.x[j]) < t) ++j;
  std::size_t lo, hi;
  if (j < s.n && double(s.x[j]) == t) return s.y[j];
  if (j == 0) {
    lo = 0;
    hi = 1;
  } else if (j >= s.n) {
    lo = s.n - 2;
    hi = s.n - 1;
  } else {
    lo = j - 1;
    hi = j;
  }
  const double x0 = double(s.x[lo]), x1 = double(s.x[hi]);
  if (x1 == x0) return s.y[hi];
  const double y0 = s.y[lo], y1 = s.y[hi];
  return float(y0 + (t - x0) * (y1 - y0) / (x1 - x0));
}

// Takes windows of `count` points spaced dtp from a waveform, each starting at a later time than
// the one before (so the search for a window's first sample starts from the previous window).
class WindowSampler {
 public:
  WindowSampler(const WaveSamples& w, double dtp, int count) : w_(w), dtp_(dtp), count_(std::size_t(count)) {}

  // Where the window starting at t0 lies: point k is y[k] + f (y[k+1] - y[k]). On an even record
  // at the grid's spacing y points into the record's own samples (f = 0 when the grid is those
  // samples); otherwise the points are interpolated into `scratch` (count values) and f = 0.
  struct View {
    const float* y;
    double f;
  };
  View Locate(double t0, float* scratch) {
    if (!w_.xPrecise.empty()) return Locate(Source<double>{w_.xPrecise.data(), w_.y.data(), w_.size()}, t0, scratch);
    return Locate(Source<float>{w_.x.data(), w_.y.data(), w_.size()}, t0, scratch);
  }

  // The window's values in `out`.
  void Take(double t0, float* out) { Fill(Locate(t0, out), out); }

  // A located window's values in `out` (nothing to do when they were interpolated there).
  void Fill(const View& v, float* out) const {
    if (v.y == out) return;
    if (v.f == 0) {
      std::copy_n(v.y, count_, out);
      return;
    }
    for (std::size_t k = 0; k < count_; ++k) {
      const double y0 = v.y[k], y1 = v.y[k + 1];
      out[k] = float(y0 + v.f * (y1 - y0));
    }
  }

 private:
  // First index with x >= t. Successive windows start from the last one's index and its likely
  // distance on an even record, then gallop; a whole-record search would miss the cache.
  template <typename XT>
  std::size_t FirstAtOrAfter(const Source<XT>& s, double t) {
    auto less = [](XT a, double b) { return double(a) < b; };
    std::size_t lo = 0, hi = s.n;
    if (hint_ < s.n && double(s.x[hint_]) < t) {
      const double guess = (t - double(s.x[hint_])) / dtp_;
      const std::size_t g = hint_ + std::size_t(std::min(std::ceil(guess), double(s.n)));
      if (g < s.n && g > hint_ && double(s.x[g - 1]) < t && double(s.x[g]) >= t) {
        hint_ = g - 1;
        return g;
      }
      std::size_t bound = 1;
      while (hint_ + bound < s.n && double(s.x[hint_ + bound]) < t) bound *= 2;
      lo = hint_ + bound / 2;
      hi = std::min(hint_ + bound + 1, s.n);
    } else if (hint_ < s.n) {
      hi = hint_ + 1;
    }
    const std::size_t j = std::size_t(std::lower_bound(s.x + lo, s.x + hi, t, less) - s.x);
    hint_ = j > 0 ? j - 1 : 0;
    return j;
  }

  // A stored X is the grid time t when it is t at the precision X is kept in: float X values
  // carry their own rounding, precise ones only the grid arithmetic's.
  bool SameTime(float x, double t) const { return x == float(t); }
  bool SameTime(double x, double t) const { return std::fabs(x - t) <= 1e-9 * dtp_; }

  // Offset of grid point k from the window's start; computed where used (a table of a large
  // window's offsets costs more to fill than the single transform it serves).
  double Offset(std::size_t k) const { return double(k) * dtp_; }

  // Every grid time t0 + k dtp (k < count) is the stored X at `first` + k. The grid times are
  // rounded once (a fused multiply-add on every path, one operation less in the wide loops).
  bool OwnSamples(const float* x, double t0) const {
    std::size_t k = 0;
#if VESK_CALC_X86
    if (HasAvx512())
      k = OwnSamplesAvx512(x, t0, dtp_, count_);
    else if (HasAvx2())
      k = OwnSamplesAvx2(x, t0, dtp_, count_);
    if (k == kMismatch) return false;
#endif
    int bad = 0;
    for (; k < count_; ++k) bad += x[k] != float(std::fma(double(k), dtp_, t0));
    return bad == 0;
  }
  bool OwnSamples(const double* x, double t0) const { return Even(x, t0, count_, 1e-9 * dtp_); }

  // x[k] = x0 + k dtp for k < points, within tol (a NaN time fails).
  bool Even(const float* x, double x0, std::size_t points, double tol) const {
    int bad = 0;
    for (std::size_t k = 0; k < points; ++k) bad += !(std::fabs(double(x[k]) - x0 - Offset(k)) <= tol);
    return bad == 0;
  }
  bool Even(const double* x, double x0, std::size_t points, double tol) const {
    std::size_t k = 0;
    // A window off the record's times fails at its first point: no need to check the rest.
    if (points > 0 && !(std::fabs(x[0] - x0) <= tol)) return false;
#if VESK_CALC_X86
    if (HasAvx2()) k = EvenAvx2(x, x0, dtp_, tol, points);
    if (k == kMismatch) return false;
#endif
#if defined(__SSE2__)
    // Long records spend most of a sliding transform here; the compiler keeps this loop scalar.
    const __m128d abs = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d base = _mm_set1_pd(x0), limit = _mm_set1_pd(tol), step = _mm_set1_pd(dtp_), two = _mm_set1_pd(2.0);
    __m128d bad = _mm_setzero_pd(), kv = _mm_setr_pd(0.0, 1.0);
    for (; k + 2 <= points; k += 2) {
      const __m128d d = _mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(x + k), base), _mm_mul_pd(kv, step));
      bad = _mm_or_pd(bad, _mm_cmpnle_pd(_mm_and_pd(d, abs), limit));
      kv = _mm_add_pd(kv, two);
    }
    if (_mm_movemask_pd(bad) != 0) return false;
#endif
    for (; k < points; ++k)
      if (!(std::fabs(x[k] - x0 - Offset(k)) <= tol)) return false;
    return true;
  }

  template <typename XT>
  View Locate(const Source<XT>& s, double t0, float* scratch) {
    const std::size_t j = FirstAtOrAfter(s, t0), cnt = count_;
    // The usual case: the grid is the record's own samples; each point is then that sample.
    std::size_t j0 = s.n;
    if (j > 0 && SameTime(s.x[j - 1], t0))
      j0 = j - 1;
    else if (j < s.n && SameTime(s.x[j], t0))
      j0 = j;
    if (j0 < s.n && j0 + cnt <= s.n && OwnSamples(s.x + j0, t0)) return {s.y + j0, 0.0};
    // An even record at the grid's spacing but off its times: every point lies the same fraction
    // of a step past a sample, so the interpolation weight is one number for the whole window
    // (spacing checked to far below a float sample's precision).
    if (j > 0 && j + cnt <= s.n && Even(s.x + (j - 1), double(s.x[j - 1]), cnt + 1, 1e-6 * dtp_))
      return {s.y + (j - 1), (t0 - double(s.x[j - 1])) / dtp_};
    std::size_t walk = j;
    for (std::size_t k = 0; k < cnt; ++k) scratch[k] = ValueAt(s, t0 + Offset(k), walk);
    return {scratch, 0.0};
  }

  const WaveSamples& w_;
  double dtp_;
  std::size_t count_;
  std::size_t hint_ = 0;
};

// Sixteen independent lanes so that the loops vectorise without reassociating a single sum
// (and without waiting on one sum's additions).
// With `copy`, the values are also copied there.
void PeakAndRms(const float* v, int count, float& peak, float& rms, float* copy = nullptr) {
  constexpr int L = 16;
  float pk[L] = {};
  double sq[L] = {};
  int k = 0;
#if VESK_CALC_X86
  if (HasAvx512()) {
    k = PeakAndRmsAvx512(v, count, pk, sq, copy);
    if (copy) std::copy(v + k, v + count, copy + k);
    copy = nullptr;
  } else if (HasAvx2()) {
    k = PeakAndRmsAvx2(v, count, pk, sq);
  }
#endif
  if (copy) std::copy_n(v, count, copy);
  for (; k + L <= count; k += L)
    for (int l = 0; l < L; ++l) {
      pk[l] = std::max(pk[l], std::fabs(v[k + l]));
      const double d = v[k + l];
      sq[l] += d * d;
    }
  for (; k < count; ++k) {
    pk[0] = std::max(pk[0], std::fabs(v[k]));
    sq[0] += double(v[k]) * double(v[k]);
  }
  float p = 0;
  double sum = 0;
  for (int l = 0; l < L; ++l) {
    p = std::max(p, pk[l]);
    sum += sq[l];
  }
  peak = p;
  rms = count > 0 ? float(std::sqrt(sum / count)) : 0.0f;
}

// re + j im of sum v[k] (twr[k] + j twi[k]), in eight lanes.
void Dot2(const float* __restrict v, const float* __restrict twr, const float* __restrict twi, int count, float& re,
          float& im) {
  float ar[8] = {}, ai[8] = {};
  int k = 0;
#if VESK_CALC_X86
  if (HasAvx2()) k = Dot2Avx2(v, twr, twi, count, ar, ai);
#endif
  for (; k + 8 <= count; k += 8)
    for (int l = 0; l < 8; ++l) {
      ar[l] += v[k + l] * twr[k + l];
      ai[l] += v[k + l] * twi[k + l];
    }
  for (; k < count; ++k) {
    ar[0] += v[k] * twr[k];
    ai[0] += v[k] * twi[k];
  }
  re = im = 0;
  for (int l = 0; l < 8; ++l) {
    re += ar[l];
    im += ai[l];
  }
}

// Dot2 of v[0..count) and of v[1..count] in one pass (the two ends of an interpolated window).
void Dot4(const float* __restrict v, const float* __restrict twr, const float* __restrict twi, int count, float& re0,
          float& im0, float& re1, float& im1) {
  float ar[8] = {}, ai[8] = {}, br[8] = {}, bi[8] = {};
  int k = 0;
#if VESK_CALC_X86
  if (HasAvx2()) k = Dot4Avx2(v, twr, twi, count, ar, ai, br, bi);
#endif
  for (; k + 8 <= count; k += 8)
    for (int l = 0; l < 8; ++l) {
      ar[l] += v[k + l] * twr[k + l];
      ai[l] += v[k + l] * twi[k + l];
      br[l] += v[k + l + 1] * twr[k + l];
      bi[l] += v[k + l + 1] * twi[k + l];
    }
  for (; k < count; ++k) {
    ar[0] += v[k] * twr[k];
    ai[0] += v[k] * twi[k];
    br[0] += v[k + 1] * twr[k];
    bi[0] += v[k + 1] * twi[k];
  }
  re0 = im0 = re1 = im1 = 0;
  for (int l = 0; l < 8; ++l) {
    re0 += ar[l];
    im0 += ai[l];
    re1 += br[l];
    im1 += bi[l];
  }
}

// Weights of an n-point window with its RMS factor and its coherent gain (mean weight).
std::vector<float> WindowTable(std::uint32_t window, int n, float& rmsFactor, float& gain) {
  std::vector<float> w(static_cast<std::size_t>(n), 1.0f);
  rmsFactor = gain = 1.0f;
  if (window == kWindowRectangular || window > kWindowBartlett || n <= 0) return w;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    w[size_t(i)] = float(WindowWeight(window, size_t(i), size_t(n)));
    sum += w[size_t(i)];
    sumSq += double(w[size_t(i)]) * w[size_t(i)];
  }
  rmsFactor = float(std::sqrt(sumSq / n));
  gain = float(sum / n);
  return w;
}

// The FFT's window tables, made once per window and size like the plans (a 2^16-point table
// costs more to build than the transform itself).
struct CachedWindow {
  std::vector<float> weights;
  float rmsFactor = 1, gain = 1;
};
const CachedWindow& WindowFor(std::uint32_t window, int n) {
  static std::map<std::pair<std::uint32_t, int>, std::unique_ptr<CachedWindow>> tables;
  std::lock_guard lock(PlanMutex());
  auto& slot = tables[{window, n}];
  if (!slot) {
    slot = std::make_unique<CachedWindow>();
    slot->weights = WindowTable(window, n, slot->rmsFactor, slot->gain);
  }
  return *slot;
}

// Frequency, RMS magnitude and phase of `count` bins of a real transform's output, the first of
// them bin number `first`.
void SpectrumBins(const fftwf_complex* X, int count, int first, float bw, float magScale, float* freq, float* mag,
                  float* phase) {
  const float* v = reinterpret_cast<const float*>(X);
  int k = 0;
#if VESK_CALC_X86
  if (HasAvx512()) {
    k = count & ~7;
    SpectrumBinsAvx512(v, k, first, bw, magScale, freq, mag, phase);
  } else if (HasAvx2()) {
    k = count & ~7;
    SpectrumBinsAvx2(v, k, first, bw, magScale, freq, mag, phase);
  }
#endif
  for (; k < count; ++k) {
    const float re = X[k][0], im = X[k][1];
    freq[k] = float(first + k) * bw;
    mag[k] = std::sqrt(std::fma(re, re, im * im)) * magScale;
    phase[k] = FastAtan2(im, re);
  }
}

// Doubled bins first..first+count-1 of the real transform (interleaved re, im) from the half-size
// transform in p.out.
void SplitBins(const HalfPlan& p, int first, int count, float* X) {
  const float* Z = reinterpret_cast<const float*>(p.out);
  int j = 0;
#if VESK_CALC_X86
  if (HasAvx2()) j = SplitBinsAvx2(Z, p, first, count, X);
#endif
  const int mask = (1 << p.loBits) - 1;
  for (; j < count; ++j) {
    const int k = first + j, m = p.h - k;
    SplitBin(Z[2 * k], Z[2 * k + 1], Z[2 * m], Z[2 * m + 1], p.hiRe[size_t(k >> p.loBits)], p.hiIm[size_t(k >> p.loBits)],
             p.loRe[size_t(k & mask)], p.loIm[size_t(k & mask)], X[2 * j], X[2 * j + 1]);
  }
}

// The spectrum's arrays from bins 0..h-1 of the transform in p. The wide loop writes the arrays
// where they lie: staging blocks in the first-level cache and copying them out measured slower
// (about a tenth more time for the bins of 2^16 points) than the zero fill that sizing them costs.
void FillSpectrum(HalfPlan& p, float bw, float magScale, float dcScale, SpectrumData& s) {
  const int H = p.h;
  p.out[H][0] = p.out[0][0];  // Z[h] is Z[0]: bin 0 pairs with itself
  p.out[H][1] = p.out[0][1];
  for (auto* a : {&s.freq, &s.mag, &s.phase}) a->assign(std::size_t(H), 0.0f);
  float *freq = s.freq.data(), *mag = s.mag.data(), *phase = s.phase.data();
  // The split bins are doubled: halving the scales is exact.
  int done = 0;
#if VESK_CALC_X86
  if (HasAvx512()) done = SplitSpectrumAvx512(p, 0, H, bw, magScale * 0.5f, freq, mag, phase);
#endif
  constexpr int kBlock = 1024;
  alignas(64) float X[2 * kBlock];
  for (int first = done; first < H; first += kBlock) {
    const int count = std::min(kBlock, H - first);
    SplitBins(p, first, count, X);
    SpectrumBins(reinterpret_cast<const fftwf_complex*>(X), count, first, bw, magScale * 0.5f, freq + first,
                 mag + first, phase + first);
  }
  float x0 = 0, y0 = 0;
  SplitBin(p.out[0][0], p.out[0][1], p.out[0][0], p.out[0][1], p.hiRe[0], p.hiIm[0], p.loRe[0], p.loIm[0], x0, y0);
  mag[0] = std::sqrt(x0 * x0 + y0 * y0) * (dcScale * 0.5f);
}

bool PositiveStep(const WaveSamples& w, double& dt) {
  dt = w.size() >= 2 ? w.X(1) - w.X(0) : 0.0;
  if (dt > 0) return true;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK", "Could not determine a positive time step from the first two data points.",
                             MessageIcon::Exclamation);
  return false;
}

bool PositiveFundamental(float f) {
  if (f > 0 && std::isfinite(f)) return true;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK", "The fundamental frequency must be greater than zero.", MessageIcon::Exclamation);
  return false;
}

void Warn(const char* text) {
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK Warning", text, MessageIcon::Exclamation);
}

// Largest transform made (2^24 points = 64 MiB of input); larger windows are refused.
constexpr int kMaxStages = 24;

}  // namespace

double WindowWeight(std::uint32_t window, std::size_t i, std::size_t n) {
  const double h = double(n) / 2.0;
  switch (window) {
    case kWindowHanning:
      return 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
    case kWindowWelsh: {
      const double r = (double(i) - h) / h;
      return 1.0 - r * r;
    }
    case kWindowBartlett:
      return 1.0 - std::fabs((double(i) - h) / h);
    default:
      return 1.0;
  }
}

float ApplyWindow(std::span<float> samples, std::uint32_t window) {
  float factor = 1.0f, gain = 1.0f;
  auto table = WindowTable(window, int(samples.size()), factor, gain);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] *= table[i];
  return factor;
}

void Radix2FFT(std::span<float> re, std::span<float> im, int stages) {
  const std::size_t n = std::size_t(1) << stages;
  if (re.size() < n || im.size() < n) return;
  for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit-reversed order
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (std::size_t half = 1; half < n; half <<= 1) {
    const double ang = -std::numbers::pi / double(half);
    for (std::size_t k = 0; k < half; ++k) {
      // The twiddle computed directly per position keeps the error from growing with n.
      const float wr = float(std::cos(ang * double(k))), wi = float(std::sin(ang * double(k)));
      for (std::size_t i = k; i < n; i += 2 * half) {
        const std::size_t j = i + half;
        const float tr = wr * re[j] - wi * im[j];
        const float ti = wr * im[j] + wi * re[j];
        re[j] = re[i] - tr;
        im[j] = im[i] - ti;
        re[i] += tr;
        im[i] += ti;
      }
    }
  }
}

void RealFFT(std::span<const float> in, std::span<std::complex<float>> out) {
  const int n = int(in.size());
  if (n < 2 || out.size() < size_t(n / 2 + 1)) return;
  Plan& p = PlanFor(n);
  std::copy(in.begin(), in.end(), p.in);
  fftwf_execute(p.plan);
  for (int k = 0; k <= n / 2; ++k) out[size_t(k)] = {p.out[k][0], p.out[k][1]};
}

std::complex<double> SingleBinDFT(std::span<const float> s, double dt, double omega) {
  const std::size_t n = s.size();
  if (n == 0) return {};
  // Phasor rotated sample by sample, re-anchored every 1024 steps to keep it exact.
  const std::complex<double> rot = std::polar(1.0, -omega * dt);
  std::complex<double> ph = 1.0, acc = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if ((i & 1023) == 0) ph = std::polar(1.0, -omega * dt * double(i));
    acc += double(s[i]) * ph;
    ph *= rot;
  }
  return acc / double(n);
}

int FFTCycles(const WaveSamples& w, const FFTParams& p) {
  const std::size_t n = w.size();
  const double dt = n >= 2 ? w.X(1) - w.X(0) : 0.0;
  if (!(dt > 0)) return 0;
  int cycles = std::abs(int(p.cycles));
  if (p.cycles < 0)
    cycles = int(std::clamp(std::lround((w.X(n - 1) - double(p.windowStart) + dt) * double(p.fundamental)), 1L, 32767L));
  return cycles == 0 ? 1 : cycles;  // no window at all: one cycle is what was meant
}

void LimitVectorWidth(int bits) { g_vectorBitsLimit = bits; }

std::optional<FFTOutcome> FFTWave(const WaveSamples& w, const FFTParams& p) {
  double dt = 0;
  if (!PositiveStep(w, dt)) return std::nullopt;
  if (!PositiveFundamental(p.fundamental)) return std::nullopt;
  const std::size_t n = w.size();
  const double fund = p.fundamental, ws = p.windowStart, xLast = w.X(n - 1);
  const int cycles = FFTCycles(w, p);
  const double binWidth = fund / cycles, T = 1.0 / binWidth;
  if (ws < w.X(0) || ws + T - 2 * dt > xLast) Warn("There may be too few points to do FFT.  Calculation will continue.");
  const int m = int(std::lround(std::log2(T / dt)));
  if (m > kMaxStages) {
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "The FFT window holds too many points.  Use fewer cycles.", MessageIcon::Exclamation);
    return std::nullopt;
  }
  const int N = 1 << std::max(m, 1), H = N / 2;
  const double dtp = T / N;

  FFTOutcome out;
  out.cycles = cycles;
  out.sliding = p.fftType == 1;
  // Bins are divided by the window's coherent gain, so that a windowed harmonic keeps its RMS
  // value in its bin (dividing by the RMS factor would keep the total power instead and read a
  // Hanning-windowed sine 18% low).
  const bool windowed = p.window != kWindowRectangular && p.window <= kWindowBartlett;
  const CachedWindow* table = windowed ? &WindowFor(p.window, N) : nullptr;
  const float W = table ? table->gain : 1.0f;
  const float magScale = 1.0f / float(H) / kSqrt2f / W;
  const float dcScale = 1.0f / float(H) * 0.5f / W;
  auto applyWindow = [&](float* v) {
    if (!table) return;
    const float* wt = table->weights.data();
    for (int k = 0; k < N; ++k) v[k] *= wt[k];
  };

  if (!out.sliding) {
    HalfPlan& plan = HalfPlanFor(N);
    WindowSampler sampler(w, dtp, N);
    const auto view = sampler.Locate(ws, plan.in);
    // Unwindowed on the record's own samples: transform them in place of a copy (the plan keeps
    // its input), wherever FFTW allows it: the samples aligned as the plan's own input. Measured
    // on a 2^16-point window 16 bytes off the plan's 64-byte alignment, the call takes about 6%
    // fewer cycles than with the copy.
    float* own = const_cast<float*>(view.y);
    const bool direct = !table && view.y != plan.in && view.f == 0 &&
                        fftwf_alignment_of(own) == fftwf_alignment_of(plan.in);
    auto& s = out.spectrum;
    if (direct) {
      PeakAndRms(own, N, s.peak, s.windowRms);
    } else if (view.y != plan.in && view.f == 0) {
      PeakAndRms(view.y, N, s.peak, s.windowRms, plan.in);  // the copy made in the same pass
    } else {
      sampler.Fill(view, plan.in);
      PeakAndRms(plan.in, N, s.peak, s.windowRms);
    }
    if (direct) {
      fftwf_execute_dft(plan.plan, reinterpret_cast<fftwf_complex*>(own), plan.out);
    } else {
      applyWindow(plan.in);
      fftwf_execute(plan.plan);
    }
    FillSpectrum(plan, float(binWidth), magScale, dcScale, s);
    s.fundamentalBin = cycles;
    s.binWidth = float(binWidth);
    s.fundamental = p.fundamental;
    return out;
  }

  if (p.step == 0) {
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "Invalid sliding FFT step size.", MessageIcon::Exclamation);
    return std::nullopt;
  }
  const double step = p.step;
  const double kD = std::trunc((xLast - (ws + T - 2 * dt)) / step);
  const long K = kD > 0 ? long(std::min(kD, 1e8)) : 0;
  auto& tr = out.trend;
  tr.x.resize(size_t(K));
  tr.y.resize(size_t(K));
  std::vector<float> buf(static_cast<std::size_t>(N));
  const int item = p.item;
  // A single harmonic needs one bin only: its DFT term with a precomputed, windowed twiddle table.
  const long bin = item >= 0 ? long(cycles) * item : -1;
  std::vector<float> twr, twi;
  if (bin >= 0 && bin < H) {
    twr.resize(size_t(N));
    twi.resize(size_t(N));
    for (int k = 0; k < N; ++k) {
      const double a = -2.0 * std::numbers::pi * double((long(k) * bin) % N) / N;
      const float wk = table ? table->weights[size_t(k)] : 1.0f;
      twr[size_t(k)] = float(std::cos(a)) * wk;
      twi[size_t(k)] = float(std::sin(a)) * wk;
    }
  }
  Plan* plan = item == kItemFormFactor ? &PlanFor(N) : nullptr;
  WindowSampler sampler(w, dtp, N);
  // Progress every so many windows (about 2^18 points), so that its calls cost nothing.
  WorkProgress progress("Computing sliding FFT...", std::uint64_t(K), std::uint64_t(K) * std::uint64_t(N));
  const long every = std::max(1L, long((1 << 18) / N));
  for (long i = 0; i < K; ++i) {
    if (i % every == 0 && !progress.Update(std::uint64_t(i))) return std::nullopt;
    const double t0 = ws + double(i) * step;
    tr.x[size_t(i)] = t0 + T / 2;
    float* v = plan ? plan->in : buf.data();
    float value = 0.0f;
    if (item >= 0) {
      if (bin < H) {
        // The bin is linear in the samples: an interpolated window's bin is the same blend of
        // the bins of the samples before and after each point.
        const auto view = sampler.Locate(t0, v);
        float re = 0, im = 0;
        if (view.f == 0) {
          Dot2(view.y, twr.data(), twi.data(), N, re, im);
        } else {
          float re1 = 0, im1 = 0;
          Dot4(view.y, twr.data(), twi.data(), N, re, im, re1, im1);
          const float f = float(view.f);
          re = (1 - f) * re + f * re1;
          im = (1 - f) * im + f * im1;
        }
        value = std::sqrt(re * re + im * im) * (bin == 0 ? dcScale : magScale);
      }
    } else {
      sampler.Take(t0, v);
      float peak = 0, rms = 0;
      PeakAndRms(v, N, peak, rms);
      if (item == kItemRms) {
        value = rms;
      } else if (item == kItemPeak) {
        value = peak;
      } else if (item == kItemCrestFactor) {
        value = rms > 0 ? peak / rms : 0.0f;
      } else if (item == kItemFormFactor) {
        applyWindow(v);
        fftwf_execute(plan->plan);
        double sum = std::sqrt(double(plan->out[0][0]) * plan->out[0][0] + double(plan->out[0][1]) * plan->out[0][1]) * dcScale;
        for (int k = 1; k < H; ++k)
          sum += std::sqrt(double(plan->out[k][0]) * plan->out[k][0] + double(plan->out[k][1]) * plan->out[k][1]) * magScale;
        const double mean = sum / H;
        value = mean > 0 ? float(rms / mean) : 0.0f;
      }
    }
    tr.y[size_t(i)] = value;
  }
  return out;
}

float EstimateFundamental(std::span<const float> y, double dt) {
  if (y.size() < 2) return 60.0f;
  const auto f = ZeroPhaseLowPass(y, dt, 120.0, 3);
  std::size_t idx[3];
  int found = 0;
  auto search = [&](std::size_t from) {
    found = 0;
    for (std::size_t i = from; i + 1 < f.size() && found < 3; ++i) {
      if (f[i] >= 0 && f[i + 1] < 0)
        idx[found++] = i;
      else if (f[i] < 0 && f[i + 1] >= 0)
        idx[found++] = i + 1;
    }
  };
  // The filter starts from rest: its first 20 ms are a start-up transient that moves the first
  // zero crossings (a clean 60 Hz sine would read 61.4 Hz). Count after it when the record allows.
  search(std::size_t(std::min(double(f.size()), std::ceil(0.02 / dt))));
  if (found < 3) search(0);
  if (found < 3 || idx[2] == idx[0]) return 60.0f;
  const double P = double(idx[2] - idx[0]);
  return float(std::trunc(10.0 / (P * dt) + 0.5) * 0.1);
}

std::optional<DFTOutcome> DFTWave(const WaveSamples& w, const DFTParams& p) {
  double dt = 0;
  if (!PositiveStep(w, dt)) return std::nullopt;
  const std::size_t n = w.size();
  std::size_t i0 = 0;
  while (i0 < n && w.X(i0) < double(p.windowStart)) ++i0;
  if (i0 >= n) i0 = 0;
  float fund = p.fundamental;
  if (p.autoFundamental) fund = EstimateFundamental(w.y.subspan(i0, n - i0), dt);
  if (!PositiveFundamental(fund)) return std::nullopt;
  int cycles = std::abs(int(p.cycles));
  if (p.cycles < 0)
    cycles = int(std::clamp(long(std::trunc(double(n - i0) * fund * dt + 0.5)), 1L, 32767L));
  if (cycles == 0) cycles = 1;
  const double binWidth = double(fund) / cycles;
  // The window ends one period after its start, counted from the record's first sample so that
  // records that do not start at time 0 get the same window length.
  const double start = std::max(double(p.windowStart), w.X(0));
  double i1d = std::trunc((1.0 / binWidth + start - w.X(0) - dt) / dt);
  std::size_t i1 = i1d > 0 ? std::size_t(std::min(i1d, 4e18)) : 0;
  if (i1 > n - 1) {
    i1 = n - 1;
    Warn("There may be too few points to do the DFT.  Calculation will continue.");
  }
  if (i1 < i0) i1 = i0;
  if (p.dftType == 1) {
    if (p.step == 0) {
      CurrentMessenger().Beep(0);
      CurrentMessenger().Message("VESK", "Invalid sliding DFT step size.", MessageIcon::Exclamation);
    }
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "Sliding DFT not supported yet in this version of VESK.  Use the FFT.",
                               MessageIcon::Exclamation);
    return std::nullopt;
  }
  const std::size_t M = i1 - i0 + 1;
  const std::size_t B = std::size_t(p.lastHarmonic) * std::size_t(cycles) + 1;
  std::vector<float> seg(w.y.begin() + long(i0), w.y.begin() + long(i1) + 1);
  float Wrms = 1.0f, W = 1.0f;  // W: coherent gain, as for the FFT
  const auto table = WindowTable(p.window, int(seg.size()), Wrms, W);
  for (std::size_t i = 0; i < seg.size(); ++i) seg[i] *= table[i];
  double sq = 0;
  for (float v : seg) sq += double(v) * v;

  DFTOutcome out;
  out.cycles = cycles;
  out.fundamental = fund;
  auto& s = out.spectrum;
  s.windowRms = float(std::sqrt(sq / double(M)));
  s.freq.resize(B);
  s.mag.resize(B);
  s.phase.resize(B);
  WorkProgress progress("Computing DFT...", B, std::uint64_t(B) * M);
  for (std::size_t k = 0; k < B; ++k) {
    if (!progress.Update(k)) return std::nullopt;
    const double omega = 2.0 * std::numbers::pi * double(k) * binWidth;
    const auto c = SingleBinDFT(seg, dt, omega);
    const double mag = std::abs(c) * (k == 0 ? 1.0 : std::numbers::sqrt2) / W;
    s.freq[k] = float(double(k) * binWidth);
    s.mag[k] = float(mag);
    s.phase[k] = (c.real() == 0 && c.imag() == 0) ? 0.0f : float(std::atan2(c.imag(), c.real()));
  }
  float peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(w.y[i]));
  s.peak = peak;
  s.binWidth = float(binWidth);
  s.fundamental = fund;
  s.fundamentalBin = int(std::trunc(double(fund) / binWidth + 0.5));
  return out;
}

std::optional<WaveData> IDFTSpectrum(std::span<const float> f, std::span<const float> a, std::span<const float> ph,
                                     int fundamentalBin, const IDFTParams& params) {
  WaveData out;
  const std::size_t B = std::min({f.size(), a.size(), ph.size()});
  if (B == 0) return out;
  double f1 = 0;
  if (fundamentalBin > 0 && std::size_t(fundamentalBin) < B)
    f1 = f[size_t(fundamentalBin)];
  else
    f1 = (f[0] == 0 && B > 1) ? f[1] : f[0];
  if (!(f1 > 0)) f1 = 60.0;  // a spectrum without a positive frequency (DC only): the power frequency
  const int cycles = std::max(1, int(params.cycles));
  const double D = cycles / f1;
  double dt = 1.0 / (128.0 * f1);
  if (f[B - 1] > 0) dt = std::min(dt, 0.5 / double(f[B - 1]));
  const std::size_t Np = std::size_t(std::min(std::trunc(D / dt), 1e8));
  out.x.resize(Np);
  std::vector<double> acc(Np, 0.0);
  const bool sine = params.series != 0;
  for (std::size_t k = 0; k < Np; ++k) out.x[k] = double(k) * dt;
  WorkProgress progress("Computing inverse DFT...", B, std::uint64_t(B) * Np);
  for (std::size_t h = 0; h < B; ++h) {
    if (!progress.Update(h)) return std::nullopt;
    if (f[h] == 0) {
      for (auto& v : acc) v += a[h];
      continue;
    }
    const double amp = std::numbers::sqrt2 * a[h];
    if (amp == 0) continue;
    const double w = 2.0 * std::numbers::pi * f[h] * dt;
    // Rotating phasor, re-anchored every 512 samples; sin for the sine series, cos otherwise.
    const std::complex<double> rot = std::polar(1.0, w);
    std::complex<double> z;
    for (std::size_t k = 0; k < Np; ++k) {
      if ((k & 511) == 0) z = std::polar(1.0, w * double(k) + ph[h]);
      acc[k] += amp * (sine ? z.imag() : z.real());
      z *= rot;
    }
  }
  out.y.assign(acc.begin(), acc.end());
  return out;
}

}  // namespace vesk::calc
