#pragma once
// The stack panel: a dock beside the documents listing every curve on the stack (name, type,
// unit, points, source file), sortable by any column, several rows selectable. A double click
// adds the selected curves to the active graph (a new graph when none is active); curves dragged
// onto a graph join it, dropped on the empty workspace they open a new graph. Its context menu
// graphs, sets units and per-unit bases, discards and exports through the stack's own dialogs.
// The rows follow the stack: loads, calculator results, discards, renames and unit changes.
#include <QDockWidget>
#include <QPoint>

#include <memory>
#include <vector>

#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/stack/StackPanelModel.h"

class QMenu;
class QMimeData;
class QTimer;
class QTreeView;

namespace vesk {

class CMainFrame;
class GraphWindow;
class StackPanelItemModel;

class CStackPanel : public QDockWidget {
  Q_OBJECT
 public:
  // The MIME type of dragged curves: addresses of curves on this program's stack.
  static constexpr const char* kCurveMimeType = "application/x-vesk-stack-curves";

  // `context` (the frame's backend's) must outlive the panel.
  CStackPanel(ViewerContext& context, CMainFrame* frame);
  ~CStackPanel() override;

  QTreeView* view() const { return view_; }
  const StackPanelModel& model() const { return model_; }

  // Rows from the stack again when it changed since the last look (the stack's changes are
  // gathered and shown once the event loop runs; commands call this first).
  void Sync();
  // Selects the rows of `curves` in the view.
  void Select(const std::vector<StackObject*>& curves);

  // --- what the rows' actions do (the selection) --------------------------------------------
  // A new graph of the selected curves.
  void GraphSelected();
  // The selected curves join the active graph; without one they open a new graph.
  void AddSelectedToGraph();
  // Units, base quantities or discard (command ids) with the selection chosen in the dialog.
  void RunOnSelected(unsigned id);
  // The export dialog for the selected curves.
  void ExportSelected();
  // The context menu for the current selection (the caller owns it).
  QMenu* BuildContextMenu(QWidget* parent);

  // A drop of `curves` at `areaPos` (viewport coordinates of the document area): onto a graph
  // they join it, onto the empty workspace they open a new graph, onto another window nothing.
  // True when the curves went somewhere.
  bool DropCurves(const std::vector<StackObject*>& curves, QPoint areaPos);
  // Drag data for `curves`, and the curves back from drag data (only those still on the stack).
  static QMimeData* MimeFor(const std::vector<StackObject*>& curves);
  static std::vector<StackObject*> CurvesFrom(const QMimeData* data, const CurveStack& stack);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class DropKind { None, NewGraph, Graph };
  DropKind DropTargetAt(QPoint areaPos, GraphWindow** graph) const;
  void Refresh();
  void ShowSelectionInView();
  void Say(const QString& text);
  void OpenNewGraph(const std::vector<StackObject*>& curves);
  std::vector<StackObject*> Selected();

  ViewerContext& context_;
  CMainFrame* frame_;
  StackPanelModel model_;
  std::unique_ptr<StackPanelItemModel> items_;
  QTreeView* view_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  bool applyingSelection_ = false;
};

}  // namespace vesk
