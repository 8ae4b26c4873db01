// Built-in constants and functions. Transcendental values are Python's math module's
// (python3 -c "import math; print(repr(math.acos(0.3)))" and so on); the rest are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "realtime/formula.h"
#include "realtime/formula_builtins.h"

namespace {

using kordal::realtime::FindFormulaBuiltin;
using kordal::realtime::Formula;

double Value(const std::string& text) {
  Formula formula;
  EXPECT_TRUE(formula.Compile(text)) << text << ": " << formula.ErrorMessage() << " at " << formula.ErrorPosition();
  return formula.Evaluate(0);
}

struct Case {
  const char* text;
  double value;
};

void ExpectClose(const Case& c) {
  const double v = Value(c.text);
  EXPECT_NEAR(v, c.value, 1e-14 * std::max(1.0, std::fabs(c.value))) << c.text;
}

TEST(FormulaBuiltins, TranscendentalAgainstPython) {
  const Case cases[] = {
      {"ACOS(0.3)", 1.2661036727794992},
      {"ASIN(0.3)", 0.3046926540153975},
      {"ATAN(2)", 1.1071487177940904},
      {"ATAN2(1, -1)", 2.356194490192345},
      {"COS(1.2)", 0.3623577544766736},
      {"COSH(1.2)", 1.8106555673243747},
      {"COT(0.7)", 1.1872418321266793},
      {"SIN(1.2)", 0.9320390859672263},
      {"SINH(1.2)", 1.5094613554121725},
      {"TAN(1.2)", 2.5721516221263188},
      {"EXP(1.5)", 4.4816890703380645},
      {"LN(10)", 2.302585092994046},
      {"LOG10(2)", 0.3010299956639812},
      {"LOG(2)", 0.3010299956639812},
      {"SQRT(2)", 1.4142135623730951},
      {"TGAMMA(4.5)", 11.631728396567446},
      {"POW(2, 0.5)", 1.4142135623730951},
      {"POWER(2, 0.5)", 1.4142135623730951},
      {"E", 2.718281828459045},
      {"PI", 3.141592653589793},
      // math.factorial, math.comb, math.perm
      {"FAC(20)", 2432902008176640000.0},
      {"FACT(25)", 1.5511210043330986e+25},
      {"FAC(170)", 7.257415615307999e+306},
      {"COMBIN(52, 5)", 2598960},
      {"NCR(60, 30)", 1.1826458156486142e+17},
      {"PERMUT(10, 3)", 720},
      {"NPR(10, 3)", 720},
  };
  for (const Case& c : cases) ExpectClose(c);
}

TEST(FormulaBuiltins, ExactValues) {
  const Case cases[] = {
      {"ABS(-2.5)", 2.5},
      {"CEIL(-3.2)", -3},
      {"CEIL(3.2)", 4},
      {"FLOOR(-3.2)", -4},
      {"FLOOR(3.2)", 3},
      {"TRUNC(-3.7)", -3},
      {"TRUNC(3.7)", 3},
      {"SIGN(-0.1)", -1},
      {"SIGN(0)", 0},
      {"SIGN(7)", 1},
      {"FAC(0)", 1},
      {"FAC(4.9)", 24},
      {"MOD(-5, 3)", 1},
      {"MOD(5, -3)", -1},
      {"MOD(6, 3)", 0},
      {"COMBIN(5, 0)", 1},
      {"COMBIN(5.9, 2.2)", 10},
      {"CLAMP(5, 0, 3)", 3},
      {"CLAMP(-1, 3, 0)", 0},
      {"CLAMP(2, 0, 3)", 2},
      {"BITLSHIFT(4, 2)", 16},
      {"BITLSHIFT(4, -1)", 2},
      {"BITRSHIFT(13, 2)", 3},
      {"BITRSHIFT(13, -2)", 52},
      {"ROUND(1.5)", 2},
      {"ROUND(-11.6)", -12},
      {"ROUND(-11.6, 0)", -12},
      {"ROUND(1.55, 1)", 1.6},
      {"ROUND(3.1415, 3)", 3.142},
      {"ROUND(-50.55, -2)", -100},
      {"ROUND(2.5)", 3},
      {"ROUND(-2.5)", -3},
      {"MIN(3, 1, 2)", 1},
      {"MAX(3, 1, 2)", 3},
      {"MIN(4)", 4},
      {"SUM(1, 2, 3.5)", 6.5},
      {"AVERAGE(1, 2, 6)", 3},
      {"AND(1, 2, -1)", 1},
      {"AND(1, 0)", 0},
      {"OR(0, 0)", 0},
      {"OR(0, 0.5)", 1},
      {"NOT(0)", 1},
      {"NOT(3)", 0},
      {"IF(1, 2, 3)", 2},
      {"IF(0, 2, 3)", 3},
      {"IFS(0, 1, 1, 2)", 2},
      {"IFS(1, 1, 1, 2)", 1},
      {"IFS(0, 1, 0, 2, 5, 3)", 3},
      {"TRUE", 1},
      {"FALSE", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Value(c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(Value("SUM(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)"), 24);
}

TEST(FormulaBuiltins, DomainErrorsAreNaN) {
  for (const char* text :
       {"FAC(-1)", "COMBIN(3, 5)", "COMBIN(-1, 0)", "PERMUT(2, 3)", "BITLSHIFT(1.5, 1)", "BITLSHIFT(-1, 1)",
        "BITLSHIFT(1, 54)", "BITRSHIFT(281474976710656, 1)", "SQRT(-1)", "MOD(1, 0)", "IFS(0, 1)", "IFS(0, 1, 1)",
        "MIN(1, NAN)", "MAX(NAN, 1)", "ROUND(1, NAN)", "CLAMP(NAN, 0, 1)", "SIGN(NAN)"}) {
    EXPECT_TRUE(std::isnan(Value(text))) << text;
  }
  EXPECT_TRUE(std::isinf(Value("FAC(171)")));
  EXPECT_TRUE(std::isinf(Value("COMBIN(1e9, 5e8)")));  // stops once the product overflows
  EXPECT_TRUE(std::isinf(Value("PERMUT(1e300, 1e299)")));
  EXPECT_EQ(Value("ROUND(1e300, 20)"), 1e300);
}

TEST(FormulaBuiltins, LogicTreatsNaNAsTrue) {
  EXPECT_EQ(Value("NOT(NAN)"), 0);
  EXPECT_EQ(Value("IF(NAN, 1, 2)"), 1);
  EXPECT_EQ(Value("NAN & 1"), 1);
}

TEST(FormulaBuiltins, EveryListedNameIsFound) {
  for (const char* name :
       {"abs",   "acos",   "and",  "asin", "atan",   "atan2", "average", "bitlshift", "bitrshift", "ceil",
        "clamp", "combin", "cos",  "cosh", "cot",    "e",     "exp",     "fac",       "fact",      "false",
        "floor", "if",     "ifs",  "ln",   "log",    "log10", "max",     "min",       "mod",       "nan",
        "ncr",   "not",    "npr",  "or",   "permut", "pi",    "pow",     "power",     "rand",      "round",
        "sign",  "sin",    "sinh", "sqrt", "sum",    "tan",   "tgamma",  "true",      "trunc"}) {
    EXPECT_NE(FindFormulaBuiltin(name), nullptr) << name;
  }
  EXPECT_EQ(FindFormulaBuiltin("SIN"), nullptr);  // the table holds lower-case names
  EXPECT_EQ(FindFormulaBuiltin("tanh"), nullptr);
}

TEST(FormulaBuiltins, ArgumentCountsAreChecked) {
  Formula formula;
  const struct {
    const char* text;
    std::int64_t position;
  } cases[] = {
      {"atan2(1)", 7}, {"if(1,2,3,4)", 8},         {"sum()", 4}, {"round(1,2,3)", 9},
      {"ifs(1)", 5},   {"ifs(1,2,3,4,5,6,7)", 15}, {"max 3", 4},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(formula.Compile(c.text)) << c.text;
    EXPECT_EQ(formula.ErrorPosition(), c.position) << c.text << ": " << formula.ErrorMessage();
  }
  std::string many = "sum(1";
  for (int i = 1; i < Formula::kMaxArguments; ++i) many += ",1";
  EXPECT_TRUE(formula.Compile(many + ")"));
  EXPECT_FALSE(formula.Compile(many + ",1)"));
  EXPECT_EQ(formula.ErrorMessage(), "too many arguments");
}

}  // namespace
