#include "cli/Commands.h"

int vesk::cli::CmdPlot(Args) { return Fail("the 'plot' command is not available in this build yet"); }
