/*
 * Runs formula strings through the evaluator and checks two things for each: the number it writes
 * and the code it returns. Code 0 means a value was computed, 7 a syntax error and 8 a division by
 * zero; with 7 or 8 the result must be 0. Most tests go through one small wrapper that supplies X
 * and hands back both outputs. The rest cover the separate whole-text check, the parser's stack
 * limit, independence from the C locale and use from several threads.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "mdf3/c_number.h"
#include "mdf3/text_formula.h"

using tarvex::EvaluateTextFormula;

namespace {

struct FormulaCase {
  std::string text;
  double x;
  double expected;
};

// The result starts at -1, so a failing evaluation that left it unwritten would not pass for the 0
// the error tests expect.
double Eval(const std::string& text, double x = 0, int* code = nullptr) {
  double result = -1;
  const int c = EvaluateTextFormula(text.c_str(), &result, x);
  if (code) *code = c;
  return result;
}

}  // namespace

// Fixes precedence and angle notation. Powers group from the left, so 2^3^2 is 8^2 = 64, and a
// leading minus binds tighter than a power, so -2^2 is 4. Degrees, minutes and seconds add up: 30
// + 15/60 + 36/3600 = 30.26. ROUND adds a half and drops the fraction, so -2.5 gives -2.
TEST(Mdf3TextFormula, ValuesOfValidFormulas) {
  // Kept as its own string because a hex escape takes in every hex digit after it: written in one
  // literal, the digits of 15 would become part of the escape.
  const std::string degree = "\xF8";
  const std::vector<FormulaCase> cases = {
      {"2*X+1", 3, 7},
      {"2 * X + 1", 3, 7},
      {"2*x+1", 3, 7},
      {"SIN(90)", 0, 1},
      {"ACOS(0)", 0, 90},
      {"ATAN(1)", 0, 45},
      {"30" + degree + "15'", 0, 30.25},
      {"30" + degree + "15'36\"", 0, 30.26},
      {"30" + degree, 0, 30},
      {"90'", 0, 1.5},
      {"3600\"", 0, 1},
      {"15'36\"", 0, 0.26},
      {"30~", 0, 30},
      {"3600''", 0, 1},
      {"-2" + degree, 0, -2},
      {"2^3^2", 0, 64},
      {"-2^2", 0, 4},
      {"2^-2", 0, 0.25},
      {"2 + 3 * 4", 0, 14},
      {"7 % 4 * 2", 0, 6},
      {"10-4-3", 0, 3},
      {"16/4/2", 0, 2},
      {"+5", 0, 5},
      {"--5", 0, 5},
      {"(1+2)*3", 0, 9},
      {"2*(X-1)", 4, 6},
      {"ROUND(-2.5)", 0, -2},
      {"ROUND(-2.7)", 0, -2},
      {"ROUND(2.5)", 0, 3},
      {"TRUNC(-2.7)", 0, -2},
      {"ROUND(3e9)", 0, -2147483648.0},
      {"TRUNC(-3e9)", 0, -2147483648.0},
      {"1e3", 0, 1000},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"ABS(-3)", 0, 3},
      {"SQR(3)", 0, 9},
      {"SQRT(16)", 0, 4},
      {"POW10(2)", 0, 100},
      {"LOG10(1000)", 0, 3},
      {"EXP(0)", 0, 1},
      {"LOG(E)", 0, 1},
      {"PI", 0, 3.141592653589793},
      {"TAN(45)", 0, 1},
      {"2*X\xB0 and anything", 5, 10},
      {"2*X\xE4+100", 5, 10},
  };
  for (const FormulaCase& c : cases) {
    int code = -1;
    const double value = Eval(c.text, c.x, &code);
    EXPECT_EQ(code, 0) << c.text;
    // The tolerance is relative for large values and absolute below 1: 1e-12 for 0.25, but about
    // 0.002 for -2147483648.
    EXPECT_NEAR(value, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.text;
  }
}

TEST(Mdf3TextFormula, CosineInDegreesToDoublePrecision) { EXPECT_DOUBLE_EQ(Eval("COS(60)"), 0.5); }

TEST(Mdf3TextFormula, SyntaxErrorsGiveSevenAndZero) {
  const std::string degree = "\xF8";
  // Function names must be in capitals here, though x may be lower case. After degrees, a further
  // number needs its minute mark, and seconds cannot follow degrees directly.
  for (const std::string& text : std::vector<std::string>{
           "", "   ", "2 3", "ABS 3", "(1", "1)", "FOO(1)", "1#2", "sin(90)", "2E", "2*", "*2", "30" + degree + "15",
           "30" + degree + "15\"", "30" + degree + "(15)'", "15'36", "15'36'", "X Y", std::string(90, 'A')}) {
    int code = -1;
    EXPECT_EQ(Eval(text, 1, &code), 0) << text;
    EXPECT_EQ(code, 7) << text;
  }
}

TEST(Mdf3TextFormula, DivisionByZeroGivesEight) {
  // A negative zero divisor counts as zero, and the error outlasts the multiplication that follows
  // it in X/0*2.
  for (const std::string text : {"1/0", "1/(X-X)", "1/-0", "X/0*2"}) {
    int code = -1;
    EXPECT_EQ(Eval(text, 2.5, &code), 0) << text;
    EXPECT_EQ(code, 8) << text;
  }
}

// The check reads the whole text, past a division by zero at every X, so that a syntax error
// behind one is seen. A divisor that is zero and does not depend on X leaves no value for any X.
TEST(Mdf3TextFormula, TheCheckReadsTheWholeTextForEveryX) {
  using tarvex::FormulaCheck;
  const FormulaCheck computes = FormulaCheck::kComputes, unparsed = FormulaCheck::kDoesNotParse,
                     no_value = FormulaCheck::kDividesByZeroForEveryX;
  // X/(X-X) computes because its divisor mentions X, even though it is zero throughout. SIN(PI) is
  // not exactly zero in degrees or in radians, while SIN(0) is zero in both. A syntax error
  // outranks a zero divisor, as in 1/0+.
  const std::vector<std::pair<std::string, FormulaCheck>> cases = {
      {"X*2", computes},       {"X/(X-X)", computes}, {"X/(X-1)/(X-2)", computes}, {"1/X", computes},
      {"X/SIN(PI)", computes}, {"X%X", computes},     {"1/0", no_value},           {"X/0*2", no_value},
      {"X+1/(2-2)", no_value}, {"-X/-0", no_value},   {"X/SIN(0)", no_value},      {"X/0~", no_value},
      {"2*(X", unparsed},      {"1/0+", unparsed},    {"X/(X-X)*(", unparsed},     {"1/0*speed", unparsed},
      {"X/(X-X) 2", unparsed}, {"5%0", no_value},     {"X%(1-1)", no_value},
  };
  for (const auto& [text, check] : cases) {
    EXPECT_EQ(tarvex::CheckTextFormula(text.c_str(), tarvex::FormulaAngles::kDegrees), check) << text;
    EXPECT_EQ(tarvex::CheckTextFormula(text.c_str(), tarvex::FormulaAngles::kRadians), check) << text;
  }
}

// Evaluation lets % by zero through as NaN with code 0, while the whole-text check reports the
// same 5%0 as having no value.
TEST(Mdf3TextFormula, ModuloByZeroIsNanWithoutError) {
  int code = -1;
  EXPECT_TRUE(std::isnan(Eval("5%0", 0, &code)));
  EXPECT_EQ(code, 0);
}

TEST(Mdf3TextFormula, MathDomainErrorsAreNotErrors) {
  int code = -1;
  EXPECT_TRUE(std::isnan(Eval("SQRT(-1)", 0, &code)));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::isinf(Eval("LOG(0)", 0, &code)));
  EXPECT_EQ(code, 0);
}

TEST(Mdf3TextFormula, StackLimitOfTenThousandEntries) {
  // Each open parenthesis holds one stack entry until it closes.
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  int code = -1;
  EXPECT_EQ(Eval(nested(9000), 0, &code), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Eval(nested(10000), 0, &code), 0);
  EXPECT_EQ(code, 7);
  std::string minus(20000, '-');
  // An even number of minus signs would give 1 if they were all applied, so 0 with code 7 shows
  // that pending signs use up the stack too.
  EXPECT_EQ(Eval(minus + "1", 0, &code), 0);
  EXPECT_EQ(code, 7);
}

namespace {
// Builds a locale whose decimal point is a comma into a temporary folder, so the test does not
// depend on the locales installed; false when localedef is not there.
bool UseCommaLocale(const std::string& folder) {
  const std::string definition = folder + "/comma.def";
  std::FILE* f = std::fopen(definition.c_str(), "w");
  if (!f) return false;
  std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", f);
  std::fclose(f);
  const std::string command = "localedef -c -i " + definition + " -f UTF-8 " + folder + "/comma.UTF-8 >/dev/null 2>&1";
  // A negative status means only that no shell could be started. If localedef itself fails, the
  // setlocale call below returns null and reports it.
  if (std::system(command.c_str()) < 0) return false;
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
}
}  // namespace

TEST(Mdf3TextFormula, NumbersIgnoreTheUserLocale) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/mdf3_locale_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const bool comma = UseCommaLocale(folder);
  const double formula = Eval("1.5*X", 2);
  const double constant = Eval("2.25");
  const double wide = tarvex::ParseCNumber(u"-0.125");
  // All values are read before this point, while the comma is active. Locale, variable and folder
  // are restored before any assertion, because a failing ASSERT leaves the test at once and would
  // pass the comma on to later tests.
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  std::system(("rm -rf " + std::string(folder)).c_str());
  ASSERT_TRUE(comma) << "no locale with a decimal comma: scripts/setup builds de_DE.UTF-8";
  EXPECT_EQ(formula, 3);
  EXPECT_EQ(constant, 2.25);
  EXPECT_EQ(wide, -0.125);
}

TEST(Mdf3TextFormula, EvaluatesOnSeveralThreadsAtOnce) {
  // Each thread gets a different X and formula; shared state would mix their results.
  std::vector<std::thread> threads;
  // One counter per thread, sized up front, so no two threads write the same element. They are
  // read only after the joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      // For t = 2 this is X*4 inside 101 parentheses, plus 1, so i = 3 must give exactly 13.
      const std::string text =
          "(" + std::string(t * 50, '(') + "X*" + std::to_string(t + 2) + std::string(t * 50, ')') + ")+1";
      for (int i = 0; i < 20000; ++i) {
        double r = 0;
        if (EvaluateTextFormula(text.c_str(), &r, i) != 0 || r != i * (t + 2) + 1) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}
