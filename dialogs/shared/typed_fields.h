#pragma once
// The typed number fields of a dialog page read together at its OK, for the pages whose model
// judges them without a window: the fields of the values a page sets (a float's, a whole
// number's within limits), and several fields read in their order through the one reading of
// typed numbers (util/number_fields.h), the first refusal naming its field and text. The page
// shows the refusal in a box and puts the focus on the field it names. Pure functions; any
// thread.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/number_fields.h"

namespace kordal::dialogs {

// The largest number a float holds either way, the limits of a float row of a property grid.
inline constexpr double kLargestFloat = 3.4028234663852886e+38;

// A decimal field of a float: any number a float can hold.
kordal::util::NumberField FloatField(std::string label);
// A whole-number field from `minimum` to `maximum`.
kordal::util::NumberField WholeField(std::string label, double minimum, double maximum);

// The shortest text in the user's locale that reads back as the float `value` ("0.02", never
// "0.0199999996").
std::string FloatFieldText(float value);

struct TypedNumber {
  kordal::util::NumberField field;
  std::string text;
};

// Every field's value in the order given, or the first refused field's position and its
// refusal (the values then incomplete).
struct TypedNumbersRead {
  std::vector<double> values;
  std::optional<std::size_t> refused;
  std::string refusal;
};
TypedNumbersRead ReadTypedNumbers(const std::vector<TypedNumber>& fields, const kordal::util::TranslateText& translate);

}  // namespace kordal::dialogs
