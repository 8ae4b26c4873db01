// The one reading of typed numbers: what each form of field takes and how it refuses the rest,
// in the C and the German locale, and the shortest text of a number.
#include "util/number_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using kordal::util::NumberField;
using kordal::util::NumberFieldText;
using kordal::util::NumberForm;
using kordal::util::NumberStorage;
using kordal::util::ReadNumberField;
using kordal::util::ReadNumberPair;
using kordal::util::StorageOf;

// Sets LC_NUMERIC for the lifetime of the object and puts the former locale back at the end of the
// scope. The setting is process-wide, so a scope left open would change how later readings treat
// the decimal mark.
class LocaleScope {
 public:
  // The former name is copied into a string before the second setlocale call, because that call
  // may overwrite the buffer the first one returned. When the requested locale is not installed,
  // setlocale returns null and changes nothing; tests that need it check ok() first, since they
  // would otherwise run under the wrong decimal mark.
  explicit LocaleScope(const char* locale) : had_(std::setlocale(LC_NUMERIC, nullptr)) {
    ok_ = std::setlocale(LC_NUMERIC, locale) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_NUMERIC, had_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string had_;
  bool ok_ = false;
};

// `text` in `field` reads as `value`, or (`refusal` given) is refused so.
void ExpectReading(const NumberField& field, const char* text, double value, const char* refusal) {
  // An ASSERT here ends only this helper, not the calling test, so a table goes on with its next
  // case. Its message shows the refusal that came instead of a value.
  const kordal::util::NumberReading reading = ReadNumberField(field, text, nullptr);
  if (refusal == nullptr) {
    ASSERT_TRUE(reading.value) << reading.refusal;
    EXPECT_EQ(*reading.value, value);
    // For float storage the value need not be the double typed, so it is also compared after
    // narrowing: "0.0200000001" reads as 0.02, and both give the same float. strtod follows
    // LC_NUMERIC too, so the text must be written in the locale then in force.
    if (field.storage == kordal::util::NumberStorage::kFloat) {
      EXPECT_EQ(static_cast<float>(*reading.value), static_cast<float>(std::strtod(text, nullptr)))
          << "the float nearest";
    }
  } else {
    EXPECT_FALSE(reading.value);
    EXPECT_EQ(reading.refusal, refusal);
  }
}

TEST(NumberFields, EachFormReadsItsNumbersAndRefusesTheRestNamingTheFieldAndTheText) {
  // The last two members are the lowest and highest number taken, and nullopt leaves that side
  // open. This decides the wording: with only a lower limit "-1" is "below 0", while with both
  // limits "15" is "not between 1 and 10".
  const NumberField bore{"Bore", NumberForm::kDecimal, 0.0, std::nullopt};
  const NumberField places{"Decimal Places", NumberForm::kWhole, 1.0, 10.0};
  const NumberField cycles{"Cycles To Record", NumberForm::kWhole, 1.0, std::nullopt};
  // The limits are given in decimal but refused in the field's own form, so 2047 appears as 0x7FF.
  // The 0x prefix is optional when typing.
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
    // Built anew for each case and undone at the end of the pass, so C and German rows can be
    // mixed in the table.
    const LocaleScope locale(c.locale);
    ASSERT_TRUE(locale.ok()) << "no " << c.locale << ": scripts/setup builds it";
    ExpectReading(c.field, c.text, c.value, c.refusal);
  }
}

TEST(NumberFields, AFieldRefusesWhatItsStorageCannotHoldNamingTheFieldAndTheText) {
  // The storage narrows the field's own limits, and the refusal names the tighter end on each
  // side. Resolution states only a minimum of 1, so its range becomes 1 to 4294967295; Offset
  // states only a maximum of 100, so its range starts at -2147483648.
  const NumberField slope{"Slope", NumberForm::kDecimal, std::nullopt, std::nullopt, StorageOf<float>()};
  const NumberField tolerance{"Tolerance", NumberForm::kDecimal, 0.0, 100.0, StorageOf<float>()};
  const NumberField gain{"Gain", NumberForm::kDecimal, std::nullopt, std::nullopt, StorageOf<double>()};
  const NumberField bits{"Resolution", NumberForm::kWhole, 1.0, std::nullopt, StorageOf<uint32_t>()};
  const NumberField port{"Port", NumberForm::kWhole, std::nullopt, std::nullopt, StorageOf<uint16_t>()};
  const NumberField level{"Level", NumberForm::kWhole, std::nullopt, std::nullopt, StorageOf<int8_t>()};
  const NumberField offset{"Offset", NumberForm::kWhole, std::nullopt, 100.0, StorageOf<int32_t>()};
  // A decimal form over integer storage: "1e3" is taken, as its value 1000 is whole, but "2.5" is
  // refused because uint16_t cannot hold the fraction.
  const NumberField count{"Count", NumberForm::kDecimal, std::nullopt, std::nullopt, StorageOf<uint16_t>()};
  const NumberField id{"ID", NumberForm::kHexadecimal, std::nullopt, std::nullopt, StorageOf<uint32_t>()};
  struct Case {
    const NumberField& field;
    const char* text;
    double value;         // when read
    const char* refusal;  // null: read
  };
  // At the top of the float range, "3.4028235e+38" is expected as 3.4028234663852886e+38, the
  // largest float itself, since the typed decimal lies slightly above it as a double.
  // "3.40282357e+38" is already too far up to round back to that float and is refused. At the
  // other end, "1e-50" would turn into 0 as a float, so it is refused, while a typed "0" is read.
  const Case cases[] = {
      // A float field's value is the shortest decimal of the float it is stored as.
      {slope, "0.02", 0.02, nullptr},
      {slope, "0.0200000001", 0.02, nullptr},
      {slope, "-3.4e38", -3.4e38, nullptr},
      {slope, "3.4028235e+38", 3.4028234663852886e+38, nullptr},
      {slope, "3.40282357e+38", 0, "Slope: \"3.40282357e+38\" is not between -3.4028235e+38 and 3.4028235e+38."},
      {slope, "1e308", 0, "Slope: \"1e308\" is not between -3.4028235e+38 and 3.4028235e+38."},
      {slope, "-1e39", 0, "Slope: \"-1e39\" is not between -3.4028235e+38 and 3.4028235e+38."},
      {slope, "1e-50", 0, "Slope: \"1e-50\" is too close to 0 to be held."},
      {slope, "0", 0, nullptr},
      // A float field's own limits hold for the number typed, not for the float it rounds to.
      {tolerance, "100", 100, nullptr},
      {tolerance, "100.00000000000001", 0, "Tolerance: \"100.00000000000001\" is not between 0 and 100."},
      {gain, "1e308", 1e308, nullptr},
      {gain, "1e400", 0, "Gain: \"1e400\" is above 1.7976931348623157e+308."},
      {gain, "-1e400", 0, "Gain: \"-1e400\" is below -1.7976931348623157e+308."},
      {gain, "1e-400", 0, "Gain: \"1e-400\" is too close to 0 to be held."},
      {bits, "4294967295", 4294967295.0, nullptr},
      {bits, "4294967296", 0, "Resolution: \"4294967296\" is not between 1 and 4294967295."},
      {bits, "99999999999", 0, "Resolution: \"99999999999\" is not between 1 and 4294967295."},
      {bits, "-1", 0, "Resolution: \"-1\" is not between 1 and 4294967295."},
      {port, "65535", 65535, nullptr},
      {port, "65536", 0, "Port: \"65536\" is not between 0 and 65535."},
      {level, "-128", -128, nullptr},
      {level, "128", 0, "Level: \"128\" is not between -128 and 127."},
      {offset, "-2147483648", -2147483648.0, nullptr},
      {offset, "-2147483649", 0, "Offset: \"-2147483649\" is not between -2147483648 and 100."},
      {count, "1e3", 1000, nullptr},
      {count, "2.5", 0, "Count: \"2.5\" is not a whole number."},
      {id, "FFFFFFFF", 4294967295.0, nullptr},
      {id, "0x100000000", 0, "ID: \"0x100000000\" is not between 0x0 and 0xFFFFFFFF."},
      {id, "0x00000000000000000001", 1, nullptr},
  };
  const LocaleScope locale("C");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.label + " \"" + c.text + "\"");
    ExpectReading(c.field, c.text, c.value, c.refusal);
  }
  // More digits than a double holds are a number above the field's range, not a text that is no number.
  const std::string digits(400, '9');
  // 400 nines exceed the largest double, about 1.8e308, yet the refusal must quote the whole text
  // and name the field's range.
  EXPECT_EQ(ReadNumberField(bits, digits, nullptr).refusal,
            "Resolution: \"" + digits + "\" is not between 1 and 4294967295.");
}

TEST(NumberFields, APairRefusesACountAboveTheCountItIsIn) {
  const NumberField triggered{"If triggered", NumberForm::kWhole, 0.0, 999.0, StorageOf<uint32_t>()};
  const NumberField in{"in", NumberForm::kWhole, 1.0, 999.0, StorageOf<uint32_t>()};
  struct Case {
    const char* n;
    const char* m;
    const char* refusal;  // null: read
    // Tells which of the two fields the refusal belongs to. A first number above the second counts
    // against the first field, so "5" in "1" leaves this false; it is true only where the second
    // text fails on its own, as "1,5" and "0" do.
    bool second_refused;
  };
  const Case cases[] = {
      {"3", "5", nullptr, false},
      {"5", "5", nullptr, false},
      {"5", "1", "If triggered: \"5\" is above in: \"1\".", false},
      {"abc", "1", "If triggered: \"abc\" is not a number.", false},
      {"1", "1,5", "in: \"1,5\" is not a whole number.", true},
      {"1", "0", "in: \"0\" is not between 1 and 999.", true},
  };
  const LocaleScope locale("C");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.n) + " in " + c.m);
    const kordal::util::NumberPairReading reading = ReadNumberPair(triggered, c.n, in, c.m, nullptr);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(reading.first && reading.second) << reading.refusal;
      EXPECT_EQ(NumberFieldText(*reading.first, triggered), c.n);
      EXPECT_EQ(NumberFieldText(*reading.second, in), c.m);
    } else {
      // A refused pair yields neither number, even if one of them could be read: "1" in "0" must
      // not hand back the 1.
      EXPECT_FALSE(reading.first || reading.second);
      EXPECT_EQ(reading.refusal, c.refusal);
      EXPECT_EQ(reading.second_refused, c.second_refused);
    }
  }
}

// A field on a grid of steps takes its steps only: a number between two is refused naming
// the two nearest, in the user's locale, where it would have been moved onto one; a step
// shown with fewer digits than it has is taken within its slack.
TEST(NumberFields, AFieldWithAStepRefusesANumberBetweenTwoStepsNamingThem) {
  NumberField to{"To", kordal::util::NumberForm::kDecimal, -720.0, 360.0, kordal::util::NumberStorage::kFloat};
  // Steps are counted from step_origin: 358 is 1078 steps of 1 above -720. "-0.001" lies 719.999
  // steps up, so its neighbours are steps 719 and 720, named as -1 and 0.
  to.step = 1.0;
  to.step_origin = -720.0;
  ExpectReading(to, "358", 358.0, nullptr);
  ExpectReading(to, "-720", -720.0, nullptr);
  ExpectReading(to, "358.5", 0, "To: \"358.5\" lies between the steps 358 and 359.");
  ExpectReading(to, "-0.001", 0, "To: \"-0.001\" lies between the steps -1 and 0.");
  // The first step above -720 is -719.6484375, shown as -719.6484. Typing the shown text misses
  // the step by 0.0000375, which is within the slack of 0.00005, and the number is kept as typed.
  // "-719.5" lies between that step and the next, -719.296875, and both are named with four
  // decimals.
  to.step = 360.0 / 1024;  // 0.3515625, shown as 0.3516
  to.step_slack = 0.00005;
  to.shown_decimals = 4;
  ExpectReading(to, "-719.6484", -719.6484, nullptr);
  ExpectReading(to, "-719.5", 0, "To: \"-719.5\" lies between the steps -719.6484 and -719.2969.");
  // 400 is outside the limits, so the range is named and not the neighbouring steps.
  ExpectReading(to, "400", 0, "To: \"400\" is not between -720 and 360.");
  // A field with a step but no limits or storage set. As doubles, 3 * 0.1 gives
  // 0.30000000000000004, so "0.3" must count as a step without being exactly equal to that
  // product, and must come back as 0.3.
  NumberField minimum;
  minimum.label = "Minimum Value";
  minimum.step = 0.1;
  ExpectReading(minimum, "0.3", 0.3, nullptr);
  ExpectReading(minimum, "0.35", 0, "Minimum Value: \"0.35\" lies between the steps 0.3 and 0.4.");
  // From here on, typed text and named steps both use the comma. The readings above rely on the
  // locale the process already had, which is why each LocaleScope has to restore it.
  LocaleScope german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok());
  ExpectReading(minimum, "0,35", 0, "Minimum Value: \"0,35\" lies between the steps 0,3 and 0,4.");
  ExpectReading(to, "-719,5", 0, "To: \"-719,5\" lies between the steps -719,6484 and -719,2969.");
}

// The one check of a range typed as two fields: its first end above its second is refused
// naming both fields and both texts as typed; equal ends are a range.
TEST(NumberFields, ARangeWhoseFirstEndLiesAboveItsSecondIsRefusedNamingBoth) {
  // Labels, typed texts and values are passed separately: the values are compared and the texts
  // only quoted, so "12,5" appears with its comma although no locale is set here.
  EXPECT_EQ(kordal::util::InvertedRangeRefusal("Minimum Value", "99", 99, "Maximum Value", "12,5", 12.5, nullptr),
            "Minimum Value: \"99\" is above Maximum Value: \"12,5\".");
  // The comparison has no tolerance: a difference of 1e-9 is enough to refuse the range.
  EXPECT_EQ(kordal::util::InvertedRangeRefusal("From", "-1e-9", -1e-9, "To", "-2e-9", -2e-9, nullptr),
            "From: \"-1e-9\" is above To: \"-2e-9\".");
  EXPECT_FALSE(kordal::util::InvertedRangeRefusal("From", "5", 5, "To", "5", 5, nullptr));
  EXPECT_FALSE(kordal::util::InvertedRangeRefusal("From", "-5", -5, "To", "5", 5, nullptr));
}

TEST(NumberFields, AStoredFloatShowsTheShortestTextThatReadsBackAsTheSameFloat) {
  const NumberField slope{"Slope", NumberForm::kDecimal, std::nullopt, std::nullopt, NumberStorage::kFloat};
  for (const char* locale_name : {"C", "de_DE.utf8"}) {
    const LocaleScope locale(locale_name);
    ASSERT_TRUE(locale.ok());
    const bool comma = std::string(locale_name) != "C";
    // The samples include the largest float, one too small to be a normal float (1e-40), and a
    // whole number that a float cannot hold.
    for (const char* typed : {"0.02", "0.1", "359.8", "-1.25e-05", "3.4028235e+38", "16777217", "1e-40"}) {
      std::string text = typed;
      // Only the decimal mark changes. "16777217" and "1e-40" have none, so the comparisons with
      // those texts below work in both locales.
      if (comma) std::replace(text.begin(), text.end(), '.', ',');
      SCOPED_TRACE(std::string(locale_name) + " " + text);
      const kordal::util::NumberReading reading = ReadNumberField(slope, text, nullptr);
      ASSERT_TRUE(reading.value) << reading.refusal;
      // Narrowing here imitates saving the field. What is shown is then made from the stored float
      // and read again, and must give the same float, so showing and re-entering a value never
      // changes it.
      const float stored = static_cast<float>(*reading.value);
      const std::string shown = NumberFieldText(stored, slope);
      const kordal::util::NumberReading again = ReadNumberField(slope, shown, nullptr);
      ASSERT_TRUE(again.value) << again.refusal;
      EXPECT_EQ(static_cast<float>(*again.value), stored) << shown;
      // 2^24 + 1 is no float: it is stored as 2^24, and shows so.
      if (text == "16777217") {
        EXPECT_EQ(shown, "16777216");
      } else if (text != "1e-40") {
        EXPECT_EQ(shown, text);
      }
    }
  }
  const LocaleScope locale("C");
  // Without float storage the text has to identify the double, and 0.02f widened to a double is
  // 0.019999999552965164. With kFloat it only has to read back as the same float, so "0.02" is
  // enough.
  EXPECT_EQ(NumberFieldText(0.02f, NumberForm::kDecimal), "0.019999999552965164");
  EXPECT_EQ(NumberFieldText(0.02f, NumberForm::kDecimal, NumberStorage::kFloat), "0.02");
}

TEST(NumberFields, ANumbersTextIsTheShortestThatReadsBackInTheLocalesForm) {
  {
    // The inner block ends this scope before the German one begins.
    const LocaleScope locale("C");
    EXPECT_EQ(NumberFieldText(0.3, NumberForm::kDecimal), "0.3");
    // A third needs 16 digits to read back as the same double, whereas 0.3 needs one.
    EXPECT_EQ(NumberFieldText(1.0 / 3.0, NumberForm::kDecimal), "0.3333333333333333");
    EXPECT_EQ(NumberFieldText(2047, NumberForm::kHexadecimal), "0x7FF");
    EXPECT_EQ(NumberFieldText(1000, NumberForm::kWhole), "1000");
  }
  const LocaleScope locale("de_DE.utf8");
  ASSERT_TRUE(locale.ok());
  EXPECT_EQ(NumberFieldText(37.5, NumberForm::kDecimal), "37,5");
}

}  // namespace
