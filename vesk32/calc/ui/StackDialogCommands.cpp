#include "vesk32/app/ui/ViewerCommands.h"

namespace vesk {

// The stack dialogs are wired in one by one; a command not listed here is not taken.
bool RunStackDialogCommand(unsigned /*id*/, ViewerContext& /*context*/) { return false; }

}  // namespace vesk
