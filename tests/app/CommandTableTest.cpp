/*
 * Checks the command table: which commands IsCommandEnabled allows for a given CommandState, how
 * SetActiveChildKind keeps graph and table views apart, that recent-file entries count from
 * kRecentFirst, that shortcuts are unique, and how tooltips are built from the menu text and keys.
 * The states are plain structs filled field by field, so each case shows which flags a command's
 * rule reads.
 */
#include "vesk32/app/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vesk {
namespace {

// Enabling of the commands whose rule depends on the program state, over the states that matter.
TEST(CommandTable, EnablingFollowsTheProgramState) {
  // A default CommandState has no file, no curves and no child window.
  CommandState empty;
  CommandState fileOnly;
  fileOnly.hasFile = true;
  CommandState curves;
  curves.hasFile = true;
  curves.hasCurves = true;
  // Graph and table start as copies of the curves state, so they differ from it only in the child
  // window and its kind.
  CommandState graph = curves;
  graph.hasChildren = true;
  SetActiveChildKind(graph, true, false);
  CommandState table = curves;
  table.hasChildren = true;
  SetActiveChildKind(table, false, true);

  struct Case {
    unsigned id;
    bool empty, fileOnly, curves, graph, table;
  };
  // Expected enabling per state, in the column order empty, fileOnly, curves, graph, table. Load
  // needs only a file, Export and Cascade need any child window, Scale and Crosshair need a graph,
  // and the unknown id 12345 is never enabled.
  const Case cases[] = {
      {cmd::kDiscard, false, false, true, true, true},      {cmd::kRefresh, false, false, true, true, true},
      {cmd::kUnits, false, false, true, true, true},        {cmd::kBaseQuantities, false, false, true, true, true},
      {cmd::kVeskCalc, false, false, true, true, true},     {cmd::kNewGraph, false, false, true, true, true},
      {cmd::kTableSelect, false, false, true, true, true},  {cmd::kExpression, true, true, true, true, true},
      {cmd::kLoad, false, true, true, true, true},          {cmd::kExport, false, false, false, true, true},
      {cmd::kScale, false, false, false, true, false},      {cmd::kCrosshair, false, false, false, true, false},
      {cmd::kReselect, false, false, false, true, false},   {cmd::kAutoscale, false, false, false, true, false},
      {cmd::kOpen, true, true, true, true, true},           {cmd::kCloseAll, true, true, true, true, true},
      {cmd::kPasteVantro, true, true, true, true, true},    {cmd::kCascade, false, false, false, true, true},
      {cmd::kAbout, true, true, true, true, true},          {12345, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Every id is checked against all five states, so a rule that reads the wrong flag fails in at
    // least one column.
    EXPECT_EQ(IsCommandEnabled(c.id, empty), c.empty);
    EXPECT_EQ(IsCommandEnabled(c.id, fileOnly), c.fileOnly);
    EXPECT_EQ(IsCommandEnabled(c.id, curves), c.curves);
    EXPECT_EQ(IsCommandEnabled(c.id, graph), c.graph);
    EXPECT_EQ(IsCommandEnabled(c.id, table), c.table);
  }
}

TEST(CommandTable, GraphAndTableExcludeEachOther) {
  CommandState s;
  SetActiveChildKind(s, false, true);
  // When both kinds are passed, the graph wins and the table flag is cleared.
  SetActiveChildKind(s, true, true);  // a graph view activated: the table flag goes
  EXPECT_TRUE(s.graphActive);
  EXPECT_FALSE(s.tableActive);
  SetActiveChildKind(s, false, true);
  EXPECT_FALSE(s.graphActive);
  EXPECT_TRUE(s.tableActive);
}

TEST(CommandTable, RecentEntriesEnabledOnlyWhenPresent) {
  CommandState s;
  s.recentCount = 2;
  // With recentCount 2, ids kRecentFirst and kRecentFirst+1 are enabled and kRecentFirst+2 is not.
  EXPECT_TRUE(IsCommandEnabled(cmd::kRecentFirst, s));
  EXPECT_TRUE(IsCommandEnabled(cmd::kRecentFirst + 1, s));
  EXPECT_FALSE(IsCommandEnabled(cmd::kRecentFirst + 2, s));
}

// Shortcuts must be unique, or Qt reports them as ambiguous and neither fires.
TEST(CommandTable, ShortcutsAreUniqueAndToolbarNamesKnownCommands) {
  std::set<std::string> seen;
  for (const CommandInfo& c : Commands())
    for (const std::string& k : KeysOf(c)) EXPECT_TRUE(seen.insert(k).second) << "duplicate shortcut " << k;
  // Every toolbar entry except a separator must resolve to a command.
  for (unsigned id : ToolbarOrder()) {
    if (id != cmd::kSeparator) {
      EXPECT_NE(FindCommand(id), nullptr) << id;
    }
  }
  const CommandInfo* copy = FindCommand(cmd::kCopy);
  ASSERT_NE(copy, nullptr);
  // The order of the keys matters: the first one is the one the tooltip names.
  EXPECT_EQ(KeysOf(*copy), (std::vector<std::string>{"Ctrl+C", "Ctrl+Ins"}));
  EXPECT_EQ(StatusTextOf(cmd::kLoad), "Load items on the stack from the current attached file");
}

TEST(CommandTable, ZoomHistoryCommandsNeedAnActiveGraphWithSomewhereToGo) {
  struct Case {
    const char* what;
    bool graph, table, canBack, canForward;
    bool back, forward;
  };
  // Zoom Back follows canZoomBack and Zoom Forward follows canZoomForward, but only while a graph
  // is active. With a table or no window, both stay off whatever the flags say.
  const Case cases[] = {
      {"graph, nothing zoomed", true, false, false, false, false, false},
      {"graph after a zoom", true, false, true, false, true, false},
      {"graph after Zoom Back", true, false, true, true, true, true},
      {"graph back at the start", true, false, false, true, false, true},
      {"a table is active: a graph's history left over does not count", false, true, true, true, false,
       false},
      {"no window", false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandState s;
    // Curves and child windows are present in every case, so only the active kind and the zoom
    // flags vary.
    s.hasCurves = s.hasChildren = true;
    SetActiveChildKind(s, c.graph, c.table);
    s.canZoomBack = c.canBack;
    s.canZoomForward = c.canForward;
    EXPECT_EQ(IsCommandEnabled(cmd::kZoomBack, s), c.back);
    EXPECT_EQ(IsCommandEnabled(cmd::kZoomForward, s), c.forward);
  }
}

TEST(CommandTable, ToolTipsNameTheShortcut) {
  struct Case {
    unsigned id;
    const char* tip;
  };
  // A tooltip is the menu text with its dots dropped, followed by the first shortcut in
  // parentheses when there is one.
  const Case cases[] = {
      {cmd::kZoomBack, "Zoom Back (Backspace)"},
      {cmd::kZoomForward, "Zoom Forward (Shift+Backspace)"},
      {cmd::kCopy, "Copy (Ctrl+C)"},       // the first of two
      {cmd::kLoad, "Load"},                // no shortcut
      {cmd::kScale, "Scale (Ctrl+S)"},     // no tip of its own: the menu text
      {cmd::kPreferences, "Preferences"},  // without the dots
      {cmd::kContextHelp, "Context Help (Shift+F1)"},
  };
  for (const Case& c : cases) {
    const CommandInfo* info = FindCommand(c.id);
    ASSERT_NE(info, nullptr) << c.id;
    EXPECT_EQ(ToolTipOf(*info), c.tip);
  }
  // Every toolbar button with a shortcut says it.
  for (unsigned id : ToolbarOrder()) {
    if (id == cmd::kSeparator) continue;
    const CommandInfo* info = FindCommand(id);
    ASSERT_NE(info, nullptr);
    const std::vector<std::string> keys = KeysOf(*info);
    if (!keys.empty()) {
      // The first key must appear in parentheses somewhere in the tip.
      EXPECT_NE(ToolTipOf(*info).find("(" + keys.front() + ")"), std::string::npos) << id;
    }
  }
  // The zoom arrows sit on the toolbar, in the Graph menu, and on the keys the graph views use.
  const std::span<const unsigned> bar = ToolbarOrder();
  EXPECT_NE(std::find(bar.begin(), bar.end(), cmd::kZoomBack), bar.end());
  EXPECT_NE(std::find(bar.begin(), bar.end(), cmd::kZoomForward), bar.end());
  // Both zoom commands must sit in the Graph menu.
  EXPECT_EQ(FindCommand(cmd::kZoomBack)->menu, "Graph");
  EXPECT_EQ(FindCommand(cmd::kZoomForward)->menu, "Graph");
}

}  // namespace
}  // namespace vesk
