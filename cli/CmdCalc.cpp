#include "cli/Commands.h"

int vesk::cli::CmdCalc(Args) { return Fail("the 'calc' command is not available in this build yet"); }
