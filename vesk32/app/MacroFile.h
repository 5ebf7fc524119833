#pragma once
// Macro files (.tm): small scripts that open data files, load named quantities and make
// graphs without dialogs. One command per line:
//   open PATH                  open a data file (no load dialog)
//   load NAMES                 load the named quantities from the current file
//   loadfiles PATTERN NAMES    open every file matching PATTERN (wild cards) and load NAMES
//   quickgraph(all, N)         graph every curve on the stack with layout N
// Lines of any other kind are skipped. Lines have no length limit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// What a macro makes happen; the main frame implements it over the reader and the graphs.
class MacroHost {
 public:
  virtual ~MacroHost() = default;
  // Opens `path` by its extension as the current file; false (after telling the user) on failure.
  virtual bool OpenPath(const std::string& path) = 0;
  virtual bool HasFile() const = 0;
  // Clears the stack's duplicate warning and loads `names` from the current file without a dialog.
  virtual void LoadNamed(const std::string& names) = 0;
  virtual std::size_t CurveCount() const = 0;
  // Graphs every curve on the stack, in stack order, with `layout`.
  virtual void QuickGraphAll(int layout) = 0;
  // After an open (or the last file of loadfiles): remember the file's folder, set the title.
  virtual void AfterMacroOpen() = 0;
  // At the end of every macro, also one that could not be read: recompute the command states and
  // put the macro on the recent-file list.
  virtual void MacroFinished(const std::string& macroPath) = 0;
  // The files a loadfiles pattern names; by default ExpandFilePattern.
  virtual std::vector<std::string> ExpandPattern(const std::string& pattern);
};

// One macro line, as understood.
struct MacroCommand {
  enum class Kind { None, Open, Load, LoadFiles, QuickGraph };
  Kind kind = Kind::None;
  std::string path;     // Open: the file; LoadFiles: the pattern
  std::string names;    // Load, LoadFiles: the rest of the line
  int layout = 0;       // QuickGraph
};

// Parses one line (without its line end). Lines that are no command give Kind::None.
MacroCommand ParseMacroLine(std::string_view line);

// Runs the macro text line by line; `macroPath` goes to MacroFinished.
void RunMacroText(std::string_view text, MacroHost& host, const std::string& macroPath);
// Reads and runs the macro file; false when it cannot be read (MacroFinished is still called).
bool RunMacroFile(const std::string& macroPath, MacroHost& host);

// The regular files matching `pattern`, whose last part may hold the wild cards * ? and [...];
// sorted by name. A pattern without wild cards gives itself when that file exists.
std::vector<std::string> ExpandFilePattern(const std::string& pattern);

}  // namespace vesk
