/*
 * Creates empty cumulative probability curves and wraps sample statistics in their summary record
 * for the base class's ComputeSummary.
 */
#include "vesk32/stack/stats/ProbabilityStackObject.h"

namespace vesk {

ProbabilityStackObject::ProbabilityStackObject()
    : SampleCurveStackObject(kTypeProbability, kQtyMagnitude, kQtyProbability) {}

std::unique_ptr<PlotableStackObject> ProbabilityStackObject::NewOfSameClass() const {
  return std::make_unique<ProbabilityStackObject>();
}

// The statistics are copied into the fresh record; the table rows are appended afterwards by the
// caller.
std::unique_ptr<SummaryData> ProbabilityStackObject::NewSummary(const SampleStatistics& stats) const {
  auto s = std::make_unique<ProbabilitySummaryData>();
  s->stats = stats;
  return s;
}

}  // namespace vesk
