/*
 * Recomputes min and max in one read-only pass that skips NaN, and Reset refills an array with n
 * zeros and scale 1.
 */
#include "vesk32/stack/CurveArray.h"

#include <cmath>
#include <utility>

namespace vesk {

void CurveArray::ComputeMinMax() {
  bool any = false;
  float lo = 0.0f, hi = 0.0f;
  for (float v : std::as_const(samples)) {  // reading only: a shared array stays shared
    if (std::isnan(v)) continue;            // missing sample
    if (!any) {
      lo = hi = v;
      any = true;
    } else if (v < lo) {
      lo = v;
    } else if (v > hi) {
      hi = v;
    }
  }
  min = lo;
  max = hi;
}

void CurveArray::Reset(std::size_t n) {
  samples.assign(n, 0.0f);
  min = max = 0.0f;
  displayScale = 1.0f;
}

}  // namespace vesk
