#pragma once
// A sampled signal against time (type 0x5000, "WAVE"): X the sample times in seconds
// (ascending, shown in ms), Y values in the base unit of the Y quantity.
//
// How a reader makes, fills, names and adds a waveform:
//   auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);  // x, y, z arrays of n samples
//   for (std::uint32_t i = 0; i < n; ++i) { w->x->samples[i] = t[i]; w->y->samples[i] = v[i]; }
//   w->RecomputeMinMax();            // min/max of every array
//   w->ApplyUnitScales();            // display scales from units and bases
//   w->SetNames(path, fileStem, name1, name2, name3, name4, "WAVE");
//   stack.AddCurve(std::move(w), true);   // false: a curve of that full name is already there
// A sample the file marks as missing may be stored as NaN: summaries and alignment skip it.
#include <cstdint>
#include <memory>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/WaveSummaryData.h"

namespace vesk {

class WaveStackObject : public PlotableStackObject {
 public:
  // No samples; Y quantity 2121 "Magnitude" unless another is given.
  explicit WaveStackObject(std::uint16_t yQuantityId = kQtyMagnitude);
  // x, y and z arrays of `pointCount` zero samples.
  WaveStackObject(std::uint32_t pointCount, std::uint16_t yQuantityId);

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

  std::unique_ptr<StackObject> Power(const StackObject& other) const override;
  std::unique_ptr<StackObject> Energy(const StackObject& other) const override;
  std::unique_ptr<StackObject> ISquaredT() const override;
  std::unique_ptr<StackObject> XYCombine(const StackObject& other) const override;
  std::unique_ptr<StackObject> Integrate() const override;
  void ComputeSummary() override;

  // --- calculator slots: declared and defined by vesk32/calc ---
  std::unique_ptr<StackObject> FFT(const FFTParams& params) const override;
  std::unique_ptr<StackObject> DFT(const DFTParams& params) const override;
  std::unique_ptr<StackObject> Filter(int type, double f1, double f2, int sections) const override;
  std::unique_ptr<StackObject> WindowFunction(int window) const override;
  std::unique_ptr<StackObject> AutoCorrelation() const override;
  std::unique_ptr<StackObject> CrossCorrelation(const StackObject& other) const override;
  std::unique_ptr<StackObject> TransferFunction(const StackObject& other) const override;
  std::unique_ptr<StackObject> CoherenceFunction(const StackObject& other) const override;
  std::unique_ptr<StackObject> TimeShift(double shift) const override;
  std::unique_ptr<StackObject> SampleIndexStep(std::int64_t first, std::int64_t last,
                                               double step) const override;
  std::unique_ptr<StackObject> SampleIndexCount(std::int64_t first, std::int64_t last,
                                                std::int64_t points) const override;
  std::unique_ptr<StackObject> SampleValueStep(double start, double stop, double step) const override;
  std::unique_ptr<StackObject> SampleValueCount(double start, double stop,
                                                std::int64_t points) const override;
  // --- end of calculator slots ---

  const WaveSummaryData* Summary() const { return dynamic_cast<const WaveSummaryData*>(summary.get()); }

 protected:
  ValueForm ElementwiseForm() const override { return ValueForm::Real; }
};

}  // namespace vesk
