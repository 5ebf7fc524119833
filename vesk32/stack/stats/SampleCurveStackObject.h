#pragma once
// What cumulative probability and probability distribution curves share: the samples they
// were built from (per unit of the source's base), the source's first per-unit base copied
// unchanged, the nine-row statistics summary, and their few operations (Multiply, Divide,
// Negate, Invert with the generic real arithmetic, and X-Y Combine); every other element-wise
// slot says the type does not support it.
#include <memory>
#include <vector>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/SummaryData.h"
#include "vesk32/stack/stats/SampleStatistics.h"

namespace vesk {

class SampleCurveStackObject : public PlotableStackObject {
 public:
  // The samples the curve was built from, per unit of the source base; the summary is
  // computed from these, or from Y when there are none (a curve read from a file or made by
  // an operation).
  std::vector<double> samples;
  // The source's first per-unit base (enabled flag, value, form), copied unchanged.
  PerUnitBase sourceBase;

  // Fresh x and y arrays of n zero samples (a new curve has none to resize).
  void Allocate(std::uint32_t n);

  std::unique_ptr<StackObject> Add(const StackObject* other, bool useCurve, double constant) const override;
  std::unique_ptr<StackObject> Subtract(const StackObject* other, bool useCurve,
                                        double constant) const override;
  std::unique_ptr<StackObject> Square() const override;
  std::unique_ptr<StackObject> SquareRoot() const override;
  std::unique_ptr<StackObject> AbsValue() const override;
  std::unique_ptr<StackObject> VIdBRatio(const StackObject* other, double constant) const override;
  std::unique_ptr<StackObject> PwrdBRatio(const StackObject* other, double constant) const override;
  std::unique_ptr<StackObject> XYCombine(const StackObject& other) const override;
  void ComputeSummary() override;

 protected:
  // Type code, two axes without prefix, the quantities of the class defaults.
  SampleCurveStackObject(std::uint32_t type, std::uint16_t xQuantity, std::uint16_t yQuantity);
  // A fresh summary record of the derived class.
  virtual std::unique_ptr<SummaryData> NewSummary(const SampleStatistics& stats) const = 0;
  ValueForm ElementwiseForm() const override { return ValueForm::Real; }
};

}  // namespace vesk
