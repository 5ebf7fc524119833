/*
 * Parses and evaluates arithmetic expressions over named variables and user-defined functions.
 * Text goes through Parser, a recursive-descent parser that builds a flat node Tree, folds
 * constant subtrees and inlines user functions at each call. Parse then compiles the tree into a
 * register Program. Evaluate walks the tree one value at a time with exact error codes.
 * EvaluateMany runs the Program over 256-value blocks of a swept variable and goes back to the
 * tree only for blocks that may hold an error. Variables, functions and parsed expressions live in
 * one Impl and are addressed by 1-based handles, where 0 means failure.
 */
#include "vesk32/calc/Expression.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace vesk {
namespace {

// ---- syntax tree ----------------------------------------------------------------------------

enum class Op : std::uint8_t {
  // IsUnary depends on this order: every op from Sin onward takes one argument, so any new op that
  // takes two or more arguments must sit before Sin.
  Const, Var, Param,
  Neg, Not, Fact,
  Add, Sub, Mul, Div, IntDiv, Mod, Pow,
  Eq, Ne, Lt, Le, Gt, Ge, And, Or, Xor,
  Iif, Min, Max, Atan2,
  // one-argument functions
  Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Coth, Sech, Csch,
  Asinh, Acosh, Atanh, Acoth, Asech, Acsch, Exp, Ln, Log10, Log2, Sqrt, Abs, Sgn, Int, Fix,
  Frac, Round, Ceil,
};

// kids are indices into Tree::nodes, not pointers, so the node vector can grow freely. After
// inlining, one node may be a kid of several parents.
struct Node {
  Op op = Op::Const;
  double value = 0;  // Const
  int index = 0;     // Var: variable id; Param: parameter number
  std::vector<int> kids;
};

struct Tree {
  std::vector<Node> nodes;
  // root stays -1 until a parse succeeds.
  int root = -1;
};

struct Builtin {
  std::string_view name;
  Op op;
  int minArgs, maxArgs;  // maxArgs < 0: any number
};

// Names are matched in lower case. Several names share one op (atn/atan, ln/log, sqr/sqrt,
// int/floor), so log is the natural logarithm. min and max take one or more arguments.
constexpr Builtin kBuiltins[] = {
    {"sin", Op::Sin, 1, 1},     {"cos", Op::Cos, 1, 1},       {"tan", Op::Tan, 1, 1},
    {"sec", Op::Sec, 1, 1},     {"csc", Op::Csc, 1, 1},       {"cot", Op::Cot, 1, 1},
    {"asin", Op::Asin, 1, 1},   {"acos", Op::Acos, 1, 1},     {"atn", Op::Atan, 1, 1},
    {"atan", Op::Atan, 1, 1},   {"atan2", Op::Atan2, 2, 2},   {"sinh", Op::Sinh, 1, 1},
    {"cosh", Op::Cosh, 1, 1},   {"tanh", Op::Tanh, 1, 1},     {"coth", Op::Coth, 1, 1},
    {"sech", Op::Sech, 1, 1},   {"csch", Op::Csch, 1, 1},     {"asinh", Op::Asinh, 1, 1},
    {"acosh", Op::Acosh, 1, 1}, {"atanh", Op::Atanh, 1, 1},   {"acoth", Op::Acoth, 1, 1},
    {"asech", Op::Asech, 1, 1}, {"acsch", Op::Acsch, 1, 1},   {"exp", Op::Exp, 1, 1},
    {"ln", Op::Ln, 1, 1},       {"log", Op::Ln, 1, 1},        {"log10", Op::Log10, 1, 1},
    {"log2", Op::Log2, 1, 1},   {"sqr", Op::Sqrt, 1, 1},      {"sqrt", Op::Sqrt, 1, 1},
    {"abs", Op::Abs, 1, 1},     {"sgn", Op::Sgn, 1, 1},       {"int", Op::Int, 1, 1},
    {"floor", Op::Int, 1, 1},   {"fix", Op::Fix, 1, 1},       {"frac", Op::Frac, 1, 1},
    {"round", Op::Round, 1, 1}, {"ceil", Op::Ceil, 1, 1},     {"min", Op::Min, 1, -1},
    {"max", Op::Max, 1, -1},    {"iif", Op::Iif, 3, 3},
};

// Words the parser reads as operators; they can be neither operands nor defined names.
constexpr std::string_view kKeywords[] = {"and", "or", "xor", "not", "mod", "div"};

const Builtin* FindBuiltin(std::string_view lower) {
  for (const auto& b : kBuiltins)
    if (b.name == lower) return &b;
  return nullptr;
}

bool IsKeyword(std::string_view lower) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), lower) != std::end(kKeywords);
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Limits that keep a runaway definition from exhausting memory.
constexpr std::size_t kMaxDefinitions = 4096;
// Most nodes allowed in one tree, checked in Parser::Add.
constexpr std::size_t kMaxNodes = 1 << 20;
// Most parsed expressions kept at once, checked in Parse.
constexpr std::size_t kMaxExpressions = 1 << 16;
// Deepest nesting of unary operators and sub-expressions counted by Parser::Enter. Going past it
// reports that the definition space is full.
constexpr int kMaxDepth = 500;

// Keeps only the first error, because later Set calls are ignored. The reported code is therefore
// the first one met in evaluation order.
struct Status {
  int code = 0;
  std::string data;
  void Set(int c, std::string d = {}) {
    if (code == 0) {
      code = c;
      data = std::move(d);
    }
  }
};

// ---- scalar evaluation (exact error semantics, lazy iif) -------------------------------------


double Factorial(double n, Status& st) {
  // A negative or fractional argument is a type error: 3.5! sets the error with data "!" and gives
  // NaN.
  if (n < 0 || n != std::floor(n)) {
    st.Set(kExprArgumentType, "!");
    return std::nan("");
  }
  // Anything above 170 is an overflow error with an infinite value, because 171! exceeds the
  // double range.
  if (n > 170) {
    st.Set(kExprFactorialOverflow);
    return HUGE_VAL;
  }
  double r = 1;
  for (int i = 2; i <= int(n); ++i) r *= i;
  return r;
}

// Every case returns the library result even when it sets an error, so callers always get a value.
// The !(...) domain tests also fail for a NaN argument.
double Apply1(Op op, double a, Status& st) {
  switch (op) {
    case Op::Neg: return -a;
    case Op::Not: return a == 0 ? 1.0 : 0.0;
    case Op::Fact: return Factorial(a, st);
    case Op::Sin: return std::sin(a);
    case Op::Cos: return std::cos(a);
    case Op::Tan: return std::tan(a);
    case Op::Sec: {
      const double c = std::cos(a);
      if (c == 0) st.Set(kExprInvalidSec);
      return 1.0 / c;
    }
    case Op::Csc: {
      const double s = std::sin(a);
      if (s == 0) st.Set(kExprInvalidCsc);
      return 1.0 / s;
    }
    case Op::Cot: {
      const double t = std::tan(a);
      if (t == 0) st.Set(kExprInvalidCot);
      return 1.0 / t;
    }
    case Op::Asin:
      if (!(std::fabs(a) <= 1)) st.Set(kExprInvalidAsin);
      return std::asin(a);
    case Op::Acos:
      if (!(std::fabs(a) <= 1)) st.Set(kExprInvalidAcos);
      return std::acos(a);
    case Op::Atan: return std::atan(a);
    case Op::Sinh: return std::sinh(a);
    case Op::Cosh: return std::cosh(a);
    case Op::Tanh: return std::tanh(a);
    case Op::Coth:
      if (a == 0) st.Set(kExprInvalidCoth);
      return 1.0 / std::tanh(a);
    case Op::Sech: return 1.0 / std::cosh(a);
    case Op::Csch:
      if (a == 0) st.Set(kExprInvalidCsch);
      return 1.0 / std::sinh(a);
    case Op::Asinh: return std::asinh(a);
    case Op::Acosh:
      if (!(a >= 1)) st.Set(kExprInvalidAcosh);
      return std::acosh(a);
    case Op::Atanh:
      if (!(std::fabs(a) < 1)) st.Set(kExprInvalidAtanh);
      return std::atanh(a);
    case Op::Acoth:
      if (!(std::fabs(a) > 1)) st.Set(kExprInvalidAcoth);
      // acoth is computed as atanh(1/a); asech and acsch below likewise go through the reciprocal.
      return std::atanh(1.0 / a);
    case Op::Asech:
      if (!(a > 0 && a <= 1)) st.Set(kExprInvalidAsech);
      return std::acosh(1.0 / a);
    case Op::Acsch:
      if (a == 0) st.Set(kExprInvalidAcsch);
      return std::asinh(1.0 / a);
    case Op::Exp: return std::exp(a);
    case Op::Ln:
      if (!(a > 0)) st.Set(kExprInvalidLog);
      return std::log(a);
    case Op::Log10:
      if (!(a > 0)) st.Set(kExprInvalidLog10);
      return std::log10(a);
    case Op::Log2:
      if (!(a > 0)) st.Set(kExprInvalidLog2);
      return std::log2(a);
    case Op::Sqrt:
      if (a < 0) st.Set(kExprInvalidSqr);
      return std::sqrt(a);
    case Op::Abs: return std::fabs(a);
    case Op::Sgn: return a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0);
    // Int rounds down and Fix truncates: int(-2.5) is -3, while fix(-2.5) is -2.
    case Op::Int: return std::floor(a);
    case Op::Fix: return std::trunc(a);
    // Frac keeps the sign, so frac(-2.5) is -0.5.
    case Op::Frac: return a - std::trunc(a);
    // std::round takes halves away from zero: round(2.5) is 3 and round(-2.5) is -3.
    case Op::Round: return std::round(a);
    case Op::Ceil: return std::ceil(a);
    default: return 0;
  }
}

// Comparisons and logic give 1.0 or 0.0, and any non-zero operand counts as true.
double Apply2(Op op, double a, double b, Status& st) {
  switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div:
      if (b == 0) st.Set(kExprDivisionByZero);
      return a / b;
    case Op::IntDiv:
      if (b == 0) st.Set(kExprIntegerDivisionByZero);
      return std::trunc(a / b);
    case Op::Mod:
      if (b == 0) st.Set(kExprIntegerDivisionByZero);
      // fmod takes the sign of a, so -7 mod 3 is -1.
      return std::fmod(a, b);
    case Op::Pow:
      // Zero to a negative power, or a negative base with a fractional exponent, is an error;
      // (-2)^3 is accepted.
      if ((a == 0 && b < 0) || (a < 0 && b != std::floor(b))) st.Set(kExprInvalidExponent);
      return std::pow(a, b);
    case Op::Eq: return a == b ? 1.0 : 0.0;
    case Op::Ne: return a != b ? 1.0 : 0.0;
    case Op::Lt: return a < b ? 1.0 : 0.0;
    case Op::Le: return a <= b ? 1.0 : 0.0;
    case Op::Gt: return a > b ? 1.0 : 0.0;
    case Op::Ge: return a >= b ? 1.0 : 0.0;
    case Op::And: return (a != 0 && b != 0) ? 1.0 : 0.0;
    case Op::Or: return (a != 0 || b != 0) ? 1.0 : 0.0;
    case Op::Xor: return ((a != 0) != (b != 0)) ? 1.0 : 0.0;
    case Op::Atan2: return std::atan2(a, b);
    default: return 0;
  }
}

// Besides Neg, Not and Fact, every op from Sin onward in the enum is one-argument.
bool IsUnary(Op op) { return op == Op::Neg || op == Op::Not || op == Op::Fact || op >= Op::Sin; }

// Ops whose vector form must be checked for a domain error (non-finite results flag a block).
bool MayFail(Op op) {
  // The list matches exactly the ops for which Apply1 or Apply2 can set an error.
  switch (op) {
    case Op::Div: case Op::IntDiv: case Op::Mod: case Op::Pow: case Op::Fact: case Op::Sec: case Op::Csc:
    case Op::Cot: case Op::Asin: case Op::Acos: case Op::Coth: case Op::Csch: case Op::Acosh: case Op::Atanh:
    case Op::Acoth: case Op::Asech: case Op::Acsch: case Op::Ln: case Op::Log10: case Op::Log2: case Op::Sqrt:
      return true;
    default:
      return false;
  }
}

// iif evaluates only the branch it takes, so iif(x <> 0, 1/x, 0) reports no division error at x =
// 0. Other binary ops evaluate the left operand first, so an error on the left wins.
double EvalNode(const Tree& t, int n, const std::vector<double>& vars, Status& st) {
  const Node& nd = t.nodes[size_t(n)];
  switch (nd.op) {
    case Op::Const: return nd.value;
    // vars is indexed by the variable ids that FindVar gave at parse time.
    case Op::Var: return vars[size_t(nd.index)];
    case Op::Param: return 0;  // never in a parsed expression (parameters are substituted)
    case Op::Iif: {
      const double c = EvalNode(t, nd.kids[0], vars, st);
      return EvalNode(t, nd.kids[c != 0 ? 1 : 2], vars, st);
    }
    case Op::Min:
    case Op::Max: {
      double r = EvalNode(t, nd.kids[0], vars, st);
      for (size_t i = 1; i < nd.kids.size(); ++i) {
        const double v = EvalNode(t, nd.kids[i], vars, st);
        r = nd.op == Op::Min ? std::min(r, v) : std::max(r, v);
      }
      return r;
    }
    default:
      break;
  }
  if (IsUnary(nd.op)) return Apply1(nd.op, EvalNode(t, nd.kids[0], vars, st), st);
  const double a = EvalNode(t, nd.kids[0], vars, st);
  const double b = EvalNode(t, nd.kids[1], vars, st);
  return Apply2(nd.op, a, b, st);
}

// ---- block program --------------------------------------------------------------------------

constexpr std::size_t kBlock = 256;

// src holds one register per operand, in the node's kid order: iif uses three, and min and max use
// any number.
struct Instr {
  Op op;
  bool check;  // flag non-finite results for an exact re-check
  int dst;
  std::vector<int> src;
};

// Registers are numbered in order of first need. Constants and variables are listed apart so
// EvaluateMany can fill them once before the blocks run.
struct Program {
  int registers = 0;
  std::vector<std::pair<int, double>> constants;
  std::vector<std::pair<int, int>> variables;  // register, variable id
  std::vector<Instr> code;
  int result = 0;
};

struct Compiler {
  const Tree& tree;
  Program& prog;
  // A node reached twice, such as an inlined argument that a function body uses twice, compiles
  // only once.
  std::unordered_map<int, int> memo;  // node -> register (shared subtrees computed once)
  // Each variable gets one register, however many Var nodes name it.
  std::unordered_map<int, int> varRegs;

  bool IsNonZeroConst(int n) const {
    const Node& nd = tree.nodes[size_t(n)];
    return nd.op == Op::Const && nd.value != 0;
  }

  int Compile(int n) {
    if (auto it = memo.find(n); it != memo.end()) return it->second;
    const Node& nd = tree.nodes[size_t(n)];
    int reg;
    if (nd.op == Op::Const) {
      reg = prog.registers++;
      prog.constants.push_back({reg, nd.value});
    } else if (nd.op == Op::Var) {
      auto it = varRegs.find(nd.index);
      if (it != varRegs.end()) {
        reg = it->second;
      } else {
        reg = prog.registers++;
        prog.variables.push_back({reg, nd.index});
        varRegs[nd.index] = reg;
      }
    } else {
      Instr in{nd.op, false, 0, {}};
      // Kids compile first, so code comes out in dependency order and every source is written
      // before it is read.
      for (int k : nd.kids) in.src.push_back(Compile(k));
      in.check = MayFail(nd.op);
      // A division by a non-zero constant cannot fail.
      if ((nd.op == Op::Div || nd.op == Op::IntDiv || nd.op == Op::Mod) && IsNonZeroConst(nd.kids[1])) in.check = false;
      // The destination is always a new register, so no instruction overwrites a constant, a
      // variable or another result.
      in.dst = reg = prog.registers++;
      prog.code.push_back(std::move(in));
    }
    memo[n] = reg;
    return reg;
  }
};

template <typename F>
inline void Map1(double* d, const double* a, std::size_t n, F f) {
  // Element-wise loops over the n values of one block.
  for (std::size_t i = 0; i < n; ++i) d[i] = f(a[i]);
}
template <typename F>
inline void Map2(double* d, const double* a, const double* b, std::size_t n, F f) {
  for (std::size_t i = 0; i < n; ++i) d[i] = f(a[i], b[i]);
}

// Runs one block; returns true when a checked operation produced a non-finite value.
bool RunBlock(const Program& p, std::vector<double*>& reg, std::size_t n) {
  bool suspect = false;
  // Errors set by the scalar helpers are dropped here; only non-finite results of checked ops mark
  // the block.
  Status ignored;
  for (const Instr& in : p.code) {
    double* d = reg[size_t(in.dst)];
    const double* a = reg[size_t(in.src[0])];
    // b is null for one-argument ops, which never read it.
    const double* b = in.src.size() > 1 ? reg[size_t(in.src[1])] : nullptr;
    switch (in.op) {
      case Op::Add: Map2(d, a, b, n, [](double x, double y) { return x + y; }); break;
      case Op::Sub: Map2(d, a, b, n, [](double x, double y) { return x - y; }); break;
      case Op::Mul: Map2(d, a, b, n, [](double x, double y) { return x * y; }); break;
      case Op::Div: Map2(d, a, b, n, [](double x, double y) { return x / y; }); break;
      case Op::Neg: Map1(d, a, n, [](double x) { return -x; }); break;
      case Op::Sin: Map1(d, a, n, [](double x) { return std::sin(x); }); break;
      case Op::Cos: Map1(d, a, n, [](double x) { return std::cos(x); }); break;
      case Op::Exp: Map1(d, a, n, [](double x) { return std::exp(x); }); break;
      case Op::Sqrt: Map1(d, a, n, [](double x) { return std::sqrt(x); }); break;
      case Op::Abs: Map1(d, a, n, [](double x) { return std::fabs(x); }); break;
      case Op::Lt: Map2(d, a, b, n, [](double x, double y) { return x < y ? 1.0 : 0.0; }); break;
      case Op::Le: Map2(d, a, b, n, [](double x, double y) { return x <= y ? 1.0 : 0.0; }); break;
      case Op::Gt: Map2(d, a, b, n, [](double x, double y) { return x > y ? 1.0 : 0.0; }); break;
      case Op::Ge: Map2(d, a, b, n, [](double x, double y) { return x >= y ? 1.0 : 0.0; }); break;
      // Unlike EvalNode, both branches are already computed for every point. An error in the
      // branch not taken can mark the block, and the exact re-check then finds none.
      case Op::Iif: {
        const double* c = reg[size_t(in.src[2])];
        for (std::size_t i = 0; i < n; ++i) d[i] = a[i] != 0 ? b[i] : c[i];
        break;
      }
      case Op::Min:
      case Op::Max: {
        std::copy(a, a + n, d);
        for (std::size_t k = 1; k < in.src.size(); ++k) {
          const double* s = reg[size_t(in.src[k])];
          if (in.op == Op::Min)
            for (std::size_t i = 0; i < n; ++i) d[i] = std::min(d[i], s[i]);
          else
            for (std::size_t i = 0; i < n; ++i) d[i] = std::max(d[i], s[i]);
        }
        break;
      }
      default:
        // The rest share the scalar definitions (errors are found by the exact re-check).
        if (IsUnary(in.op))
          for (std::size_t i = 0; i < n; ++i) d[i] = Apply1(in.op, a[i], ignored);
        else
          for (std::size_t i = 0; i < n; ++i) d[i] = Apply2(in.op, a[i], b[i], ignored);
        break;
    }
    if (in.check) {
      bool bad = false;
      // !(|d| <= DBL_MAX) is true for both infinities and for NaN, as from 1/0 or sqrt(-1).
      for (std::size_t i = 0; i < n; ++i) bad |= !(std::fabs(d[i]) <= DBL_MAX);
      suspect |= bad;
    }
  }
  return suspect;
}

// ---- parser ---------------------------------------------------------------------------------

struct FunctionDef {
  std::string name;  // lower case
  // The arity; the body refers to parameters by position through Param nodes.
  int params = 0;
  Tree body;
};

struct Scope {
  // Set only while a function body is parsed, so Param nodes appear only in stored bodies.
  const std::vector<std::string>* params = nullptr;  // lower-case parameter names (function bodies)
};

}  // namespace

// Variables and functions are searched linearly by lower-case name. A name's position plus one is
// the handle returned to callers.
struct ExpressionEngine::Impl {
  std::vector<std::string> varNames;  // lower case
  std::vector<double> varValues;
  std::vector<FunctionDef> functions;
  struct Parsed {
    // The tree serves Evaluate and the error re-check; the program serves EvaluateMany.
    Tree tree;
    Program program;
  };
  std::vector<Parsed> expressions;

  int FindVar(std::string_view lower) const {
    for (std::size_t i = 0; i < varNames.size(); ++i)
      if (varNames[i] == lower) return int(i);
    return -1;
  }
  int FindFunction(std::string_view lower) const {
    for (std::size_t i = 0; i < functions.size(); ++i)
      if (functions[i].name == lower) return int(i);
    return -1;
  }
};

namespace {

class Parser {
 public:
  Parser(const ExpressionEngine::Impl& eng, std::string_view text, Tree& out, Status& st, Scope scope)
      : eng_(eng), s_(text), t_(out), st_(st), scope_(scope) {}

  // expression [ '=' expression ] handled by callers; this parses one whole expression to the end.
  int ParseAll() {
    const int root = ParseOr();
    if (st_.code) return -1;
    SkipSpace();
    // A leftover ')' is an unmatched parenthesis; any other leftover, as in "1 2", is a syntax
    // error.
    if (pos_ < s_.size()) {
      if (s_[pos_] == ')')
        st_.Set(kExprMismatchedParenthesis);
      else
        st_.Set(kExprInvalidExpression);
      return -1;
    }
    return root;
  }

  // An identifier at the current position (after blanks); empty when there is none.
  std::string_view Identifier() {
    SkipSpace();
    const std::size_t b = pos_;
    // The name is a letter or underscore followed by letters, digits or underscores. Nothing is
    // consumed when the text does not start one.
    if (pos_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) {
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
    }
    return s_.substr(b, pos_ - b);
  }
  bool Accept(std::string_view tok) {
    SkipSpace();
    // Matches characters, not words, so "<" also matches the start of "<>"; this is why
    // ParseCompare tries the two-character operators first.
    if (s_.substr(pos_, tok.size()) == tok) {
      pos_ += tok.size();
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ >= s_.size();
  }
  std::size_t Position() const { return pos_; }

 private:
  int Add(Node n) {
    // Past kMaxNodes the status is set and -1 returned; callers check the status before using an
    // index.
    if (t_.nodes.size() >= kMaxNodes) {
      st_.Set(kExprDefinitionSpaceFull);
      return -1;
    }
    t_.nodes.push_back(std::move(n));
    return int(t_.nodes.size() - 1);
  }
  int Make(Op op, std::vector<int> kids) {
    // Fold operations on constants now (unless the value is an error, which must show at run time).
    bool allConst = true;
    for (int k : kids) allConst &= t_.nodes[size_t(k)].op == Op::Const;
    if (allConst) {
      // The constants are copied into a scratch tree so that the probe is evaluated without
      // touching the real tree.
      Node probe{op, 0, 0, {}};
      Tree tmp;
      for (int k : kids) {
        probe.kids.push_back(int(tmp.nodes.size()));
        tmp.nodes.push_back(t_.nodes[size_t(k)]);
      }
      tmp.nodes.push_back(probe);
      Status s;
      const double v = EvalNode(tmp, int(tmp.nodes.size() - 1), {}, s);
      // A fold that set an error is discarded: 1/0 stays a Div node and reports division by 0 each
      // time it is evaluated.
      if (s.code == 0) return Add(Node{Op::Const, v, 0, {}});
    }
    return Add(Node{op, 0, 0, std::move(kids)});
  }

  void SkipSpace() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Keyword operator (and, or, mod ...) as a whole word.
  bool AcceptWord(std::string_view w) {
    SkipSpace();
    // Whole word and case-insensitive, with w given in lower case: "MOD" matches, but "model" does
    // not, because the character after the word continues it.
    if (pos_ + w.size() > s_.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) != w[i]) return false;
    const std::size_t e = pos_ + w.size();
    if (e < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[e])) || s_[e] == '_')) return false;
    pos_ = e;
    return true;
  }
  bool Enter() {
    // Each caller decreases depth_ again when it returns, so the count tracks the current nesting
    // only.
    if (++depth_ > kMaxDepth) {
      st_.Set(kExprDefinitionSpaceFull);
      return false;
    }
    return true;
  }

  template <typename Next, typename Match>
  int Binary(Next next, Match match) {
    // A left-associative loop in which match consumes the operator and sets op: 8 - 3 - 2 builds
    // (8 - 3) - 2 = 3.
    int l = (this->*next)();
    while (!st_.code) {
      Op op;
      if (!match(op)) break;
      const int r = (this->*next)();
      if (st_.code) return -1;
      l = Make(op, {l, r});
    }
    return st_.code ? -1 : l;
  }

  int ParseOr() {
    return Binary(&Parser::ParseAnd, [this](Op& op) {
      // || and or are the same operator, as are && and and.
      if (Accept("||") || AcceptWord("or")) return op = Op::Or, true;
      if (AcceptWord("xor")) return op = Op::Xor, true;
      return false;
    });
  }
  int ParseAnd() {
    return Binary(&Parser::ParseNot, [this](Op& op) {
      if (Accept("&&") || AcceptWord("and")) return op = Op::And, true;
      return false;
    });
  }
  int ParseNot() {
    if (!Enter()) return -1;
    SkipSpace();
    int r;
    // A '!' not followed by '=' is logical not here; "!=" is left for ParseCompare.
    const bool bang = pos_ < s_.size() && s_[pos_] == '!' && (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '=');
    if (bang) ++pos_;
    if (bang || AcceptWord("not")) {
      const int a = ParseNot();
      r = st_.code ? -1 : Make(Op::Not, {a});
    } else {
      r = ParseCompare();
    }
    --depth_;
    return r;
  }
  int ParseCompare() {
    return Binary(&Parser::ParseAdd, [this](Op& op) {
      // Both = and == test equality. "=" is tried last so that "<=" and ">=" are not split.
      if (Accept("==")) return op = Op::Eq, true;
      if (Accept("<>") || Accept("!=")) return op = Op::Ne, true;
      if (Accept("<=")) return op = Op::Le, true;
      if (Accept(">=")) return op = Op::Ge, true;
      if (Accept("<")) return op = Op::Lt, true;
      if (Accept(">")) return op = Op::Gt, true;
      if (Accept("=")) return op = Op::Eq, true;
      return false;
    });
  }
  int ParseAdd() {
    return Binary(&Parser::ParseMod, [this](Op& op) {
      if (Accept("+")) return op = Op::Add, true;
      if (Accept("-")) return op = Op::Sub, true;
      return false;
    });
  }
  int ParseMod() {
    return Binary(&Parser::ParseIntDiv, [this](Op& op) {
      if (AcceptWord("mod")) return op = Op::Mod, true;
      return false;
    });
  }
  int ParseIntDiv() {
    return Binary(&Parser::ParseMul, [this](Op& op) {
      if (Accept("\\") || AcceptWord("div")) return op = Op::IntDiv, true;
      return false;
    });
  }
  int ParseMul() {
    return Binary(&Parser::ParseUnary, [this](Op& op) {
      if (Accept("*")) return op = Op::Mul, true;
      if (Accept("/")) return op = Op::Div, true;
      return false;
    });
  }
  int ParseUnary() {
    if (!Enter()) return -1;
    int r;
    // Signs may repeat: --2 is 2, and + is dropped.
    if (Accept("-")) {
      const int a = ParseUnary();
      r = st_.code ? -1 : Make(Op::Neg, {a});
    } else if (Accept("+")) {
      r = ParseUnary();
    } else {
      r = ParsePower();
    }
    --depth_;
    return r;
  }
  int ParsePower() {
    const int base = ParsePostfix();
    if (st_.code) return -1;
    if (Accept("^")) {
      const int e = ParseUnary();  // right-associative, and 2^-1 is allowed
      if (st_.code) return -1;
      return Make(Op::Pow, {base, e});
    }
    return base;
  }
  int ParsePostfix() {
    int p = ParsePrimary();
    while (!st_.code) {
      SkipSpace();
      // A '!' after an operand is factorial and may repeat: 3!! is (3!)! = 720.
      if (pos_ < s_.size() && s_[pos_] == '!' && (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '=')) {
        ++pos_;
        p = Make(Op::Fact, {p});
      } else {
        break;
      }
    }
    return st_.code ? -1 : p;
  }

  int Number() {
    const std::size_t b = pos_;
    int base = 10, code = 0;
    // &h, &b and &o prefix hexadecimal, binary and octal numbers, and 0x prefixes hexadecimal. Any
    // other letter after & is a syntax error.
    if (s_[pos_] == '&' && pos_ + 1 < s_.size()) {
      const char k = char(std::tolower(static_cast<unsigned char>(s_[pos_ + 1])));
      base = k == 'h' ? 16 : k == 'b' ? 2 : k == 'o' ? 8 : 0;
      pos_ += 2;
    } else if (s_[pos_] == '0' && pos_ + 1 < s_.size() && std::tolower(static_cast<unsigned char>(s_[pos_ + 1])) == 'x') {
      base = 16;
      pos_ += 2;
    }
    if (base != 10) {
      code = base == 16 ? kExprInvalidHex : base == 2 ? kExprInvalidBinary : kExprInvalidOctal;
      if (base == 0) {
        st_.Set(kExprInvalidExpression);
        return -1;
      }
      const std::size_t d = pos_;
      while (pos_ < s_.size() && std::isalnum(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      std::uint64_t v = 0;
      // Prefixed numbers are unsigned 64-bit integers turned into doubles. A value out of that
      // range sets the base's error.
      auto [ptr, ec] = std::from_chars(s_.data() + d, s_.data() + pos_, v, base);
      if (d == pos_ || ec != std::errc() || ptr != s_.data() + pos_) {
        st_.Set(code);
        return -1;
      }
      return Add(Node{Op::Const, double(v), 0, {}});
    }
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) ++pos_;
    // An exponent is taken only when digits follow it, so in "2e" the e is left unread.
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      std::size_t e = pos_ + 1;
      if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
      if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
        pos_ = e;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      }
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(s_.data() + b, s_.data() + pos_, v);
    // from_chars must use every character scanned, so "1.2.3" is refused.
    if (ec != std::errc() || ptr != s_.data() + pos_) {
      st_.Set(kExprInvalidExpression);
      return -1;
    }
    return Add(Node{Op::Const, v, 0, {}});
  }

  // Copies a function body, putting the call's argument trees in place of its parameters.
  int Inline(const Tree& body, int n, const std::vector<int>& args) {
    const Node& nd = body.nodes[size_t(n)];
    // A parameter becomes the argument node itself, so an argument used twice is shared rather
    // than copied. Every other node is rebuilt through Make, so f(x) = x*x called as f(3) folds to
    // the constant 9.
    if (nd.op == Op::Param) return args[size_t(nd.index)];
    if (nd.op == Op::Const || nd.op == Op::Var) return Add(nd);
    std::vector<int> kids;
    for (int k : nd.kids) {
      kids.push_back(Inline(body, k, args));
      if (st_.code) return -1;
    }
    return Make(nd.op, std::move(kids));
  }

  int ParsePrimary() {
    SkipSpace();
    if (pos_ >= s_.size()) {
      st_.Set(kExprInvalidExpression);
      return -1;
    }
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      const int e = ParseOr();
      if (st_.code) return -1;
      if (!Accept(")")) {
        // When the text runs out, the ')' is missing; anything else in its place is a syntax
        // error.
        st_.Set(AtEnd() ? kExprMismatchedParenthesis : kExprInvalidExpression);
        return -1;
      }
      return e;
    }
    if (c == ')') {
      st_.Set(kExprMismatchedParenthesis);
      return -1;
    }
    // A leading '.' or '&' also starts a number, so .5 and &h10 are operands.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '&') return Number();
    if (c == '"') {
      // Texts are not values: a quoted text is a wrong argument, an unclosed one a syntax error.
      if (s_.find('"', pos_ + 1) == std::string_view::npos)
        st_.Set(kExprMismatchedQuotes);
      else if (!callName_.empty())
        st_.Set(kExprArgumentType, std::string(callName_));
      else
        st_.Set(kExprInvalidExpression);
      return -1;
    }
    const std::string_view name = Identifier();
    if (name.empty()) {
      if (std::string_view("+-*/^\\<>=!&|,").find(c) != std::string_view::npos)
        st_.Set(kExprInvalidExpression);  // an operator where an operand belongs
      else
        st_.Set(kExprMessage, std::string("Unexpected character: ") + c);
      return -1;
    }
    const std::string lower = Lower(name);
    if (IsKeyword(lower)) {
      st_.Set(kExprInvalidExpression);
      return -1;
    }
    // A name followed by '(' is a call, even with blanks between them.
    if (Accept("(")) return Call(name, lower);
    // A name: a parameter, a variable, or the constant pi.
    if (scope_.params) {
      const auto& ps = *scope_.params;
      for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i] == lower) return Add(Node{Op::Param, 0, int(i), {}});
    }
    if (const int v = eng_.FindVar(lower); v >= 0) return Add(Node{Op::Var, 0, v, {}});
    // pi is the constant only when no parameter or variable of that name exists.
    if (lower == "pi") return Add(Node{Op::Const, std::numbers::pi, 0, {}});
    if (FindBuiltin(lower) || eng_.FindFunction(lower) >= 0) {
      st_.Set(kExprArgumentCount, std::string(name));  // a function used without its arguments
      return -1;
    }
    st_.Set(kExprUndefinedVariable, std::string(name));
    return -1;
  }

  int Call(std::string_view name, const std::string& lower) {
    const std::string_view outer = callName_;
    // callName_ names the innermost call while its arguments are parsed, so a quoted text inside
    // the arguments reports which function received it.
    callName_ = name;
    std::vector<int> args;
    if (!Accept(")")) {
      while (true) {
        const int a = ParseOr();
        if (st_.code) return -1;
        args.push_back(a);
        if (Accept(",")) continue;
        if (Accept(")")) break;
        st_.Set(AtEnd() ? kExprMismatchedParenthesis : kExprInvalidExpression);
        return -1;
      }
    }
    callName_ = outer;
    const int argc = int(args.size());
    // User functions are looked up before built-ins and inlined at once, so a later redefinition
    // leaves expressions already parsed unchanged.
    if (const int f = eng_.FindFunction(lower); f >= 0) {
      const FunctionDef& fd = eng_.functions[size_t(f)];
      if (argc != fd.params) {
        st_.Set(kExprArgumentCount, std::string(name));
        return -1;
      }
      return Inline(fd.body, fd.body.root, args);
    }
    const Builtin* b = FindBuiltin(lower);
    // pi() is also accepted as the constant.
    if (!b && lower == "pi" && argc == 0) return Add(Node{Op::Const, std::numbers::pi, 0, {}});
    if (!b) {
      st_.Set(kExprUndefinedFunction, std::string(name));
      return -1;
    }
    // A negative maxArgs leaves the count open, so min and max take one or more arguments.
    if (argc < b->minArgs || (b->maxArgs >= 0 && argc > b->maxArgs)) {
      st_.Set(kExprArgumentCount, std::string(name));
      return -1;
    }
    return Make(b->op, std::move(args));
  }

  const ExpressionEngine::Impl& eng_;
  std::string_view s_;
  std::size_t pos_ = 0;
  Tree& t_;
  Status& st_;
  Scope scope_;
  int depth_ = 0;
  std::string_view callName_;
};

// A name that may be defined: not a function, keyword or built-in.
bool ReservedName(std::string_view lower) { return FindBuiltin(lower) || IsKeyword(lower); }

}  // namespace

// Codes 3, 11, 12 and 13 append the data, a name, to their text: code 3 with data "y" gives
// "Undefined variable: y".
std::string ExpressionErrorText(int code, std::string_view data) {
  static constexpr std::string_view kTexts[] = {
      "",                                        // 0
      "",                                        // 1: the data alone
      "Mismatched parenthesis",                  // 2
      "Undefined variable: ",                    // 3
      "Invalid binary number",                   // 4
      "Invalid octal number",                    // 5
      "Invalid hexadecimal number",              // 6
      "Factorial overflow",                      // 7
      "Mismatched quotes",                       // 8
      "Invalid expression",                      // 9
      "Definition space is full",                // 10
      "Undefined function: ",                    // 11
      "Invalid number of function arguments for ",  // 12
      "Incorrect argument type for ",            // 13
      "Division by 0",                           // 14
      "Integer division by 0 (with \\ or DIV)",  // 15
      "Invalid exponent value",                  // 16
      "Invalid value for SQR",                   // 17
      "Invalid value for LOG2",                  // 18
      "Invalid value for LOG10",                 // 19
      "Invalid value for LOG or LN",             // 20
      "Invalid value for ASIN",                  // 21
      "Invalid value for ACOS",                  // 22
      "Invalid value for SEC",                   // 23
      "Invalid value for CSC",                   // 24
      "Invalid value for COT",                   // 25
      "Invalid value for COTH",                  // 26
      "Invalid value for CSCH",                  // 27
      "Invalid value for ACOSH",                 // 28
      "Invalid value for ATANH",                 // 29
      "Invalid value for ACOTH",                 // 30
      "Invalid value for ASECH",                 // 31
      "Invalid value for ACSCH",                 // 32
  };
  if (code == kExprNotLoaded) return "UCalc DLL was not loaded";
  if (code == kExprMessage) return std::string(data);
  // Codes 0 and 1 and anything past 32 give no text.
  if (code <= 1 || code > 32) return {};
  std::string text(kTexts[code]);
  if (code == 3 || code == 11 || code == 12 || code == 13) text += data;
  return text;
}

ExpressionEngine::ExpressionEngine() : impl_(std::make_unique<Impl>()) {}
ExpressionEngine::~ExpressionEngine() = default;

void ExpressionEngine::Reset() {
  // A new Impl drops every variable, function and parsed expression, so every handle given out
  // earlier becomes invalid.
  impl_ = std::make_unique<Impl>();
  error_ = 0;
  errorData_.clear();
}

// Reads "name" or "name = expression". The value is computed at once from the current variable
// values and stored as a number, so later changes to those variables leave it unchanged.
// Redefining a name overwrites its value and keeps its handle.
ExpressionEngine::Handle ExpressionEngine::DefineVariable(std::string_view def) {
  error_ = 0;
  errorData_.clear();
  Tree tree;
  Status st;
  Parser p(*impl_, def, tree, st, {});
  const std::string name = Lower(p.Identifier());
  if (name.empty()) {
    error_ = kExprInvalidExpression;
    return 0;
  }
  if (ReservedName(name)) {
    error_ = kExprMessage;
    errorData_ = "Reserved name: " + name;
    return 0;
  }
  double value = 0;
  if (p.Accept("=")) {
    // The value is parsed from the rest of the text, in the variables defined so far.
    const std::string_view rest = def.substr(p.Position());
    // The second parser writes into the same tree, which is still empty because the first parser
    // only read the name.
    Parser vp(*impl_, rest, tree, st, {});
    const int root = vp.ParseAll();
    if (st.code == 0) value = EvalNode(tree, root, impl_->varValues, st);
    if (st.code) {
      error_ = st.code;
      errorData_ = st.data;
      return 0;
    }
  } else if (!p.AtEnd()) {
    error_ = kExprInvalidExpression;
    return 0;
  }
  int v = impl_->FindVar(name);
  if (v < 0) {
    // Variables and functions share the kMaxDefinitions limit.
    if (impl_->varNames.size() + impl_->functions.size() >= kMaxDefinitions) {
      error_ = kExprDefinitionSpaceFull;
      return 0;
    }
    impl_->varNames.push_back(name);
    impl_->varValues.push_back(0);
    v = int(impl_->varNames.size() - 1);
  }
  impl_->varValues[size_t(v)] = value;
  // Handles are 1-based, so 0 can mean failure.
  return v + 1;
}

// Reads "name(p1, p2) = body". The body is parsed with the parameters in scope, so "f(x, y) = x*y
// + 1" stores x and y as Param nodes 0 and 1.
ExpressionEngine::Handle ExpressionEngine::DefineFunction(std::string_view def) {
  error_ = 0;
  errorData_.clear();
  Tree scratch;
  Status st;
  Parser p(*impl_, def, scratch, st, {});
  const std::string_view rawName = p.Identifier();
  const std::string name = Lower(rawName);
  if (name.empty() || !p.Accept("(")) {
    error_ = kExprInvalidExpression;
    return 0;
  }
  if (ReservedName(name)) {
    error_ = kExprMessage;
    errorData_ = "Reserved name: " + name;
    return 0;
  }
  std::vector<std::string> params;
  if (!p.Accept(")")) {
    while (true) {
      const std::string param = Lower(p.Identifier());
      // An empty or repeated parameter, as in f(x, x), is a syntax error.
      if (param.empty() || std::find(params.begin(), params.end(), param) != params.end()) {
        error_ = kExprInvalidExpression;
        return 0;
      }
      params.push_back(param);
      if (p.Accept(",")) continue;
      if (p.Accept(")")) break;
      error_ = p.AtEnd() ? kExprMismatchedParenthesis : kExprInvalidExpression;
      return 0;
    }
  }
  if (!p.Accept("=")) {
    error_ = kExprInvalidExpression;
    return 0;
  }
  FunctionDef fd;
  fd.name = name;
  fd.params = int(params.size());
  // Calls in the body are inlined now. A call to the function's own name therefore inlines any
  // earlier definition of it, because the new one is stored only after the body parses.
  Parser bp(*impl_, def.substr(p.Position()), fd.body, st, Scope{&params});
  fd.body.root = bp.ParseAll();
  if (st.code) {
    error_ = st.code;
    errorData_ = st.data;
    return 0;
  }
  int f = impl_->FindFunction(name);
  if (f < 0) {
    if (impl_->varNames.size() + impl_->functions.size() >= kMaxDefinitions) {
      error_ = kExprDefinitionSpaceFull;
      return 0;
    }
    impl_->functions.push_back(std::move(fd));
    f = int(impl_->functions.size() - 1);
  } else {
    // Redefinition replaces the body in place and keeps the handle.
    impl_->functions[size_t(f)] = std::move(fd);
  }
  return f + 1;
}

ExpressionEngine::Handle ExpressionEngine::Parse(std::string_view text) {
  error_ = 0;
  errorData_.clear();
  // Every call adds a new expression, even for text parsed before, until kMaxExpressions is
  // reached.
  if (impl_->expressions.size() >= kMaxExpressions) {
    error_ = kExprDefinitionSpaceFull;
    return 0;
  }
  Impl::Parsed parsed;
  Status st;
  Parser p(*impl_, text, parsed.tree, st, {});
  parsed.tree.root = p.ParseAll();
  if (st.code) {
    error_ = st.code;
    errorData_ = st.data;
    return 0;
  }
  Compiler c{parsed.tree, parsed.program, {}, {}};
  // The tree is compiled at once, so EvaluateMany needs no further step.
  parsed.program.result = c.Compile(parsed.tree.root);
  impl_->expressions.push_back(std::move(parsed));
  return int(impl_->expressions.size());
}

void ExpressionEngine::SetVariable(Handle v, double value) {
  // Handles out of range are ignored.
  if (v >= 1 && size_t(v) <= impl_->varValues.size()) impl_->varValues[size_t(v - 1)] = value;
}

double ExpressionEngine::VariableValue(Handle v) const {
  // An unknown handle reads as 0.
  return (v >= 1 && size_t(v) <= impl_->varValues.size()) ? impl_->varValues[size_t(v - 1)] : 0.0;
}

double ExpressionEngine::Evaluate(Handle h) {
  error_ = 0;
  errorData_.clear();
  if (h < 1 || size_t(h) > impl_->expressions.size()) {
    error_ = kExprInvalidExpression;
    return 0;
  }
  const auto& e = impl_->expressions[size_t(h - 1)];
  Status st;
  // The value is returned even when an error is set, so callers tell failure by the error code.
  const double v = EvalNode(e.tree, e.tree.root, impl_->varValues, st);
  error_ = st.code;
  errorData_ = st.data;
  return v;
}

// Evaluates h once for each entry of values, with var set to that entry, and writes the results to
// out, which must be at least as long as values. If var is not a variable handle, nothing is swept
// and every point gets the same result.
void ExpressionEngine::EvaluateMany(Handle h, Handle var, std::span<const double> values, std::span<double> out) {
  error_ = 0;
  errorData_.clear();
  if (h < 1 || size_t(h) > impl_->expressions.size() || out.size() < values.size()) {
    error_ = kExprInvalidExpression;
    return;
  }
  const auto& e = impl_->expressions[size_t(h - 1)];
  const Program& p = e.program;
  const int varId = (var >= 1 && size_t(var) <= impl_->varValues.size()) ? var - 1 : -1;

  // Register storage: one block each; the swept variable points into the caller's values.
  std::vector<double> storage(size_t(p.registers) * kBlock);
  std::vector<double*> reg(size_t(p.registers));
  for (int r = 0; r < p.registers; ++r) reg[size_t(r)] = storage.data() + size_t(r) * kBlock;
  // Constants and the fixed variables are filled once for all blocks, since no instruction writes
  // their registers.
  for (auto [r, v] : p.constants) std::fill_n(reg[size_t(r)], kBlock, v);
  int sweepReg = -1;
  for (auto [r, id] : p.variables) {
    if (id == varId)
      sweepReg = r;
    else
      std::fill_n(reg[size_t(r)], kBlock, impl_->varValues[size_t(id)]);
  }
  // A private copy of the variable values lets the re-check set the swept variable for each point
  // without changing the engine's values.
  std::vector<double> vars = impl_->varValues;
  Status first;
  for (std::size_t off = 0; off < values.size(); off += kBlock) {
    // The last block may be short: 600 values run as blocks of 256, 256 and 88.
    const std::size_t n = std::min(kBlock, values.size() - off);
    // The swept register reads straight from the caller's array, and it is never written, because
    // every instruction has a destination register of its own.
    if (sweepReg >= 0) reg[size_t(sweepReg)] = const_cast<double*>(values.data() + off);
    const bool suspect = RunBlock(p, reg, n);
    const double* res = reg[size_t(p.result)];
    std::copy(res, res + n, out.data() + off);
    // Only the first error across all blocks is kept; the blocks after it are still computed and
    // copied.
    if (suspect && first.code == 0) {
      // Find the first point's error exactly (iif evaluates only the branch taken).
      for (std::size_t i = 0; i < n && first.code == 0; ++i) {
        if (varId >= 0) vars[size_t(varId)] = values[off + i];
        EvalNode(e.tree, e.tree.root, vars, first);
      }
    }
  }
  // The swept variable then holds the last value, as if the points had been set one after another.
  if (varId >= 0 && !values.empty()) impl_->varValues[size_t(varId)] = values.back();
  error_ = first.code;
  errorData_ = first.data;
}

}  // namespace vesk
