#pragma once
// The expression evaluator dialog without widgets: the program-wide expression settings, the
// radio rules, and "Do" (name and range checks, definitions, parsing, building the curve point
// by point, naming it and adding it to the stack) with its messages.
//
//   ExpressionModel m(stack);     // edits and choices from the settings
//   m.name = "ramp"; m.expr1 = "2*x"; m.SetType(kTypeWave);
//   m.Do();                       // the curve is on the stack; m.points etc. show the range used
#include <cstdint>
#include <string>

#include "vesk32/calc/Expression.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {

struct ExpressionSettings {
  std::string name = "expr";
  std::string expr1 = "sin(377 * x)";
  std::string expr2 = "0";
  std::string xmin = "0", xmax = "100", step = "1", points = "101";
  bool useStep = true;
  bool polarForm = true;
  bool phaseInDegrees = true;
  std::uint32_t exprType = 0x5000;
  bool complexValued = false;
};
// Kept for the whole run (the dialog shows the last values each time it opens).
ExpressionSettings& ProgramExpressionSettings();
// The program's expression engine (always available).
ExpressionEngine& ProgramExpressionEngine();

class ExpressionModel {
 public:
  // `engine` null stands for an evaluator that could not be loaded: every Do stops with
  // "UCalc DLL was not loaded".
  explicit ExpressionModel(CurveStack& stack, ExpressionSettings& settings = ProgramExpressionSettings(),
                           ExpressionEngine* engine = &ProgramExpressionEngine());

  // The edits (copied from the settings when opened; Do reads and rewrites them).
  std::string name, expr1, expr2, xmin, xmax, step, points;

  // Radio handlers: each stores its setting at once.
  void SetType(std::uint32_t typeCode);  // Wave, Spectrum, Scan, XY, Probability, Histogram
  void SetUseStep(bool useStep);
  void SetPolarForm(bool polar);
  void SetPhaseInDegrees(bool degrees);

  // What the dialog shows.
  std::uint32_t TypeRadio() const;  // the type code of the selected type radio
  bool SecondExpressionEnabled() const { return settings_.complexValued; }
  bool StepEditEnabled() const { return settings_.useStep; }
  bool PointsEditEnabled() const { return !settings_.useStep; }
  const char* FirstLabel() const { return settings_.polarForm ? "mag(x) =" : "real(x) ="; }
  const char* SecondLabel() const { return settings_.polarForm ? "phase(x) =" : "imag(x) ="; }
  const ExpressionSettings& settings() const { return settings_; }

  // Runs the checks and makes the curve; true when it was added to the stack. The dialog stays
  // open either way.
  bool Do();

  // The range of the last Do.
  float XMin() const { return xminF_; }
  float XMax() const { return xmaxF_; }
  float Step() const { return stepF_; }
  std::int32_t Points() const { return n_; }
  StackObject* LastResult() const { return lastResult_; }

 private:
  std::unique_ptr<StackObject> Build(int xHandle, int h1, int h2);

  CurveStack& stack_;
  ExpressionSettings& settings_;
  ExpressionEngine* engine_;
  float xminF_ = 0, xmaxF_ = 0, stepF_ = 0;
  std::int32_t n_ = 0;
  StackObject* lastResult_ = nullptr;
};

}  // namespace vesk
