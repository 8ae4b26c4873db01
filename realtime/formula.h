#pragma once
// The formula language of calculated channels, compiled once and evaluated per sample.
//
// A formula is one or more statements separated by ';' (SplitFormulaStatements in
// formula_syntax.h says where the list ends). A statement is an expression with:
// - numbers in the "C" form ("1.5", ".5", "1e3"), ',' between arguments;
// - names that begin with a letter or '_' and go on with letters, digits, '.' and '_', compared
//   without regard to case;
// - the operators, lowest precedence first, each level left-associative:
//     & && | ||  (logical and, or: 1 or 0)      = == <> != < <= > >=  (comparisons: 1 or 0)
//     + -        * / %  (% is the remainder of fmod)      ^ **  (power: 2^3^2 = 64)
//   and the signs + and -, which bind tighter than all of them (-2^2 = 4). "=" compares, it never
//   assigns;
// - the built-in functions and constants of formula_builtins.h;
// - a function of one argument may take its operand without brackets ("sin x"), a function of
//   none may be written without "()", a bracketed list "(a, b)" has the value of its last element.
//
// The program adds its own names: variables, read through their address at each evaluation;
// constants; closures, which receive the context they were bound with and their arguments. Names
// the formula uses that are neither bound nor built in go to the resolver, which is asked anew at
// every compile and may bind them for that compile only.
//
// Evaluation runs muparser's byte code; the program refreshes the values behind the bound
// addresses before each evaluation (EvaluateEach), nothing is compiled per sample. muparser's own
// bulk mode is not used: the Debian build runs it on OpenMP threads, and closures share one
// context that is not made for concurrent calls.
//
// A Formula belongs to one caller at a time (no lock); closures run on the thread that compiles
// or evaluates. Bound addresses and closure contexts must outlive the compiled statements.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kordal::realtime {

// A function of the language: the context it was bound with, its arguments and their count.
// Must not throw.
using FormulaFunction = double (*)(void* context, const double* args, int count);

// A function the program binds to a name. It always receives `arity` arguments; a variadic one
// may be written with trailing arguments left out (down to none), and those arrive as NaN.
struct FormulaClosure {
  FormulaFunction function = nullptr;
  void* context = nullptr;
  int arity = 0;
  bool variadic = false;
};

// What the resolver makes of a name for one compile.
struct FormulaBinding {
  enum class Kind { kUnknown, kConstant, kVariable, kClosure };
  Kind kind = Kind::kUnknown;
  double value = 0;                 // kConstant: fixed for the compile
  const double* address = nullptr;  // kVariable: read at each evaluation
  FormulaClosure closure;           // kClosure

  static FormulaBinding Unknown() { return {}; }
  // A NaN or infinite value leaves the name unknown.
  static FormulaBinding Constant(double value);
  static FormulaBinding Variable(const double* address);
  static FormulaBinding Closure(const FormulaClosure& closure);
};

// Asked with the name as the formula writes it (case kept).
using FormulaResolver = std::function<FormulaBinding(std::string_view name)>;

class Formula {
 public:
  Formula();
  ~Formula();
  Formula(const Formula&) = delete;
  Formula& operator=(const Formula&) = delete;
  Formula(Formula&&) noexcept;
  Formula& operator=(Formula&&) noexcept;

  // ---- Names: they take effect at the next Compile; compiled statements keep what they used.
  // Removes every name the program bound (the built-ins stay).
  void ClearNames();
  // Bind or rebind a name. A bound name hides a built-in one of the same spelling. They return
  // false, binding nothing, for a name the language cannot write, a null address or function, a
  // negative arity or more than kMaxArguments.
  bool BindVariable(std::string_view name, const double* address);
  bool BindConstant(std::string_view name, double value);
  bool BindClosure(std::string_view name, const FormulaClosure& closure);
  // The resolver for unknown names; an empty one resolves nothing.
  void SetResolver(FormulaResolver resolver);

  static constexpr int kMaxArguments = 24;

  // ---- Compiling. Replaces the compiled statements with those of `formula`. Every statement is
  // compiled, also after one that failed. Returns false when some statement failed at a
  // position; a statement that fails without one (no memory) stays uncompiled without making
  // the result false. An empty formula is valid and has no statements. Each statement is
  // evaluated once while it compiles (muparser parses at its first evaluation), so its closures
  // run then with the context as the caller left it.
  bool Compile(std::string_view formula);

  std::size_t StatementCount() const;
  // Whether the statement compiled; false beyond the last.
  bool IsCompiled(std::size_t statement) const;
  // Where the statement starts in the formula; 0 beyond the last.
  std::size_t StatementOffset(std::size_t statement) const;
  // The error position of the statement compiled last, in that statement (the offending token,
  // or the statement's end when something is missing); -1 when it compiled or on a failure
  // without a position.
  std::int64_t ErrorPosition() const;
  // What went wrong in the statement compiled last; empty when it compiled.
  const std::string& ErrorMessage() const;

  // ---- Evaluating. The value of a compiled statement with the bound values as they are now;
  // NaN for a statement that did not compile or does not exist.
  double Evaluate(std::size_t statement) const noexcept;

  // Evaluates `statement` `count` times: refresh(i) stores what element i needs behind the bound
  // addresses (and in the closures' context), then results[i] takes the value.
  template <typename Refresh>
  void EvaluateEach(std::size_t statement, std::size_t count, double* results, Refresh&& refresh) const {
    for (std::size_t i = 0; i < count; ++i) {
      refresh(i);
      results[i] = Evaluate(statement);
    }
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kordal::realtime
