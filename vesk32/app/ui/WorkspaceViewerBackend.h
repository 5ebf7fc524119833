#pragma once
// The frame's real backend: the readers, the stack and the current file of one Workspace, the
// file dialog built from the file-type table, the load dialogs and the file viewer. Commands it
// does not handle itself go to the stack-dialog and graph commands (ViewerCommands.h).
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/ViewerBackend.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/CurveDocumentHost.h"

class QWidget;
class QMdiArea;

namespace vesk {

// What the open dialog is given and what the user chose.
struct OpenFileChoice {
  QString folder;       // where the dialog starts
  QStringList filters;  // "Description (patterns)": "All supported files", then one per filter entry
  int initialFilter = 0;
  QString path;    // out: the chosen file
  int filter = 0;  // out: the chosen row of `filters` (0: all supported files)
};

class WorkspaceViewerBackend : public ViewerBackend {
 public:
  // Status of OpenPath when the workspace has already told the user why nothing opened.
  static constexpr int kAlreadyReported = -1;

  WorkspaceViewerBackend();
  ~WorkspaceViewerBackend() override;

  // The frame calls this once its window exists; `settings` must outlive the backend.
  void Attach(QWidget* frame, QMdiArea* documents, SettingsStore* settings);

  Workspace& workspace() { return ws_; }
  ViewerContext& context() { return context_; }

  // Replaceable in tests: shows the open dialog; false on Cancel.
  std::function<bool(OpenFileChoice&)> chooseFile;

  // ViewerBackend
  int OpenPath(const std::string& path) override;
  void ReportOpenFailure(int status, const std::string& path) override;
  bool OpenWithDialog(const std::string& startFolder, std::string* macroPath) override;
  bool HasFile() const override { return ws_.current() != nullptr; }
  std::string FilePath() const override;
  std::string FileTitle() const override { return ws_.titleName; }
  std::string OpenNote() const override;
  std::size_t CurveCount() const override;
  std::vector<std::string> CurveName2s() const override;
  void LoadCurrent() override;
  void LoadNamed(const std::string& names) override;
  bool PasteCsvText(const std::string& text, std::vector<GraphRequest>& graphs) override;
  void OpenGraph(const GraphRequest& graph) override;
  bool RunCommand(unsigned id) override;

  // The filter strings of the open dialog: "All supported files", then one per entry of the
  // file-type table (Workspace::OpenFromDialog's rows).
  static QStringList DialogFilters(const FileTypeTable& table);
  // Graphs the curves a load added (stack positions from `first` on), voltages and currents
  // apart; the windows opened.
  int GraphLoadedCurves(std::size_t first);
  // Opens `path` in a file viewer window; returns it (null without a document area).
  QWidget* ViewAsText(const std::string& path);

 private:
  // Closes the graph windows that show a curve before the stack deletes it.
  class DocumentCloser : public CurveDocumentHost {
   public:
    explicit DocumentCloser(ViewerContext& context) : context_(context) {}
    void CloseDocumentsUsing(const StackObject& curve) override;

   private:
    ViewerContext& context_;
  };

  // The workspace's copy of what the readers need from the preferences (the base frequency).
  void SyncPreferences();
  void PullSettings();
  void PushSettings();
  int RedrawDocuments(const RefreshedCurves& curves);

  Workspace ws_;
  ViewerContext context_;
  DocumentCloser documentCloser_{context_};
  SettingsStore* settings_ = nullptr;
  std::string* pendingMacro_ = nullptr;  // set while File/Open runs
  bool readingCursor_ = false;           // a load dialog was accepted: wait cursor until reading ends
};

// The default open dialog (a Qt file dialog with the type list).
bool RunOpenFileDialog(QWidget* parent, OpenFileChoice& choice);

}  // namespace vesk
