#include "vesk32/readers/DataFile.h"

#include <algorithm>

#include "base/Messenger.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/Workspace.h"

namespace vesk {

int DataFile::Identify(const ByteSource&) {
  return 0;
}
int DataFile::Load(Workspace& ws) {
  return LoadWithDialog(ws);
}
int DataFile::LoadNamed(Workspace& ws, std::string_view names) {
  LoadDialogModel dialog = BuildLoadDialog();
  // No list to grey: a name already on the stack is refused by the stack, which says so.
  dialog.greyConflicts = false;
  dialog.SelectNone();
  std::size_t pos = 0;
  while (pos < names.size()) {
    const std::size_t start = names.find_first_not_of(" ,\t\r\n", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(names.find_first_of(" ,\t\r\n", start), names.size());
    // A name that stands for no quantity loads nothing.
    dialog.SelectNamed(names.substr(start, end - start));
    pos = end;
  }
  if (dialog.Chosen().empty()) return 0;
  // The point range keeps the dialog's defaults: the whole file.
  return LoadSelection(ws, dialog);
}
int DataFile::Refresh(CurveStack&, RefreshedCurves&) {
  return 0;
}

void DataFile::ReportChanged(const std::string& file) {
  CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), FileChangedText(file), MessageIcon::Exclamation);
}

int DataFile::LoadWithDialog(Workspace& ws) {
  LoadDialogModel dialog = BuildLoadDialog();
  // A harmonic simulation's fundamental edit starts at the preferences' base frequency.
  if (dialog.harmonic) dialog.harmonic->fundamental.frequency = ws.baseFrequency;
  dialog.MarkConflicts(ws.stack());
  if (!ws.RunLoadDialog(dialog)) return 0;
  return LoadSelection(ws, dialog);
}

}  // namespace vesk
