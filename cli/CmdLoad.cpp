#include "cli/Commands.h"

int vesk::cli::CmdLoad(Args) { return Fail("the 'load' command is not available in this build yet"); }
