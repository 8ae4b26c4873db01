// The one reading of typed numbers: what each form of field takes and how it refuses the rest,
// in the C and the German locale, and the shortest text of a number.
#include "util/number_fields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using kordal::util::NumberField;
using kordal::util::NumberFieldText;
using kordal::util::NumberForm;
using kordal::util::ReadNumberField;

class LocaleScope {
 public:
  explicit LocaleScope(const char* locale) : had_(std::setlocale(LC_NUMERIC, nullptr)) {
    ok_ = std::setlocale(LC_NUMERIC, locale) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_NUMERIC, had_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string had_;
  bool ok_ = false;
};

TEST(NumberFields, EachFormReadsItsNumbersAndRefusesTheRestNamingTheFieldAndTheText) {
  const NumberField bore{"Bore", NumberForm::kDecimal, 0.0, std::nullopt};
  const NumberField places{"Decimal Places", NumberForm::kWhole, 1.0, 10.0};
  const NumberField cycles{"Cycles To Record", NumberForm::kWhole, 1.0, std::nullopt};
  const NumberField can_id{"CAN ID", NumberForm::kHexadecimal, 0.0, 2047.0};
  struct Case {
    const char* locale;
    const NumberField& field;
    const char* text;
    double value;         // when read
    const char* refusal;  // null: read
  };
  const Case cases[] = {
      {"C", bore, "87.5", 87.5, nullptr},
      {"C", bore, " 87.5 ", 87.5, nullptr},
      {"C", bore, "1,5", 0, "Bore: \"1,5\" is not a number here: write it as 1.5."},
      {"C", bore, "abc", 0, "Bore: \"abc\" is not a number."},
      {"C", bore, "", 0, "Bore: \"\" is not a number."},
      {"C", bore, "nan", 0, "Bore: \"nan\" is not a number."},
      {"C", bore, "-1", 0, "Bore: \"-1\" is below 0."},
      {"C", places, "10", 10, nullptr},
      {"C", places, "15", 0, "Decimal Places: \"15\" is not between 1 and 10."},
      {"C", places, "1.5", 0, "Decimal Places: \"1.5\" is not a whole number."},
      {"C", places, "1,5", 0, "Decimal Places: \"1,5\" is not a whole number."},
      {"C", places, "abc", 0, "Decimal Places: \"abc\" is not a number."},
      {"C", cycles, "0", 0, "Cycles To Record: \"0\" is below 1."},
      {"C", cycles, "1000", 1000, nullptr},
      {"C", can_id, "0x7F0", 0x7F0, nullptr},
      {"C", can_id, "7f0", 0x7F0, nullptr},
      {"C", can_id, "0x800", 0, "CAN ID: \"0x800\" is not between 0x0 and 0x7FF."},
      {"C", can_id, "0xG", 0, "CAN ID: \"0xG\" is not a hexadecimal number."},
      {"de_DE.utf8", bore, "87,5", 87.5, nullptr},
      {"de_DE.utf8", bore, "37.5", 0, "Bore: \"37.5\" is not a number here: write it as 37,5."},
      {"de_DE.utf8", bore, "abc", 0, "Bore: \"abc\" is not a number."},
      {"de_DE.utf8", places, "1,5", 0, "Decimal Places: \"1,5\" is not a whole number."},
      {"de_DE.utf8", places, "1.5", 0, "Decimal Places: \"1.5\" is not a whole number."},
      {"de_DE.utf8", places, "15", 0, "Decimal Places: \"15\" is not between 1 and 10."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.field.label + " \"" + c.text + "\"");
    const LocaleScope locale(c.locale);
    ASSERT_TRUE(locale.ok()) << "no " << c.locale << ": scripts/setup builds it";
    const kordal::util::NumberReading reading = ReadNumberField(c.field, c.text, nullptr);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(reading.value) << reading.refusal;
      EXPECT_EQ(*reading.value, c.value);
    } else {
      EXPECT_FALSE(reading.value);
      EXPECT_EQ(reading.refusal, c.refusal);
    }
  }
}

TEST(NumberFields, ANumbersTextIsTheShortestThatReadsBackInTheLocalesForm) {
  {
    const LocaleScope locale("C");
    EXPECT_EQ(NumberFieldText(0.3, NumberForm::kDecimal), "0.3");
    EXPECT_EQ(NumberFieldText(1.0 / 3.0, NumberForm::kDecimal), "0.3333333333333333");
    EXPECT_EQ(NumberFieldText(2047, NumberForm::kHexadecimal), "0x7FF");
    EXPECT_EQ(NumberFieldText(1000, NumberForm::kWhole), "1000");
  }
  const LocaleScope locale("de_DE.utf8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(NumberFieldText(37.5, NumberForm::kDecimal), "37,5");
}

}  // namespace
