#include "vesk32/stack/XYStackObject.h"

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

namespace ew = elementwise;

XYStackObject::XYStackObject() {
  typeCode = kTypeXY;
  axisCount = 2;
}

XYStackObject::XYStackObject(std::uint32_t n, bool withZ) : XYStackObject() {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
  if (withZ) z = std::make_unique<CurveArray>(n);
}

std::unique_ptr<PlotableStackObject> XYStackObject::NewOfSameClass() const {
  return std::make_unique<XYStackObject>();
}

std::unique_ptr<StackObject> XYStackObject::XYCombine(const StackObject& other) const {
  return ew::XYCombine(*this, other);
}
// X values of an X-Y curve are data, not times: the step comes from them as stored.
std::unique_ptr<StackObject> XYStackObject::Integrate() const {
  return ew::Integrate(*this, false, true, false, 0);
}

void XYStackObject::ComputeSummary() {}

}  // namespace vesk
