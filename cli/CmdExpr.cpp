#include "cli/Commands.h"

int vesk::cli::CmdExpr(Args) { return Fail("the 'expr' command is not available in this build yet"); }
