#include "cli/Commands.h"

int vesk::cli::CmdExport(Args) { return Fail("the 'export' command is not available in this build yet"); }
