/*
 * Creates empty histogram curves and wraps their sample statistics in a histogram summary record,
 * to which the base class then adds its rows.
 */
#include "vesk32/stack/stats/HistogramStackObject.h"

namespace vesk {

// Both axis quantities are 0; whoever builds the curve sets the units afterwards.
HistogramStackObject::HistogramStackObject() : SampleCurveStackObject(kTypeHistogram, 0, 0) {}

std::unique_ptr<PlotableStackObject> HistogramStackObject::NewOfSameClass() const {
  return std::make_unique<HistogramStackObject>();
}

std::unique_ptr<SummaryData> HistogramStackObject::NewSummary(const SampleStatistics& stats) const {
  auto s = std::make_unique<HistogramSummaryData>();
  s->stats = stats;
  return s;
}

}  // namespace vesk
