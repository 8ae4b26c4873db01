// Statements and errors: how a formula splits at ';', how its statements are judged, and where
// an error is reported in the text the user wrote, also after names and numbers the front-end
// rewrote.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "realtime/formula.h"
#include "realtime/formula_syntax.h"

namespace {

using kordal::realtime::Formula;
using kordal::realtime::FormulaNames;
using kordal::realtime::FormulaNameShape;
using kordal::realtime::FormulaStatement;
using kordal::realtime::FormulaSyntaxError;
using kordal::realtime::RewriteFormulaStatement;
using kordal::realtime::RewrittenStatement;
using kordal::realtime::SplitFormulaStatements;

std::vector<std::string> Texts(const std::vector<FormulaStatement>& statements) {
  std::vector<std::string> texts;
  for (const FormulaStatement& s : statements) texts.emplace_back(s.text);
  return texts;
}

TEST(FormulaStatements, SplitEndsAtTheFirstEmptyStatement) {
  using Texts_ = std::vector<std::string>;
  EXPECT_EQ(Texts(SplitFormulaStatements("")), Texts_{});
  EXPECT_EQ(Texts(SplitFormulaStatements("y")), Texts_{"y"});
  EXPECT_EQ(Texts(SplitFormulaStatements("y*2;y+1")), (Texts_{"y*2", "y+1"}));
  EXPECT_EQ(Texts(SplitFormulaStatements("y*2;")), Texts_{"y*2"});
  EXPECT_EQ(Texts(SplitFormulaStatements("y*2;;y+1")), Texts_{"y*2"});
  EXPECT_EQ(Texts(SplitFormulaStatements(";y")), Texts_{});
  EXPECT_EQ(Texts(SplitFormulaStatements("a; b ;c")), (Texts_{"a", " b ", "c"}));
  const auto statements = SplitFormulaStatements("a; b ;c");
  EXPECT_EQ(statements[1].offset, 2u);
  EXPECT_EQ(statements[2].offset, 6u);
}

class FormulaChain : public ::testing::Test {
 protected:
  FormulaChain() { formula.BindVariable("value", &value); }
  double value = 3;
  Formula formula;
};

TEST_F(FormulaChain, EachStatementCompilesOnItsOwn) {
  ASSERT_TRUE(formula.Compile("value*2; value+1"));
  ASSERT_EQ(formula.StatementCount(), 2u);
  EXPECT_EQ(formula.StatementOffset(1), 8u);
  // The caller chains them: the second sees the first's result as value.
  value = formula.Evaluate(0);
  EXPECT_EQ(formula.Evaluate(1), 7);
}

TEST_F(FormulaChain, DoubleOrTrailingSemicolonCompilesOnlyTheFirst) {
  for (const char* text : {"value*2;;value+1", "value*2;", "value*2;;bad(("}) {
    EXPECT_TRUE(formula.Compile(text)) << text;
    EXPECT_EQ(formula.StatementCount(), 1u) << text;
    EXPECT_EQ(formula.Evaluate(0), 6) << text;
  }
}

TEST_F(FormulaChain, EmptyFormulaIsValidWithoutStatements) {
  EXPECT_TRUE(formula.Compile(""));
  EXPECT_EQ(formula.StatementCount(), 0u);
  EXPECT_EQ(formula.ErrorPosition(), -1);
  EXPECT_TRUE(std::isnan(formula.Evaluate(0)));
}

TEST_F(FormulaChain, PositionBelongsToTheStatementCompiledLast) {
  // A bad statement and then a good one: the formula is invalid, yet the position is -1.
  EXPECT_FALSE(formula.Compile("value+; value*2"));
  EXPECT_EQ(formula.ErrorPosition(), -1);
  EXPECT_EQ(formula.ErrorMessage(), "");
  EXPECT_FALSE(formula.IsCompiled(0));
  EXPECT_TRUE(formula.IsCompiled(1));
  EXPECT_TRUE(std::isnan(formula.Evaluate(0)));
  EXPECT_EQ(formula.Evaluate(1), 6);
  // A good statement and then a bad one: the position is in the second statement.
  EXPECT_FALSE(formula.Compile("value*2; 1 + foo"));
  EXPECT_EQ(formula.ErrorPosition(), 5);
  EXPECT_EQ(formula.StatementOffset(1) + 5, 13u);
  EXPECT_TRUE(formula.Compile("value"));
  EXPECT_EQ(formula.ErrorPosition(), -1);
}

TEST(FormulaErrors, PositionsInTheTextAsWritten) {
  Formula formula;
  double v = 0;
  formula.BindVariable("Cylinder.Pressure.1", &v);
  const struct {
    const char* text;
    std::int64_t position;
    const char* message;
  } cases[] = {
      {"1 +", 3, "operand expected"},
      {"foo + 1", 0, "unknown name"},
      {"(1+2", 4, "missing ')'"},
      {"1+2)", 3, "unexpected ')'"},
      {"1 2", 2, "operator expected"},
      {"2 $ 3", 2, "unexpected character"},
      {"1 ! 2", 2, "unexpected character"},
      {"sin", 3, "operand expected"},
      {"max(1,,2)", 6, "operand expected"},
      {"()", 1, "operand expected"},
      {" ", 1, "operand expected"},
      {"1 * * 2", 4, "operand expected"},
      {"pi(2)", 2, "operator expected"},
      {"atan2 (1, 2", 11, "missing ')'"},
      {"atan2 1", 6, "'(' expected"},
      // After names and numbers that the front-end replaced by ids of another length.
      {"CYLINDER.PRESSURE.1 * 2 2", 24, "operator expected"},
      {"sin Cylinder.Pressure.1 +", 25, "operand expected"},
      {"1.25e+002 * PI() )", 17, "unexpected ')'"},
      {"--sqrt 4 + nowhere", 11, "unknown name"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(formula.Compile(c.text)) << c.text;
    EXPECT_EQ(formula.ErrorPosition(), c.position) << c.text;
    EXPECT_EQ(formula.ErrorMessage(), c.message) << c.text;
  }
}

// Gives every name a short id and records nothing else: the map back is what is checked.
class PlainNames final : public FormulaNames {
 public:
  std::string Find(std::string_view, FormulaNameShape& shape) override {
    shape = FormulaNameShape{};
    return "n" + std::to_string(next_++);
  }
  std::string Literal(double) override { return "n" + std::to_string(next_++); }
  std::string Missing() override { return "m"; }
  std::string Last() override { return "last"; }

 private:
  int next_ = 0;
};

TEST(FormulaErrors, RewrittenOffsetsMapBack) {
  PlainNames names;
  RewrittenStatement out;
  FormulaSyntaxError error;
  const std::string statement = "LongChannelName.A + -(12.5, x)";
  ASSERT_TRUE(RewriteFormulaStatement(statement, names, out, error));
  EXPECT_EQ(out.text, "n0 + - ( last( n1 , n2 ) ) ");
  // Every piece maps to where it stands in the statement; past the end maps to the end.
  const struct {
    const char* piece;
    std::size_t position;
  } pieces[] = {{"n0", 0}, {"+", 18}, {"-", 20}, {"( last", 21}, {"n1", 22}, {", n2", 26}, {"n2", 28}, {") )", 29}};
  for (const auto& p : pieces) {
    const std::size_t offset = out.text.find(p.piece);
    ASSERT_NE(offset, std::string::npos) << p.piece;
    EXPECT_EQ(out.MapPosition(static_cast<long>(offset)), p.position) << p.piece;
  }
  EXPECT_EQ(out.MapPosition(static_cast<long>(out.text.size()) + 1), statement.size());
  EXPECT_EQ(out.MapPosition(-1), statement.size());
}

TEST(FormulaErrors, StatementBeyondTheEvaluatorsLimitFailsCleanly) {
  // muparser refuses text of 20000 characters; the ids make the rewritten text longer.
  std::string text = "1";
  while (text.size() < 12000) text += "+1";
  Formula formula;
  EXPECT_FALSE(formula.Compile(text));
  EXPECT_EQ(formula.ErrorPosition(), 0);
  EXPECT_EQ(formula.ErrorMessage(), "statement too long");
  EXPECT_TRUE(formula.Compile(text.substr(0, 4001)));
  EXPECT_EQ(formula.Evaluate(0), 2001);
}

}  // namespace
