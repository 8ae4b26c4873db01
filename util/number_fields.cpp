#include "util/number_fields.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace kordal::util {

double DecimalOfFloat(float value) {
  if (!std::isfinite(value)) return value;
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  double decimal = value;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

namespace {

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

// A decimal text read also beyond a double's range: infinite when too large, `tiny` when a
// number other than 0 too close to 0 for a double.
struct Decimal {
  double value = 0;
  bool tiny = false;
};

std::optional<Decimal> ParseDecimal(const std::string& text) {
  // strtod would also read hexadecimal forms, "inf" and "nan", which no decimal field writes.
  if (text.find_first_of("xXnN") != std::string::npos) return std::nullopt;
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  const bool out_of_range = errno == ERANGE;
  while (IsBlank(*end)) ++end;
  if (*end != '\0') return std::nullopt;
  return Decimal{value, out_of_range && std::fabs(value) < 1};
}

std::optional<double> ParseWhole(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  size_t digits = trimmed.empty() || (trimmed[0] != '-' && trimmed[0] != '+') ? 0 : 1;
  if (digits == trimmed.size()) return std::nullopt;
  for (size_t i = digits; i < trimmed.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(trimmed[i]))) return std::nullopt;
  // Digits only, which every locale reads alike; too many for a double give infinity.
  return std::strtod(trimmed.c_str(), nullptr);
}

std::optional<double> ParseHexadecimal(const std::string& text) {
  std::string digits = Trimmed(text);
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty()) return std::nullopt;
  double value = 0;
  for (const char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

bool IsWholeStorage(NumberStorage storage) {
  return storage != NumberStorage::kDouble && storage != NumberStorage::kFloat;
}

std::optional<std::string> FormRefusal(const NumberField& field, const std::string& text,
                                       const TranslateText& translate) {
  if (field.form == NumberForm::kDecimal) {
    if (const std::optional<std::string> converted = InLocaleForm(text))
      return Filled(Translated(translate, "%s: \"%s\" is not a number here: write it as %s."),
                    {field.label, text, *converted});
    return Filled(Translated(translate, "%s: \"%s\" is not a number."), {field.label, text});
  }
  if (field.form == NumberForm::kHexadecimal)
    return Filled(Translated(translate, "%s: \"%s\" is not a hexadecimal number."), {field.label, text});
  if (ParseNumber(text) || InLocaleForm(text))
    return Filled(Translated(translate, "%s: \"%s\" is not a whole number."), {field.label, text});
  return Filled(Translated(translate, "%s: \"%s\" is not a number."), {field.label, text});
}

// The field's limits narrowed to what its storage holds; a double's own are stated only where
// a number passes them.
struct Limits {
  double minimum;
  double maximum;
  bool stated_minimum;
  bool stated_maximum;
};

Limits LimitsOf(const NumberField& field) {
  const bool stored_limits = field.storage != NumberStorage::kDouble;
  return {std::max(field.minimum.value_or(-HUGE_VAL), StorageMinimum(field.storage)),
          std::min(field.maximum.value_or(HUGE_VAL), StorageMaximum(field.storage)),
          field.minimum.has_value() || stored_limits, field.maximum.has_value() || stored_limits};
}

// The field's own limits are the typed number's; its storage's, the number as stored (a float's
// largest may be written with more digits than it has).
std::optional<std::string> RangeRefusal(const NumberField& field, const std::string& text, double typed, double stored,
                                        const TranslateText& translate) {
  const Limits limits = LimitsOf(field);
  const bool below = typed < field.minimum.value_or(-HUGE_VAL) || stored < StorageMinimum(field.storage);
  const bool above = typed > field.maximum.value_or(HUGE_VAL) || stored > StorageMaximum(field.storage);
  if (!below && !above) return std::nullopt;
  const std::string minimum = NumberFieldText(limits.minimum, field);
  const std::string maximum = NumberFieldText(limits.maximum, field);
  if (limits.stated_minimum && limits.stated_maximum)
    return Filled(Translated(translate, "%s: \"%s\" is not between %s and %s."), {field.label, text, minimum, maximum});
  if (below) return Filled(Translated(translate, "%s: \"%s\" is below %s."), {field.label, text, minimum});
  return Filled(Translated(translate, "%s: \"%s\" is above %s."), {field.label, text, maximum});
}

// The float nearest to `value`, where one is (past a float's largest by less than half its last
// step it is the largest); else `value`, which a float's range then refuses.
double NearestFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  const double half_step =
      std::ldexp(1.0, std::numeric_limits<float>::max_exponent - 1 - std::numeric_limits<float>::digits);
  if (std::fabs(value) > kLargest)
    return std::fabs(value) < kLargest + half_step ? std::copysign(kLargest, value) : value;
  return static_cast<float>(value);
}

// A float field's value: the shortest decimal of the float it is stored as, so that a double
// kept of it (a grid's row) shows as typed; the float itself where that decimal lies past a
// float's largest.
double StoredFloat(double nearest) {
  const double decimal = DecimalOfFloat(static_cast<float>(nearest));
  return std::fabs(decimal) <= std::numeric_limits<float>::max() ? decimal : nearest;
}

// A number other than 0 that its storage would hold as 0.
bool HeldAsZero(const NumberField& field, const Decimal& decimal) {
  if (decimal.tiny) return true;
  return field.storage == NumberStorage::kFloat && decimal.value != 0 && NearestFloat(decimal.value) == 0;
}

// A value with the field's shown decimals, in the locale's form, trailing zeros dropped.
std::string FixedDecimalsText(double value, const NumberField& field) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", field.shown_decimals, value);
  std::string shown = text;
  if (shown.find(DecimalPoint()) != std::string::npos) {
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == DecimalPoint()) shown.pop_back();
  }
  return shown == "-0" ? "0" : shown;
}

// A step as the field shows it, without the rounding of its sum: with the field's shown
// decimals, or the shortest decimal within a billionth of a step of it (-720 + 7185 x 0.1
// shows -1.5, not -1.4999999999999545).
std::string StepText(double value, const NumberField& field) {
  if (field.form == NumberForm::kDecimal && field.shown_decimals >= 0) return FixedDecimalsText(value, field);
  char text[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    const std::optional<double> read = ParseNumber(text);
    if (read && std::fabs(*read - value) <= field.step * 1e-9) return NumberFieldText(*read, field);
  }
  return NumberFieldText(value, field);
}

// The refusal of a number typed between the steps `below` and `above` of `field`.
std::string BetweenStepsRefusal(const NumberField& field, const std::string& text, double below, double above,
                                const TranslateText& translate) {
  return Filled(Translated(translate, "%s: \"%s\" lies between the steps %s and %s."),
                {field.label, text, StepText(below, field), StepText(above, field)});
}

// A number off the field's steps: the two steps around it named.
std::optional<std::string> StepRefusal(const NumberField& field, const std::string& text, double value,
                                       const TranslateText& translate) {
  if (!(field.step > 0)) return std::nullopt;
  const double steps = (value - field.step_origin) / field.step;
  const double nearest = std::round(steps);
  // A float field holds the typed number as the float nearest to it, up to half its spacing off.
  const double held = field.storage == NumberStorage::kFloat
                          ? std::nextafter(static_cast<float>(std::fabs(value)), HUGE_VALF) - std::fabs(value)
                          : 0.0;
  const double slack = std::max((field.step_slack + held) / field.step, 1e-6);
  if (std::fabs(steps - nearest) <= slack) return std::nullopt;
  return BetweenStepsRefusal(field, text, field.step_origin + std::floor(steps) * field.step,
                             field.step_origin + std::ceil(steps) * field.step, translate);
}

std::optional<double> ParseForm(const NumberField& field, const std::string& text, bool& held_as_zero) {
  held_as_zero = false;
  switch (field.form) {
    case NumberForm::kDecimal: {
      const std::optional<Decimal> decimal = ParseDecimal(text);
      if (!decimal) return std::nullopt;
      held_as_zero = HeldAsZero(field, *decimal);
      return decimal->value;
    }
    case NumberForm::kWhole: return ParseWhole(text);
    case NumberForm::kHexadecimal: return ParseHexadecimal(text);
  }
  return std::nullopt;
}

}  // namespace

double StorageMinimum(NumberStorage storage) {
  switch (storage) {
    case NumberStorage::kDouble: return -std::numeric_limits<double>::max();
    case NumberStorage::kFloat: return -std::numeric_limits<float>::max();
    case NumberStorage::kInt8: return std::numeric_limits<int8_t>::min();
    case NumberStorage::kInt16: return std::numeric_limits<int16_t>::min();
    case NumberStorage::kInt32: return std::numeric_limits<int32_t>::min();
    case NumberStorage::kUInt8:
    case NumberStorage::kUInt16:
    case NumberStorage::kUInt32: return 0;
  }
  return 0;
}

double StorageMaximum(NumberStorage storage) {
  switch (storage) {
    case NumberStorage::kDouble: return std::numeric_limits<double>::max();
    case NumberStorage::kFloat: return std::numeric_limits<float>::max();
    case NumberStorage::kInt8: return std::numeric_limits<int8_t>::max();
    case NumberStorage::kUInt8: return std::numeric_limits<uint8_t>::max();
    case NumberStorage::kInt16: return std::numeric_limits<int16_t>::max();
    case NumberStorage::kUInt16: return std::numeric_limits<uint16_t>::max();
    case NumberStorage::kInt32: return std::numeric_limits<int32_t>::max();
    case NumberStorage::kUInt32: return std::numeric_limits<uint32_t>::max();
  }
  return 0;
}

std::optional<double> ParseNumber(const std::string& text) {
  const std::optional<Decimal> decimal = ParseDecimal(text);
  if (!decimal || decimal->tiny || !std::isfinite(decimal->value)) return std::nullopt;
  return decimal->value;
}

std::optional<std::string> NumberFieldRefusal(const std::string& label, const std::string& text,
                                              const TranslateText& translate) {
  NumberField field;
  field.label = label;
  const NumberReading reading = ReadNumberField(field, text, translate);
  if (reading.value) return std::nullopt;
  return reading.refusal;
}

NumberReading ReadNumberField(const NumberField& field, const std::string& text, const TranslateText& translate) {
  bool held_as_zero = false;
  const std::optional<double> typed = ParseForm(field, text, held_as_zero);
  if (!typed) return {std::nullopt, FormRefusal(field, text, translate).value_or("")};
  const double value = field.storage == NumberStorage::kFloat ? NearestFloat(*typed) : *typed;
  if (IsWholeStorage(field.storage) && std::isfinite(value) && std::floor(value) != value)
    return {std::nullopt, Filled(Translated(translate, "%s: \"%s\" is not a whole number."), {field.label, text})};
  if (std::optional<std::string> refusal = RangeRefusal(field, text, *typed, value, translate))
    return {std::nullopt, *refusal};
  if (held_as_zero)
    return {std::nullopt,
            Filled(Translated(translate, "%s: \"%s\" is too close to 0 to be held."), {field.label, text})};
  if (std::optional<std::string> refusal = StepRefusal(field, text, value, translate)) return {std::nullopt, *refusal};
  if (field.storage == NumberStorage::kFloat) return {StoredFloat(value), ""};
  return {value, ""};
}

NumberPairReading ReadNumberPair(const NumberField& first, const std::string& first_text, const NumberField& second,
                                 const std::string& second_text, const TranslateText& translate) {
  const NumberReading n = ReadNumberField(first, first_text, translate);
  if (!n.value) return {std::nullopt, std::nullopt, n.refusal, false};
  const NumberReading m = ReadNumberField(second, second_text, translate);
  if (!m.value) return {std::nullopt, std::nullopt, m.refusal, true};
  if (std::optional<std::string> refusal =
          InvertedRangeRefusal(first.label, first_text, *n.value, second.label, second_text, *m.value, translate))
    return {std::nullopt, std::nullopt, *refusal, false};
  return {n.value, m.value, "", false};
}

std::optional<std::string> InvertedRangeRefusal(const std::string& first_label, const std::string& first_text,
                                                double first, const std::string& second_label,
                                                const std::string& second_text, double second,
                                                const TranslateText& translate) {
  if (!(first > second)) return std::nullopt;
  return Filled(Translated(translate, "%s: \"%s\" is above %s: \"%s\"."),
                {first_label, first_text, second_label, second_text});
}

std::string NumberFieldText(double value, NumberForm form, NumberStorage storage) {
  char text[64];
  // Beyond these a whole number's digits are a double's rounding: it shows as a decimal.
  constexpr double kLargestShownWhole = 1e15;
  const bool whole = std::fabs(value) < kLargestShownWhole;
  if (form == NumberForm::kHexadecimal && whole) {
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(std::max(0.0, value)));
    return text;
  }
  if ((form == NumberForm::kWhole || IsWholeStorage(storage)) && whole) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  const bool single = storage == NumberStorage::kFloat;
  const auto reads_back = [single, value](const char* shown) {
    const std::optional<double> read = ParseNumber(shown);
    if (!read) return false;
    return single ? static_cast<float>(*read) == static_cast<float>(value) : *read == value;
  };
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (reads_back(text)) break;
  }
  return text;
}

std::string NumberFieldText(double value, const NumberField& field) {
  if (field.form == NumberForm::kDecimal && field.shown_decimals >= 0) return FixedDecimalsText(value, field);
  return NumberFieldText(value, field.form, field.storage);
}

}  // namespace kordal::util
