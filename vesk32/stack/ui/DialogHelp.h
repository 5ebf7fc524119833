#pragma once
// The "Help" buttons of the stack dialogs: the viewer has no help file yet, and says so.
namespace vesk {
void ShowDialogHelp();
}
