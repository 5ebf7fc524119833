// The stack panel without widgets: its rows, sorting, selection, and how it follows the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/stack/CurveFixtures.h"
#include "vesk32/stack/StackPanelModel.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// A one-axis curve that cannot be drawn, as statistics curves are.
struct StatsLike : StackObject {
  StatsLike() {
    typeCode = kTypeStatistics;
    axisCount = 1;
  }
  void ComputeSummary() override {}
};

StackObject* AddWave(CurveStack& stack, const std::string& name1, const std::string& name2,
                     std::size_t points, std::uint16_t quantity = kQtyVoltage,
                     const std::string& path = "/rec/case1.cfg") {
  std::vector<float> xs, ys;
  for (std::size_t i = 0; i < points; ++i) {
    xs.push_back(float(i));
    ys.push_back(float(i) * 2);
  }
  auto w = MakeWave(xs, ys, quantity);
  w->SetNames(path, path.empty() ? "DERIVED" : "case1", name1, name2, "", "", "WAVE");
  StackObject* raw = w.get();
  EXPECT_TRUE(stack.AddCurve(std::move(w)));
  return raw;
}

std::vector<std::string> Column(const StackPanelModel& m, StackColumn c) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < m.RowCount(); ++r) out.push_back(m.CellText(r, c));
  return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(StackPanelModel, RowsShowNameTypeUnitPointsAndSourceFile) {
  CurveStack stack;
  StackObject* va = AddWave(stack, "1_A", "Va", 4);
  AddWave(stack, "2_A", "Ia", 3, kQtyCurrent, "/other/dir/rec2.CFG");
  auto s = MakeSpectrum({0, 60, 120}, {1, 2, 3});
  s->SetNames("", "DERIVED", "FFT(Va)", "", "ccbm", "", "SPEC");
  stack.AddCurve(std::move(s));
  // A statistics curve has one axis, its peaks: their unit, and one point per case.
  auto stats = std::make_unique<StatisticStackObject>(kQtyCurrent);
  stats->peaks = {1, 2, 3, 4, 5};
  stats->SetNames("/runs/stat.sos", "stat", "SW1", "", "Type 9", "", "STAT");
  stack.AddCurve(std::move(stats));

  StackPanelModel m;
  m.Refresh(stack);
  ASSERT_EQ(m.RowCount(), 4u);
  EXPECT_EQ(Column(m, StackColumn::Name), (Names{"1_A-Va", "2_A-Ia", "FFT(Va) (ccbm)", "SW1 (Type 9)"}));
  EXPECT_EQ(Column(m, StackColumn::Type), (Names{"WAVE", "WAVE", "SPEC", "STAT"}));
  EXPECT_EQ(Column(m, StackColumn::Unit), (Names{"V", "A", "V", "A"}));
  EXPECT_EQ(Column(m, StackColumn::Points), (Names{"4", "3", "3", "5"}));
  EXPECT_EQ(Column(m, StackColumn::Source), (Names{"case1.cfg", "rec2.CFG", "DERIVED", "stat.sos"}));
  EXPECT_EQ(m.Row(0).path, "/rec/case1.cfg");

  // Units and bases changed in place show after the next refresh: kilovolts, then per unit.
  va->units[1].SetPrefixCode(kPrefixKilo);
  stack.NotifyChanged();
  EXPECT_FALSE(m.IsCurrent(stack));
  m.Refresh(stack);
  EXPECT_TRUE(m.IsCurrent(stack));
  EXPECT_EQ(m.CellText(0, StackColumn::Unit), "kV");
  va->bases[1].enabled = 1;
  stack.NotifyChanged();
  m.Refresh(stack);
  EXPECT_EQ(m.CellText(0, StackColumn::Unit), "pu");
}

TEST(StackPanelModel, SortsByEveryColumnWithStackOrderForTies) {
  CurveStack stack;
  AddWave(stack, "I10", "", 9, kQtyCurrent);
  AddWave(stack, "v2", "", 10);
  AddWave(stack, "I2", "", 100, kQtyCurrent);
  AddWave(stack, "V1", "", 9);
  StackPanelModel m;
  m.Refresh(stack);
  EXPECT_EQ(Column(m, StackColumn::Name), (Names{"I10", "v2", "I2", "V1"}));  // stack order at first

  struct Case {
    StackColumn column;
    bool ascending;
    Names names;
  };
  const Case cases[] = {
      // Digits by value and letters without case: I2 before I10, V1 before v2.
      {StackColumn::Name, true, {"I2", "I10", "V1", "v2"}},
      {StackColumn::Name, false, {"v2", "V1", "I10", "I2"}},
      // Points as numbers (as text "100" < "9"); the two curves of 9 points keep stack order both ways.
      {StackColumn::Points, true, {"I10", "V1", "v2", "I2"}},
      {StackColumn::Points, false, {"I2", "v2", "I10", "V1"}},
      // Equal units keep stack order.
      {StackColumn::Unit, true, {"I10", "I2", "v2", "V1"}},
      {StackColumn::Unit, false, {"v2", "V1", "I10", "I2"}},
  };
  for (const Case& c : cases) {
    m.SortBy(c.column, c.ascending);
    EXPECT_EQ(Column(m, StackColumn::Name), c.names)
        << StackPanelModel::ColumnTitle(c.column) << (c.ascending ? " up" : " down");
  }
  m.Unsorted();
  EXPECT_EQ(Column(m, StackColumn::Name), (Names{"I10", "v2", "I2", "V1"}));

  // A sort stays when the stack changes: a new curve lands in its place.
  m.SortBy(StackColumn::Name, true);
  AddWave(stack, "I3", "", 1, kQtyCurrent);
  m.Refresh(stack);
  EXPECT_EQ(Column(m, StackColumn::Name), (Names{"I2", "I3", "I10", "V1", "v2"}));
}

TEST(StackPanelModel, SelectionFollowsCurvesThroughSortsAndStackChanges) {
  CurveStack stack;
  StackObject* a = AddWave(stack, "A", "", 3);
  StackObject* b = AddWave(stack, "B", "", 2);
  StackObject* c = AddWave(stack, "C", "", 1);
  StackPanelModel m;
  m.Refresh(stack);
  const std::size_t rows[] = {0, 2, 7};  // 7 is no row: ignored
  m.SetSelectedRows(rows);
  EXPECT_EQ(m.SelectedCurves(), (std::vector<StackObject*>{a, c}));

  m.SortBy(StackColumn::Points, true);  // C, B, A
  EXPECT_EQ(m.SelectedRows(), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(m.SelectedCurves(), (std::vector<StackObject*>{c, a}));  // row order

  // Discarding a selected curve drops it from the selection; the other stays selected.
  ASSERT_TRUE(stack.RemoveCurve(c));
  m.Refresh(stack);
  EXPECT_EQ(m.SelectedCurves(), (std::vector<StackObject*>{a}));
  EXPECT_EQ(m.RowOf(b), 0);
  EXPECT_EQ(m.RowOf(c), -1);

  // A renamed curve keeps its row and its selection, under the new name.
  a->SetNames("/rec/case1.cfg", "case1", "Z", "", "", "", "WAVE");
  ASSERT_TRUE(stack.Reindex(a));
  EXPECT_FALSE(m.IsCurrent(stack));
  m.Refresh(stack);
  EXPECT_EQ(m.SelectedCurves(), (std::vector<StackObject*>{a}));
  EXPECT_EQ(m.CellText(std::size_t(m.RowOf(a)), StackColumn::Name), "Z");

  StackObject* chosen[] = {b};
  m.SelectCurves(chosen);
  EXPECT_EQ(m.SelectedCurves(), (std::vector<StackObject*>{b}));
  EXPECT_FALSE(m.IsSelected(std::size_t(m.RowOf(a))));
}

TEST(StackPanelModel, StackTellsItsListenerOfEveryChangeButNotOfARefusedCurve) {
  CurveStack stack;
  int told = 0;
  stack.SetChangeListener([&] { ++told; });
  StackObject* a = AddWave(stack, "A", "", 3);
  EXPECT_EQ(told, 1);
  auto dup = MakeWave({0}, {0});
  dup->SetNames("/rec/case1.cfg", "case1", "A", "", "", "", "WAVE");
  stack.BeginLoad();
  EXPECT_FALSE(stack.AddCurve(std::move(dup)));  // the duplicate message goes to the messenger
  EXPECT_EQ(told, 1);
  const std::uint64_t before = stack.revision();
  EXPECT_TRUE(stack.Reindex(a));  // the name did not change: nothing to tell
  EXPECT_EQ(told, 1);
  stack.NotifyChanged();
  EXPECT_EQ(told, 2);
  EXPECT_TRUE(stack.RemoveCurve(a));
  EXPECT_EQ(told, 3);
  EXPECT_EQ(stack.revision(), before + 2);
  EXPECT_TRUE(stack.empty());
}

TEST(StackPanelModel, ContextMenuOffersWhatTheSelectionAllows) {
  CurveStack stack;
  AddWave(stack, "A", "", 3);
  auto stats = std::make_unique<StatsLike>();
  stats->SetNames("/runs/stat.lis", "stat", "SW1", "", "", "", "");
  stack.AddCurve(std::move(stats));
  StackPanelModel m;
  m.Refresh(stack);

  struct Case {
    std::vector<std::size_t> rows;
    bool graph, units, discard, exportCurves;
  };
  const Case cases[] = {
      {{}, false, false, false, false},  // nothing selected: nothing to do
      {{1}, false, true, true, false},   // statistics: no graph, no curve export
      {{0, 1}, true, true, true, true},  // one drawable curve is enough
  };
  for (const Case& c : cases) {
    m.SetSelectedRows(c.rows);
    const auto a = m.EnabledActions();
    EXPECT_EQ(a.graph, c.graph) << c.rows.size();
    EXPECT_EQ(a.units, c.units) << c.rows.size();
    EXPECT_EQ(a.perUnit, c.units) << c.rows.size();
    EXPECT_EQ(a.discard, c.discard) << c.rows.size();
    EXPECT_EQ(a.exportCurves, c.exportCurves) << c.rows.size();
  }
}

TEST(StackPanelModel, DroppedCurvesJoinAGraphOnceAndOnlyWhenDrawable) {
  CurveStack stack;
  StackObject* a = AddWave(stack, "A", "", 3);
  StackObject* b = AddWave(stack, "B", "", 3);
  StackObject* c = AddWave(stack, "C", "", 3);
  StatsLike stats;
  StackObject* shown[] = {a, b};
  StackObject* added[] = {c, a, &stats, nullptr, c};
  EXPECT_EQ(CurvesWithAdded(shown, added), (std::vector<StackObject*>{a, b, c}));
  EXPECT_EQ(CurvesWithAdded({}, added), (std::vector<StackObject*>{c, a}));
}

TEST(StackPanelModel, NaturalOrderOfNames) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"I2", "I10", -1},        {"i10", "I2", 1},
      {"Va", "VA", 0},          {"V007", "V7", 0},
      {"V7", "V08", -1},        {"", "A", -1},
      {"Bus 2", "Bus 10a", -1}, {"x99999999999999999999", "x100000000000000000000", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareNatural(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((CompareNatural(c.b, c.a) > 0) - (CompareNatural(c.b, c.a) < 0), -c.sign)
        << c.b << " vs " << c.a;
  }
}
