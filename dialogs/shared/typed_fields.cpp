#include "dialogs/shared/typed_fields.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <utility>

namespace kordal::dialogs {

namespace {

std::string Translated(const kordal::util::TranslateText& translate, const char* text) {
  return translate ? translate(text) : text;
}

// The text with each "%s" replaced by the next part; a part is never searched again.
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

}  // namespace

kordal::util::NumberField FloatField(std::string label) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  return {std::move(label), kordal::util::NumberForm::kDecimal, -kLargest, kLargest};
}

kordal::util::NumberField WholeField(std::string label, double minimum, double maximum) {
  return {std::move(label), kordal::util::NumberForm::kWhole, minimum, maximum};
}

std::string FloatFieldText(float value) {
  char text[64] = "";
  int digits = 1;
  // Nine significant digits always read back as the float they were printed from.
  for (; digits < 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    const std::optional<double> read = kordal::util::ParseNumber(text);
    if (read && static_cast<float>(*read) == value) break;
  }
  // A whole number of up to nine digits is written out ("40", not "4e+01").
  const int exponent = value != 0.0f ? static_cast<int>(std::floor(std::log10(std::fabs(value)))) : 0;
  if (exponent >= digits && exponent < 9) digits = exponent + 1;
  std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
  return text;
}

TypedNumbersRead ReadTypedNumbers(const std::vector<TypedNumber>& fields, const kordal::util::TranslateText& translate) {
  TypedNumbersRead read;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const kordal::util::NumberReading reading = kordal::util::ReadNumberField(fields[i].field, fields[i].text, translate);
    if (!reading.value) {
      read.refused = i;
      read.refusal = reading.refusal;
      return read;
    }
    read.values.push_back(*reading.value);
  }
  return read;
}

std::optional<std::string> PairRefusal(const TypedNumber& n, double n_value, const TypedNumber& m, double m_value,
                                       const kordal::util::TranslateText& translate) {
  if (n_value <= m_value) return std::nullopt;
  return Filled(Translated(translate, "%s: \"%s\" is more than %s: \"%s\"."), {n.field.label, n.text, m.field.label, m.text});
}

}  // namespace kordal::dialogs
