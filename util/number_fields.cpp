#include "util/number_fields.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace kordal::util {

namespace {

std::string Translated(const TranslateText& translate, const char* text) { return translate ? translate(text) : text; }

// The text with each "%s" replaced by the next part.
std::string Filled(std::string text, std::initializer_list<std::string> parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, part);
    at += part.size();
  }
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks around it.
std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

char DecimalPoint() {
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && point[0] != '\0' ? point[0] : '.';
}

// The text in the locale's decimal form when it holds one separator of the other kind.
std::optional<std::string> InLocaleForm(const std::string& text) {
  const char own = DecimalPoint();
  const char other = own == ',' ? '.' : ',';
  if (std::count(text.begin(), text.end(), other) != 1) return std::nullopt;
  std::string converted = text;
  std::replace(converted.begin(), converted.end(), other, own);
  if (!ParseNumber(converted)) return std::nullopt;
  return converted;
}

std::optional<double> ParseWhole(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  size_t digits = trimmed.empty() || (trimmed[0] != '-' && trimmed[0] != '+') ? 0 : 1;
  if (digits == trimmed.size()) return std::nullopt;
  for (size_t i = digits; i < trimmed.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(trimmed[i]))) return std::nullopt;
  errno = 0;
  const long long value = std::strtoll(trimmed.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<double>(value);
}

std::optional<double> ParseHexadecimal(const std::string& text) {
  std::string digits = Trimmed(text);
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  for (const char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return static_cast<double>(std::strtoull(digits.c_str(), nullptr, 16));
}

std::optional<std::string> FormRefusal(const NumberField& field, const std::string& text,
                                       const TranslateText& translate) {
  if (field.form == NumberForm::kDecimal) return NumberFieldRefusal(field.label, text, translate);
  if (field.form == NumberForm::kHexadecimal)
    return Filled(Translated(translate, "%s: \"%s\" is not a hexadecimal number."), {field.label, text});
  if (ParseNumber(text) || InLocaleForm(text))
    return Filled(Translated(translate, "%s: \"%s\" is not a whole number."), {field.label, text});
  return Filled(Translated(translate, "%s: \"%s\" is not a number."), {field.label, text});
}

std::optional<std::string> RangeRefusal(const NumberField& field, const std::string& text, double value,
                                        const TranslateText& translate) {
  const bool below = field.minimum && value < *field.minimum;
  const bool above = field.maximum && value > *field.maximum;
  if (!below && !above) return std::nullopt;
  if (field.minimum && field.maximum)
    return Filled(
        Translated(translate, "%s: \"%s\" is not between %s and %s."),
        {field.label, text, NumberFieldText(*field.minimum, field.form), NumberFieldText(*field.maximum, field.form)});
  if (below)
    return Filled(Translated(translate, "%s: \"%s\" is below %s."),
                  {field.label, text, NumberFieldText(*field.minimum, field.form)});
  return Filled(Translated(translate, "%s: \"%s\" is above %s."),
                {field.label, text, NumberFieldText(*field.maximum, field.form)});
}

}  // namespace

std::optional<double> ParseNumber(const std::string& text) {
  // strtod would also read hexadecimal forms, "inf" and "nan", which no decimal field writes.
  if (text.find_first_of("xXnN") != std::string::npos) return std::nullopt;
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(start, &end);
  if (end == start || errno == ERANGE) return std::nullopt;
  while (IsBlank(*end)) ++end;
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<std::string> NumberFieldRefusal(const std::string& label, const std::string& text,
                                              const TranslateText& translate) {
  if (ParseNumber(text)) return std::nullopt;
  if (const std::optional<std::string> converted = InLocaleForm(text))
    return Filled(Translated(translate, "%s: \"%s\" is not a number here: write it as %s."), {label, text, *converted});
  return Filled(Translated(translate, "%s: \"%s\" is not a number."), {label, text});
}

NumberReading ReadNumberField(const NumberField& field, const std::string& text, const TranslateText& translate) {
  std::optional<double> value;
  switch (field.form) {
    case NumberForm::kDecimal: value = ParseNumber(text); break;
    case NumberForm::kWhole: value = ParseWhole(text); break;
    case NumberForm::kHexadecimal: value = ParseHexadecimal(text); break;
  }
  // strtod also reads "nan" and "inf", which no field holds.
  if (value && !std::isfinite(*value))
    return {std::nullopt, Filled(Translated(translate, "%s: \"%s\" is not a number."), {field.label, text})};
  if (!value) return {std::nullopt, FormRefusal(field, text, translate).value_or("")};
  if (std::optional<std::string> refusal = RangeRefusal(field, text, *value, translate))
    return {std::nullopt, *refusal};
  return {value, ""};
}

std::string NumberFieldText(double value, NumberForm form) {
  char text[64];
  if (form == NumberForm::kHexadecimal) {
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(std::max(0.0, value)));
    return text;
  }
  if (form == NumberForm::kWhole) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (ParseNumber(text) == value) break;
  }
  return text;
}

}  // namespace kordal::util
