/*
 * Parses numbers through strtod_l with one shared locale object and truncates doubles without an
 * undefined cast.
 */
#include "mdf3/c_number.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tarvex {

locale_t CLocale() {
  // Created on the first call and shared from then on, so callers must not free it.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c_locale;
}

double ParseCNumber(const char* text, const char** end) {
  char* stop = nullptr;
  const double value = strtod_l(text, &stop, CLocale());
  *end = stop;
  return value;
}

double ParseCNumber(std::u16string_view text) {
  // Only ASCII can belong to a number; anything else ends it.
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t c : text) {
    if (c == 0 || c > 0x7F) break;
    narrow.push_back(static_cast<char>(c));
  }
  const char* end = nullptr;
  return ParseCNumber(narrow.c_str(), &end);
}

double TruncateToInt32(double v) {
  // Both bounds are exclusive: -2147483648.5 passes and truncates to -2147483648. The negated test
  // also catches NaN, whose comparisons are false.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return -2147483648.0;
  return static_cast<double>(static_cast<std::int32_t>(v));
}

}  // namespace tarvex
