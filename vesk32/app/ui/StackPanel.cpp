/*
 * CStackPanel is a dock that lists the curves on the workspace's stack through a Qt-free
 * StackPanelModel, which StackPanelItemModel wraps for the tree view. A stack change starts a
 * zero-interval timer whose timeout runs Sync, and Sync rebuilds the rows only when the model is
 * no longer current; the methods that act on the selection call Sync first, so the rows match the
 * stack. Selection flows both ways: the view's selectionChanged feeds the model, and
 * ShowSelectionInView copies the model's selection back with applyingSelection_ set so that the
 * echo is ignored. Curves leave the panel by activation, the context menu or a drag. A drag
 * carries curve addresses, which the frame's event filter checks against the stack before it makes
 * a graph or extends one.
 */
#include "vesk32/app/ui/StackPanel.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "base/Messenger.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/ShellRequestDispatcher.h"
#include "vesk32/graphs/ui/GraphCommands.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

// The table the view shows: the cells of the Qt-free model, its sort, and drag data.
class StackPanelItemModel : public QAbstractTableModel {
 public:
  // resorted_ runs after every sort so that the selection can be drawn again from the model,
  // because the reset clears the view's selection.
  StackPanelItemModel(StackPanelModel& model, std::function<void()> resorted)
      : model_(model), resorted_(std::move(resorted)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(model_.RowCount());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kStackColumnCount;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // Indexes beyond the model's current rows give no data.
    if (!index.isValid() || std::size_t(index.row()) >= model_.RowCount()) return {};
    const auto column = static_cast<StackColumn>(index.column());
    const StackPanelRow& row = model_.Row(std::size_t(index.row()));
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(model_.CellText(std::size_t(index.row()), column));
      case Qt::ToolTipRole:
        if (column == StackColumn::Source && !row.path.empty()) return QString::fromStdString(row.path);
        if (column == StackColumn::Name)
          return QStringLiteral("%1\nDouble-click or drag onto a graph to show it")
              .arg(QString::fromStdString(row.name));
        return {};
      case Qt::TextAlignmentRole:
        return column == StackColumn::Points ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= kStackColumnCount) return {};
    if (role == Qt::DisplayRole)
      return QString::fromUtf8(StackPanelModel::ColumnTitle(static_cast<StackColumn>(section)).data());
    if (role == Qt::ToolTipRole) return QStringLiteral("Click to sort by this column");
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  }

  // Sorting reorders the model's rows, so it is wrapped in a reset. A column of -1, sent when the
  // clearable indicator is cleared, goes back to stack order.
  void sort(int column, Qt::SortOrder order) override {
    beginResetModel();
    if (column < 0 || column >= kStackColumnCount)
      model_.Unsorted();
    else
      model_.SortBy(static_cast<StackColumn>(column), order == Qt::AscendingOrder);
    endResetModel();
    resorted_();
  }

  QStringList mimeTypes() const override { return {QString::fromLatin1(CStackPanel::kCurveMimeType)}; }
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    // A drag gives one index per selected cell, so each row appears once per column; sorting and
    // removing duplicates leaves each row once, in row order, so rows 3 and 1 selected across
    // every column become [1, 3].
    std::vector<int> rows;
    for (const QModelIndex& i : indexes)
      if (i.isValid()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<StackObject*> curves;
    for (int r : rows)
      if (std::size_t(r) < model_.RowCount()) curves.push_back(model_.Row(std::size_t(r)).curve);
    return CStackPanel::MimeFor(curves);
  }

  // The change runs between begin and end so that the view never reads rows while they are being
  // rebuilt.
  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }

 private:
  StackPanelModel& model_;
  std::function<void()> resorted_;
};

CStackPanel::CStackPanel(ViewerContext& context, CMainFrame* frame)
    : QDockWidget(tr("Stack"), frame), context_(context), frame_(frame) {
  setObjectName(QStringLiteral("stackPanel"));
  // Always at hand: it can move and float, not close.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);

  // The item model must exist before the view is given it.
  items_ = std::make_unique<StackPanelItemModel>(model_, [this] { ShowSelectionInView(); });
  view_ = new QTreeView(this);
  view_->setObjectName(QStringLiteral("stackPanelView"));
  view_->setModel(items_.get());
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setAllColumnsShowFocus(true);
  view_->setAlternatingRowColors(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setDragEnabled(true);
  view_->setDragDropMode(QAbstractItemView::DragOnly);
  view_->setDefaultDropAction(Qt::CopyAction);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setToolTip(QString());
  QHeaderView* header = view_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicatorClearable(true);  // a third click goes back to stack order
  // The panel starts unsorted, in stack order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts at once by the indicator set above; that indicator is -1, so the stack
  // order is kept.
  view_->setSortingEnabled(true);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(int(StackColumn::Name), QHeaderView::Stretch);
  // The name takes what the short columns leave; they fit their title or usual content.
  const QFontMetrics fm = view_->fontMetrics();
  // The padding is one 'M' plus 4 px, added to each width below.
  const int pad = fm.horizontalAdvance(QLatin1Char('M')) + 4;
  header->setMinimumSectionSize(fm.horizontalAdvance(QStringLiteral("Name")) + pad);
  view_->setColumnWidth(int(StackColumn::Type), fm.horizontalAdvance(QStringLiteral("WAVE")) + pad);
  view_->setColumnWidth(int(StackColumn::Unit), fm.horizontalAdvance(QStringLiteral("Unit")) + pad);
  view_->setColumnWidth(int(StackColumn::Points), fm.horizontalAdvance(QStringLiteral("Points")) + pad);
  view_->setColumnWidth(int(StackColumn::Source), fm.horizontalAdvance(QStringLiteral("record.cfg")) + pad);
  setWidget(view_);
  // The dock is at least 20 'M' wide.
  setMinimumWidth(fm.horizontalAdvance(QLatin1Char('M')) * 20);

  // applyingSelection_ skips the signal caused by ShowSelectionInView's own select, which would
  // otherwise be written back into the model.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (applyingSelection_) return;
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.push_back(std::size_t(i.row()));
    model_.SetSelectedRows(rows);
  });
  // Activation (such as the double-click the name's tooltip mentions) adds the selection to the
  // active graph, or opens a new graph.
  connect(view_, &QAbstractItemView::activated, this, [this] { AddSelectedToGraph(); });
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    Sync();
    QMenu* menu = BuildContextMenu(this);
    // The menu deletes itself when closed, so each right-click builds a fresh one with states
    // taken from the current selection.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view_->viewport()->mapToGlobal(at));
  });
  auto* discard = new QAction(tr("Discard"), view_);
  discard->setShortcut(QKeySequence::Delete);
  // WidgetShortcut makes Delete act only while the view has focus.
  discard->setShortcutContext(Qt::WidgetShortcut);
  connect(discard, &QAction::triggered, this, [this] { RunOnSelected(cmd::kDiscard); });
  view_->addAction(discard);

  // The stack tells of every change; a load adds many curves in a row, so the rows are made
  // once the event loop runs again.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(0);
  connect(refreshTimer_, &QTimer::timeout, this, &CStackPanel::Sync);
  if (context_.workspace) {
    // The listener holds a guarded pointer and does not restart a timer that is already running,
    // so a burst of stack changes gives a single Sync.
    QPointer<QTimer> timer(refreshTimer_);
    context_.workspace->stack().SetChangeListener([timer] {
      if (timer && !timer->isActive()) timer->start();
    });
  }
  // Drops land on the frame (the documents do not take drops themselves).
  if (frame_) frame_->installEventFilter(this);
  // Fills the rows once at construction.
  Refresh();
}

CStackPanel::~CStackPanel() {
  // The stack may outlive the panel (or go first when the frame closes): the listener holds a
  // guarded pointer only, so nothing to undo here.
}

void CStackPanel::Sync() {
  if (!context_.workspace) return;
  // An unchanged stack skips the model reset, which would clear the view's selection and current
  // item.
  if (model_.IsCurrent(context_.workspace->stack())) return;
  Refresh();
}

void CStackPanel::Refresh() {
  if (!context_.workspace) return;
  items_->Reset([this] { model_.Refresh(context_.workspace->stack()); });
  const std::size_t n = model_.RowCount();
  // Zero curves give "Stack: no curves", one gives "Stack: 1 curve" and 7 give "Stack: 7 curves".
  setWindowTitle(n == 0   ? tr("Stack: no curves")
                 : n == 1 ? tr("Stack: 1 curve")
                          : tr("Stack: %1 curves").arg(n));
  // The reset cleared the view's selection, so the model's selection is shown again.
  ShowSelectionInView();
}

void CStackPanel::ShowSelectionInView() {
  QItemSelection selection;
  const int last = kStackColumnCount - 1;
  for (std::size_t r : model_.SelectedRows())
    selection.select(items_->index(int(r), 0), items_->index(int(r), last));
  applyingSelection_ = true;
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  applyingSelection_ = false;
}

void CStackPanel::Select(const std::vector<StackObject*>& curves) {
  Sync();
  model_.SelectCurves(curves);
  ShowSelectionInView();
}

std::vector<StackObject*> CStackPanel::Selected() {
  Sync();
  return model_.SelectedCurves();
}

void CStackPanel::Say(const QString& text) {
  // The message stays in the status bar for 5 seconds.
  if (frame_) frame_->statusBar()->showMessage(text, 5000);
}

void CStackPanel::OpenNewGraph(const std::vector<StackObject*>& curves) {
  if (!context_.workspace || curves.empty()) return;
  // The graph of a quick graph: indices in stack order, layout 0 (superimposed).
  const std::vector<StackObject*> all = context_.workspace->stack().Snapshot();
  GraphRequest request;
  for (StackObject* c : curves) {
    if (!IsPlotableType(c->typeCode)) continue;
    auto at = std::find(all.begin(), all.end(), c);
    if (at != all.end()) request.curves.push_back(std::size_t(at - all.begin()));
  }
  // When every curve is skipped, no window opens and only the message is shown.
  if (request.curves.empty()) {
    Say(tr("These curves cannot be drawn in a graph."));
    return;
  }
  OpenGraphWindow(request, context_);
  Say(request.curves.size() == 1 ? tr("New graph of 1 curve")
                                 : tr("New graph of %1 curves").arg(request.curves.size()));
}

void CStackPanel::GraphSelected() {
  OpenNewGraph(Selected());
  if (frame_) frame_->UpdateCommandStates();
}

void CStackPanel::AddSelectedToGraph() {
  const std::vector<StackObject*> curves = Selected();
  if (curves.empty()) return;
  // With no active graph, activation falls back to a new graph.
  GraphWindow* graph = ActiveGraphWindow(context_.documents);
  if (!graph) {
    OpenNewGraph(curves);
  } else {
    // A result of zero gives the "already shown" message instead of a count.
    const int added = AddCurvesToGraph(*graph, curves);
    Say(added == 0 ? tr("The graph shows these curves already (or has no room for more).")
                   : tr("Added %1 to the graph \"%2\"")
                         .arg(added == 1 ? tr("1 curve") : tr("%1 curves").arg(added), graph->windowTitle()));
  }
  if (frame_) frame_->UpdateCommandStates();
}

void CStackPanel::RunOnSelected(unsigned id) {
  const std::vector<StackObject*> curves = Selected();
  if (curves.empty()) return;
  {
    // The Busy is optional when there is no frame and ends with this block. Its Leave only
    // schedules the dispatcher's drain from the event loop, so a queued open runs after this
    // method returns.
    std::unique_ptr<CShellRequestDispatcher::Busy> busy;
    if (frame_) busy = std::make_unique<CShellRequestDispatcher::Busy>(frame_->shellRequests());
    RunStackDialogCommandOn(id, context_, curves);
  }
  // The command may have discarded or changed curves before the change timer fires, so the rows
  // are brought up to date at once.
  Sync();
  if (frame_) frame_->UpdateCommandStates();
}

void CStackPanel::ExportSelected() {
  std::vector<const PlotableStackObject*> curves;
  // Only curves that are PlotableStackObjects are exported; the others are left out.
  for (StackObject* c : Selected())
    if (auto* p = dynamic_cast<const PlotableStackObject*>(c)) curves.push_back(p);
  if (curves.empty()) return;
  // Busy lasts until the export returns.
  std::unique_ptr<CShellRequestDispatcher::Busy> busy;
  if (frame_) busy = std::make_unique<CShellRequestDispatcher::Busy>(frame_->shellRequests());
  ExportCurves(curves, context_);
}

QMenu* CStackPanel::BuildContextMenu(QWidget* parent) {
  Sync();
  const StackPanelModel::Actions can = model_.EnabledActions();
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("stackPanelMenu"));
  // The slot may be any callable; every action is connected with this panel as context, so no slot
  // runs after the panel is gone.
  auto add = [&](const QString& text, const char* name, bool enabled, auto slot) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(tr("&Graph"), "stackGraph", can.graph, [this] { GraphSelected(); });
  QAction* toGraph =
      add(tr("&Add to Active Graph"), "stackAddToGraph",
          can.graph && ActiveGraphWindow(context_.documents) != nullptr, [this] { AddSelectedToGraph(); });
  toGraph->setShortcut(QKeySequence(Qt::Key_Return));
  menu->addSeparator();
  add(tr("&Units..."), "stackUnits", can.units, [this] { RunOnSelected(cmd::kUnits); });
  add(tr("&Per-Unit Bases..."), "stackPerUnit", can.perUnit, [this] { RunOnSelected(cmd::kBaseQuantities); });
  QAction* discard =
      add(tr("&Discard..."), "stackDiscard", can.discard, [this] { RunOnSelected(cmd::kDiscard); });
  // The same key as the view's Discard action.
  discard->setShortcut(QKeySequence::Delete);
  menu->addSeparator();
  add(tr("&Export..."), "stackExport", can.exportCurves, [this] { ExportSelected(); });
  return menu;
}

QMimeData* CStackPanel::MimeFor(const std::vector<StackObject*>& curves) {
  auto* data = new QMimeData;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  QStringList names;
  for (StackObject* c : curves) {
    // Each address is written as 64 bits, which is enough for any pointer size. The address means
    // something only inside this process, which is why CurvesFrom checks each one against the
    // stack.
    out << quint64(reinterpret_cast<quintptr>(c));
    // A plain-text form, with one short name per line, goes along for targets that take text.
    names << QString::fromStdString(c->shortName.str());
  }
  data->setData(QString::fromLatin1(kCurveMimeType), bytes);
  data->setText(names.join(QLatin1Char('\n')));
  return data;
}

std::vector<StackObject*> CStackPanel::CurvesFrom(const QMimeData* data, const CurveStack& stack) {
  std::vector<StackObject*> out;
  if (!data || !data->hasFormat(QString::fromLatin1(kCurveMimeType))) return out;
  QDataStream in(data->data(QString::fromLatin1(kCurveMimeType)));
  while (!in.atEnd()) {
    quint64 v = 0;
    in >> v;
    // A trailing value that is cut short sets a bad status and ends the loop, so only complete
    // addresses are read.
    if (in.status() != QDataStream::Ok) break;
    // Only addresses of curves on this stack: data from elsewhere, or a curve discarded
    // meanwhile, is never followed.
    auto* c = reinterpret_cast<StackObject*>(quintptr(v));
    if (stack.Contains(c)) out.push_back(c);
  }
  return out;
}

CStackPanel::DropKind CStackPanel::DropTargetAt(QPoint areaPos, GraphWindow** graph) const {
  *graph = nullptr;
  QMdiArea* area = context_.documents;
  // A point outside the area's viewport takes no drop.
  if (!area || !area->viewport()->rect().contains(areaPos)) return DropKind::None;
  // StackingOrder runs from bottom to top, so walking it backwards lets the topmost window under
  // the point decide. A visible window that is not a graph gives None; an empty spot gives
  // NewGraph.
  const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QMdiSubWindow* sub = *it;
    if (!sub->isVisible() || !sub->geometry().contains(areaPos)) continue;
    *graph = qobject_cast<GraphWindow*>(sub->widget());
    return *graph ? DropKind::Graph : DropKind::None;
  }
  return DropKind::NewGraph;
}

bool CStackPanel::DropCurves(const std::vector<StackObject*>& curves, QPoint areaPos) {
  if (curves.empty()) return false;
  GraphWindow* graph = nullptr;
  switch (DropTargetAt(areaPos, &graph)) {
    case DropKind::None:
      Say(tr("Drop curves on a graph, or on the empty workspace for a new graph."));
      return false;
    case DropKind::NewGraph:
      OpenNewGraph(curves);
      break;
    case DropKind::Graph: {
      const int added = AddCurvesToGraph(*graph, curves);
      // The subwindow holding the graph is activated so that the result is in view.
      if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(graph->parentWidget()))
        context_.documents->setActiveSubWindow(sub);
      Say(added == 0
              ? tr("The graph shows these curves already (or has no room for more).")
              : tr("Added %1 to the graph \"%2\"")
                    .arg(added == 1 ? tr("1 curve") : tr("%1 curves").arg(added), graph->windowTitle()));
      break;
    }
  }
  if (frame_) frame_->UpdateCommandStates();
  return true;
}

bool CStackPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only the frame's events are handled, and only while a workspace exists.
  if (watched != frame_ || !context_.workspace) return QDockWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QDockWidget::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  if (!drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(kCurveMimeType)))
    return QDockWidget::eventFilter(watched, event);  // files: the frame opens them
  // A curve drag with no document area is not filtered, so it goes on to the frame.
  if (!context_.documents) return false;
  // Subwindow geometry is relative to the area's viewport, so the drop point is mapped from frame
  // coordinates into it.
  const QPoint areaPos = context_.documents->viewport()->mapFrom(frame_, drop->position().toPoint());
  GraphWindow* graph = nullptr;
  const bool target = DropTargetAt(areaPos, &graph) != DropKind::None;
  if (type == QEvent::Drop) {
    if (target) {
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Graphs are made after the drag has ended: the source still waits for the drop's answer.
      const std::vector<StackObject*> curves = CurvesFrom(drop->mimeData(), context_.workspace->stack());
      // The lambda keeps copies of the curves and the point, because the drop event and its mime
      // data are gone by the time it runs.
      QTimer::singleShot(0, this, [this, curves, areaPos] {
        // Discarded meanwhile: left out.
        std::vector<StackObject*> still;
        for (StackObject* c : curves)
          if (context_.workspace->stack().Contains(c)) still.push_back(c);
        // If every curve was discarded, the list is empty and DropCurves does nothing.
        DropCurves(still, areaPos);
      });
    } else {
      // Ignoring tells the drag source that the drop was refused.
      drop->ignore();
    }
    // Curve drags are always consumed here, so the frame never handles them as file drops.
    return true;
  }
  if (type == QEvent::DragEnter) {
    // Accept the drag over the whole frame; whether a point takes the drop is said per move.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
  }
  // The only type left at this point is DragMove.
  auto* move = static_cast<QDragMoveEvent*>(event);
  // Accepting or ignoring on each move lets the cursor show whether the point under it takes the
  // drop.
  if (target) {
    move->setDropAction(Qt::CopyAction);
    move->accept();
  } else {
    move->ignore();
  }
  return true;
}

}  // namespace vesk
