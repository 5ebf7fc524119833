#include "vesk32/app/ui/ViewerCommands.h"

namespace vesk {

// The graph commands are wired in one by one; a command not listed here is not taken.
bool RunGraphCommand(unsigned /*id*/, ViewerContext& /*context*/) { return false; }

void OpenGraphWindow(const GraphRequest& /*request*/, ViewerContext& /*context*/) {}

}  // namespace vesk
