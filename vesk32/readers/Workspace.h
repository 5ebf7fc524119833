#pragma once
// What the main frame owns for reading files, without a window: the stack, the file-type
// table, the current reader, the current folder and title, and the frame-level operations
// (open by path or by the chosen type, load the current file, refresh from disk). The viewer's
// frame owns one and fills in the hooks; the command line and the tests use it as it is.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/readers/DataFile.h"
#include "vesk32/readers/FileTypeTable.h"
#include "vesk32/readers/LoadDialogModel.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {

class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  CurveStack& stack() { return stack_; }
  const FileTypeTable& fileTypes() const { return table_; }
  DataFile* current() const { return current_.get(); }

  // --- hooks the frame fills in ---------------------------------------------------------------
  // Shows a load dialog; true on OK (the model then holds the user's choice). Unset: every row
  // that does not conflict is chosen and the dialog's defaults are taken (batch loading).
  std::function<bool(LoadDialogModel&)> loadDialog;
  // Redraws the documents showing any of the curves; returns how many documents were redrawn.
  std::function<int(const RefreshedCurves&)> redrawDocuments;
  // Opens a file in the file viewer / runs a macro file.
  std::function<void(const std::string&)> viewAsText;
  std::function<void(const std::string&)> runMacro;

  SettingsMap settings;                  // "General/FILTER", "General/SUBTYPE", "General/PATH"
  std::string currentDirectory;          // with a trailing separator once a file was opened
  std::string titleName;                 // base name and extension of the current file
  std::vector<std::string> recentFiles;  // most recent first
  // The preferences' base frequency in hertz (the fundamental of harmonic simulation results
  // unless the user gives one); the frame keeps it up to date.
  double baseFrequency = 60.0;

  // --- frame-level operations ---------------------------------------------------------------
  // Opens `path` choosing the type by its extension, or by its content where that contradicts
  // the extension (CreateReader). An unreadable file shows "File Not Found" or "No Access
  // Permission" (text: the path), a folder or device "Not a File" (the path and what it is). The status goes
  // back to the caller, which reports it (ReportOpenStatus, with lastOpen().note). The previous reader stays
  // current on failure.
  DataFile* OpenPath(const std::string& path, int* status);
  // The rest of File/Open once the user chose `path` with the filter entry `filterIndex`; the
  // content is looked at as by OpenPath, with the chosen type in place of the extension's.
  DataFile* OpenChosen(const std::string& path, std::size_t filterIndex);
  // The initial filter entry of the file dialog (the last type chosen).
  std::size_t InitialFilterIndex() const;
  // The open dialog's rows: row 0 "All supported files" (the extension, then the content decide,
  // as for OpenPath), row k the filter entry k-1. The dialog starts on row 0, or on the last type
  // chosen when "Settings/OpenOnLastType" is 1.
  std::size_t InitialDialogRow() const;
  // File/Open once the user chose `path` on dialog row `row`. The file's folder is remembered
  // whatever the outcome, so the dialog reopens where the user was.
  DataFile* OpenFromDialog(const std::string& path, std::size_t row);
  // What the last OpenPath or OpenChosen decided about the file's format, and why.
  const FormatDecision& lastOpen() const { return lastOpen_; }
  // Shows the message of a failed status (nothing for 0), with the decision's note.
  static void ReportOpenStatus(int status, const std::string& path, std::string_view note = {});

  // Stack/Load: the current reader's load (message 2057 without one). Returns curves added.
  int LoadCurrent();
  // The macro "load": the named quantities of the current reader without a dialog (nothing
  // without one); a refused name is reported once. Returns curves added.
  int LoadNamed(std::string_view names);
  // Stack/Refresh from Disk. Returns the number of curves re-read.
  int RefreshFromDisk();

  // Edit/Paste: reads `text` (PELSA CSV or plain columns) into curves on the stack through a
  // new current reader named "Clipboard", which keeps the text (Stack/Load reads it again).
  // `listed` gets the curves of the text, those already on the stack included; `byNameLetter`
  // how to graph them (PastableDataFile::GraphsByNameLetter). False when the text is neither:
  // the current reader then stays and the stack is as it was.
  bool PasteText(std::string text, std::vector<StackObject*>& listed, bool* byNameLetter = nullptr);

  // Runs the load dialog hook (or the batch default) on `dialog`.
  bool RunLoadDialog(LoadDialogModel& dialog);

 private:
  void MakeCurrent(std::unique_ptr<DataFile> reader, const std::string& path);
  DataFile* AdoptOpened(std::unique_ptr<DataFile> reader, int status, const std::string& path);
  void AddRecent(const std::string& path);
  // Opens `path` in the file viewer when the last decision fell back to text; true if it did.
  bool ShowIfText(int status, const std::string& path);

  FileTypeTable table_;
  CurveStack stack_;
  // Shared: a load keeps its reader alive when a new file becomes current during its dialog.
  std::shared_ptr<DataFile> current_;
  FormatDecision lastOpen_;
};

}  // namespace vesk
