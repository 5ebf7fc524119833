/*
 * Builds waveform curves and their summary. The constructors set the wave type, X as time in ms,
 * and a Y quantity. The math overrides forward to elementwise helpers. ComputeSummary scans the Y
 * samples for the average and RMS, and takes min and max from the stored array extremes.
 */
#include "vesk32/stack/WaveStackObject.h"

#include <cmath>

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

namespace ew = elementwise;

WaveStackObject::WaveStackObject(std::uint16_t yQuantityId) {
  typeCode = kTypeWave;
  axisCount = 2;
  units[0] = AxisUnit::Make(kPrefixMilli, kQtyTime);
  // A quantity of 0 falls back to Magnitude.
  units[1] = AxisUnit::Make(kPrefixNone, yQuantityId != 0 ? yQuantityId : kQtyMagnitude);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
}

WaveStackObject::WaveStackObject(std::uint32_t n, std::uint16_t yQuantityId) : WaveStackObject(yQuantityId) {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
  z = std::make_unique<CurveArray>(n);
}

std::unique_ptr<PlotableStackObject> WaveStackObject::NewOfSameClass() const {
  return std::make_unique<WaveStackObject>();
}

std::unique_ptr<StackObject> WaveStackObject::Power(const StackObject& other) const {
  return ew::ApplyBinary(*this, &other, true, 0.0, ew::Binary::Power, false);
}
std::unique_ptr<StackObject> WaveStackObject::Energy(const StackObject& other) const {
  return ew::ApplyBinary(*this, &other, true, 0.0, ew::Binary::Energy, false);
}
std::unique_ptr<StackObject> WaveStackObject::ISquaredT() const {
  return ew::Integrate(*this, true, false, true, kQtyMagnitude);
}
std::unique_ptr<StackObject> WaveStackObject::XYCombine(const StackObject& other) const {
  return ew::XYCombine(*this, other);
}
std::unique_ptr<StackObject> WaveStackObject::Integrate() const {
  return ew::Integrate(*this, false, false, true, 0);
}

void WaveStackObject::ComputeSummary() {
  auto s = std::make_unique<WaveSummaryData>();
  if (y) {
    const double scale = y->displayScale;
    double sumAbs = 0.0, sumSq = 0.0;
    std::size_t n = 0;
    for (float v : y->samples) {
      if (std::isnan(v)) continue;  // missing sample
      sumAbs += std::fabs(double(v));
      sumSq += double(v) * double(v);
      ++n;
    }
    // Min and max come from the array's stored min and max, not from this loop, so they are only
    // as current as the last RecomputeMinMax.
    s->min = double(y->min) * scale;
    s->max = double(y->max) * scale;
    // Compared at single precision, as the stored values are.
    s->absMax = std::fabs(float(s->max)) >= std::fabs(float(s->min)) ? std::fabs(s->max) : std::fabs(s->min);
    if (n > 0) {
      // Samples 1 and -3 with scale 2 give min -6, max 2, absMax 6, avg 4, rms about 4.47, CF
      // about 1.34 and FF about 1.12.
      s->avg = sumAbs / double(n) * scale;
      s->rms = std::sqrt(sumSq / double(n)) * scale;
    }
  }
  // When Y is empty or all NaN, rms and avg stay 0, and both factors then stay 0.
  s->crestFactor = s->rms > 0 ? s->absMax / s->rms : 0.0;
  s->formFactor = s->avg > 0 ? s->rms / s->avg : 0.0;

  static constexpr const char* kLabels[7] = {"Max:", "Min:", "Avg:", "Abs:", "RMS:", "CF :", "FF :"};
  const double values[7] = {s->max, s->min, s->avg, s->absMax, s->rms, s->crestFactor, s->formFactor};
  s->columnCount = 8;
  for (int r = 0; r < 7; ++r) {
    s->AddCell(r, 2, 3, true, kLabels[r]);
    // Each row gets a label and then its value, so Text gives lines like "Max: 2".
    s->AddValueCell(r, 2, 5, values[r]);
  }
  SetSummary(std::move(s));
}

}  // namespace vesk
