// The expression engine: values against the same formulas in C++, every error code with its text
// and error data, definitions, and block evaluation agreeing with point-by-point evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "vesk32/calc/Expression.h"

namespace vesk {
namespace {

constexpr double kPi = std::numbers::pi;

// A plain struct rather than a gtest fixture, so a loop can build a fresh engine for each case.
// Its definitions give x, pi and a step function that is 1 when x >= val, else 0.
struct Fixture {
  ExpressionEngine e;
  int x = 0;
  Fixture() {
    // A positive handle means success. The handle is what SetVariable takes.
    x = e.DefineVariable("x");
    EXPECT_GT(x, 0);
    EXPECT_GT(e.DefineVariable("pi = atn(1) * 4"), 0);
    EXPECT_GT(e.DefineFunction("step(x,val)=iif(x>=val,1,0)"), 0);
  }
  // Parses text, sets x to xv, evaluates, and prints the engine's error text if the parse failed.
  double At(const char* text, double xv) {
    const int h = e.Parse(text);
    EXPECT_GT(h, 0) << text << ": " << ExpressionErrorText(e.Error(), e.ErrorData());
    e.SetVariable(x, xv);
    return e.Evaluate(h);
  }
};

TEST(Expression, ValuesMatchTheFormulas) {
  struct Case {
    const char* text;
    double x;
    double expected;
  };
  const double x = 0.37;
  // Worked values: 2^3^2 = 2^9 = 512, so ^ groups from the right. -2^2 = -4, so unary minus binds
  // looser than ^. Backslash, div and mod each give 3. int floors (-3), fix truncates (-2) and
  // frac keeps the sign (-0.5). Seven of the eight comparisons hold at 0.37 and x >= 1 does not,
  // giving 6. log is natural, since 2 ln 10 + 3 + 3. sqr is a square root: 4 + 3 + 2 = 9. Hex, 0x,
  // binary and octal give 31 + 16 + 5 + 15.
  const Case cases[] = {
      {"sin(377 * x)", x, std::sin(377 * x)},
      {"sin(377*x)*exp(-x/5) + iif(x>1,1,0)", 2.5, std::sin(377 * 2.5) * std::exp(-0.5) + 1},
      {"pi", 0, kPi},
      {"PI * 2", 0, 2 * kPi},
      {"step(x, 1) + step(x, 0.5)*10", 0.7, 10},
      {"2^3^2", 0, 512},
      {"-2^2", 0, -4},
      {"2^-1", 0, 0.5},
      {"1 + 2 * 3 - 4 / 8", 0, 6.5},
      {"7 \\ 2 + 7 div 2 + 7 mod 4", 0, 3 + 3 + 3},
      {"5!", 0, 120},
      {"(x > 0) + (x >= 1) + (x < 1) + (x <= 0) + (x = 0.37) + (x == 0.37) + (x <> 1) + (x != 1)", x, 6},
      {"x > 0 and x < 1", x, 1},
      {"x > 1 or x < 0", x, 0},
      {"(x > 0) xor (x > 0.1)", x, 0},
      {"not x", 0, 1},
      {"!x", 2, 0},
      {"x > 0 && !(x > 1) || 0", x, 1},
      {"atan2(1, -1) + atn(1) + atan(1)", 0, 3 * kPi / 4 + kPi / 2},
      {"asin(0.5) + acos(0.5) + tan(0.3)", 0, kPi / 2 + std::tan(0.3)},
      {"sinh(1) + cosh(1) + tanh(1)", 0, std::sinh(1) + std::cosh(1) + std::tanh(1)},
      {"ln(10) + log(10) + log10(1000) + log2(8)", 0, 2 * std::log(10) + 6},
      {"sqr(16) + sqrt(9) + abs(-2)", 0, 9},
      {"sgn(-3) + sgn(0) + sgn(5)", 0, 0},
      {"int(-2.5) + frac(-2.5) + fix(-2.5)", 0, -3 - 0.5 - 2},
      {"min(3, x, 7) + max(1, 2, 9, 4)", x, x + 9},
      {"&H1F + 0x10 + &B101 + &O17", 0, 31 + 16 + 5 + 15},
      {"1.5e3 + .5 + 2E-1", 0, 1500.7},
      {"sec(0) + csc(pi/2) + cot(pi/4)", 0, 3},
      {"coth(1) * tanh(1) + sech(0) + csch(1) * sinh(1)", 0, 3},
      {"asinh(sinh(0.4)) + acosh(cosh(0.4)) + atanh(tanh(0.4))", 0, 1.2},
      {"acoth(2) + asech(0.5) + acsch(2)", 0, std::atanh(0.5) + std::acosh(2) + std::asinh(0.5)},
      {"  sin(\n377 *\tx )  ", x, std::sin(377 * x)},
  };
  Fixture f;
  for (const auto& c : cases) {
    // The tolerance is relative: 1e-9 times (1 + |expected|).
    EXPECT_NEAR(f.At(c.text, c.x), c.expected, 1e-9 * (1 + std::fabs(c.expected))) << c.text;
    EXPECT_EQ(f.e.Error(), 0) << c.text;
  }
}

TEST(Expression, EveryErrorCodeWithItsText) {
  struct Case {
    const char* text;  // parsed (or evaluated when `evaluate`)
    bool evaluate;
    int code;
    const char* message;
  };
  // Evaluated cases run at x = 0. (0+171)! overflows a double; (-0.5)! is not an integer; 0^-1 is
  // an exponent error, not a division; (-2)^0.5 has a negative base with a fractional power.
  const Case cases[] = {
      {"1 + #", false, kExprMessage, "Unexpected character: #"},
      {"(1 + 2", false, kExprMismatchedParenthesis, "Mismatched parenthesis"},
      {"1 + 2)", false, kExprMismatchedParenthesis, "Mismatched parenthesis"},
      {"sin(x", false, kExprMismatchedParenthesis, "Mismatched parenthesis"},
      {"Volts * 2", false, kExprUndefinedVariable, "Undefined variable: Volts"},
      {"&B102", false, kExprInvalidBinary, "Invalid binary number"},
      {"&O8", false, kExprInvalidOctal, "Invalid octal number"},
      {"&H1G", false, kExprInvalidHex, "Invalid hexadecimal number"},
      {"(x+171)!", true, kExprFactorialOverflow, "Factorial overflow"},
      {"\"abc", false, kExprMismatchedQuotes, "Mismatched quotes"},
      {"1 +* 2", false, kExprInvalidExpression, "Invalid expression"},
      {"", false, kExprInvalidExpression, "Invalid expression"},
      {"1.2.3", false, kExprInvalidExpression, "Invalid expression"},
      {"Sinus(x)", false, kExprUndefinedFunction, "Undefined function: Sinus"},
      {"atan2(x)", false, kExprArgumentCount, "Invalid number of function arguments for atan2"},
      {"step(x)", false, kExprArgumentCount, "Invalid number of function arguments for step"},
      {"sqrt(\"a\")", false, kExprArgumentType, "Incorrect argument type for sqrt"},
      {"(x-0.5)!", true, kExprArgumentType, "Incorrect argument type for !"},
      {"1/x", true, kExprDivisionByZero, "Division by 0"},
      {"1\\x", true, kExprIntegerDivisionByZero, "Integer division by 0 (with \\ or DIV)"},
      {"x^-1", true, kExprInvalidExponent, "Invalid exponent value"},
      {"(x-2)^0.5", true, kExprInvalidExponent, "Invalid exponent value"},
      {"sqr(x-1)", true, kExprInvalidSqr, "Invalid value for SQR"},
      {"log2(x)", true, kExprInvalidLog2, "Invalid value for LOG2"},
      {"log10(x)", true, kExprInvalidLog10, "Invalid value for LOG10"},
      {"ln(x)", true, kExprInvalidLog, "Invalid value for LOG or LN"},
      {"log(x-1)", true, kExprInvalidLog, "Invalid value for LOG or LN"},
      {"asin(x+2)", true, kExprInvalidAsin, "Invalid value for ASIN"},
      {"acos(x-2)", true, kExprInvalidAcos, "Invalid value for ACOS"},
      {"sec(acos(x))", true, 0, ""},  // cos(pi/2) is not exactly 0 in floating point: no error
      {"csc(x)", true, kExprInvalidCsc, "Invalid value for CSC"},
      {"cot(x)", true, kExprInvalidCot, "Invalid value for COT"},
      {"coth(x)", true, kExprInvalidCoth, "Invalid value for COTH"},
      {"csch(x)", true, kExprInvalidCsch, "Invalid value for CSCH"},
      {"acosh(x)", true, kExprInvalidAcosh, "Invalid value for ACOSH"},
      {"atanh(x+1)", true, kExprInvalidAtanh, "Invalid value for ATANH"},
      {"acoth(x)", true, kExprInvalidAcoth, "Invalid value for ACOTH"},
      {"asech(x)", true, kExprInvalidAsech, "Invalid value for ASECH"},
      {"acsch(x)", true, kExprInvalidAcsch, "Invalid value for ACSCH"},
  };
  for (const auto& c : cases) {
    Fixture f;
    const int h = f.e.Parse(c.text);
    if (c.evaluate) {
      ASSERT_GT(h, 0) << c.text;
      f.e.SetVariable(f.x, 0.0);
      f.e.Evaluate(h);
    } else {
      // Parse failures return handle 0 and leave the code in Error().
      EXPECT_EQ(h, 0) << c.text;
    }
    EXPECT_EQ(f.e.Error(), c.code) << c.text;
    // The text is built from the code plus the error data, such as the name in "Undefined
    // variable: Volts".
    EXPECT_EQ(ExpressionErrorText(f.e.Error(), f.e.ErrorData()), c.message) << c.text;
  }
  EXPECT_EQ(ExpressionErrorText(kExprNotLoaded, ""), "UCalc DLL was not loaded");
  // An unknown code gives an empty text.
  EXPECT_EQ(ExpressionErrorText(12345, "x"), "");
}

TEST(Expression, DefinitionsAndReset) {
  ExpressionEngine e;
  EXPECT_EQ(e.DefineVariable("sin = 3"), 0);
  EXPECT_EQ(e.Error(), kExprMessage);
  EXPECT_EQ(ExpressionErrorText(e.Error(), e.ErrorData()), "Reserved name: sin");
  EXPECT_EQ(e.DefineVariable("a = b + 1"), 0);
  EXPECT_EQ(ExpressionErrorText(e.Error(), e.ErrorData()), "Undefined variable: b");
  // Repeating a parameter name is rejected as an invalid expression.
  EXPECT_EQ(e.DefineFunction("f(u, u) = u"), 0);
  EXPECT_EQ(e.Error(), kExprInvalidExpression);
  EXPECT_EQ(e.DefineFunction("g(u) = u * w"), 0);
  EXPECT_EQ(ExpressionErrorText(e.Error(), e.ErrorData()), "Undefined variable: w");

  const int k = e.DefineVariable("k = 2 * 3");
  ASSERT_GT(k, 0);
  EXPECT_EQ(e.VariableValue(k), 6);
  // hyp(3,4) = sqrt(9k + 16k) = 5 sqrt(k): with k = 6 that is 5 sqrt 6, and after setting k to 1
  // it is 5.
  ASSERT_GT(e.DefineFunction("sq(v) = v * v * k"), 0);
  ASSERT_GT(e.DefineFunction("hyp(a, b) = sqrt(sq(a) + sq(b))"), 0);
  const int h = e.Parse("hyp(3, 4)");
  ASSERT_GT(h, 0);
  EXPECT_NEAR(e.Evaluate(h), std::sqrt(6.0) * 5, 1e-12);
  e.SetVariable(k, 1);  // the function reads the variable when evaluated
  EXPECT_NEAR(e.Evaluate(h), 5, 1e-12);
  EXPECT_EQ(e.DefineVariable("k = 4"), k);  // redefinition keeps the handle

  e.Reset();
  // Reset drops variables and functions alike; parsing either gives handle 0 and the matching
  // error.
  EXPECT_EQ(e.Parse("k"), 0);
  EXPECT_EQ(e.Error(), kExprUndefinedVariable);
  EXPECT_EQ(e.Parse("sq(2)"), 0);
  EXPECT_EQ(e.Error(), kExprUndefinedFunction);
}

TEST(Expression, ManyValuesAgreeWithSingleEvaluation) {
  const char* formulas[] = {
      "sin(377*x)*exp(-x/5) + iif(x>1,1,0)",
      "iif(x > 0, sqrt(x), -x) + step(x, 0.3) * min(x, 0.1, 2 * x)",
      "x^2 - 3*x + (x mod 0.7) + atan2(x, 1 + x^2) + 2^x",
  };
  std::vector<double> xs;
  // 1000 points from -1 up to -1 + 999 * 0.0031 = 2.0969, so the sign and step changes inside the
  // formulas are crossed.
  for (int i = 0; i < 1000; ++i) xs.push_back(-1.0 + i * 0.0031);
  for (const char* text : formulas) {
    Fixture f;
    const int h = f.e.Parse(text);
    ASSERT_GT(h, 0) << text;
    std::vector<double> many(xs.size());
    f.e.EvaluateMany(h, f.x, xs, many);
    EXPECT_EQ(f.e.Error(), 0) << text;  // sqrt of a negative only in the branch not taken
    for (std::size_t i = 0; i < xs.size(); ++i) {
      f.e.SetVariable(f.x, xs[i]);
      // DOUBLE_EQ allows four units in the last place.
      EXPECT_DOUBLE_EQ(many[i], f.e.Evaluate(h)) << text << " at " << xs[i];
    }
  }
  // The first point error of a run is reported; the values are still there.
  Fixture f;
  const int h = f.e.Parse("1 / (x - 2) + ln(x)");
  ASSERT_GT(h, 0);
  // Traced: at 3, 1 + ln 3. At 2, 1/0 is infinite and sets the error. At 1, 1/(-1) + ln 1 = -1. At
  // 2.5 and 0.5 both terms are finite.
  std::vector<double> v = {3, 2.5, 2, 1, 0.5};
  std::vector<double> out(v.size());
  f.e.EvaluateMany(h, f.x, v, out);
  EXPECT_EQ(f.e.Error(), kExprDivisionByZero);
  EXPECT_NEAR(out[0], 1 + std::log(3.0), 1e-12);
  EXPECT_TRUE(std::isinf(out[2]));
  EXPECT_NEAR(out[3], -1, 1e-12);
}

}  // namespace
}  // namespace vesk
