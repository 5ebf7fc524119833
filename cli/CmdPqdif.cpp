#include "cli/Commands.h"

int vesk::cli::CmdPqdif(Args) { return Fail("the 'pqdif' command is not available in this build yet"); }
