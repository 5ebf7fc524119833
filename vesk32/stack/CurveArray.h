#pragma once
// One axis of samples of a curve: float samples in base units (seconds, volts, amperes,
// hertz; phases in radians), their minimum and maximum and the display scale that turns a
// stored value into the shown one. min/max skip NaN samples (missing data); an array without
// any valid sample has min = max = 0.
//
//   auto y = std::make_unique<CurveArray>(n);   // n zero samples, displayScale 1
//   y->samples[i] = ...;  y->ComputeMinMax();
// A copy shares the samples until either is written (SampleVector): the channels of one record
// share one time array.
#include <cstddef>
#include <vector>

#include "vesk32/stack/SampleVector.h"

namespace vesk {

class CurveArray {
 public:
  CurveArray() = default;
  explicit CurveArray(std::size_t n) : samples(n, 0.0f) {}
  explicit CurveArray(std::vector<float> values) : samples(std::move(values)) { ComputeMinMax(); }

  SampleVector samples;
  float min = 0.0f;
  float max = 0.0f;
  float displayScale = 1.0f;

  std::size_t size() const { return samples.size(); }
  float* data() { return samples.data(); }
  const float* data() const { return samples.data(); }
  float& operator[](std::size_t i) { return samples[i]; }
  float operator[](std::size_t i) const { return samples[i]; }

  // Recomputes min and max from the samples, skipping NaN.
  void ComputeMinMax();
  // New size, all samples 0, displayScale 1 (a fresh array).
  void Reset(std::size_t n);
};

}  // namespace vesk
