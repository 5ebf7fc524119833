/*
 * Holds the viewer's command table as constant data and answers questions about it: lookup by id,
 * menu titles, toolbar order, shortcut lists, tool tips, status texts and whether a command is
 * enabled. FindCommand scans kCommands in order, and StatusTextOf and IsCommandEnabled go through
 * it, while KeysOf and ToolTipOf work on an entry the caller already holds. Status texts prefer
 * the string table read by LoadString and fall back to the entry's own text. Enablement combines
 * each entry's EnableRule with a CommandState that the caller fills in, and SetActiveChildKind
 * keeps the graph and table flags in that state exclusive.
 */
#include "vesk32/app/CommandTable.h"

#include <algorithm>
#include <array>

#include "base/StringTable.h"

namespace vesk {
namespace {

using R = EnableRule;

// Menu texts and keys as the user sees them; status texts are the fallback when the string table
// has none for the id.
constexpr CommandInfo kCommands[] = {
    {cmd::kOpen, "File", "&Open...", "Ctrl+O", R::Always, "Open an existing data file", "Open"},
    {cmd::kExport, "File", "&Export...", "", R::GraphOrTableActive,
     "Export the data of the active graph or table", "Export"},
    {cmd::kBuildSos, "File", "&Build SOS File...", "", R::Always,
     "Build an EMTP SOS file from statistics files", ""},
    {cmd::kCalculator, "File", "&Calculator...", "", R::Always, "Start the desktop calculator", "Calculator"},
    {cmd::kPrint, "File", "&Print...", "Ctrl+P", R::ActiveView, "Print the active window", "Print"},
    {cmd::kPrintPreview, "File", "Print Pre&view", "", R::ActiveView, "Display full pages", ""},
    {cmd::kPrintSetup, "File", "P&rint Setup...", "", R::Always, "Change the printer and printing options",
     ""},
    {cmd::kAssociations, "File", "&Associations...", "", R::Always,
     "Associate data file extensions with VESK", ""},
    {cmd::kExit, "File", "E&xit", "", R::Always, "Quit the application", ""},
    {cmd::kCopy, "Edit", "&Copy", "Ctrl+C;Ctrl+Ins", R::ActiveView,
     "Copy the selection and put it on the Clipboard", "Copy"},
    {cmd::kPasteVantro, "Edit", "&Paste VANTRO to Stack and Plot", "Ctrl+V;Shift+Ins", R::Always,
     "Paste CSV data from the Clipboard to the stack and plot it", ""},
    {cmd::kPreferences, "Edit", "P&references...", "", R::Always, "Change the program-wide preferences", ""},
    {cmd::kGlobalScale, "Edit", "Global &Scale...", "", R::Always, "Change the default scale of new graphs",
     ""},
    {cmd::kGlobalGrid, "Edit", "Global &Grid...", "", R::Always, "Change the default grid of new graphs", ""},
    {cmd::kViewToolbar, "View", "&Toolbar", "", R::Always, "Show or hide the toolbar", ""},
    {cmd::kViewStatusBar, "View", "&Status Bar", "", R::Always, "Show or hide the status bar", ""},
    {cmd::kLoad, "Stack", "&Load...", "", R::HasFile,
     "Load items on the stack from the current attached file", "Load"},
    {cmd::kDiscard, "Stack", "&Discard...", "", R::HasCurves, "Remove curves from the stack", "Discard"},
    {cmd::kRefresh, "Stack", "&Refresh from Disk", "Ctrl+R", R::HasCurves,
     "Read the curves again from their files", "Refresh"},
    {cmd::kUnits, "Stack", "&Units...", "Ctrl+U", R::HasCurves, "Change the display units of curves", ""},
    {cmd::kBaseQuantities, "Stack", "&Base Quantities...", "Ctrl+B", R::HasCurves,
     "Set the per-unit bases of curves", ""},
    {cmd::kVeskCalc, "Stack", "&Vesk Calc...", "Ctrl+M", R::HasCurves, "Calculate new curves from the stack",
     "Vesk Calc"},
    {cmd::kExpression, "Stack", "&Expression...", "Ctrl+E", R::Always,
     "Evaluate an expression of stack curves", "Expression"},
    {cmd::kNewGraph, "Graph", "&New Graph...", "Ctrl+G", R::HasCurves, "Show stack curves in a new graph",
     "New Graph"},
    {cmd::kReselect, "Graph", "&Re-select...", "", R::GraphActive, "Choose the curves of the active graph",
     ""},
    {cmd::kScale, "Graph", "&Scale...", "Ctrl+S", R::GraphActive, "Change the scale of the active graph", ""},
    {cmd::kAutoscale, "Graph", "&Autoscale", "", R::GraphActive, "Scale the active graph to its curves",
     "Autoscale"},
    {cmd::kZoomBack, "Graph", "Zoom &Back", "Backspace", R::CanZoomBack,
     "Return to the previous zoom of the active graph", "Zoom Back"},
    {cmd::kZoomForward, "Graph", "Zoom &Forward", "Shift+Backspace", R::CanZoomForward,
     "Go forward again to the zoom left by Zoom Back", "Zoom Forward"},
    {cmd::kGrid, "Graph", "&Grid...", "Ctrl+D", R::GraphActive, "Change the grid of the active graph", ""},
    {cmd::kEditChart, "Graph", "&Edit Chart Properties...", "", R::GraphActive,
     "Edit the chart properties of the active graph", "Edit Chart Properties"},
    {cmd::kText, "Graph", "&Text...", "Ctrl+T", R::GraphActive, "Change the texts of the active graph", ""},
    {cmd::kCrosshair, "Graph", "&Crosshair Mode", "Ctrl+H", R::GraphActive,
     "Read values off the active graph with a crosshair; Left/Right move a cursor one sample (Shift: ten), "
     "Home/End to the ends",
     "Crosshair"},
    {cmd::kTableSelect, "Table", "&Select...", "", R::HasCurves, "Show stack curves in a new table",
     "Table Select"},
    {cmd::kCascade, "Window", "&Cascade", "", R::HasChildren, "Arrange windows so they overlap", ""},
    {cmd::kTile, "Window", "&Tile", "", R::HasChildren, "Arrange windows as non-overlapping tiles", ""},
    {cmd::kArrangeIcons, "Window", "&Arrange Icons", "", R::HasChildren,
     "Arrange icons at the bottom of the window", ""},
    {cmd::kCloseAll, "Window", "C&lose All", "", R::Always, "Close every open graph and table", ""},
    {cmd::kHelpTopics, "Help", "&Help Topics", "F1", R::Always, "List Help topics", "Help Topics"},
    {cmd::kWebHome, "Help", "VESK &Home Page", "", R::Always, "Open the VESK home page", ""},
    {cmd::kWebFaq, "Help", "&Frequently Asked Questions", "", R::Always,
     "Open the frequently asked questions", ""},
    {cmd::kWebSoftware, "Help", "&Software Downloads", "", R::Always, "Open the software download page", ""},
    {cmd::kWebPqNetwork, "Help", "Power Quality &Network", "", R::Always,
     "Open the power quality network page", ""},
    {cmd::kWebPqMonitoring, "Help", "Power Quality &Monitoring", "", R::Always,
     "Open the power quality monitoring background", ""},
    {cmd::kWebTransients, "Help", "Power System &Transients", "", R::Always,
     "Open the power system transients page", ""},
    {cmd::kWebMakerHome, "Help", "&Project Home Page", "", R::Always, "Open the project's home page", ""},
    {cmd::kAbout, "Help", "&About Vesk...", "", R::Always,
     "Display program information, version number and copyright", ""},
    // Accelerator-only commands.
    {cmd::kCut, "", "Cu&t", "Ctrl+X;Shift+Del", R::ActiveView,
     "Cut the selection and put it on the Clipboard", ""},
    {cmd::kContextHelp, "", "Context Help", "Shift+F1", R::Always,
     "Display help for clicked on buttons, menus and windows", ""},
    {cmd::kNextPane, "", "Next Pane", "F6", R::ActiveView, "Switch to the next window pane", ""},
    {cmd::kPrevPane, "", "Previous Pane", "Shift+F6", R::ActiveView,
     "Switch back to the previous window pane", ""},
};

// Top-level menu titles in display order, with their mnemonic marks; the entries' menu field holds
// the same names without the '&', so "File" in an entry corresponds to "&File" here.
constexpr std::string_view kMenus[] = {"&File",  "&Edit",  "&View",   "&Stack",
                                       "&Graph", "&Table", "&Window", "&Help"};

// Toolbar buttons from left to right; cmd::kSeparator (0) splits the groups, and since no entry
// has id 0, FindCommand returns null for it.
constexpr unsigned kToolbar[] = {
    cmd::kOpen,        cmd::kPrint,       cmd::kExport,     cmd::kSeparator, cmd::kCopy,
    cmd::kSeparator,   cmd::kLoad,        cmd::kDiscard,    cmd::kRefresh,   cmd::kSeparator,
    cmd::kVeskCalc,    cmd::kExpression,  cmd::kSeparator,  cmd::kNewGraph,  cmd::kAutoscale,
    cmd::kZoomBack,    cmd::kZoomForward, cmd::kCrosshair,  cmd::kEditChart, cmd::kSeparator,
    cmd::kTableSelect, cmd::kSeparator,   cmd::kCalculator, cmd::kSeparator, cmd::kHelpTopics};

}  // namespace

// The span views a static array, so it stays valid for the whole run; the entries with an empty
// menu are accelerator-only and sit at the end.
std::span<const CommandInfo> Commands() {
  return kCommands;
}

// A linear search in table order, so the first entry with a matching id wins.
const CommandInfo* FindCommand(unsigned id) {
  for (const CommandInfo& c : kCommands)
    if (c.id == id) return &c;
  // Separator ids, recent-file ids and any other id missing from kCommands end up here.
  return nullptr;
}

std::span<const std::string_view> MenuTitles() {
  return kMenus;
}
std::span<const unsigned> ToolbarOrder() {
  return kToolbar;
}

// Splits the ';'-separated keys field into single shortcuts, so "Ctrl+C;Ctrl+Ins" gives {"Ctrl+C",
// "Ctrl+Ins"} and an empty field gives an empty vector. The pieces are not trimmed, and an empty
// piece between two ';' is kept.
std::vector<std::string> KeysOf(const CommandInfo& c) {
  std::vector<std::string> keys;
  std::string_view rest = c.keys;
  while (!rest.empty()) {
    // When there is no ';', substr(0, npos) takes the whole remainder as the last shortcut.
    std::size_t semi = rest.find(';');
    keys.emplace_back(rest.substr(0, semi));
    // After the last piece has been taken whole, the loop stops; a trailing ';' leaves rest empty,
    // which ends the loop without adding an empty piece.
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return keys;
}

// Uses the entry's tip when it is set, otherwise the menu text; for example, kPrintPreview has no
// tip and no keys, so "Print Pre&view" gives "Print Preview", while kZoomBack gives "Zoom Back
// (Backspace)".
std::string ToolTipOf(const CommandInfo& c) {
  std::string tip(c.tip);
  if (tip.empty()) {
    // Drops every '&', not only the mnemonic one, and trims dots only at the end, so "&Open..."
    // becomes "Open".
    for (char ch : c.text)
      if (ch != '&') tip += ch;
    while (!tip.empty() && tip.back() == '.') tip.pop_back();
  }
  const std::vector<std::string> keys = KeysOf(c);
  // Only the first shortcut is appended, so kCopy gives "Copy (Ctrl+C)" and Ctrl+Ins is left out.
  if (!keys.empty()) tip += " (" + keys.front() + ")";
  return tip;
}

// The string table takes precedence over the entry's status text, and only the part of it before
// the first '\n' is used.
std::string StatusTextOf(unsigned id) {
  std::string_view s = LoadString(id);
  // With no newline in the string, find returns npos and the whole string is used.
  if (!s.empty()) return std::string(s.substr(0, s.find('\n')));
  const CommandInfo* c = FindCommand(id);
  if (c) return std::string(c->status);
  // Recent-file ids have no entries in kCommands, so they share one fixed text unless the string
  // table has a text of its own for them.
  if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) return "Open this document";
  // Unknown ids, the separator among them, get an empty text.
  return {};
}

// The idle message comes from the string table, or a fixed English text is used when the table has
// none.
std::string IdleStatusText() {
  std::string_view s = LoadString(57345);
  return s.empty() ? std::string("For Help, press F1") : std::string(s);
}

bool IsCommandEnabled(unsigned id, const CommandState& s) {
  // Recent ids are answered before the table lookup: the id at offset n is enabled only while more
  // than n recent files exist. For example, with recentCount 3, kRecentFirst to kRecentFirst+2 are
  // enabled and kRecentFirst+3 is not.
  if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) return int(id - cmd::kRecentFirst) < s.recentCount;
  const CommandInfo* c = FindCommand(id);
  // Ids that are not in the table, such as the separator, are always disabled.
  if (!c) return false;
  switch (c->rule) {
    case R::Always:
      return true;
    case R::HasFile:
      return s.hasFile;
    case R::HasCurves:
      return s.hasCurves;
    case R::GraphActive:
      return s.graphActive;
    case R::GraphOrTableActive:
      return s.graphActive || s.tableActive;
    // ActiveView gives the same answer as GraphOrTableActive: any active graph or table counts.
    case R::ActiveView:
      return s.graphActive || s.tableActive;
    case R::HasChildren:
      return s.hasChildren;
    // HasRecent applies only to table entries; the recent ids themselves were already answered
    // above.
    case R::HasRecent:
      return s.recentCount > 0;
    // Zoom history counts only while a graph is active, so canZoomBack has no effect while a table
    // is active.
    case R::CanZoomBack:
      return s.graphActive && s.canZoomBack;
    case R::CanZoomForward:
      return s.graphActive && s.canZoomForward;
  }
  // Reached only when rule holds a value outside the enumerators, because the switch returns for
  // each listed one.
  return false;
}

// When both flags are passed, graph wins: graph=true and table=true leave tableActive false, which
// keeps the two flags exclusive.
void SetActiveChildKind(CommandState& state, bool graph, bool table) {
  state.graphActive = graph;
  state.tableActive = graph ? false : table;
}

}  // namespace vesk
