#include "cli/Commands.h"

int vesk::cli::CmdInfo(Args) { return Fail("the 'info' command is not available in this build yet"); }
