/*
 * Implements the frame's ViewerBackend on one Workspace. The constructor binds the workspace's
 * callbacks to windows: the load dialog, redraws of document windows, the text viewer and macro
 * paths. Opening a path or the dialog pulls the settings into the workspace before reading and
 * writes FILTER and SUBTYPE back afterwards. A load may be followed by graphs of the curves it
 * appended. RunCommand tries, in order, refresh, the stack dialogs, the graph commands and the SOS
 * builder, and otherwise reports the command as unavailable. AskDocuments calls a named invokable
 * on every document window. Until Attach runs, the context has no frame and no document area.
 */
#include "vesk32/app/ui/WorkspaceViewerBackend.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "pqdif/PersistController.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/ui/WaitCursor.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ui/GraphCommands.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/ui/LoadDialog.h"
#include "vesk32/tables/ui/FileView.h"

namespace vesk {

WorkspaceViewerBackend::WorkspaceViewerBackend() {
  // The workspace pointer is set at once; frame and documents follow in Attach.
  context_.workspace = &ws_;
  SyncPreferences();
  // With the closer registered, the stack asks for windows showing a curve to close before it
  // deletes that curve.
  ws_.stack().SetDocumentHost(&documentCloser_);
  ws_.loadDialog = [this](LoadDialogModel& model) {
    bool ok = CLoadDialog::Run(model, context_.frame);
    // Reading starts as soon as the dialog closes.
    if (ok && !readingCursor_) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      readingCursor_ = true;
    }
    return ok;
  };
  ws_.redrawDocuments = [this](const RefreshedCurves& curves) { return RedrawDocuments(curves); };
  ws_.viewAsText = [this](const std::string& path) { ViewAsText(path); };
  ws_.runMacro = [this](const std::string& path) {
    // The macro path is kept only while OpenWithDialog has set pendingMacro_; at any other time
    // the request is dropped.
    if (pendingMacro_) *pendingMacro_ = path;
  };
}

WorkspaceViewerBackend::~WorkspaceViewerBackend() {
  // documentCloser_ is destroyed before ws_, so the stack must stop calling it first.
  ws_.stack().SetDocumentHost(nullptr);
  // Pops the cursor when a load dialog was accepted but LoadCurrent never ran.
  if (readingCursor_) QApplication::restoreOverrideCursor();
}

void WorkspaceViewerBackend::Attach(QWidget* frame, QMdiArea* documents, SettingsStore* settings) {
  context_.frame = frame;
  context_.documents = documents;
  settings_ = settings;
}

void WorkspaceViewerBackend::SyncPreferences() {
  // The preferences can change between any two commands; a damaged value keeps the last good one.
  const double f = ProgramPreferences().BaseFrequency;
  // For example 0, -50, NaN or infinity are ignored, while 60 replaces the old value.
  if (f > 0.0 && std::isfinite(f)) ws_.baseFrequency = f;
}

void WorkspaceViewerBackend::PullSettings() {
  SyncPreferences();
  if (!settings_) return;
  for (const char* key : {"FILTER", "SUBTYPE"}) {
    std::string v = settings_->GetString("General", key, "");
    // An empty stored value leaves the workspace's own value in place.
    if (!v.empty()) ws_.settings[std::string("General/") + key] = v;
  }
  // 1: the open dialog starts on the last type chosen rather than on all supported files.
  ws_.settings["Settings/OpenOnLastType"] = settings_->GetString("Settings", "OpenOnLastType", "0");
  // The code page of recorder texts that are not UTF-8 ("auto" guesses it per file).
  SetComtradeTextEncoding(ParseTextEncoding(settings_->GetString("Settings", "TextEncoding", "auto")));
  // How far one compressed PQDIF record may inflate (MiB); absent or bad: the default.
  const auto mb = ParseInteger<std::uint64_t>(settings_->GetString("Settings", "MaxRecordMB", ""));
  // From 1 to 2^20 MiB the value is shifted into bytes, so 64 becomes 67108864, and the cap keeps
  // the shift within 64 bits. Zero, larger or unparsable values pass 0.
  pqdif::SetDefaultMaxRecordBytes(mb && *mb >= 1 && *mb <= (std::uint64_t(1) << 20) ? *mb << 20 : 0);
}

void WorkspaceViewerBackend::PushSettings() {
  // Only FILTER and SUBTYPE go back; the other keys are read but never written here.
  if (!settings_) return;
  for (const char* key : {"FILTER", "SUBTYPE"}) {
    auto it = ws_.settings.find(std::string("General/") + key);
    if (it != ws_.settings.end()) settings_->SetString("General", key, it->second);
  }
}

// Returns 0 when a reader opened, the reader's own status on failure, kReaderNoReader for a
// readable file of no known type, and otherwise kAlreadyReported.
int WorkspaceViewerBackend::OpenPath(const std::string& path) {
  PullSettings();
  int status = kReaderOk;
  DataFile* reader = nullptr;
  {
    // The scope ends the wait cursor before the settings are written and before the caller reports
    // anything.
    WaitCursor wait;
    reader = ws_.OpenPath(path, &status);
  }
  PushSettings();
  if (reader) return 0;
  if (status != kReaderOk) return status;
  // A readable file that neither its extension nor its content ties to a type would otherwise
  // open silently to nothing.
  QFileInfo info(QString::fromStdString(path));
  // lastOpen().format is empty when neither the extension nor the content matched any type.
  if (info.isFile() && info.isReadable() && !ws_.lastOpen().format) return kReaderNoReader;
  return kAlreadyReported;
}

void WorkspaceViewerBackend::ReportOpenFailure(int status, const std::string& path) {
  // The workspace has already shown its own message.
  if (status == kAlreadyReported) return;
  Workspace::ReportOpenStatus(status, path, ws_.lastOpen().note);
}

std::string WorkspaceViewerBackend::OpenNote() const {
  return ws_.lastOpen().note;
}

QStringList WorkspaceViewerBackend::DialogFilters(const FileTypeTable& table) {
  // First, and where the dialog starts: every format this build reads, by any of its names.
  QStringList all;
  for (const std::string& p : table.SupportedPatterns()) {
    const QString own = QString::fromStdString(p);
    // Each pattern is listed in its own, lower and upper case without duplicates: "*.Cfg" gives
    // "*.Cfg *.cfg *.CFG".
    for (const QString& v : {own, own.toLower(), own.toUpper()})
      if (!all.contains(v)) all << v;
  }
  QStringList out{QStringLiteral("All supported files (%1)").arg(all.join(QLatin1Char(' ')))};
  for (const FileFilter& f : table.filters()) {
    QString pattern = QString::fromStdString(f.entry->pattern);
    QStringList patterns;
    // "*.*" would miss files whose names have no dot.
    if (pattern == QLatin1String("*.*")) {
      patterns << QStringLiteral("*");  // every file, also those without an extension
    } else {
      // Further forms of the format (a single-file COMTRADE record's .cff) are listed too.
      QStringList own{pattern};
      if (f.format != nullptr)
        for (const QString& ext : QString::fromStdString(std::string(f.format->moreExtensions))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts))
          own << QLatin1Char('*') + ext;
      // Our file systems tell case apart; the types' own patterns do not.
      for (const QString& o : own)
        for (const QString& p : {o, o.toLower(), o.toUpper()})
          if (!patterns.contains(p)) patterns << p;
    }
    out << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.entry->description),
                                         patterns.join(QLatin1Char(' ')));
  }
  // Row 0 is every supported format; row i+1 is the table's filter i.
  return out;
}

bool RunOpenFileDialog(QWidget* parent, OpenFileChoice& choice) {
  QFileDialog dlg(parent, QObject::tr("Open"), choice.folder);
  dlg.setObjectName(QStringLiteral("openFileDialog"));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilters(choice.filters);
  // An out-of-range initialFilter leaves the dialog on its first filter.
  if (choice.initialFilter >= 0 && choice.initialFilter < choice.filters.size())
    dlg.selectNameFilter(choice.filters[choice.initialFilter]);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  choice.path = dlg.selectedFiles().front();
  // indexOf gives -1 for a filter it cannot find, which is clamped to row 0.
  choice.filter = std::max(0, int(choice.filters.indexOf(dlg.selectedNameFilter())));
  return true;
}

bool WorkspaceViewerBackend::OpenWithDialog(const std::string& startFolder, std::string* macroPath) {
  PullSettings();
  OpenFileChoice choice;
  // The start folder is the workspace's current directory, then `startFolder`, then the process's
  // working directory.
  if (!ws_.currentDirectory.empty())
    choice.folder = QString::fromStdString(ws_.currentDirectory);
  else if (!startFolder.empty())
    choice.folder = QString::fromStdString(startFolder);
  else
    choice.folder = QDir::currentPath();
  choice.filters = DialogFilters(ws_.fileTypes());
  choice.initialFilter = int(ws_.InitialDialogRow());
  // chooseFile, when set, replaces the Qt dialog.
  bool chosen = chooseFile ? chooseFile(choice) : RunOpenFileDialog(context_.frame, choice);
  if (!chosen || choice.path.isEmpty()) return false;

  // The pointer is live only during OpenFromDialog, so the runMacro callback writes into the
  // caller's string; clearing it afterwards keeps it from dangling.
  pendingMacro_ = macroPath;
  DataFile* reader = nullptr;
  {
    WaitCursor wait;
    reader = ws_.OpenFromDialog(choice.path.toStdString(), std::size_t(std::max(0, choice.filter)));
  }
  pendingMacro_ = nullptr;
  PushSettings();
  return reader != nullptr;
}

std::string WorkspaceViewerBackend::FilePath() const {
  return ws_.current() ? ws_.current()->path : std::string();
}

std::size_t WorkspaceViewerBackend::CurveCount() const {
  // stack() exists only on a non-const Workspace.
  return const_cast<Workspace&>(ws_).stack().size();
}

std::vector<std::string> WorkspaceViewerBackend::CurveName2s() const {
  std::vector<std::string> out;
  for (StackObject* c : const_cast<Workspace&>(ws_).stack().Snapshot()) out.push_back(c->name2.str());
  return out;
}

void WorkspaceViewerBackend::LoadCurrent() {
  SyncPreferences();
  // A load only appends, so the old size is where the new curves begin.
  const std::size_t before = ws_.stack().size();
  ws_.LoadCurrent();
  // Reading has ended, so the cursor pushed by the load dialog is popped.
  if (readingCursor_) {
    QApplication::restoreOverrideCursor();
    readingCursor_ = false;
  }
  if (ProgramPreferences().GraphAfterLoading != 0) GraphLoadedCurves(before);
}

namespace {

// What the graphs after a load need to know of a curve.
LoadedCurve LoadedCurveOf(const StackObject& c) {
  // Single-axis curves have no second unit and so count as Unknown, as do those whose quantity is
  // 0 or magnitude.
  const std::uint16_t q = c.axisCount > 1 ? c.units[1].quantityId : 0;
  LoadedCurve l;
  l.quantity = q == kQtyVoltage               ? LoadedQuantity::Voltage
               : q == kQtyCurrent             ? LoadedQuantity::Current
               : q == 0 || q == kQtyMagnitude ? LoadedQuantity::Unknown
                                              : LoadedQuantity::Other;
  l.name2 = c.name2.str();
  l.kind = c.typeCode;
  l.drawable = IsPlotableType(c.typeCode);
  return l;
}

}  // namespace

int WorkspaceViewerBackend::GraphLoadedCurves(std::size_t first) {
  // A load only appends: the curves from `first` on are the ones it brought.
  const std::vector<StackObject*> all = ws_.stack().Snapshot();
  // Nothing was appended, so no windows open.
  if (first >= all.size()) return 0;
  std::vector<LoadedCurve> loaded;
  for (std::size_t i = first; i < all.size(); ++i) loaded.push_back(LoadedCurveOf(*all[i]));
  const std::vector<GraphRequest> graphs = PlanGraphAfterLoad(loaded);
  // The count before opening tells the new windows apart from the old ones.
  const qsizetype windows = context_.documents ? context_.documents->subWindowList().size() : 0;
  for (GraphRequest g : graphs) {
    // Plan indexes count from the first loaded curve; with first = 5, index 0 becomes stack
    // position 5.
    for (std::size_t& i : g.curves) i += first;
    OpenGraphWindow(g, context_);
  }
  // Without a document area the number of planned graphs is returned.
  if (!context_.documents) return int(graphs.size());
  // Creation order puts the first new window at index `windows`.
  const QList<QMdiSubWindow*> subs = context_.documents->subWindowList(QMdiArea::CreationOrder);
  if (subs.size() > windows) {
    // The voltages active (the tiling gives the active window the first place), and every new
    // graph in sight side by side rather than piled up.
    context_.documents->setActiveSubWindow(subs[windows]);
    context_.documents->tileSubWindows();
  }
  return int(subs.size() - windows);
}

void WorkspaceViewerBackend::LoadNamed(const std::string& names) {
  SyncPreferences();
  // With no current file there is nothing to load from.
  if (!ws_.current()) return;
  WaitCursor wait;
  ws_.LoadNamed(names);
}

bool WorkspaceViewerBackend::PasteCsvText(const std::string& text, std::vector<GraphRequest>& graphs) {
  graphs.clear();
  SyncPreferences();
  std::vector<StackObject*> listed;
  bool byNameLetter = false;
  {
    WaitCursor wait;
    // A failed paste returns with `graphs` empty.
    if (!ws_.PasteText(text, listed, &byNameLetter)) return false;
  }
  // Where each listed curve sits on the stack (a second paste lists curves of the first).
  const std::vector<StackObject*> all = ws_.stack().Snapshot();
  std::vector<std::size_t> at;
  for (StackObject* c : listed) {
    auto it = std::find(all.begin(), all.end(), c);
    // Curves no longer on the stack are skipped, so `at` may be shorter than `listed`.
    if (it != all.end()) at.push_back(std::size_t(it - all.begin()));
  }
  if (byNameLetter) {
    std::vector<std::string> name2s;
    for (std::size_t i : at) name2s.push_back(all[i]->name2.str());
    graphs = PlanQuickGraph(name2s, 0, true);
  } else {
    std::vector<LoadedCurve> loaded;
    for (std::size_t i : at) loaded.push_back(LoadedCurveOf(*all[i]));
    graphs = PlanGraphAfterLoad(loaded);
  }
  for (GraphRequest& g : graphs)
    for (std::size_t& i : g.curves) i = at[i];
  return true;
}

void WorkspaceViewerBackend::OpenGraph(const GraphRequest& graph) {
  OpenGraphWindow(graph, context_);
}

int AskDocuments(QMdiArea* documents, const char* method, const std::vector<const StackObject*>& curves) {
  // Nothing to ask about, or nowhere to ask, answers 0.
  if (!documents || curves.empty()) return 0;
  QVariantList list;
  for (const StackObject* c : curves) list << QVariant::fromValue(quintptr(c));
  const QByteArray signature = QByteArray(method) + "(QVariantList)";
  int answered = 0;
  for (QMdiSubWindow* sub : documents->subWindowList()) {
    QWidget* w = sub->widget();
    // The signature check skips windows without the method instead of letting invokeMethod fail on
    // them.
    if (!w || w->metaObject()->indexOfMethod(signature.constData()) < 0) continue;
    bool yes = false;
    // A direct call runs synchronously, so `yes` holds the window's answer before it is counted.
    QMetaObject::invokeMethod(w, method, Qt::DirectConnection, Q_RETURN_ARG(bool, yes),
                              Q_ARG(QVariantList, list));
    answered += yes ? 1 : 0;
  }
  return answered;
}

void NotifyCurvesChanged(QMdiArea* documents, const std::vector<StackObject*>& curves) {
  AskDocuments(documents, "curvesChanged", std::vector<const StackObject*>(curves.begin(), curves.end()));
}

int WorkspaceViewerBackend::RedrawDocuments(const RefreshedCurves& curves) {
  return AskDocuments(context_.documents, "redrawIfShows",
                      std::vector<const StackObject*>(curves.begin(), curves.end()));
}

void WorkspaceViewerBackend::DocumentCloser::CloseDocumentsUsing(const StackObject& curve) {
  // The closer shares the backend's context, so it finds the document area once Attach has set it.
  CloseDocumentsShowing(context_.documents, curve);
}

QWidget* WorkspaceViewerBackend::ViewAsText(const std::string& path) {
  return OpenFileViewer(context_.documents, QString::fromStdString(path));
}

bool WorkspaceViewerBackend::RunCommand(unsigned id) {
  SyncPreferences();
  if (id == cmd::kRefresh) {
    WaitCursor wait;
    ws_.RefreshFromDisk();
    // NotifyChanged reports the change to whatever watches the stack.
    ws_.stack().NotifyChanged();  // points may have changed
    return true;
  }
  // The order decides which handler takes an id: stack dialogs first, then graph commands, then
  // the SOS builder.
  if (RunStackDialogCommand(id, context_)) {
    // The preferences dialog may have changed the base frequency.
    SyncPreferences();  // Preferences may have set another base frequency
    return true;
  }
  if (RunGraphCommand(id, context_)) return true;
  if (id == cmd::kBuildSos) {
    RunBuildSosCommand(context_.frame, ws_.currentDirectory);
    return true;
  }
  // A temporary UnavailableViewerBackend gives the message, and false tells the frame that no one
  // took the command.
  UnavailableViewerBackend().RunCommand(id);  // says plainly that the command is not available
  return false;
}

}  // namespace vesk
