#include "vesk32/calc/Fourier.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "vesk32/calc/SignalOps.h"
#include "vesk32/stack/Messenger.h"

namespace vesk::calc {
namespace {

constexpr float kSqrt2f = 1.4142135f;

// ---- FFTW plans, made once per size and kept for the run ----------------------------------

struct Plan {
  int n = 0;
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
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

Plan& PlanFor(int n) {
  static std::map<int, std::unique_ptr<Plan>> plans;
  std::lock_guard lock(PlanMutex());
  auto& slot = plans[n];
  if (!slot) {
    auto p = std::make_unique<Plan>();
    p->n = n;
    p->in = static_cast<float*>(fftwf_malloc(sizeof(float) * size_t(n)));
    p->out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n / 2 + 1)));
    // Measuring pays off from moderate sizes on; small plans are chosen by estimate.
    const unsigned flags = n >= 4096 ? FFTW_MEASURE : FFTW_ESTIMATE;
    p->plan = fftwf_plan_dft_r2c_1d(n, p->in, p->out, flags);
    slot = std::move(p);
  }
  return *slot;
}

// atan2 in float precision, branch-light so that the bin loops vectorise (polynomial of
// Abramowitz and Stegun 4.4.49, |error| <= 2e-8 on [0, 1]). Gives 0 for (0, 0).
inline float FastAtan2(float yv, float xv) {
  const float ax = std::fabs(xv), ay = std::fabs(yv);
  const float mx = std::max(ax, ay), mn = std::min(ax, ay);
  const float a = mx > 0.0f ? mn / mx : 0.0f;
  const float s = a * a;
  float r = 0.0028662257f;
  r = r * s - 0.0161657367f;
  r = r * s + 0.0429096138f;
  r = r * s - 0.0752896400f;
  r = r * s + 0.1065626393f;
  r = r * s - 0.1420889944f;
  r = r * s + 0.1999355085f;
  r = r * s - 0.3333314528f;
  r = r * s * a + a;
  r = ay > ax ? 1.57079637f - r : r;
  r = xv < 0.0f ? 3.14159274f - r : r;
  return yv < 0.0f ? -r : r;
}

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

// First index with x >= t; `hint` (a lower index of an earlier, smaller t) lets successive windows
// gallop forward instead of searching the whole record (which misses the cache on long records).
template <typename XT>
std::size_t FirstAtOrAfter(const Source<XT>& s, double t, std::size_t& hint) {
  auto less = [](XT a, double b) { return double(a) < b; };
  std::size_t lo = 0, hi = s.n;
  if (hint < s.n && double(s.x[hint]) < t) {
    std::size_t bound = 1;
    while (hint + bound < s.n && double(s.x[hint + bound]) < t) bound *= 2;
    lo = hint + bound / 2;
    hi = std::min(hint + bound + 1, s.n);
  } else if (hint < s.n) {
    hi = hint + 1;
  }
  const std::size_t j = std::size_t(std::lower_bound(s.x + lo, s.x + hi, t, less) - s.x);
  hint = j > 0 ? j - 1 : 0;
  return j;
}

template <typename XT>
void SampleWindow(const Source<XT>& s, double t0, double dtp, int count, float* out, std::size_t& hint) {
  std::size_t j = FirstAtOrAfter(s, t0, hint);
  // The usual case: the grid is the record's own samples (every time within a rounding error
  // of the grid time); then each point is that sample and nothing needs interpolating.
  const double tol = 1e-9 * dtp;
  const std::size_t j0 = (j > 0 && std::fabs(double(s.x[j - 1]) - t0) <= tol) ? j - 1 : j;
  if (j0 + std::size_t(count) <= s.n) {
    bool own = true;
    for (int k = 0; k < count; ++k) own &= std::fabs(double(s.x[j0 + std::size_t(k)]) - (t0 + double(k) * dtp)) <= tol;
    if (own) {
      std::copy_n(s.y + j0, count, out);
      return;
    }
  }
  for (int k = 0; k < count; ++k) out[k] = ValueAt(s, t0 + double(k) * dtp, j);
}

void SampleWindow(const WaveSamples& w, double t0, double dtp, int count, float* out, std::size_t& hint) {
  if (!w.xPrecise.empty())
    SampleWindow(Source<double>{w.xPrecise.data(), w.y.data(), w.size()}, t0, dtp, count, out, hint);
  else
    SampleWindow(Source<float>{w.x.data(), w.y.data(), w.size()}, t0, dtp, count, out, hint);
}

void PeakAndRms(const float* v, int count, float& peak, float& rms) {
  float pk = 0;
  double sum = 0;
  for (int k = 0; k < count; ++k) {
    pk = std::max(pk, std::fabs(v[k]));
    sum += double(v[k]) * double(v[k]);
  }
  peak = pk;
  rms = count > 0 ? float(std::sqrt(sum / count)) : 0.0f;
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
  float Wrms = 1.0f, W = 1.0f;
  const auto table = WindowTable(p.window, N, Wrms, W);
  const float magScale = 1.0f / float(H) / kSqrt2f / W;
  const float dcScale = 1.0f / float(H) * 0.5f / W;

  if (!out.sliding) {
    Plan& plan = PlanFor(N);
    std::size_t hint = 0;
    SampleWindow(w, ws, dtp, N, plan.in, hint);
    auto& s = out.spectrum;
    PeakAndRms(plan.in, N, s.peak, s.windowRms);
    for (int k = 0; k < N; ++k) plan.in[k] *= table[size_t(k)];
    fftwf_execute(plan.plan);
    s.freq.resize(size_t(H));
    s.mag.resize(size_t(H));
    s.phase.resize(size_t(H));
    const fftwf_complex* X = plan.out;
    const float bw = float(binWidth);
    for (int k = 0; k < H; ++k) {
      const float re = X[k][0], im = X[k][1];
      s.freq[size_t(k)] = float(k) * bw;
      s.mag[size_t(k)] = std::sqrt(re * re + im * im) * magScale;
      s.phase[size_t(k)] = FastAtan2(im, re);
    }
    s.mag[0] = std::sqrt(X[0][0] * X[0][0] + X[0][1] * X[0][1]) * dcScale;
    s.freq[0] = 0.0f;
    s.fundamentalBin = cycles;
    s.binWidth = bw;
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
      twr[size_t(k)] = float(std::cos(a)) * table[size_t(k)];
      twi[size_t(k)] = float(std::sin(a)) * table[size_t(k)];
    }
  }
  Plan* plan = item == kItemFormFactor ? &PlanFor(N) : nullptr;
  std::size_t hint = 0;
  for (long i = 0; i < K; ++i) {
    const double t0 = ws + double(i) * step;
    tr.x[size_t(i)] = t0 + T / 2;
    float* v = plan ? plan->in : buf.data();
    SampleWindow(w, t0, dtp, N, v, hint);
    float value = 0.0f;
    if (item >= 0) {
      if (bin < H) {
        float re = 0, im = 0;
        for (int k = 0; k < N; ++k) {
          re += v[k] * twr[size_t(k)];
          im += v[k] * twi[size_t(k)];
        }
        value = std::sqrt(re * re + im * im) * (bin == 0 ? dcScale : magScale);
      }
    } else {
      float peak = 0, rms = 0;
      PeakAndRms(v, N, peak, rms);
      if (item == kItemRms) {
        value = rms;
      } else if (item == kItemPeak) {
        value = peak;
      } else if (item == kItemCrestFactor) {
        value = rms > 0 ? peak / rms : 0.0f;
      } else if (item == kItemFormFactor) {
        for (int k = 0; k < N; ++k) v[k] *= table[size_t(k)];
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
  for (std::size_t k = 0; k < B; ++k) {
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

WaveData IDFTSpectrum(std::span<const float> f, std::span<const float> a, std::span<const float> ph,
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
  for (std::size_t h = 0; h < B; ++h) {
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
