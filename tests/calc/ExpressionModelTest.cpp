// The expression dialog model: defaults, name and range checks, curve construction and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "base/Messenger.h"
#include "vesk32/calc/ExpressionModel.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {
namespace {

// The recording messenger is installed for the whole test, so the tests can read every message box
// a model raises from rm.messages. All models built in one test share the stack, the settings and
// the engine, so their curves and names build up from case to case.
struct ExprFixture : ::testing::Test {
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  CurveStack stack;
  ExpressionSettings settings;
  ExpressionEngine engine;
  // The dynamic_cast gives null when the last result is not a PlotableStackObject, so callers
  // assert it is not null before using it.
  PlotableStackObject* Last(ExpressionModel& m) { return dynamic_cast<PlotableStackObject*>(m.LastResult()); }
};

TEST_F(ExprFixture, DefaultsMakeTheWaveform) {
  ExpressionModel m(stack, settings, &engine);
  EXPECT_EQ(m.TypeRadio(), kTypeWave);
  EXPECT_FALSE(m.SecondExpressionEnabled());
  EXPECT_STREQ(m.FirstLabel(), "mag(x) =");
  // With no fields changed, the defaults give 101 points with x equal to the index, 0 through 100,
  // and y = sin(377 x), compared as float because the samples are float.
  ASSERT_TRUE(m.Do());
  auto* c = Last(m);
  ASSERT_NE(c, nullptr);
  // The first four bracketed fields are padded to eight characters, with the default name in the
  // first. The last two name the class and the wave type.
  EXPECT_EQ(c->fullName.str(), "(expr    )(        )(        )(        )(EXPRESSION)(WAVE)");
  ASSERT_EQ(c->pointCount, 101u);
  for (std::uint32_t i = 0; i <= 100; i += 25) {
    EXPECT_EQ(c->x->samples[i], float(i));
    EXPECT_FLOAT_EQ(c->y->samples[i], float(std::sin(377.0 * i)));
  }
  EXPECT_EQ(c->units[0].prefixCode, kPrefixNone);  // seconds
  EXPECT_EQ(c->axisCount, 2u);
  EXPECT_TRUE(rm.messages.empty());

  // The same name again.
  EXPECT_FALSE(m.Do());
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"Name is already in use"});
  EXPECT_EQ(rm.messages[0].caption, "Error");
  EXPECT_EQ(rm.messages[0].icon, MessageIcon::Stop);
}

// `n` Cyrillic letters ("Ж"), two bytes each.
std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";
  return s;
}

TEST_F(ExprFixture, RangesNamesAndTexts) {
  // stepShown and pointsShown are what the model writes back into step and points after Do, on
  // success or failure.
  struct Case {
    const char* what;
    std::string name;
    const char *xmin, *xmax, *step, *points;
    bool useStep;
    std::vector<std::string> messages;
    const char *stepShown, *pointsShown;
  };
  // Worked values: 0..1 with 5 points gives step (1-0)/(5-1) = 0.25. Step 0.3 gives 4 points (0,
  // 0.3, 0.6, 0.9; 1.2 is past the end). Step 0.1 gives 11 points, so 1.0 is kept despite float
  // rounding. The reversed-range case shows that one Do reports every failed check, not just the
  // first.
  const Case cases[] = {
      {"points", "a", "0", "1", "1", "5", false, {}, "0.25", "5"},
      {"step", "b", "0", "1", "0.3", "2", true, {}, "0.3", "4"},
      {"step of a tenth keeps the end", "c", "0", "1", "0.1", "2", true, {}, "0.1", "11"},
      {"64 characters", std::string(64, 'n'), "0", "1", "0.5", "2", true, {}, "0.5", "3"},
      {"65 characters",
       std::string(65, 'n'),
       "0",
       "1",
       "0.5",
       "2",
       true,
       {"The Name can only be 64 characters long"},
       "0.5",
       "3"},
      // Characters, not bytes: 64 Cyrillic letters are 128 bytes.
      {"64 Cyrillic characters", Cyrillic(64), "0", "1", "0.5", "2", true, {}, "0.5", "3"},
      {"65 Cyrillic characters",
       Cyrillic(65),
       "0",
       "1",
       "0.5",
       "2",
       true,
       {"The Name can only be 64 characters long"},
       "0.5",
       "3"},
      {"blank", "  ", "0", "1", "0.5", "2", true, {"The Name may not be left blank."}, "0.5", "3"},
      {"reversed range, both messages",
       "",
       "2",
       "1",
       "0.5",
       "2",
       true,
       {"The Name may not be left blank.", "Xmax must be greater than Xmin"},
       "0.5",
       "2"},
      {"zero step", "d", "0", "1", "0", "2", true, {"X Step must be greater than zero"}, "0", "2"},
      {"one point", "e", "0", "1", "1", "1", false, {"Number of Points must be at least 2"}, "1", "1"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh model but the same stack. Every accepted name is distinct, so "Name
    // is already in use" never appears.
    ExpressionModel m(stack, settings, &engine);
    m.name = c.name;
    m.xmin = c.xmin;
    m.xmax = c.xmax;
    m.step = c.step;
    m.points = c.points;
    // SetUseStep picks which of step and points the user drives; the model derives the other.
    m.SetUseStep(c.useStep);
    rm.messages.clear();
    EXPECT_EQ(m.Do(), c.messages.empty()) << c.what;
    EXPECT_EQ(rm.Texts(), c.messages) << c.what;
    EXPECT_EQ(m.step, c.stepShown) << c.what;
    EXPECT_EQ(m.points, c.pointsShown) << c.what;
    // The shown step is also written into the shared settings, even when Do fails.
    EXPECT_EQ(settings.step, c.stepShown) << c.what;  // kept for the next opening
  }
  // x = 0, 0.3, 0.6, 0.9
  ExpressionModel m(stack, settings, &engine);
  m.name = "f";
  m.xmin = "0";
  m.xmax = "1";
  m.step = "0.3";
  m.SetUseStep(true);
  ASSERT_TRUE(m.Do());
  const std::vector<float> want = {0.0f, 0.3f, 0.6f, 0.9f};
  ASSERT_EQ(Last(m)->x->samples.size(), want.size());
  // The tolerance allows for multiples of 0.3 not being exact in float.
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(Last(m)->x->samples[i], want[i], 1e-6);
}

// Probability and histogram curves take their class defaults, the histogram counting
// occurrences of magnitudes; one expression is enough for either.
TEST_F(ExprFixture, ProbabilityAndHistogramCurves) {
  struct Case {
    std::uint32_t type;
    const char* label;
    std::uint16_t xQuantity, yQuantity;
  };
  const Case cases[] = {{kTypeProbability, "PROB", kQtyMagnitude, kQtyProbability},
                        {kTypeHistogram, "HIST", kQtyMagnitude, 2143}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpressionModel m(stack, settings, &engine);
    // Changing the type moves the radio choice; these two types leave the second expression off.
    m.SetType(c.type);
    EXPECT_EQ(m.TypeRadio(), c.type);
    EXPECT_FALSE(m.SecondExpressionEnabled());
    m.name = c.label;
    m.expr1 = "2*x";
    m.xmin = "0";
    m.xmax = "4";
    m.step = "1";
    m.SetUseStep(true);
    // 2*x over 0..4 with step 1 gives 5 points, the last being 8.
    ASSERT_TRUE(m.Do());
    auto* curve = Last(m);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->typeCode, c.type);
    EXPECT_EQ(curve->typeLabel.str(), c.label);
    EXPECT_EQ(curve->axisCount, 2u);
    EXPECT_EQ(curve->units[0].quantityId, c.xQuantity);
    EXPECT_EQ(curve->units[1].quantityId, c.yQuantity);
    ASSERT_EQ(curve->pointCount, 5u);
    EXPECT_EQ(curve->y->samples[4], 8.0f);
    EXPECT_NE(curve->summary, nullptr);
  }
  // The streamed text is evaluated only when the check fails, that is, when there is a first
  // message to print.
  EXPECT_TRUE(rm.messages.empty()) << rm.messages[0].text;
}

// Each curve gets a third axis. y holds the magnitude and z the phase in radians, whatever the
// degrees setting.
TEST_F(ExprFixture, ComplexCurves) {
  struct Case {
    std::uint32_t type;
    bool polar, degrees;
    const char *e1, *e2;
    double mag, phase;
    const char* label;
  };
  // Rectangular 3 and 4 give magnitude 5 and phase atan2(4,3) whichever phase unit is chosen.
  // Polar 2 at 90 degrees gives phase pi/2; polar in radians keeps 1.5. XY with both zero gives 0
  // and 0.
  const Case cases[] = {
      {kTypeSpectrum, false, true, "3", "4", 5.0, std::atan2(4.0, 3.0), "SPEC"},
      {kTypeSpectrum, false, false, "3", "4", 5.0, std::atan2(4.0, 3.0), "SPEC"},
      {kTypeSpectrum, true, true, "2", "90", 2.0, std::numbers::pi / 2, "SPEC"},
      {kTypeScan, true, false, "2", "1.5", 2.0, 1.5, "SCAN"},
      {kTypeXY, false, true, "0", "0", 0.0, 0.0, "XY"},
  };
  int k = 0;
  for (const auto& c : cases) {
    ExpressionModel m(stack, settings, &engine);
    m.SetType(c.type);
    EXPECT_TRUE(m.SecondExpressionEnabled());
    m.SetPolarForm(c.polar);
    m.SetPhaseInDegrees(c.degrees);
    // Distinct names c0, c1, ... keep the shared stack from refusing a repeat.
    m.name = "c" + std::to_string(k++);
    m.expr1 = c.e1;
    m.expr2 = c.e2;
    m.xmin = "0";
    m.xmax = "10";
    m.step = "1";
    m.SetUseStep(true);
    ASSERT_TRUE(m.Do()) << c.label;
    auto* curve = Last(m);
    EXPECT_EQ(curve->typeLabel.str(), c.label);
    EXPECT_EQ(curve->axisCount, 3u);
    for (std::uint32_t i = 0; i < curve->pointCount; ++i) {
      EXPECT_NEAR(curve->y->samples[i], c.mag, 1e-6);
      EXPECT_NEAR(curve->z->samples[i], c.phase, 1e-6);
    }
  }
  ExpressionModel m(stack, settings, &engine);
  m.SetPolarForm(false);
  // A new model starts in rectangular form, so its second field is labelled for the imaginary
  // part.
  EXPECT_STREQ(m.SecondLabel(), "imag(x) =");
}

TEST_F(ExprFixture, EngineErrorsAndWarnings) {
  {
    // Without an engine, Do fails at once with the not-loaded text.
    ExpressionModel m(stack, settings, nullptr);  // no evaluator
    EXPECT_FALSE(m.Do());
    EXPECT_EQ(rm.Texts(), std::vector<std::string>{"UCalc DLL was not loaded"});
  }
  rm.messages.clear();
  ExpressionModel m(stack, settings, &engine);
  m.SetType(kTypeSpectrum);
  m.name = "bad";
  m.expr1 = "sin(x";
  m.expr2 = "Phase0";
  EXPECT_FALSE(m.Do());
  // Both expressions' parse errors are reported, one message each, in order, and no curve is
  // pushed.
  EXPECT_EQ(rm.Texts(), (std::vector<std::string>{"Mismatched parenthesis", "Undefined variable: Phase0"}));
  EXPECT_EQ(stack.size(), 0u);

  // Point errors: one "Warning" box, and the curve is still made; multi-line text is one line;
  // the user's step function is there.
  rm.messages.clear();
  m.SetType(kTypeWave);
  m.name = "warned";
  // The division fails only at x = 3, giving one warning. At x = 4, y = 1/1 + step(4,5) = 1; at x
  // = 6, y = 1/3 + 1.
  m.expr1 = "1 / (x - 3)\n + step(x,\t5)";
  m.xmin = "0";
  m.xmax = "10";
  m.step = "1";
  m.SetUseStep(true);
  ASSERT_TRUE(m.Do());
  ASSERT_EQ(rm.messages.size(), 1u);
  EXPECT_EQ(rm.messages[0].caption, "Warning");
  EXPECT_EQ(rm.messages[0].text, "Division by 0");
  EXPECT_EQ(rm.messages[0].icon, MessageIcon::None);
  auto* c = Last(m);
  EXPECT_FLOAT_EQ(c->y->samples[4], 1.0f);
  EXPECT_FLOAT_EQ(c->y->samples[6], 1.0f / 3 + 1);
  // A handle of 0 means the parse failed; here "x" is no longer defined.
  EXPECT_EQ(engine.Parse("x"), 0);  // definitions are reset after every Do
}

}  // namespace
}  // namespace vesk
