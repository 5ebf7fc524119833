// `vesk load FILE [--select TEXT]... [--points FROM:TO] [--observation N|TEXT]... [--json | --csv]`:
// loads the chosen quantities (all by default, no dialog) onto a stack and prints each curve.
// --observation picks PQDIF observations (default: those the PQDIF dialog lists at start).
#include <cstdio>
#include <cstdlib>

#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "cli/ReaderCli.h"
#include "base/Messenger.h"

int vesk::cli::CmdLoad(Args args) {
  std::string file;
  LoadChoice choice;
  bool json = false, csv = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (std::string error; TakeChoiceOption("load", args, i, choice, error)) {
      if (!error.empty()) return Fail(error);
      continue;
    }
    if (a == "--json") {
      json = true;
    } else if (a == "--csv") {
      csv = true;
    } else if (a == "--observation") {
      if (i + 1 >= args.size()) return Fail("load: --observation needs N or TEXT");
      choice.observations.push_back(args[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return Fail("load: unknown option '" + a + "'");
    } else if (file.empty()) {
      file = a;
    } else {
      return Fail("load: more than one file given");
    }
  }
  if (file.empty()) return Fail("load: no file given");
  if (json && csv) return Fail("load: --json and --csv exclude each other");

  StderrMessenger messenger;
  ScopedMessenger scope(messenger);
  Workspace ws;
  if (auto reason = LoadForCli(ws, file, choice)) return Fail("load: " + *reason);
  std::vector<const StackObject*> curves;
  for (StackObject* c : ws.stack().Snapshot()) curves.push_back(c);
  if (curves.empty()) return Fail("load: no curve was loaded from '" + file + "'");

  std::string out;
  if (csv) {
    out = CurvesCsv(curves);
  } else if (json) {
    out = CurvesJson(curves);
  } else {
    for (const StackObject* c : curves) out += CurveJson(*c) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
