#pragma once
// The front-end of the formula language: splits a formula into its statements and rewrites one
// statement into the text that the evaluator (muparser, see formula.h) compiles.
//
// The language and muparser differ in what a token stream may look like, not in precedence
// (the evaluator defines every operator with the language's precedence). The rewriter therefore
// works on tokens and bracket structure only:
// - every name is looked up once, as written, through FormulaNames, and replaced by the
//   evaluator's id for it (names are case-insensitive and may hold '.', muparser's are neither);
// - numbers are read here in the "C" form ('.' decimal separator) and become constants;
// - a function of one argument takes the operand that follows it ("sin x", "sin -x^2" is
//   (sin(-x))^2; a variadic one only when no '(' follows, which opens its argument list, and
//   stands alone, all its arguments left out, when nothing that begins an operand follows), a
//   function of none may be written without "()", a variadic closure gets NaN for each trailing
//   argument left out;
// - a run of signs becomes at most one minus; a bracketed list "(a, b)" yields its last element.
// Each piece of the rewritten text remembers where it came from, so that an error the evaluator
// finds maps back to a position in the statement as the user wrote it.
//
// Plain functions without state; called on the thread that compiles the formula.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kordal::realtime {

// One statement of a formula: the text between separators and where it starts in the formula.
struct FormulaStatement {
  std::string_view text;
  std::size_t offset = 0;
};

// The statements of a formula: the text before the first ';' (the whole formula without one),
// then the same for the rest. The list ends at the first empty statement, so nothing after two
// ';' in a row is read and a trailing ';' only ends the list. An empty formula has none.
std::vector<FormulaStatement> SplitFormulaStatements(std::string_view formula);

// True for a name the language accepts: a letter or '_', then letters, digits, '.' and '_'.
bool IsFormulaName(std::string_view name);

// What the rewriter needs to know of a name.
struct FormulaNameShape {
  enum class Kind { kValue, kFunction };
  Kind kind = Kind::kValue;
  bool call_allowed = false;  // a value that may also be written name() (the built-in constants)
  int min_args = 0;           // a function takes min_args to max_args arguments
  int max_args = 0;
  bool pad = false;  // arguments left out up to max_args are passed as NaN
};

// The rewriter's view of the names: the evaluator's ids for names, numbers and helpers.
class FormulaNames {
 public:
  virtual ~FormulaNames() = default;
  // The id for `name` as written in the formula, with its shape; an empty id when it is unknown.
  virtual std::string Find(std::string_view name, FormulaNameShape& shape) = 0;
  // The id of a constant with this value.
  virtual std::string Literal(double value) = 0;
  // The id of the NaN passed for an argument left out.
  virtual std::string Missing() = 0;
  // The id of a function of one or more arguments that returns its last one.
  virtual std::string Last() = 0;
};

// A statement rewritten for the evaluator, with the map back to the statement.
struct RewrittenStatement {
  std::string text;
  // (offset in `text`, position in the statement) for every piece, in order of `text`.
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  std::size_t length = 0;  // length of the statement: the position of its end

  // The statement position of the piece at `offset` in `text`; the statement's end for an
  // offset outside the text (the evaluator reports a missing end there).
  std::size_t MapPosition(long offset) const;
};

struct FormulaSyntaxError {
  std::size_t position = 0;  // in the statement: the offending token, or its end for a missing one
  std::string message;
};

// Rewrites one statement. Returns false with `error` set at the fault it found (characters that
// are no token first, then the structure from left to right); `out` is then unspecified. Names
// are looked up through `names` from left to right, up to the fault.
bool RewriteFormulaStatement(std::string_view statement, FormulaNames& names, RewrittenStatement& out,
                             FormulaSyntaxError& error);

}  // namespace kordal::realtime
