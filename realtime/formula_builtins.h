#pragma once
// The built-in constants and functions of the formula language (formula.h). Names are matched
// without regard to case; a constant may also be written with "()" (PI or PI()).
//
// Constants: E, PI, NAN, TRUE (1), FALSE (0).
// Functions of fixed arity: ABS ACOS ASIN ATAN COS COSH COT SIN SINH TAN CEIL FLOOR TRUNC SIGN
// EXP LN LOG10 LOG (base 10) SQRT TGAMMA FAC FACT NOT (1 argument); ATAN2(y, x), POW and POWER,
// MOD (remainder with the sign of the divisor), COMBIN and NCR, PERMUT and NPR, BITLSHIFT and
// BITRSHIFT (2 arguments); CLAMP(value, start, end), IF(condition, then, else) (3 arguments);
// RAND() (none: uniform in [0, 1)).
// Functions of 1 to 24 arguments: MIN MAX SUM AVERAGE AND OR (MIN and MAX are NaN when an
// argument is). ROUND(value[, digits]) and
// IFS(condition, value[, condition, value[, condition, value]]), which gives NaN when no
// condition holds.
// Logic follows C: a value is true when it is not 0 (NaN is true); results are 1 or 0. Domain
// errors give NaN: FAC, COMBIN and PERMUT of negative numbers or fewer items than chosen, shifts
// of a number that is not a whole number in [0, 2^48) or by more than 53 places.
//
// Functions without state except RAND (one generator per thread).
#include <string_view>

#include "realtime/formula.h"

namespace kordal::realtime {

struct FormulaBuiltin {
  std::string_view name;  // lower case
  bool is_function = false;
  double value = 0;  // a constant's value
  int min_args = 0;
  int max_args = 0;
  FormulaFunction function = nullptr;  // called with a null context and 1 to max_args arguments
  bool pure = true;                    // calls with constant arguments may be computed at compile time
};

// The built-in of this lower-case name; nullptr for none.
const FormulaBuiltin* FindFormulaBuiltin(std::string_view lower_name);

}  // namespace kordal::realtime
