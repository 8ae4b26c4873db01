// The low-speed page without a window: the kind table, the device-dependent lists of each kind
// (ranges in their order with their codes, thermocouple types, terminals, counters and the
// filter widths of a product category), temperature units, segments, unit labels, the OK
// checks (only the first failure) and the write-back with its slope and offset rule.
#include "dialogs/daq_channel/ls_channel_page_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "tests/daq/daq_fixture.h"

namespace {

using kordal::dialogs::LSChannelPageValues;
using kordal::dialogs::LSDeviceLists;

// Sets up one device and one stored channel in a DAQ configuration, then calls the page's free
// functions directly and compares what they return or write. Device and record go into
// LSListsForRecord or LSListsForNewDevice and come back as lists with a selected position. Page
// values start from Passing(), have a few fields altered, and go through FirstLSFailure or
// UnreadableLSNumber and then WriteLSChannel, which stores them in record_. GoogleTest builds a
// new fixture for each test, so record_ never crosses tests, but inside one test it carries over
// from case to case and block to block, which several expectations rely on.
class LSChannelPageModel : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    device_ = daq_test::AddDevice(&daq().devices, "Dev1", 0x11);
    // Bit n of the mask offers range code n, so this device has codes 1, 18, 22 and 5. The voltage
    // test expects them in that order, with 5 last, so the list order is not the numeric order of
    // the bits.
    device_->ai_range_mask = (1u << 1) | (1u << 18) | (1u << 22) | (1u << 5);
    device_->product_category = 15858;
    // Two inputs give exactly the channel items "/Dev1/ai0" and "/Dev1/ai1", so 1 is the last
    // valid channel position.
    device_->ai_channel_count = 2;
    record_ = LSChannel{};
    record_.device_serial = 0x11;
    record_.terminal_config = 4;
    record_.range = 1;
    // Two coefficients make a straight line: index 0 is the offset, left at 0 by the
    // value-initialisation, and index 1 is the slope. The record therefore starts as output =
    // input.
    record_.coefficient_count = 2;
    record_.coefficients[1] = 1.0f;
  }
  // Values of a page that passes: Voltage, ±10V, channel 0, segment 0.
  LSChannelPageValues Passing() const {
    LSChannelPageValues v;
    v.device = device_;
    // Selections are list positions, not stored codes: for the kind, 0 is Voltage, 1 Digital, 2
    // Thermocouple and 3 Frequency. The stored kinds run from 1 to 4 in the same order, so the two
    // must not be mixed.
    v.kind_selection = 0;
    v.configuration = 0;
    v.configuration_text = "Differential";
    v.range = 0;
    // The position in the range list and the code behind it are separate fields. The check looks
    // at both, while the write-back of a voltage channel stores the code.
    v.range_code = 1;
    // Position 1 goes with the text "/Dev1/ai1". The write-back stores the position as
    // task_position and the text as physical_channel, so a test that changes one should change the
    // other.
    v.channel = 1;
    v.channel_text = "/Dev1/ai1";
    v.segment = 0;
    v.name = "OILT";
    v.units_text = "bar";
    v.slope_text = "1";
    v.offset_text = "0";
    return v;
  }

  DAQDeviceInfo* device_ = nullptr;
  LSChannel record_{};
};

TEST_F(LSChannelPageModel, EachKindShowsItsListsLabelsAndUnits) {
  struct Case {
    uint32_t stored;
    const char* name;
    const char* configuration;
    const char* range;
    bool temperature, scaling;
    std::string slope_label;  // with the units "bar"
  };
  // Stored kinds 0 and 9 lie outside 1 to 4 and fall back to the Voltage layout, so a record with
  // an unknown kind still gets a usable page.
  for (const Case& c : {Case{0, "Voltage", "Input Configuration", "Range", false, true, "bar/V"},
                        Case{1, "Voltage", "Input Configuration", "Range", false, true, "bar/V"},
                        Case{2, "Digital", nullptr, nullptr, false, true, "bar/bit"},
                        Case{3, "Thermocouple", "Thermocouple Type", nullptr, true, false, "bar/V"},
                        Case{4, "Frequency", "Clock", "Filter", false, true, "bar/Hz"},
                        Case{9, "Voltage", "Input Configuration", "Range", false, true, "bar/V"}}) {
    const kordal::dialogs::LSKindLayout& kind = kordal::dialogs::LSKindOf(c.stored);
    EXPECT_STREQ(kind.name, c.name) << c.stored;
    // Comparing whether each label is null catches a label that should not be there as well as a
    // missing one. Digital has neither label, and the text comparison is then skipped.
    EXPECT_EQ(kind.configuration_label == nullptr, c.configuration == nullptr) << c.stored;
    if (c.configuration) {
      EXPECT_STREQ(kind.configuration_label, c.configuration);
    }
    EXPECT_EQ(kind.range_label == nullptr, c.range == nullptr) << c.stored;
    if (c.range) {
      EXPECT_STREQ(kind.range_label, c.range);
    }
    EXPECT_EQ(kind.temperature_units, c.temperature);
    EXPECT_EQ(kind.scaling, c.scaling);
    // The slope label is the user's unit over the kind's input unit, as in "bar" and "Hz" giving
    // "bar/Hz". The offset is added in the user's unit, so its label is "bar" alone. Thermocouple
    // still gets "bar/V" although its layout has no scaling.
    const kordal::dialogs::UnitLabels labels = kordal::dialogs::LSUnitLabels("bar", kind.kind, nullptr);
    EXPECT_EQ(labels.slope_units, c.slope_label) << c.stored;
    EXPECT_EQ(labels.offset_units, "bar");
  }
}

TEST_F(LSChannelPageModel, VoltageOffersTheDevicesRangesInOrderAndSelectsTheStoredOne) {
  struct Case {
    int32_t range;
    int selection;
  };
  record_.terminal_config = TERMINAL_RSE;  // single-ended: every input listed
  // The range to select comes from the argument, not from record_.range, which stays 1 throughout:
  // passing 18 selects position 1. Codes 0 and 9 are not in the device's mask and fall back to
  // position 0.
  for (const Case& c : {Case{1, 0}, Case{18, 1}, Case{22, 2}, Case{5, 3}, Case{0, 0}, Case{9, 0}}) {
    const LSDeviceLists lists = kordal::dialogs::LSListsForRecord(daq(), device_, LS_ANALOGUE, record_, c.range, nullptr);
    // This has to be an ASSERT, because the lines below index the list up to position 3 and would
    // read past the end of a shorter one.
    ASSERT_EQ(lists.ranges.size(), 4u);
    EXPECT_STREQ(lists.ranges[0].label, "±10V");
    EXPECT_EQ(lists.ranges[1].code, 18);
    EXPECT_STREQ(lists.ranges[2].label, "±1.25V");
    EXPECT_STREQ(lists.ranges[3].label, "0-10V");
    EXPECT_EQ(lists.range_selection, c.selection) << c.range;
    EXPECT_EQ(lists.channels, (std::vector<std::string>{"/Dev1/ai0", "/Dev1/ai1"}));
    EXPECT_EQ(lists.configurations, (std::vector<std::string>{"Differential", "RSE"}));
  }
  record_.task_position = 7;  // beyond the inputs: the last one
  EXPECT_EQ(kordal::dialogs::LSListsForRecord(daq(), device_, LS_ANALOGUE, record_, 1, nullptr).channel_selection, 1);
  // Without a device nothing is offered.
  const LSDeviceLists none = kordal::dialogs::LSListsForRecord(daq(), nullptr, LS_ANALOGUE, record_, 1, nullptr);
  EXPECT_FALSE(none.enabled);
  EXPECT_TRUE(none.channels.empty());
}

TEST_F(LSChannelPageModel, ThermocoupleTypesAndTemperatureUnits) {
  struct Type {
    uint32_t stored;
    int selection;
  };
  // Stored codes do not follow the list order: 10047 is the lowest here yet selects position 6, "B
  // Type". Values that are no thermocouple code, such as the 4 that SetUp stores for a voltage
  // input, select position 1, "K Type".
  for (const Type& c : {Type{10072, 0}, Type{10073, 1}, Type{10055, 7}, Type{10047, 6}, Type{4, 1}, Type{0, 1}}) {
    // The field terminal_config changes meaning with the kind: a terminal configuration for
    // Voltage, the thermocouple type code here, and the filter position for Frequency.
    record_.terminal_config = c.stored;
    const LSDeviceLists lists =
        kordal::dialogs::LSListsForRecord(daq(), device_, LS_THERMOCOUPLE, record_, 0, nullptr);
    // Stops the test before c.selection, which goes up to 7, is used as an index into a shorter
    // list.
    ASSERT_EQ(lists.configurations.size(), 8u);
    EXPECT_EQ(lists.configurations[c.selection],
              (std::vector<std::string>{"J Type", "K Type", "N Type", "R Type", "S Type", "T Type", "B Type",
                                        "E Type"})[c.selection]);
    EXPECT_EQ(lists.configuration_selection, c.selection) << c.stored;
    EXPECT_TRUE(lists.ranges.empty());
  }
  struct Unit {
    uint32_t stored;
    int selection;
  };
  // The stored value 1 is not a unit code and falls back to position 0.
  for (const Unit& c : {Unit{10143, 0}, Unit{10144, 1}, Unit{10325, 2}, Unit{10145, 3}, Unit{1, 0}})
    EXPECT_EQ(kordal::dialogs::TemperatureUnitSelection(c.stored), c.selection) << c.stored;
  // The opposite direction, from list position to stored code: 1 gives 10144, which the table
  // above maps back to 1. With no selection, -1, the first unit's code is given, so a valid code
  // is always there to store.
  EXPECT_EQ(kordal::dialogs::TemperatureUnitValue(1), 10144u);
  EXPECT_EQ(kordal::dialogs::TemperatureUnitValue(-1), 10143u);
}

TEST_F(LSChannelPageModel, FrequencyOffersTerminalsCountersAndTheFiltersOfItsCategory) {
  struct Case {
    uint32_t category;
    std::vector<std::string> filters;
  };
  // Position 0 is "None" in each list, and a category without filters of its own, 14542 here,
  // offers nothing else. A stored position 0 therefore means no filter on each of these devices.
  for (const Case& c : {Case{15858, {"None", "90 ns", "5.12 µs", "2.56 ms"}},
                        Case{14643, {"None", "125 ns", "6.425 µs", "2.56 ms"}},
                        Case{14658, {"None", "112.5 ns", "6.4 µs", "2.56 ms"}}, Case{14542, {"None"}}}) {
    device_->product_category = c.category;
    EXPECT_EQ(kordal::dialogs::LSListsForRecord(daq(), device_, LS_FREQUENCY, record_, 0, nullptr).filters, c.filters)
        << c.category;
  }
  // The loop left the device on 14542, which offers only "None". The positions 2 and 3 below need
  // the four-entry list, so the category has to be put back first.
  device_->product_category = 15858;
  // The terminal is written with a leading slash and the counter without one. Both must come back
  // in the lists exactly as stored, since the selection is looked for by name.
  std::snprintf(record_.physical_channel, sizeof record_.physical_channel, "/Dev1/PFI0");
  std::snprintf(record_.physical_channel2, sizeof record_.physical_channel2, "Dev1/ctr0");
  struct Position {
    uint32_t stored;
    int selection;
  };
  // With four filters the valid positions are 0 to 3. Position 4, just past the end, and 40 both
  // select 0, "None".
  for (const Position& p : {Position{2, 2}, Position{3, 3}, Position{4, 0}, Position{40, 0}}) {
    record_.terminal_config = p.stored;
    const LSDeviceLists lists = kordal::dialogs::LSListsForRecord(daq(), device_, LS_FREQUENCY, record_, 0, nullptr);
    EXPECT_EQ(lists.range_selection, p.selection) << p.stored;
    EXPECT_EQ(lists.channels, std::vector<std::string>{"/Dev1/PFI0"});
    EXPECT_EQ(lists.channel_selection, 0);
    EXPECT_EQ(lists.configurations, std::vector<std::string>{"Dev1/ctr0"});
    EXPECT_EQ(lists.configuration_selection, 0);
  }
  const LSDeviceLists none = kordal::dialogs::LSListsForRecord(daq(), nullptr, LS_FREQUENCY, record_, 0, nullptr);
  // Unlike the channel list, the filter list is not empty without a device. The record still holds
  // position 40 from the loop above, and the selection is 0 all the same.
  EXPECT_EQ(none.filters, std::vector<std::string>{"None"});
  EXPECT_EQ(none.range_selection, 0);
  // A device chosen anew: the first terminal and counter.
  const LSDeviceLists chosen =
      kordal::dialogs::LSListsForNewDevice(daq(), device_, LS_FREQUENCY, LSChannel{}, 0, 0, nullptr);
  EXPECT_EQ(chosen.channel_selection, 0);
  EXPECT_EQ(chosen.configuration_selection, 0);
}

TEST_F(LSChannelPageModel, SegmentsAreNumberedWithTheirAngle) {
  // The second argument is the number of strokes, which sets the cycle: four strokes span 720
  // degrees, so 4 segments are 720 / 4 = 180 apart. Two strokes span 360, so 3 segments are 120
  // apart.
  EXPECT_EQ(kordal::dialogs::SegmentItems(4, 4),
            (std::vector<std::string>{"0 (0 deg)", "1 (180 deg)", "2 (360 deg)", "3 (540 deg)"}));
  EXPECT_EQ(kordal::dialogs::SegmentItems(3, 2), (std::vector<std::string>{"0 (0 deg)", "1 (120 deg)", "2 (240 deg)"}));
  // Zero segments gives no items, as there is no angle step to work out from a division by 0.
  EXPECT_TRUE(kordal::dialogs::SegmentItems(0, 4).empty());
}

TEST_F(LSChannelPageModel, OnlyTheFirstFailureIsReported) {
  struct Case {
    const char* what;
    void (*change)(LSChannelPageValues&);
    const char* message;
  };
  // The checks run in the order device, type, configuration, range, channel, segment. Rows that
  // break two fields expect the message of the earlier one: "channel and segment" reports only the
  // channel. The lambdas capture nothing, which is what lets them convert to the plain function
  // pointer in Case.
  const Case cases[] = {
      {"no device", [](LSChannelPageValues& v) { v.device = nullptr; v.channel = -1; }, "You must select a valid device"},
      {"no type", [](LSChannelPageValues& v) { v.kind_selection = -1; v.channel = -1; },
       "You must select a valid channel type"},
      {"no configuration", [](LSChannelPageValues& v) { v.configuration = -1; v.range = -1; },
       "You must select a valid input configuration"},
      {"no range", [](LSChannelPageValues& v) { v.range = -1; }, "You must select a valid input voltage range"},
      {"code 23", [](LSChannelPageValues& v) { v.range_code = 23; }, "You must select a valid input voltage range"},
      {"thermocouple", [](LSChannelPageValues& v) { v.kind_selection = 2; v.configuration = -1; v.range = -1; },
       "You must select a valid thermocouple type"},
      {"filter", [](LSChannelPageValues& v) { v.kind_selection = 3; v.range = -1; },
       "You must select a valid filter selection"},
      {"channel and segment", [](LSChannelPageValues& v) { v.channel = -1; v.segment = 9; },
       "You must select a valid channel"},
      {"segment", [](LSChannelPageValues& v) { v.segment = 4; }, "You must select a valid segment"},
      {"digital needs no lists", [](LSChannelPageValues& v) { v.kind_selection = 1; v.configuration = v.range = -1; },
       nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh passing page, so one row's damage cannot leak into the next
    // and hide which check failed.
    LSChannelPageValues values = Passing();
    c.change(values);
    // The 4 is the number of segments, so positions 0 to 3 pass and the row with segment 4 fails
    // just past the end.
    const std::optional<std::string> failure = kordal::dialogs::FirstLSFailure(values, 4, nullptr);
    if (c.message == nullptr)
      EXPECT_FALSE(failure.has_value()) << c.what;
    else
      EXPECT_EQ(failure.value_or("passed"), c.message) << c.what;
  }
}

TEST_F(LSChannelPageModel, TheWriteBackStoresTheKindsFieldsAndOnlyEditedScaling) {
  {  // Voltage: the range code, an unknown configuration text gives 4 after its log line.
    // The blocks of this test share record_, so each one starts from what the block before it
    // stored. Reordering them weakens the checks that a field is cleared or reset.
    LSChannelPageValues v = Passing();
    v.configuration_text = "Default";
    v.range_code = 18;
    v.slope_text = "2";
    v.offset_text = "abc";
    v.slope_edited = v.offset_edited = true;
    // The return value says whether the user must be told that an edited slope or offset was not
    // stored. It is false for the unknown configuration and unreadable offset here, which are
    // replaced by 4 and 0 instead.
    EXPECT_FALSE(kordal::dialogs::WriteLSChannel(v, &record_));
    EXPECT_EQ(record_.terminal_config, 4u);
    EXPECT_TRUE(capture_.Contains("Terminal configuration invalid: Default"));
    // The stored range is the code 18, although the page's list position is still 0.
    EXPECT_EQ(record_.range, 18u);
    EXPECT_EQ(record_.coefficients[1], 2.0f);
    EXPECT_EQ(record_.coefficients[0], 0.0f);
    EXPECT_EQ(record_.type, 25u);
    EXPECT_STREQ(record_.units, "bar");
    EXPECT_STREQ(record_.physical_channel, "/Dev1/ai1");
    EXPECT_EQ(record_.task_position, 1u);
    EXPECT_EQ(record_.input_kind, 1u);
    EXPECT_EQ(record_.device_serial, 0x11u);
    EXPECT_EQ(record_.filter.upper_frequency, 500.0f);
    EXPECT_EQ(record_.digital.set_high, 2.0f);
  }
  {  // An untouched page keeps a slope that "%f" would show as 0.
    record_.coefficients[1] = 1.5e-7f;
    record_.coefficients[0] = -3.25f;
    LSChannelPageValues v = Passing();
    // Both edited flags are still unset in Passing(), so this text is never turned into a number.
    // Reading it would replace the slope 1.5e-7 with 0.
    v.slope_text = "0.000000";
    EXPECT_FALSE(kordal::dialogs::WriteLSChannel(v, &record_));
    EXPECT_EQ(record_.coefficients[1], 1.5e-7f);
    EXPECT_EQ(record_.coefficients[0], -3.25f);
  }
  {  // Thermocouple: type 26, the unit text and value, a straight line.
    LSChannelPageValues v = Passing();
    v.kind_selection = 2;
    v.configuration = 2;  // "N Type"
    v.units_selection = 1;
    v.units_choice_text = "deg F";
    EXPECT_FALSE(kordal::dialogs::WriteLSChannel(v, &record_));
    EXPECT_EQ(record_.type, 26u);
    EXPECT_EQ(record_.terminal_config, 10077u);
    // For a thermocouple the range field holds the temperature unit: position 1 is stored as
    // 10144, the value TemperatureUnitValue(1) gives.
    EXPECT_EQ(record_.range, 10144u);
    EXPECT_STREQ(record_.units, "deg F");
    EXPECT_EQ(record_.coefficient_count, 2u);
    // The block above left -3.25 and 1.5e-7 in the coefficients. The write-back resets them to 0
    // and 1, because the reading already comes in the chosen temperature unit.
    EXPECT_EQ(record_.coefficients[0], 0.0f);
    EXPECT_EQ(record_.coefficients[1], 1.0f);
  }
  {  // Frequency: the filter position and the counter.
    LSChannelPageValues v = Passing();
    v.kind_selection = 3;
    v.range = 2;
    v.configuration_text = "Dev1/ctr0";
    EXPECT_FALSE(kordal::dialogs::WriteLSChannel(v, &record_));
    // The filter position 2 goes into terminal_config. The range is written as 0, which clears the
    // 10144 left by the thermocouple block.
    EXPECT_EQ(record_.terminal_config, 2u);
    EXPECT_EQ(record_.range, 0u);
    EXPECT_STREQ(record_.physical_channel2, "Dev1/ctr0");
  }
  {  // A polynomial stays; the user is told only when Slope or Offset was edited.
    // Three coefficients describe 1 + 2x + 3x², which the page's two fields cannot express.
    // Storing the typed slope 9 would alter the curve, so the write-back leaves the three values
    // alone and returns true.
    record_.coefficient_count = 3;
    record_.coefficients[0] = 1.0f;
    record_.coefficients[1] = 2.0f;
    record_.coefficients[2] = 3.0f;
    LSChannelPageValues v = Passing();
    EXPECT_FALSE(kordal::dialogs::WriteLSChannel(v, &record_));
    v.slope_text = "9";
    v.slope_edited = true;
    EXPECT_TRUE(kordal::dialogs::WriteLSChannel(v, &record_));
    EXPECT_EQ(record_.coefficient_count, 3u);
    EXPECT_EQ(record_.coefficients[1], 2.0f);
    EXPECT_EQ(record_.coefficients[2], 3.0f);
  }
}

// Every range code the choice can offer passes and is stored, the six added last among them; a
// digital line stores no configuration, range or clock, and slope text "abc" stores 1.0.
TEST_F(LSChannelPageModel, RangeCodesDigitalLinesAndUnreadableSlopes) {
  // The device's mask offers only four of these codes, but the check and the write-back go by
  // range_code alone. Together with the refused code 23 in the failure table, this fixes the
  // accepted range at 1 to 22.
  for (int32_t code = 1; code <= 22; ++code) {
    LSChannelPageValues v = Passing();
    v.range_code = code;
    EXPECT_FALSE(kordal::dialogs::FirstLSFailure(v, 4, nullptr).has_value()) << code;
    kordal::dialogs::WriteLSChannel(v, &record_);
    EXPECT_EQ(record_.range, static_cast<uint32_t>(code));
  }
  LSChannelPageValues digital = Passing();
  digital.kind_selection = 1;
  digital.configuration_text = "Dev1/ctr0";
  digital.slope_text = "abc";
  digital.offset_text = "0.5";
  digital.slope_edited = digital.offset_edited = true;
  // The record gets a counter name first, and the page carries another in its configuration text.
  // An empty result then shows that the old name was cleared and the new one not stored. The range
  // 22 left by the loop does the same for the range check.
  std::snprintf(record_.physical_channel2, sizeof record_.physical_channel2, "%s", "Dev1/ctr1");
  kordal::dialogs::WriteLSChannel(digital, &record_);
  EXPECT_EQ(record_.terminal_config, 0u);
  EXPECT_EQ(record_.range, 0u);
  EXPECT_STREQ(record_.physical_channel2, "");
  EXPECT_EQ(record_.input_kind, 2u);
  // An unreadable slope becomes 1 and an unreadable offset 0, the values that leave a reading
  // unchanged.
  EXPECT_EQ(record_.coefficients[1], 1.0f);
  EXPECT_EQ(record_.coefficients[0], 0.5f);
}

// An edited Slope or Offset is read by the one reading of typed numbers as a float holds it:
// what does not read is refused naming the field and the text, and the page stays open on it;
// one read is stored exactly.
TEST_F(LSChannelPageModel, AnEditedSlopeOrOffsetIsReadOrRefusedNamingItAndItsText) {
  using kordal::dialogs::LSNumberField;
  // The limits are those of float, not double: 1e308 is a valid double but would overflow the
  // float coefficient.
  const char* const kFloatRange = " is not between -3.4028235e+38 and 3.4028235e+38.";
  // A row with an empty field expects the texts to be accepted, and only then are its stored
  // values compared. The decimal sign follows LC_NUMERIC: "1,5" is refused under "C" but reads as
  // 1.5 under "de_DE.UTF-8", and "1.5" the other way round. The refusal suggests the text
  // rewritten for the current locale.
  const struct {
    const char* locale;
    const char* slope;
    const char* offset;
    std::optional<LSNumberField> field;
    std::string refusal;
    float stored_slope, stored_offset;
  } cases[] = {
      {"C", "abc", "0", LSNumberField::kSlope, "Slope: \"abc\" is not a number.", 0, 0},
      {"C", "1,5", "0", LSNumberField::kSlope, "Slope: \"1,5\" is not a number here: write it as 1.5.", 0, 0},
      {"C", "2,5", "0", LSNumberField::kSlope, "Slope: \"2,5\" is not a number here: write it as 2.5.", 0, 0},
      {"C", "1e308", "0", LSNumberField::kSlope, std::string("Slope: \"1e308\"") + kFloatRange, 0, 0},
      {"C", "", "0", LSNumberField::kSlope, "Slope: \"\" is not a number.", 0, 0},
      {"C", "2", "-1e308", LSNumberField::kOffset, std::string("Offset: \"-1e308\"") + kFloatRange, 0, 0},
      {"C", "2", "x", LSNumberField::kOffset, "Offset: \"x\" is not a number.", 0, 0},
      {"C", "0.02", "-1.5", std::nullopt, "", 0.02f, -1.5f},
      {"C", "99999999999", "0", std::nullopt, "", 99999999999.0f, 0},
      {"de_DE.UTF-8", "1.5", "0", LSNumberField::kSlope, "Slope: \"1.5\" is not a number here: write it as 1,5.", 0, 0},
      {"de_DE.UTF-8", "1,5", "-0,25", std::nullopt, "", 1.5f, -0.25f},
  };
  // The name is copied into a string because setlocale may reuse the storage behind its returned
  // pointer at the next call.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.slope + " " + c.offset);
    // When the locale is not installed, setlocale returns null and changes nothing, so leaving the
    // test here keeps the previous locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    LSChannelPageValues values = Passing();
    values.slope_text = c.slope;
    values.offset_text = c.offset;
    values.slope_edited = values.offset_edited = true;
    const std::optional<kordal::dialogs::LSNumberRefusal> refused = kordal::dialogs::UnreadableLSNumber(values, nullptr);
    // The write-back parses the texts again, so it must run before the locale is restored: "1,5"
    // would not read as 1.5 under "C".
    if (!refused) kordal::dialogs::WriteLSChannel(values, &record_);
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // German locale set for later tests in the process.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(refused.has_value(), c.field.has_value()) << (refused ? refused->refusal : "read");
    if (refused) {
      EXPECT_EQ(refused->field, *c.field);
      EXPECT_EQ(refused->refusal, c.refusal);
    } else {
      // Exact comparison is right here, because text and literal round to the same float:
      // 99999999999 becomes 99999997952 on both sides.
      EXPECT_EQ(record_.coefficients[1], c.stored_slope);
      EXPECT_EQ(record_.coefficients[0], c.stored_offset);
    }
  }
  LSChannelPageValues thermocouple = Passing();
  thermocouple.kind_selection = 2;
  thermocouple.slope_text = "abc";
  thermocouple.slope_edited = true;
  EXPECT_FALSE(kordal::dialogs::UnreadableLSNumber(thermocouple, nullptr)) << "a thermocouple shows no slope";
  LSChannelPageValues untouched = Passing();
  untouched.slope_text = "abc";
  EXPECT_FALSE(kordal::dialogs::UnreadableLSNumber(untouched, nullptr)) << "a slope not edited is not read";
}

}  // namespace
