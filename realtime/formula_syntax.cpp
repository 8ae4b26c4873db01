/*
 * Cuts a formula into statements and rewrites each one into the plainer text that muparser is
 * given. A statement is first turned into tokens, closed by an end token; a recursive descent over
 * index ranges of that list then checks the syntax, asks FormulaNames for the id of each name and
 * emits the output piece by piece. Every piece leaves a mark that ties its place in the output to
 * a place in the source, so that MapPosition can lead an error offset back. The first error stops
 * the work and is reported with its source position.
 */
#include "realtime/formula_syntax.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace kordal::realtime {

std::vector<FormulaStatement> SplitFormulaStatements(std::string_view formula) {
  std::vector<FormulaStatement> statements;
  std::size_t start = 0;
  while (start < formula.size()) {
    // Without another ';' find gives npos, which min turns into the end of the formula; start then
    // passes the size and the loop ends.
    const std::size_t end = std::min(formula.find(';', start), formula.size());
    // "a;;b" yields only "a", and a closing ';' adds nothing. A statement of blanks is not empty
    // here: it is kept and fails later for want of an operand.
    if (end == start) break;  // an empty statement ends the list
    // The text is a view into the formula, so the caller must keep the formula alive while it uses
    // the statements.
    statements.push_back({formula.substr(start, end - start), start});
    start = end + 1;
  }
  return statements;
}

namespace {

// Plain ASCII ranges, so the result does not depend on the locale and char values outside ASCII
// are never letters.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNamePart(char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Longer spellings first, so that "**" is not read as two "*".
constexpr std::string_view kOperators[] = {"**", "==", "<>", "!=", "<=", ">=", "&&", "||", "+", "-",
                                           "*",  "/",  "%",  "^",  "=",  "<",  ">",  "&",  "|"};

enum class TokenKind { kNumber, kName, kOperator, kOpen, kClose, kComma, kEnd };

// Position and length are in bytes of the statement; value has a meaning only for a kNumber token.
struct Token {
  TokenKind kind;
  std::size_t position;
  std::size_t length;
  double value = 0;
};

// Reads a number in the "C" form: digits with an optional '.' and fraction, then an optional
// exponent. An exponent without digits is not part of the number ("2e" is 2 followed by e).
std::size_t ReadNumber(std::string_view text, std::size_t at, double& value) {
  // The caller has made sure that a digit, or a '.' with a digit after it, stands at `at`; so at
  // least one digit is read.
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
  }
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t digits = end + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    // Only now is the exponent accepted. For "1e+" end still stands behind the 1, and the 'e'
    // starts a name token.
    if (digits < text.size() && IsDigit(text[digits])) {
      end = digits;
      while (end < text.size() && IsDigit(text[end])) ++end;
    }
  }
  const char* first = text.data() + at;
  const char* last = text.data() + end;
  // from_chars ignores the locale, so '.' stays the decimal point. On a range error it leaves
  // value untouched, which is why it is set below.
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: overflow is infinite, underflow zero, as strtod gives.
    const std::string_view digits(first, static_cast<std::size_t>(last - first));
    const std::size_t e = digits.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return end;
}

bool Tokenize(std::string_view text, std::vector<Token>& tokens, FormulaSyntaxError& error) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (IsSpace(c)) {
      // Blanks separate tokens and leave none themselves, but positions still count them.
      ++at;
    } else if (IsDigit(c) || (c == '.' && at + 1 < text.size() && IsDigit(text[at + 1]))) {
      Token token{TokenKind::kNumber, at, 0};
      const std::size_t end = ReadNumber(text, at, token.value);
      token.length = end - at;
      tokens.push_back(token);
      at = end;
    } else if (IsNameStart(c)) {
      std::size_t end = at + 1;
      while (end < text.size() && IsNamePart(text[end])) ++end;
      tokens.push_back({TokenKind::kName, at, end - at});
      at = end;
    } else if (c == '(' || c == ')' || c == ',') {
      const TokenKind kind = c == '(' ? TokenKind::kOpen : c == ')' ? TokenKind::kClose : TokenKind::kComma;
      tokens.push_back({kind, at, 1});
      ++at;
    } else {
      // The first match wins, hence the order of the table. substr stops at the end of the text,
      // so a two-character operator is simply unequal at the last character.
      const auto op = std::find_if(std::begin(kOperators), std::end(kOperators),
                                   [&](std::string_view o) { return text.substr(at, o.size()) == o; });
      if (op == std::end(kOperators)) {
        error = {at, "unexpected character"};
        return false;
      }
      tokens.push_back({TokenKind::kOperator, at, op->size()});
      at += op->size();
    }
  }
  // The end token gives tokens[end] a position even for the whole statement, so a missing part can
  // be reported at the text's end.
  tokens.push_back({TokenKind::kEnd, text.size(), 0});
  return true;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Rewrites the token list. Ranges [begin, end) of token indices never include the end token;
// tokens[end] is what closes the range (')', ',' or the end), where a missing part is reported.
class Rewriter {
 public:
  Rewriter(std::string_view text, const std::vector<Token>& tokens, FormulaNames& names, RewrittenStatement& out,
           FormulaSyntaxError& error)
      : text_(text), tokens_(tokens), names_(names), out_(out), error_(error) {}

  // The last token is the end token, so the range covers all the others; this relies on Tokenize
  // having succeeded.
  bool Run() { return List(0, tokens_.size() - 1); }

 private:
  std::size_t PositionOf(std::size_t index) const { return tokens_[index].position; }
  std::string_view Spelling(std::size_t index) const {
    return text_.substr(tokens_[index].position, tokens_[index].length);
  }
  // The bound is the range's end, not the list's, so looking ahead never reads past the enclosing
  // bracket or comma.
  bool Is(std::size_t index, std::size_t end, TokenKind kind) const {
    return index < end && tokens_[index].kind == kind;
  }
  bool IsSign(std::size_t index, std::size_t end) const {
    return Is(index, end, TokenKind::kOperator) && (Spelling(index) == "+" || Spelling(index) == "-");
  }

  bool Fail(std::size_t position, const char* message) {
    error_ = {position, message};
    return false;
  }

  // Function ids are emitted with their '(' attached: muparser takes a name as a function only
  // when '(' follows at once.
  void Emit(std::string_view piece, std::size_t position) {
    // The mark is taken before the text grows, so marks are in ascending order of output offset,
    // which the binary search in MapPosition needs. The blank after each piece keeps neighbours
    // from running together.
    out_.marks.emplace_back(out_.text.size(), position);
    out_.text.append(piece);
    out_.text.push_back(' ');
  }

  // The ')' that closes the '(' at `open`, or kNone when the range ends first.
  std::size_t Match(std::size_t open, std::size_t end) const {
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
      if (tokens_[i].kind == TokenKind::kOpen) ++depth;
      // Depth becomes 1 at `open` itself, so it returns to 0 only at the partner: in "(a(b))" the
      // first ')' leaves 1, the second ends the search.
      if (tokens_[i].kind == TokenKind::kClose && --depth == 0) return i;
    }
    return kNone;
  }

  // The commas of [begin, end) outside brackets.
  std::vector<std::size_t> Separators(std::size_t begin, std::size_t end) const {
    std::vector<std::size_t> commas;
    int depth = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (tokens_[i].kind == TokenKind::kOpen) ++depth;
      // A stray ')' must not push the depth below 0, or later commas would no longer count as
      // separators; Expression reports the bracket itself.
      if (tokens_[i].kind == TokenKind::kClose && depth > 0) --depth;
      if (tokens_[i].kind == TokenKind::kComma && depth == 0) commas.push_back(i);
    }
    return commas;
  }

  // <list> = <expr> {"," <expr>}: the value of the last expression.
  bool List(std::size_t begin, std::size_t end) {
    const std::vector<std::size_t> commas = Separators(begin, end);
    if (commas.empty()) return Expression(begin, end);
    // "1, 2, 3" becomes one call of the Last function with three arguments. All elements are
    // checked and emitted, even though only the last gives the value.
    Emit(names_.Last() + "(", PositionOf(begin));
    std::size_t from = begin;
    for (const std::size_t comma : commas) {
      if (!Expression(from, comma)) return false;
      Emit(",", PositionOf(comma));
      from = comma + 1;
    }
    if (!Expression(from, end)) return false;
    Emit(")", PositionOf(end));
    return true;
  }

  // Operands joined by binary operators; their precedence is the evaluator's.
  bool Expression(std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    for (;;) {
      // Power moves i behind the operand it has read. After an operator the loop comes back here,
      // so "1 +" fails at the range's end with "operand expected".
      if (!Power(i, end)) return false;
      if (i == end) return true;
      if (tokens_[i].kind == TokenKind::kClose) return Fail(PositionOf(i), "unexpected ')'");
      if (tokens_[i].kind != TokenKind::kOperator) return Fail(PositionOf(i), "operator expected");
      Emit(Spelling(i), PositionOf(i));
      ++i;
    }
  }

  // <power> = {"-" | "+"} <base>. Signs bind tighter than every binary operator; a run of them
  // becomes one minus or none (muparser takes one sign at a time).
  bool Power(std::size_t& i, std::size_t end) {
    bool negative = false;
    std::size_t first = kNone;
    while (IsSign(i, end)) {
      // Each minus flips the sign and a plus changes nothing: "--2" emits no sign, "-+2" and
      // "---2" emit one. The mark points at the first minus.
      if (Spelling(i) == "-") {
        negative = !negative;
        if (first == kNone) first = PositionOf(i);
      }
      ++i;
    }
    if (negative) Emit("-", first);
    return Base(i, end);
  }

  bool Base(std::size_t& i, std::size_t end) {
    if (i == end) return Fail(PositionOf(end), "operand expected");
    const Token& token = tokens_[i];
    switch (token.kind) {
      case TokenKind::kNumber:
        // The parsed value goes out through names_.Literal, not the source spelling.
        Emit(names_.Literal(token.value), token.position);
        ++i;
        return true;
      case TokenKind::kOpen: {
        const std::size_t close = Match(i, end);
        if (close == kNone) return Fail(PositionOf(end), "missing ')'");
        Emit("(", token.position);
        // The inner range ends at the ')', so an empty "()" fails there with "operand expected".
        if (!List(i + 1, close)) return false;
        Emit(")", PositionOf(close));
        i = close + 1;
        return true;
      }
      case TokenKind::kName: return Name(i, end);
      case TokenKind::kClose: return Fail(token.position, "unexpected ')'");
      default: return Fail(token.position, "operand expected");
    }
  }

  // Whether the token at `index` can begin an operand.
  bool StartsOperand(std::size_t index, std::size_t end) const {
    return Is(index, end, TokenKind::kNumber) || Is(index, end, TokenKind::kName) || Is(index, end, TokenKind::kOpen) ||
           IsSign(index, end);
  }

  // Skips a "()" after a name that may carry one.
  void SkipEmptyCall(std::size_t& i, std::size_t end) const {
    // Both brackets must be there: in "pi(2)" nothing is skipped, and Expression then reports
    // "operator expected" at the '('.
    if (Is(i, end, TokenKind::kOpen) && Is(i + 1, end, TokenKind::kClose)) i += 2;
  }

  bool Name(std::size_t& i, std::size_t end) {
    const std::size_t at = PositionOf(i);
    FormulaNameShape shape;
    const std::string id = names_.Find(Spelling(i), shape);
    if (id.empty()) return Fail(at, "unknown name");
    ++i;
    if (shape.kind == FormulaNameShape::Kind::kValue) {
      Emit(id, at);
      if (shape.call_allowed) SkipEmptyCall(i, end);
      return true;
    }
    // The call is emitted with its brackets whether or not the source has them, so a written "()"
    // is dropped to avoid doubling it.
    if (shape.max_args == 0) {
      Emit(id + "()", at);
      SkipEmptyCall(i, end);
      return true;
    }
    // <function-1> <power>, unless a function that may go without its argument opens a list
    // or has no operand after it ("COMP_RATIO * 2"): then its arguments are all left out.
    const bool may_omit = shape.min_args == 0;
    // Missing values fill all max_args places, so the emitted call has its full number of
    // arguments.
    if (may_omit && !StartsOperand(i, end)) {
      Emit(id + "(", at);
      for (int a = 0; a < shape.max_args; ++a) {
        if (a > 0) Emit(",", at);
        Emit(names_.Missing(), at);
      }
      Emit(")", at);
      return true;
    }
    // Only one signed operand is taken: "sin x^2" becomes sin(x)^2, and in "sin(x) + 1" the sum
    // stays outside. A function that may omit its argument goes to Call when '(' follows, because
    // Power would refuse the empty "f()".
    if (shape.max_args == 1 && !(may_omit && Is(i, end, TokenKind::kOpen))) {
      Emit(id + "(", PositionOf(i));
      if (!Power(i, end)) return false;
      Emit(")", PositionOf(i));
      return true;
    }
    return Call(i, end, id, shape);
  }

  // <function-X> "(" <expr> {"," <expr>} ")"
  bool Call(std::size_t& i, std::size_t end, const std::string& id, const FormulaNameShape& shape) {
    if (!Is(i, end, TokenKind::kOpen)) return Fail(PositionOf(i), "'(' expected");
    const std::size_t close = Match(i, end);
    if (close == kNone) return Fail(PositionOf(end), "missing ')'");
    const std::size_t first = i + 1;
    const std::vector<std::size_t> commas = Separators(first, close);
    // The number of commas plus one would count "()" as one argument, so the empty list is told
    // apart first.
    const int count = first == close ? 0 : static_cast<int>(commas.size()) + 1;
    if (count > shape.max_args) {
      // Names without arguments never get here, so max_args is at least 1. The position is that of
      // the comma before the first surplus argument: for ATAN2(1, 2, 3) it is commas[1], the
      // second one.
      return Fail(PositionOf(commas[static_cast<std::size_t>(shape.max_args) - 1]), "too many arguments");
    }
    if (count < shape.min_args) return Fail(PositionOf(close), "argument expected");
    Emit(id + "(", PositionOf(i));
    std::size_t from = first;
    for (int a = 0; a < count; ++a) {
      const std::size_t to = a + 1 < count ? commas[static_cast<std::size_t>(a)] : close;
      // Each argument must fill its whole range, so "(1,,2)" fails at the second comma with
      // "operand expected".
      if (!Expression(from, to)) return false;
      if (a + 1 < count) Emit(",", PositionOf(to));
      from = to + 1;
    }
    if (shape.pad) {
      for (int a = count; a < shape.max_args; ++a) {
        // With no argument given the first filler takes no comma before it; with one given and
        // max_args 3, two fillers follow, each after a comma.
        if (a > 0) Emit(",", PositionOf(close));
        Emit(names_.Missing(), PositionOf(close));
      }
    }
    Emit(")", PositionOf(close));
    i = close + 1;
    return true;
  }

  std::string_view text_;
  const std::vector<Token>& tokens_;
  FormulaNames& names_;
  RewrittenStatement& out_;
  FormulaSyntaxError& error_;
};

}  // namespace

bool IsFormulaName(std::string_view name) {
  return !name.empty() && IsNameStart(name.front()) && std::all_of(name.begin(), name.end(), IsNamePart);
}

std::size_t RewrittenStatement::MapPosition(long offset) const {
  // An offset that is negative or beyond the output, or an output without marks, leads to the end
  // of the statement.
  if (offset < 0 || static_cast<std::size_t>(offset) >= text.size() || marks.empty()) return length;
  // Finds the first mark beyond the offset; the one before it belongs to the piece that holds the
  // offset. With marks (0, 0), (3, 4) and (5, 6), offset 4 stops at (5, 6) and gives source
  // position 4.
  const auto after = std::upper_bound(marks.begin(), marks.end(), static_cast<std::size_t>(offset),
                                      [](std::size_t value, const auto& mark) { return value < mark.first; });
  return after == marks.begin() ? marks.front().second : std::prev(after)->second;
}

bool RewriteFormulaStatement(std::string_view statement, FormulaNames& names, RewrittenStatement& out,
                             FormulaSyntaxError& error) {
  // Starting afresh drops the text and marks of an earlier statement. After a failure out may hold
  // a partly written text, so it is of use only when the result is true.
  out = RewrittenStatement{};
  out.length = statement.size();
  std::vector<Token> tokens;
  if (!Tokenize(statement, tokens, error)) return false;
  return Rewriter(statement, tokens, names, out, error).Run();
}

}  // namespace kordal::realtime
