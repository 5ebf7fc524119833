#include "vesk32/stack/stats/SampleCurveStackObject.h"

#include <algorithm>
#include <cmath>

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

SampleCurveStackObject::SampleCurveStackObject(std::uint32_t type, std::uint16_t xQuantity,
                                               std::uint16_t yQuantity) {
  typeCode = type;
  axisCount = 2;
  units[0] = AxisUnit::Make(kPrefixNone, xQuantity);
  units[1] = AxisUnit::Make(kPrefixNone, yQuantity);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
}

void SampleCurveStackObject::Allocate(std::uint32_t n) {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
}

// Sums and differences of distributions mean nothing: only scaling, sign, reciprocal and
// X-Y Combine are offered.
std::unique_ptr<StackObject> SampleCurveStackObject::Add(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::Subtract(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::Square() const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::SquareRoot() const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::AbsValue() const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::VIdBRatio(const StackObject*, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::PwrdBRatio(const StackObject*, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::XYCombine(const StackObject& other) const {
  return elementwise::XYCombine(*this, other);
}

void SampleCurveStackObject::ComputeSummary() {
  SampleStatistics st;
  if (!samples.empty()) {
    // A cumulative probability curve keeps its samples sorted: no copy or selection needed.
    const std::span<const double> kept(samples);
    bool sorted = true;
    for (std::size_t i = 0; i < kept.size() && sorted; ++i)
      sorted = !std::isnan(kept[i]) && (i == 0 || kept[i - 1] <= kept[i]);
    st = sorted ? ComputeSortedStatistics(kept) : ComputeStatistics(kept);
  } else {
    // Without kept samples (read from a file, or made by an operation) a cumulative
    // probability curve's X values are the samples themselves; a histogram has only its bins.
    const CurveArrayPtr& values = typeCode == kTypeProbability ? x : y;
    if (values) {
      const std::size_t n = std::min<std::size_t>(pointCount, values->samples.size());
      st = ComputeStatistics(std::span<const float>(values->samples.data(), n), values->displayScale);
    }
  }
  auto s = NewSummary(st);
  AddStatisticsRows(*s, st);
  SetSummary(std::move(s));
}

}  // namespace vesk
