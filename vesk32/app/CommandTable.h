#pragma once
// The viewer's commands as data: ids, menu texts, accelerators, status texts, the toolbar order
// and the rule that decides whether a command can be chosen. The Qt frame builds its menus, its
// toolbar and its shortcuts from this table and asks IsCommandEnabled for every item.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Command ids (menu, toolbar and accelerator ids of the viewer).
namespace cmd {
inline constexpr unsigned kPasteVantro = 520;
inline constexpr unsigned kCalculator = 32773;
inline constexpr unsigned kPreferences = 32774;
inline constexpr unsigned kLoad = 32775;
inline constexpr unsigned kDiscard = 32776;
inline constexpr unsigned kVeskCalc = 32777;
inline constexpr unsigned kNewGraph = 32778;
inline constexpr unsigned kAutoscale = 32779;
inline constexpr unsigned kCrosshair = 32781;
inline constexpr unsigned kTableSelect = 32783;
inline constexpr unsigned kCloseAll = 32784;
inline constexpr unsigned kUnits = 32786;
inline constexpr unsigned kBaseQuantities = 32787;
inline constexpr unsigned kExport = 32788;
inline constexpr unsigned kBuildSos = 32789;
inline constexpr unsigned kReselect = 32790;
inline constexpr unsigned kScale = 32791;
inline constexpr unsigned kText = 32792;
inline constexpr unsigned kGrid = 32793;
inline constexpr unsigned kWebHome = 32796;
inline constexpr unsigned kWebMakerHome = 32798;
inline constexpr unsigned kWebPqMonitoring = 32799;
inline constexpr unsigned kGlobalScale = 32802;
inline constexpr unsigned kGlobalGrid = 32803;
inline constexpr unsigned kExpression = 32804;
inline constexpr unsigned kWebFaq = 32805;
inline constexpr unsigned kWebSoftware = 32806;
inline constexpr unsigned kWebPqNetwork = 32807;
inline constexpr unsigned kWebTransients = 32808;
inline constexpr unsigned kRefresh = 32809;
inline constexpr unsigned kAssociations = 32810;
inline constexpr unsigned kEditChart = 32840;
inline constexpr unsigned kZoomBack = 32870;
inline constexpr unsigned kZoomForward = 32871;
inline constexpr unsigned kOpen = 57601;
inline constexpr unsigned kPrintSetup = 57606;
inline constexpr unsigned kPrint = 57607;
inline constexpr unsigned kPrintPreview = 57609;
inline constexpr unsigned kRecentFirst = 57616;  // one id per recent entry, up to 57631
inline constexpr unsigned kRecentLast = 57631;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kArrangeIcons = 57649;
inline constexpr unsigned kCascade = 57650;
inline constexpr unsigned kTile = 57651;
inline constexpr unsigned kAbout = 57664;
inline constexpr unsigned kExit = 57665;
inline constexpr unsigned kHelpTopics = 57667;
inline constexpr unsigned kContextHelp = 57669;
inline constexpr unsigned kNextPane = 57680;
inline constexpr unsigned kPrevPane = 57681;
inline constexpr unsigned kViewToolbar = 59392;
inline constexpr unsigned kViewStatusBar = 59393;
inline constexpr unsigned kSeparator = 0;  // in the toolbar order
}  // namespace cmd

// What decides whether a command can be chosen.
enum class EnableRule {
  Always,
  HasFile,               // a current reader exists
  HasCurves,             // the stack is not empty
  GraphActive,           // the active child window shows a graph
  GraphOrTableActive,    // it shows a graph or a table
  ActiveView,            // a child window is active and can do it (print, copy)
  HasChildren,           // at least one child window is open (window arrangement)
  HasRecent,             // the recent entry exists
  CanZoomBack,           // the active graph has an earlier zoom to return to
  CanZoomForward,        // the active graph has a later zoom (after Zoom Back)
};

// The program state the rules look at. graphActive and tableActive exclude each other.
struct CommandState {
  bool hasFile = false;
  bool hasCurves = false;
  bool graphActive = false;
  bool tableActive = false;
  bool hasChildren = false;
  int recentCount = 0;
  bool canZoomBack = false;  // of the active graph
  bool canZoomForward = false;
};

struct CommandInfo {
  unsigned id;
  std::string_view menu;  // top-level menu ("File", "Edit", ...), empty for accelerator-only ids
  std::string_view text;  // menu text with '&' before the mnemonic
  std::string_view keys;  // shortcuts in portable form, several separated by ';' ("Ctrl+C;Ctrl+Ins")
  EnableRule rule;
  std::string_view status;  // the fly-by status text (first line of the command's string)
  std::string_view tip;     // tool tip of a toolbar button
};

// Every command, in menu order within each menu.
std::span<const CommandInfo> Commands();
// The command with this id, or null.
const CommandInfo* FindCommand(unsigned id);
// The top-level menus in order.
std::span<const std::string_view> MenuTitles();
// Toolbar buttons in order; cmd::kSeparator marks a separator.
std::span<const unsigned> ToolbarOrder();
// The shortcuts of a command, split.
std::vector<std::string> KeysOf(const CommandInfo& c);
// The tool tip of a command with its first shortcut, "Zoom Back (Backspace)": the tip, or else
// the menu text without its mnemonic mark and dots.
std::string ToolTipOf(const CommandInfo& c);
// The status text of a command: the first line of its string in the string table when the table
// has one, else the table's own text.
std::string StatusTextOf(unsigned id);
// The idle status message.
std::string IdleStatusText();

// Whether the command `id` can be chosen in `state`. Unknown ids are disabled.
bool IsCommandEnabled(unsigned id, const CommandState& state);

// Marks the active child window as a graph or a table (the two exclude each other) or neither.
void SetActiveChildKind(CommandState& state, bool graph, bool table);

}  // namespace vesk
