// `vesk calc FILE --select TEXT [--select TEXT] --op NAME [--const C] [options] [--json] [--bins]`:
// loads the named curves, runs one calculator operation as the calculator dialog does (with the
// options of that operation) and prints the result curve like `vesk load`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "cli/ReaderCli.h"
#include "vesk32/calc/CalcModel.h"
#include "vesk32/calc/OptionModels.h"
#include "vesk32/stack/SpectrumStackObject.h"

namespace vesk::cli {
namespace {

// Splits at the first colon only, so "10:20:30" gives "10" and "20:30". It returns false when
// there is no colon or either side is empty (":5", "5:"). a and b may already be overwritten when
// it returns false.
bool SplitPair(const std::string& s, std::string& a, std::string& b) {
  const auto colon = s.find(':');
  if (colon == std::string::npos) return false;
  a = s.substr(0, colon);
  b = s.substr(colon + 1);
  return !a.empty() && !b.empty();
}

// Maps a window name or its digit to the window code 0 to 3, and returns -1 for anything else. The
// lookup is case-sensitive, so "Hanning" gives -1. Only rectangular has the short alias "rect".
int WindowCode(const std::string& w) {
  static const std::map<std::string, int> names = {{"rectangular", 0}, {"rect", 0},     {"0", 0},
                                                   {"hanning", 1},     {"1", 1},        {"welsh", 2},
                                                   {"2", 2},           {"bartlett", 3}, {"3", 3}};
  auto it = names.find(w);
  return it == names.end() ? -1 : it->second;
}

// Gives the filter kind as 0 to 3 for high, low, band and reject, and -1 for an unknown or
// differently cased word. The caller stores the value before it checks for -1.
int FilterCode(const std::string& f) {
  static const std::map<std::string, int> names = {{"high", 0}, {"low", 1}, {"band", 2}, {"reject", 3}};
  auto it = names.find(f);
  return it == names.end() ? -1 : it->second;
}

// Writes the curve's points as a JSON array of [x, y] pairs, or [x, y, z] triples when a z series
// exists. For example, two points give "[[0,1],[1,2]]". A curve that is not plotable, or that
// lacks x or y, gives "[]". pointCount bounds the reads from every series.
std::string BinsJson(const StackObject& c) {
  const auto* s = dynamic_cast<const PlotableStackObject*>(&c);
  std::string out = "[";
  for (std::uint32_t i = 0; s && s->x && s->y && i < s->pointCount; ++i) {
    if (i) out += ",";
    out += "[" + JsonNumber(s->x->samples[i]) + "," + JsonNumber(s->y->samples[i]);
    if (s->z) out += "," + JsonNumber(s->z->samples[i]);
    out += "]";
  }
  return out + "]";
}

// --select may be repeated and, like --op, must be given. Every other option is read only by the
// branch of its own operation, and is ignored for other operations.
constexpr OptionSpec kOptions[] = {
    {"--select", "", "TEXT", "an operand, named as for 'vesk load' (the first, then the second)",
     kRepeatable | kRequired},
    {"--op", "", "NAME", "the operation, as in the calculator's list (any case), e.g. FFT", kRequired},
    {"--const", "", "C", "a constant as the second operand"},
    {"--name", "", "N", "the result's first name part"},
    vesk::cli::kForceOption,
    {"--json", "", "", "print one JSON document"},
    {"--bins", "", "", "add the result's points as \"bins\": [[x, y, z], ...]"},
    {"--fundamental", "", "F", "FFT/DFT: the fundamental frequency"},
    {"--cycles", "", "N", "FFT/DFT/IDFT: the number of cycles"},
    {"--start", "", "S", "FFT/DFT: the start time"},
    {"--window", "", "rectangular|hanning|welsh|bartlett", "FFT/DFT: the window"},
    {"--sliding", "", "", "FFT/DFT: a sliding transform"},
    {"--step", "", "S", "sliding FFT/DFT: the step; Sampling: the spacing H"},
    {"--item", "", "N|rms|peak|cf|ff", "sliding FFT/DFT: what each window gives"},
    {"--last-harmonic", "", "N", "DFT: the last harmonic"},
    {"--auto-fundamental", "", "", "DFT: find the fundamental"},
    {"--series", "", "sine|cosine", "IDFT: the series"},
    {"--filter", "", "high|low|band|reject", "Filter: the kind"},
    {"--f1", "", "F", "Filter: the first corner frequency"},
    {"--f2", "", "F", "Filter: the second corner frequency"},
    {"--sections", "", "N", "Filter: the number of sections"},
    {"--shift", "", "S", "Time Shift: the shift"},
    {"--indexes", "", "A:B", "Sampling: by point indexes"},
    {"--values", "", "A:B", "Sampling: by X values"},
    {"--points", "", "N", "Sampling: the number of points"},
    {"--increment", "", "P", "Prob Dist: the increment"},
};

}  // namespace

// FILE is the only operand. The calculation is described entirely by the options.
const CommandSpec kCalcCommand{
    .name = "vesk calc",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis =
        "FILE --select TEXT [--select TEXT] --op NAME [--const C] [options] [--force] [--json] [--bins]",
    .summary =
        "Runs one calculator operation on curves loaded from FILE and prints the result curve like\n"
        "'vesk load' (source DERIVED).",
    .options = kOptions};

// Validates the operation and its operands before loading anything. It then loads the curves,
// fills the chosen operation's option block, selects the operands in a CalcModel, runs it, and
// prints the result. Every refusal returns through Fail with a "calc:" message.
int CmdCalc(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kCalcCommand, args, cl)) return *done;
  const std::string& file = cl.operands[0];
  const std::vector<std::string> selects = cl.Values("--select");
  const std::string op = *cl.Value("--op");
  const bool json = cl.Has("--json"), bins = cl.Has("--bins"), hasConst = cl.Has("--const");
  const std::string constant = hasConst ? *cl.Value("--const") : std::string();
  const std::string name = cl.Value("--name") ? *cl.Value("--name") : std::string();
  // At most two operands exist: the first and the second curve.
  if (selects.size() > 2) return Fail("calc: give the first operand (and a second) with --select");
  // A negative row means the name is not in the calculator's list. The row is compared below with
  // kOpFFT and the other operation constants.
  const int row = FindOperation(op);
  if (row < 0)
    return Fail("calc: unknown operation '" + op + "' (use a name of the calculator's list, e.g. FFT)");
  const OperationRow& r = OperationRowAt(row);
  // A second curve may be left out only when --const is given and the operation takes a constant.
  // For example, an operation that needs a second operand, with one --select and a refused
  // constant, stops here.
  if (r.needsSecond && selects.size() < 2 && !(hasConst && r.constantAllowed))
    return Fail("calc: " + op + " needs a second curve (--select) " +
                (r.constantAllowed ? "or --const" : ""));

  CliMessenger messenger("calc", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  Workspace ws;
  LoadChoice choice;
  choice.selects = selects;
  ChoiceMatches matched;
  // matched[k] receives the full names that the k-th --select chose. They are looked up again when
  // the operands are picked.
  if (auto reason = LoadForCli(ws, file, choice, &matched)) return Fail("calc: " + *reason);

  // The option blocks, from the defaults through the option dialog models (their checks apply).
  CalcOptions& o = ProgramCalcOptions();
  auto get = [&](const char* k) { return cl.Value(k); };
  // The window is written into both the FFT and DFT blocks before either model loads its block.
  // This is what lets the branches below see the chosen window.
  if (const auto* w = get("--window")) {
    const int code = WindowCode(*w);
    if (code < 0) return Fail("calc: --window must be rectangular, hanning, welsh or bartlett");
    o.fft.window = o.dft.window = std::uint32_t(code);
  }
  // Each branch loads the current block into the dialog model and overwrites only the texts given
  // on the command line. The model's Ok then judges them as the dialog would.
  if (row == kOpFFT) {
    FFTOptionsModel m;
    m.Load(o.fft);
    // Type 1 is the sliding transform, matching the --sliding option text.
    if (get("--sliding")) m.type = 1;
    if (auto* v = get("--fundamental")) m.fundamental = *v;
    if (auto* v = get("--cycles")) m.cycles = *v;
    if (auto* v = get("--start")) m.start = *v;
    if (auto* v = get("--step")) m.step = *v;
    if (auto* v = get("--item")) m.item = *v;
    if (!m.Ok(o.fft)) return Fail("calc: the FFT options were refused");
  } else if (row == kOpDFT) {
    DFTOptionsModel m;
    m.Load(o.dft);
    if (get("--sliding")) m.type = 1;
    if (get("--auto-fundamental")) m.autoFundamental = true;
    if (auto* v = get("--fundamental")) m.fundamental = *v;
    if (auto* v = get("--cycles")) m.cycles = *v;
    if (auto* v = get("--start")) m.start = *v;
    if (auto* v = get("--last-harmonic")) m.lastHarmonic = *v;
    if (auto* v = get("--step")) m.step = *v;
    if (auto* v = get("--item")) m.item = *v;
    if (!m.Ok(o.dft)) return Fail("calc: the DFT options were refused");
  } else if (row == kOpIDFT) {
    IDFTOptionsModel m;
    m.Load(o.idft);
    if (auto* v = get("--cycles")) m.cycles = *v;
    if (auto* v = get("--series")) {
      if (*v != "sine" && *v != "cosine") return Fail("calc: --series must be sine or cosine");
      m.sine = *v == "sine";
    }
    m.Ok(o.idft);
  } else if (row == kOpFilter) {
    FilterOptionsModel m;
    m.Load(o.filter);
    if (auto* v = get("--filter")) {
      // An unknown kind stores -1 in the model first, and is then refused.
      m.type = FilterCode(*v);
      if (m.type < 0) return Fail("calc: --filter must be high, low, band or reject");
    }
    // Frequencies are taken as typed, not through the dialog's three-digit display.
    if (auto* v = get("--f1")) m.f1 = *v;
    if (auto* v = get("--f2")) m.f2 = *v;
    if (auto* v = get("--sections")) m.sections = *v;
    m.Ok(o.filter);
  } else if (row == kOpTimeShift) {
    TimeShiftOptionsModel m;
    // An absent --shift becomes "0". No earlier block is loaded for this operation.
    m.shift = get("--shift") ? *get("--shift") : "0";
    m.Ok(o.timeShift);
  } else if (row == kOpSampling) {
    // --indexes wins over --values, and --points wins over --step. Each pair is split at its first
    // colon: "--indexes 10:200" gives start "10" and stop "200".
    SamplingOptionsModel m;
    m.Load(o.sampling);
    std::string a, b;
    // The mode is switched before start and stop are written, so Ok checks the texts given here.
    if (auto* v = get("--indexes")) {
      if (!SplitPair(*v, a, b)) return Fail("calc: --indexes needs FIRST:LAST");
      m.SetByIndex(true, o.sampling);
    } else if (auto* v2 = get("--values")) {
      if (!SplitPair(*v2, a, b)) return Fail("calc: --values needs START:STOP");
      m.SetByIndex(false, o.sampling);
    } else {
      return Fail("calc: Sampling needs --indexes FIRST:LAST or --values START:STOP");
    }
    m.start = a;
    m.stop = b;
    // spacing holds a point count under --points and a spacing H under --step. SetByStep chooses
    // which of the two it is.
    if (auto* v = get("--points")) {
      m.SetByStep(false, o.sampling);
      m.spacing = *v;
    } else if (auto* v3 = get("--step")) {
      m.SetByStep(true, o.sampling);
      m.spacing = *v3;
    } else {
      return Fail("calc: Sampling needs --step H or --points N");
    }
    if (!m.Ok(o.sampling)) return Fail("calc: the sampling options were refused");
  } else if (row == kOpProbDist) {
    ProbDistOptionsModel m;
    m.Load(o.probDist);
    if (auto* v = get("--increment")) m.increment = *v;
    m.Ok(o.probDist);
  }

  // The operands: the first loaded curve of what each --select chose.
  const auto all = ws.stack().Snapshot();
  // Each operand is the first curve, in stack order, whose full name is among the names its
  // --select matched. When a select matched nothing that is still on the stack, the command fails
  // with that select's text.
  const StackObject* operand[2] = {nullptr, nullptr};
  for (std::size_t k = 0; k < selects.size(); ++k) {
    for (const StackObject* c : all)
      if (std::find(matched[k].begin(), matched[k].end(), c->fullName.str()) != matched[k].end()) {
        operand[k] = c;
        break;
      }
    if (!operand[k]) return Fail("calc: no loaded curve matches '" + selects[k] + "'");
  }

  // The model works on the loaded stack and on the option block filled above.
  CalcModel model(ws.stack(), o);
  model.SetProposeNames(false);  // the result keeps the operand's names, as README documents
  model.SelectOperation(row);
  // The first operand is found in the model's first list by pointer. If it is absent, nothing is
  // selected, and DoEnabled refuses with the curve's type label.
  for (std::size_t i = 0; i < model.FirstList().size(); ++i)
    if (model.FirstList()[i] == operand[0]) model.SelectFirst(int(i));
  if (!model.DoEnabled())
    return Fail("calc: " + std::string(OperationName(row)) + " does not apply to a " +
                operand[0]->typeLabel.str() + " curve");
  // --name replaces the first name part after the operation is chosen.
  if (!name.empty()) model.names[0] = name;
  // When a constant is allowed, it takes precedence over a second curve. A refused constant falls
  // through to the second --select, if one was given.
  if (hasConst && r.constantAllowed) {
    model.SetModeConstant();
    model.constantText = constant;
  } else if (operand[1]) {
    model.SetModeCurve();
    for (std::size_t i = 0; i < model.SecondList().size(); ++i)
      if (model.SecondList()[i] == operand[1]) model.SelectSecond(int(i));
  }
  // The reason for a failure has already gone to the messenger, so the message here only points at
  // it.
  if (!model.Do() || !model.LastResult())
    return Fail("calc: " + op + " made no curve (see the message above)");

  const StackObject& result = *model.LastResult();
  std::string out = json ? CurvesJson({&result}) : CurveJson(result) + "\n";
  if (bins) {
    // The bins go into the curve's object, after its other fields.
    const auto close = out.rfind('}', json ? out.rfind(']') : std::string::npos);
    if (close != std::string::npos) out.insert(close, ",\"bins\":" + BinsJson(result));
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The exit status comes from ExitCode on what the messenger collected, not from the success of
  // Do alone.
  return ExitCode(messenger);
}

}  // namespace vesk::cli
