// The rules of the graph dialogs (scale, grid, text, plot quantity selection, re-selection),
// driven as the dialogs drive them.
#include <gtest/gtest.h>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "tests/stack/CurveFixtures.h"
#include "vesk32/graphs/GraphGridDialogModel.h"
#include "vesk32/graphs/GraphScaleDialogModel.h"
#include "vesk32/graphs/GraphSelectDialogModel.h"
#include "vesk32/graphs/GraphTextDialogModel.h"
#include "vesk32/graphs/ReselectDialogModel.h"

namespace vesk {
namespace {

using Scale = GraphScaleDialogModel;

TEST(GraphScaleDialog, AutoscaleEnablesFlagsOrFields) {
  ScaleSettings r;
  r.autoX = 1;
  r.symmetricX = 1;
  r.autoY = 0;
  r.zeroY = 1;  // a stored flag without autoscale is cleared on opening
  // The bool is true for one graph's dialog and false for the global one. The four numbers are the
  // data min and max of X and Y.
  Scale m(r, true, -2, 5, 0, 9);
  // With X autoscaled, its symmetric flag is editable and its fields are greyed. With Y fixed, its
  // fields are open and its zero flag is greyed.
  EXPECT_TRUE(m.enabling().x.symmetric);
  EXPECT_FALSE(m.enabling().x.fields);
  EXPECT_TRUE(m.enabling().y.fields);
  EXPECT_FALSE(m.enabling().y.zero);
  EXPECT_FALSE(m.y.zero);
  EXPECT_EQ(m.x.dataMin, -2);

  // The first argument picks the X axis and the second gives the new state. Switching X autoscale
  // off clears and greys symmetric and opens the fields.
  m.SetAutoscale(true, false);
  EXPECT_FALSE(m.x.symmetric);
  EXPECT_TRUE(m.enabling().x.fields);
  EXPECT_FALSE(m.enabling().x.symmetric);
}

TEST(GraphScaleDialog, PolarAndXScaleExcludeEachOther) {
  ScaleSettings r;
  r.polar = 1;
  r.logX = 1;  // cannot stand beside polar: cleared on opening
  Scale m(r, true);
  // Polar forces a linear X scale, greys the log and probability buttons, and renames the axis
  // groups.
  EXPECT_EQ(m.xScale, Scale::XScale::Linear);
  EXPECT_FALSE(m.enabling().xLog);
  EXPECT_FALSE(m.enabling().xProbability);
  EXPECT_EQ(m.XGroupTitle(), "Theta Axis:");
  EXPECT_EQ(m.YGroupTitle(), "R Axis:");
  m.SetXScale(Scale::XScale::Log);  // disabled: ignored
  EXPECT_EQ(m.xScale, Scale::XScale::Linear);

  m.SetPolar(false);
  EXPECT_EQ(m.XGroupTitle(), "X Axis:");
  // A probability X scale greys polar, and going back to linear enables it again.
  m.SetXScale(Scale::XScale::Probability);
  EXPECT_FALSE(m.enabling().polar);
  m.SetYLog(true);  // the Y buttons leave polar alone
  EXPECT_FALSE(m.enabling().polar);
  m.SetXScale(Scale::XScale::Linear);
  EXPECT_TRUE(m.enabling().polar);
}

TEST(GraphScaleDialog, AcceptingPolarGraphUnchangedKeepsChart) {
  ScaleSettings r;
  r.polar = 1;
  Scale m(r, true);
  // Validate returns an error message only on refusal, so an empty result means the fields are
  // acceptable.
  ASSERT_FALSE(m.Validate());
  bool changed = true;
  // Through the pointer, Result reports whether anything differs from the opening settings. An
  // untouched polar graph comes back equal to its input.
  ScaleSettings out = m.Result(&changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(out, r);

  m.SetPolar(false);
  out = m.Result(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(out.polar, 0);
}

TEST(GraphScaleDialog, ValidationOfFields) {
  struct Case {
    const char* grid;
    const char* tics;
    const char* mn;
    const char* mx;
    bool autoscale;
    bool ok;
  };
  // Each row sets Y's grid unit, tics per grid, minimum, maximum and autoscale on default
  // settings. The rows show 1e-15 accepted, 1e16 refused, 0 tics allowed, 21 tics refused, and a
  // min-max width required only when Y is fixed.
  const Case cases[] = {
      {"0", "10", "0", "1", true, false},     // grid unit 0 is refused
      {"1e-15", "0", "0", "1", true, true},   // lower bound
      {"1e16", "5", "0", "1", true, false},   // above the upper bound
      {"2.5", "21", "0", "1", true, false},   // too many tics
      {"2.5", "2.5", "0", "1", true, false},  // tics are whole
      {"abc", "2", "0", "1", true, false},    // not a number
      {"5", "5", "3", "3", false, false},     // a fixed range needs width
      {"5", "5", "3", "3", true, true},       // ... but autoscale ignores it
      {"5", "5", " -4 ", "8", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grid << " " << c.tics << " " << c.mn << ".." << c.mx);
    Scale m(ScaleSettings{}, true);
    m.SetAutoscale(false, c.autoscale);
    m.y.gridUnit = c.grid;
    m.y.ticsPerGrid = c.tics;
    m.y.minimum = c.mn;
    m.y.maximum = c.mx;
    EXPECT_EQ(!m.Validate().has_value(), c.ok);
  }
}

TEST(GraphScaleDialog, ResultStoresFieldsAndRadioButtons) {
  Scale m(ScaleSettings{}, false, 1, 2, 3, 4);
  EXPECT_EQ(m.x.dataMax, 0);  // the global dialog shows no data range
  m.SetAutoscale(true, false);
  m.x.minimum = "-5";
  m.x.maximum = "15";
  m.x.gridUnit = "2.5";
  m.x.ticsPerGrid = "4";
  // The X scale choices exclude each other: choosing Log sets logX and leaves probX at 0.
  m.SetXScale(Scale::XScale::Log);
  m.SetYLog(true);
  ASSERT_FALSE(m.Validate());
  ScaleSettings r = m.Result();
  EXPECT_EQ(r.autoX, 0);
  EXPECT_FLOAT_EQ(r.minX, -5);
  EXPECT_FLOAT_EQ(r.maxX, 15);
  EXPECT_FLOAT_EQ(r.gridX, 2.5f);
  EXPECT_EQ(r.ticX, 4u);
  EXPECT_EQ(r.logX, 1);
  EXPECT_EQ(r.probX, 0);
  EXPECT_EQ(r.logY, 1);
}

TEST(GraphGridDialog, ButtonsMapToStyles) {
  const int styles[] = {1, 0, 3, 2};  // Thin, Thick, Dotted, Dashed
  for (int b = 0; b < 4; ++b) {
    // StyleOfButton and ButtonOfStyle are inverses over buttons 0..3.
    EXPECT_EQ(GraphGridDialogModel::StyleOfButton(b), styles[b]);
    EXPECT_EQ(GraphGridDialogModel::ButtonOfStyle(styles[b]), b);
  }
  GridSettings g;
  g.lineStyle = 2;
  GraphGridDialogModel m(g);
  // Stored style 2 maps to button 3, and choosing button 1 stores style 0.
  EXPECT_EQ(m.styleButton, 3);
  m.styleButton = 1;
  m.inFront = true;
  m.minorY = true;
  GridSettings r = m.Result();
  EXPECT_EQ(r.lineStyle, 0);
  EXPECT_EQ(r.front, 1);
  EXPECT_EQ(r.minorY, 1);
  EXPECT_EQ(r.majorX, 1);

  g.lineStyle = 9;  // unknown: no button, OK keeps it
  GraphGridDialogModel odd(g);
  EXPECT_EQ(odd.styleButton, -1);
  EXPECT_EQ(odd.Result().lineStyle, 9);
}

TEST(GraphTextDialog, LegendBoxLinesReplaceLegendsInOrder) {
  GraphTextSettings f;
  f.legendTexts = {"VA", "VB", "VC"};
  GraphTextDialogModel m(f);
  // The legends are joined with CRLF, with a break after the last one as well.
  EXPECT_EQ(m.legendBox, "VA\r\nVB\r\nVC\r\n");

  m.legendBox = "VA\r\nVC\r\n";  // one line of three deleted
  // Lines replace legends from the first one on, and a legend with no line keeps its old text.
  // After VB's line is deleted, the legends read VA, VC, VC.
  EXPECT_EQ(m.Result().legendTexts, (std::vector<std::string>{"VA", "VC", "VC"}));

  m.legendBox = "one\ntwo\r\nthree\r\nfour";  // mixed breaks; a fourth line is ignored
  EXPECT_EQ(m.Result().legendTexts, (std::vector<std::string>{"one", "two", "three"}));

  m.legendBox = "";
  // An empty box replaces nothing, so the original legends remain.
  EXPECT_EQ(m.Result().legendTexts, f.legendTexts);
}

TEST(GraphTextDialog, TextsAreCutToTheLimitWithoutSplittingCharacters) {
  GraphTextSettings f;
  f.title = std::string(400, 'a');
  f.xLabel = std::string(336, 'x') + "\xC2\xB5\xC2\xB5";  // two-byte characters at the limit
  f.legendTexts = {"L"};
  GraphTextDialogModel m(f);
  m.legendBox = std::string(500, 'b');
  GraphTextSettings r = m.Result();
  EXPECT_EQ(r.title.size(), 337u);
  // The 400-byte title keeps 337 bytes. The label keeps its 336 x and one whole µ, dropping the
  // second two-byte character instead of splitting it.
  EXPECT_EQ(r.xLabel, std::string(336, 'x') + "\xC2\xB5");
  // The single long legend line is cut to the same 337.
  EXPECT_EQ(r.legendTexts[0].size(), 337u);
}

// Each test gets a stack of small waves plus a recording messenger installed for its duration, so
// messages and beeps can be checked.
class GraphSelectionTest : public testing::Test {
 protected:
  CurveStack stack;
  RecordingMessenger rec;
  ScopedMessenger scoped{rec};

  // Adds a three-point wave with the given name and type code. The stack takes ownership, and the
  // raw pointer is kept for identity checks.
  StackObject* Add(const char* name, std::uint32_t type = kTypeWave) {
    auto w = test::MakeWave({0, 1, 2}, {1, 2, 3});
    w->SetNames("/t/a.pl4", "a", name, "", "", "", "WAVE");
    w->typeCode = type;
    StackObject* p = w.get();
    EXPECT_TRUE(stack.AddCurve(std::move(w), false));
    return p;
  }
};

// With only statistics curves on the stack, the dialog does not open and reports one message under
// the title caption.
TEST_F(GraphSelectionTest, OnlyStatisticsCurvesOpenNoDialog) {
  Add("S", kTypeStatistics);
  GraphSelectDialogModel m(stack, ScaleSettings{});
  EXPECT_FALSE(m.Open());
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, LoadString(2064));
  EXPECT_EQ(rec.messages[0].caption, LoadString(kIdsTitle));
}

TEST_F(GraphSelectionTest, StackedGraphsTakeAtMostSix) {
  for (const char* n : {"A", "B", "C", "D", "E", "F", "G"}) Add(n);
  Add("S", kTypeStatistics);
  GraphSelectDialogModel m(stack, ScaleSettings{});
  ASSERT_TRUE(m.Open());
  ASSERT_EQ(m.rows().size(), 7u);  // the statistics curve is not offered
  // Stacked graphs take at most six curves. Accepting seven gives one message, and after the
  // seventh is unselected, Accept keeps the curves in row order.
  m.SetMode(GraphLayout::StackedGraphs);
  m.SelectAll(true);
  EXPECT_FALSE(m.Accept());
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, LoadString(2077));
  m.selected[6] = false;
  EXPECT_TRUE(m.Accept());
  ASSERT_EQ(m.curves.size(), 6u);
  EXPECT_EQ(m.curves[0], m.rows()[0].curve);
  EXPECT_EQ(m.curves[5], m.rows()[5].curve);
}

TEST_F(GraphSelectionTest, PolarGridMovesStackedModesToSuperimpose) {
  Add("A");
  ScaleSettings defaults;
  defaults.logX = 1;
  GraphSelectDialogModel m(stack, defaults);
  // The default settings' logX preselects the X log choice.
  ASSERT_TRUE(m.Open());
  EXPECT_TRUE(m.selection.xLog);
  m.SetMode(GraphLayout::StackedAxes);
  EXPECT_FALSE(m.PolarEnabled());
  // Polar moves the layout to Superimpose, greys the stacked modes, and clears and greys X log and
  // probability.
  m.SetPolar(true);
  EXPECT_TRUE(m.selection.polar);
  EXPECT_EQ(m.selection.layout, GraphLayout::Superimpose);
  for (GraphLayout mode : {GraphLayout::StackedGraphs, GraphLayout::StackedAxes, GraphLayout::LeftRightAxes})
    EXPECT_FALSE(m.ModeEnabled(mode));
  EXPECT_TRUE(m.ModeEnabled(GraphLayout::AutoCreateWindows));
  EXPECT_FALSE(m.selection.xLog);
  EXPECT_FALSE(m.XLogEnabled());
  EXPECT_FALSE(m.XProbEnabled());
  EXPECT_EQ(m.XLabel(), "Th:");
  EXPECT_EQ(m.YLabel(), "R:");

  m.SetMode(GraphLayout::StackedGraphs);  // greyed: ignored
  EXPECT_EQ(m.selection.layout, GraphLayout::Superimpose);
  m.SetPolar(false);
  EXPECT_TRUE(m.ModeEnabled(GraphLayout::StackedGraphs));
  // Once polar is off, LeftRightAxes can be chosen again, and a second SetPolar(false) leaves it
  // in place.
  m.SetMode(GraphLayout::LeftRightAxes);
  m.SetPolar(false);
  EXPECT_EQ(m.selection.layout, GraphLayout::LeftRightAxes);
  EXPECT_EQ(m.XLabel(), "X:");
}

TEST_F(GraphSelectionTest, ReselectAddsDeletesAndRefusesEmpty) {
  StackObject* a = Add("A");
  StackObject* b = Add("B");
  Add("H", kTypeHist3D);  // not offered for re-selection
  // a starts on the graph. The 3-D histogram is left out, so the stack list holds a and b in stack
  // order.
  ReselectDialogModel m(stack, {a});
  ASSERT_TRUE(m.Open());
  ASSERT_EQ(m.stackRows().size(), 2u);
  ASSERT_EQ(m.stackRows()[0].curve, a);

  m.Add({0});  // already on the graph
  EXPECT_EQ(rec.beeps.size(), 1u);
  EXPECT_EQ(m.graphRows().size(), 1u);
  // Adding rows 0 and 1 appends only b, with no beep, since a is already shown.
  m.Add({0, 1});
  EXPECT_EQ(rec.beeps.size(), 1u);
  EXPECT_EQ(m.Result(), (std::vector<StackObject*>{a, b}));

  // Deleting with no rows selected beeps instead of acting.
  m.Delete({});
  EXPECT_EQ(rec.beeps.size(), 2u);
  // Accept on an emptied graph is refused with the same message as a stack with nothing to plot.
  m.Delete({0, 1});
  EXPECT_FALSE(m.Accept());
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, LoadString(2064));
  m.Add({1});
  EXPECT_TRUE(m.Accept());
  EXPECT_EQ(m.Result(), (std::vector<StackObject*>{b}));
}

}  // namespace
}  // namespace vesk
