// `vesk export FILE [--select TEXT]... [--points FROM:TO] -o OUT.(txt|csv|cfg|pqd)
//  [--converter-config] [--frequency HZ] [--compression-level N]`: loads the chosen quantities (all by
//  default) and
// writes them as one graph would export them: tab text, CSV, COMTRADE (.cfg with its .hdr and
// .dat), PQDIF, or with --converter-config the converter configuration for the text export.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "cli/ReaderCli.h"
#include "vesk32/export/GraphExport.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace {

// Returns the extension with its dot, lowercased, or "" when the last path part has no dot. For
// example, "/tmp/A.CSV" gives ".csv", "x.tar.PQD" gives ".pqd", and "/tmp/v1.d/out" gives ""
// because the dot lies before the last '/'. Only '/' counts as a separator.
std::string LowerExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The choice, points and harmonic options are shared with the other loading commands. Only -o is
// required.
constexpr vesk::OptionSpec kOptions[] = {
    vesk::cli::kSelectOption,
    vesk::cli::kPointsOption,
    vesk::cli::kModeOption,
    vesk::cli::kGroupOption,
    vesk::cli::kFundamentalOption,
    vesk::cli::kBaseFrequencyOption,
    vesk::cli::kSpectraOption,
    vesk::cli::kScansOption,
    vesk::cli::kForceOption,
    {"--output", "-o", "OUT", "the file to write: .txt, .csv, .cfg (COMTRADE) or .pqd", vesk::kRequired},
    {"--converter-config", "", "", "write the converter configuration for the text export as the .cfg"},
    {"--frequency", "", "HZ", "the nominal frequency written (default 60)"},
    {"--compression-level", "", "N", "zlib level of a .pqd, 1 (fastest) to 9 (smallest); default 6"},
};

}  // namespace

const vesk::CommandSpec vesk::cli::kExportCommand{
    .name = "vesk export",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis =
        "FILE [--select TEXT]... [--points FROM:TO] [harmonic options] [--force] -o OUT.(txt|csv|cfg|pqd) "
        "[--converter-config] "
        "[--frequency HZ] [--compression-level N]",
    .summary =
        "Loads the chosen quantities (all by default) and writes them as a graph exports them, by the\n"
        "extension of OUT. A failed export leaves no partial file and keeps an existing one.",
    .options = kOptions};

// Checks every option and the output extension before loading, so a bad command line never reads
// FILE. It then exports only the curves that can be plotted.
int vesk::cli::CmdExport(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kExportCommand, args, cl)) return *done;
  const std::string& file = cl.operands[0];
  const std::string out = *cl.Value("--output");
  LoadChoice choice;
  if (auto reason = ChoiceFromCommandLine(cl, choice)) return Fail("export: " + *reason);
  const bool converterConfig = cl.Has("--converter-config");
  ExportOptions options;
  // Text that does not parse becomes 0 and is refused, like zero, negative numbers and NaN.
  // isfinite rejects infinity.
  if (const std::string* v = cl.Value("--frequency")) {
    const double f = vesk::ParseDouble(*v).value_or(0.0);
    if (!(f > 0) || !std::isfinite(f)) return Fail("export: --frequency needs a positive number of hertz");
    options.baseFrequency = f;
  }
  // Whole numbers written as decimals pass: "6.0" gives level 6, while "6.5" and "10" fail.
  if (const std::string* v = cl.Value("--compression-level")) {
    const double n = vesk::ParseDouble(*v).value_or(0.0);
    if (!(n >= 1 && n <= 9) || n != std::floor(n))
      return Fail("export: --compression-level needs a whole number from 1 to 9: '" + *v + "'");
    options.pqdifCompressionLevel = int(n);
  }
  if (out.empty()) return Fail("export: -o needs an output file");

  const std::string ext = LowerExtension(out);
  int format = 0;
  // A .cfg means COMTRADE unless --converter-config asks for the configuration instead.
  if (ext == ".txt")
    format = kFormatText;
  else if (ext == ".csv")
    format = kFormatCsv;
  else if (ext == ".cfg")
    format = converterConfig ? kFormatConverterConfig : kFormatComtrade;
  else if (ext == ".pqd")
    format = kFormatPqdif;
  if (format == 0) return Fail("export: the output must end in .txt, .csv, .cfg or .pqd: '" + out + "'");
  // --converter-config with a .txt, .csv or .pqd output is refused, not ignored.
  if (converterConfig && format != kFormatConverterConfig)
    return Fail("export: --converter-config writes a .cfg file, not '" + out + "'");

  CliMessenger messenger("export", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  Workspace ws;
  if (auto reason = LoadForCli(ws, file, choice)) return Fail("export: " + *reason);
  std::vector<const PlotableStackObject*> curves;
  // Curves that are not plotable are dropped without a message. Only when none remain is the load
  // reported as giving nothing.
  for (StackObject* c : ws.stack().Snapshot())
    if (auto* p = dynamic_cast<const PlotableStackObject*>(c)) curves.push_back(p);
  if (curves.empty())
    return NothingLoaded(messenger, "export: no curve that can be exported was loaded from '" + file + "'");

  GraphExportResult r = ExportGraphCurves(out, format, curves, options);
  // A cancel gets its own message. For other failures, the exporter's own error text is preferred
  // to the generic one.
  if (r.code == kExportCancelled) return Fail("export: cancelled; nothing was written to '" + out + "'");
  if (r.code != kExportDone)
    return Fail("export: " + (r.error.empty() ? "could not write '" + out + "'" : r.error));
  // "curve" becomes "curves" for any count other than one.
  std::printf("exported %zu curve%s to %s\n", curves.size(), curves.size() == 1 ? "" : "s",
              VisibleText(out).c_str());
  return ExitCode(messenger);
}
