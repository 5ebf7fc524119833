#include "vesk32/calc/Fourier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/FFT.h"
#include "vesk32/calc/SignalOps.h"
#include "vesk32/calc/WorkProgress.h"

namespace vesk::calc {
namespace {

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
double ValueAt(const Source<XT>& s, double t, std::size_t& j) {
  while (j < s.n && double(s.x[j]) < t) ++j;
  if (j < s.n && double(s.x[j]) == t) return s.y[j];
  std::size_t lo, hi;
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
  return y0 + (t - x0) * (y1 - y0) / (x1 - x0);
}

// Takes windows of `count` points spaced dtp from a waveform, each starting at a later time than
// the one before (so the search for a window's first sample starts from the previous window).
class WindowSampler {
 public:
  WindowSampler(const WaveSamples& w, double dtp, int count) : w_(w), dtp_(dtp), count_(count) {}

  // The points of the window starting at t0, in `out` (count values).
  void Take(double t0, double* out) {
    if (!w_.xPrecise.empty())
      return Take(Source<double>{w_.xPrecise.data(), w_.y.data(), w_.size()}, t0, out);
    Take(Source<float>{w_.x.data(), w_.y.data(), w_.size()}, t0, out);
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

  // Every grid time t0 + k dtp (k < count) is the stored X from x on.
  bool OwnSamples(const float* x, double t0) const {
    int bad = 0;
    for (int k = 0; k < count_; ++k) bad += x[k] != float(t0 + k * dtp_);
    return bad == 0;
  }
  bool OwnSamples(const double* x, double t0) const { return Even(x, t0, count_, 1e-9 * dtp_); }

  // x[k] = x0 + k dtp for k < points, within tol (a NaN time fails). A window off the record's
  // times fails at its first point, before the others are counted. The loops here count without
  // a branch, with int indexes, and compare the deviations in float (a tolerance needs no more),
  // so that they vectorise: a sliding transform of a long record spends much of its time here.
  template <typename XT>
  bool Even(const XT* x, double x0, int points, double tol) const {
    if (points > 0 && !(std::fabs(double(x[0]) - x0) <= tol)) return false;
    const float limit = float(tol);
    int bad = 0;
    for (int k = 0; k < points; ++k) bad += !(float(std::fabs(double(x[k]) - x0 - k * dtp_)) <= limit);
    return bad == 0;
  }

  template <typename XT>
  void Take(const Source<XT>& s, double t0, double* out) {
    const std::size_t j = FirstAtOrAfter(s, t0), cnt = std::size_t(count_);
    // The usual case: the grid is the record's own samples; each point is then that sample.
    std::size_t j0 = s.n;
    if (j > 0 && SameTime(s.x[j - 1], t0))
      j0 = j - 1;
    else if (j < s.n && SameTime(s.x[j], t0))
      j0 = j;
    if (j0 < s.n && j0 + cnt <= s.n && OwnSamples(s.x + j0, t0)) {
      std::copy_n(s.y + j0, cnt, out);
      return;
    }
    // An even record at the grid's spacing but off its times: every point lies the same fraction
    // of a step past a sample (spacing checked to far below a float sample's precision).
    if (j > 0 && j + cnt <= s.n && Even(s.x + (j - 1), double(s.x[j - 1]), count_ + 1, 1e-6 * dtp_)) {
      const float* y = s.y + (j - 1);
      const double f = (t0 - double(s.x[j - 1])) / dtp_;
      for (std::size_t k = 0; k < cnt; ++k) out[k] = y[k] + f * (double(y[k + 1]) - y[k]);
      return;
    }
    std::size_t walk = j;
    for (std::size_t k = 0; k < cnt; ++k) out[k] = ValueAt(s, t0 + double(k) * dtp_, walk);
  }

  const WaveSamples& w_;
  double dtp_;
  int count_;
  std::size_t hint_ = 0;
};

// ---- windows and bins ----------------------------------------------------------------------

// Peak and RMS of a window's points (reduced in any order: a few sums at a time, not one chain).
// A missing (NaN) point does not count for the peak.
void PeakAndRms(std::span<const double> v, float& peak, float& rms) {
  const double p = std::transform_reduce(
      v.begin(), v.end(), 0.0, [](double a, double b) { return std::max(a, b); },
      [](double y) { return std::isnan(y) ? 0.0 : std::fabs(y); });
  const double sq = std::transform_reduce(v.begin(), v.end(), v.begin(), 0.0);
  peak = float(p);
  rms = v.empty() ? 0.0f : float(std::sqrt(sq / double(v.size())));
}

// The weights of an n-point window (none for the rectangular one) with its RMS factor and its
// coherent gain (the mean weight).
struct Window {
  std::vector<double> weights;
  double rmsFactor = 1, gain = 1;

  // Weighs the points (computed in double, stored as T).
  template <class T>
  void Apply(std::span<T> v) const {
    for (std::size_t i = 0; i < weights.size() && i < v.size(); ++i) v[i] = T(v[i] * weights[i]);
  }
};

Window MakeWindow(std::uint32_t window, std::size_t n) {
  Window w;
  if (window == kWindowRectangular || window > kWindowBartlett || n == 0) return w;
  double sum = 0, sumSq = 0;
  w.weights.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = WindowWeight(window, i, n);
    w.weights[i] = v;
    sum += v;
    sumSq += v * v;
  }
  w.rmsFactor = std::sqrt(sumSq / double(n));
  w.gain = sum / double(n);
  return w;
}

// The arrays a transform of n points works in: its points and its bins. The last ones used on a
// thread are kept for its next transform: released after every FFT, a large window's arrays go
// back to the system and the next FFT faults them in afresh, which costs more than the transform.
// They are taken out while in use (an FFT started meanwhile, from a progress or message callback,
// makes its own), and the largest are not kept.
class TransformArrays {
 public:
  explicit TransformArrays(std::size_t n) : arrays_(std::exchange(Kept(), {})) {
    if (arrays_.points.size() != n)
      arrays_ = {FFTVector<double>(n), FFTVector<std::complex<double>>(n / 2 + 1)};
  }
  ~TransformArrays() {
    if (arrays_.points.size() <= kMostKept) Kept() = std::move(arrays_);
  }
  TransformArrays(const TransformArrays&) = delete;
  TransformArrays& operator=(const TransformArrays&) = delete;

  std::span<double> Points() { return arrays_.points; }
  std::span<std::complex<double>> Bins() { return arrays_.bins; }

 private:
  static constexpr std::size_t kMostKept = std::size_t(1) << 20;  // 32 MiB of arrays
  struct Arrays {
    FFTVector<double> points;
    FFTVector<std::complex<double>> bins;
  };
  static Arrays& Kept() {
    thread_local Arrays kept;
    return kept;
  }
  Arrays arrays_;
};

// The phase of a bin in radians; 0 for an empty bin (of either sign of zero).
float Phase(std::complex<double> b) {
  return b.real() == 0 && b.imag() == 0 ? 0.0f : float(std::atan2(b.imag(), b.real()));
}

double Magnitude(std::complex<double> b) {
  return std::sqrt(b.real() * b.real() + b.imag() * b.imag());
}

bool PositiveStep(const WaveSamples& w, double& dt) {
  dt = w.size() >= 2 ? w.X(1) - w.X(0) : 0.0;
  if (dt > 0) return true;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK",
                             "Could not determine a positive time step from the first two data points.",
                             MessageIcon::Exclamation);
  return false;
}

bool PositiveFundamental(float f) {
  if (f > 0 && std::isfinite(f)) return true;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK", "The fundamental frequency must be greater than zero.",
                             MessageIcon::Exclamation);
  return false;
}

void Warn(const char* text) {
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK Warning", text, MessageIcon::Exclamation);
}

// Largest transform made (2^24 points = 128 MiB of input); larger windows are refused.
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
  const Window w = MakeWindow(window, samples.size());
  w.Apply(samples);
  return float(w.rmsFactor);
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
    cycles = int(std::clamp(std::lround((w.X(n - 1) - double(p.windowStart) + dt) * double(p.fundamental)),
                            1L, 32767L));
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
  if (ws < w.X(0) || ws + T - 2 * dt > xLast)
    Warn("There may be too few points to do FFT.  Calculation will continue.");
  const int m = int(std::lround(std::log2(T / dt)));
  if (m > kMaxStages) {
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "The FFT window holds too many points.  Use fewer cycles.",
                               MessageIcon::Exclamation);
    return std::nullopt;
  }
  const bool sliding = p.fftType == 1;
  if (sliding && p.step == 0) {
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "Invalid sliding FFT step size.", MessageIcon::Exclamation);
    return std::nullopt;
  }
  const int N = 1 << std::max(m, 1), H = N / 2;
  const double dtp = T / N;

  FFTOutcome out;
  out.cycles = cycles;
  out.sliding = sliding;
  // Bins are divided by the window's coherent gain, so that a windowed harmonic keeps its RMS
  // value in its bin (dividing by the RMS factor would keep the total power instead and read a
  // Hanning-windowed sine 18% low).
  const Window window = MakeWindow(p.window, std::size_t(N));
  const double magScale = 1.0 / H / std::numbers::sqrt2 / window.gain;
  const double dcScale = 0.5 / H / window.gain;
  auto scaled = [&](int k, std::complex<double> b) { return Magnitude(b) * (k == 0 ? dcScale : magScale); };
  const RealFFT fft{std::size_t(N)};
  TransformArrays arrays(fft.Points());
  const std::span<double> v = arrays.Points();
  const std::span<std::complex<double>> X = arrays.Bins();
  WindowSampler sampler(w, dtp, N);

  if (!sliding) {
    auto& s = out.spectrum;
    sampler.Take(ws, v.data());
    PeakAndRms(v, s.peak, s.windowRms);
    window.Apply(v);
    fft.Run(v, X);
    s.freq.resize(std::size_t(H));
    s.mag.resize(std::size_t(H));
    s.phase.resize(std::size_t(H));
    for (int k = 0; k < H; ++k) {
      s.freq[size_t(k)] = float(k * binWidth);
      s.mag[size_t(k)] = float(scaled(k, X[size_t(k)]));
      s.phase[size_t(k)] = Phase(X[size_t(k)]);
    }
    s.fundamentalBin = cycles;
    s.binWidth = float(binWidth);
    s.fundamental = p.fundamental;
    return out;
  }

  const double step = p.step;
  const double kD = std::trunc((xLast - (ws + T - 2 * dt)) / step);
  const long K = kD > 0 ? long(std::min(kD, 1e8)) : 0;
  auto& tr = out.trend;
  tr.x.resize(size_t(K));
  tr.y.resize(size_t(K));
  const int item = p.item;
  const long bin = item >= 0 ? long(cycles) * item : -1;  // the harmonic's bin
  // One harmonic is one bin: its DFT sum over the window's points, with the window's weights folded
  // into the kernel, is the transform's bin at a fraction of the transform's work.
  std::vector<double> kernelRe, kernelIm;
  if (item >= 0 && bin < H) {
    kernelRe.resize(std::size_t(N));
    kernelIm.resize(std::size_t(N));
    for (int k = 0; k < N; ++k) {
      const double weight = window.weights.empty() ? 1.0 : window.weights[std::size_t(k)];
      const double angle = -2 * std::numbers::pi * double((bin * k) % N) / N;
      kernelRe[std::size_t(k)] = weight * std::cos(angle);
      kernelIm[std::size_t(k)] = weight * std::sin(angle);
    }
  }
  // Progress every so many windows (about 2^18 points), so that its calls cost nothing.
  WorkProgress progress("Computing sliding FFT...", std::uint64_t(K), std::uint64_t(K) * std::uint64_t(N));
  const long every = std::max(1L, long((1 << 18) / N));
  for (long i = 0; i < K; ++i) {
    if (i % every == 0 && !progress.Update(std::uint64_t(i))) return std::nullopt;
    const double t0 = ws + double(i) * step;
    tr.x[size_t(i)] = t0 + T / 2;
    if (bin >= H) continue;  // a harmonic beyond the spectrum reads 0
    sampler.Take(t0, v.data());
    double value = 0;
    if (item >= 0) {
      double re = 0, im = 0;
      for (int k = 0; k < N; ++k) {
        re += v[size_t(k)] * kernelRe[size_t(k)];
        im += v[size_t(k)] * kernelIm[size_t(k)];
      }
      value = scaled(int(bin), {re, im});
    } else {
      float peak = 0, rms = 0;
      PeakAndRms(v, peak, rms);
      if (item == kItemRms) {
        value = rms;
      } else if (item == kItemPeak) {
        value = peak;
      } else if (item == kItemCrestFactor) {
        value = rms > 0 ? double(peak) / rms : 0.0;
      } else if (item == kItemFormFactor) {
        window.Apply(v);
        fft.Run(v, X);
        double sum = 0;
        for (int k = 0; k < H; ++k) sum += scaled(k, X[size_t(k)]);
        const double mean = sum / H;
        value = mean > 0 ? rms / mean : 0.0;
      }
    }
    tr.y[size_t(i)] = float(value);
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
  if (p.cycles < 0) cycles = int(std::clamp(long(std::trunc(double(n - i0) * fund * dt + 0.5)), 1L, 32767L));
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
  const Window window = MakeWindow(p.window, seg.size());
  window.Apply(std::span<float>(seg));
  const double W = window.gain;  // divides the bins, as for the FFT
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
    s.phase[k] = Phase(c);
  }
  float peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(w.y[i]));
  s.peak = peak;
  s.binWidth = float(binWidth);
  s.fundamental = fund;
  s.fundamentalBin = int(std::trunc(double(fund) / binWidth + 0.5));
  return out;
}

std::optional<WaveData> IDFTSpectrum(std::span<const float> f, std::span<const float> a,
                                     std::span<const float> ph, int fundamentalBin,
                                     const IDFTParams& params) {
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
