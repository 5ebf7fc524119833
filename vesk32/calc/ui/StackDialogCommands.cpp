#include "vesk32/calc/ui/StackDialogCommands.h"

#include <QDialog>

#include <string>

#include "base/DateTimeText.h"
#include "base/Messenger.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/calc/ui/ExpressionDlg.h"
#include "vesk32/calc/ui/VeskCalcDlg.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ui/PreferencesDlg.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/ui/DeleteStackDlg.h"
#include "vesk32/stack/ui/PerUnitDlg.h"
#include "vesk32/stack/ui/UnitsDlg.h"

namespace vesk {
namespace {

StackDialogRunner& Runner() {
  static StackDialogRunner runner;
  return runner;
}

int Run(QDialog& dlg) {
  return Runner() ? Runner()(dlg) : dlg.exec();
}

// Documents that show a curve whose units or bases were applied build their axis titles and
// scales again at once (a plain redraw would keep the old unit in the titles).
std::function<void(StackObject&)> ChangedHook(const ViewerContext& context) {
  return [documents = context.documents, ws = context.workspace](StackObject& c) {
    NotifyCurvesChanged(documents, {&c});
    if (ws) ws->stack().NotifyChanged();  // the stack panel shows the new unit
  };
}

}  // namespace

void SetStackDialogRunner(StackDialogRunner runner) {
  Runner() = std::move(runner);
}

bool RunStackDialogCommand(unsigned id, ViewerContext& context) {
  return RunStackDialogCommandOn(id, context, {});
}

bool RunStackDialogCommandOn(unsigned id, ViewerContext& context, std::span<StackObject* const> curves) {
  if (id == cmd::kPreferences) {
    // The dialog edits a copy; OK writes the copy back and saves the whole record.
    PreferenceSettings copy = ProgramPreferences();
    CPreferencesDialog dlg(copy, context.frame);
    if (Run(dlg) == QDialog::Accepted) {
      ProgramPreferences() = copy;
      SetProgramDateStyle(DateStyleFromName(copy.DateFormat, DateStyle::Iso));
      std::string error;
      if (!ProgramPreferences().Save(&error))
        ShowText("The preferences could not be saved.\n" + error, MessageIcon::Exclamation);
    }
    return true;
  }
  if (!context.workspace) return false;
  Workspace& ws = *context.workspace;
  CurveStack& stack = ws.stack();
  switch (id) {
    case cmd::kVeskCalc: {
      if (stack.empty()) return true;  // nothing to operate on; the frame greys the command
      CVeskCalcDialog dlg(stack, context.frame);
      Run(dlg);
      return true;
    }
    case cmd::kExpression: {
      CExpressionDlg dlg(stack, context.frame);
      Run(dlg);
      return true;
    }
    case cmd::kUnits: {
      CUnitsDialog dlg(stack, ChangedHook(context), context.frame);
      if (!curves.empty()) dlg.Preselect(curves);
      Run(dlg);
      return true;
    }
    case cmd::kBaseQuantities: {
      CPerUnitDialog dlg(stack, ChangedHook(context), context.frame);
      if (!curves.empty()) dlg.Preselect(curves);
      Run(dlg);
      return true;
    }
    case cmd::kDiscard: {
      CDeleteStackDialog dlg(stack, context.frame);
      if (!curves.empty()) dlg.Preselect(curves);
      if (Run(dlg) == QDialog::Accepted)
        for (StackObject* c : dlg.Chosen()) stack.RemoveCurve(c);  // documents using it close first
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vesk
