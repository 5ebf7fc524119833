/*
 * Turns the expression dialog's edits and radio choices into a new curve on the curve stack, with
 * no widgets involved. The constructor copies the edits from the shared settings, and the radio
 * setters write straight back to them. Do trims and checks the edits, writes the range it settled
 * on back into both the edits and the settings, then defines x, pi and step() in the engine and
 * parses the expressions. If every check passed, Build samples the expressions over the range into
 * a curve of the chosen type.
 */
#include "vesk32/calc/ExpressionModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/XYStackObject.h"

#include "vesk32/stack/stats/HistogramStackObject.h"
#include "vesk32/stack/stats/ProbabilityStackObject.h"

namespace vesk {
namespace {

constexpr std::size_t kMaxName = 64;
constexpr std::uint16_t kQtyOccurrences = 2143;

// Works from both ends, so a string of blanks alone comes back empty.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

void ErrorBox(const std::string& text) {
  CurrentMessenger().Message("Error", text, MessageIcon::Stop);
}

std::string Fmt(const char* f, double v) {
  return FormatText(f, v);
}

// Line feeds, tabs and carriage returns of a multi-line edit become blanks.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  return s;
}

// Makes an empty curve of n points for a type code and sets its axis units; any code not listed
// gives null, which Build passes on and Do reports.
std::unique_ptr<PlotableStackObject> NewCurveOfType(std::uint32_t type, std::uint32_t n) {
  switch (type) {
    case kTypeWave: {
      auto w = std::make_unique<WaveStackObject>(n, kQtyMagnitude);
      w->units[0].SetNoPrefix();  // times show in seconds
      return w;
    }
    case kTypeSpectrum: {
      auto s = std::make_unique<SpectrumStackObject>(n, kQtyMagnitude);
      return s;
    }
    case kTypeScan:
      return std::make_unique<ScanStackObject>(n, kQtyMagnitude);
    case kTypeXY: {
      auto c = std::make_unique<XYStackObject>(n, true);
      c->units[0] = AxisUnit::Make(kPrefixNone, kQtyMagnitude);
      c->units[1] = AxisUnit::Make(kPrefixNone, kQtyMagnitude);
      c->units[2] = AxisUnit::Make(kPrefixNone, kQtyPhase);
      for (auto& b : c->bases) b.enabled = 0;
      return c;
    }
    case kTypeProbability:
    case kTypeHistogram: {
      std::unique_ptr<SampleCurveStackObject> c;
      if (type == kTypeProbability)
        c = std::make_unique<ProbabilityStackObject>();
      else
        c = std::make_unique<HistogramStackObject>();
      c->Allocate(n);
      if (type == kTypeHistogram) {
        c->units[0].quantityId = kQtyMagnitude;
        c->units[1].quantityId = kQtyOccurrences;
      }
      return c;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// A function-local static, made on first call and shared by every model made with the defaults.
ExpressionSettings& ProgramExpressionSettings() {
  static ExpressionSettings s;
  return s;
}

ExpressionEngine& ProgramExpressionEngine() {
  static ExpressionEngine e;
  return e;
}

ExpressionModel::ExpressionModel(CurveStack& stack, ExpressionSettings& settings, ExpressionEngine* engine)
    : stack_(stack), settings_(settings), engine_(engine) {
  name = settings_.name;
  expr1 = settings_.expr1;
  expr2 = settings_.expr2;
  xmin = settings_.xmin;
  xmax = settings_.xmax;
  step = settings_.step;
  points = settings_.points;
  // Goes through TypeRadio so that an unknown stored type becomes XY, and complexValued is
  // recomputed from that type.
  SetType(TypeRadio());
}

std::uint32_t ExpressionModel::TypeRadio() const {
  switch (settings_.exprType) {
    case kTypeWave:
    case kTypeSpectrum:
    case kTypeScan:
    case kTypeProbability:
    case kTypeHistogram:
      return settings_.exprType;
    default:
      return kTypeXY;
  }
}

void ExpressionModel::SetType(std::uint32_t code) {
  settings_.exprType = code;
  // Only Spectrum, Scan and XY curves carry a second expression, which fills the z axis.
  settings_.complexValued = code == kTypeSpectrum || code == kTypeScan || code == kTypeXY;
}
void ExpressionModel::SetUseStep(bool v) {
  settings_.useStep = v;
}
void ExpressionModel::SetPolarForm(bool v) {
  settings_.polarForm = v;
}
void ExpressionModel::SetPhaseInDegrees(bool v) {
  settings_.phaseInDegrees = v;
}

bool ExpressionModel::Do() {
  lastResult_ = nullptr;
  auto& s = settings_;
  // Each chained assignment stores the trimmed text both in the edit and in the settings, so the
  // dialog reopens with what was used.
  s.name = name = Trim(name);
  s.expr1 = expr1 = Trim(expr1);
  s.expr2 = expr2 = Trim(expr2);
  s.xmin = xmin = Trim(xmin);
  s.xmax = xmax = Trim(xmax);
  s.step = step = Trim(step);
  s.points = points = Trim(points);
  const std::string label(TypeLabelOf(s.exprType));

  bool valid = true;
  if (s.name.empty()) {
    ErrorBox("The Name may not be left blank.");
    valid = false;
  } else if (Utf8Length(s.name) > kMaxName) {
    ErrorBox(FormatText("The Name can only be %d characters long", int(kMaxName)));
    valid = false;
  } else if (stack_.FindByFullName(StackObject::BuildFullName(s.name, "", "", "", "EXPRESSION", label))) {
    ErrorBox("Name is already in use");
    valid = false;
  }

  xminF_ = float(LeadingDouble(s.xmin));
  xmaxF_ = float(LeadingDouble(s.xmax));
  stepF_ = float(LeadingDouble(s.step));
  const long pts = long(LeadingInteger(s.points));
  // Clamped so that a huge typed count cannot wrap when narrowed to 32 bits.
  n_ = std::int32_t(std::clamp(pts, long(INT32_MIN), long(INT32_MAX)));
  // Written as a negation so that a NaN bound fails as well.
  if (!(xmaxF_ > xminF_)) {
    ErrorBox("Xmax must be greater than Xmin");
    valid = false;
  } else if (s.useStep) {
    if (!(stepF_ > 0)) {
      ErrorBox("X Step must be greater than zero");
      valid = false;
    } else {
      // A step typed as 0.1 is not exact in single precision; the small allowance keeps the
      // last point that the user's range names (0 to 1 by 0.1 is 11 points).
      const double count = (double(xmaxF_) - xminF_) / stepF_;
      const double whole = std::floor(count + 1e-6 * std::max(1.0, count));
      // Saturates at INT32_MAX instead of overflowing; the size check further down then refuses
      // such a count.
      n_ = whole + 1 > double(INT32_MAX) ? INT32_MAX : std::int32_t(whole) + 1;
    }
  } else if (n_ < 2) {
    ErrorBox("Number of Points must be at least 2");
    valid = false;
  } else {
    // With points set, the step is derived from the range: 0 to 100 over 101 points gives a step
    // of 1.
    stepF_ = float((double(xmaxF_) - xminF_) / double(n_ - 1));
  }
  // The edits are rewritten even when a check failed, so the user sees the numbers as they were
  // read.
  s.xmin = xmin = Fmt("%G", xminF_);
  s.xmax = xmax = Fmt("%G", xmaxF_);
  s.step = step = Fmt("%G", stepF_);
  s.points = points = std::to_string(n_);
  // Points beyond what memory can hold are refused like any other range error.
  if (valid && n_ > (1 << 27)) {
    ErrorBox("Number of Points is too large");
    valid = false;
  }

  // A missing engine ends Do before any parsing, and Reset is never called on that path.
  if (!engine_) {
    ErrorBox(ExpressionErrorText(kExprNotLoaded, ""));
    return false;
  }
  ExpressionEngine& e = *engine_;
  // The handle of x is what Build uses to feed each sample time into the parsed expressions.
  const int xHandle = e.DefineVariable("x");
  if (e.Error()) {
    ErrorBox(ExpressionErrorText(e.Error(), e.ErrorData()));
    return false;
  }
  // The leading letter decides which call each definition gets. An error here only marks the run
  // invalid, so parse errors are still reported as well.
  for (const char* def : {"pi = atn(1) * 4", "step(x,val)=iif(x>=val,1,0)"}) {
    if (def[0] == 'p')
      e.DefineVariable(def);
    else
      e.DefineFunction(def);
    if (e.Error()) {
      ErrorBox(ExpressionErrorText(e.Error(), e.ErrorData()));
      valid = false;
    }
  }
  int h1 = e.Parse(OneLine(s.expr1));
  if (e.Error()) {
    ErrorBox(ExpressionErrorText(e.Error(), e.ErrorData()));
    valid = false;
  }
  int h2 = 0;
  if (s.complexValued) {
    // The second expression is parsed only for the complex-valued types; h2 stays 0 otherwise and
    // Build does not read it.
    h2 = e.Parse(OneLine(s.expr2));
    if (e.Error()) {
      ErrorBox(ExpressionErrorText(e.Error(), e.ErrorData()));
      valid = false;
    }
  }
  bool added = false;
  if (valid) {
    auto curve = Build(xHandle, h1, h2);
    if (curve) {
      curve->SetNames("", "EXPRESSION", s.name, "", "", "", label);
      StackObject* raw = curve.get();
      // lastResult_ is set only when the stack accepted the curve; the raw pointer is taken before
      // the move empties curve.
      added = stack_.AddCurve(std::move(curve), true);
      if (added) lastResult_ = raw;
    } else {
      ErrorBox("Could not create the new stack object");
    }
  }
  // Reached whether or not a curve was built, once the engine checks have passed.
  e.Reset();
  return added;
}

std::unique_ptr<StackObject> ExpressionModel::Build(int xHandle, int h1, int h2) {
  const auto& s = settings_;
  const std::uint32_t n = std::uint32_t(n_);
  auto c = NewCurveOfType(s.exprType, n);
  if (!c) return nullptr;
  c->axisCount = s.complexValued ? 3 : 2;
  c->pointCount = n;
  for (auto* a : {&c->x, &c->y, &c->z})
    if (!*a || (*a)->size() != n) *a = std::make_unique<CurveArray>(n);
  c->xPrecise.clear();

  // x[i] = xmin + i step, computed in double and stored in single precision (adding the step
  // n times in single precision would drift on long ranges).
  std::vector<double> xs(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    c->x->samples[i] = float(double(xminF_) + double(i) * double(stepF_));
    xs[i] = c->x->samples[i];
  }
  ExpressionEngine& e = *engine_;
  std::vector<double> v(n);
  bool warned = false;
  // Only the first evaluation error of a Build is shown, as a warning, and the curve is still
  // made.
  auto warn = [&] {
    if (e.Error() && !warned) {
      CurrentMessenger().Message("Warning", ExpressionErrorText(e.Error(), e.ErrorData()), MessageIcon::None);
      warned = true;
    }
  };
  e.EvaluateMany(h1, xHandle, xs, v);
  warn();
  for (std::uint32_t i = 0; i < n; ++i) c->y->samples[i] = float(v[i]);
  if (s.complexValued) {
    e.EvaluateMany(h2, xHandle, xs, v);
    warn();
    for (std::uint32_t i = 0; i < n; ++i) c->z->samples[i] = float(v[i]);
    auto& ys = c->y->samples;
    auto& zs = c->z->samples;
    if (s.polarForm) {
      if (s.phaseInDegrees)
        for (auto& z : zs) z = float(z / 57.29577951);
    } else {
      // Real and imaginary parts become magnitude and phase: re 3, im 4 give 5 and atan2(4, 3),
      // about 0.927 rad.
      for (std::uint32_t i = 0; i < n; ++i) {
        const double re = ys[i], im = zs[i];
        ys[i] = float(std::sqrt(re * re + im * im));
        zs[i] = (re == 0 && im == 0) ? 0.0f : float(std::atan2(im, re));
      }
    }
  }
  // Limits are computed last, after the polar conversion has changed y and z.
  for (auto* a : {c->x.get(), c->y.get(), c->z.get()}) {
    a->displayScale = 1.0f;
    a->ComputeMinMax();
  }
  return c;
}

}  // namespace vesk
