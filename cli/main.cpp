// `vesk`: the command-line front end for batch work and for driving the whole program in tests.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "vesk32/app/IniStore.h"
#include "vesk32/calc/Fourier.h"
#include "vesk32/readers/TextEncoding.h"

namespace {

struct Command {
  std::string_view name;
  int (*run)(vesk::cli::Args);
  std::string_view usage;
};

constexpr Command kCommands[] = {
    {"pqdif", vesk::cli::CmdPqdif, "pqdif FILE [--json]"},
    {"info", vesk::cli::CmdInfo, "info FILE [--json]"},
    {"load", vesk::cli::CmdLoad, "load FILE [--select TEXT]... [--points FROM:TO] [--observation N|TEXT]... [--json|--csv]"},
    {"calc", vesk::cli::CmdCalc, "calc FILE --select TEXT [--select TEXT] --op NAME [--const C] [--json]"},
    {"expr", vesk::cli::CmdExpr, "expr --expr TEXT [--expr2 TEXT] --x FROM:TO:STEP --type TYPE [--json]"},
    {"export", vesk::cli::CmdExport, "export FILE [--select TEXT]... [--points FROM:TO] [--frequency HZ] [--converter-config] -o OUT.(txt|csv|cfg|pqd)"},
    {"plot", vesk::cli::CmdPlot, "plot FILE [--select TEXT]... [--layout superimpose|stacked|axes|leftright] [--x FROM:TO] [--y FROM:TO] [--size WxH] -o OUT.(png|svg|pdf)"},
    {"run", vesk::cli::CmdRun, "run MACRO.tm [--out DIR] [--size WxH]"},
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "usage: vesk COMMAND [ARGS]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(to, "  vesk %.*s\n", int(c.usage.size()), c.usage.data());
}

}  // namespace

int vesk::cli::Fail(const std::string& reason) {
  std::fprintf(stderr, "vesk: %s\n", reason.c_str());
  return 2;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // Measured FFT plans beside the settings, as the viewer keeps them.
  vesk::calc::KeepPlansIn(vesk::IniStore::DefaultPath().parent_path() / "fft-plans");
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
  for (const Command& c : kCommands) {
    if (args[0] == c.name) return c.run(vesk::cli::Args(args).subspan(1));
  }
  return vesk::cli::Fail("unknown command '" + args[0] + "' (try 'vesk --help')");
}
