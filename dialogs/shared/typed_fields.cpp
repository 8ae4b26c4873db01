#include "dialogs/shared/typed_fields.h"

#include <utility>

namespace kordal::dialogs {

using kordal::util::NumberForm;
using kordal::util::NumberStorage;

kordal::util::NumberField FloatField(std::string label) {
  return {std::move(label), NumberForm::kDecimal, std::nullopt, std::nullopt, NumberStorage::kFloat};
}

kordal::util::NumberField WholeField(std::string label, double minimum, double maximum) {
  return {std::move(label), NumberForm::kWhole, minimum, maximum, NumberStorage::kDouble};
}

std::string FloatFieldText(float value) {
  return kordal::util::NumberFieldText(value, NumberForm::kDecimal, NumberStorage::kFloat);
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

}  // namespace kordal::dialogs
