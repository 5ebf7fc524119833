#pragma once
// A cumulative probability curve (type 0x5006, "PROB"): X the sample values in the source's
// quantity, sorted ascending; Y the share of samples at or below each value, 0 .. 100 %.
// It keeps the samples it was built from (per unit of the source's base) for its summary,
// and the source's first per-unit base, copied unchanged.
//
//   auto p = MakeCumulativeProbability(peaks, statisticsCurve);   // ProbabilityCurves.h
//   p->samples;          // the sorted |v| / B
//   p->Summary()->stats.median;
#include <memory>

#include "vesk32/stack/stats/SampleCurveStackObject.h"

namespace vesk {

// Count, extremes, mean, spread and median of the kept samples. Its table has nine rows:
// "Samples:" " %u", then "Min    :", "Max    :", "Range  :", "Mean   :", "Std Dev:", "Var    :",
// "Std Err:" and "Mode   :" (the median), each " %lg".
class ProbabilitySummaryData : public SummaryData {
 public:
  SampleStatistics stats;
};

class ProbabilityStackObject : public SampleCurveStackObject {
 public:
  // No points; X quantity 2121 (magnitude), Y quantity 2140 (percent).
  ProbabilityStackObject();

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;
  const ProbabilitySummaryData* Summary() const {
    return dynamic_cast<const ProbabilitySummaryData*>(summary.get());
  }

 protected:
  std::unique_ptr<SummaryData> NewSummary(const SampleStatistics& stats) const override;
};

}  // namespace vesk
