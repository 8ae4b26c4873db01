#pragma once
// The one reading of a number typed into a field of a dialog: text fields, spin fields, grid
// cells and property-grid rows all read what the user typed through ReadNumberField, in the
// user's locale (the C library's LC_NUMERIC, which start-up sets from the user's settings), and
// refuse what it cannot read, what lies outside the field's limits and what the type the value
// is stored in cannot hold, with a text naming the field and the text, which the dialog shows
// in a box before it stays open on the field. Nothing here drops or changes a typed character.
// Pure functions of their arguments and the locale; any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "util/shown_text.h"

namespace kordal::util {

// The decimal number of a text in the user's locale, the whole text read (blanks around
// allowed; no hexadecimal form, infinity or NaN). The readings below build on it; code that
// reads a control calls them, never this, so that a field's limits and storage always hold.
std::optional<double> ParseNumber(const std::string& text);

// What a field holds: any decimal number, a whole number, or a whole number in hexadecimal
// digits (with or without a leading "0x").
enum class NumberForm { kDecimal, kWhole, kHexadecimal };

// The type the program stores a field's value in. The reading refuses what the type cannot hold:
// a float field a number beyond a float's range (or one a float would hold as 0), a whole type
// a number outside its range or with a fraction.
enum class NumberStorage { kDouble, kFloat, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32 };

// The storage of a record's member type: `StorageOf<decltype(record.member)>()`.
template <typename T>
constexpr NumberStorage StorageOf() {
  using Type = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<Type, double>)
    return NumberStorage::kDouble;
  else if constexpr (std::is_same_v<Type, float>)
    return NumberStorage::kFloat;
  else {
    static_assert(std::is_integral_v<Type> && sizeof(Type) <= 4,
                  "a number field stores a float, double or a whole type of up to 32 bits");
    constexpr bool is_signed = std::is_signed_v<Type>;
    if constexpr (sizeof(Type) == 1)
      return is_signed ? NumberStorage::kInt8 : NumberStorage::kUInt8;
    else if constexpr (sizeof(Type) == 2)
      return is_signed ? NumberStorage::kInt16 : NumberStorage::kUInt16;
    else
      return is_signed ? NumberStorage::kInt32 : NumberStorage::kUInt32;
  }
}

struct NumberField {
  std::string label;  // as the dialog shows it, without a colon
  NumberForm form = NumberForm::kDecimal;
  std::optional<double> minimum;
  std::optional<double> maximum;
  NumberStorage storage = NumberStorage::kDouble;
  // A field whose value is stored on a grid (an angle of a range sampled every `step` degrees
  // from `step_origin`) takes only the grid's steps: a number between two is refused naming
  // the two nearest, never moved onto one. `step_slack` is how far off a step a number may lie
  // and still be that step (a step shown with fewer digits than it has). No step: any number.
  double step = 0;
  double step_origin = 0;
  double step_slack = 0;
  // A decimal field that shows its values with a fixed number of decimals (an angle row's four)
  // shows the numbers of its refusals (its limits, the steps around a number) so too, trailing
  // zeros dropped; -1: the shortest text that reads back as the value.
  int shown_decimals = -1;
};

// The smallest and largest value `storage` holds (a float's and a double's largest finite).
double StorageMinimum(NumberStorage storage);
double StorageMaximum(NumberStorage storage);

// A typed text read: its value, or (no value) the refusal to show.
struct NumberReading {
  std::optional<double> value;
  std::string refusal;
};

// Reads `text` as `field` holds it. Refusals: "Slope: \"abc\" is not a number.", a decimal
// written with the other separator (which may as well be a thousands group) "Slope: \"1.5\" is
// not a number here: write it as 1,5.", "Cylinders: \"1.5\" is not a whole number.",
// "CAN ID: \"0xG\" is not a hexadecimal number.", and a number outside the field's limits or
// its storage's, whichever are narrower, "Decimal Places: \"15\" is not between 1 and 10." (or
// "below 1", "above 10"); a float field "Slope: \"1e-50\" is too close to 0 to be held."; a
// field with a step "To: \"358.5\" lies between the steps 358 and 359." The value is the number
// as typed; a float field's is the float nearest to it, as the shortest
// decimal that reads back as that float (DecimalOfFloat): "0.0200000001" gives 0.02.
NumberReading ReadNumberField(const NumberField& field, const std::string& text, const TranslateText& translate);

// A count within a count, "n in m": each read as its field holds it (the first refusal is
// returned), then n above m refused naming both fields and texts: "If triggered: \"5\" is above
// in: \"1\"." `second_refused` says that the refusal is of m's text, so the dialog goes back to
// m's field (to n's otherwise).
struct NumberPairReading {
  std::optional<double> first;
  std::optional<double> second;
  std::string refusal;
  bool second_refused = false;
};
NumberPairReading ReadNumberPair(const NumberField& first, const std::string& first_text, const NumberField& second,
                                 const std::string& second_text, const TranslateText& translate);

// A range held as two named fields or rows, its lower end first.
struct RangePair {
  const char* first;
  const char* second;
};

// The one check of a range typed as a pair of fields (Minimum and Maximum, From and To, Start
// and Finish): its first end above its second is refused naming both fields and texts,
// "Minimum Value: \"99\" is above Maximum Value: \"12.5\"."; none for a range in order (equal
// ends included). ReadNumberPair and every dialog with such a pair judge it here.
std::optional<std::string> InvertedRangeRefusal(const std::string& first_label, const std::string& first_text,
                                                double first, const std::string& second_label,
                                                const std::string& second_text, double second,
                                                const TranslateText& translate);

// The refusal of a decimal field without limits; none for a readable text.
std::optional<std::string> NumberFieldRefusal(const std::string& label, const std::string& text,
                                              const TranslateText& translate);

// A number as a field of that form shows it in the user's locale: the shortest decimal that
// reads back as `value` (for a float field, as the same float: 0.02f shows "0.02"), whole
// numbers without a fraction, hexadecimal as "0x7F0".
std::string NumberFieldText(double value, NumberForm form, NumberStorage storage = NumberStorage::kDouble);
// The text a field shows for a value it holds: with its shown decimals where it has them.
std::string NumberFieldText(double value, const NumberField& field);

// The double of the shortest decimal that reads back as the float `value`: 0.1f gives 0.1, not
// 0.100000001490116, for a double field that shows a value kept in single precision.
double DecimalOfFloat(float value);

}  // namespace kordal::util
