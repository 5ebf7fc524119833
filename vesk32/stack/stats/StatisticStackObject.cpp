/*
 * Holds the per-case peaks and switch closing times of a statistical switching study, and ranks
 * the cases by |peak|. Rank scans the peaks once and shifts a three-place table. CumProb and
 * ProbDist pass the peaks, together with this object for its unit and first base, to the
 * probability curve builders. ComputeSummary reports only the case count.
 */
#include "vesk32/stack/stats/StatisticStackObject.h"

#include <cmath>
#include <limits>

#include "vesk32/stack/PerUnitBase.h"
#include "vesk32/stack/stats/ProbabilityCurves.h"

namespace vesk {

StatisticStackObject::StatisticStackObject(std::uint16_t quantityId) {
  typeCode = kTypeStatistics;
  axisCount = 1;
  units[0].SetNoPrefix();
  units[0].quantityId = quantityId;
  bases[0] = PerUnitBase{};
  bases[0].labelId = kBaseLabelQuantity;
}

double StatisticStackObject::ClosingTime(std::uint32_t c, std::uint32_t sw) const {
  // An index out of range gives 0, and so does a case that lists fewer switches than asked for.
  if (c >= closingTimes.size() || sw >= closingTimes[c].size()) return 0.0;
  return closingTimes[c][sw];
}

std::array<std::uint32_t, 3> StatisticStackObject::Rank(std::span<const double> peaks) {
  std::array<std::uint32_t, 3> place{0, 0, 0};
  if (peaks.empty()) return place;
  // A missing peak must not hold a place against a number; an empty place takes anything.
  constexpr double kEmpty = -std::numeric_limits<double>::infinity();
  // NaN maps to -max, which is below any |v| but above the -inf of an empty place, so a missing
  // peak can still fill an empty place.
  auto magnitude = [](double v) {
    return std::isnan(v) ? -std::numeric_limits<double>::max() : std::fabs(v);
  };
  std::array<double, 3> value{magnitude(peaks[0]), kEmpty, kEmpty};
  for (std::size_t k = 1; k < peaks.size(); ++k) {
    const double v = magnitude(peaks[k]);
    const auto c = std::uint32_t(k);
    // A strict comparison keeps ties behind the earlier case. For peaks {5,-7,7,3}: case 1 takes
    // first place, case 2 ties 7 and goes second, pushing case 0 to third, and case 3 beats
    // nothing, giving {1,2,0}.
    if (v > value[0]) {
      place = {c, place[0], place[1]};
      value = {v, value[0], value[1]};
    } else if (v > value[1]) {
      place = {place[0], c, place[1]};
      value = {value[0], v, value[1]};
    } else if (v > value[2]) {
      place[2] = c;
      value[2] = v;
    }
  }
  return place;
}

std::unique_ptr<StackObject> StatisticStackObject::CumProb() const {
  return MakeCumulativeProbability(peaks, *this);
}

std::unique_ptr<StackObject> StatisticStackObject::ProbDist(const ProbDistParams& params) const {
  return MakeProbabilityDistribution(peaks, *this, params.increment);
}

void StatisticStackObject::ComputeSummary() {
  auto s = std::make_unique<StatisticSummaryData>();
  s->caseCount = CaseCount();
  SampleStatistics st;
  // Only the count is set; the other eight rows print as zeros.
  st.count = s->caseCount;
  AddStatisticsRows(*s, st, 0, true);
  SetSummary(std::move(s));
}

}  // namespace vesk
