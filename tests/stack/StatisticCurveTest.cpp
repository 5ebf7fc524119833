// Statistics curves: their set-up, the ranking of the top three cases, the summary, and the
// probability curves the calculator makes of them.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/CalcModel.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/stats/HistogramStackObject.h"
#include "vesk32/stack/stats/ProbabilityStackObject.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

namespace vesk {
namespace {

// Builds a ranked statistics curve with two switches, where case c closes at 0.001 · c and 0.002 ·
// c. RankCases runs only after the peaks are moved in, since top is derived from them.
std::unique_ptr<StatisticStackObject> Stat(const char* name, std::vector<double> peaks,
                                           std::uint16_t quantity = kQtyVoltage) {
  auto s = std::make_unique<StatisticStackObject>(quantity);
  s->switchNames = {InternedText("SW1"), InternedText("SW2")};
  for (std::size_t c = 0; c < peaks.size(); ++c)
    s->closingTimes.push_back({0.001 * double(c), 0.002 * double(c)});
  s->peaks = std::move(peaks);
  s->RankCases();
  s->SetNames("/s/study.sos", "study", name, "", "Type 1", "", "STAT");
  return s;
}

// A fresh statistics curve carries one axis in the given quantity, with no prefix, multiplier 1,
// and its base switched off at value 1.
TEST(StatisticCurve, IsANonPlotableCurveOfOneAxisInItsQuantity) {
  const StatisticStackObject v(kQtyVoltage), i(kQtyCurrent);
  EXPECT_EQ(v.typeCode, 0x5004u);
  EXPECT_FALSE(IsPlotableType(v.typeCode));
  EXPECT_EQ(v.axisCount, 1u);
  EXPECT_EQ(v.units[0].quantityId, kQtyVoltage);
  EXPECT_EQ(i.units[0].quantityId, kQtyCurrent);
  EXPECT_EQ(v.units[0].prefixCode, kPrefixNone);
  EXPECT_EQ(v.units[0].multiplier, 1.0);
  EXPECT_EQ(v.bases[0].labelId, 2306);
  EXPECT_EQ(v.bases[0].enabled, 0u);
  EXPECT_EQ(v.bases[0].baseValue, 1.0);
  EXPECT_EQ(v.bases[0].baseForm, 0);
}

// Rank returns the indices of the three largest magnitudes, with the earlier case first on ties
// and 0 for a missing place. In {4, 9, 9, 1, 8} the two 9s at indices 1 and 2 come before the 8 at
// index 4.
TEST(StatisticCurve, RanksTheThreeHighestAbsolutePeaks) {
  const struct {
    std::vector<double> peaks;
    std::array<std::uint32_t, 3> top;
  } cases[] = {
      {{5, 3, 4}, {0, 2, 1}},
      {{1, 2, 3}, {2, 1, 0}},
      {{3, 1, 2, 10}, {3, 0, 2}},
      {{-10, 4, -6}, {0, 2, 1}},  // magnitudes
      {{2, -9}, {1, 0, 0}},       // the empty third place refers to case 0
      {{7}, {0, 0, 0}},
      {{}, {0, 0, 0}},
      {{5, 5, 5, 5}, {0, 1, 2}},  // ties keep the earlier case ahead
      {{5, 0, 0}, {0, 1, 2}},     // an empty place takes a zero peak
      {{4, 9, 9, 1, 8}, {1, 2, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StatisticStackObject::Rank(c.peaks), c.top) << ::testing::PrintToString(c.peaks);
}

TEST(StatisticCurve, KeepsTheClosingTimesOfEachCase) {
  auto s = Stat("BUS1", {5, 3, 4});
  EXPECT_EQ(s->SwitchCount(), 2u);
  EXPECT_EQ(s->CaseCount(), 3u);
  EXPECT_EQ(s->top, (std::array<std::uint32_t, 3>{0, 2, 1}));
  // ClosingTime takes the case, then the switch: case 2, switch 1 is 0.002 · 2 = 0.004.
  EXPECT_DOUBLE_EQ(s->ClosingTime(2, 1), 0.004);
  // Case 3 lies past the three cases, and the test expects 0 for it.
  EXPECT_EQ(s->ClosingTime(3, 0), 0.0);
  EXPECT_EQ(s->ClosingTime(0, 2), 0.0);
}

TEST(StatisticCurve, SummaryGivesTheCaseCountAndZeros) {
  auto s = Stat("BUS1", {5, 3, 4, 1.5});
  s->ComputeSummary();
  ASSERT_NE(s->Summary(), nullptr);
  // The case count is filled in, while every statistic in the text is expected to be 0.
  EXPECT_EQ(s->Summary()->caseCount, 4u);
  EXPECT_EQ(s->summary->Text(),
            "Samples: 4\nMin    : 0\nMax    : 0\nRange  : 0\nMean   : 0\nStd Dev: 0\nVar    : 0\n"
            "Std Err: 0\nMode   : 0\n");
}

// rm is declared before scope, so it is built before scope installs it and destroyed only after
// scope lets it go.
struct StatisticCalc : ::testing::Test {
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  CurveStack stack;
  CalcOptions options;
  StatisticStackObject* stat = nullptr;

  void Add(std::unique_ptr<StatisticStackObject> s) {
    // The raw pointer is taken before the move; after the move the stack owns the curve.
    stat = s.get();
    ASSERT_TRUE(stack.AddCurve(std::move(s), true));
  }
  // Runs `row` on the statistics curve as the dialog would; the result or null.
  StackObject* Run(int row) {
    // A fresh model per run sees the current stack and options, such as a base set between two
    // runs.
    CalcModel m(stack, options);
    m.SelectOperation(row);
    // The first operand is picked by finding the curve in the model's list, not by assuming its
    // position.
    for (std::size_t i = 0; i < m.FirstList().size(); ++i)
      if (m.FirstList()[i] == stat) m.SelectFirst(int(i));
    EXPECT_TRUE(m.DoEnabled());
    return m.Do() ? m.LastResult() : nullptr;
  }
};

TEST_F(StatisticCalc, CumProbGivesTheProbabilityCurveInTheCurvesQuantity) {
  Add(Stat("I1", {3, -1, 2}, kQtyCurrent));
  // Peaks {3, -1, 2} give the sorted magnitudes 1, 2, 3 on x and the cumulative percentages 0, 50,
  // 100 on y, with median 2.
  const auto* p = dynamic_cast<ProbabilityStackObject*>(Run(kOpCumProb));
  ASSERT_NE(p, nullptr) << ::testing::PrintToString(rm.Texts());
  EXPECT_EQ(p->typeLabel.str(), "PROB");
  EXPECT_EQ(p->units[0].quantityId, kQtyCurrent);
  EXPECT_EQ(p->units[1].quantityId, kQtyProbability);
  ASSERT_EQ(p->pointCount, 3u);
  const float x[] = {1, 2, 3}, y[] = {0, 50, 100};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(p->x->samples[k], x[k]);
    EXPECT_FLOAT_EQ(p->y->samples[k], y[k]);
  }
  ASSERT_NE(p->Summary(), nullptr);
  EXPECT_EQ(p->Summary()->stats.count, 3u);
  EXPECT_DOUBLE_EQ(p->Summary()->stats.median, 2.0);
}

TEST_F(StatisticCalc, ProbDistNeedsTheQuantityBase) {
  Add(Stat("BUS1", {1.0, 1.5, 2.0, 2.5}));
  // With the base off, the operation is refused with a message and no curve is added, so the stack
  // still holds one.
  EXPECT_EQ(Run(kOpProbDist), nullptr);
  ASSERT_EQ(rm.messages.size(), 1u);
  EXPECT_EQ(
      rm.messages[0].text,
      "Per-unit base not set for this curve.  Use the Stack Base Quantities option to set it and try again.");
  EXPECT_EQ(stack.Snapshot().size(), 1u);

  // With a base of 2 the peaks are 0.5 .. 1.25 pu: bins of 0.1 pu up to bin 12.
  stat->bases[0].enabled = 1;
  stat->bases[0].baseValue = 2.0;
  options.probDist.increment = 0.1;
  // Divided by the base of 2, the peaks are 0.5, 0.75, 1.0 and 1.25 pu, each adding 25 %. 0.5 pu
  // lands in bin 5 and 1.0 pu in bin 10. Each bin's x is its centre scaled back by the base: (k +
  // 0.5) · 0.1 · 2.
  const auto* h = dynamic_cast<HistogramStackObject*>(Run(kOpProbDist));
  ASSERT_NE(h, nullptr) << ::testing::PrintToString(rm.Texts());
  EXPECT_EQ(h->typeLabel.str(), "HIST");
  EXPECT_EQ(h->units[0].quantityId, kQtyVoltage);
  ASSERT_EQ(h->pointCount, 13u);
  EXPECT_NEAR(h->x->samples[0], 0.05 * 2.0, 1e-6);
  EXPECT_NEAR(h->x->samples[12], 12.5 * 0.1 * 2.0, 1e-5);
  double sum = 0;
  for (std::uint32_t k = 0; k < h->pointCount; ++k) sum += h->y->samples[k];
  EXPECT_NEAR(sum, 100.0, 1e-4);
  EXPECT_NEAR(h->y->samples[5], 25.0, 1e-5);   // 0.5 pu
  EXPECT_NEAR(h->y->samples[10], 25.0, 1e-5);  // 1.0 pu
}

TEST_F(StatisticCalc, OnlyTheTwoStatisticsOperationsApply) {
  Add(Stat("BUS1", {1, 2}));
  CalcModel m(stack, options);
  ASSERT_EQ(m.FirstList().size(), 1u);
  m.SelectFirst(0);
  // Among these rows, only the cumulative probability is offered for a statistics curve.
  for (int row : {int(kOpAdd), int(kOpFFT), int(kOpNegate), int(kOpXYCombine), int(kOpCumProb)}) {
    m.SelectOperation(row);
    EXPECT_EQ(m.DoEnabled(), row == kOpCumProb) << OperationName(row);
  }
  // Called directly, an operation this type lacks returns null and reports through the messenger.
  EXPECT_EQ(stat->Negate(), nullptr);
  EXPECT_EQ(rm.messages.back().text, "Requested operation not supported for this object type.");
}

}  // namespace
}  // namespace vesk
