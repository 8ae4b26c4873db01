/*
 * Keeps a sorted constexpr table of names with the plain functions behind them, and finds entries
 * by binary search. The functions share one signature and make no use of the context; those of one
 * argument get it through the Unary adapter. The argument count is not checked here against
 * min_args and max_args of the table row, so the caller must keep to them. Domain errors come back
 * as NaN, not as exceptions. Apart from the random generator of each thread, nothing keeps state
 * between calls.
 */
#include "realtime/formula_builtins.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace kordal::realtime {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double Truth(bool value) { return value ? 1.0 : 0.0; }

// A function of one argument in the language's signature.
template <double (*F)(double)>
double Unary(void*, const double* a, int) {
  return F(a[0]);
}

// NaN == 0 is false, so NOT of NaN is 0, in line with NaN counting as true.
double Not(double x) { return Truth(x == 0); }
// NaN is tested first: both comparisons fail for it, and it would come out as 0.
double Sign(double x) { return std::isnan(x) ? x : x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }

// n! of the whole part of n; infinite where a double cannot hold it.
double Factorial(double n) {
  // The sign is tested before truncation, so -0.5 gives NaN although its whole part is 0; 4.9 goes
  // on as 4 and gives 24.
  if (std::isnan(n) || n < 0) return kNaN;
  const double whole = std::trunc(n);
  // 170! (about 7.26e306) is the last that fits a double. The test also keeps the loop short for
  // huge or infinite input.
  if (whole > 170) return kInfinity;
  double result = 1;
  for (double i = 2; i <= whole; ++i) result *= i;
  return result;
}

double Atan2(void*, const double* a, int) { return std::atan2(a[0], a[1]); }
double Pow(void*, const double* a, int) { return std::pow(a[0], a[1]); }

double Mod(void*, const double* a, int) {
  // fmod takes the sign of the dividend; a nonzero remainder whose sign differs from the divisor's
  // is moved by one divisor. MOD(-7, 3) goes from -1 to 2, MOD(7, -3) from 1 to -2. A zero divisor
  // gives NaN.
  const double r = std::fmod(a[0], a[1]);
  return (r != 0 && ((r < 0) != (a[1] < 0))) ? r + a[1] : r;
}

// Whole parts of the count and the number chosen; NaN when they cannot be.
bool Choice(const double* a, double& n, double& k) {
  if (std::isnan(a[0]) || std::isnan(a[1])) return false;
  n = std::trunc(a[0]);
  k = std::trunc(a[1]);
  return n >= 0 && k >= 0 && n >= k;
}

// Every factor of these products is at least 2 while it runs, so a result too large for a double
// turns infinite within about a thousand steps, however large the arguments.
double Combin(void*, const double* a, int) {
  double n, k;
  if (!Choice(a, n, k)) return kNaN;
  // Choosing k or leaving out k gives the same number, so the smaller one is used; this shortens
  // the loop and keeps n - k + i at least twice i.
  k = std::min(k, n - k);
  double result = 1;
  // Multiplying before dividing leaves a whole number after each step as long as the product is
  // exact. COMBIN(5, 3) has k = 2 and runs 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
  for (double i = 1; i <= k && std::isfinite(result); ++i) result = result * (n - k + i) / i;
  return result;
}

double Permut(void*, const double* a, int) {
  double n, k;
  if (!Choice(a, n, k)) return kNaN;
  double result = 1;
  for (double i = 0; i < k && std::isfinite(result); ++i) result *= n - i;
  return result;
}

// As the spreadsheet functions of the same name: a whole number from 0 to 2^48 - 1, shifted by
// at most 53 places; a negative shift goes the other way.
double Shift(const double* a, bool left) {
  const double n = a[0];
  const double places = std::trunc(a[1]);
  // The range tests are negated so that NaN, for which they fail, is rejected too. The limit on
  // places also keeps the conversion to int below in range.
  if (!(n >= 0 && n < 281474976710656.0) || n != std::trunc(n) || !(std::fabs(places) <= 53)) return kNaN;
  const int by = static_cast<int>(left ? places : -places);
  // Floor drops the bits shifted out to the right: BITRSHIFT(13, 2) is floor(3.25) = 3.
  return by >= 0 ? std::ldexp(n, by) : std::floor(std::ldexp(n, by));
}
double BitLShift(void*, const double* a, int) { return Shift(a, true); }
double BitRShift(void*, const double* a, int) { return Shift(a, false); }

double Clamp(void*, const double* a, int) {
  if (std::isnan(a[0]) || std::isnan(a[1]) || std::isnan(a[2])) return kNaN;
  // std::clamp needs its lower bound first; ordering the two here lets them be written either way
  // round, so CLAMP(12, 10, 1) is 10.
  return std::clamp(a[0], std::min(a[1], a[2]), std::max(a[1], a[2]));
}

// Both branches arrive already computed; IF only picks one and does not keep the other from being
// evaluated.
double If(void*, const double* a, int) { return a[0] != 0 ? a[1] : a[2]; }

double Ifs(void*, const double* a, int count) {
  for (int i = 0; i < count; i += 2) {
    // A last condition without a value gives NaN when it holds: IFS(0, 5, 1) reaches i = 2 with
    // count 3.
    if (a[i] != 0) return i + 1 < count ? a[i + 1] : kNaN;
  }
  return kNaN;
}

// Half away from zero; digits below 0 round to the left of the decimal point.
double Round(void*, const double* a, int count) {
  const double x = a[0];
  const double digits = count > 1 ? std::trunc(a[1]) : 0;
  if (std::isnan(digits) || !std::isfinite(x)) return std::isnan(digits) ? kNaN : x;
  if (digits > 15) return x;  // finer than a double resolves
  // Negative digits divide by the scale instead of multiplying by a fraction such as 0.01, which a
  // double cannot hold exactly: ROUND(1234, -2) is round(12.34) * 100 = 1200.
  const double scale = std::pow(10.0, std::fabs(digits));
  if (digits >= 0) {
    const double scaled = x * scale;
    // If scaling overflows, x is so large that it has no fraction left to round.
    return std::isfinite(scaled) ? std::round(scaled) / scale : x;
  }
  // An infinite scale would give 0 * infinity, which is NaN; 0.0 * x gives zero with the sign of
  // x.
  return std::isfinite(scale) ? std::round(x / scale) * scale : 0.0 * x;
}

double Sum(void*, const double* a, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += a[i];
  return sum;
}

double Average(void* context, const double* a, int count) { return Sum(context, a, count) / count; }

bool AnyNaN(const double* a, int count) {
  return std::any_of(a, a + count, [](double v) { return std::isnan(v); });
}

// Comparisons with NaN are false, so min_element's answer would depend on where it stands.
// Dereferencing needs at least one argument, which the table demands.
double Min(void*, const double* a, int count) { return AnyNaN(a, count) ? kNaN : *std::min_element(a, a + count); }
double Max(void*, const double* a, int count) { return AnyNaN(a, count) ? kNaN : *std::max_element(a, a + count); }

double And(void*, const double* a, int count) {
  return Truth(std::all_of(a, a + count, [](double v) { return v != 0; }));
}

double Or(void*, const double* a, int count) {
  return Truth(std::any_of(a, a + count, [](double v) { return v != 0; }));
}

double Rand(void*, const double*, int) {
  // Seeded once per thread at its first call, so threads need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

constexpr int kMany = Formula::kMaxArguments;

constexpr FormulaBuiltin Constant(std::string_view name, double value) {
  return {name, false, value, 0, 0, nullptr, true};
}
// RAND passes pure = false, because computing it at compile time would freeze one drawn number
// into the statement.
constexpr FormulaBuiltin Function(std::string_view name, int min_args, int max_args, FormulaFunction f,
                                  bool pure = true) {
  return {name, true, 0, min_args, max_args, f, pure};
}

// Sorted by name for the binary search below.
constexpr FormulaBuiltin kBuiltins[] = {
    Function("abs", 1, 1, Unary<+[](double x) { return std::fabs(x); }>),
    Function("acos", 1, 1, Unary<+[](double x) { return std::acos(x); }>),
    Function("and", 1, kMany, And),
    Function("asin", 1, 1, Unary<+[](double x) { return std::asin(x); }>),
    Function("atan", 1, 1, Unary<+[](double x) { return std::atan(x); }>),
    Function("atan2", 2, 2, Atan2),
    Function("average", 1, kMany, Average),
    Function("bitlshift", 2, 2, BitLShift),
    Function("bitrshift", 2, 2, BitRShift),
    Function("ceil", 1, 1, Unary<+[](double x) { return std::ceil(x); }>),
    Function("clamp", 3, 3, Clamp),
    Function("combin", 2, 2, Combin),
    Function("cos", 1, 1, Unary<+[](double x) { return std::cos(x); }>),
    Function("cosh", 1, 1, Unary<+[](double x) { return std::cosh(x); }>),
    Function("cot", 1, 1, Unary<+[](double x) { return 1.0 / std::tan(x); }>),
    Constant("e", std::numbers::e),
    Function("exp", 1, 1, Unary<+[](double x) { return std::exp(x); }>),
    Function("fac", 1, 1, Unary<Factorial>),
    Function("fact", 1, 1, Unary<Factorial>),
    Constant("false", 0),
    Function("floor", 1, 1, Unary<+[](double x) { return std::floor(x); }>),
    Function("if", 3, 3, If),
    Function("ifs", 2, 6, Ifs),
    Function("ln", 1, 1, Unary<+[](double x) { return std::log(x); }>),
    Function("log", 1, 1, Unary<+[](double x) { return std::log10(x); }>),
    Function("log10", 1, 1, Unary<+[](double x) { return std::log10(x); }>),
    Function("max", 1, kMany, Max),
    Function("min", 1, kMany, Min),
    Function("mod", 2, 2, Mod),
    Constant("nan", kNaN),
    Function("ncr", 2, 2, Combin),
    Function("not", 1, 1, Unary<Not>),
    Function("npr", 2, 2, Permut),
    Function("or", 1, kMany, Or),
    Function("permut", 2, 2, Permut),
    Constant("pi", std::numbers::pi),
    Function("pow", 2, 2, Pow),
    Function("power", 2, 2, Pow),
    Function("rand", 0, 0, Rand, false),
    Function("round", 1, 2, Round),
    Function("sign", 1, 1, Unary<Sign>),
    Function("sin", 1, 1, Unary<+[](double x) { return std::sin(x); }>),
    Function("sinh", 1, 1, Unary<+[](double x) { return std::sinh(x); }>),
    Function("sqrt", 1, 1, Unary<+[](double x) { return std::sqrt(x); }>),
    Function("sum", 1, kMany, Sum),
    Function("tan", 1, 1, Unary<+[](double x) { return std::tan(x); }>),
    Function("tgamma", 1, 1, Unary<+[](double x) { return std::tgamma(x); }>),
    Constant("true", 1),
    Function("trunc", 1, 1, Unary<+[](double x) { return std::trunc(x); }>),
};

}  // namespace

const FormulaBuiltin* FindFormulaBuiltin(std::string_view lower_name) {
  const auto it = std::lower_bound(std::begin(kBuiltins), std::end(kBuiltins), lower_name,
                                   [](const FormulaBuiltin& b, std::string_view name) { return b.name < name; });
  // lower_bound stops at the first name not below the one sought, so equality must still be
  // tested: "fab" lands on "fac" and gives nullptr. The pointer leads into the static table and
  // stays valid for the whole run.
  return it != std::end(kBuiltins) && it->name == lower_name ? it : nullptr;
}

}  // namespace kordal::realtime
