#include "vesk32/readers/DataFile.h"

#include "vesk32/readers/Workspace.h"

namespace vesk {

int DataFile::Identify(const ByteSource&) { return 0; }
int DataFile::Load(Workspace& ws) { return LoadWithDialog(ws); }
int DataFile::LoadNamed(Workspace&, std::string_view) { return 0; }
int DataFile::Refresh(CurveStack&, RefreshedCurves&) { return 0; }

int DataFile::LoadWithDialog(Workspace& ws) {
  LoadDialogModel dialog = BuildLoadDialog();
  dialog.MarkConflicts(ws.stack());
  if (!ws.RunLoadDialog(dialog)) return 0;
  return LoadSelection(ws, dialog);
}

}  // namespace vesk
