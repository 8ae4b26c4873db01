// The CAN signal page without its window: the range read-out against its closed forms, the OK
// checks as a table of entries and the messages they give, and the write-back.
#include "dialogs/daq_channel/can_signal_page_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/configure_daq/channel_add.h"

namespace {

using kordal::dialogs::CANRangeText;
using kordal::dialogs::CANSignalPageValues;
using kordal::dialogs::CheckCANSignal;

std::string Same(const char* text) { return text; }

const char* const k64Bits = "Message must be within 64 bits";
const char* const kSegment = "You must specify a valid segment";
const char* const kFloatRange = " is not between -3.4028235e+38 and 3.4028235e+38.";

TEST(CANSignalRange, ReadOutFollowsTheClosedForms) {
  const struct {
    int type;
    const char *slope, *offset, *length, *text;
  } cases[] = {
      {1, "1", "0", "8", "Min: 0 Max: 255 Res: 1"},  // a new channel's defaults
      {2, "0.001", "0", "16", "Min: -32.768 Max: 32.767 Res: 0.001"},
      {1, "0.5", "-40", "8", "Min: -40 Max: 87.5 Res: 0.5"},
      {2, "0.5", "-40", "8", "Min: -104 Max: 23.5 Res: 0.5"},
      {1, "", "0", "8", "Min: ? Max: ? Res: ?"},
      {2, "", "0", "8", "Min: ? Max: ? Res: ?"},
      {1, "1", "x", "8", "Min: ? Max: ? Res: ?"},
      {0, "", "0", "8", "Min: -3.40282e+38 Max: 3.40282e+38 Res: 1.19209e-07"},
      {3, "", "0", "8", "Min: -1.79769e+308 Max: 1.79769e+308 Res: 2.22045e-16"},
      {-1, "1", "0", "8", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CANRangeText(c.type, c.slope, c.offset, c.length), c.text) << c.type << " " << c.slope;
}

// The texts are read as double-precision numbers, any length included; the expected lines are
// python3's "%g" of the closed forms in double precision.
TEST(CANSignalRange, TextsAreReadAsDoublesWhateverTheirSize) {
  const struct {
    int type;
    const char *slope, *offset, *length, *text;
  } cases[] = {
      // In single precision the offset would read 1.2345650196 and print as 1.23457.
      {1, "1", "1.234565", "8", "Min: 1.23456 Max: 256.235 Res: 1"},
      // A slope beyond the single-precision range is no infinity here.
      {1, "1e39", "0", "8", "Min: 0 Max: 2.55e+41 Res: 1e+39"},
      // A length is a number like the others, 64 or not.
      {1, "1", "0", "99", "Min: 0 Max: 6.33825e+29 Res: 1"},
      {2, "1", "0", "99", "Min: -3.16913e+29 Max: 3.16913e+29 Res: 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CANRangeText(c.type, c.slope, c.offset, c.length), c.text) << c.slope << " " << c.offset << " " << c.length;
}

CANSignalPageValues Entries(bool motorola, const char* start, const char* length, bool extended, const char* id) {
  CANSignalPageValues values;
  values.motorola = motorola;
  values.start_bit = start;
  values.length = length;
  values.extended = extended;
  values.identifier = id;
  values.type_selection = 1;
  values.segment_selection = 0;
  values.channel_name = "OILP";
  values.slope = "1";
  values.offset = "0";
  return values;
}

TEST(CANSignalCheck, TheLayoutChecksGiveTheirBoxes) {
  const struct {
    CANSignalPageValues values;
    std::vector<std::string> boxes;
    bool valid;
    uint32_t id;
  } cases[] = {
      {Entries(true, "63", "8", false, "000"), {}, true, 0},
      {Entries(true, "63", "9", false, "000"), {k64Bits}, false, 0},
      {Entries(true, "7", "64", false, "000"), {}, true, 0},
      {Entries(false, "56", "8", false, "000"), {}, true, 0},
      {Entries(false, "56", "9", false, "000"), {k64Bits}, false, 0},
      {Entries(false, "60", "4", false, "000"), {}, true, 0},
      {Entries(false, "60", "5", false, "000"), {k64Bits}, false, 0},
      {Entries(true, "7", "8", false, "7FF"), {}, true, 0x7FF},
      {Entries(true, "7", "8", false, "0x7f0"), {}, true, 0x7F0},
      {Entries(true, "7", "8", true, "1FFFFFFF"), {}, true, 0x9FFFFFFF},
  };
  for (const auto& c : cases) {
    const kordal::dialogs::CANSignalCheck check = CheckCANSignal(c.values, 4, Same);
    const std::string label = c.values.start_bit + "/" + c.values.length + "/" + c.values.identifier;
    EXPECT_EQ(check.messages, c.boxes) << label;
    EXPECT_EQ(check.valid, c.valid) << label;
    EXPECT_EQ(check.refused, kordal::dialogs::CANSignalField::kNone) << label;
    EXPECT_EQ(check.id, c.id) << label;
  }
}

// Each number field's typed text is read by the one reading of typed numbers with the limits of
// what it sets: the first that does not read is the one box, naming the field and the text as
// typed, and the field is named for the focus; nothing else is checked then.
TEST(CANSignalCheck, ANumberFieldThatDoesNotReadIsRefusedNamingItAndItsText) {
  using kordal::dialogs::CANSignalField;
  const auto with = [](CANSignalPageValues values, std::string CANSignalPageValues::*field, const char* text) {
    values.*field = text;
    return values;
  };
  const CANSignalPageValues good = Entries(true, "7", "8", false, "123");
  CANSignalPageValues multiplexed = with(good, &CANSignalPageValues::multiplex_text, "x");
  multiplexed.multiplex_selection = -1;
  CANSignalPageValues wide = Entries(true, "7", "8", true, "20000000");
  const struct {
    CANSignalPageValues values;
    CANSignalField field;
    std::string box;
  } cases[] = {
      {with(good, &CANSignalPageValues::slope, "abc"), CANSignalField::kSlope, "Slope: \"abc\" is not a number."},
      {with(good, &CANSignalPageValues::slope, "1,5"), CANSignalField::kSlope,
       "Slope: \"1,5\" is not a number here: write it as 1.5."},
      {with(good, &CANSignalPageValues::slope, "1e308"), CANSignalField::kSlope, std::string("Slope: \"1e308\"") + kFloatRange},
      {with(good, &CANSignalPageValues::slope, ""), CANSignalField::kSlope, "Slope: \"\" is not a number."},
      {with(good, &CANSignalPageValues::offset, "-1e308"), CANSignalField::kOffset,
       std::string("Offset: \"-1e308\"") + kFloatRange},
      {with(good, &CANSignalPageValues::offset, "abc"), CANSignalField::kOffset, "Offset: \"abc\" is not a number."},
      {with(good, &CANSignalPageValues::start_bit, "abc"), CANSignalField::kStartBit, "Start Bit: \"abc\" is not a number."},
      {with(good, &CANSignalPageValues::start_bit, "64"), CANSignalField::kStartBit,
       "Start Bit: \"64\" is not between 0 and 63."},
      {with(good, &CANSignalPageValues::start_bit, "99999999999"), CANSignalField::kStartBit,
       "Start Bit: \"99999999999\" is not between 0 and 63."},
      {with(good, &CANSignalPageValues::start_bit, "1.5"), CANSignalField::kStartBit,
       "Start Bit: \"1.5\" is not a whole number."},
      {with(good, &CANSignalPageValues::length, "0"), CANSignalField::kLength, "Length: \"0\" is not between 1 and 64."},
      {with(good, &CANSignalPageValues::length, "65"), CANSignalField::kLength, "Length: \"65\" is not between 1 and 64."},
      {with(good, &CANSignalPageValues::identifier, "1,5"), CANSignalField::kIdentifier,
       "Message ID: \"1,5\" is not a hexadecimal number."},
      {with(good, &CANSignalPageValues::identifier, "0x7G0"), CANSignalField::kIdentifier,
       "Message ID: \"0x7G0\" is not a hexadecimal number."},
      {with(good, &CANSignalPageValues::identifier, "800"), CANSignalField::kIdentifier,
       "Message ID: \"800\" is not between 0x0 and 0x7FF. Change to 29-bit message for extended CAN identifiers."},
      {wide, CANSignalField::kIdentifier, "Message ID: \"20000000\" is not between 0x0 and 0x1FFFFFFF."},
      {multiplexed, CANSignalField::kMultiplex, "Multiplex Mode: \"x\" is not a number."},
      // The first field on the page that does not read is the one named.
      {with(with(good, &CANSignalPageValues::slope, "abc"), &CANSignalPageValues::start_bit, "99"),
       CANSignalField::kStartBit, "Start Bit: \"99\" is not between 0 and 63."},
  };
  for (const auto& c : cases) {
    const kordal::dialogs::CANSignalCheck check = CheckCANSignal(c.values, 4, Same);
    EXPECT_EQ(check.messages, std::vector<std::string>{c.box});
    EXPECT_FALSE(check.valid) << c.box;
    EXPECT_EQ(check.refused, c.field) << c.box;
  }
}

// Under a decimal-comma locale the point is the other separator.
TEST(CANSignalCheck, SlopeAndOffsetReadInTheUsersLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  CANSignalPageValues values = Entries(true, "7", "8", false, "123");
  values.slope = "1,5";
  values.offset = "-0,25";
  const kordal::dialogs::CANSignalCheck read = CheckCANSignal(values, 4, Same);
  values.slope = "1.5";
  const kordal::dialogs::CANSignalCheck refused = CheckCANSignal(values, 4, Same);
  const std::string shown = kordal::dialogs::CANScalingText(0.02f);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(read.factor, 1.5f);
  EXPECT_EQ(read.offset, -0.25f);
  EXPECT_EQ(refused.messages, std::vector<std::string>{"Slope: \"1.5\" is not a number here: write it as 1,5."});
  EXPECT_EQ(shown, "0,02");
}

TEST(CANSignalCheck, SegmentAndMultiplexValue) {
  CANSignalPageValues values = Entries(true, "7", "8", false, "123");
  values.segment_selection = 4;
  EXPECT_EQ(CheckCANSignal(values, 4, Same).messages, std::vector<std::string>{kSegment});
  values.segment_selection = 3;
  const struct {
    int selection;
    const char* text;
    int32_t value;
  } multiplex[] = {{0, "Normal", -1}, {1, "5", 5}, {-1, "12", 12}, {-1, "Normal", -1}};
  for (const auto& m : multiplex) {
    values.multiplex_selection = m.selection;
    values.multiplex_text = m.text;
    EXPECT_EQ(CheckCANSignal(values, 4, Same).multiplex_value, m.value) << m.text;
  }
}

TEST(CANSignalWrite, ByHandStoresIdentifierNameAndSignal) {
  CANInputChannel record;
  kordal::dialogs::SetNewCANChannel("OILP", std::nullopt, &record);
  record.message.multiplexer.length = 3;
  CANSignalPageValues values = Entries(false, "16", "12", false, "123");
  values.type_selection = 2;
  values.slope = "0.00024414435";
  values.offset = "-5";
  values.units = "bar";
  values.description = "Oil pressure";
  values.multiplex_selection = 1;
  values.multiplex_text = "2";
  const kordal::dialogs::CANSignalCheck check = CheckCANSignal(values, 4, Same);
  ASSERT_TRUE(check.valid);
  kordal::dialogs::WriteCANSignal(values, check, &record);
  EXPECT_EQ(record.message.identifier, 0x123u);
  EXPECT_STREQ(record.message.name, "0x123");
  EXPECT_STREQ(record.signal.name, "OILP");
  EXPECT_EQ(record.signal.start_bit, 16u);
  EXPECT_EQ(record.signal.length, 12u);
  EXPECT_EQ(record.signal.byte_order, 0);
  EXPECT_EQ(record.data_type, 4u);
  EXPECT_EQ(record.signal.data_type, 4u);
  EXPECT_EQ(record.factor, 0.00024414435f);
  EXPECT_EQ(record.signal.factor, 0.00024414435f);
  EXPECT_EQ(record.signal.offset, -5.0f);
  EXPECT_STREQ(record.signal.unit, "bar");
  EXPECT_STREQ(record.signal.comment, "Oil pressure");
  EXPECT_EQ(record.signal.multiplex_value, 2);
  EXPECT_EQ(record.signal.value_form, 3u);
  EXPECT_EQ(record.signal.statistic, -1);
  EXPECT_EQ(record.message.multiplexer.length, 3u) << "no multiplexer chosen: the stored one stays";
}

TEST(CANSignalWrite, TheFramesRunTimeWordsAreCleared) {
  CANInputChannel record;
  kordal::dialogs::SetNewCANChannel("OILP", std::nullopt, &record);
  record.message.last_send = 1234;
  record.message.last_receive = 5678;
  const CANSignalPageValues values = Entries(true, "7", "8", false, "123");
  const kordal::dialogs::CANSignalCheck check = CheckCANSignal(values, 4, Same);
  ASSERT_TRUE(check.valid);
  kordal::dialogs::WriteCANSignal(values, check, &record);
  EXPECT_EQ(record.message.last_send, 0u);
  EXPECT_EQ(record.message.last_receive, 0u);
}

TEST(CANSignalWrite, DatabaseEntriesAndTheHeldMultiplexer) {
  CANInputChannel record;
  kordal::dialogs::SetNewCANChannel("RPM", std::nullopt, &record);
  CANSignalPageValues values = Entries(true, "7", "16", true, "18FF0012");
  values.message_entry = "EngineData [0x18FF0012]";
  values.signal_entry = "EngSpeed";
  CANSignal multiplexer{};
  std::strcpy(multiplexer.name, "Mux");
  multiplexer.start_bit = 0;
  multiplexer.length = 4;
  multiplexer.byte_order = 0;
  multiplexer.factor = 1;
  multiplexer.data_type = 3;
  values.multiplexer = multiplexer;
  const kordal::dialogs::CANSignalCheck check = CheckCANSignal(values, 4, Same);
  kordal::dialogs::WriteCANSignal(values, check, &record);
  EXPECT_STREQ(record.message.name, "EngineData");
  EXPECT_EQ(record.message.identifier, 0x98FF0012u);
  EXPECT_STREQ(record.signal.name, "EngSpeed");
  EXPECT_STREQ(record.message.multiplexer.name, "Mux");
  EXPECT_EQ(record.message.multiplexer.length, 4u);
}

TEST(CANSignalTexts, IdentifiersLabelsAndTypes) {
  EXPECT_EQ(kordal::dialogs::CANIdentifierDigits(0), "000");
  EXPECT_EQ(kordal::dialogs::CANIdentifierDigits(0x9FFFFFFF), "1FFFFFFF");
  EXPECT_EQ(kordal::dialogs::CANMessageLabel("Speed", 0x1A0), "Speed [0x1A0]");
  EXPECT_EQ(kordal::dialogs::CANMessageLabel("Status", 0x98FF0012), "Status [0x18FF0012]");
  EXPECT_EQ(kordal::dialogs::FindIgnoringCase({"A [0x1]", "speed [0x1A0]"}, "SPEED [0x1a0]"), 1);
  // The shortest text that reads back as the stored float (numpy's float32 repr): "%f" would
  // give 0.000244, "%.9g" 0.0199999996 for 0.02.
  const struct {
    float value;
    const char* text;
  } scalings[] = {{0.02f, "0.02"},        {0.00024414435f, "0.00024414435"}, {0.1f, "0.1"}, {1.0f / 3, "0.33333334"},
                  {1.5e-7f, "1.5e-07"},    {-40.0f, "-40"},                 {3.4028235e38f, "3.4028235e+38"}};
  for (const auto& scaling : scalings) EXPECT_EQ(kordal::dialogs::CANScalingText(scaling.value), scaling.text);
  const int selections[][2] = {{0, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, -1}};
  for (const auto& s : selections) EXPECT_EQ(kordal::dialogs::CANValueTypeSelection(s[0]), s[1]) << s[0];
}

}  // namespace
