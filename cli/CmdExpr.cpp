// `vesk expr --expr TEXT [--expr2 TEXT] --x FROM:TO:STEP | --x FROM:TO --points N
//  [--type WAVE|SPEC|SCAN|XY|PROB|HIST] [--name NAME] [--real-imag] [--radians] [--json]`:
// makes a curve from a formula in x as the expression dialog does and prints it like `vesk load`.
#include <cstdio>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "vesk32/calc/ExpressionModel.h"

namespace vesk::cli {

namespace {

// --expr and --x must be given. The other options have defaults set in CmdExpr: type WAVE, name
// expr, second formula "0", and magnitude and phase in degrees.
constexpr OptionSpec kOptions[] = {
    {"--expr", "", "TEXT", "the formula in x (the magnitude or real part)", kRequired},
    {"--expr2", "", "TEXT", "the second formula (phase or imaginary part; SPEC, SCAN and XY)"},
    {"--x", "", "FROM:TO[:STEP]", "the X range, with its step or with --points", kRequired},
    {"--points", "", "N", "the number of points over FROM:TO"},
    {"--type", "", "WAVE|SPEC|SCAN|XY|PROB|HIST", "the curve type (default WAVE)"},
    {"--name", "", "NAME", "the curve's first name part (default expr)"},
    {"--real-imag", "", "", "the two formulas are real and imaginary parts (default magnitude and phase)"},
    {"--radians", "", "", "the phase is in radians (default degrees)"},
    {"--json", "", "", "print one JSON document"},
};

}  // namespace

const CommandSpec kExprCommand{
    .name = "vesk expr",
    .operands = "",
    .minOperands = 0,
    .maxOperands = 0,
    .synopsis =
        "--expr TEXT [--expr2 TEXT] (--x FROM:TO:STEP | --x FROM:TO --points N) "
        "[--type WAVE|SPEC|SCAN|XY|PROB|HIST] [--name N] [--real-imag] [--radians] [--json]",
    .summary =
        "Makes the curve the expression dialog would make (source EXPRESSION) and prints it like\n"
        "'vesk load'.",
    .options = kOptions};

// Checks the X range and the type, builds the curve with an ExpressionModel on a private stack,
// and prints it. Nothing is loaded from a file.
int CmdExpr(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kExprCommand, args, cl)) return *done;
  // Gives the option's text, or the fallback when the option is absent.
  auto text = [&](const char* option, const char* otherwise) {
    const std::string* v = cl.Value(option);
    return v ? *v : std::string(otherwise);
  };
  const std::string expr1 = text("--expr", ""), expr2 = text("--expr2", ""), range = text("--x", ""),
                    points = text("--points", ""), type = text("--type", "WAVE"),
                    name = text("--name", "expr");
  const bool json = cl.Has("--json"), realImag = cl.Has("--real-imag"), radians = cl.Has("--radians"),
             hasExpr2 = cl.Has("--expr2");
  // Catches an --expr given as an empty string.
  if (expr1.empty()) return Fail("expr: --expr needs a TEXT");
  std::vector<std::string> parts;
  // Splits --x at every colon. "0:1:0.01" gives three parts, "0:1" gives two, and "0" or an empty
  // range gives one part.
  for (std::size_t b = 0;;) {
    const auto c = range.find(':', b);
    parts.push_back(range.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  // Three parts with --points, two parts without it, and any other count are all refused. The step
  // form applies only when there are three parts and no --points.
  const bool byStep = parts.size() == 3 && points.empty();
  if (!(byStep || (parts.size() == 2 && !points.empty())))
    return Fail("expr: give --x FROM:TO:STEP, or --x FROM:TO with --points N");

  struct TypeName {
    const char* name;
    std::uint32_t code;
  };
  static const TypeName kTypes[] = {{"WAVE", kTypeWave},        {"SPEC", kTypeSpectrum},
                                    {"SCAN", kTypeScan},        {"XY", kTypeXY},
                                    {"PROB", kTypeProbability}, {"HIST", kTypeHistogram}};
  // Type names must match exactly in upper case. A code left at 0 means no name matched.
  std::uint32_t code = 0;
  for (const auto& t : kTypes)
    if (type == t.name) code = t.code;
  if (!code) return Fail("expr: --type must be WAVE, SPEC, SCAN, XY, PROB or HIST");

  StderrMessenger messenger;
  ScopedMessenger scope(messenger);
  CurveStack stack;
  ExpressionSettings settings;
  ExpressionEngine engine;
  ExpressionModel m(stack, settings, &engine);
  // The type is set first, because whether a second formula is allowed depends on it. A WAVE with
  // --expr2 is refused.
  m.SetType(code);
  if (hasExpr2 && !m.SecondExpressionEnabled())
    return Fail("expr: --expr2 applies only to SPEC, SCAN and XY curves");
  m.SetPolarForm(!realImag);
  m.SetPhaseInDegrees(!radians);
  m.name = name;
  m.expr1 = expr1;
  // Without --expr2, the second formula is "0".
  m.expr2 = hasExpr2 ? expr2 : "0";
  m.xmin = parts[0];
  m.xmax = parts[1];
  // The model is told which of step and points to use, and only that one text is filled in.
  m.SetUseStep(byStep);
  if (byStep)
    m.step = parts[2];
  else
    m.points = points;
  if (!m.Do() || !m.LastResult()) return Fail("expr: no curve was made (see the message above)");
  const StackObject& c = *m.LastResult();
  const std::string out = json ? CurvesJson({&c}) : CurveJson(c) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Once a curve is made the status is 0. Messages already printed to stderr do not change it.
  return 0;
}

}  // namespace vesk::cli
