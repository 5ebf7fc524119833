#include "cli/Commands.h"

int vesk::cli::CmdRun(Args) { return Fail("the 'run' command is not available in this build yet"); }
