// `vesk load FILE [--select TEXT]... [--points FROM:TO] [--observation N|TEXT]... [--json | --csv]`:
// loads the chosen quantities (all by default, no dialog) onto a stack and prints each curve.
// FILE "-" is the text on standard input, read as a paste.
// --observation picks PQDIF observations (default: those the PQDIF dialog lists at start);
// --mode, --group, --fundamental, --spectra and --scans answer a harmonic simulation's dialog.
#include <cstdio>
#include <cstdlib>

#include "base/Messenger.h"
#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "cli/ReaderCli.h"

namespace {

constexpr vesk::OptionSpec kOptions[] = {
    vesk::cli::kSelectOption,
    vesk::cli::kPointsOption,
    vesk::cli::kObservationOption,
    vesk::cli::kModeOption,
    vesk::cli::kGroupOption,
    vesk::cli::kFundamentalOption,
    vesk::cli::kBaseFrequencyOption,
    vesk::cli::kSpectraOption,
    vesk::cli::kScansOption,
    vesk::cli::kForceOption,
    {"--json", "", "", "print one JSON document of every curve"},
    {"--csv", "", "", "print the curves as CSV (X then one column per curve, CR LF)"},
};

}  // namespace

const vesk::CommandSpec vesk::cli::kLoadCommand{
    .name = "vesk load",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis =
        "FILE [--select TEXT]... [--points FROM:TO] [--observation N|TEXT]... [--mode MODE] [--group "
        "NAME]... "
        "[--fundamental MAG,ANG,FREQ] [--base-frequency HZ] [--spectra | --scans] [--force] [--json | --csv]",
    .summary =
        "Loads the chosen quantities (all by default) onto a stack and prints each curve: one JSON\n"
        "object per line, one JSON document with --json, or CSV with --csv. FILE '-' reads the text on\n"
        "standard input as the viewer's Edit/Paste reads the clipboard (source CLIP).",
    .options = kOptions};

int vesk::cli::CmdLoad(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kLoadCommand, args, cl)) return *done;
  const std::string& file = cl.operands[0];
  LoadChoice choice;
  if (auto reason = ChoiceFromCommandLine(cl, choice)) return Fail("load: " + *reason);
  const bool json = cl.Has("--json"), csv = cl.Has("--csv");
  if (json && csv) return Fail("load: --json and --csv exclude each other");

  CliMessenger messenger("load", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  Workspace ws;
  if (auto reason = LoadForCli(ws, file, choice)) return Fail("load: " + *reason);
  std::vector<const StackObject*> curves;
  for (StackObject* c : ws.stack().Snapshot()) curves.push_back(c);
  if (curves.empty()) return NothingLoaded(messenger, "load: no curve was loaded from '" + file + "'");

  std::string out;
  if (csv) {
    out = CurvesCsv(curves);
  } else if (json) {
    out = CurvesJson(curves);
  } else {
    for (const StackObject* c : curves) out += CurveJson(*c) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ExitCode(messenger);
}
