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

// The magnitude-and-phase forms run when the curve has a z array.
std::unique_ptr<StackObject> XYStackObject::Add(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Add, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::Subtract(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Subtract, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::Multiply(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Multiply, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::Divide(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Divide, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::Negate() const {
  return ew::ApplyUnary(*this, ew::Unary::Negate, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::Invert() const {
  return ew::ApplyUnary(*this, ew::Unary::Invert, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::XYCombine(const StackObject& other) const {
  return ew::XYCombine(*this, other);
}
std::unique_ptr<StackObject> XYStackObject::Square() const {
  return ew::ApplyUnary(*this, ew::Unary::Square, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::SquareRoot() const {
  return ew::ApplyUnary(*this, ew::Unary::SquareRoot, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::AbsValue() const {
  return ew::ApplyUnary(*this, ew::Unary::AbsValue, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::VIdBRatio(const StackObject* o, double c) const {
  return ew::ApplyBinary(*this, o, o != nullptr, c, ew::Binary::VIdB, z != nullptr);
}
std::unique_ptr<StackObject> XYStackObject::PwrdBRatio(const StackObject* o, double c) const {
  return ew::ApplyBinary(*this, o, o != nullptr, c, ew::Binary::PwrdB, z != nullptr);
}
// X values of an X-Y curve are data, not times: the step comes from them as stored.
std::unique_ptr<StackObject> XYStackObject::Integrate() const {
  return ew::Integrate(*this, false, true, false, 0);
}

void XYStackObject::ComputeSummary() {}

}  // namespace vesk
