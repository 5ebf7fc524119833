#pragma once
// A response against frequency (type 0x5002, "SCAN"): an impedance or transfer function, X
// frequency in Hz, Y magnitude, Z angle in radians. Operations as for spectra.
//
//   auto s = std::make_unique<ScanStackObject>(n, kQtyMagnitude);   // x, y, z of n points
//   ... fill ...; s->RecomputeMinMax(); s->ApplyUnitScales();
//   s->SetNames(path, source, name1, name2, name3, name4, "SCAN");
//   stack.AddCurve(std::move(s), true);
#include <cstdint>
#include <memory>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/ScanSummaryData.h"

namespace vesk {

class ScanStackObject : public PlotableStackObject {
 public:
  ScanStackObject();
  // x, y and z arrays of `pointCount` zero samples.
  ScanStackObject(std::uint32_t pointCount, std::uint16_t yQuantityId);

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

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

  const ScanSummaryData* Summary() const { return dynamic_cast<const ScanSummaryData*>(summary.get()); }

 protected:
  ValueForm ElementwiseForm() const override { return ValueForm::MagnitudePhase; }
};

}  // namespace vesk
