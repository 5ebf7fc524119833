/*
 * Dispatches the viewer's graph commands and opens graph windows. RunGraphCommand handles the
 * commands that need no window first (new graph, default scale and grid, page setup), then sends
 * the rest to the document of the active graph window. Each dialog command builds a dialog model
 * from the document or the program preferences, runs its view through RunDialog, and writes the
 * model's Result back only on Accepted. RunDialog goes through an installable runner so dialogs
 * can be driven without a modal loop, and SharedPrinter keeps one printer across page setup, print
 * and preview. Graph export and ExportCurves share ChooseExportFile and WriteCurves, while
 * OpenGraphs and AddGraphWindow build the windows and wire their pointer readout to the frame.
 */
#include "vesk32/graphs/ui/GraphCommands.h"

#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVariantList>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/export/GraphExport.h"
#include "vesk32/graphs/GraphGridDialogModel.h"
#include "vesk32/graphs/GraphScaleDialogModel.h"
#include "vesk32/graphs/GraphSelectDialogModel.h"
#include "vesk32/graphs/GraphTextDialogModel.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ReselectDialogModel.h"
#include "vesk32/graphs/ui/GraphGridDlg.h"
#include "vesk32/graphs/ui/GraphScaleDlg.h"
#include "vesk32/graphs/ui/GraphSelectDlg.h"
#include "vesk32/graphs/ui/GraphTextDlg.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/StackPanelModel.h"

namespace vesk {
namespace {

// A function-local static, created on first use. An empty std::function tests false, so RunDialog
// falls back to exec until a runner is set.
GraphDialogRunner& Runner() {
  static GraphDialogRunner runner;
  return runner;
}

int RunDialog(QDialog& dialog) {
  // The runner's return value stands in for exec's, so callers compare it with QDialog::Accepted
  // either way.
  return Runner() ? Runner()(dialog) : dialog.exec();
}

QPrinter& SharedPrinter() {
  // One printer for the session, so the page set up once is used by every print.
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

// 3-D histograms have no crosshair, grid styles or manual scale.
bool RefusedOn3D(const GraphDocument& doc, const char* text) {
  // Returns true after showing the warning, and the caller then skips the action. A 2-D document
  // passes with no message.
  if (!doc.Is3D()) return false;
  CurrentMessenger().Message("Not Supported", text, MessageIcon::Exclamation, MessageButtons::Ok);
  return true;
}

std::vector<StackObject*> ShownCurves(const GraphDocument& doc) {
  std::vector<StackObject*> out;
  // Takes the first CurveCount minus BackgroundCount entries of Curves(). For example, 5 curves
  // with 2 background curves yield the first 3. The size check keeps the loop inside Curves() if
  // it holds fewer entries than the count.
  const std::size_t n = doc.CurveCount() - doc.BackgroundCount();
  for (std::size_t i = 0; i < n && i < doc.Curves().size(); ++i) out.push_back(doc.Curves()[i]);
  return out;
}

// Does nothing without a workspace or if the model cannot open. The program's scale preferences
// seed the selection, and nothing opens on Cancel or on an empty curve choice.
void NewGraph(ViewerContext& context) {
  if (!context.workspace) return;
  GraphSelectDialogModel model(context.workspace->stack(), ProgramPreferences().scale);
  if (!model.Open()) return;
  CGraphSelectDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted || model.curves.empty()) return;
  OpenGraphs(model.selection, model.curves, context);
}

void Reselect(GraphWindow& window, ViewerContext& context) {
  if (!context.workspace) return;
  // The dialog starts from the curves the graph shows now, background curves excluded. SetCurves
  // then replaces the whole list with the model's result.
  ReselectDialogModel model(context.workspace->stack(), ShownCurves(window.document()));
  if (!model.Open()) return;
  CReselectDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  std::vector<StackObject*> curves = model.Result();
  window.document().SetCurves(curves);
}

void GraphScale(GraphWindow& window, ViewerContext& context) {
  GraphDocument& doc = window.document();
  if (RefusedOn3D(doc, "Manual scaling and zooming not available on 3D histograms.")) return;
  const GraphDataRange& r = doc.DataRange();
  // An axis whose min is above its max counts as having no data, and the dialog then gets 0 for
  // both ends. For example, xMin 1 and xMax 0 give 0 and 0.
  const bool hasX = r.xMin <= r.xMax, hasY = r.yMin <= r.yMax;
  // GlobalScale builds the same model with false and no data range; here the flag is true and the
  // document's own scale is edited.
  GraphScaleDialogModel model(doc.Scale(), true, hasX ? r.xMin : 0, hasX ? r.xMax : 0, hasY ? r.yMin : 0,
                              hasY ? r.yMax : 0);
  CScaleDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  doc.SetScale(model.Result());
}

void GraphGrid(GraphWindow& window, ViewerContext& context) {
  GraphDocument& doc = window.document();
  if (RefusedOn3D(doc, "Grid styles not available on 3D histograms.")) return;
  GraphGridDialogModel model(doc.Grid());
  CGridDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  doc.SetGrid(model.Result());
}

void GraphText(GraphWindow& window, ViewerContext& context) {
  GraphTextDialogModel model(window.document().Texts());
  CTextDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  window.document().SetTexts(model.Result());
}

void SavePreferences() {
  std::string error;
  // Save reports its failure through the string, and the message shows that text after the fixed
  // prefix.
  if (!ProgramPreferences().Save(&error)) ShowText("The preferences could not be saved: " + error);
}

void GlobalScale(ViewerContext& context) {
  GraphScaleDialogModel model(ProgramPreferences().scale, false);
  CScaleDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  // The new defaults are set in memory before saving, so they stay set even when the save fails.
  ProgramPreferences().scale = model.Result();
  SavePreferences();
}

void GlobalGrid(ViewerContext& context) {
  GraphGridDialogModel model(ProgramPreferences().grid);
  CGridDialog dialog(model, context.frame);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  ProgramPreferences().grid = model.Result();
  SavePreferences();
}

// The chart as a picture (in place of the metafile), then the data types of the curves.
struct ExportType {
  const char* filter;
  const char* suffix;
  int dataType;  // graph export type of the curve data; 0: a picture
};
// Picture entries come first, and kFirstDataType marks where the data types start, so ExportCurves
// can offer only the tail. Two entries share the "cfg" suffix; the chosen filter, not the file's
// extension, decides the format.
constexpr ExportType kExportTypes[] = {
    {"SVG Picture (*.svg)", "svg", 0},
    {"PNG Picture (*.png)", "png", 0},
    {"PDF Document (*.pdf)", "pdf", 0},
    {"ASCII Tabbed Text File (*.txt)", "txt", 2},
    {"Comma Separated Values (*.csv)", "csv", 3},
    {"IEEE COMTRADE ASCII (*.cfg)", "cfg", 4},
    {"Power Quality Data (*.pqd)", "pqd", 5},
    {"Tabulon Config (*.cfg)", "cfg", 6},
};
// Equals the number of picture entries at the head of kExportTypes.
constexpr std::size_t kFirstDataType = 3;

// The save dialog over `types`; false on Cancel. The chosen type decides the format; the name
// gets its extension.
bool ChooseExportFile(ViewerContext& context, const QString& title, const QString& objectName,
                      std::span<const ExportType> types, QString* path, const ExportType** chosen) {
  QFileDialog dialog(context.frame, title);
  dialog.setObjectName(objectName);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const ExportType& t : types) filters << QString::fromLatin1(t.filter);
  dialog.setNameFilters(filters);
  // Opens in the workspace's current directory when one is set; otherwise QFileDialog picks its
  // own start.
  if (context.workspace && !context.workspace->currentDirectory.empty())
    dialog.setDirectory(QString::fromStdString(context.workspace->currentDirectory));
  // Cancel, or an empty selection, returns false and leaves path and chosen unset. Otherwise the
  // selected filter's index picks the entry; if indexOf returns -1 (no match), std::max falls back
  // to the first type.
  if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().front();
  *chosen = &types[std::size_t(std::max(0, int(filters.indexOf(dialog.selectedNameFilter()))))];
  const QString suffix = QString::fromLatin1((*chosen)->suffix);
  // Appends the suffix only when it is missing, compared case-insensitively. "plot.CSV" stays as
  // it is, "plot" becomes "plot.csv", and "plot.txt" with CSV chosen becomes "plot.txt.csv".
  if (!path->endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive)) *path += QLatin1Char('.') + suffix;
  return true;
}

void WriteCurves(const QString& path, const ExportType& type,
                 const std::vector<const PlotableStackObject*>& curves, const PreferenceSettings& prefs) {
  // dataType selects the writer through GraphExportFormatOf. The options come from the preferences
  // passed in: the document's for a graph, the program's for ExportCurves.
  const GraphExportResult r = ExportGraphCurves(path.toStdString(), GraphExportFormatOf(type.dataType),
                                                curves, ExportOptions::From(prefs));
  // A wrong type and an unopenable file each get their own message, with message 2011 naming the
  // path. Any other failure shows the writer's error text, or a generic line when that text is
  // empty, and success shows nothing.
  if (r.code == kExportWrongType)
    ShowText("Wrong file type");
  else if (r.code == kExportCannotOpen)
    ShowMessage(2011, path.toLocal8Bit().constData());
  else if (r.code != kExportDone)
    ShowText(r.error.empty() ? std::string("The graph could not be exported.") : r.error);
}

void Export(GraphWindow& window, ViewerContext& context) {
  QString path;
  const ExportType* type = nullptr;
  if (!ChooseExportFile(context, QObject::tr("Export Graph"), QStringLiteral("exportGraphDialog"),
                        kExportTypes, &path, &type))
    return;
  // The window draws picture types itself, and a failure there is reported with the same message
  // 2011 as an unopenable file.
  if (type->dataType == 0) {
    if (!window.ExportPicture(path)) ShowMessage(2011, path.toLocal8Bit().constData());
    return;
  }
  const GraphDocument& doc = window.document();
  std::vector<const PlotableStackObject*> curves;
  // Same filter as ShownCurves: the trailing background curves are left out. The test is written
  // as an addition, so it compares without subtracting the two counts.
  for (std::size_t i = 0; i + doc.BackgroundCount() < doc.CurveCount() && i < doc.Curves().size(); ++i)
    curves.push_back(doc.Curves()[i]);
  WriteCurves(path, *type, curves, doc.Preferences());
}

}  // namespace

void SetGraphDialogRunner(GraphDialogRunner runner) {
  // Passing an empty function makes RunDialog use exec again.
  Runner() = std::move(runner);
}

void ExportCurves(const std::vector<const PlotableStackObject*>& curves, ViewerContext& context) {
  // An empty list returns before any dialog is shown.
  if (curves.empty()) return;
  QString path;
  const ExportType* type = nullptr;
  // The data types only: there is no chart to draw.
  if (!ChooseExportFile(context, QObject::tr("Export Curves"), QStringLiteral("exportCurvesDialog"),
                        std::span<const ExportType>(kExportTypes).subspan(kFirstDataType), &path, &type))
    return;
  // No graph is involved, so the program preferences supply the export options.
  WriteCurves(path, *type, curves, ProgramPreferences());
}

int AddCurvesToGraph(GraphWindow& window, std::span<StackObject* const> curves) {
  GraphDocument& doc = window.document();
  const std::vector<StackObject*> shown = ShownCurves(doc);
  std::vector<StackObject*> all = CurvesWithAdded(shown, curves);
  // A stacked layout is capped at kMaxStackedGraphs but never cut below what it already shows, and
  // resize keeps the leading entries. With a maximum of 8, 6 shown and 4 new: 10 entries are
  // trimmed to 8, so 2 are added.
  if (doc.Layout() == GraphLayout::StackedGraphs && all.size() > GraphDocument::kMaxStackedGraphs)
    all.resize(std::max(shown.size(), GraphDocument::kMaxStackedGraphs));
  const int added = int(all.size() - shown.size());
  // The document is only reset when something was actually added.
  if (added > 0) doc.SetCurves(all);
  return added;
}

void CloseDocumentsShowing(QMdiArea* documents, const StackObject& curve) {
  AskDocuments(documents, "closeIfShows", {&curve});
}

GraphWindow* ActiveGraphWindow(QMdiArea* documents) {
  if (!documents) return nullptr;
  QMdiSubWindow* sub = documents->activeSubWindow();
  // activeSubWindow is null when the MDI area does not have focus, and currentSubWindow then gives
  // the last active one. qobject_cast yields null for a child that is not a graph, such as a
  // table.
  if (!sub) sub = documents->currentSubWindow();
  return sub ? qobject_cast<GraphWindow*>(sub->widget()) : nullptr;
}

GraphWindow* AddGraphWindow(std::unique_ptr<GraphDocument> document, ViewerContext& context) {
  // The window takes ownership of the document. The pane is found by its object name, and clearing
  // it on destroyed keeps the last readout from staying visible after the graph closes.
  auto* window = new GraphWindow(std::move(document));
  // The frame's status bar shows X/Y under the mouse of whichever graph it is over.
  if (context.frame)
    if (auto* pane = context.frame->findChild<QLabel*>(QStringLiteral("pointerPane"))) {
      QObject::connect(window, &GraphWindow::pointerReadout, pane, &QLabel::setText);
      QObject::connect(window, &QObject::destroyed, pane, &QLabel::clear);
    }
  if (context.documents) {
    QMdiSubWindow* sub = context.documents->addSubWindow(window);
    // WA_DeleteOnClose makes closing the subwindow delete it and the graph window inside it, which
    // fires the destroyed connection above. The title is copied only once, here.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->resize(680, 480);
    sub->show();
    context.documents->setActiveSubWindow(sub);
  } else {
    // Without an MDI area the graph becomes a top-level window.
    window->show();
  }
  return window;
}

std::vector<GraphWindow*> OpenGraphs(const GraphSelection& selection, const std::vector<StackObject*>& curves,
                                     ViewerContext& context) {
  std::vector<GraphWindow*> out;
  if (curves.empty()) return out;
  // Each call builds a fresh document from the program preferences. A document with no drawable
  // curves after Init gets no window, so the result can hold fewer windows than requested.
  auto open = [&](std::span<StackObject* const> some) {
    auto doc = std::make_unique<GraphDocument>(ProgramPreferences());
    doc->Init(selection, some);
    if (doc->CurveCount() == 0) return;  // nothing that can be drawn
    out.push_back(AddGraphWindow(std::move(doc), context));
  };
  if (selection.layout == GraphLayout::AutoCreateWindows) {
    // Each curve becomes a one-element span over the loop variable, so 3 curves give up to 3
    // windows. Every other layout puts all the curves in one window.
    for (StackObject* c : curves) open(std::span<StackObject* const>(&c, 1));
  } else {
    open(curves);
  }
  return out;
}

void OpenGraphWindow(const GraphRequest& request, ViewerContext& context) {
  if (!context.workspace) return;
  // request.curves holds indexes into the stack snapshot; any index past its end is skipped
  // without a message.
  const std::vector<StackObject*> all = context.workspace->stack().Snapshot();
  std::vector<StackObject*> curves;
  for (std::size_t i : request.curves)
    if (i < all.size()) curves.push_back(all[i]);
  GraphSelection selection;
  const ScaleSettings& defaults = ProgramPreferences().scale;
  selection.xLog = defaults.logX != 0;
  selection.xProb = defaults.probX != 0;
  selection.yLog = defaults.logY != 0;
  selection.polar = defaults.polar != 0;
  // The clamp keeps the cast in range: a layout of 7 becomes 4 and -1 becomes 0.
  selection.layout = static_cast<GraphLayout>(std::clamp(request.layout, 0, 4));
  if (selection.layout != GraphLayout::Superimpose && selection.layout != GraphLayout::AutoCreateWindows)
    selection.polar = false;  // a polar grid has one plot area
  if (selection.layout == GraphLayout::StackedGraphs && curves.size() > GraphDocument::kMaxStackedGraphs)
    curves.resize(GraphDocument::kMaxStackedGraphs);
  OpenGraphs(selection, curves, context);
}

bool RunGraphCommand(unsigned id, ViewerContext& context) {
  // These commands need no graph window and count as handled even when their dialog is cancelled.
  if (id == cmd::kNewGraph) {
    NewGraph(context);
    return true;
  }
  if (id == cmd::kGlobalScale) {
    GlobalScale(context);
    return true;
  }
  if (id == cmd::kGlobalGrid) {
    GlobalGrid(context);
    return true;
  }
  if (id == cmd::kPrintSetup) {
    // Page setup edits the shared printer, which the print and preview dialogs below then reuse.
    QPageSetupDialog dialog(&SharedPrinter(), context.frame);
    RunDialog(dialog);
    return true;
  }
  // Reached only after the window-free commands. Returning false lets the caller try the id
  // elsewhere.
  GraphWindow* window = ActiveGraphWindow(context.documents);
  if (!window) return false;  // a table or nothing: not ours
  GraphDocument& doc = window->document();
  switch (id) {
    case cmd::kReselect:
      Reselect(*window, context);
      return true;
    case cmd::kScale:
      GraphScale(*window, context);
      return true;
    case cmd::kGrid:
      GraphGrid(*window, context);
      return true;
    case cmd::kText:
      GraphText(*window, context);
      return true;
    case cmd::kAutoscale:
      // Autoscale is refused on 3-D with the same text as manual scaling.
      if (!RefusedOn3D(doc, "Manual scaling and zooming not available on 3D histograms.")) doc.Autoscale();
      return true;
    case cmd::kCrosshair:
      if (!RefusedOn3D(doc, "Crosshairs not available on 3D histograms.")) doc.ToggleCrosshair();
      return true;
    case cmd::kZoomBack:
      // Zooming, copying, export and printing run without the 3-D check.
      doc.ZoomBack();
      return true;
    case cmd::kZoomForward:
      doc.ZoomForward();
      return true;
    case cmd::kCopy:
      window->CopyToClipboard();
      return true;
    case cmd::kExport:
      Export(*window, context);
      return true;
    case cmd::kPrint: {
      QPrintDialog dialog(&SharedPrinter(), context.frame);
      // The dialog writes its choices into the shared printer, and printing happens only after
      // Accept.
      if (RunDialog(dialog) == QDialog::Accepted) window->Print(SharedPrinter());
      return true;
    }
    case cmd::kPrintPreview: {
      QPrintPreviewDialog dialog(&SharedPrinter(), context.frame);
      // The preview emits paintRequested with its printer each time it renders. Using the window
      // as the connection's context ties the connection's lifetime to the window.
      QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, window,
                       [window](QPrinter* printer) { window->Print(*printer); });
      RunDialog(dialog);
      return true;
    }
    default:
      // Unknown ids are left to other handlers.
      return false;
  }
}

}  // namespace vesk
