#pragma once
// The expression engine: formulas in named variables, parsed once into a compact program and
// evaluated many times. Over many values of one variable it runs block by block (each operation
// over a few hundred values at a time), so a formula costs little more than the same code
// compiled. Errors are reported by code with the offending name as error data.
//
// The language: numbers (1.5, 2e-3, &H1F / 0x1F hex, &B101 binary, &O17 octal); + - * / ^ (power,
// right-associative, binding tighter than unary minus), \ and DIV (integer division), MOD,
// postfix ! (factorial); comparisons = == <> != < <= > >= giving 1 or 0; NOT/!, AND/&&, OR/||, XOR;
// functions (case-insensitive): sin cos tan sec csc cot asin acos atn atan atan2 sinh cosh tanh
// coth sech csch asinh acosh atanh acoth asech acsch exp ln log (natural) log10 log2 sqr sqrt abs
// sgn int (floor) fix frac round ceil floor min max (any number of arguments) iif pi.
// Angles are in radians.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Error codes of the engine (0: none).
enum ExpressionError : int {
  kExprOk = 0,
  kExprMessage = 1,              // the error data is the whole message
  kExprMismatchedParenthesis = 2,
  kExprUndefinedVariable = 3,
  kExprInvalidBinary = 4,
  kExprInvalidOctal = 5,
  kExprInvalidHex = 6,
  kExprFactorialOverflow = 7,
  kExprMismatchedQuotes = 8,
  kExprInvalidExpression = 9,
  kExprDefinitionSpaceFull = 10,
  kExprUndefinedFunction = 11,
  kExprArgumentCount = 12,
  kExprArgumentType = 13,
  kExprDivisionByZero = 14,
  kExprIntegerDivisionByZero = 15,
  kExprInvalidExponent = 16,
  kExprInvalidSqr = 17,
  kExprInvalidLog2 = 18,
  kExprInvalidLog10 = 19,
  kExprInvalidLog = 20,
  kExprInvalidAsin = 21,
  kExprInvalidAcos = 22,
  kExprInvalidSec = 23,
  kExprInvalidCsc = 24,
  kExprInvalidCot = 25,
  kExprInvalidCoth = 26,
  kExprInvalidCsch = 27,
  kExprInvalidAcosh = 28,
  kExprInvalidAtanh = 29,
  kExprInvalidAcoth = 30,
  kExprInvalidAsech = 31,
  kExprInvalidAcsch = 32,
  kExprNotLoaded = 501,
};

// The text shown for an error code with its error data; empty for a code the table lacks.
std::string ExpressionErrorText(int code, std::string_view data);

class ExpressionEngine {
 public:
  using Handle = int;  // 0: failed (see Error())

  ExpressionEngine();
  ~ExpressionEngine();
  ExpressionEngine(const ExpressionEngine&) = delete;
  ExpressionEngine& operator=(const ExpressionEngine&) = delete;

  // "x" or "pi = atn(1) * 4": defines (or redefines) a variable, with the value of the expression
  // when one is given (0 otherwise).
  Handle DefineVariable(std::string_view definition);
  // "step(x,val)=iif(x>=val,1,0)": a function of named parameters by an expression.
  Handle DefineFunction(std::string_view definition);
  // Parses an expression in the variables and functions defined so far.
  Handle Parse(std::string_view text);

  void SetVariable(Handle variable, double value);
  double VariableValue(Handle variable) const;
  // Value of a parsed expression for the current variable values; sets Error().
  double Evaluate(Handle expression);
  // Values of the expression for each value of `variable` (the other variables as they stand);
  // out.size() >= values.size(). Error() is the first error met at any point (the values are
  // those computed regardless, as IEEE arithmetic gives them).
  void EvaluateMany(Handle expression, Handle variable, std::span<const double> values, std::span<double> out);

  int Error() const { return error_; }
  const std::string& ErrorData() const { return errorData_; }
  // Clears every definition and parsed expression.
  void Reset();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int error_ = 0;
  std::string errorData_;
};

}  // namespace vesk
