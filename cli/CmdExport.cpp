// `vesk export FILE [--select TEXT]... [--points FROM:TO] -o OUT.(txt|csv|cfg|pqd)
//  [--converter-config] [--frequency HZ]`: loads the chosen quantities (all by default) and
// writes them as one graph would export them: tab text, CSV, COMTRADE (.cfg with its .hdr and
// .dat), PQDIF, or with --converter-config the converter configuration for the text export.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/Commands.h"
#include "cli/ReaderCli.h"
#include "vesk32/export/GraphExport.h"
#include "base/Messenger.h"
#include "base/Numbers.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace {

std::string LowerExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

int vesk::cli::CmdExport(Args args) {
  std::string file, out;
  LoadChoice choice;
  bool converterConfig = false;
  ExportOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::string error; TakeChoiceOption("export", args, i, choice, error)) {
      if (!error.empty()) return Fail(error);
      continue;
    }
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Fail("export: -o needs an output file");
      out = args[++i];
    } else if (a == "--converter-config") {
      converterConfig = true;
    } else if (a == "--frequency") {
      const double f = i + 1 < args.size() ? vesk::ParseDouble(args[i + 1]).value_or(0.0) : 0.0;
      if (!(f > 0) || !std::isfinite(f)) return Fail("export: --frequency needs a positive number of hertz");
      options.baseFrequency = f;
      ++i;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("export: unknown option '" + a + "'");
    } else if (file.empty()) {
      file = a;
    } else {
      return Fail("export: more than one file given");
    }
  }
  if (file.empty()) return Fail("export: no file given");
  if (out.empty()) return Fail("export: no output file given (-o OUT.txt, .csv, .cfg or .pqd)");

  const std::string ext = LowerExtension(out);
  int format = 0;
  if (ext == ".txt")
    format = kFormatText;
  else if (ext == ".csv")
    format = kFormatCsv;
  else if (ext == ".cfg")
    format = converterConfig ? kFormatConverterConfig : kFormatComtrade;
  else if (ext == ".pqd")
    format = kFormatPqdif;
  if (format == 0) return Fail("export: the output must end in .txt, .csv, .cfg or .pqd: '" + out + "'");
  if (converterConfig && format != kFormatConverterConfig)
    return Fail("export: --converter-config writes a .cfg file, not '" + out + "'");

  StderrMessenger messenger;
  ScopedMessenger scope(messenger);
  Workspace ws;
  if (auto reason = LoadForCli(ws, file, choice)) return Fail("export: " + *reason);
  std::vector<const PlotableStackObject*> curves;
  for (StackObject* c : ws.stack().Snapshot())
    if (auto* p = dynamic_cast<const PlotableStackObject*>(c)) curves.push_back(p);
  if (curves.empty()) return Fail("export: no curve that can be exported was loaded from '" + file + "'");

  GraphExportResult r = ExportGraphCurves(out, format, curves, options);
  if (r.code != kExportDone)
    return Fail("export: " + (r.error.empty() ? "could not write '" + out + "'" : r.error));
  std::printf("exported %zu curve%s to %s\n", curves.size(), curves.size() == 1 ? "" : "s", out.c_str());
  return 0;
}
