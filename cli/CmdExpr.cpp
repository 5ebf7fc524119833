// `vesk expr --expr TEXT [--expr2 TEXT] --x FROM:TO:STEP | --x FROM:TO --points N
//  [--type WAVE|SPEC|SCAN|XY|PROB|HIST] [--name NAME] [--real-imag] [--radians] [--json]`:
// makes a curve from a formula in x as the expression dialog does and prints it like `vesk load`.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "vesk32/calc/ExpressionModel.h"
#include "base/Messenger.h"

namespace vesk::cli {

int CmdExpr(Args args) {
  std::string expr1, expr2, range, points, type = "WAVE", name = "expr";
  bool json = false, realImag = false, radians = false, hasExpr2 = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--json") {
      json = true;
    } else if (a == "--real-imag") {
      realImag = true;
    } else if (a == "--radians") {
      radians = true;
    } else if (a == "--expr") {
      if (!value(expr1)) return Fail("expr: --expr needs a TEXT");
    } else if (a == "--expr2") {
      if (!value(expr2)) return Fail("expr: --expr2 needs a TEXT");
      hasExpr2 = true;
    } else if (a == "--x") {
      if (!value(range)) return Fail("expr: --x needs FROM:TO:STEP or FROM:TO");
    } else if (a == "--points") {
      if (!value(points)) return Fail("expr: --points needs a number");
    } else if (a == "--type") {
      if (!value(type)) return Fail("expr: --type needs WAVE, SPEC, SCAN, XY, PROB or HIST");
    } else if (a == "--name") {
      if (!value(name)) return Fail("expr: --name needs a TEXT");
    } else {
      return Fail("expr: unknown argument '" + a + "'");
    }
  }
  if (expr1.empty()) return Fail("expr: no --expr given");
  std::vector<std::string> parts;
  for (std::size_t b = 0;;) {
    const auto c = range.find(':', b);
    parts.push_back(range.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  const bool byStep = parts.size() == 3 && points.empty();
  if (!(byStep || (parts.size() == 2 && !points.empty())))
    return Fail("expr: give --x FROM:TO:STEP, or --x FROM:TO with --points N");

  struct TypeName {
    const char* name;
    std::uint32_t code;
  };
  static const TypeName kTypes[] = {{"WAVE", kTypeWave}, {"SPEC", kTypeSpectrum},    {"SCAN", kTypeScan},
                                    {"XY", kTypeXY},     {"PROB", kTypeProbability}, {"HIST", kTypeHistogram}};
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
  m.SetType(code);
  if (hasExpr2 && !m.SecondExpressionEnabled())
    return Fail("expr: --expr2 applies only to SPEC, SCAN and XY curves");
  m.SetPolarForm(!realImag);
  m.SetPhaseInDegrees(!radians);
  m.name = name;
  m.expr1 = expr1;
  m.expr2 = hasExpr2 ? expr2 : "0";
  m.xmin = parts[0];
  m.xmax = parts[1];
  m.SetUseStep(byStep);
  if (byStep)
    m.step = parts[2];
  else
    m.points = points;
  if (!m.Do() || !m.LastResult()) return Fail("expr: no curve was made (see the message above)");
  const StackObject& c = *m.LastResult();
  const std::string out = json ? CurvesJson({&c}) : CurveJson(c) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace vesk::cli
