#pragma once
// The viewer's main window: a multi-document area with the menus, toolbar, status bar and
// shortcuts of the command table, the command states, the recent-file list, macro files and the
// commands of the shell itself. Work on curves goes to the ViewerBackend.
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>

#include "vesk32/app/CommandTable.h"
#include "vesk32/app/MacroFile.h"
#include "vesk32/app/RecentFileList.h"
#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/ViewerBackend.h"
#include "vesk32/app/ui/QtMessenger.h"

class QAction;
class QMenu;

namespace vesk {

class CShellRequestDispatcher;
class CStackPanel;

class CMainFrame : public QMainWindow, private MacroHost {
  Q_OBJECT
 public:
  // `settings` must outlive the frame. A null backend means the workspace of the readers.
  CMainFrame(SettingsStore& settings, std::unique_ptr<ViewerBackend> backend, QWidget* parent = nullptr);
  ~CMainFrame() override;

  ViewerBackend& backend() { return *backend_; }
  QtMessenger& messenger() { return messenger_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QAction* action(unsigned id) const;
  const CommandState& commandState() const { return state_; }
  const RecentFileList& recentFiles() const { return recent_; }
  const QString& dataFolder() const { return dataFolder_; }
  // Files handed over by other copies; commands, dialogs and long work keep them waiting.
  CShellRequestDispatcher& shellRequests() { return *shellRequests_; }

  // Runs a command as the menu would (disabled commands do nothing). True when it was enabled.
  bool RunCommand(unsigned id);
  // Recomputes hasFile/hasCurves/graphActive/tableActive and enables the actions. Invokable: a
  // child window's notify signal of canZoomBack/canZoomForward is connected to it by name.
  Q_INVOKABLE void UpdateCommandStates();
  // Views call this when their child window becomes active (graph and table exclude each other).
  void SetActiveChildKind(bool graph, bool table);

  // A file from the command line or a checked shell-open request: a macro runs, a data file
  // opens with the after-open steps (its failure is reported). True when it opened.
  bool OpenDocument(const QString& path);
  bool OpenFromCommandLine(const QString& path);
  // A shell-open request arrived: show the window, restore it, bring it to the front.
  void ComeToFront();
  // Runs a macro file.
  bool RunMacro(const QString& path);
  // The About box (window-modal; returns at once).
  QDialog* ShowAbout();

  // The window's size, position, state and dock layout of the last session (before the first
  // show), or the default size; saved again when the window closes.
  void RestoreWindowLayout();
  void SaveWindowLayout();
  // Window > Tile / Cascade: every child window inside the workspace.
  void ArrangeChildren(bool tile);

  // Files dropped on the window: each is queued as a shell-open request and opens in turn.
  // Returns how many were queued; what was refused is said in the status bar.
  int OpenDroppedFiles(const QList<QUrl>& urls);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolbar();
  void BuildStatusBar();
  void FollowZoomHistoryOf(QWidget* child);
  void RebuildRecentMenu();
  // The Window menu's list of open windows (checked: the active one).
  void RebuildWindowList();
  // A child window shown for the first time: the first fills the workspace, later ones stay in it.
  void PlaceNewChild(QMdiSubWindow* sub);
  // The hint shown over an empty workspace: open, drop, recent files.
  void UpdateEmptyHint();
  void PlaceEmptyHint();
  // Dialogs of this window open centred on it, inside its screen.
  void CentreDialog(QWidget* dialog);
  void AfterOpen();
  void SetFileTitle();
  void OnOpen();
  void OnLoad();
  void OnPaste();
  void OnCalculator();
  void OnWebPage(unsigned id);
  void OnPrintSetup();
  void OnCloseAll();
  void OpenRecent(std::size_t index);
  void QuickGraph(int layout, bool byQuantity);

  // MacroHost
  bool OpenPath(const std::string& path) override;
  bool HasFile() const override;
  void LoadNamed(const std::string& names) override;
  std::size_t CurveCount() const override;
  void QuickGraphAll(int layout) override;
  void AfterMacroOpen() override;
  void MacroFinished(const std::string& macroPath) override;

  SettingsStore& settings_;
  std::unique_ptr<ViewerBackend> backend_;
  CStackPanel* stackPanel_ = nullptr;                       // owned by the window; deleted before the backend
  std::unique_ptr<CShellRequestDispatcher> shellRequests_;  // outlives the messenger, which uses it
  QtMessenger messenger_;
  ScopedMessenger messengerInstalled_;
  CommandState state_;
  RecentFileList recent_;
  QString dataFolder_;
  QMdiArea* mdi_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QAction* recentSeparator_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::vector<QAction*> windowActions_;
  QLabel* emptyHint_ = nullptr;
  bool fillingWorkspace_ = false;  // the first windows of an empty workspace are being opened
  std::map<unsigned, QAction*> actions_;
  std::vector<QAction*> recentActions_;
  QLabel* messagePane_ = nullptr;
};

}  // namespace vesk
