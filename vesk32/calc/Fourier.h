#pragma once
// Fourier transforms on plain arrays: windows, the harmonic FFT of a waveform (single and
// sliding), the DFT with an automatic fundamental, and the IDFT. The curve slots wrap these;
// nothing here knows about curves or the stack. The transforms themselves are in FFT.h.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vesk32/calc/OperationParams.h"

namespace vesk::calc {

// A waveform's samples: X as stored (float) and, when present, at full precision (preferred).
struct WaveSamples {
  std::span<const float> x;
  std::span<const double> xPrecise;  // empty or the same length as x
  std::span<const float> y;

  std::size_t size() const { return y.size() < x.size() ? y.size() : x.size(); }
  double X(std::size_t i) const { return xPrecise.empty() ? double(x[i]) : xPrecise[i]; }
};

// Window weight w(i) of an n-point window (0 rectangular, 1 Hanning, 2 Welsh, 3 Bartlett).
double WindowWeight(std::uint32_t window, std::size_t i, std::size_t n);
// Multiplies the samples by the window in place and returns its RMS factor W (1 for rectangular).
float ApplyWindow(std::span<float> samples, std::uint32_t window);

// Single-bin DFT with 1/n scaling: re = (1/n) sum s[i] cos(w i dt), im = -(1/n) sum s[i] sin(w i dt).
std::complex<double> SingleBinDFT(std::span<const float> samples, double dt, double omega);

// A spectrum: frequency (Hz), RMS magnitude, phase (rad), and the transform record.
struct SpectrumData {
  std::vector<float> freq, mag, phase;
  int fundamentalBin = 0;
  float windowRms = 0, peak = 0, binWidth = 0, fundamental = 0;
};

// A trend made by the sliding FFT: window centre times (s) and the chosen item.
struct TrendData {
  std::vector<double> x;
  std::vector<float> y;
};

struct FFTOutcome {
  bool sliding = false;
  SpectrumData spectrum;  // single
  TrendData trend;        // sliding
  int cycles = 0;         // the number of cycles used (callers write it back for negative input)
};

// The number of cycles the FFT analyses: |cycles|, or for a negative count as many whole cycles as
// the record holds after the starting time (at least 1); 0 when the record has no positive step.
int FFTCycles(const WaveSamples& wave, const FFTParams& params);

// The FFT operation on a waveform. Shows its messages (time step, too few points, sliding step)
// through the current messenger; nullopt when refused, or when the user cancelled the progress
// of a long sliding FFT (then without a message).
std::optional<FFTOutcome> FFTWave(const WaveSamples& wave, const FFTParams& params);

struct DFTOutcome {
  SpectrumData spectrum;
  int cycles = 0;
  float fundamental = 0;  // the fundamental used (estimated when asked for)
};
// nullopt when refused (with a message) or cancelled during a long transform (without).
std::optional<DFTOutcome> DFTWave(const WaveSamples& wave, const DFTParams& params);

// Fundamental frequency estimate (Hz, to 0.1 Hz) from three sign changes of the 120 Hz low-passed
// samples; 60 Hz when they cannot be found.
float EstimateFundamental(std::span<const float> y, double dt);

struct WaveData {
  std::vector<double> x;
  std::vector<float> y;
};
// Synthesises a waveform from spectrum bins. fundamentalBin < 0 when the spectrum has none.
// nullopt when the user cancelled a long synthesis.
std::optional<WaveData> IDFTSpectrum(std::span<const float> freq, std::span<const float> mag,
                                     std::span<const float> phase, int fundamentalBin,
                                     const IDFTParams& params);

}  // namespace vesk::calc
