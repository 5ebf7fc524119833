#pragma once
// The seam between the main frame's backend and the subsystems that bring their own windows:
// the stack and calculator dialogs, and the graph windows. The backend hands every command it
// does not handle itself to these functions, in this order, until one takes it.
#include <span>
#include <string>
#include <vector>

#include "vesk32/app/QuickGraphPlan.h"

class QWidget;
class QMdiArea;

namespace vesk {

class StackObject;
class Workspace;

// What a command needs from the frame: a parent for dialogs, the area that holds document
// windows, and the workspace (the stack and the current reader).
struct ViewerContext {
  QWidget* frame = nullptr;
  QMdiArea* documents = nullptr;
  Workspace* workspace = nullptr;
};

// Stack, calculator, units, base quantities, discard and preferences dialogs
// (vesk32/calc/ui/StackDialogCommands.cpp). True when the command was taken.
bool RunStackDialogCommand(unsigned id, ViewerContext& context);
// The units, base quantities and discard dialogs opened with `curves` already selected (the
// stack panel's context menu); other commands as RunStackDialogCommand.
bool RunStackDialogCommandOn(unsigned id, ViewerContext& context, std::span<StackObject* const> curves);

// Graph commands: plot quantity selection, scale/grid/text, print, copy, export of the active
// graph (vesk32/graphs/ui/GraphCommands.cpp). True when the command was taken.
bool RunGraphCommand(unsigned id, ViewerContext& context);

// File/Build SOS File...: asks for the studies (starting in `startFolder`, or the working
// directory when empty) and the file to write, then builds it (vesk32/readers/ui/BuildSosCommand.cpp).
void RunBuildSosCommand(QWidget* frame, const std::string& startFolder);

// Opens a graph window of the requested stack curves (quick graphs, macros, paste).
void OpenGraphWindow(const GraphRequest& request, ViewerContext& context);

// After Stack/Refresh from Disk the backend asks every document window whether it shows one of
// the re-read curves. A window that shows curves offers the invokable
//   Q_INVOKABLE bool redrawIfShows(const QVariantList& curves);
// (each entry a quintptr holding a StackObject*), redraws itself when it shows any of them and
// returns whether it did.

// After a curve's names, units or bases changed, every document window that shows one of
// `curves` builds its texts and scales again: windows offer
//   Q_INVOKABLE bool curvesChanged(const QVariantList& curves);
// (vesk32/app/ui/WorkspaceViewerBackend.cpp).
void NotifyCurvesChanged(QMdiArea* documents, const std::vector<StackObject*>& curves);

// Calls the invokable `method` (e.g. "closeIfShows") with `curves` on every document window that
// offers it; the number of windows that answered true.
int AskDocuments(QMdiArea* documents, const char* method, const std::vector<const StackObject*>& curves);

}  // namespace vesk
