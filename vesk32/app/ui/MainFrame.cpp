#include "vesk32/app/ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

#include "base/StringTable.h"
#include "vesk32/app/CommandLine.h"
#include "vesk32/app/DataFolder.h"
#include "vesk32/app/DesktopIntegration.h"
#include "vesk32/app/FileAssociations.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/SystemInfo.h"
#include "vesk32/app/ui/AboutDlg.h"
#include "vesk32/app/ui/FileAssocDlg.h"
#include "vesk32/app/ui/ShellRequestDispatcher.h"
#include "vesk32/app/ui/StackPanel.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"

namespace vesk {
namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr std::string_view kBadClipboard =
    "Bad clipboard format. Cannot paste to stack.  Try exporting to CSV in other app and then opening in "
    "VESK.";

QIcon ToolbarIcon(unsigned id, QStyle* style) {
  switch (id) {
    case cmd::kOpen:
      return style->standardIcon(QStyle::SP_DialogOpenButton);
    case cmd::kPrint:
      return QIcon::fromTheme(QStringLiteral("document-print"));
    case cmd::kExport:
      return style->standardIcon(QStyle::SP_DialogSaveButton);
    case cmd::kCopy:
      return QIcon::fromTheme(QStringLiteral("edit-copy"));
    case cmd::kLoad:
      return style->standardIcon(QStyle::SP_ArrowDown);
    case cmd::kDiscard:
      return style->standardIcon(QStyle::SP_TrashIcon);
    case cmd::kRefresh:
      return style->standardIcon(QStyle::SP_BrowserReload);
    case cmd::kHelpTopics:
      return style->standardIcon(QStyle::SP_DialogHelpButton);
    case cmd::kZoomBack:
      return style->standardIcon(QStyle::SP_ArrowBack);
    case cmd::kZoomForward:
      return style->standardIcon(QStyle::SP_ArrowForward);
    default:
      return {};
  }
}

}  // namespace

CMainFrame::CMainFrame(SettingsStore& settings, std::unique_ptr<ViewerBackend> backend, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      backend_(backend ? std::move(backend) : std::make_unique<WorkspaceViewerBackend>()),
      shellRequests_(std::make_unique<CShellRequestDispatcher>(
          [this](const QString& path) {
            ComeToFront();
            OpenDocument(path);
          },
          [this] { ComeToFront(); })),
      messenger_(this),
      messengerInstalled_(messenger_) {
  // A message box or a progress dialog runs an event loop: a handed-over file waits for its end.
  messenger_.SetBusyHooks([this] { shellRequests_->Enter(); }, [this] { shellRequests_->Leave(); });
  setObjectName(QStringLiteral("VESKMdiFrame"));
  setWindowTitle(Q(LoadString(kIdsShortName)));
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  setAcceptDrops(true);  // files dropped anywhere on the window open
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // A child window says what it shows through its "veskKind" property ("graph", "table").
    QString kind = w && w->widget() ? w->widget()->property("veskKind").toString() : QString();
    if (w) FollowZoomHistoryOf(w->widget());
    SetActiveChildKind(kind == QLatin1String("graph"), kind == QLatin1String("table"));
  });

  if (auto* real = dynamic_cast<WorkspaceViewerBackend*>(backend_.get())) {
    real->Attach(this, mdi_, &settings_);
    // The stack's curves, always in sight beside the documents.
    auto* panel = new CStackPanel(real->context(), this);
    addDockWidget(Qt::LeftDockWidgetArea, panel);
    resizeDocks({panel}, {panel->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 42}, Qt::Horizontal);
  }

  BuildActions();
  BuildMenus();
  BuildToolbar();
  BuildStatusBar();

  recent_.Load(settings_);
  RebuildRecentMenu();
  dataFolder_ = QString::fromStdString(EstablishDataFolder(settings_, WorkingFolder::System()));
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  // Document windows borrow curves from the backend's stack: they go first.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
}

QAction* CMainFrame::action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::BuildActions() {
  for (const CommandInfo& c : Commands()) {
    auto* a = new QAction(Q(c.text), this);
    a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
    a->setData(c.id);
    a->setStatusTip(QString::fromStdString(StatusTextOf(c.id)));
    a->setToolTip(QString::fromStdString(ToolTipOf(c)));  // with its shortcut, for every command
    QList<QKeySequence> keys;
    for (const std::string& k : KeysOf(c)) keys.append(QKeySequence(QString::fromStdString(k)));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    if (c.id == cmd::kViewToolbar || c.id == cmd::kViewStatusBar) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    connect(a, &QAction::triggered, this, [this, id = c.id] { RunCommand(id); });
    addAction(a);  // shortcuts work also for commands without a menu item
    actions_[c.id] = a;
  }
}

void CMainFrame::BuildMenus() {
  std::map<std::string, QMenu*> byName;  // menu titles without the mnemonic mark
  for (std::string_view title : MenuTitles()) {
    QMenu* m = menuBar()->addMenu(Q(title));
    std::string name(title);
    std::erase(name, '&');
    byName[name] = m;
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
  }
  QMenu* web = nullptr;
  for (const CommandInfo& c : Commands()) {
    if (c.menu.empty()) continue;
    QMenu* m = byName[std::string(c.menu)];
    if (!m) continue;
    bool webPage = !WebPageAddress(c.id).empty();
    if (webPage) {
      if (!web) web = m->addMenu(tr("&Web Pages"));
      web->addAction(actions_[c.id]);
      continue;
    }
    if (c.id == cmd::kExit) {
      fileMenu_ = m;
      recentSeparator_ = m->addSeparator();
    }
    if (c.id == cmd::kAbout || c.id == cmd::kCloseAll || c.id == cmd::kPreferences || c.id == cmd::kPrint ||
        c.id == cmd::kAssociations || c.id == cmd::kCrosshair || c.id == cmd::kUnits ||
        c.id == cmd::kVeskCalc || c.id == cmd::kReselect)
      m->addSeparator();
    m->addAction(actions_[c.id]);
  }
}

void CMainFrame::BuildToolbar() {
  QToolBar* bar = addToolBar(tr("Standard"));
  bar->setObjectName(QStringLiteral("toolbar"));
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (unsigned id : ToolbarOrder()) {
    if (id == cmd::kSeparator) {
      bar->addSeparator();
      continue;
    }
    QAction* a = actions_[id];
    QIcon icon = ToolbarIcon(id, style());
    if (!icon.isNull()) a->setIcon(icon);
    bar->addAction(a);
  }
  if (QAction* a = action(cmd::kViewToolbar)) {
    connect(a, &QAction::toggled, bar, &QToolBar::setVisible);
    connect(bar, &QToolBar::visibilityChanged, a, &QAction::setChecked);
  }
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  messagePane_ = new QLabel(QString::fromStdString(IdleStatusText()), bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  bar->addWidget(messagePane_, 1);
  // X/Y under the mouse over a graph, with units (filled by the graph windows).
  auto* pointer = new QLabel(bar);
  pointer->setObjectName(QStringLiteral("pointerPane"));
  pointer->setMinimumWidth(pointer->fontMetrics().horizontalAdvance(
      QStringLiteral("X = 2026-12-16 10:15:00.000, Y = -123.456 kV, -123.456 kA")));
  bar->addPermanentWidget(pointer);
  // The lock-key panes; Qt cannot read the lock states, so they stay blank as when the keys are off.
  for (unsigned id : {59137u, 59138u, 59139u}) {
    auto* pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("pane%1").arg(id));
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(Q(LoadString(id))) + 8);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(pane);
  }
  if (QAction* a = action(cmd::kViewStatusBar)) connect(a, &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::RebuildRecentMenu() {
  for (QAction* a : recentActions_) {
    removeAction(a);
    delete a;
  }
  recentActions_.clear();
  if (!fileMenu_) return;
  const auto& entries = recent_.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QString path = QString::fromStdString(entries[i]);
    QString label =
        QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace(QLatin1Char('&'), QLatin1String("&&")));
    auto* a = new QAction(label, this);
    a->setObjectName(QStringLiteral("cmd%1").arg(cmd::kRecentFirst + i));
    a->setStatusTip(QString::fromStdString(StatusTextOf(unsigned(cmd::kRecentFirst + i))));
    connect(a, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    fileMenu_->insertAction(recentSeparator_, a);
    recentActions_.push_back(a);
  }
  if (!recentActions_.empty()) {
    auto* sep = new QAction(this);
    sep->setSeparator(true);
    fileMenu_->insertAction(recentSeparator_, sep);
    recentActions_.push_back(sep);
  }
}

void CMainFrame::SetActiveChildKind(bool graph, bool table) {
  vesk::SetActiveChildKind(state_, graph, table);
  UpdateCommandStates();
}

// A child window with a zoom history (a graph) says when it changes, so that Zoom Back and
// Zoom Forward grey and ungrey as the user zooms, not only when a menu opens.
void CMainFrame::FollowZoomHistoryOf(QWidget* child) {
  if (!child) return;
  const QMetaObject* mo = child->metaObject();
  const int property = mo->indexOfProperty("canZoomBack");
  if (property < 0 || !mo->property(property).hasNotifySignal()) return;
  const QMetaMethod update = metaObject()->method(metaObject()->indexOfMethod("UpdateCommandStates()"));
  connect(child, mo->property(property).notifySignal(), this, update, Qt::UniqueConnection);
}

void CMainFrame::UpdateCommandStates() {
  state_.hasFile = backend_->HasFile();
  state_.hasCurves = backend_->CurveCount() > 0;
  state_.hasChildren = !mdi_->subWindowList().isEmpty();
  if (!mdi_->activeSubWindow()) vesk::SetActiveChildKind(state_, false, false);
  state_.recentCount = int(recent_.entries().size());
  const QMdiSubWindow* active = mdi_->activeSubWindow();
  const QWidget* child = active ? active->widget() : nullptr;
  state_.canZoomBack = child && child->property("canZoomBack").toBool();
  state_.canZoomForward = child && child->property("canZoomForward").toBool();
  for (auto& [id, a] : actions_) a->setEnabled(IsCommandEnabled(id, state_));
}

bool CMainFrame::RunCommand(unsigned id) {
  // A command may run a dialog or long work over the current file: handed-over files wait.
  CShellRequestDispatcher::Busy busy(*shellRequests_);
  UpdateCommandStates();
  if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) {
    if (!IsCommandEnabled(id, state_)) return false;
    OpenRecent(id - cmd::kRecentFirst);
    return true;
  }
  if (!IsCommandEnabled(id, state_)) return false;
  switch (id) {
    case cmd::kOpen:
      OnOpen();
      break;
    case cmd::kLoad:
      OnLoad();
      break;
    case cmd::kPasteVantro:
      OnPaste();
      break;
    case cmd::kCalculator:
      OnCalculator();
      break;
    case cmd::kAssociations: {
      CFileAssocDlg dlg(QString::fromStdString(UserMimeAppsListPath()), this);
      dlg.exec();
      break;
    }
    case cmd::kPrintSetup:
      OnPrintSetup();
      break;
    case cmd::kExit:
      close();
      break;
    case cmd::kViewToolbar:
    case cmd::kViewStatusBar:
      break;  // the action's toggle does it
    case cmd::kCascade:
      mdi_->cascadeSubWindows();
      break;
    case cmd::kTile:
      mdi_->tileSubWindows();
      break;
    case cmd::kArrangeIcons:
      break;  // the multi-document area keeps minimised windows in a row itself
    case cmd::kCloseAll:
      OnCloseAll();
      break;
    case cmd::kContextHelp:
      QWhatsThis::enterWhatsThisMode();
      break;
    case cmd::kHelpTopics:
      ShowText(NotAvailableText("Help"), MessageIcon::Information);
      break;
    case cmd::kAbout:
      ShowAbout();
      break;
    default:
      if (!WebPageAddress(id).empty()) {
        OnWebPage(id);
        break;
      }
      backend_->RunCommand(id);
      break;
  }
  UpdateCommandStates();
  return true;
}

void CMainFrame::OnOpen() {
  std::string macro;
  if (backend_->OpenWithDialog(dataFolder_.toStdString(), &macro)) {
    AfterOpen();
  } else if (!macro.empty()) {
    RunMacro(QString::fromStdString(macro));
  }
}

void CMainFrame::OnLoad() {
  if (!backend_->HasFile()) {
    MessageFromIds(0, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2057);
  } else {
    backend_->LoadCurrent();
  }
  UpdateCommandStates();
}

void CMainFrame::AfterOpen() {
  UpdateCommandStates();
  // Say so when the file's content, not its name, decided how it was opened.
  if (messagePane_) {
    const std::string note = backend_->OpenNote();
    messagePane_->setText(QString::fromStdString(note.empty() ? IdleStatusText() : note));
  }
  // The load dialog opens once this command has finished.
  QTimer::singleShot(0, this, [this] { RunCommand(cmd::kLoad); });
  std::string path = backend_->FilePath();
  if (!path.empty()) dataFolder_ = QString::fromStdString(RememberDataFolderOf(settings_, path));
  SetFileTitle();
  recent_.Add(path.empty() ? std::string(".") : path);
  recent_.Save(settings_);
  RebuildRecentMenu();
}

void CMainFrame::SetFileTitle() {
  setWindowTitle(QStringLiteral("VESK - ") + QString::fromStdString(backend_->FileTitle()));
}

bool CMainFrame::OpenFromCommandLine(const QString& path) {
  return OpenDocument(path);
}

bool CMainFrame::OpenDocument(const QString& path) {
  std::string p = path.toStdString();
  if (IsMacroPath(p)) return RunMacro(path);
  int status = backend_->OpenPath(p);
  if (status != 0) {
    backend_->ReportOpenFailure(status, p);
    return false;
  }
  AfterOpen();
  return true;
}

void CMainFrame::OpenRecent(std::size_t index) {
  if (index >= recent_.entries().size()) return;
  std::string p = recent_.entries()[index];
  if (IsMacroPath(p)) {
    RunMacro(QString::fromStdString(p));
    return;
  }
  int status = backend_->OpenPath(p);
  if (status != 0) {
    backend_->ReportOpenFailure(status, p);
    recent_.Remove(index);
    recent_.Save(settings_);
    RebuildRecentMenu();
    UpdateCommandStates();
    return;
  }
  AfterOpen();
}

void CMainFrame::ComeToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool CMainFrame::RunMacro(const QString& path) {
  CShellRequestDispatcher::Busy busy(*shellRequests_);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = RunMacroFile(path.toStdString(), *this);
  QApplication::restoreOverrideCursor();
  return ok;
}

QDialog* CMainFrame::ShowAbout() {
  auto* dlg = new CAboutDlg(dataFolder_, this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->open();
  return dlg;
}

void CMainFrame::OnPaste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  QString text;
  if (data && data->hasFormat(QStringLiteral("text/csv")))
    text = QString::fromUtf8(data->data(QStringLiteral("text/csv")));
  else if (data && data->hasText())
    text = data->text();
  if (text.isEmpty() || !backend_->PasteCsvText(text.toStdString())) {
    CurrentMessenger().Beep(0);
    ShowText(kBadClipboard, MessageIcon::Exclamation);
    UpdateCommandStates();
    return;
  }
  QuickGraph(0, true);
  UpdateCommandStates();
}

void CMainFrame::QuickGraph(int layout, bool byQuantity) {
  std::vector<std::string> names = backend_->CurveName2s();
  for (const GraphRequest& g : PlanQuickGraph(names, layout, byQuantity)) backend_->OpenGraph(g);
}

void CMainFrame::OnCalculator() {
  std::string program = FindProgram(CalculatorPrograms(), qEnvironmentVariable("PATH").toStdString());
  if (program.empty() || !QProcess::startDetached(QString::fromStdString(program), {}))
    ShowText(kNoCalculatorText, MessageIcon::Exclamation);
}

void CMainFrame::OnWebPage(unsigned id) {
  QString url = QString::fromStdString(WebPageAddress(id));
  // The desktop's opener, so that a missing browser can be told apart from other failures.
  QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  auto report = [](bool started, int status) {
    std::string text = BrowseFailureText(started, status);
    if (text.empty()) return;
    CurrentMessenger().Message(kBrowseFailureCaption, text, MessageIcon::Exclamation, MessageButtons::Ok);
  };
  if (opener.isEmpty()) {
    report(false, 0);
    return;
  }
  auto* process = new QProcess(this);
  connect(process, &QProcess::finished, this, [process, report](int code, QProcess::ExitStatus st) {
    report(true, st == QProcess::NormalExit ? code : 4);
    process->deleteLater();
  });
  connect(process, &QProcess::errorOccurred, this, [process, report](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    report(false, 0);
    process->deleteLater();
  });
  process->start(opener, {url});
}

void CMainFrame::OnPrintSetup() {
  QPrinter printer;
  QPageSetupDialog dlg(&printer, this);
  dlg.exec();
}

void CMainFrame::OnCloseAll() {
  mdi_->closeAllSubWindows();
  UpdateCommandStates();
}

namespace {

bool HasLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) return true;
  return false;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (HasLocalFile(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  if (!HasLocalFile(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Opening runs dialogs: not inside the drop, which the source still waits for.
  OpenDroppedFiles(event->mimeData()->urls());
}

int CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls) {
  int queued = 0;
  QStringList refused;
  for (const QUrl& u : urls) {
    if (!u.isLocalFile()) continue;
    const QString path = u.toLocalFile();
    // The same way as a file handed over by a second start: queued, opened one after another.
    const ShellAnswer answer =
        shellRequests_->Submit(QString::fromStdString(MakeShellOpenRequest(path.toStdString())));
    if (answer.accepted)
      ++queued;
    else
      refused << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(),
                                              QString::fromStdString(answer.reason));
  }
  if (!refused.isEmpty() && messagePane_)
    messagePane_->setText(QStringLiteral("Not opened: ") + refused.join(QStringLiteral("; ")));
  return queued;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  mdi_->closeAllSubWindows();
  if (!mdi_->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  event->accept();
}

// --- macro host -------------------------------------------------------------------------------

bool CMainFrame::OpenPath(const std::string& path) {
  int status = backend_->OpenPath(path);
  if (status != 0) backend_->ReportOpenFailure(status, path);
  return status == 0;
}

bool CMainFrame::HasFile() const {
  return backend_->HasFile();
}
void CMainFrame::LoadNamed(const std::string& names) {
  backend_->LoadNamed(names);
}
std::size_t CMainFrame::CurveCount() const {
  return backend_->CurveCount();
}
void CMainFrame::QuickGraphAll(int layout) {
  QuickGraph(layout, false);
}

void CMainFrame::AfterMacroOpen() {
  std::string path = backend_->FilePath();
  if (!path.empty()) dataFolder_ = QString::fromStdString(RememberDataFolderOf(settings_, path));
  SetFileTitle();
}

void CMainFrame::MacroFinished(const std::string& macroPath) {
  UpdateCommandStates();
  recent_.Add(macroPath);
  recent_.Save(settings_);
  RebuildRecentMenu();
  UpdateCommandStates();
}

}  // namespace vesk
