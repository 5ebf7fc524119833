#pragma once
// The minimum and maximum of samples as a reader stores them, gathered while the samples are
// written, so no second pass over a large curve is needed. NaN (missing) samples are skipped;
// with no valid sample both are 0, as CurveArray::ComputeMinMax has it.
#include <cstddef>
#include <limits>
#include <vector>

#include "vesk32/stack/CurveArray.h"

namespace vesk {

struct SampleRange {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();

  void Add(const float* v, std::size_t n) {
    // Eight lanes side by side, so that the compiler can use packed min/max; a NaN never
    // replaces a lane's value.
    float l[8], h[8];
    for (int k = 0; k < 8; ++k) l[k] = lo, h[k] = hi;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
      for (int k = 0; k < 8; ++k) {
        l[k] = v[i + k] < l[k] ? v[i + k] : l[k];
        h[k] = v[i + k] > h[k] ? v[i + k] : h[k];
      }
    for (; i < n; ++i) {
      l[0] = v[i] < l[0] ? v[i] : l[0];
      h[0] = v[i] > h[0] ? v[i] : h[0];
    }
    for (int k = 0; k < 8; ++k) {
      lo = l[k] < lo ? l[k] : lo;
      hi = h[k] > hi ? h[k] : hi;
    }
  }
  // Appends a run of samples to `out`, taking them into the range.
  void Append(std::vector<float>& out, const float* v, std::size_t n) {
    Add(v, n);
    out.insert(out.end(), v, v + n);
  }
  void SetOn(CurveArray& a) const {
    const bool any = lo <= hi;
    a.min = any ? lo : 0.0f;
    a.max = any ? hi : 0.0f;
  }
};

}  // namespace vesk
