#pragma once
// Numbers in files and formulas are always read in the "C" locale, whatever the user's locale.

#include <locale.h>

#include <string_view>

namespace tarvex {

// The "C" locale, for reading and formatting numbers whatever the user's locale.
locale_t CLocale();

// strtod in the "C" locale: hex, exponents and "5." as strtod takes them; *end is set behind
// the accepted text (to text itself when nothing is a number).
double ParseCNumber(const char* text, const char** end);

// The leading number of a wide text (leading white space skipped), 0 when it starts with none.
double ParseCNumber(std::u16string_view text);

// v truncated toward zero to a 32-bit integer; outside its range (and for NaN) the result is
// the integer-indefinite value -2147483648 that the x86 conversion gives, without undefined
// behaviour.
double TruncateToInt32(double v);

}  // namespace tarvex
