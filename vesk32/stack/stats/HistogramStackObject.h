#pragma once
// A probability distribution (type 0x5007, "HIST"): X the bin midpoints in the source's
// quantity, Y the share of samples in each bin in percent (2140), drawn as bars. Like the
// cumulative probability curve it keeps its samples (per unit, unsorted) and the source's
// first per-unit base; its summary has the same nine rows.
#include <memory>

#include "vesk32/stack/stats/SampleCurveStackObject.h"

namespace vesk {

class HistogramSummaryData : public SummaryData {
 public:
  SampleStatistics stats;
};

class HistogramStackObject : public SampleCurveStackObject {
 public:
  // No points; X and Y quantities not set: Prob Dist and the PQDIF import set Y to 2140
  // (percent), the expression evaluator its own.
  HistogramStackObject();

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;
  const HistogramSummaryData* Summary() const {
    return dynamic_cast<const HistogramSummaryData*>(summary.get());
  }

 protected:
  std::unique_ptr<SummaryData> NewSummary(const SampleStatistics& stats) const override;
};

}  // namespace vesk
