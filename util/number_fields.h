#pragma once
// The one reading of a number typed into a field of a dialog: text fields, spin fields, grid
// cells and property-grid rows all read what the user typed through ReadNumberField, in the
// user's locale (the C library's LC_NUMERIC, which start-up sets from the user's settings), and
// refuse what it cannot read with a text naming the field and the text, which the dialog shows
// in a box before it stays open on the field. Nothing here drops or changes a typed character.
// Pure functions of their arguments and the locale; any thread.
#include <functional>
#include <optional>
#include <string>

namespace kordal::util {

// A shown text in the user's language; empty: the text as written.
using TranslateText = std::function<std::string(const char* text)>;

// The decimal number of a text in the user's locale, the whole text read (blanks around
// allowed; no hexadecimal form, infinity or NaN).
std::optional<double> ParseNumber(const std::string& text);

// What a field holds: any decimal number, a whole number, or a whole number in hexadecimal
// digits (with or without a leading "0x").
enum class NumberForm { kDecimal, kWhole, kHexadecimal };

struct NumberField {
  std::string label;  // as the dialog shows it, without a colon
  NumberForm form = NumberForm::kDecimal;
  std::optional<double> minimum;
  std::optional<double> maximum;
};

// A typed text read: its value, or (no value) the refusal to show.
struct NumberReading {
  std::optional<double> value;
  std::string refusal;
};

// Reads `text` as `field` holds it. Refusals: "Slope: \"abc\" is not a number.", a decimal
// written with the other separator (which may as well be a thousands group) "Slope: \"1.5\" is
// not a number here: write it as 1,5.", "Cylinders: \"1.5\" is not a whole number.",
// "CAN ID: \"0xG\" is not a hexadecimal number.", and a number outside the field's limits
// "Decimal Places: \"15\" is not between 1 and 10." (or "below 1", "above 10").
NumberReading ReadNumberField(const NumberField& field, const std::string& text, const TranslateText& translate);

// The refusal of a decimal field without limits; none for a readable text.
std::optional<std::string> NumberFieldRefusal(const std::string& label, const std::string& text,
                                              const TranslateText& translate);

// A number as a field of that form shows it in the user's locale: the shortest decimal that
// reads back as `value`, whole numbers without a fraction, hexadecimal as "0x7F0".
std::string NumberFieldText(double value, NumberForm form);

}  // namespace kordal::util
