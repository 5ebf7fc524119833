#pragma once
// Signal operations on plain arrays: zero-phase Butterworth filters, correlation, transfer and
// coherence functions, and the evenly spaced grids of the sampling operations.
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "vesk32/calc/Fourier.h"
#include "vesk32/calc/OperationParams.h"

namespace vesk::calc {

// One second-order section v(t) = a (u(t) +/- 2 u(t-1) + u(t-2)) - b v(t-1) - c v(t-2).
struct ButterworthSection {
  float a = 0, b = 0, c = 0;
};
// The n sections of a Butterworth filter of order 2n at cut-off fc (Hz) for the step dt (s).
std::vector<ButterworthSection> DesignButterworth(bool highPass, double fc, double dt, int sections);

// Zero-phase filtering: the cascade run backwards, then forwards; no phase shift and the squared
// magnitude response of the cascade. Zero or fewer sections copy the samples.
std::vector<float> ZeroPhaseLowPass(std::span<const float> samples, double dt, double fc, int sections);
std::vector<float> ZeroPhaseHighPass(std::span<const float> samples, double dt, double fc, int sections);

// The Filter operation: high pass at F1, low pass at F1, band pass F1..F2, band reject F1..F2
// (low pass at F1 plus high pass at F2). nullopt when the user cancelled a long filter.
std::optional<std::vector<float>> FilterSamples(std::span<const float> samples, double dt, const FilterParams& params);

// Trapezoidal auto correlation for lags 0..n-1 with step h. nullopt when the user cancelled.
std::optional<std::vector<float>> AutoCorrelate(std::span<const float> y, double h);
// Trapezoidal cross correlation for lags 1-n..n-1 (2n-1 values) of a with b paired by index;
// n = a's count, missing samples of a shorter b count as 0. nullopt when cancelled.
std::optional<std::vector<float>> CrossCorrelate(std::span<const float> a, std::span<const float> b, double h);
// Step h of the correlations: half the span of the first three samples.
double CorrelationStep(const WaveSamples& wave);
// Lag axis of the cross correlation: -(x[n-1]-x[0]) .. 0 .. x[n-1]-x[0] (2n-1 values).
std::vector<double> CrossCorrelationLags(const WaveSamples& wave);

// Transfer function H = Saa/Sab (magnitude, phase) and coherence |Sab|^2/(Saa Sbb) on 0..1200 Hz
// in 10 Hz steps. nullopt when cancelled.
struct FrequencyResponse {
  std::vector<float> freq, mag, phase;
};
std::optional<FrequencyResponse> TransferFunction(std::span<const float> a, std::span<const float> b, double dt);
std::optional<FrequencyResponse> CoherenceFunction(std::span<const float> a, std::span<const float> b, double dt);

// An evenly spaced grid of the sampling operations.
struct SampleGrid {
  double first = 0;
  double step = 0;
  std::size_t count = 0;
  double At(std::size_t k) const { return first + double(k) * step; }
};
// The largest grid the sampling operations make (more points are refused rather than exhausting memory).
inline constexpr std::size_t kMaxSamplePoints = std::size_t(1) << 27;

// Grids by indexes (x = the curve's X values) and by values; nullopt for an impossible grid
// (no samples, non-positive step, fewer than 2 points, or more than kMaxSamplePoints).
std::optional<SampleGrid> GridByIndexStep(std::span<const double> x, long first, long last, double step);
std::optional<SampleGrid> GridByIndexCount(std::span<const double> x, long first, long last, long points);
std::optional<SampleGrid> GridByValueStep(double start, double stop, double step);
std::optional<SampleGrid> GridByValueCount(double start, double stop, long points);

// Linear interpolation of (srcX, srcY) at ascending targets; 0 outside the source range; a target
// equal to a source X gives that sample.
void ResampleLinear(std::span<const double> srcX, std::span<const float> srcY, const SampleGrid& grid,
                    std::span<float> out);

}  // namespace vesk::calc
