#pragma once
// One quantity against another (type 0x5008, "XY"): X the values of the first quantity (not
// necessarily ascending), Y those of the second; an optional z array makes it a
// magnitude/phase curve. Units start unset (the creator sets them). No summary.
//
//   auto c = std::make_unique<XYStackObject>();
//   c->Resize(n);  c->x = std::make_unique<CurveArray>(n);  c->y = std::make_unique<CurveArray>(n);
//   ... fill ...; c->units[0] = AxisUnit::Make(kPrefixNone, kQtyVoltage); ...
//   c->RecomputeMinMax(); c->ApplyUnitScales();
//   c->SetNames(path, source, name1, name2, name3, name4, "XY");
//   stack.AddCurve(std::move(c), true);
#include <cstdint>
#include <memory>

#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

class XYStackObject : public PlotableStackObject {
 public:
  XYStackObject();
  // x and y arrays (and a z array when withZ) of `pointCount` zero samples.
  XYStackObject(std::uint32_t pointCount, bool withZ);

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

  std::unique_ptr<StackObject> XYCombine(const StackObject& other) const override;
  std::unique_ptr<StackObject> Integrate() const override;
  // Does nothing: X-Y curves have no summary.
  void ComputeSummary() override;

  // --- calculator slots: declared and defined by vesk32/calc ---
  std::unique_ptr<StackObject> SampleIndexStep(std::int64_t first, std::int64_t last,
                                               double step) const override;
  std::unique_ptr<StackObject> SampleIndexCount(std::int64_t first, std::int64_t last,
                                                std::int64_t points) const override;
  std::unique_ptr<StackObject> SampleValueStep(double start, double stop, double step) const override;
  std::unique_ptr<StackObject> SampleValueCount(double start, double stop,
                                                std::int64_t points) const override;
  // --- end of calculator slots ---

 protected:
  // Magnitude and phase when the curve has a z array.
  ValueForm ElementwiseForm() const override { return z ? ValueForm::MagnitudePhase : ValueForm::Real; }
};

}  // namespace vesk
