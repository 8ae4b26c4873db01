// The language as the user writes it: operators, precedence, signs, numbers, names, the short
// forms of function calls and bracketed lists. Expected values are worked out by hand from the
// language's precedence table.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "realtime/formula.h"

namespace {

using kordal::realtime::Formula;
using kordal::realtime::FormulaClosure;

class FormulaLanguage : public ::testing::Test {
 protected:
  FormulaLanguage() {
    formula.BindVariable("x", &x);
    formula.BindVariable("y", &y);
  }

  // The value of a one-statement formula; fails the test when it does not compile.
  double Value(const std::string& text) {
    EXPECT_TRUE(formula.Compile(text)) << text << ": " << formula.ErrorMessage() << " at " << formula.ErrorPosition();
    EXPECT_EQ(formula.StatementCount(), 1u) << text;
    return formula.Evaluate(0);
  }

  double x = 2;
  double y = 5;
  Formula formula;
};

struct Case {
  const char* text;
  double value;
};

TEST_F(FormulaLanguage, ExpectationTable) {
  const Case cases[] = {
      // Power is left-associative and below the signs.
      {"2^3^2", 64},
      {"2**3**2", 64},
      {"-2^2", 4},
      {"2^-1", 0.5},
      {"2^-1^2", 0.25},
      {"-(2)^2", 4},
      {"-x^2", 4},
      {"2*3^2", 18},
      // The remainder is fmod's: it takes the sign of the dividend.
      {"5%3", 2},
      {"-5%3", -2},
      {"5%-3", 2},
      {"7.5%2", 1.5},
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"10-4-3", 3},
      {"64/4/2", 8},
      {"2*6%4", 0},
      // Comparisons give 1 or 0, sit below + and -, and group from the left.
      {"1<>2", 1},
      {"1!=1", 0},
      {"y=5", 1},
      {"y=4", 0},
      {"y==5", 1},
      {"1+2=3", 1},
      {"1<2", 1},
      {"2<=2", 1},
      {"3>2", 1},
      {"2>=3", 0},
      {"1<2<3", 1},
      {"3>2>1", 0},
      {"2=2=2", 0},
      // The logical operators share the lowest level, also grouping from the left.
      {"1&0", 0},
      {"1&&2", 1},
      {"0|0", 0},
      {"0||3", 1},
      {"1|0&0", 0},
      {"2*3=6&1", 1},
      // Runs of signs.
      {"--2", 2},
      {"-+-2", 2},
      {"- -2^2", 4},
      {"2*-3", -6},
      {"2--3", 5},
      {"+3", 3},
      // Numbers in the "C" form.
      {".5*4", 2},
      {"1e3", 1000},
      {"1.5e-3*2", 0.003},
      {"1.e1", 10},
      {"2E+2", 200},
      {"  1 +\t2\n", 3},
      // A bracketed list has the value of its last element.
      {"1,2", 2},
      {"(1,2)+1", 3},
      {"(x, y)", 5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Value(c.text), c.value) << c.text;
}

TEST_F(FormulaLanguage, EqualsComparesAndNeverAssigns) {
  EXPECT_EQ(Value("y=5"), 1);
  y = 6;
  EXPECT_EQ(formula.Evaluate(0), 0);
  EXPECT_EQ(y, 6);  // the variable is read, not written
}

TEST_F(FormulaLanguage, ArithmeticFollowsIeee) {
  EXPECT_TRUE(std::isinf(Value("1/0")));
  EXPECT_TRUE(std::isnan(Value("0/0")));
  EXPECT_TRUE(std::isinf(Value("1e999")));
  EXPECT_EQ(Value("1e-999"), 0);
  EXPECT_TRUE(std::isnan(Value("NAN+1")));
  EXPECT_EQ(Value("NAN=NAN"), 0);
  EXPECT_EQ(Value("NAN<>NAN"), 1);
}

TEST_F(FormulaLanguage, NamesIgnoreCase) {
  EXPECT_DOUBLE_EQ(Value("PI"), Value("pi"));
  EXPECT_DOUBLE_EQ(Value("Pi"), M_PI);
  EXPECT_EQ(Value("X*Y"), 10);
  EXPECT_EQ(Value("sIn(0) + COS(0) + Abs(-1)"), 2);
  formula.BindVariable("Value", &y);
  EXPECT_EQ(Value("VALUE + value"), 10);
}

TEST_F(FormulaLanguage, NamesMayHoldDotsAndUnderscores) {
  double pressure = 3;
  ASSERT_TRUE(formula.BindVariable("cyl.1.p", &pressure));
  ASSERT_TRUE(formula.BindVariable("_a_1", &x));
  EXPECT_EQ(Value("CYL.1.P * 2 + _A_1"), 8);
  for (const char* bad : {"", "1a", ".a", "a-b", "a b", "a(", "é"}) {
    EXPECT_FALSE(formula.BindVariable(bad, &x)) << bad;
  }
}

TEST_F(FormulaLanguage, FunctionOfNoArgumentNeedsNoBrackets) {
  double counter = 0;
  const FormulaClosure next{[](void* context, const double*, int) { return ++*static_cast<double*>(context); },
                            &counter, 0, false};
  ASSERT_TRUE(formula.BindClosure("next", next));
  // Compiling evaluates once; every evaluation calls the closure once per use.
  EXPECT_EQ(Value("next"), 2);
  EXPECT_EQ(Value("next()"), 4);
  counter = 0;
  EXPECT_EQ(Value("next * 10 + next()"), 3 * 10 + 4);
  EXPECT_EQ(Value("TRUE + TRUE() + FALSE"), 2);
  EXPECT_DOUBLE_EQ(Value("PI() * 2"), 2 * M_PI);
  for (const char* text : {"RAND", "rand()"}) {
    const double r = Value(text);
    EXPECT_GE(r, 0) << text;
    EXPECT_LT(r, 1) << text;
  }
}

TEST_F(FormulaLanguage, FunctionOfOneArgumentTakesTheOperandAfterIt) {
  const Case cases[] = {
      {"sin 0", 0},       {"sqrt 16 + 1", 5}, {"sqrt 16^2", 16},  // (sqrt 16)^2
      {"abs -3^2", 9},                                            // (abs(-3))^2
      {"-abs x^2", 4},                                            // (-(abs x))^2
      {"cos sin 0", 1},                                           // cos(sin(0))
      {"sqrt(9) * 2", 6}, {"sqrt (4)^3", 8},                      // (sqrt(4))^3
      {"sqrt(1, 16)", 4},                                         // the bracket is a list: its last element
      {"exp ln x", 2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Value(c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(Value("sin x^2"), std::pow(std::sin(2.0), 2));
}

TEST_F(FormulaLanguage, NumbersIgnoreTheProcessLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  const double value = Value("1.5*2 + max(1, 0.25)");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(value, 4);
}

}  // namespace
