#pragma once
// What the main frame needs from the readers, the stack, the calculator and the graphs. The
// frame owns one backend; until those parts are plugged in, UnavailableViewerBackend stands in
// and says plainly that the action is not available.
#include <cstddef>
#include <string>
#include <vector>

#include "vesk32/app/QuickGraphPlan.h"

namespace vesk {

class ViewerBackend {
 public:
  virtual ~ViewerBackend() = default;

  // --- files ---------------------------------------------------------------------------------
  // Opens `path` by its extension as the current file. 0 on success, else a status that
  // ReportOpenFailure explains; the previous current file stays on failure.
  virtual int OpenPath(const std::string& path) = 0;
  virtual void ReportOpenFailure(int status, const std::string& path) = 0;
  // File/Open with the file-type dialog; true when a new file became current. Sets
  // `*macroPath` instead when the user chose a macro file (the frame runs it).
  virtual bool OpenWithDialog(const std::string& startFolder, std::string* macroPath) = 0;
  virtual bool HasFile() const = 0;
  virtual std::string FilePath() const = 0;   // the current reader's path ("" when it has none)
  virtual std::string FileTitle() const = 0;  // shown after "VESK - "
  // What the content of the last file opened said when it overruled its name (or "").
  virtual std::string OpenNote() const { return {}; }

  // --- stack ---------------------------------------------------------------------------------
  virtual std::size_t CurveCount() const = 0;
  virtual std::vector<std::string> CurveName2s() const = 0;  // second name part, stack order
  // Stack/Load of the current file (clears the duplicate warning first).
  virtual void LoadCurrent() = 0;
  // Loads the named quantities without a dialog (clears the duplicate warning first).
  virtual void LoadNamed(const std::string& names) = 0;
  // Edit/Paste: replaces the current reader by one reading `text` ("Clipboard") and loads it;
  // false when the text cannot be parsed (the current reader then stays). `graphs` gets the
  // graphs of the curves the text holds (stack indices; those a second paste found on the stack
  // count too): voltages and currents apart by name for a recorder's export, as after a load
  // for other text.
  virtual bool PasteCsvText(const std::string& text, std::vector<GraphRequest>& graphs) = 0;

  // --- graphs --------------------------------------------------------------------------------
  // Opens a graph of the given stack curves (indices in stack order) with the layout.
  virtual void OpenGraph(const GraphRequest& graph) = 0;

  // --- everything else -------------------------------------------------------------------------
  // Runs a command the frame does not handle itself (dialogs of the stack, calculator, graphs,
  // tables, export, preferences). False when the command is not available.
  virtual bool RunCommand(unsigned id) = 0;
};

// The stand-in while the readers and graphs are not plugged in.
class UnavailableViewerBackend : public ViewerBackend {
 public:
  static constexpr int kNotAvailable = 1000;
  int OpenPath(const std::string&) override { return kNotAvailable; }
  void ReportOpenFailure(int status, const std::string& path) override;
  bool OpenWithDialog(const std::string&, std::string*) override;
  bool HasFile() const override { return false; }
  std::string FilePath() const override { return {}; }
  std::string FileTitle() const override { return {}; }
  std::size_t CurveCount() const override { return 0; }
  std::vector<std::string> CurveName2s() const override { return {}; }
  void LoadCurrent() override {}
  void LoadNamed(const std::string&) override {}
  bool PasteCsvText(const std::string&, std::vector<GraphRequest>&) override { return false; }
  void OpenGraph(const GraphRequest&) override {}
  bool RunCommand(unsigned id) override;
};

// The message for a command or file the stand-in cannot handle.
std::string NotAvailableText(std::string_view what);

}  // namespace vesk
