// `vesk`: the command-line front end for batch work and for driving the whole program in tests.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "pqdif/PersistController.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/stack/stats/ToleranceCurves.h"

namespace {

struct Command {
  int (*run)(vesk::cli::Args);
  const vesk::CommandSpec* spec;
};

const Command kCommands[] = {
    {vesk::cli::CmdPqdif, &vesk::cli::kPqdifCommand}, {vesk::cli::CmdInfo, &vesk::cli::kInfoCommand},
    {vesk::cli::CmdLoad, &vesk::cli::kLoadCommand},   {vesk::cli::CmdCalc, &vesk::cli::kCalcCommand},
    {vesk::cli::CmdExpr, &vesk::cli::kExprCommand},   {vesk::cli::CmdExport, &vesk::cli::kExportCommand},
    {vesk::cli::CmdPlot, &vesk::cli::kPlotCommand},   {vesk::cli::CmdRun, &vesk::cli::kRunCommand},
    {vesk::cli::CmdBuildSos, &vesk::cli::kBuildSosCommand},
};

// "load" of "vesk load".
std::string_view Word(const vesk::CommandSpec& spec) {
  const std::size_t space = spec.name.rfind(' ');
  return space == std::string_view::npos ? spec.name : spec.name.substr(space + 1);
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vesk COMMAND [ARGS]\n       vesk --version\n\ncommands:\n");
  for (const Command& c : kCommands)
    std::fprintf(to, "  %.*s %.*s\n", int(c.spec->name.size()), c.spec->name.data(),
                 int(c.spec->synopsis.size()), c.spec->synopsis.data());
  std::fprintf(to, "\n'vesk COMMAND --help' describes the options of a command.\n");
}

}  // namespace

int vesk::cli::Fail(const std::string& reason) {
  // Whatever a reason quotes from a file (names with escape sequences, texts of several lines)
  // ends up as one harmless line.
  const std::string line = "vesk: " + vesk::VisibleText(vesk::OneLine(reason)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 2;
}

std::optional<int> vesk::cli::ParseArgs(const CommandSpec& command, Args args, ParsedCommandLine& cl) {
  if (auto reason = ParseCommandLine(command, args, cl))
    return Fail(std::string(Word(command)) + ": " + *reason);
  if (cl.help) {
    const std::string text = CommandHelp(command);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  // The user's locale, as the windowed programs (and `plot`, through Qt) run with it: numbers in
  // files and output are written and read without it, so a decimal-comma locale changes nothing.
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    std::printf("vesk %s\n", VESK_VERSION);
    return 0;
  }
  // --encoding NAME, anywhere after the command: the code page of recorder texts that are not
  // UTF-8, as the viewer's TextEncoding setting (auto guesses it).
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--encoding") continue;
    const vesk::TextEncoding e =
        i + 1 < args.size() ? vesk::ParseTextEncoding(args[i + 1]) : vesk::TextEncoding::Auto;
    if (i + 1 >= args.size() || (e == vesk::TextEncoding::Auto && args[i + 1] != "auto"))
      return vesk::cli::Fail("--encoding needs auto, utf-8, latin-1, windows-1251, koi8-r, cp866 or gbk");
    vesk::SetComtradeTextEncoding(e);
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    break;
  }
  // --max-record-mb N, anywhere after the command: how far one compressed PQDIF record may
  // inflate (MiB), as MaxRecordMB in the viewer's settings.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--max-record-mb") continue;
    const auto mb = i + 1 < args.size() ? vesk::ParseInteger<std::uint64_t>(args[i + 1]) : std::nullopt;
    if (!mb || *mb < 1 || *mb > (std::uint64_t(1) << 20))
      return vesk::cli::Fail("--max-record-mb needs a whole number of MiB from 1 to 1048576");
    pqdif::SetDefaultMaxRecordBytes(*mb << 20);
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    break;
  }
  // Magnitude-duration graphs (plot, run) draw the equipment tolerance curves behind the events.
  vesk::GraphDocument::SetBackgroundProvider(vesk::MakeToleranceBackground);
  for (const Command& c : kCommands) {
    if (args[0] == Word(*c.spec)) return c.run(vesk::cli::Args(args).subspan(1));
  }
  return vesk::cli::Fail("unknown command '" + args[0] + "' (try 'vesk --help')");
}
