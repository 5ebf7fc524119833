#pragma once
// A trend (type 0x5005, "TRND"): values sampled over a long time. X holds the times in seconds
// (for results of the calculator: window centre times, or frequencies for the coherence
// function); a trend read from a monitor also carries time stamps, one double per point in
// xPrecise, seconds since 1970-01-01 00:00.
//
//   auto t = std::make_unique<TrendStackObject>(n, kQtyVoltage);   // x and y of n samples
//   for (i...) { t->x->samples[i] = float(sec[i]); t->y->samples[i] = v[i]; }
//   t->xPrecise = stamps;                // optional time stamps (n values)
//   t->RecomputeMinMax();
//   t->ApplyUnitScales();                // display scales and the summary
//   t->SetNames(path, source, name1, name2, name3, name4, "TRND");
#include <cstdint>
#include <memory>
#include <string>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/SummaryData.h"
#include "vesk32/stack/stats/SampleStatistics.h"

namespace vesk {

// Statistics of a trend's Y values in displayed units; for time-stamped trends also the first
// and last time stamp, rounded to whole seconds, as local date (in the program's date style;
// "%m/%d/%y" in the classic one) and time ("%H:%M:%S") texts.
class TrendSummaryData : public SummaryData {
 public:
  SampleStatistics stats;
  bool timeStamped = false;
  std::string fromDate, fromTime, toDate, toTime;
};

class TrendStackObject : public PlotableStackObject {
 public:
  // No samples; the given Y quantity (0: not set), X quantity not set, no prefixes.
  explicit TrendStackObject(std::uint16_t yQuantityId = 0);
  // x and y arrays of `pointCount` zero samples.
  TrendStackObject(std::uint32_t pointCount, std::uint16_t yQuantityId);

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

  void ComputeSummary() override;

  // True when xPrecise holds one time stamp per point.
  bool HasTimeStamps() const { return pointCount > 0 && xPrecise.size() == pointCount; }
  const TrendSummaryData* Summary() const { return dynamic_cast<const TrendSummaryData*>(summary.get()); }

 protected:
  ValueForm ElementwiseForm() const override { return ValueForm::Real; }
};

}  // namespace vesk
