#pragma once
// The one reading of a number written in the text of a file the program reads (a CAN log's
// fields, a CAS header's values, an I-File key's slot): the whole token is the number, in the
// C locale, or there is none. A number the type cannot hold is none as well, never the wrapped
// or clipped value the C conversions give ("%u" reads 4294967298 as 2, "%2u" reads 123 as 12),
// and so is a token with anything after its digits. Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kordal::util {

// The whole token as a decimal (`base` 10) or hexadecimal (`base` 16, without "0x") whole
// number of type T: digits only, a leading "-" for a signed T; nothing for an empty token, any
// other character, or a value outside T's range.
template <typename T>
std::optional<T> WholeTokenNumber(std::string_view token, int base = 10);

// The whole token as a finite decimal number ("1.5", "-2e3"); nothing for "inf", "nan", a
// hexadecimal form, any character after the number, or a value a T cannot hold.
template <typename T>
std::optional<T> DecimalTokenNumber(std::string_view token);

// The token without the blanks and tabs around it.
std::string_view TrimmedToken(std::string_view text);

}  // namespace kordal::util
