#include "vesk32/calc/SignalOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Messenger.h"
#include "vesk32/calc/FFT.h"
#include "vesk32/calc/WorkProgress.h"

namespace vesk::calc {
namespace {

// Progress of a filter counted in passes over the record (one pass per section and direction).
struct PassProgress {
  WorkProgress* progress = nullptr;
  std::uint64_t done = 0;
  bool Next() { return !progress || progress->Update(++done); }
};

// Runs the cascade over `buf` in place, forwards when `forward`, otherwise from the end to the
// start (the same as reversing, filtering and reversing back). False when cancelled.
bool RunCascade(std::vector<double>& buf, const std::vector<ButterworthSection>& sections, bool highPass,
                bool forward, PassProgress& passes) {
  const std::size_t n = buf.size();
  const double sign = highPass ? -2.0 : 2.0;
  for (const auto& s : sections) {
    if (!passes.Next()) return false;
    const double a = s.a, b = s.b, c = s.c;
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    for (std::size_t k = 0; k < n; ++k) {
      double& cell = buf[forward ? k : n - 1 - k];
      const double u = cell;
      const double v = a * (u + sign * u1 + u2) - b * v1 - c * v2;
      u2 = u1;
      u1 = u;
      v2 = v1;
      v1 = v;
      cell = v;
    }
  }
  return true;
}

std::optional<std::vector<float>> ZeroPhase(std::span<const float> samples, double dt, double fc,
                                            int sections, bool highPass, PassProgress& passes) {
  if (sections <= 0) return std::vector<float>(samples.begin(), samples.end());
  auto design = DesignButterworth(highPass, fc, dt, sections);
  std::vector<double> buf(samples.begin(), samples.end());
  if (!RunCascade(buf, design, highPass, false, passes) || !RunCascade(buf, design, highPass, true, passes))
    return std::nullopt;
  return std::vector<float>(buf.begin(), buf.end());
}

std::vector<float> ZeroPhase(std::span<const float> samples, double dt, double fc, int sections,
                             bool highPass) {
  PassProgress none;
  return *ZeroPhase(samples, dt, fc, sections, highPass, none);
}

// Correlation for lags lagFrom..lagTo of the trapezoidal sums h ((w[0] + w[n-1]) / 2 + the inner
// w[k]) with w[k] = a[k] b[k + lag] (0 where k + lag is outside b), n = a's count. The plain
// sums of all lags come from one transform of a + j b (zero-padded so nothing wraps), the
// product conj(A) B and the inverse transform; the two half end terms are then taken off.
// Progress (with cancel) for long records; nullopt when cancelled.
std::optional<std::vector<float>> CorrelateLags(std::span<const float> a, std::span<const float> b,
                                                long lagFrom, long lagTo, double h) {
  std::vector<float> out;
  if (lagTo < lagFrom) return out;
  out.resize(size_t(lagTo - lagFrom + 1));
  const long n = long(a.size());
  if (n == 0) return out;
  // Samples of b beyond index 2n - 2 meet no sample of a at any lag below n.
  const long nb = std::min(long(b.size()), 2 * n - 1);
  const std::uint64_t total = out.size();
  // Only where it takes noticeable time.
  WorkProgress progress("Correlating...", total, WorkProgress::Shown{a.size() > 20000});

  std::size_t M = 2;
  while (M < std::size_t(n + std::max(nb, 1L) - 1)) M <<= 1;
  // In double precision, so that lags far below the peak keep their digits.
  FFTVector<std::complex<double>> z(M);
  for (long k = 0; k < n; ++k) z[size_t(k)].real(a[size_t(k)]);
  for (long k = 0; k < nb; ++k) z[size_t(k)].imag(b[size_t(k)]);
  ComplexFFT(z, false);
  if (!progress.Update(total / 3)) return std::nullopt;
  // A and B from the transform of a + j b; C = conj(A) B, whose inverse holds sum a[k] b[k + L]
  // at index L (negative lags from the end).
  FFTVector<std::complex<double>> c(M);
  for (std::size_t k = 0; k < M; ++k) {
    const std::complex<double> zk = z[k], zm = std::conj(z[(M - k) & (M - 1)]);
    const std::complex<double> A = 0.5 * (zk + zm), B = std::complex<double>(0, -0.5) * (zk - zm);
    c[k] = std::conj(A) * B;
  }
  z = FFTVector<std::complex<double>>();
  if (!progress.Update(2 * total / 3)) return std::nullopt;
  ComplexFFT(c, true);
  if (!progress.Update(total)) return std::nullopt;
  for (long lag = lagFrom; lag <= lagTo; ++lag) {
    const long kFrom = std::max(0L, -lag), kTo = std::min(n - 1, nb - 1 - lag);
    double v = 0.0;
    if (kTo >= kFrom) {
      v = c[size_t(lag) & (M - 1)].real() / double(M);
      // The two end terms count half (a single sample is both ends and counts once).
      if (kFrom == 0 && n > 1) v -= 0.5 * double(a[0]) * double(b[size_t(lag)]);
      if (kTo == n - 1 && n > 1) v -= 0.5 * double(a[size_t(n - 1)]) * double(b[size_t(n - 1 + lag)]);
    }
    out[size_t(lag - lagFrom)] = float(h * v);
  }
  return out;
}

constexpr int kResponsePoints = 121;  // 0..1200 Hz
constexpr double kResponseStepHz = 10.0;

struct Spectra {
  std::vector<std::complex<double>> saa, sbb, sab;
};

std::optional<Spectra> CrossSpectra(std::span<const float> a, std::span<const float> b, double dt) {
  auto fa = ZeroPhaseHighPass(a, dt, 120.0, 3);
  std::vector<float> bb(a.size(), 0.0f);  // paired by index with a; missing samples are 0
  std::copy_n(b.begin(), std::min(a.size(), b.size()), bb.begin());
  auto fb = ZeroPhaseHighPass(bb, dt, 120.0, 3);
  const long n = long(fa.size());
  auto raa = CorrelateLags(fa, fa, 0, n - 1, dt);
  if (!raa) return std::nullopt;
  auto rbb = CorrelateLags(fb, fb, 0, n - 1, dt);
  if (!rbb) return std::nullopt;
  auto rab = CorrelateLags(fa, fb, 1 - n, n - 1, dt);
  if (!rab) return std::nullopt;
  Spectra s;
  for (int m = 0; m < kResponsePoints; ++m) {
    const double w = 2.0 * std::numbers::pi * kResponseStepHz * m;
    s.saa.push_back(SingleBinDFT(*raa, dt, w));
    s.sbb.push_back(SingleBinDFT(*rbb, dt, w));
    s.sab.push_back(SingleBinDFT(*rab, dt, w));
  }
  return s;
}

}  // namespace

std::vector<ButterworthSection> DesignButterworth(bool highPass, double fc, double dt, int sections) {
  std::vector<ButterworthSection> out;
  if (sections <= 0) return out;
  const float wc = float(std::tan(float(std::numbers::pi * fc * dt)));
  const float wc2 = wc * wc;
  const int n = sections;
  for (int k = 1; k <= n; ++k) {
    const double theta = double(2 * n + 2 * k - 1) * std::numbers::pi / double(4 * n);
    const float c = float(std::cos(theta));
    const float d = 1.0f / (wc2 + 1.0f - 2.0f * c * wc);
    ButterworthSection s;
    s.a = highPass ? d : d * wc2;
    s.b = 2.0f * (wc2 - 1.0f) * d;
    s.c = (wc2 + 2.0f * c * wc + 1.0f) * d;
    out.push_back(s);
  }
  return out;
}

std::vector<float> ZeroPhaseLowPass(std::span<const float> samples, double dt, double fc, int sections) {
  return ZeroPhase(samples, dt, fc, sections, false);
}

std::vector<float> ZeroPhaseHighPass(std::span<const float> samples, double dt, double fc, int sections) {
  return ZeroPhase(samples, dt, fc, sections, true);
}

std::optional<std::vector<float>> FilterSamples(std::span<const float> samples, double dt,
                                                const FilterParams& p) {
  const bool twoFilters = p.type == kFilterBandPass || p.type == kFilterBandReject;
  const std::uint64_t total = std::uint64_t(std::max(p.sections, 0)) * (twoFilters ? 4 : 2);
  WorkProgress progress("Filtering...", total, total * samples.size());
  PassProgress passes{&progress};
  switch (p.type) {
    case kFilterLowPass:
      return ZeroPhase(samples, dt, p.f1, p.sections, false, passes);
    case kFilterBandPass: {
      auto h = ZeroPhase(samples, dt, p.f2, p.sections, true, passes);
      if (!h) return std::nullopt;
      for (std::size_t i = 0; i < h->size(); ++i) (*h)[i] = samples[i] - (*h)[i];
      return ZeroPhase(*h, dt, p.f1, p.sections, true, passes);
    }
    case kFilterBandReject: {
      auto low = ZeroPhase(samples, dt, p.f1, p.sections, false, passes);
      if (!low) return std::nullopt;
      auto high = ZeroPhase(samples, dt, p.f2, p.sections, true, passes);
      if (!high) return std::nullopt;
      for (std::size_t i = 0; i < low->size(); ++i) (*low)[i] += (*high)[i];
      return low;
    }
    case kFilterHighPass:
    default:
      return ZeroPhase(samples, dt, p.f1, p.sections, true, passes);
  }
}

std::optional<std::vector<float>> AutoCorrelate(std::span<const float> y, double h) {
  return CorrelateLags(y, y, 0, long(y.size()) - 1, h);
}

std::optional<std::vector<float>> CrossCorrelate(std::span<const float> a, std::span<const float> b,
                                                 double h) {
  const long n = long(a.size());
  if (n == 0) return std::vector<float>{};
  return CorrelateLags(a, b, 1 - n, n - 1, h);
}

double CorrelationStep(const WaveSamples& w) {
  const std::size_t n = w.size();
  if (n >= 3) return (w.X(2) - w.X(0)) / 2.0;
  if (n == 2) return w.X(1) - w.X(0);
  return 0.0;
}

std::vector<double> CrossCorrelationLags(const WaveSamples& w) {
  const std::size_t n = w.size();
  std::vector<double> lags;
  if (n == 0) return lags;
  lags.reserve(2 * n - 1);
  const double x0 = w.X(0);
  for (std::size_t i = 0; i < n; ++i) lags.push_back(-(w.X(n - 1 - i) - x0));
  for (std::size_t i = 1; i < n; ++i) lags.push_back(w.X(i) - x0);
  return lags;
}

std::optional<FrequencyResponse> TransferFunction(std::span<const float> a, std::span<const float> b,
                                                  double dt) {
  auto s = CrossSpectra(a, b, dt);
  if (!s) return std::nullopt;
  FrequencyResponse r;
  for (int m = 0; m < kResponsePoints; ++m) {
    const auto den = s->sab[size_t(m)];
    const std::complex<double> h = std::norm(den) > 0 ? s->saa[size_t(m)] / den : std::complex<double>{};
    r.freq.push_back(float(m * kResponseStepHz));
    r.mag.push_back(float(std::abs(h)));
    r.phase.push_back(h.real() == 0 && h.imag() == 0 ? 0.0f : float(std::atan2(h.imag(), h.real())));
  }
  return r;
}

std::optional<FrequencyResponse> CoherenceFunction(std::span<const float> a, std::span<const float> b,
                                                   double dt) {
  auto s = CrossSpectra(a, b, dt);
  if (!s) return std::nullopt;
  FrequencyResponse r;
  for (int m = 0; m < kResponsePoints; ++m) {
    const auto den = s->saa[size_t(m)] * s->sbb[size_t(m)];
    const double num = std::norm(s->sab[size_t(m)]);
    const std::complex<double> c = std::norm(den) > 0 ? num / den : std::complex<double>{};
    r.freq.push_back(float(m * kResponseStepHz));
    r.mag.push_back(float(std::abs(c)));
    r.phase.push_back(0.0f);
  }
  return r;
}

namespace {
std::optional<SampleGrid> MakeGrid(double first, double step, double countD) {
  if (!(countD >= 1) || countD > double(kMaxSamplePoints)) return std::nullopt;
  return SampleGrid{first, step, std::size_t(countD)};
}

// The index range used by the sampling by indexes: last below the count, first below last.
bool IndexRange(std::span<const double> x, long first, long last, std::size_t& f, std::size_t& l) {
  if (x.size() < 2) return false;
  const long n = long(x.size());
  const long lastUsed = (last >= 0 && last < n) ? last : n - 1;
  const long firstUsed = (first >= 0 && first < lastUsed) ? first : lastUsed - 1;
  f = std::size_t(std::max(0L, firstUsed));
  l = std::size_t(lastUsed);
  return true;
}
}  // namespace

std::optional<SampleGrid> GridByIndexStep(std::span<const double> x, long first, long last, double step) {
  std::size_t f = 0, l = 0;
  if (!(step > 0) || !IndexRange(x, first, last, f, l)) return std::nullopt;
  return MakeGrid(x[f], step, std::floor((x[l] - x[f]) / step) + 1);
}

std::optional<SampleGrid> GridByIndexCount(std::span<const double> x, long first, long last, long points) {
  std::size_t f = 0, l = 0;
  if (points < 2 || !IndexRange(x, first, last, f, l)) return std::nullopt;
  return MakeGrid(x[f], (x[l] - x[f]) / double(points - 1), double(points));
}

std::optional<SampleGrid> GridByValueStep(double start, double stop, double step) {
  if (!(step > 0) || !(stop >= start)) return std::nullopt;
  return MakeGrid(start, step, std::floor((stop - start) / step) + 1);
}

std::optional<SampleGrid> GridByValueCount(double start, double stop, long points) {
  if (points < 2 || !(stop >= start)) return std::nullopt;
  return MakeGrid(start, (stop - start) / double(points - 1), double(points));
}

void ResampleLinear(std::span<const double> srcX, std::span<const float> srcY, const SampleGrid& grid,
                    std::span<float> out) {
  const std::size_t m = std::min(srcX.size(), srcY.size());
  std::size_t j = 0;
  // Grid ends computed as first + k step may miss the source ends by a rounding error; such
  // points are the end samples, not points outside the range.
  const double slack = m ? 1e-9 * std::abs(srcX[m - 1] - srcX[0]) : 0.0;
  for (std::size_t k = 0; k < grid.count && k < out.size(); ++k) {
    double t = grid.At(k);
    if (m && t < srcX[0] && srcX[0] - t <= slack) t = srcX[0];
    if (m && t > srcX[m - 1] && t - srcX[m - 1] <= slack) t = srcX[m - 1];
    if (m == 0 || t < srcX[0] || t > srcX[m - 1]) {
      out[k] = 0.0f;
      continue;
    }
    while (j < m && srcX[j] < t) ++j;
    if (j >= m) j = m - 1;
    if (srcX[j] == t || j == 0) {
      out[k] = srcY[j];
      continue;
    }
    const double x0 = srcX[j - 1], x1 = srcX[j];
    const double y0 = srcY[j - 1], y1 = srcY[j];
    out[k] = float(y0 + (t - x0) * (y1 - y0) / (x1 - x0));
  }
}

}  // namespace vesk::calc
