#pragma once
// Helpers of the graph commands (RunGraphCommand and OpenGraphWindow are declared with the
// frame's seam in ViewerCommands.h).
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"

class QDialog;
class QMdiArea;

namespace vesk {

class GraphWindow;
struct ViewerContext;

// How the graph commands run their modal dialogs; tests install a runner that fills the dialog
// and returns the result without a modal loop. Null restores QDialog::exec.
using GraphDialogRunner = std::function<int(QDialog&)>;
void SetGraphDialogRunner(GraphDialogRunner runner);

// Closes every child window of `documents` that shows `curve` (those that offer
// closeIfShows(QVariantList), as graph windows do). The frame's CurveDocumentHost calls it.
void CloseDocumentsShowing(QMdiArea* documents, const StackObject& curve);

// The graph window of the active (or else current) child window, or null.
GraphWindow* ActiveGraphWindow(QMdiArea* documents);
// Puts a new graph window for `document` into the document area (or shows it alone without one).
GraphWindow* AddGraphWindow(std::unique_ptr<GraphDocument> document, ViewerContext& context);
// Opens the graphs of a selection: one window for the curves, or one per curve for
// Auto-Create Windows. Returns the windows made.
std::vector<GraphWindow*> OpenGraphs(const GraphSelection& selection, const std::vector<StackObject*>& curves,
                                     ViewerContext& context);
// Adds the drawable `curves` that the graph does not show yet (a stacked graph takes no more
// than its maximum). Returns how many were added.
int AddCurvesToGraph(GraphWindow& window, std::span<StackObject* const> curves);
// File export of stack curves: the save dialog with the data types (text, CSV, COMTRADE, PQDIF,
// converter configuration), then the same writers as a graph's export.
void ExportCurves(const std::vector<const PlotableStackObject*>& curves, ViewerContext& context);

}  // namespace vesk
