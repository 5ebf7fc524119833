#include "vesk32/stack/stats/SampleCurveStackObject.h"

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

SampleCurveStackObject::SampleCurveStackObject(std::uint32_t type) {
  typeCode = type;
  axisCount = 2;
  units[0] = AxisUnit::Make(kPrefixNone, 0);
  units[1] = AxisUnit::Make(kPrefixNone, kQtyProbability);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
}

// Sums and differences of distributions mean nothing: only scaling, sign, reciprocal and
// X-Y Combine are offered.
std::unique_ptr<StackObject> SampleCurveStackObject::Add(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::Subtract(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> SampleCurveStackObject::Square() const { return NotSupported(); }
std::unique_ptr<StackObject> SampleCurveStackObject::SquareRoot() const { return NotSupported(); }
std::unique_ptr<StackObject> SampleCurveStackObject::AbsValue() const { return NotSupported(); }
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
    st = ComputeStatistics(std::span<const double>(samples));
  } else if (y) {
    const std::size_t n = std::min<std::size_t>(pointCount, y->samples.size());
    st = ComputeStatistics(std::span<const float>(y->samples.data(), n), y->displayScale);
  }
  auto s = NewSummary(st);
  AddStatisticsRows(*s, st);
  SetSummary(std::move(s));
}

}  // namespace vesk
