#pragma once
// The base of every curve that can be drawn: its samples (x, y and, for three-axis types, z),
// optional full-precision X values, COMTRADE transducer ratios, trigger and PQDIF source
// information, and the shared machinery of the operations: shaping a result like an operand
// (InitLike), copying units (CopyAxisSetup), display scales (ApplyUnitScales), and bringing
// two operands onto one X grid (SameGrid, MergeGrids, Resample, AlignOperands).
//
// A reader makes a waveform like this (see WaveStackObject.h):
//   auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);   // x, y, z arrays of n samples
//   for (i...) { w->x->samples[i] = t[i]; w->y->samples[i] = v[i]; }
//   w->RecomputeMinMax();
//   w->units[1].SetPrefixCode(kPrefixKilo);   // optional: show kV
//   w->ApplyUnitScales();                     // display scales (+ summary)
//   w->SetNames(path, source, name1, name2, name3, name4, "WAVE");
//   stack.AddCurve(std::move(w), true);
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk32/stack/CurveArray.h"
#include "vesk32/stack/CurveArrayPtr.h"
#include "vesk32/stack/SourceInfo.h"
#include "vesk32/stack/StackObject.h"

namespace vesk {

class PlotableStackObject : public StackObject {
 public:
  PlotableStackObject() = default;

  std::uint32_t pointCount = 0;
  CurveArrayPtr x, y, z;         // z only for three-axis types
  std::vector<double> xPrecise;  // full-precision X values; empty when absent
  double primaryRatio = 1.0;
  double secondaryRatio = 1.0;
  char ratioSide = 'P';
  std::uint32_t hasTrigger = 0;
  double triggerOffset = 0.0;  // seconds after the start of the record
  std::uint32_t hasSourceInfo = 0;
  SourceInfo sourceInfo;

  // A new, empty curve of this curve's own class with its class defaults (the result of an
  // operation has the class of its first operand). Null for classes that do not offer it.
  virtual std::unique_ptr<PlotableStackObject> NewOfSameClass() const { return nullptr; }

  // --- element-wise slots, one implementation for every class that offers them ------------
  // How the values of a class take part in them: not at all (the slots say the type does not
  // support them), as real values, or as magnitude (y) and phase (z). See ElementwiseOps.h.
  enum class ValueForm { Unsupported, Real, MagnitudePhase };
  std::unique_ptr<StackObject> Add(const StackObject* other, bool useCurve, double constant) const override;
  std::unique_ptr<StackObject> Subtract(const StackObject* other, bool useCurve,
                                        double constant) const override;
  std::unique_ptr<StackObject> Multiply(const StackObject* other, bool useCurve,
                                        double constant) const override;
  std::unique_ptr<StackObject> Divide(const StackObject* other, bool useCurve,
                                      double constant) const override;
  std::unique_ptr<StackObject> Negate() const override;
  std::unique_ptr<StackObject> Invert() const override;
  std::unique_ptr<StackObject> Square() const override;
  std::unique_ptr<StackObject> SquareRoot() const override;
  std::unique_ptr<StackObject> AbsValue() const override;
  std::unique_ptr<StackObject> VIdBRatio(const StackObject* other, double constant) const override;
  std::unique_ptr<StackObject> PwrdBRatio(const StackObject* other, double constant) const override;

  bool HasPreciseX() const { return !xPrecise.empty(); }
  // X value i at the best precision available.
  double XAt(std::size_t i) const { return HasPreciseX() ? xPrecise[i] : double(x->samples[i]); }

  // When n differs from pointCount: new size, every existing array (x, y, z, xPrecise) fresh
  // (zero samples, displayScale 1), ratios back to 1.0 / 1.0 / 'P'.
  void Resize(std::uint32_t n);
  // min and max of every array present.
  void RecomputeMinMax();
  // Display scale of each axis present = (1 / base) / multiplier, then ComputeSummary.
  void ApplyUnitScales();
  // Units and bases of a first operand onto this result (X unit kept only for time axes; Y/Z
  // prefixes reset; X base copied, Y/Z bases reset), with the trigger.
  void CopyAxisSetup(const PlotableStackObject& source);
  // CopyAxisSetup, axisCount, fresh x and y arrays of this pointCount (z and xPrecise only when
  // the source has them), and the source information.
  void InitLike(const PlotableStackObject& source);
  // InitLike(source) at the source's size with its X samples (and xPrecise) copied: the shape
  // of every unary operation and of operations with a constant.
  void InitLikeWithX(const PlotableStackObject& source);

  // --- grid alignment --------------------------------------------------------------------
  // True when both have the same non-zero pointCount and every X sample agrees within 1e-8 of
  // the span.
  bool SameGrid(const PlotableStackObject& other) const;
  // Makes this curve's X grid: a's when a and b share one, else the sorted union of both (on
  // the precise values when both have them; the float X samples are then 0, 1, 2, ...).
  // Shapes the arrays with InitLike(a). Returns true when the grids differed.
  bool MergeGrids(const PlotableStackObject& a, const PlotableStackObject& b);
  // Linear interpolation of (srcX, srcY) at each target X (all ascending); 0 outside the
  // source range; NaN source samples are skipped (the neighbours on either side are used).
  static void Resample(std::span<float> out, std::span<const float> targetX, std::span<const float> srcY,
                       std::span<const float> srcX);
  static void Resample(std::span<float> out, std::span<const double> targetX, std::span<const float> srcY,
                       std::span<const double> srcX);

  // Values of one operand on the result's grid: views of the operand's own arrays when the
  // grids agreed, otherwise of interpolated copies held here. Not copyable (the views may
  // point into the copies).
  struct AlignedValues {
    std::span<const float> y, z;  // z empty when not wanted or the operand has none
    std::vector<float> ownY, ownZ;
    AlignedValues() = default;
    AlignedValues(const AlignedValues&) = delete;
    AlignedValues& operator=(const AlignedValues&) = delete;
    AlignedValues(AlignedValues&&) = default;
    AlignedValues& operator=(AlignedValues&&) = default;
  };
  // Y (and with wantZ the Z) samples of `operand` on this curve's X grid.
  AlignedValues AlignOperand(bool gridsDiffered, const PlotableStackObject& operand, bool wantZ) const;
  struct AlignedOperands {
    AlignedValues a, b;
  };
  AlignedOperands AlignOperands(bool gridsDiffered, const PlotableStackObject& a,
                                const PlotableStackObject& b, bool wantZ) const;

 protected:
  virtual ValueForm ElementwiseForm() const { return ValueForm::Unsupported; }
};

}  // namespace vesk
