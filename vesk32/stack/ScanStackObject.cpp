/*
 * Builds frequency scans: the default constructor sets frequency, magnitude and phase axes with
 * their base labels, the sized constructor delegates to it and adds zeroed x, y and z arrays, and
 * the summary shows the Y array's min and max.
 */
#include "vesk32/stack/ScanStackObject.h"

namespace vesk {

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

// Copies y->min and y->max as they stand, so RecomputeMinMax must run first; with no y array both
// stay 0.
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
