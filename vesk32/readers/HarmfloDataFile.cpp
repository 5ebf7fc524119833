/*
 * Builds the load dialogs of the two Harmflo readers and, on loading, only opens the file at
 * `path`; no data is read from it. The waveform dialog has one list and the spectrum dialog has
 * two. Both LoadSelection methods ignore the workspace and the user's choices, and return 0.
 */
#include "vesk32/readers/HarmfloDataFile.h"

#include "base/Messenger.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"

namespace vesk {
namespace {

// After OK the file is opened and closed again; one that cannot be opened is told.
void OpenAndClose(const std::string& path) {
  // When the open fails, a read-error message naming the path is shown with an exclamation icon.
  if (!CurrentFileProvider().Open(path))
    CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), ReaderStatusText(kReaderReadError, path),
                               MessageIcon::Exclamation);
}

}  // namespace

LoadDialogModel HarmfloWaveDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 164;
  d.title = "Load Harmflo Waveform Data";
  d.greyConflicts = false;
  d.lists.push_back(LoadList::Of(1010, "Load Current Waveshapes:", 1060, 1061));
  return d;
}

// Returns 0 whatever was chosen, and leaves the workspace untouched.
int HarmfloWaveDataFile::LoadSelection(Workspace&, const LoadDialogModel&) {
  OpenAndClose(path);
  return 0;
}

LoadDialogModel HarmfloSpecDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 165;
  d.title = "Load Harmflo Spectrums";
  d.greyConflicts = false;
  d.lists.push_back(LoadList::Of(1010, "Bus Voltages:", 1060, 1062));
  d.lists.push_back(LoadList::Of(1011, "Load Currents:", 1061, 1063));
  return d;
}

int HarmfloSpecDataFile::LoadSelection(Workspace&, const LoadDialogModel&) {
  OpenAndClose(path);
  return 0;
}

}  // namespace vesk
