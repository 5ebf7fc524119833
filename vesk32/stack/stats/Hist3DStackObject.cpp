/*
 * Makes 3-D histogram curves with three labelled axes. FindHist3DLayout splits their points into
 * magnitude blocks, using the first run of equal X values as the block length.
 */
#include "vesk32/stack/stats/Hist3DStackObject.h"

#include <algorithm>

namespace vesk {

Hist3DStackObject::Hist3DStackObject() {
  typeCode = kTypeHist3D;
  axisCount = 3;
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
  bases[2].labelId = kBaseLabelYAng;
}

Hist3DStackObject::Hist3DStackObject(std::uint32_t n) : Hist3DStackObject() {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
  z = std::make_unique<CurveArray>(n);
}

void Hist3DStackObject::ComputeSummary() {
  SetSummary(std::make_unique<SummaryData>());
}

bool FindHist3DLayout(const PlotableStackObject& curve, Hist3DLayout& layout) {
  // The layout is reset first, so a false return leaves it empty.
  layout = Hist3DLayout{};
  if (!curve.x || !curve.y || !curve.z) return false;
  const std::size_t n = std::min({std::size_t(curve.pointCount), curve.x->samples.size(),
                                  curve.y->samples.size(), curve.z->samples.size()});
  if (n < 2) return false;
  const auto& xs = curve.x->samples;
  std::size_t k = 1;
  while (k < n && xs[k] == xs[0]) ++k;
  // X {0,0,0,10,10,10} gives k 3 and m 2. X {0,0,10,10,10} fails, since 5 is not a multiple of 2.
  if (n % k != 0) return false;
  const std::size_t m = n / k;
  for (std::size_t c = 0; c < m; ++c)
    for (std::size_t r = 1; r < k; ++r)
      if (xs[c * k + r] != xs[c * k]) return false;
  layout.magnitudes = m;
  layout.durations = k;
  for (std::size_t c = 0; c < m; ++c) layout.magnitudeEdges.push_back(xs[c * k]);
  // The duration edges come from the first block's Z values only.
  for (std::size_t r = 0; r < k; ++r) layout.durationEdges.push_back(curve.z->samples[r]);
  return true;
}

}  // namespace vesk
