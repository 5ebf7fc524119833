#pragma once
// Helpers of the stack dialog commands (RunStackDialogCommand is declared with the frame's seam
// in ViewerCommands.h).
#include <functional>

class QDialog;

namespace vesk {

// How the stack commands run their modal dialogs; tests install a runner that drives the dialog
// and returns its result without a modal loop. Null restores QDialog::exec.
using StackDialogRunner = std::function<int(QDialog&)>;
void SetStackDialogRunner(StackDialogRunner runner);

}  // namespace vesk
