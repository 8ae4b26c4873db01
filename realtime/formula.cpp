/*
 * Turns formula text into muparser programs, one per statement, and evaluates them by index.
 * Compile splits the text, and the front-end rewrites each statement with ids from a
 * StatementNames, which defines every id it hands out in that statement's own Dialect parser.
 * Evaluate then runs the stored parser. Bound names and the resolver are read during Compile
 * alone, so later changes reach a statement only when it is compiled again. Variable addresses and
 * closure contexts are kept as raw pointers and must outlive the compiled statements.
 */
#include "realtime/formula.h"

#include <muParserBase.h>

#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

#include "realtime/formula_builtins.h"
#include "realtime/formula_syntax.h"

namespace kordal::realtime {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Precedence of the language, lowest first; muparser applies it to the operators defined below.
enum Precedence : unsigned { kLogical = 1, kComparison, kAdditive, kMultiplicative, kPower, kSign };

double Add(double a, double b) { return a + b; }
double Subtract(double a, double b) { return a - b; }
double Multiply(double a, double b) { return a * b; }
double Divide(double a, double b) { return a / b; }
// The result takes the sign of the dividend, so -7 % 3 is -1; a zero divisor gives NaN.
double Remainder(double a, double b) { return std::fmod(a, b); }
double Power(double a, double b) { return std::pow(a, b); }
// Exact comparison without tolerance: 0.1 + 0.2 = 0.3 yields 0. A NaN operand makes this and the
// four orderings below 0, and NotEqual 1.
double Equal(double a, double b) { return a == b ? 1.0 : 0.0; }
double NotEqual(double a, double b) { return a != b ? 1.0 : 0.0; }
double Less(double a, double b) { return a < b ? 1.0 : 0.0; }
double LessEqual(double a, double b) { return a <= b ? 1.0 : 0.0; }
double Greater(double a, double b) { return a > b ? 1.0 : 0.0; }
double GreaterEqual(double a, double b) { return a >= b ? 1.0 : 0.0; }
// NaN differs from 0 and so counts as true. Both operands are already computed when this runs, so
// a left-hand 0 does not skip the right-hand side.
double LogicalAnd(double a, double b) { return a != 0 && b != 0 ? 1.0 : 0.0; }
double LogicalOr(double a, double b) { return a != 0 || b != 0 ? 1.0 : 0.0; }
double Negate(double a) { return -a; }

// A list has the value of its last entry: 4, 5, 6 gives 6. The count must be at least 1, or the
// read falls before the array.
double LastArgument(void*, const double* args, int count) { return args[count - 1]; }

// muparser with the language's operators in place of its own. Names reach it only as the ids
// that the front-end gives them, so its name characters are those of the ids.
class Dialect final : public mu::ParserBase {
 public:
  // The base constructor cannot reach these overrides, so they are called here. The character sets
  // come first because muparser checks operator names against them.
  Dialect() {
    InitCharSets();
    InitFun();
    InitConst();
    InitOprt();
  }

 protected:
  void InitCharSets() override {
    DefineNameChars("0123456789abcdefghijklmnopqrstuvwxyz");
    DefineOprtChars("+-*/%^=<>!&|");
    DefineInfixOprtChars("-");
  }
  void InitFun() override {}
  void InitConst() override {}
  void InitOprt() override {
    // Must precede the definitions: while its own operators are on, muparser refuses to redefine
    // names such as + or <=.
    EnableBuiltInOprt(false);
    const struct {
      const char* name;
      mu::fun_type2 function;
      unsigned precedence;
    } operators[] = {
        {"&", LogicalAnd, kLogical},    {"&&", LogicalAnd, kLogical},      {"|", LogicalOr, kLogical},
        {"||", LogicalOr, kLogical},    {"=", Equal, kComparison},         {"==", Equal, kComparison},
        {"<>", NotEqual, kComparison},  {"!=", NotEqual, kComparison},     {"<", Less, kComparison},
        {"<=", LessEqual, kComparison}, {">", Greater, kComparison},       {">=", GreaterEqual, kComparison},
        {"+", Add, kAdditive},          {"-", Subtract, kAdditive},        {"*", Multiply, kMultiplicative},
        {"/", Divide, kMultiplicative}, {"%", Remainder, kMultiplicative}, {"^", Power, kPower},
        {"**", Power, kPower},
    };
    // Equal ranks group from the left in the text the parser gets: 2^3^2 is 8^2 = 64, and 1 | 0 &
    // 0 is (1 | 0) & 0 = 0, because both logical operators share one rank. The last argument lets
    // muparser fold operations on constants while parsing.
    for (const auto& op : operators) DefineOprt(op.name, op.function, op.precedence, mu::oaLEFT, true);
    // The front-end turns every run of signs into at most one minus.
    DefineInfixOprt("-", Negate, kSign, true);
  }
};

// The function and context behind one callable name of a compiled statement.
struct Callable {
  // muparser hands a callback a single user pointer, so function and context travel in one object,
  // whose address must not change while the parser uses it.
  FormulaFunction function;
  void* context;
};

double CallNone(void* data) {
  const auto* c = static_cast<const Callable*>(data);
  return c->function(c->context, nullptr, 0);
}

double CallList(void* data, const double* args, int count) {
  const auto* c = static_cast<const Callable*>(data);
  return c->function(c->context, args, count);
}

// Folds ASCII letters whatever the locale; other bytes pass unchanged. Binding and lookup both go
// through it, which makes RPM and rpm one name.
std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A name the program bound.
struct Bound {
  FormulaBinding::Kind kind;
  double value;
  const double* address;
  FormulaClosure closure;
};

}  // namespace

FormulaBinding FormulaBinding::Constant(double value) {
  if (!std::isfinite(value)) return Unknown();
  FormulaBinding b;
  b.kind = Kind::kConstant;
  b.value = value;
  return b;
}

FormulaBinding FormulaBinding::Variable(const double* address) {
  if (address == nullptr) return Unknown();
  FormulaBinding b;
  b.kind = Kind::kVariable;
  b.address = address;
  return b;
}

// Arity 0 is allowed; a null function, a negative arity or one above kMaxArguments gives an
// unknown binding. BindClosure relies on this as its check.
FormulaBinding FormulaBinding::Closure(const FormulaClosure& closure) {
  if (closure.function == nullptr || closure.arity < 0 || closure.arity > Formula::kMaxArguments) return Unknown();
  FormulaBinding b;
  b.kind = Kind::kClosure;
  b.closure = closure;
  return b;
}

namespace {

// One compiled statement: its muparser program and the callables it calls into.
struct Statement {
  std::size_t offset = 0;
  std::unique_ptr<Dialect> parser;  // null when the statement did not compile
  // The parser keeps raw pointers to these objects. Holding them by unique_ptr keeps their
  // addresses fixed when the vector grows or the Statement is moved.
  std::vector<std::unique_ptr<Callable>> callables;
};

// Gives the front-end the ids of one statement's names and defines them in its parser. The
// resolver is asked once per spelling in the statement; what it binds lives only in this parser.
class StatementNames final : public FormulaNames {
 public:
  StatementNames(const std::unordered_map<std::string, Bound>& bound, const FormulaResolver& resolver, Dialect& parser,
                 Statement& statement)
      : bound_(bound), resolver_(resolver), parser_(parser), statement_(statement) {}

  // Bound names come first, then built-ins, then the resolver, so a bound name hides a built-in of
  // the same name. The first two are looked up in lower case, while the resolver gets the spelling
  // as written. An empty id reports an unknown name.
  std::string Find(std::string_view name, FormulaNameShape& shape) override {
    const auto seen = seen_.find(std::string(name));
    if (seen != seen_.end()) {
      shape = seen->second.second;
      return seen->second.first;
    }
    std::string id;
    const std::string lower = Lower(name);
    if (const auto it = bound_.find(lower); it != bound_.end()) {
      id = Define(it->second, shape);
    } else if (const FormulaBuiltin* builtin = FindFormulaBuiltin(lower)) {
      id = Define(*builtin, shape);
    } else if (resolver_) {
      const FormulaBinding binding = resolver_(name);
      if (binding.kind != FormulaBinding::Kind::kUnknown) {
        id = Define(Bound{binding.kind, binding.value, binding.address, binding.closure}, shape);
      }
    }
    if (!id.empty()) seen_.emplace(std::string(name), std::make_pair(id, shape));
    return id;
  }

  // Numbers reach the parser as constants under an id, not as digits. Repeated values are not
  // shared: two calls with 2 define two ids.
  std::string Literal(double value) override {
    std::string id = NextId();
    parser_.DefineConst(id, value);
    return id;
  }

  std::string Missing() override {
    if (missing_.empty()) missing_ = Literal(kNaN);
    return missing_;
  }

  std::string Last() override {
    if (last_.empty()) last_ = DefineFunction(LastArgument, nullptr, 1, true);
    return last_;
  }

 private:
  // Yields n0, n1, n2 and so on, unique within one statement's parser. The letter in front
  // matters, as muparser rejects names that begin with a digit.
  std::string NextId() { return "n" + std::to_string(next_id_++); }

  std::string DefineFunction(FormulaFunction function, void* context, int max_args, bool pure) {
    std::string id = NextId();
    statement_.callables.push_back(std::make_unique<Callable>(Callable{function, context}));
    Callable* callable = statement_.callables.back().get();
    // A zero-argument callback is registered as such; any other takes a list of open length, so
    // the permitted count is known to the front-end through the shape and not to muparser.
    if (max_args == 0) {
      parser_.DefineFunUserData(id, CallNone, callable, pure);
    } else {
      parser_.DefineFunUserData(id, CallList, callable, pure);
    }
    return id;
  }

  std::string Define(const Bound& b, FormulaNameShape& shape) {
    shape = FormulaNameShape{};
    switch (b.kind) {
      case FormulaBinding::Kind::kConstant: return Literal(b.value);
      case FormulaBinding::Kind::kVariable: {
        std::string id = NextId();
        // muparser writes a variable only through its assignment operator, which is off.
        parser_.DefineVar(id, const_cast<double*>(b.address));
        return id;
      }
      case FormulaBinding::Kind::kClosure:
        shape.kind = FormulaNameShape::Kind::kFunction;
        shape.max_args = b.closure.arity;
        shape.min_args = b.closure.variadic ? 0 : b.closure.arity;
        shape.pad = true;
        // Not pure: the result may depend on what the context holds at that moment, so muparser
        // must not fold the call into a constant while parsing.
        return DefineFunction(b.closure.function, b.closure.context, b.closure.arity, false);
      case FormulaBinding::Kind::kUnknown: break;
    }
    return {};
  }

  std::string Define(const FormulaBuiltin& b, FormulaNameShape& shape) {
    shape = FormulaNameShape{};
    if (!b.is_function) {
      shape.call_allowed = true;
      return Literal(b.value);
    }
    shape.kind = FormulaNameShape::Kind::kFunction;
    shape.min_args = b.min_args;
    shape.max_args = b.max_args;
    return DefineFunction(b.function, nullptr, b.max_args, b.pure);
  }

  const std::unordered_map<std::string, Bound>& bound_;
  const FormulaResolver& resolver_;
  Dialect& parser_;
  Statement& statement_;
  std::unordered_map<std::string, std::pair<std::string, FormulaNameShape>> seen_;
  std::string missing_;
  std::string last_;
  unsigned next_id_ = 0;
};

// Uses wording of its own, since muparser's messages can quote ids such as n0 that do not occur in
// the formula as typed.
std::string DescribeParserError(mu::EErrorCodes code) {
  switch (code) {
    case mu::ecUNEXPECTED_EOF: return "operand expected";
    case mu::ecMISSING_PARENS: return "missing ')'";
    case mu::ecUNEXPECTED_PARENS: return "unexpected bracket";
    case mu::ecUNEXPECTED_OPERATOR: return "unexpected operator";
    case mu::ecUNEXPECTED_VAL:
    case mu::ecUNEXPECTED_VAR:
    case mu::ecUNEXPECTED_FUN: return "operator expected";
    case mu::ecEXPRESSION_TOO_LONG: return "statement too long";
    default: return "syntax error";
  }
}

}  // namespace

struct Formula::Impl {
  std::unordered_map<std::string, Bound> bound;
  FormulaResolver resolver;
  std::vector<Statement> statements;
  std::int64_t error_position = -1;
  std::string error_message;

  // Compiles one statement into `statement`; false with the error of the statement set.
  bool CompileStatement(std::string_view text, Statement& statement) {
    error_position = -1;
    error_message.clear();
    auto parser = std::make_unique<Dialect>();
    StatementNames names(bound, resolver, *parser, statement);
    RewrittenStatement rewritten;
    FormulaSyntaxError error;
    if (!RewriteFormulaStatement(text, names, rewritten, error)) {
      error_position = static_cast<std::int64_t>(error.position);
      error_message = error.message;
      return false;
    }
    // This trial run calls closures and reads variables, so their addresses must be valid at
    // Compile already. ParserError is the one type handled here; an allocation failure passes on
    // to Compile.
    try {
      parser->SetExpr(rewritten.text);
      parser->Eval();  // muparser parses at the first evaluation
    } catch (const mu::ParserError& e) {
      // GetPos counts in the rewritten text, whose ids can differ in length from the names typed,
      // so the position is mapped back.
      error_position = static_cast<std::int64_t>(rewritten.MapPosition(e.GetPos()));
      error_message = DescribeParserError(e.GetCode());
      return false;
    }
    // Handed over after success only: IsCompiled and Evaluate take a non-null parser as the sign
    // of a compiled statement.
    statement.parser = std::move(parser);
    return true;
  }
};

Formula::Formula() : impl_(std::make_unique<Impl>()) {}
Formula::~Formula() = default;
// A moved-from Formula has no Impl, so it may only be destroyed or assigned to.
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

// Compiled statements hold their own definitions and go on evaluating; the resolver stays set as
// well.
void Formula::ClearNames() { impl_->bound.clear(); }

// Stores the address, not the value, so an evaluation sees what is there at that moment. Binding
// the name again replaces its entry, whatever the kind.
bool Formula::BindVariable(std::string_view name, const double* address) {
  if (!IsFormulaName(name) || address == nullptr) return false;
  impl_->bound[Lower(name)] = Bound{FormulaBinding::Kind::kVariable, 0, address, {}};
  return true;
}

bool Formula::BindConstant(std::string_view name, double value) {
  if (!IsFormulaName(name)) return false;
  impl_->bound[Lower(name)] = Bound{FormulaBinding::Kind::kConstant, value, nullptr, {}};
  return true;
}

bool Formula::BindClosure(std::string_view name, const FormulaClosure& closure) {
  if (!IsFormulaName(name) || FormulaBinding::Closure(closure).kind != FormulaBinding::Kind::kClosure) return false;
  impl_->bound[Lower(name)] = Bound{FormulaBinding::Kind::kClosure, 0, nullptr, closure};
  return true;
}

void Formula::SetResolver(FormulaResolver resolver) { impl_->resolver = std::move(resolver); }

bool Formula::Compile(std::string_view formula) {
  Impl& f = *impl_;
  f.statements.clear();
  f.error_position = -1;
  f.error_message.clear();
  bool valid = true;
  for (const FormulaStatement& text : SplitFormulaStatements(formula)) {
    Statement statement;
    statement.offset = text.offset;
    try {
      if (!f.CompileStatement(text.text, statement)) {
        valid = false;
        statement.callables.clear();
      }
    } catch (const std::bad_alloc&) {
      // No position: the statement stays uncompiled without judging the formula.
      statement.parser.reset();
      statement.callables.clear();
      f.error_position = -1;
      f.error_message = "out of memory";
    }
    f.statements.push_back(std::move(statement));
  }
  return valid;
}

std::size_t Formula::StatementCount() const { return impl_->statements.size(); }

bool Formula::IsCompiled(std::size_t statement) const {
  return statement < impl_->statements.size() && impl_->statements[statement].parser != nullptr;
}

std::size_t Formula::StatementOffset(std::size_t statement) const {
  return statement < impl_->statements.size() ? impl_->statements[statement].offset : 0;
}

std::int64_t Formula::ErrorPosition() const { return impl_->error_position; }

const std::string& Formula::ErrorMessage() const { return impl_->error_message; }

// Gives NaN for an index out of range, for an uncompiled statement and when a callback throws; an
// exception leaving this noexcept function would end the program. Though const, the evaluation
// writes to a stack inside the parser, so two threads must not evaluate the same statement at
// once.
double Formula::Evaluate(std::size_t statement) const noexcept {
  if (statement >= impl_->statements.size()) return kNaN;
  const Dialect* parser = impl_->statements[statement].parser.get();
  if (parser == nullptr) return kNaN;
  try {
    return parser->Eval();
  } catch (...) {
    return kNaN;
  }
}

}  // namespace kordal::realtime
