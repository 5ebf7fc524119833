#pragma once
// The commands of the `vesk` front end. Each lives in its own Cmd*.cpp with the table of its
// options (which also gives its usage line and its --help), and gets the arguments after the
// command word; it returns the process exit code (0 = success) and reports bad input with one
// line on stderr.
#include <optional>
#include <span>
#include <string>

#include "base/CommandLineOptions.h"

namespace vesk::cli {

using Args = std::span<const std::string>;

int CmdPqdif(Args args);   // records and element tree of a PQDIF file
int CmdInfo(Args args);    // reader chosen and its catalogue
int CmdLoad(Args args);    // curves loaded onto a stack
int CmdCalc(Args args);    // one calculator operation
int CmdExpr(Args args);    // a curve from an expression
int CmdExport(Args args);  // text / CSV / COMTRADE / PQDIF export
int CmdPlot(Args args);    // a graph written as an image
int CmdRun(Args args);     // a macro file, headless
int CmdBuildSos(Args args);  // an SOS file from statistical switching studies

extern const CommandSpec kPqdifCommand, kInfoCommand, kLoadCommand, kCalcCommand, kExprCommand,
    kExportCommand, kPlotCommand, kRunCommand, kBuildSosCommand;

// Prints "vesk: <reason>" on stderr as one line (lines joined with "; ", control characters
// escaped) and returns the exit code for bad input.
int Fail(const std::string& reason);

// Parses the arguments of `command` into `cl`. Returns the exit code when the command should
// end here: 2 after printing the reason for bad arguments, 0 after printing its --help.
std::optional<int> ParseArgs(const CommandSpec& command, Args args, ParsedCommandLine& cl);

}  // namespace vesk::cli
