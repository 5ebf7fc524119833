#pragma once
// A statistics curve (type 0x5004, "STAT"): the peak value one monitored variable reached in
// each case of a statistical switching study, with the closing times of every switch per case
// and the cases of the three highest peaks. It is not plotable; the calculator turns it into a
// cumulative probability or histogram curve, and the switching table lists its top cases.
//
//   auto s = std::make_unique<StatisticStackObject>(kQtyVoltage);
//   s->switchNames = {...};  s->closingTimes = {...};  s->peaks = {...};
//   s->RankCases();                        // top[0..2]
//   s->SetNames(path, source, "BUS1", "", "Type 1", "", "STAT");
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/StackObject.h"
#include "vesk32/stack/SummaryData.h"
#include "vesk32/stack/stats/SampleStatistics.h"

namespace vesk {

// Nine rows "Samples:" .. "Mode   :", each " %lg": the case count, then eight zeros (the
// statistics of the peaks are those of the probability curves made from them).
class StatisticSummaryData : public SummaryData {
 public:
  std::uint32_t caseCount = 0;
};

class StatisticStackObject : public StackObject {
 public:
  // Axis count 1; the first axis without prefix in `quantityId` (kQtyVoltage for node and
  // branch voltages, kQtyCurrent for branch currents); its base, "Quantity Base", off at 1.0.
  explicit StatisticStackObject(std::uint16_t quantityId = kQtyVoltage);

  // The switch names (one per switch), per case the closing time of every switch (seconds, as
  // the simulation wrote them), and per case this curve's peak.
  std::vector<InternedText> switchNames;
  std::vector<std::vector<double>> closingTimes;
  std::vector<double> peaks;
  // Cases of the highest, second and third highest |peak| (RankCases).
  std::array<std::uint32_t, 3> top{0, 0, 0};

  std::uint32_t SwitchCount() const { return std::uint32_t(switchNames.size()); }
  std::uint32_t CaseCount() const { return std::uint32_t(peaks.size()); }
  // The closing time of switch `sw` in case `c`; 0 when either is out of range.
  double ClosingTime(std::uint32_t c, std::uint32_t sw) const;

  // The cases of the three highest absolute peaks. Case 0 starts as the highest and the other
  // places empty; each later case goes to the first place whose value it exceeds, moving the
  // places below it down. An empty place takes any value; a place left empty (fewer than three
  // cases) refers to case 0. Ties keep the earlier case ahead. A missing (NaN) peak ranks below
  // every number.
  static std::array<std::uint32_t, 3> Rank(std::span<const double> peaks);
  void RankCases() { top = Rank(peaks); }

  std::unique_ptr<StackObject> CumProb() const override;
  std::unique_ptr<StackObject> ProbDist(const ProbDistParams& params) const override;
  void ComputeSummary() override;
  const StatisticSummaryData* Summary() const {
    return dynamic_cast<const StatisticSummaryData*>(summary.get());
  }
};

}  // namespace vesk
