// The program's names: variables read through their address, closures that receive the
// calculation's context in each shape a calculated channel binds (no argument, fixed arguments,
// variadic with NaN for what is left out), and the resolver for names nobody bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "realtime/formula.h"

namespace {

using kordal::realtime::Formula;
using kordal::realtime::FormulaBinding;
using kordal::realtime::FormulaClosure;

// Stands in for a calculated channel: the values its closures read and a record of their calls.
struct FakeCalculation {
  double abscissa = 0;
  double ordinate = 0;
  unsigned sample = 0;
  std::vector<double> trace;
  std::vector<std::vector<double>> calls;  // the arguments of every call of Record
};

FakeCalculation& Of(void* context) { return *static_cast<FakeCalculation*>(context); }

// dTheta-like: no argument, reads the context.
double Step(void* context, const double*, int) {
  const FakeCalculation& c = Of(context);
  return c.sample == 0 ? 0 : c.trace[c.sample] - c.trace[c.sample - 1];
}

// Integrate-like: two arguments, both always given.
double SumFrom(void* context, const double* a, int count) {
  const FakeCalculation& c = Of(context);
  EXPECT_EQ(count, 2);
  double sum = 0;
  for (auto i = static_cast<unsigned>(a[0]); i <= c.sample && i < c.trace.size(); ++i) sum += c.trace[i];
  return sum * a[1];
}

// Smooth- and butter-like: variadic; records what arrives.
double Record(void* context, const double* a, int count) {
  Of(context).calls.emplace_back(a, a + count);
  return count > 0 && !std::isnan(a[0]) ? a[0] : 0;
}

// deg2rad-like: a plain function of one argument without a context.
double Radians(void*, const double* a, int) { return a[0] * M_PI / 180; }

class FormulaBoundNames : public ::testing::Test {
 protected:
  FormulaBoundNames() {
    calc.trace = {1, 2, 4, 8, 16};
    EXPECT_TRUE(formula.BindVariable("x", &calc.abscissa));
    EXPECT_TRUE(formula.BindVariable("y", &calc.ordinate));
    EXPECT_TRUE(formula.BindClosure("dStep", {Step, &calc, 0, false}));
    EXPECT_TRUE(formula.BindClosure("SumFrom", {SumFrom, &calc, 2, false}));
    EXPECT_TRUE(formula.BindClosure("Smooth", {Record, &calc, 1, true}));
    EXPECT_TRUE(formula.BindClosure("butter", {Record, &calc, 4, true}));
    EXPECT_TRUE(formula.BindClosure("deg2rad", {Radians, nullptr, 1, false}));
  }

  bool Compile(const std::string& text) {
    const bool ok = formula.Compile(text);
    EXPECT_TRUE(ok) << text << ": " << formula.ErrorMessage() << " at " << formula.ErrorPosition();
    return ok;
  }

  FakeCalculation calc;
  Formula formula;
};

TEST_F(FormulaBoundNames, VariablesAreReadAtEachEvaluation) {
  ASSERT_TRUE(Compile("2*y + x"));
  std::vector<double> out(calc.trace.size());
  formula.EvaluateEach(0, out.size(), out.data(), [&](std::size_t i) {
    calc.abscissa = static_cast<double>(i);
    calc.ordinate = calc.trace[i];
  });
  EXPECT_EQ(out, (std::vector<double>{2, 5, 10, 19, 36}));
}

TEST_F(FormulaBoundNames, ClosuresReceiveTheirContext) {
  ASSERT_TRUE(Compile("dStep + SumFrom(1, 10)"));
  std::vector<double> out(calc.trace.size());
  formula.EvaluateEach(0, out.size(), out.data(), [&](std::size_t i) { calc.sample = static_cast<unsigned>(i); });
  // dStep: 0, 1, 2, 4, 8; SumFrom(1, 10): 10 x (0, 2, 6, 14, 30)
  EXPECT_EQ(out, (std::vector<double>{0, 21, 62, 144, 308}));
  ASSERT_TRUE(Compile("deg2rad 180 + DEG2RAD(90)"));
  EXPECT_DOUBLE_EQ(formula.Evaluate(0), 1.5 * M_PI);
}

TEST_F(FormulaBoundNames, OmittedTrailingArgumentsArriveAsNaN) {
  constexpr double kOmitted = NAN;
  const struct {
    const char* text;
    std::vector<double> received;
  } cases[] = {
      {"Smooth()", {kOmitted}},
      {"Smooth(3)", {3}},
      {"Smooth 3", {3}},
      {"butter()", {kOmitted, kOmitted, kOmitted, kOmitted}},
      {"butter(1)", {1, kOmitted, kOmitted, kOmitted}},
      {"butter(1, 2, 3)", {1, 2, 3, kOmitted}},
      {"butter(1,2,3,4)", {1, 2, 3, 4}},
      // Alone, with no operand after it, every argument is left out.
      {"Smooth", {kOmitted}},
      {"Smooth * 2", {kOmitted}},
      {"butter", {kOmitted, kOmitted, kOmitted, kOmitted}},
  };
  for (const auto& c : cases) {
    calc.calls.clear();
    ASSERT_TRUE(Compile(c.text));
    ASSERT_EQ(calc.calls.size(), 1u) << c.text;  // the compile's evaluation
    const std::vector<double>& args = calc.calls[0];
    ASSERT_EQ(args.size(), c.received.size()) << c.text;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (std::isnan(c.received[i])) {
        EXPECT_TRUE(std::isnan(args[i])) << c.text << " argument " << i;
      } else {
        EXPECT_EQ(args[i], c.received[i]) << c.text << " argument " << i;
      }
    }
  }
  EXPECT_EQ(formula.Compile("Smooth(1, 2)"), false);
  EXPECT_EQ(formula.ErrorPosition(), 8);
  EXPECT_EQ(formula.Compile("SumFrom(1)"), false);  // not variadic: both arguments are needed
  EXPECT_EQ(formula.ErrorPosition(), 9);
}

TEST_F(FormulaBoundNames, BindingRejectsWhatCannotBeCalled) {
  EXPECT_FALSE(formula.BindVariable("v", nullptr));
  EXPECT_FALSE(formula.BindClosure("f", {nullptr, nullptr, 0, false}));
  EXPECT_FALSE(formula.BindClosure("f", {Record, nullptr, -1, false}));
  EXPECT_FALSE(formula.BindClosure("f", {Record, nullptr, Formula::kMaxArguments + 1, false}));
  EXPECT_TRUE(formula.BindClosure("f", {Record, &calc, Formula::kMaxArguments, true}));
}

TEST_F(FormulaBoundNames, CompiledStatementsKeepWhatTheyUsed) {
  double other = 7;
  calc.ordinate = 3;
  ASSERT_TRUE(Compile("y"));
  formula.BindVariable("Y", &other);  // rebinds y: the compiled statement still reads the old one
  EXPECT_EQ(formula.Evaluate(0), 3);
  ASSERT_TRUE(Compile("y"));
  EXPECT_EQ(formula.Evaluate(0), 7);
  formula.ClearNames();
  EXPECT_EQ(formula.Evaluate(0), 7);
  EXPECT_FALSE(formula.Compile("y"));
  EXPECT_EQ(formula.ErrorMessage(), "unknown name");
  EXPECT_TRUE(formula.Compile("sin(0)"));  // built-ins stay
}

TEST_F(FormulaBoundNames, BoundNamesHideBuiltIns) {
  ASSERT_TRUE(formula.BindConstant("pi", 3));
  ASSERT_TRUE(Compile("PI * 2"));
  EXPECT_EQ(formula.Evaluate(0), 6);
}

class FormulaResolving : public FormulaBoundNames {
 protected:
  FormulaResolving() {
    formula.SetResolver([this](std::string_view name) {
      asked.emplace_back(name);
      if (name == "PCYL.2") return FormulaBinding::Closure({Step, &calc, 0, false});
      if (name == "pcyl.2") return FormulaBinding::Constant(100);  // another name: spelling is kept
      if (name == "Speed") return FormulaBinding::Variable(&speed);
      if (name == "Gap") return FormulaBinding::Constant(NAN);
      if (name == "Far") return FormulaBinding::Constant(INFINITY);
      return FormulaBinding::Unknown();
    });
  }
  double speed = 2000;
  std::vector<std::string> asked;
};

TEST_F(FormulaResolving, AskedAtEveryCompileForUnknownNamesOnly) {
  ASSERT_TRUE(Compile("y + PCYL.2 * 2 + PCYL.2 + sin(x)"));
  EXPECT_EQ(asked, (std::vector<std::string>{"PCYL.2"}));  // once per spelling; bound and built-in names never
  ASSERT_TRUE(Compile("PCYL.2"));
  EXPECT_EQ(asked.size(), 2u);  // a new compile asks again
  ASSERT_TRUE(Compile("Speed / 60; pcyl.2 + Speed"));
  EXPECT_EQ(asked, (std::vector<std::string>{"PCYL.2", "PCYL.2", "Speed", "pcyl.2", "Speed"}));  // per statement
  EXPECT_EQ(formula.Evaluate(1), 2100);
  speed = 3000;  // a variable the resolver bound follows its address
  EXPECT_EQ(formula.Evaluate(0), 50);
}

TEST_F(FormulaResolving, ResolvedNamesAreNotKept) {
  ASSERT_TRUE(Compile("Speed"));
  formula.SetResolver({});
  EXPECT_FALSE(formula.Compile("Speed"));
  EXPECT_EQ(formula.ErrorPosition(), 0);
  EXPECT_EQ(formula.ErrorMessage(), "unknown name");
}

TEST_F(FormulaResolving, ResolvedClosureFollowsTheContext) {
  ASSERT_TRUE(Compile("PCYL.2 + 0.5"));
  std::vector<double> out(3);
  formula.EvaluateEach(0, out.size(), out.data(), [&](std::size_t i) { calc.sample = static_cast<unsigned>(i); });
  EXPECT_EQ(out, (std::vector<double>{0.5, 1.5, 2.5}));
}

TEST_F(FormulaResolving, UnresolvedNameFailsAtItsPosition) {
  for (const char* name : {"Gap", "Far", "Nobody"}) {
    const std::string text = "x + 2 * " + std::string(name);
    EXPECT_FALSE(formula.Compile(text)) << text;
    EXPECT_EQ(formula.ErrorPosition(), 8) << text;
  }
}

}  // namespace
