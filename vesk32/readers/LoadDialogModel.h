#pragma once
// What a reader's load dialog shows and decides, without a window: the quantity lists with
// conflict greying and "All"/"None", the information fields, the header text and the point
// range with its checks and messages. The Qt dialogs copy these values into widgets and back;
// the command line fills the selection itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class CurveStack;

// The names a curve of a quantity would get (StackObject::SetNames).
struct CurveNames {
  std::string name1, name2, name3, name4, source, typeLabel;
  std::string FullName() const;
};

struct LoadRow {
  std::string text;       // as listed
  CurveNames names;       // of the curve it would make
  std::uint32_t key = 0;  // the reader's own index of the quantity
  bool conflict = false;  // a curve of that full name is on the stack already
  bool selected = false;
  // Not empty for a row that may be listed but not loaded (a recorder's RMS entry, whose values
  // load through another row): selecting it alone beeps, shows this text and leaves it clear.
  // "All" selects it with the rest; OK then shows the text once and loads the others.
  std::string refusal;
};

struct LoadList {
  int controlId = 1009;
  std::string title;
  int allButtonId = -1, noneButtonId = -1;  // -1: the list has no buttons of its own
  std::string noneButtonText = "None";      // "Base" where the button keeps the first row
  std::vector<LoadRow> rows;
  // False for a list of choices that make no curve of their own (the source groups of a
  // harmonic simulation): its rows are never greyed and never matched by quantity names.
  bool quantities = true;
  // The rows are columns laid out with blanks (a recorder's event table): shown in a fixed-pitch
  // font so that they line up.
  bool fixedPitch = false;

  // An empty list with its control, title and own buttons.
  static LoadList Of(int controlId, std::string title, int allButtonId = -1, int noneButtonId = -1);

  // Selecting a conflicting row beeps and leaves it unselected (when greying is on); so does a
  // refused row, which also shows its refusal. Returns whether the row is selected afterwards.
  bool Select(std::size_t row, bool on, bool greyConflicts = true);
  void SelectAll(bool greyConflicts = true);
  void SelectNone();
  // The list's own second button: "None" clears the list, "Base" leaves only the first row.
  void PressNoneButton();
  std::vector<std::size_t> SelectedRows() const;
};

// The range of time points (records) to load, numbered from 0.
struct PointRangeModel {
  double maxTime = 0.0;
  double timeStep = 0.0;
  std::uint64_t total = 0;  // N
  std::int64_t start = 0;
  std::int64_t end = 0;

  std::string MaxTimeText() const;                 // "%.3g"
  std::string TotalText() const;                   // decimal
  std::string TimeText(std::int64_t point) const;  // point x time step, "%.3g"
  // The message OK shows, or nothing when the range is accepted.
  std::optional<std::string> Check() const;
  std::uint64_t PointCount() const { return std::uint64_t(end - start + 1); }
};

// How the source groups chosen in a harmonic simulation's dialog make curves.
enum class SourceMode {
  Individual = 0,  // "Load Individual": one curve per group
  Sum = 1,         // "Load SUM": the complex values of the groups added
  Rss = 2,         // "Load RSS": the root of the summed squared magnitudes
};

// The fundamental component a harmonic simulation's curves carry.
struct FundamentalChoice {
  bool replace = false;       // "Replace Calculated" (else "Use Calculated")
  double magnitude = 1.0;     // "Mag:"
  double angleDegrees = 0.0;  // "Ang:"
  double frequency = 60.0;    // "At Freq:" in hertz; dialogs start at the base frequency
  // The message OK shows when `replace` is chosen and a value is out of range (magnitude, then
  // angle, then frequency), or nothing.
  std::optional<std::string> Check() const;
};

// The part of a harmonic simulation's load dialog beside its three lists (voltages, currents,
// source groups; the groups are the list at `groupList`).
struct HarmonicOptions {
  std::size_t groupList = 2;
  SourceMode mode = SourceMode::Individual;
  FundamentalChoice fundamental;
  bool hasSolutionBox = false;    // the "&Harmonic Mode Solution" check box is shown
  bool harmonicSolution = false;  // checked: spectra ("SPEC"); unchecked: scans ("SCAN")
  // The words of the dialog, which differ between the readers ('&' marks a mnemonic): the three
  // source modes in SourceMode order, a label above the fundamental edits (none when empty) and
  // the frequency edit's label.
  std::array<std::string, 3> modeTexts{"Load Individual", "Load SUM", "Load RSS"};
  std::string specifyLabel;
  std::string frequencyLabel = "At Freq:";
};

struct InfoField {
  int controlId = 0;
  std::string label;
  std::string value;
};

struct LoadDialogModel {
  int templateId = 0;
  std::string title;
  bool greyConflicts = true;
  bool okNeedsSelection = false;  // OK enabled only while a row is selected
  std::string headerText;         // COMTRADE header file
  std::vector<InfoField> info;
  std::vector<LoadList> lists;
  std::optional<PointRangeModel> range;
  std::optional<HarmonicOptions> harmonic;
  // False for a reader that loads every quantity it lists (all rows selected) without asking: the
  // viewer shows no window; the command line and named loads may still narrow the rows.
  bool showWindow = true;
  // The spectra it makes show harmonic order over the preferences' base frequency (a recorder's
  // harmonic captures); the command line's --base-frequency sets it.
  bool spectraAtBaseFrequency = false;

  // Marks every row whose full name is on the stack (only when greying is on).
  void MarkConflicts(const CurveStack& stack);
  // "&All" / "&None": every list. For a harmonic dialog whose group list's second button is
  // "Base", "&None" then selects the first group.
  void SelectAll();
  void SelectNone();
  std::size_t SelectedCount() const;
  // OK: checks the point range and the fundamental values; on a failure shows its message
  // (exclamation icon) and returns false, leaving the values as they are. Selected refused rows
  // show their refusal once (the first one's text) and do not stop OK.
  bool Accept() const;
  // The source-group rows chosen (a harmonic dialog): the selected ones, or the first group when
  // none is selected. Empty for other dialogs.
  std::vector<std::size_t> ChosenGroups() const;
  // Selects the rows a quantity name stands for: the rows whose listed text, full name, first
  // name part or first and second parts joined by '-' ("BUS1-BUS2") equal it, or, when there
  // are none, the rows whose second name part does (a channel's own name, "Va"). Conflicting
  // and refused rows stay unselected. Returns whether any row matched.
  bool SelectNamed(std::string_view name);
  // Selected rows of the quantity lists that neither conflict nor are refused, list by list.
  std::vector<const LoadRow*> Chosen() const;
};

// The quoted full-name text of a curve from its seven name parts.
std::string FullNameOf(const CurveNames& n);

}  // namespace vesk
