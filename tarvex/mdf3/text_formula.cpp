#include "mdf3/text_formula.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mdf3/c_number.h"

namespace tarvex {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kE = 2.718281828459045;
constexpr double kPi = 3.141592653589793;
constexpr std::size_t kMaxStackEntries = 10000;
constexpr std::size_t kNameCharsKept = 80;

enum class Tok {
  End,
  Bad,
  Number,
  X,
  E,
  Pi,
  Function,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Caret,
  LParen,
  RParen,
  DegreeMark,
  MinuteMark,
  SecondMark,
};

enum class Fn { Abs, Acos, Asin, Atan, Cos, Exp, Log, Log10, Pow10, Round, Sin, Sqr, Sqrt, Tan, Trunc };

struct Token {
  Tok kind = Tok::End;
  double value = 0;  // the number, or the function as its index
};

struct NameEntry {
  const char* name;
  Tok kind;
  Fn function;
};

constexpr NameEntry kNames[] = {
    {"ABS", Tok::Function, Fn::Abs},
    {"ACOS", Tok::Function, Fn::Acos},
    {"ASIN", Tok::Function, Fn::Asin},
    {"ATAN", Tok::Function, Fn::Atan},
    {"COS", Tok::Function, Fn::Cos},
    {"EXP", Tok::Function, Fn::Exp},
    {"LOG", Tok::Function, Fn::Log},
    {"LOG10", Tok::Function, Fn::Log10},
    {"POW10", Tok::Function, Fn::Pow10},
    {"ROUND", Tok::Function, Fn::Round},
    {"SIN", Tok::Function, Fn::Sin},
    {"SQR", Tok::Function, Fn::Sqr},
    {"SQRT", Tok::Function, Fn::Sqrt},
    {"TAN", Tok::Function, Fn::Tan},
    {"TRUNC", Tok::Function, Fn::Trunc},
    {"E", Tok::E, Fn::Abs},
    {"PI", Tok::Pi, Fn::Abs},
    {"x", Tok::X, Fn::Abs},
    {"X", Tok::X, Fn::Abs},
};

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class Scanner {
 public:
  explicit Scanner(const char* text) : pos_(text) {}

  Token Next() {
    while (IsSpace(static_cast<unsigned char>(*pos_))) ++pos_;
    const auto c = static_cast<unsigned char>(*pos_);
    if (IsLetter(c)) return ScanName();
    if (IsDigit(c) || (c == '.' && IsDigit(static_cast<unsigned char>(pos_[1])))) {
      const char* end = nullptr;
      const double value = ParseCNumber(pos_, &end);
      pos_ = end;
      return {Tok::Number, value};
    }
    // A zero byte, and every byte from 0x80 except the DOS degree sign, ends the formula.
    if (c == 0 || (c >= 0x80 && c != 0xF8)) return {Tok::End, 0};
    ++pos_;
    switch (c) {
      case '+': return {Tok::Plus, 0};
      case '-': return {Tok::Minus, 0};
      case '*': return {Tok::Star, 0};
      case '/': return {Tok::Slash, 0};
      case '%': return {Tok::Percent, 0};
      case '^': return {Tok::Caret, 0};
      case '(': return {Tok::LParen, 0};
      case ')': return {Tok::RParen, 0};
      case '\'': return {Tok::MinuteMark, 0};
      case '"': return {Tok::SecondMark, 0};
      case '~':
      case 0xF8: return {Tok::DegreeMark, 0};
      default: return {Tok::Bad, 0};
    }
  }

 private:
  Token ScanName() {
    const char* start = pos_;
    while (IsLetter(static_cast<unsigned char>(*pos_)) || IsDigit(static_cast<unsigned char>(*pos_)) || *pos_ == '_')
      ++pos_;
    const std::size_t length = static_cast<std::size_t>(pos_ - start);
    if (length <= kNameCharsKept) {
      for (const NameEntry& entry : kNames) {
        if (std::strlen(entry.name) == length && std::memcmp(entry.name, start, length) == 0)
          return {entry.kind, static_cast<double>(entry.function)};
      }
    }
    return {Tok::Bad, 0};
  }

  const char* pos_;
};

double ApplyFunction(Fn f, double v, FormulaAngles angles) {
  const bool degrees = angles == FormulaAngles::kDegrees;
  const double to_radians = degrees ? kDegToRad : 1.0, from_radians = degrees ? kRadToDeg : 1.0;
  switch (f) {
    case Fn::Abs: return std::fabs(v);
    case Fn::Acos: return std::acos(v) * from_radians;
    case Fn::Asin: return std::asin(v) * from_radians;
    case Fn::Atan: return std::atan(v) * from_radians;
    case Fn::Cos: return std::cos(v * to_radians);
    case Fn::Exp: return std::exp(v);
    case Fn::Log: return std::log(v);
    case Fn::Log10: return std::log10(v);
    case Fn::Pow10: return std::pow(10.0, v);
    case Fn::Round: return TruncateToInt32(v + 0.5);
    case Fn::Sin: return std::sin(v * to_radians);
    case Fn::Sqr: return v * v;
    case Fn::Sqrt: return std::sqrt(v);
    case Fn::Tan: return std::tan(v * to_radians);
    case Fn::Trunc: return TruncateToInt32(v);
  }
  return 0;
}

// One grammar symbol on the parse stack; a function call occupies a name and a parenthesis.
enum class Sym : std::uint8_t { Bottom, Expr, BinaryOp, UnaryMinus, UnaryPlus, LParen, FunctionName };

struct Entry {
  Sym sym;
  Tok op;                // the operator of a BinaryOp
  double value;          // the value of an Expr, the function of a FunctionName
  bool reads_x = false;  // an Expr whose value depends on X
};

// The stack lives on the call's own frame while it is small and moves to the heap beyond that.
class ParseStack {
 public:
  bool Push(Entry e) {
    if (size_ == kMaxStackEntries) return false;
    if (size_ == kInline && heap_.empty()) heap_.assign(inline_, inline_ + kInline);
    if (size_ >= kInline) {
      heap_.resize(size_ + 1);
      heap_[size_] = e;
    } else {
      inline_[size_] = e;
    }
    ++size_;
    return true;
  }
  void Pop(std::size_t n) {
    size_ -= n;
    if (size_ < kInline && !heap_.empty()) {
      std::copy(heap_.begin(), heap_.begin() + static_cast<std::ptrdiff_t>(size_), inline_);
      heap_.clear();
    }
  }
  Entry& FromTop(std::size_t i) { return Data()[size_ - 1 - i]; }
  std::size_t Size() const { return size_; }

 private:
  static constexpr std::size_t kInline = 200;
  Entry* Data() { return heap_.empty() ? inline_ : heap_.data(); }
  Entry inline_[kInline];
  std::vector<Entry> heap_;
  std::size_t size_ = 0;
};

int Precedence(Tok op) {
  switch (op) {
    case Tok::Plus:
    case Tok::Minus: return 1;
    case Tok::Star:
    case Tok::Slash:
    case Tok::Percent: return 2;
    case Tok::Caret: return 3;
    default: return 0;
  }
}

bool IsBinaryOperator(Tok t) { return Precedence(t) > 0; }

// Whether a division by zero ends the evaluation or, for a check of the syntax alone, gives
// its infinite quotient so that the rest of the text is parsed too.
enum class ZeroDivision { kStops, kContinues };

// A shift-reduce parse over the grammar with yacc-style precedence: left-associative binary
// operators, unary signs above them, angle marks as postfix operators above everything.
class Parser {
 public:
  Parser(const char* text, double x, FormulaAngles angles, ZeroDivision zero_division = ZeroDivision::kStops)
      : scanner_(text), x_(x), angles_(angles), zero_division_(zero_division) {}

  bool DividesByZeroForEveryX() const { return divides_by_zero_for_every_x_; }

  int Run(double* result) {
    stack_.Push({Sym::Bottom, Tok::End, 0});
    Token tok = scanner_.Next();
    for (;;) {
      if (stack_.FromTop(0).sym != Sym::Expr) {
        if (!ShiftOperand(tok)) return kFormulaSyntaxError;
        tok = scanner_.Next();
        continue;
      }
      if (tok.kind == Tok::DegreeMark || tok.kind == Tok::MinuteMark || tok.kind == Tok::SecondMark) {
        if (!ApplyAngle(tok)) return kFormulaSyntaxError;
        continue;
      }
      if (!IsBinaryOperator(tok.kind) && tok.kind != Tok::RParen && tok.kind != Tok::End) return kFormulaSyntaxError;
      const int code = ReduceBefore(tok.kind);
      if (code != kFormulaOk) return code;
      if (IsBinaryOperator(tok.kind)) {
        if (!stack_.Push({Sym::BinaryOp, tok.kind, 0})) return kFormulaSyntaxError;
      } else if (tok.kind == Tok::RParen) {
        if (!CloseParenthesis()) return kFormulaSyntaxError;
      } else {
        if (stack_.Size() != 2 || stack_.FromTop(1).sym != Sym::Bottom) return kFormulaSyntaxError;
        *result = stack_.FromTop(0).value;
        return kFormulaOk;
      }
      tok = scanner_.Next();
    }
  }

 private:
  bool ShiftOperand(const Token& tok) {
    switch (tok.kind) {
      case Tok::Number: return stack_.Push({Sym::Expr, Tok::End, tok.value});
      case Tok::X: return stack_.Push({Sym::Expr, Tok::End, x_, true});
      case Tok::E: return stack_.Push({Sym::Expr, Tok::End, kE});
      case Tok::Pi: return stack_.Push({Sym::Expr, Tok::End, kPi});
      case Tok::Minus: return stack_.Push({Sym::UnaryMinus, Tok::End, 0});
      case Tok::Plus: return stack_.Push({Sym::UnaryPlus, Tok::End, 0});
      case Tok::LParen: return stack_.Push({Sym::LParen, Tok::End, 0});
      case Tok::Function:
        return stack_.Push({Sym::FunctionName, Tok::End, tok.value}) && scanner_.Next().kind == Tok::LParen &&
               stack_.Push({Sym::LParen, Tok::End, 0});
      default: return false;
    }
  }

  // Reduces the unary signs and the binary operators that bind at least as tightly as the
  // lookahead (everything before a closing parenthesis or the end).
  int ReduceBefore(Tok lookahead) {
    for (;;) {
      Entry& below = stack_.FromTop(1);
      const Entry top = stack_.FromTop(0);
      const double v = top.value;
      if (below.sym == Sym::UnaryMinus || below.sym == Sym::UnaryPlus) {
        const double signed_v = below.sym == Sym::UnaryMinus ? -v : v;
        stack_.Pop(1);
        stack_.FromTop(0) = {Sym::Expr, Tok::End, signed_v, top.reads_x};
        continue;
      }
      if (below.sym != Sym::BinaryOp) return kFormulaOk;
      if (IsBinaryOperator(lookahead) && Precedence(below.op) < Precedence(lookahead)) return kFormulaOk;
      const Tok op = below.op;
      const double lhs = stack_.FromTop(2).value;
      if (op == Tok::Slash && v == 0 && zero_division_ == ZeroDivision::kStops) return kFormulaDivisionByZero;
      // Every operand is evaluated for each X: a zero divisor that does not depend on X leaves
      // no value for any X (a quotient stops the evaluation, a remainder is NaN).
      if ((op == Tok::Slash || op == Tok::Percent) && v == 0 && !top.reads_x) divides_by_zero_for_every_x_ = true;
      stack_.Pop(2);
      stack_.FromTop(0).value = Binary(op, lhs, v);
      stack_.FromTop(0).reads_x = stack_.FromTop(0).reads_x || top.reads_x;
    }
  }

  static double Binary(Tok op, double a, double b) {
    switch (op) {
      case Tok::Plus: return a + b;
      case Tok::Minus: return a - b;
      case Tok::Star: return a * b;
      case Tok::Slash: return a / b;
      case Tok::Percent: return std::fmod(a, b);
      default: return std::pow(a, b);
    }
  }

  bool CloseParenthesis() {
    if (stack_.FromTop(1).sym != Sym::LParen) return false;
    double v = stack_.FromTop(0).value;
    const bool reads_x = stack_.FromTop(0).reads_x;
    stack_.Pop(2);
    if (stack_.FromTop(0).sym == Sym::FunctionName) {
      v = ApplyFunction(static_cast<Fn>(static_cast<int>(stack_.FromTop(0).value)), v, angles_);
      stack_.Pop(1);
    }
    return stack_.Push({Sym::Expr, Tok::End, v, reads_x});
  }

  // The angle forms: expr°, expr°m', expr°m's", expr', expr's", expr" (minutes and seconds are
  // plain numbers). Leaves the token behind the form in tok.
  bool ApplyAngle(Token& tok) {
    double& v = stack_.FromTop(0).value;
    const Tok mark = tok.kind;
    tok = scanner_.Next();
    bool found = false;
    switch (mark) {
      case Tok::SecondMark: v /= 3600.0; return true;
      case Tok::MinuteMark: v /= 60.0; return AddMarkedNumber(tok, v, Tok::SecondMark, 3600.0, &found);
      default:
        if (!AddMarkedNumber(tok, v, Tok::MinuteMark, 60.0, &found)) return false;
        return !found || AddMarkedNumber(tok, v, Tok::SecondMark, 3600.0, &found);
    }
  }

  // An optional plain number that must be followed by mark; adds number / divisor.
  bool AddMarkedNumber(Token& tok, double& v, Tok mark, double divisor, bool* found) {
    *found = tok.kind == Tok::Number;
    if (!*found) return true;
    const double number = tok.value;
    if (scanner_.Next().kind != mark) return false;
    v += number / divisor;
    tok = scanner_.Next();
    return true;
  }

  Scanner scanner_;
  double x_;
  FormulaAngles angles_;
  ZeroDivision zero_division_;
  ParseStack stack_;
  bool divides_by_zero_for_every_x_ = false;
};

}  // namespace

int EvaluateTextFormula(const char* text, double* result, double x, FormulaAngles angles) {
  *result = 0;
  double value = 0;
  const int code = Parser(text, x, angles).Run(&value);
  if (code == kFormulaOk) *result = value;
  return code;
}

// The whole text is parsed, past any division by zero, which an evaluation stops at.
FormulaCheck CheckTextFormula(const char* text, FormulaAngles angles) {
  double value = 0;
  Parser parser(text, 1.0, angles, ZeroDivision::kContinues);
  if (parser.Run(&value) != kFormulaOk) return FormulaCheck::kDoesNotParse;
  return parser.DividesByZeroForEveryX() ? FormulaCheck::kDividesByZeroForEveryX : FormulaCheck::kComputes;
}

std::string WhyFormulaGivesNoValue(FormulaCheck check) {
  switch (check) {
    case FormulaCheck::kComputes: return "";
    case FormulaCheck::kDoesNotParse: return "has a formula the reader cannot compute";
    case FormulaCheck::kDividesByZeroForEveryX: return "has a formula that divides by zero for every value";
  }
  return "";
}

}  // namespace tarvex
