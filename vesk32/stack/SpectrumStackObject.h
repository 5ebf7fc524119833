#pragma once
// The harmonic content of a quantity (type 0x5001, "SPEC"): X frequency in Hz, Y RMS magnitude,
// Z phase in radians; plus the record of the transform that made it. Its operations are the
// magnitude-and-phase forms of the waveform operations, on the frequency axis.
//
//   auto s = std::make_unique<SpectrumStackObject>(n, kQtyVoltage);   // x, y, z of n bins
//   ... fill s->x / s->y / s->z samples ...;  s->RecomputeMinMax();
//   s->ApplyUnitScales();
//   s->SetNames(path, source, name1, name2, name3, name4, "SPEC");
//   stack.AddCurve(std::move(s), true);
#include <cstdint>
#include <memory>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/SpectrumSummaryData.h"

namespace vesk {

class SpectrumStackObject : public PlotableStackObject {
 public:
  SpectrumStackObject();
  // x, y and z arrays of `pointCount` zero samples.
  SpectrumStackObject(std::uint32_t pointCount, std::uint16_t yQuantityId);
  // Adopts the three arrays (each of `pointCount` samples), with fresh display scales.
  SpectrumStackObject(std::uint32_t pointCount, std::uint16_t yQuantityId, std::unique_ptr<CurveArray> xs,
                      std::unique_ptr<CurveArray> ys, std::unique_ptr<CurveArray> zs);

  // The transform record (set by the Fourier transforms).
  std::int32_t fundamentalBin = -1;  // -1: not known; the summary finds and keeps it
  float windowRms = 0;
  float peak = 0;
  float binWidth = 0;     // Hz
  float fundamental = 0;  // Hz

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

  void ComputeSummary() override;

  // --- calculator slots: declared and defined by vesk32/calc ---
  std::unique_ptr<StackObject> IDFT(const IDFTParams& params) const override;
  std::unique_ptr<StackObject> SampleIndexStep(std::int64_t first, std::int64_t last,
                                               double step) const override;
  std::unique_ptr<StackObject> SampleIndexCount(std::int64_t first, std::int64_t last,
                                                std::int64_t points) const override;
  std::unique_ptr<StackObject> SampleValueStep(double start, double stop, double step) const override;
  std::unique_ptr<StackObject> SampleValueCount(double start, double stop,
                                                std::int64_t points) const override;
  // --- end of calculator slots ---

  const SpectrumSummaryData* Summary() const {
    return dynamic_cast<const SpectrumSummaryData*>(summary.get());
  }

 protected:
  ValueForm ElementwiseForm() const override { return ValueForm::MagnitudePhase; }
};

// Telephone influence weighting w(f), f in Hz.
double TifWeight(double frequency);

// The harmonic h of a spectrum: the first bin whose displayed frequency lies within 1 % of
// h x the summary's fundamental frequency; bin -1 and value 0 when there is none (or no summary).
struct HarmonicLookup {
  int bin = -1;
  double value = 0.0;  // displayed magnitude
};
HarmonicLookup HarmonicValue(const SpectrumStackObject& spectrum, double h);

}  // namespace vesk
