#include "vesk32/stack/ScanStackObject.h"

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

namespace ew = elementwise;

ScanStackObject::ScanStackObject() {
  typeCode = kTypeScan;
  axisCount = 3;
  units[0] = AxisUnit::Make(kPrefixNone, kQtyFrequency);
  units[1] = AxisUnit::Make(kPrefixNone, kQtyMagnitude);
  units[2] = AxisUnit::Make(kPrefixNone, kQtyPhase);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
  bases[2].labelId = kBaseLabelYAng;
}

ScanStackObject::ScanStackObject(std::uint32_t n, std::uint16_t yQuantityId) : ScanStackObject() {
  units[1].quantityId = yQuantityId;
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
  z = std::make_unique<CurveArray>(n);
}

std::unique_ptr<PlotableStackObject> ScanStackObject::NewOfSameClass() const {
  return std::make_unique<ScanStackObject>();
}

std::unique_ptr<StackObject> ScanStackObject::Add(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Add, true);
}
std::unique_ptr<StackObject> ScanStackObject::Subtract(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Subtract, true);
}
std::unique_ptr<StackObject> ScanStackObject::Multiply(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Multiply, true);
}
std::unique_ptr<StackObject> ScanStackObject::Divide(const StackObject* o, bool useCurve, double c) const {
  return ew::ApplyBinary(*this, o, useCurve, c, ew::Binary::Divide, true);
}
std::unique_ptr<StackObject> ScanStackObject::Negate() const {
  return ew::ApplyUnary(*this, ew::Unary::Negate, true);
}
std::unique_ptr<StackObject> ScanStackObject::Invert() const {
  return ew::ApplyUnary(*this, ew::Unary::Invert, true);
}
std::unique_ptr<StackObject> ScanStackObject::Square() const {
  return ew::ApplyUnary(*this, ew::Unary::Square, true);
}
std::unique_ptr<StackObject> ScanStackObject::SquareRoot() const {
  return ew::ApplyUnary(*this, ew::Unary::SquareRoot, true);
}
std::unique_ptr<StackObject> ScanStackObject::AbsValue() const {
  return ew::ApplyUnary(*this, ew::Unary::AbsValue, true);
}
std::unique_ptr<StackObject> ScanStackObject::VIdBRatio(const StackObject* o, double c) const {
  return ew::ApplyBinary(*this, o, o != nullptr, c, ew::Binary::VIdB, true);
}
std::unique_ptr<StackObject> ScanStackObject::PwrdBRatio(const StackObject* o, double c) const {
  return ew::ApplyBinary(*this, o, o != nullptr, c, ew::Binary::PwrdB, true);
}

void ScanStackObject::ComputeSummary() {
  auto s = std::make_unique<ScanSummaryData>();
  if (y) {
    s->min = y->min;
    s->max = y->max;
  }
  s->columnCount = 10;
  s->AddCell(0, 3, 4, true, "Min:");
  s->AddValueCell(0, 3, 6, s->min);
  s->AddCell(1, 3, 4, true, "Max:");
  s->AddValueCell(1, 3, 6, s->max);
  SetSummary(std::move(s));
}

}  // namespace vesk
