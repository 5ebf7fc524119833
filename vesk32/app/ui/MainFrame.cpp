/*
 * Runs the main window, a multi-document workspace whose actions, menus, toolbar and status bar
 * are built from the command table. Command actions all call RunCommand, which refreshes enabled
 * states before and after and holds off handed-over files while it runs. Files reach the backend
 * through the Open dialog, the recent list, drops, the command line, a second start or a macro. A
 * successful open goes through AfterOpen, which sets the title, data folder and recent list and
 * queues Load. A hint panel fills the empty workspace, and an application-wide event filter
 * centres dialogs over the frame.
 */
#include "vesk32/app/ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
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
#include <QMoveEvent>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

#include <algorithm>

#include "base/StringTable.h"
#include "vesk32/app/CommandLine.h"
#include "vesk32/app/DataFolder.h"
#include "vesk32/app/DesktopIntegration.h"
#include "vesk32/app/FileAssociations.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/SystemInfo.h"
#include "vesk32/app/WindowLayout.h"
#include "vesk32/app/ui/AboutDlg.h"
#include "vesk32/app/ui/FileAssocDlg.h"
#include "vesk32/app/ui/ShellRequestDispatcher.h"
#include "vesk32/app/ui/StackPanel.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"

namespace vesk {
namespace {

// Converts string-table and command-table views using their explicit length, since a view need not
// be null-terminated.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

constexpr std::string_view kBadClipboard =
    "Bad clipboard format. Cannot paste to stack.  Try exporting to CSV in other app and then opening in "
    "VESK.";

// Only these commands get an icon. The default, or a theme icon the desktop lacks, is null, and
// BuildToolbar then leaves the action without an icon.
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

// A null backend means the workspace backend. Both dispatcher callbacks bring the frame forward,
// and the first also opens the handed-over path through OpenDocument.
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
  // This runs on each activation, including with a null window when the last one goes. It resets
  // the graph/table command kinds, hooks the child's zoom notifications, and places a window the
  // first time it is activated. The veskPlaced mark makes later activations leave a window where
  // the user put it. The handler then rebuilds the Window menu.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // A child window says what it shows through its "veskKind" property ("graph", "table").
    QString kind = w && w->widget() ? w->widget()->property("veskKind").toString() : QString();
    if (w) FollowZoomHistoryOf(w->widget());
    SetActiveChildKind(kind == QLatin1String("graph"), kind == QLatin1String("table"));
    if (w && !w->property("veskPlaced").toBool()) {
      w->setProperty("veskPlaced", true);
      PlaceNewChild(w);
    }
    RebuildWindowList();
  });

  if (auto* real = dynamic_cast<WorkspaceViewerBackend*>(backend_.get())) {
    real->Attach(this, mdi_, &settings_);
    // The stack's curves, always in sight beside the documents.
    stackPanel_ = new CStackPanel(real->context(), this);
    addDockWidget(Qt::LeftDockWidgetArea, stackPanel_);
    // The dock width is 42 'M' widths, so it follows the font size.
    resizeDocks({stackPanel_}, {stackPanel_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 42},
                Qt::Horizontal);
  }

  // The actions must exist first: the menus and toolbar look them up in actions_ by id, and the
  // status bar wires to its action.
  BuildActions();
  BuildMenus();
  BuildToolbar();
  BuildStatusBar();

  emptyHint_ = new QLabel(mdi_->viewport());
  emptyHint_->setObjectName(QStringLiteral("emptyHint"));
  emptyHint_->setTextFormat(Qt::RichText);
  emptyHint_->setWordWrap(true);
  emptyHint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  emptyHint_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // A light panel over the grey workspace; palette and frame rather than a style sheet, which
  // would cost the start-up a style sheet engine.
  emptyHint_->setAutoFillBackground(true);
  emptyHint_->setBackgroundRole(QPalette::Base);
  emptyHint_->setForegroundRole(QPalette::Text);
  emptyHint_->setFrameShape(QFrame::StyledPanel);
  emptyHint_->setMargin(14);
  // Hint links carry either "open" or "recent:" plus an entry index. The index becomes a recent
  // command id, which RunCommand checks against the current count.
  connect(emptyHint_, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == QLatin1String("open")) {
      RunCommand(cmd::kOpen);
    } else if (link.startsWith(QLatin1String("recent:"))) {
      RunCommand(unsigned(cmd::kRecentFirst + link.mid(7).toUInt()));
    }
  });
  // The viewport filter re-centres the hint whenever the workspace is resized, in eventFilter.
  mdi_->viewport()->installEventFilter(this);
  qApp->installEventFilter(this);  // dialogs shown anywhere in the program: centred on this window

  // The recent list loads before its menu is built. RebuildRecentMenu also refreshes the hint,
  // which lists the same entries.
  recent_.Load(settings_);
  RebuildRecentMenu();
  // The data folder starts the Open dialog and is reported by the About box.
  dataFolder_ = QString::fromStdString(EstablishDataFolder(settings_, WorkingFolder::System()));
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  // Document windows borrow curves from the backend's stack: they go first.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
  // So does the stack panel, which reads the backend's context and filters this window's events:
  // left to the base class, it would see the children's removal after the backend is gone.
  delete stackPanel_;
  stackPanel_ = nullptr;
  // Removing the application-wide filter keeps dialogs shown after this frame is destroyed from
  // reaching CentreDialog.
  qApp->removeEventFilter(this);
}

// Returns nullptr for an id without an action. Unlike actions_[id], the lookup never inserts an
// entry.
QAction* CMainFrame::action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Creates one action per command-table entry, keyed by id in actions_. Each triggered lambda
// captures its id, so every command action goes through RunCommand and its enabled check.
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
    // With a window shortcut, keys work anywhere in this frame and its child windows, but not
    // inside separate dialog windows.
    a->setShortcutContext(Qt::WindowShortcut);
    // Both toggles start checked because the toolbar and status bar start visible. Their
    // visibility is wired in BuildToolbar and BuildStatusBar.
    if (c.id == cmd::kViewToolbar || c.id == cmd::kViewStatusBar) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    connect(a, &QAction::triggered, this, [this, id = c.id] { RunCommand(id); });
    addAction(a);  // shortcuts work also for commands without a menu item
    actions_[c.id] = a;
  }
}

// Menus are matched to commands by title with '&' removed, so "&File" is found as "File".
void CMainFrame::BuildMenus() {
  std::map<std::string, QMenu*> byName;  // menu titles without the mnemonic mark
  for (std::string_view title : MenuTitles()) {
    QMenu* m = menuBar()->addMenu(Q(title));
    std::string name(title);
    std::erase(name, '&');
    byName[name] = m;
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    if (name == "Window") {
      windowMenu_ = m;
      connect(m, &QMenu::aboutToShow, this, &CMainFrame::RebuildWindowList);
    }
  }
  QMenu* web = nullptr;
  for (const CommandInfo& c : Commands()) {
    if (c.menu.empty()) continue;
    // operator[] yields null for an unknown menu name, and such commands get no menu item, though
    // their shortcuts still work.
    QMenu* m = byName[std::string(c.menu)];
    if (!m) continue;
    // Commands with a web address all go into one Web Pages submenu, created in the menu of the
    // first such command.
    bool webPage = !WebPageAddress(c.id).empty();
    if (webPage) {
      if (!web) web = m->addMenu(tr("&Web Pages"));
      web->addAction(actions_[c.id]);
      continue;
    }
    // The separator before Exit is the anchor above which RebuildRecentMenu inserts the recent
    // files.
    if (c.id == cmd::kExit) {
      fileMenu_ = m;
      recentSeparator_ = m->addSeparator();
    }
    // Each of these commands starts a new group, so a separator goes before it.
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
  // kSeparator in the toolbar order stands for a divider, not a command.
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
  // The link runs both ways: the menu toggle shows or hides the bar, and any other visibility
  // change of the bar updates the check mark.
  if (QAction* a = action(cmd::kViewToolbar)) {
    connect(a, &QAction::toggled, bar, &QToolBar::setVisible);
    connect(bar, &QToolBar::visibilityChanged, a, &QAction::setChecked);
  }
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // The message pane takes all spare width (stretch 1), and AfterOpen and OpenDroppedFiles write
  // into it.
  messagePane_ = new QLabel(QString::fromStdString(IdleStatusText()), bar);
  messagePane_->setObjectName(QStringLiteral("messagePane"));
  bar->addWidget(messagePane_, 1);
  // X/Y under the mouse over a graph, with units (filled by the graph windows).
  auto* pointer = new QLabel(bar);
  pointer->setObjectName(QStringLiteral("pointerPane"));
  // The width is reserved for a long sample readout, so the pane does not jump as values change.
  pointer->setMinimumWidth(pointer->fontMetrics().horizontalAdvance(
      QStringLiteral("X = 2026-12-16 10:15:00.000, Y = -123.456 kV, -123.456 kA")));
  bar->addPermanentWidget(pointer);
  // The lock-key panes; Qt cannot read the lock states, so they stay blank as when the keys are off.
  for (unsigned id : {59137u, 59138u, 59139u}) {
    auto* pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("pane%1").arg(id));
    // Each pane is as wide as its string-table text plus 8 pixels, so the layout stays the same
    // whether the text shows or not.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(Q(LoadString(id))) + 8);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(pane);
  }
  // Only the action drives the status bar's visibility here.
  if (QAction* a = action(cmd::kViewStatusBar)) connect(a, &QAction::toggled, bar, &QStatusBar::setVisible);
}

// Deleting the old actions also removes them from the File menu. One numbered action per entry is
// then inserted above the Exit separator.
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
    // Labels number from 1 with a mnemonic, and '&' in a path is doubled so it shows literally:
    // entry 0 "/d/a&b.pqd" becomes "&1 /d/a&&b.pqd".
    QString label =
        QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace(QLatin1Char('&'), QLatin1String("&&")));
    auto* a = new QAction(label, this);
    a->setObjectName(QStringLiteral("cmd%1").arg(cmd::kRecentFirst + i));
    a->setStatusTip(QString::fromStdString(StatusTextOf(unsigned(cmd::kRecentFirst + i))));
    // The lambda captures the index, not the path, so it opens whatever entry sits at that index
    // when triggered. That holds because the menu is rebuilt after every change to the list.
    connect(a, &QAction::triggered, this, [this, i] { OpenRecent(i); });
    fileMenu_->insertAction(recentSeparator_, a);
    recentActions_.push_back(a);
  }
  // The closing separator is kept with the entries so the next rebuild deletes it too.
  if (!recentActions_.empty()) {
    auto* sep = new QAction(this);
    sep->setSeparator(true);
    fileMenu_->insertAction(recentSeparator_, sep);
    recentActions_.push_back(sep);
  }
  UpdateEmptyHint();
}

// Runs on every activation and each time the Window menu opens. The previous items, including
// their separator, are deleted first.
void CMainFrame::RebuildWindowList() {
  if (!windowMenu_) return;
  for (QAction* a : windowActions_) {
    windowMenu_->removeAction(a);
    delete a;
  }
  windowActions_.clear();
  const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
  if (subs.isEmpty()) return;
  windowActions_.push_back(windowMenu_->addSeparator());
  for (qsizetype i = 0; i < subs.size(); ++i) {
    // The QPointer makes an item for a window closed meanwhile do nothing instead of touching a
    // deleted window.
    QPointer<QMdiSubWindow> sub = subs[i];
    QString title = sub->windowTitle();
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Mnemonics go only on the first nine windows. The tenth reads "10 title" with no shortcut
    // key.
    auto* a = windowMenu_->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                                           : QStringLiteral("%1 %2").arg(i + 1).arg(title));
    a->setObjectName(QStringLiteral("window%1").arg(i + 1));
    a->setCheckable(true);
    a->setChecked(sub == mdi_->activeSubWindow());
    connect(a, &QAction::triggered, this, [this, sub] {
      if (!sub) return;
      if (sub->isMinimized()) sub->showNormal();
      mdi_->setActiveSubWindow(sub);
    });
    windowActions_.push_back(a);
  }
}

void CMainFrame::PlaceNewChild(QMdiSubWindow* sub) {
  // The first windows of an empty workspace fill it: one maximised, several opened together (a
  // quick graph of voltages and currents) tiled, once the command that opens them is done.
  if (mdi_->subWindowList().size() == 1) {
    // fillingWorkspace_ keeps the other windows opened by the same command unplaced. The
    // zero-delay timer runs once control returns to the event loop, then maximises a single window
    // or tiles several.
    fillingWorkspace_ = true;
    QTimer::singleShot(0, this, [this] {
      fillingWorkspace_ = false;
      const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
      if (subs.size() == 1)
        subs.front()->showMaximized();
      else if (subs.size() > 1)
        ArrangeChildren(true);
    });
    return;
  }
  // Windows arriving while the first batch is pending are left to the deferred tile.
  if (fillingWorkspace_) return;
  // Later windows: the area maximises them itself while the active one is maximised; otherwise
  // they keep their size but never reach past the workspace.
  if (sub->isMaximized()) return;
  // The whole workspace without scroll bars: once every window is inside, they go away.
  const QSize area = mdi_->contentsRect().size();
  QRect g = sub->geometry();
  // The window is shrunk to the area first, then its corner is clamped. For example, a 500x400
  // window at (900,100) in a 1000x600 area moves to (500,100).
  g.setSize(g.size().boundedTo(area));
  g.moveLeft(std::clamp(g.left(), 0, std::max(0, area.width() - g.width())));
  g.moveTop(std::clamp(g.top(), 0, std::max(0, area.height() - g.height())));
  sub->setGeometry(g);
}

void CMainFrame::ArrangeChildren(bool tile) {
  QList<QMdiSubWindow*> subs;
  // Cascade from the bottom of the stack up, so that the window on top stays on top.
  for (QMdiSubWindow* w : mdi_->subWindowList(tile ? QMdiArea::CreationOrder : QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) subs << w;
  // Hidden and minimised windows were left out and keep their places, and with none left there is
  // nothing to do.
  if (subs.isEmpty()) return;
  QMdiSubWindow* active = mdi_->activeSubWindow();
  // Maximised windows are shown normal first so that they take the rectangles given below.
  for (QMdiSubWindow* w : subs)
    if (w->isMaximized()) w->showNormal();
  // The arrangement uses the same scroll-bar-free area as PlaceNewChild.
  const QSize area = mdi_->contentsRect().size();  // as above: no room kept for scroll bars
  // The cascade step is the style's title-bar height plus 4, so each title bar shows below the
  // previous one. 320x220 is the smallest size before a new cascade round starts at the corner.
  const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()) + 4;
  const std::vector<LayoutRect> rects =
      tile ? TileLayout(int(subs.size()), area.width(), area.height())
           : CascadeLayout(int(subs.size()), area.width(), area.height(), step, 320, 220);
  for (qsizetype i = 0; i < subs.size(); ++i) {
    const LayoutRect& r = rects[std::size_t(i)];
    QMdiSubWindow* w = subs[i];
    w->setGeometry(r.x, r.y, r.width, r.height);
    // A window that cannot be as small as its place keeps its minimum size, moved back inside.
    QRect g = w->geometry();
    g.moveLeft(std::max(0, std::min(g.left(), area.width() - g.width())));
    g.moveTop(std::max(0, std::min(g.top(), area.height() - g.height())));
    w->setGeometry(g);
    // Windows are raised in stacking order from the bottom, so the window that was on top is
    // raised last and ends on top again.
    if (!tile) w->raise();
  }
  // Showing normal and raising can change the active window, so the one active before is made
  // active again.
  if (active) mdi_->setActiveSubWindow(active);
}

// Called when the recent list changes and, through UpdateCommandStates, whenever the hint's
// visibility disagrees with the window count. The hint hides while any window is open.
void CMainFrame::UpdateEmptyHint() {
  if (!emptyHint_) return;
  const bool empty = mdi_->subWindowList().isEmpty();
  emptyHint_->setVisible(empty);
  if (!empty) return;
  QString keys;
  // The Open shortcut is shown in the platform's notation, and nothing is added when Open has
  // none.
  if (QAction* open = action(cmd::kOpen); open && !open->shortcut().isEmpty())
    keys = QStringLiteral(" (%1)").arg(open->shortcut().toString(QKeySequence::NativeText));
  QString html = QStringLiteral("<p style='font-size:large'><b>%1</b></p>").arg(tr("No window open yet"));
  html += QStringLiteral("<p><a href='open'>%1</a>%2 %3</p>")
              .arg(tr("Open a file..."), keys.toHtmlEscaped(), tr("or drop record files here."));
  const auto& entries = recent_.entries();
  if (!entries.empty()) {
    html += QStringLiteral("<p>%1</p><p>").arg(tr("Recent files:"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const QFileInfo info(QString::fromStdString(entries[i]));
      // Each link carries the entry's index, which the linkActivated handler turns into
      // kRecentFirst + index. Names and folders are HTML-escaped so a '<' in a path cannot break
      // the markup.
      html += QStringLiteral("<a href='recent:%1'>%2</a> <span style='color:gray'>%3</span><br>")
                  .arg(i)
                  .arg(info.fileName().toHtmlEscaped(), info.absolutePath().toHtmlEscaped());
    }
    html += QStringLiteral("</p>");
  }
  emptyHint_->setText(html);
  PlaceEmptyHint();
}

void CMainFrame::PlaceEmptyHint() {
  if (!emptyHint_ || emptyHint_->isHidden()) return;
  const QSize area = mdi_->viewport()->size();
  // The hint is 40 pixels narrower than the viewport, within 120 to 560, so a 400-wide viewport
  // gives 360.
  emptyHint_->setMaximumWidth(std::max(120, std::min(560, area.width() - 40)));
  emptyHint_->adjustSize();
  // The hint is centred, but pinned to the top-left edge when it is larger than the viewport.
  emptyHint_->move(std::max(0, (area.width() - emptyHint_->width()) / 2),
                   std::max(0, (area.height() - emptyHint_->height()) / 2));
}

void CMainFrame::CentreDialog(QWidget* dialog) {
  // Only dialogs of this window, or without a window of their own to sit on.
  QWidget* owner = dialog->parentWidget();
  while (owner && owner != this) owner = owner->parentWidget();
  // Dialogs owned by another window are skipped. Parentless ones are centred only once the frame
  // is visible, since before that its geometry says little.
  if (!owner && (dialog->parentWidget() || !isVisible())) return;
  QRect frame = frameGeometry();
  // The larger of the frame size and the plain size is used, in case the decoration is not yet
  // counted before the first show.
  QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
  QRect g(QPoint(0, 0), size);
  g.moveCenter(frame.center());
  if (const QScreen* s = screen()) {
    const QRect avail = s->availableGeometry();
    // The dialog is clamped into the screen's available area. right() + 1 is used because QRect's
    // right and bottom edges are inclusive.
    g.moveLeft(std::max(avail.left(), std::min(g.left(), avail.right() + 1 - g.width())));
    g.moveTop(std::max(avail.top(), std::min(g.top(), avail.bottom() + 1 - g.height())));
  }
  dialog->move(g.topLeft());
  // The position is recorded so moveEvent can tell whether the user has moved the dialog since.
  dialog->setProperty("veskCentredAt", g.topLeft());
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager places the frame after it is shown, maybe after the first dialog (the
  // About box at start-up): such dialogs follow, unless the user has moved them since.
  for (QDialog* d : findChildren<QDialog*>()) {
    // Only dialogs found among this frame's descendants follow the frame.
    const QVariant at = d->property("veskCentredAt");
    if (d->isVisible() && at.isValid() && d->pos() == at.toPoint()) CentreDialog(d);
  }
}

// Installed on the whole application, so it sees each Show of every top-level dialog. Every event
// is still passed on to the base class.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) CentreDialog(dialog);
  } else if (event->type() == QEvent::Resize && mdi_ && watched == mdi_->viewport()) {
    PlaceEmptyHint();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::RestoreWindowLayout() {
  // Geometry and dock/toolbar state are stored base64-encoded under Window. Missing or unreadable
  // geometry falls back to 1024x700.
  auto read = [this](const char* key) {
    return QByteArray::fromBase64(QByteArray::fromStdString(settings_.GetString("Window", key, "")));
  };
  const QByteArray geometry = read("Geometry");
  if (geometry.isEmpty() || !restoreGeometry(geometry)) resize(1024, 700);
  const QByteArray state = read("State");
  if (!state.isEmpty()) restoreState(state);
}

void CMainFrame::SaveWindowLayout() {
  // Both keys are written in one call from closeEvent, after all children have closed.
  settings_.SetStrings("Window", {{"Geometry", saveGeometry().toBase64().toStdString()},
                                  {"State", saveState().toBase64().toStdString()}});
}

void CMainFrame::SetActiveChildKind(bool graph, bool table) {
  // The namespace-qualified call reaches the free function of that name, not this member.
  vesk::SetActiveChildKind(state_, graph, table);
  UpdateCommandStates();
}

// A child window with a zoom history (a graph) says when it changes, so that Zoom Back and
// Zoom Forward grey and ungrey as the user zooms, not only when a menu opens.
void CMainFrame::FollowZoomHistoryOf(QWidget* child) {
  if (!child) return;
  const QMetaObject* mo = child->metaObject();
  const int property = mo->indexOfProperty("canZoomBack");
  // Children without a canZoomBack property that has a notify signal are left alone, and their
  // zoom states are then read only when a menu opens.
  if (property < 0 || !mo->property(property).hasNotifySignal()) return;
  const QMetaMethod update = metaObject()->method(metaObject()->indexOfMethod("UpdateCommandStates()"));
  // UniqueConnection is needed because activation calls this every time, and it keeps one
  // connection per child.
  connect(child, mo->property(property).notifySignal(), this, update, Qt::UniqueConnection);
}

// Collects every input of IsCommandEnabled into state_, then enables or disables each action from
// it. It runs before and after each command and whenever a menu opens.
void CMainFrame::UpdateCommandStates() {
  state_.hasFile = backend_->HasFile();
  state_.hasCurves = backend_->CurveCount() > 0;
  state_.hasChildren = !mdi_->subWindowList().isEmpty();
  // The hint is rebuilt only when its visibility disagrees with whether windows are open.
  if (emptyHint_ && emptyHint_->isHidden() != state_.hasChildren) UpdateEmptyHint();
  // With no active window, the graph/table kinds are cleared even if no activation reported it.
  if (!mdi_->activeSubWindow()) vesk::SetActiveChildKind(state_, false, false);
  state_.recentCount = int(recent_.entries().size());
  const QMdiSubWindow* active = mdi_->activeSubWindow();
  const QWidget* child = active ? active->widget() : nullptr;
  // Zoom states are read from the active child's properties, and a child without them reads as
  // false.
  state_.canZoomBack = child && child->property("canZoomBack").toBool();
  state_.canZoomForward = child && child->property("canZoomForward").toBool();
  for (auto& [id, a] : actions_) a->setEnabled(IsCommandEnabled(id, state_));
}

bool CMainFrame::RunCommand(unsigned id) {
  // A command may run a dialog or long work over the current file: handed-over files wait.
  CShellRequestDispatcher::Busy busy(*shellRequests_);
  // States are refreshed first, so the enabled check uses the present state rather than that of
  // the last menu opening. A hint link for a disabled command therefore returns false without
  // running.
  UpdateCommandStates();
  // Recent ids are checked before the switch, and the entry index is id - kRecentFirst.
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
      ArrangeChildren(false);
      break;
    case cmd::kTile:
      ArrangeChildren(true);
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
      // Commands with a web address go to the browser and all others to the backend. RunCommand
      // returns true once an enabled command has run, whatever the backend answers.
      if (!WebPageAddress(id).empty()) {
        OnWebPage(id);
        break;
      }
      backend_->RunCommand(id);
      break;
  }
  // The second refresh picks up whatever the command changed: new windows, a loaded stack, a
  // current file.
  UpdateCommandStates();
  return true;
}

void CMainFrame::OnOpen() {
  std::string macro;
  // Either a file became current, or the user chose a macro, which the frame runs. A cancelled
  // dialog does neither.
  if (backend_->OpenWithDialog(dataFolder_.toStdString(), &macro)) {
    AfterOpen();
  } else if (!macro.empty()) {
    RunMacro(QString::fromStdString(macro));
  }
}

void CMainFrame::OnLoad() {
  // Without a current file, a string-table message is shown instead of the load.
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
  // A reader without a path is recorded in the recent list as ".".
  recent_.Add(path.empty() ? std::string(".") : path);
  recent_.Save(settings_);
  RebuildRecentMenu();
}

void CMainFrame::SetFileTitle() {
  setWindowTitle(QStringLiteral("VESK - ") + QString::fromStdString(backend_->FileTitle()));
}

bool CMainFrame::OpenFromCommandLine(const QString& path) {
  // Command-line paths take the same route as files handed over by a second start.
  return OpenDocument(path);
}

bool CMainFrame::OpenDocument(const QString& path) {
  std::string p = path.toStdString();
  // Macro files are run instead of opened. A failed open is reported by the backend and leaves the
  // previous file current.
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
  // An index past the end of the list is ignored.
  if (index >= recent_.entries().size()) return;
  std::string p = recent_.entries()[index];
  if (IsMacroPath(p)) {
    RunMacro(QString::fromStdString(p));
    return;
  }
  int status = backend_->OpenPath(p);
  if (status != 0) {
    backend_->ReportOpenFailure(status, p);
    // An entry that fails to open is dropped, and the menus are rebuilt. Removing entry 1 of 3
    // shifts the old entry 2 to index 1, which is why the actions are rebuilt rather than kept.
    recent_.Remove(index);
    recent_.Save(settings_);
    RebuildRecentMenu();
    UpdateCommandStates();
    return;
  }
  AfterOpen();
}

void CMainFrame::ComeToFront() {
  // A minimised frame is restored first, then shown, raised and activated, for a file handed over
  // while it was out of sight.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool CMainFrame::RunMacro(const QString& path) {
  // The macro drives the frame through the macro-host methods below. Handed-over files wait, and
  // the wait cursor shows until it returns.
  CShellRequestDispatcher::Busy busy(*shellRequests_);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = RunMacroFile(path.toStdString(), *this);
  QApplication::restoreOverrideCursor();
  return ok;
}

QDialog* CMainFrame::ShowAbout() {
  auto* dlg = new CAboutDlg(dataFolder_, this);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // open() shows the dialog window-modal and returns at once. WA_DeleteOnClose frees it on
  // closing, so the returned pointer is good only until then.
  dlg->open();
  return dlg;
}

void CMainFrame::OnPaste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  QString text;
  // text/csv is preferred when the clipboard offers it beside plain text.
  if (data && data->hasFormat(QStringLiteral("text/csv")))
    text = QString::fromUtf8(data->data(QStringLiteral("text/csv")));
  else if (data && data->hasText())
    text = data->text();
  std::vector<GraphRequest> graphs;
  // An empty clipboard and unparsable text both beep and show the same message, and the current
  // reader stays.
  if (text.isEmpty() || !backend_->PasteCsvText(text.toStdString(), graphs)) {
    CurrentMessenger().Beep(0);
    ShowText(kBadClipboard, MessageIcon::Exclamation);
    UpdateCommandStates();
    return;
  }
  // Only the curves of the text are graphed, never the rest of the stack.
  for (const GraphRequest& g : graphs) backend_->OpenGraph(g);
  // The title follows the new "Clipboard" reader.
  SetFileTitle();
  UpdateCommandStates();
}

void CMainFrame::QuickGraph(int layout, bool byQuantity) {
  std::vector<std::string> names = backend_->CurveName2s();
  // Graphs are planned from the second name parts of the stack curves, in stack order, and each
  // one is opened.
  for (const GraphRequest& g : PlanQuickGraph(names, layout, byQuantity)) backend_->OpenGraph(g);
}

void CMainFrame::OnCalculator() {
  // Uses the same PATH search and warning as the About box's System info button, over the
  // calculator list.
  std::string program = FindProgram(CalculatorPrograms(), qEnvironmentVariable("PATH").toStdString());
  if (program.empty() || !QProcess::startDetached(QString::fromStdString(program), {}))
    ShowText(kNoCalculatorText, MessageIcon::Exclamation);
}

void CMainFrame::OnWebPage(unsigned id) {
  QString url = QString::fromStdString(WebPageAddress(id));
  // The desktop's opener, so that a missing browser can be told apart from other failures.
  QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // Each outcome goes through BrowseFailureText, and status 0 shows nothing.
  auto report = [](bool started, int status) {
    std::string text = BrowseFailureText(started, status);
    if (text.empty()) return;
    CurrentMessenger().Message(kBrowseFailureCaption, text, MessageIcon::Exclamation, MessageButtons::Ok);
  };
  // No xdg-open on PATH counts as having no browser.
  if (opener.isEmpty()) {
    report(false, 0);
    return;
  }
  // The process is parented to the frame and deleted once it finishes or fails to start, and
  // nothing waits for it.
  auto* process = new QProcess(this);
  connect(process, &QProcess::finished, this, [process, report](int code, QProcess::ExitStatus st) {
    // A crashed opener is reported as status 4, the generic failure.
    report(true, st == QProcess::NormalExit ? code : 4);
    process->deleteLater();
  });
  connect(process, &QProcess::errorOccurred, this, [process, report](QProcess::ProcessError e) {
    // Only a failed start is handled here, since a process that ran ends in the finished handler.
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
  // Windows may refuse to close, and the refresh counts what is left.
  mdi_->closeAllSubWindows();
  UpdateCommandStates();
}

namespace {

bool HasLocalFile(const QMimeData* data) {
  // True when at least one URL is a local file; other URLs are ignored.
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) return true;
  return false;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Drags are accepted, as copies, only when they carry a local file.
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
  // The drop is accepted before any file is opened, because OpenDroppedFiles only queues them.
  event->accept();
  // Opening runs dialogs: not inside the drop, which the source still waits for.
  OpenDroppedFiles(event->mimeData()->urls());
}

// Each local file becomes a request to the same dispatcher a second start uses, so files open one
// after another. Refused files are listed in the message pane with their reasons, e.g. "Not
// opened: a.txt: why; b.txt: why". The return value is the number queued.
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
  // Children are asked to close first. If any stays open, the frame stays open and the layout is
  // not saved.
  mdi_->closeAllSubWindows();
  if (!mdi_->subWindowList().isEmpty()) {
    event->ignore();
    return;
  }
  SaveWindowLayout();
  event->accept();
}

// --- macro host -------------------------------------------------------------------------------

bool CMainFrame::OpenPath(const std::string& path) {
  // Unlike OpenDocument, this runs no AfterOpen, so there is no Load, recent entry or title
  // change. AfterMacroOpen sets the folder and title.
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

// Only the data folder and title change here, because the recent list gets the macro file itself,
// in MacroFinished.
void CMainFrame::AfterMacroOpen() {
  std::string path = backend_->FilePath();
  if (!path.empty()) dataFolder_ = QString::fromStdString(RememberDataFolderOf(settings_, path));
  SetFileTitle();
}

void CMainFrame::MacroFinished(const std::string& macroPath) {
  UpdateCommandStates();
  // The macro path is added to the recent list and saved, so the macro can be run again from the
  // File menu.
  recent_.Add(macroPath);
  recent_.Save(settings_);
  RebuildRecentMenu();
  UpdateCommandStates();
}

}  // namespace vesk
