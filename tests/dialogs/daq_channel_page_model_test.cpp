// The analogue and digital DAQ channel page without its window: Channel Type items, the lists a
// device offers, the rows of each channel type, the OK checks and the write-back.
#include "dialogs/daq_channel/daq_channel_page_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "daq/setup_rules.h"
#include "tests/daq/daq_fixture.h"

namespace {

using namespace kordal::dialogs;

std::vector<uint32_t> Types(const std::vector<ChannelTypeItem>& items) {
  std::vector<uint32_t> types;
  for (const ChannelTypeItem& item : items) types.push_back(item.type);
  return types;
}

TEST(DAQChannelPageModel, ChannelTypesFollowTheClassAndMaskColumns) {
  // The crank-angle types whose mask has bits 0 and 1 (analogue) or 0 and 2 (digital).
  EXPECT_EQ(Types(ChannelTypeItems(false, nullptr)),
            (std::vector<uint32_t>{2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 31, 32, 34, 35}));
  EXPECT_EQ(Types(ChannelTypeItems(true, nullptr)), (std::vector<uint32_t>{4, 8, 9, 14, 15, 16, 31}));

  const std::vector<ChannelTypeItem> analogue = ChannelTypeItems(false, nullptr);
  struct Pressure {
    const char* label;
    int32_t kind;
  };
  const Pressure pressure[] = {{"Cylinder Pressure - Charge Amplifier", GAIN_CHARGE_AMP},
                               {"Cylinder Pressure - Optrand", GAIN_VOLTAGE_OFFSET},
                               {"Cylinder Pressure - Other", GAIN_SLOPE_OFFSET}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(analogue[i].label, pressure[i].label);
    EXPECT_EQ(analogue[i].sensor_kind, pressure[i].kind);
  }
  EXPECT_EQ(analogue[3].label, "Injection Line Pressure");
  EXPECT_EQ(analogue[3].sensor_kind, GAIN_SLOPE_OFFSET);
  EXPECT_EQ(ChannelTypeItems(true, nullptr).front().label, "Needle Lift");
}

TEST(DAQChannelPageModel, TheRecordsTypeAndSensorKindFindTheirItem) {
  const std::vector<ChannelTypeItem> analogue = ChannelTypeItems(false, nullptr);
  const std::vector<ChannelTypeItem> digital = ChannelTypeItems(true, nullptr);
  struct Case {
    bool digital;
    uint32_t type;
    int32_t kind;
    const char* label;  // null: none
  };
  for (const Case& c :
       {Case{false, 2, 2, "Cylinder Pressure - Charge Amplifier"}, Case{false, 2, 3, "Cylinder Pressure - Optrand"},
        Case{false, 2, 1, "Cylinder Pressure - Other"}, Case{false, 2, 0, "Cylinder Pressure - Other"},
        Case{false, 12, 1, "Engine Block Acceleration"}, Case{false, 12, 2, "Engine Block Acceleration"},
        Case{false, 17, 1, nullptr}, Case{false, 23, 1, nullptr}, Case{true, 2, 2, nullptr},
        Case{true, 14, 1, "Crank Position Sensor"}, Case{true, 5, 1, nullptr}}) {
    const std::vector<ChannelTypeItem>& items = c.digital ? digital : analogue;
    const int found = FindChannelTypeItem(items, c.type, c.kind);
    if (c.label == nullptr) {
      EXPECT_EQ(found, -1) << c.type;
    } else {
      ASSERT_GE(found, 0) << c.type;
      EXPECT_EQ(items[found].label, c.label);
    }
  }
}

TEST(DAQChannelPageModel, RangesInTheChoicesOrderWithTheirCodes) {
  const std::vector<RangeItem> some = RangeItems((1u << 6) | (1u << 22) | (1u << 1) | 1u);
  ASSERT_EQ(some.size(), 3u);
  EXPECT_STREQ(some[0].label, "±10V");
  EXPECT_EQ(some[0].code, 1);
  EXPECT_STREQ(some[1].label, "±1.25V");
  EXPECT_EQ(some[1].code, 22);
  EXPECT_STREQ(some[2].label, "0-5V");
  EXPECT_EQ(some[2].code, 6);
  const std::vector<RangeItem> all = RangeItems(0xFFFFFFFFu);
  const int32_t order[] = {9, 1, 2, 18, 3, 22, 4, 11, 20, 12, 13, 10, 5, 6, 17, 7, 21, 8, 14, 19, 15, 16};
  ASSERT_EQ(all.size(), std::size(order));
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].code, order[i]) << i;
  EXPECT_STREQ(all.front().label, "±60V");
  EXPECT_STREQ(all.back().label, "0-100mV");
}

class DAQChannelPageDevice : public daq_test::DaqTest {};

TEST_F(DAQChannelPageDevice, TerminalConfigurationTextsAndTheLogOfAnUnknownOne) {
  struct Case {
    const char* text;
    int32_t code;
  };
  for (const Case& c : {Case{"RSE", 1}, Case{"NRSE", 2}, Case{"Pseudodifferential", 8}, Case{"Differential", 4},
                        Case{"Default", 4}, Case{"rse", 4}})
    EXPECT_EQ(StringToTerminalConfig(c.text), c.code) << c.text;
  EXPECT_TRUE(capture_.Contains("Terminal configuration invalid: Default"));
  EXPECT_TRUE(capture_.Contains("Terminal configuration invalid: rse"));
}

// A device of `count` inputs "DevN/aiK", each supporting the configurations in `attribute`.
DAQDeviceInfo* InputDevice(DAQDeviceInfo** list, uint32_t count, uint32_t attribute, uint32_t range_mask) {
  DAQDeviceInfo* device = daq_test::AddDevice(list, "Dev1", 0x11);
  kordal::daq::FreeChannelInfoList(&device->ai_channels);
  for (uint32_t i = 0; i < count; ++i)
    kordal::daq::AppendChannelInfo(&device->ai_channels, ("Dev1/ai" + std::to_string(i)).c_str(), attribute);
  device->ai_channel_count = count;
  device->ai_range_mask = range_mask;
  return device;
}

std::vector<std::string> Inputs(uint32_t count) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.push_back("/Dev1/ai" + std::to_string(i));
  return names;
}

TEST_F(DAQChannelPageDevice, ChannelConfigurationAndRangeListsOfADevice) {
  const AnalogueInputLists none = AnalogueInputChoices(nullptr, {0, 4, 1, kVoltageInput, {}}, nullptr);
  EXPECT_FALSE(none.enabled);
  EXPECT_FALSE(none.configuration_enabled);
  EXPECT_TRUE(none.channels.empty() && none.configurations.empty() && none.ranges.empty());

  constexpr uint32_t kDiffRse = TERMINAL_DIFFERENTIAL | TERMINAL_RSE;
  const uint32_t ranges = (1u << 1) | (1u << 22);
  struct Case {
    const char* what;
    uint32_t inputs, attribute, channel;
    int32_t configuration, range;
    uint32_t listed;
    int channel_selection;
    std::vector<std::string> configurations;
    int configuration_selection, range_selection;
  };
  const std::vector<std::string> both = {"Differential", "RSE"};
  for (const Case& c : {
           Case{"16 single-ended-capable, Differential: 0-7", 16, kDiffRse, 3, TERMINAL_DIFFERENTIAL, 1, 8, 3, both,
                0, 0},
           Case{"stored 12 under Differential shows 7", 16, kDiffRse, 12, TERMINAL_DIFFERENTIAL, 1, 8, 7, both, 0, 0},
           Case{"RSE lists all 16", 16, kDiffRse, 12, TERMINAL_RSE, 22, 16, 12, both, 1, 1},
           Case{"NRSE unsupported becomes Differential", 16, kDiffRse, 2, TERMINAL_NRSE, 1, 8, 2, both, 0, 0},
           Case{"Differential only: every input", 16, TERMINAL_DIFFERENTIAL, 12, TERMINAL_DIFFERENTIAL, 1, 16, 12,
                {"Differential"}, 0, 0},
           Case{"no configuration: Default", 4, 0, 1, TERMINAL_RSE, 1, 4, 1, {"Default"}, 0, 0},
           Case{"beyond the inputs: the last", 4, kDiffRse, 9, TERMINAL_RSE, 1, 4, 3, both, 1, 0},
           Case{"range code 0: the first", 4, kDiffRse, 0, TERMINAL_RSE, 0, 4, 0, both, 1, 0},
           Case{"range code 23: the first", 4, kDiffRse, 0, TERMINAL_RSE, 23, 4, 0, both, 1, 0},
           Case{"a range the device lacks: none", 4, kDiffRse, 0, TERMINAL_RSE, 5, 4, 0, both, 1, -1},
       }) {
    DAQDeviceInfo* list = nullptr;
    const DAQDeviceInfo* device = InputDevice(&list, c.inputs, c.attribute, ranges);
    const AnalogueInputLists lists =
        AnalogueInputChoices(device, {c.channel, c.configuration, c.range, kVoltageInput, {}}, nullptr);
    EXPECT_TRUE(lists.enabled) << c.what;
    EXPECT_TRUE(lists.configuration_enabled) << c.what;
    EXPECT_EQ(lists.channels, Inputs(c.listed)) << c.what;
    EXPECT_EQ(lists.channel_selection, c.channel_selection) << c.what;
    EXPECT_EQ(lists.configurations, c.configurations) << c.what;
    EXPECT_EQ(lists.configuration_selection, c.configuration_selection) << c.what;
    ASSERT_EQ(lists.ranges.size(), 2u) << c.what;
    EXPECT_EQ(lists.range_selection, c.range_selection) << c.what;
    if (c.range_selection >= 0) {
      EXPECT_STREQ(lists.ranges[c.range_selection].label, c.range == 22 ? "±1.25V" : "±10V") << c.what;
    }
    FreeDeviceList(&list);
  }
}

TEST_F(DAQChannelPageDevice, ThermocoupleTypesAndTheirValues) {
  DAQDeviceInfo* list = nullptr;
  const DAQDeviceInfo* device = InputDevice(&list, 4, TERMINAL_DIFFERENTIAL, 1u << 1);
  const std::vector<std::string> types = {"J Type", "K Type", "N Type", "R Type",
                                          "S Type", "T Type", "B Type", "E Type"};
  const int32_t values[] = {10072, 10073, 10077, 10082, 10085, 10086, 10047, 10055};
  struct Case {
    int32_t stored;
    const char* shown;
  };
  for (const Case& c : {Case{10047, "B Type"}, Case{10072, "J Type"}, Case{10055, "E Type"}, Case{4, "K Type"},
                        Case{0, "K Type"}, Case{10048, "K Type"}}) {
    const AnalogueInputLists lists = AnalogueInputChoices(device, {1, c.stored, 0, kThermocoupleInput, {}}, nullptr);
    EXPECT_EQ(lists.configurations, types);
    ASSERT_GE(lists.configuration_selection, 0);
    EXPECT_EQ(lists.configurations[lists.configuration_selection], c.shown) << c.stored;
    EXPECT_TRUE(lists.configuration_enabled);
    EXPECT_TRUE(lists.ranges.empty()) << "a thermocouple leaves the range choice alone";
    EXPECT_EQ(lists.channels, Inputs(4)) << "every input, whatever the wiring";
    EXPECT_EQ(lists.channel_selection, 1);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ThermocoupleTypeAt(i), values[i]) << i;
  EXPECT_EQ(ThermocoupleTypeAt(8), 0);
  EXPECT_EQ(ThermocoupleTypeAt(-1), 0);
  const AnalogueInputLists other = AnalogueInputChoices(device, {1, 4, 0, 2, {}}, nullptr);
  EXPECT_TRUE(other.channels.empty()) << "no analogue measurement of another kind";
  FreeDeviceList(&list);
}

TEST_F(DAQChannelPageDevice, AChannelBeyondTheInputsProposesTheLowestFreeNumber) {
  DAQDeviceInfo* list = nullptr;
  const DAQDeviceInfo* device = InputDevice(&list, 8, TERMINAL_DIFFERENTIAL, 1u << 1);
  struct Case {
    std::vector<uint32_t> used;
    int proposed;
  };
  for (const Case& c : {
           Case{{}, 0},
           Case{{0, 1, 2}, 3},
           // Out of order a single pass would stop on a used number (2, 1, 0 gives 1); the
           // pass repeats until no used number is hit.
           Case{{2, 1, 0}, 3},
           Case{{1, 0, 3, 2, 5}, 4},
           Case{{0, 1, 2, 3, 4, 5, 6, 7}, -1},  // every listed number used: none
       }) {
    const AnalogueInputLists lists = AnalogueInputChoices(device, {20, 10073, 0, kThermocoupleInput, c.used}, nullptr);
    EXPECT_EQ(lists.channel_selection, c.proposed) << ::testing::PrintToString(c.used);
  }
  // A device without inputs offers nothing to select.
  DAQDeviceInfo* empty_list = nullptr;
  const DAQDeviceInfo* empty = InputDevice(&empty_list, 0, 0, 1u << 1);
  const AnalogueInputLists lists = AnalogueInputChoices(empty, {0, 4, 1, kVoltageInput, {}}, nullptr);
  EXPECT_TRUE(lists.channels.empty());
  EXPECT_EQ(lists.channel_selection, -1);
  EXPECT_FALSE(lists.configuration_enabled);
  FreeDeviceList(&list);
  FreeDeviceList(&empty_list);
}

TEST_F(DAQChannelPageDevice, UsedNumbersLeaveOutThoseOfTheEditedRecordsNumber) {
  for (uint32_t number : {2u, 0u, 2u, 5u}) daq_test::Append(&daq().daq_channels)->channel_number = number;
  DAQChannel edited{};
  edited.channel_number = 2;
  EXPECT_EQ(UsedChannelNumbers(daq(), &edited), (std::vector<uint32_t>{0, 5}));
  EXPECT_EQ(UsedChannelNumbers(daq(), nullptr), (std::vector<uint32_t>{2, 0, 2, 5}));
  EXPECT_EQ(FreeChannelNumber(UsedChannelNumbers(daq(), nullptr)), 1u);
}

DAQChannel Record(uint32_t type, int32_t kind, int32_t input = INPUT_ANALOGUE) {
  DAQChannel record{};
  record.type = type;
  record.gain_type = kind;
  record.input_type = input;
  record.slope = 0.1f / 3.0f;
  record.offset = -1.0f / 7.0f;
  record.charge_amp_gain = 10.0f;
  record.transducer_gain = 20.0f;
  record.digital.set_high = 2.5f;
  record.digital.clear_low = 1.25f;
  std::snprintf(record.units, sizeof record.units, "%s", "mm");
  return record;
}

TEST(DAQChannelPageModel, RowsAndLabelsOfEachChannelType) {
  struct Case {
    const char* what;
    uint32_t type;
    int32_t kind, input;
    UnitsControl units;
    int units_selection;
    bool scaling, position;
    const char *slope_label, *slope_units, *offset_label, *offset_units, *units_text;
  };
  for (const Case& c : {
           Case{"pressure", 2, 1, 1, UnitsControl::kPressureChoice, 0, true, true, "Slope", "bar/V", "Offset", "bar",
                ""},
           Case{"charge amplifier", 2, 2, 1, UnitsControl::kPressureChoice, 0, true, true, "Charge Amp Gain", "pC/V",
                "Transducer Gain", "pC/bar", ""},
           Case{"Optrand", 2, 3, 1, UnitsControl::kPressureChoice, 2, true, true, "Transducer Gain", "mV/psi",
                "Minimum Voltage", "V", ""},
           Case{"crank sensor", 14, 1, 1, UnitsControl::kFixedText, 0, true, false, "Latch High", "V", "Latch Low", "V",
                "V"},
           Case{"cam sensor", 15, 1, 1, UnitsControl::kFixedText, 0, true, false, "Latch High", "V", "Latch Low", "V",
                "V"},
           Case{"digital crank sensor", 14, 1, 2, UnitsControl::kFixedText, 0, false, false, "", "", "", "", "V"},
           Case{"needle lift", 4, 1, 1, UnitsControl::kFreeText, 0, true, true, "Slope", "mm/V", "Offset", "mm", "mm"},
           Case{"digital needle lift", 4, 1, 2, UnitsControl::kFreeText, 0, true, true, "Slope", "mm/bit", "Offset",
                "mm", "mm"},
       }) {
    const CalibrationLayout layout = LayoutCalibration(Record(c.type, c.kind, c.input), c.type, c.kind, nullptr);
    EXPECT_EQ(layout.units, c.units) << c.what;
    EXPECT_EQ(layout.units_selection, c.units_selection) << c.what;
    EXPECT_EQ(layout.scaling_rows, c.scaling) << c.what;
    EXPECT_EQ(layout.position_rows, c.position) << c.what;
    EXPECT_EQ(layout.slope_label, c.slope_label) << c.what;
    EXPECT_EQ(layout.slope_units, c.slope_units) << c.what;
    EXPECT_EQ(layout.offset_label, c.offset_label) << c.what;
    EXPECT_EQ(layout.offset_units, c.offset_units) << c.what;
    EXPECT_EQ(layout.units_text, c.units_text) << c.what;
  }
  const CalibrationLayout amplifier = LayoutCalibration(Record(2, 2), 2, 2, nullptr);
  EXPECT_EQ(amplifier.slope_text, "10.000000");
  EXPECT_EQ(amplifier.offset_text, "20.000000");
  EXPECT_EQ(LayoutCalibration(Record(14, 1), 14, 1, nullptr).slope_text, "2.500000");
  EXPECT_EQ(LayoutCalibration(Record(2, 3), 2, 3, nullptr).select_range, 6);
  // Slope and offset show every digit a float holds.
  const CalibrationLayout plain = LayoutCalibration(Record(4, 1), 4, 1, nullptr);
  EXPECT_EQ(std::strtof(plain.slope_text.c_str(), nullptr), 0.1f / 3.0f);
  EXPECT_EQ(std::strtof(plain.offset_text.c_str(), nullptr), -1.0f / 7.0f);
}

TEST(DAQChannelPageModel, APressureUnitRelabelsWithoutConverting) {
  struct Case {
    int32_t kind;
    int position;
    const char *slope_units, *offset_units;
  };
  for (const Case& c : {Case{1, 0, "bar/V", "bar"}, Case{1, 1, "kPa/V", "kPa"}, Case{1, 2, "psi/V", "psi"},
                        Case{1, -1, "units/V", "units"}, Case{2, 0, "pC/V", "pC/bar"}, Case{2, 1, "pC/V", "pC/kPa"},
                        Case{2, 2, "pC/V", "pC/psi"}, Case{3, 0, "mV/bar", "V"}, Case{3, 1, "mV/kPa", "V"},
                        Case{3, 2, "mV/psi", "V"}}) {
    const CalibrationLayout layout = LayoutCalibration(Record(2, c.kind), 2, c.kind, nullptr);
    const auto labels = PressureUnitLabels(c.kind, c.position, layout, nullptr);
    ASSERT_TRUE(labels.has_value());
    EXPECT_EQ(labels->slope_units, c.slope_units) << c.kind << " " << c.position;
    EXPECT_EQ(labels->offset_units, c.offset_units) << c.kind << " " << c.position;
  }
  EXPECT_FALSE(PressureUnitLabels(1, 0, LayoutCalibration(Record(4, 1), 4, 1, nullptr), nullptr));
}

TEST(DAQChannelPageModel, TDCOffsetsComeIntoTheCycleAndOnWholeSamples) {
  struct Case {
    double typed;
    uint32_t strokes, samples;
    float stored;
    bool modified;
  };
  for (const Case& c :
       {Case{725, 4, 3600, 5.0f, true}, Case{-30, 4, 3600, 330.0f, true}, Case{12.34, 4, 3600, 12.3f, true},
        Case{12.5, 4, 3600, 12.5f, false}, Case{720, 4, 3600, 720.0f, false}, Case{1440, 4, 3600, 720.0f, true},
        Case{-400, 4, 3600, 320.0f, true}, Case{365, 2, 7200, 5.0f, true}, Case{0.3, 4, 7200, 0.3f, false},
        Case{12.34, 4, 0, 12.34f, false}}) {
    const TDCOffset offset = NormaliseTDCOffset(c.typed, c.strokes, c.samples);
    EXPECT_FLOAT_EQ(offset.value, c.stored) << c.typed;
    EXPECT_EQ(offset.modified, c.modified) << c.typed;
  }
}

// Page values that pass every check, for a device and the first type item of `type`.
struct Page {
  DAQDeviceInfo device{};
  std::vector<ChannelTypeItem> items;
  DAQChannelPageValues values;
  Page(bool digital, uint32_t type, int32_t kind) : items(ChannelTypeItems(digital, nullptr)) {
    device.serial_number = 0x77;
    values.device = &device;
    values.configuration = 0;
    values.configuration_text = "RSE";
    values.range = 0;
    values.range_code = 22;
    values.channel = 1;
    values.channel_text = "/Dev1/ai1";
    values.type = &items[FindChannelTypeItem(items, type, kind)];
    values.cylinder = 2;
    values.name = "CYLPR3";
    values.description = "Cylinder Pressure for Cylinder 3";
    values.units_position = type == CHANNEL_CYLPR && !digital ? (kind == GAIN_VOLTAGE_OFFSET ? 2 : 0) : -1;
  }
};

TEST(DAQChannelPageModel, OnlyTheFirstFailingCheckIsReported) {
  struct Case {
    const char* what;
    void (*spoil)(DAQChannelPageValues&);
    bool digital;
    const char* message;  // null: passes
  };
  const Case cases[] = {
      {"complete", [](DAQChannelPageValues&) {}, false, nullptr},
      {"no device", [](DAQChannelPageValues& v) { v.device = nullptr, v.channel = -1, v.cylinder = -1; }, false,
       "You must select a valid device"},
      {"no configuration", [](DAQChannelPageValues& v) { v.configuration = -1, v.range = -1, v.channel = -1; }, false,
       "You must select a valid input configuration"},
      {"no range", [](DAQChannelPageValues& v) { v.range = -1, v.type = nullptr; }, false,
       "You must select a valid input voltage range"},
      {"digital without configuration", [](DAQChannelPageValues& v) { v.configuration = -1, v.range = -1; }, true,
       nullptr},
      {"no channel", [](DAQChannelPageValues& v) { v.channel = -1, v.cylinder = -1; }, false,
       "You must select a valid channel"},
      {"no type", [](DAQChannelPageValues& v) { v.type = nullptr, v.cylinder = -1; }, true,
       "You must select a valid channel type"},
      {"no cylinder", [](DAQChannelPageValues& v) { v.cylinder = -1; }, false,
       "You must select a valid cylinder number"},
  };
  for (const Case& c : cases) {
    Page page(c.digital, 4, 1);
    c.spoil(page.values);
    const auto failure = FirstFailure(page.values, c.digital, nullptr);
    if (c.message == nullptr) {
      EXPECT_FALSE(failure) << c.what;
    } else {
      EXPECT_EQ(failure.value_or(""), c.message) << c.what;
    }
  }
}

class DAQChannelPageWrite : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    daq().engine.number_of_strokes = 4;
    daq().engine.number_of_cylinders = 4;
    daq().engine.firing_order = static_cast<uint32_t>(-1);
    daq().minimum_resolution = 3600;
  }
};

TEST_F(DAQChannelPageWrite, AValidPageWritesTheSelectionsIntoTheRecord) {
  DAQChannel record = Record(4, 1);
  Page page(false, 2, GAIN_CHARGE_AMP);
  const WriteNotices notices = WriteDAQChannel(page.values, daq(), &record);
  EXPECT_EQ(record.device_serial, 0x77u);
  EXPECT_EQ(record.channel_number, 1u);
  EXPECT_STREQ(record.physical_channel, "/Dev1/ai1");
  EXPECT_STREQ(record.name, "CYLPR3");
  EXPECT_EQ(record.type, 2u);
  EXPECT_EQ(record.gain_type, GAIN_CHARGE_AMP);
  EXPECT_EQ(record.cylinder, 3u);
  EXPECT_STREQ(record.description, "Cylinder Pressure for Cylinder 3");
  EXPECT_EQ(record.terminal_config, TERMINAL_RSE);
  EXPECT_EQ(record.range, 22);
  EXPECT_STREQ(record.units, "bar");
  EXPECT_FALSE(notices.tdc_modified);

  DAQChannel digital = Record(14, 1, INPUT_DIGITAL);
  digital.terminal_config = TERMINAL_RSE;
  Page digital_page(true, 14, 1);
  WriteDAQChannel(digital_page.values, daq(), &digital);
  EXPECT_EQ(digital.terminal_config, 0);
  EXPECT_EQ(digital.range, 6) << "a digital line is stored as 0-5V";
}

// Every text goes into its field as 8-bit ASCII, each character beyond ASCII one "_".
TEST_F(DAQChannelPageWrite, TextsAreStoredAsAscii) {
  DAQChannel record = Record(4, 1);
  Page page(false, 4, 1);
  page.values.channel_text = "/Dev\xC2\xB5/ai1";   // "/Devµ/ai1"
  page.values.name = "Nadel\xC3\xA4";               // "Nadelä"
  page.values.description = "Hub 1\xE2\x80\x93" "2";  // "Hub 1–2"
  page.values.units_text = "\xC2\xB5m";             // "µm"
  page.values.units_edited = true;
  WriteDAQChannel(page.values, daq(), &record);
  EXPECT_STREQ(record.physical_channel, "/Dev_/ai1");
  EXPECT_STREQ(record.name, "Nadel_");
  EXPECT_STREQ(record.description, "Hub 1_2");
  EXPECT_STREQ(record.units, "_m");
}

// Opening and pressing OK leaves every stored float bit for bit as it was.
TEST_F(DAQChannelPageWrite, AnUntouchedPageKeepsTheStoredFloats) {
  struct Case {
    uint32_t type;
    int32_t kind, input;
  };
  for (const Case& c :
       {Case{2, 1, 1}, Case{2, 2, 1}, Case{2, 3, 1}, Case{4, 1, 1}, Case{4, 1, 2}, Case{14, 1, 1}, Case{31, 1, 2}}) {
    DAQChannel record = Record(c.type, c.kind, c.input);
    if (c.type == 14) record.slope = 1.0f, record.offset = 0.0f;
    record.tdc_offset = 0.1f / 3.0f;
    const DAQChannel before = record;
    Page page(c.input == INPUT_DIGITAL, c.type, c.kind);
    const CalibrationLayout layout = LayoutCalibration(record, c.type, c.kind, nullptr);
    page.values.slope_text = layout.slope_text;
    page.values.offset_text = layout.offset_text;
    page.values.units_text = layout.units_text;
    page.values.tdc_text = TDCOffsetText(record.tdc_offset);
    WriteDAQChannel(page.values, daq(), &record);
    const float* kept[] = {
        &record.slope,      &record.offset,           &record.charge_amp_gain,  &record.transducer_gain,
        &record.tdc_offset, &record.digital.set_high, &record.digital.clear_low};
    const float* was[] = {
        &before.slope,      &before.offset,           &before.charge_amp_gain,  &before.transducer_gain,
        &before.tdc_offset, &before.digital.set_high, &before.digital.clear_low};
    for (std::size_t i = 0; i < std::size(kept); ++i)
      EXPECT_EQ(std::memcmp(kept[i], was[i], sizeof(float)), 0) << "type " << c.type << " kind " << c.kind << " #" << i;
  }
}

TEST_F(DAQChannelPageWrite, EditedCalibrationsBecomeSlopeAndOffset) {
  struct Case {
    const char* what;
    uint32_t type;
    int32_t kind;
    int units;
    const char *slope_text, *offset_text;
    float slope, offset, amplifier, transducer;
  };
  const float optrand_slope = 1000.0f * 0.06894757f / 2.5f;  // 27.579 bar/V
  for (const Case& c : {
           Case{"charge amplifier", 2, 2, 0, "10", "20", 0.5f, 0.0f, 10.0f, 20.0f},
           Case{"transducer in pC/kPa", 2, 2, 1, "10", "0.2", 0.5f, 0.0f, 10.0f, 20.0f},
           Case{"transducer gain 0", 2, 2, 0, "10", "0", 10.0f, 0.0f, 10.0f, 1.0f},
           Case{"Optrand", 2, 3, 2, "2.5", "0.5", optrand_slope, -0.5f * optrand_slope, 10.0f, 20.0f},
           Case{"pressure in kPa", 2, 1, 1, "50", "-20", 0.5f, -0.2f, 10.0f, 20.0f},
           Case{"needle lift", 4, 1, -1, "0.25", "-1", 0.25f, -1.0f, 10.0f, 20.0f},
       }) {
    DAQChannel record = Record(c.type, c.kind);
    Page page(false, c.type, c.kind);
    page.values.units_position = c.units;
    page.values.slope_text = c.slope_text;
    page.values.offset_text = c.offset_text;
    page.values.slope_edited = page.values.offset_edited = true;
    WriteDAQChannel(page.values, daq(), &record);
    EXPECT_NEAR(record.slope, c.slope, 1e-5f * std::fabs(c.slope)) << c.what;
    EXPECT_NEAR(record.offset, c.offset, 1e-5f * (std::fabs(c.offset) + 1e-3f)) << c.what;
    EXPECT_FLOAT_EQ(record.charge_amp_gain, c.amplifier) << c.what;
    EXPECT_FLOAT_EQ(record.transducer_gain, c.transducer) << c.what;
  }
  // Reopened, the Optrand channel shows what was typed.
  DAQChannel optrand = Record(2, 3);
  optrand.slope = optrand_slope;
  optrand.offset = -0.5f * optrand_slope;
  const CalibrationLayout shown = LayoutCalibration(optrand, 2, 3, nullptr);
  EXPECT_EQ(shown.slope_text, "2.500000");
  EXPECT_EQ(shown.offset_text, "0.500000");
}

TEST_F(DAQChannelPageWrite, TextsThatAreNoNumbersLeaveTheirFields) {
  DAQChannel record = Record(4, 1);
  const DAQChannel before = record;
  Page page(false, 4, 1);
  page.values.slope_text = "abc";
  page.values.offset_text = "";
  page.values.tdc_text = "12x";
  page.values.slope_edited = page.values.offset_edited = page.values.tdc_edited = true;
  WriteDAQChannel(page.values, daq(), &record);
  EXPECT_EQ(record.slope, before.slope);
  EXPECT_EQ(record.offset, before.offset);
  EXPECT_EQ(record.tdc_offset, before.tdc_offset);
}

// A typed number OK cannot read is refused by its field's name and text, in the locale's form.
TEST(DAQChannelPageModel, ANumberThatCannotBeReadIsRefusedNamingTheFieldAndTheText) {
  struct Case {
    const char* locale;
    const char* text;
    const char* refusal;  // null: read
  };
  const Case cases[] = {
      {"C", "1.5", nullptr},
      {"C", " -2e3 ", nullptr},
      {"C", "abc", "Slope: \"abc\" is not a number."},
      {"C", "", "Slope: \"\" is not a number."},
      {"C", "2,5", "Slope: \"2,5\" is not a number here: write it as 2.5."},
      {"C", "1,000.5", "Slope: \"1,000.5\" is not a number."},
      {"de_DE.utf8", "1,5", nullptr},
      {"de_DE.utf8", "1.5", "Slope: \"1.5\" is not a number here: write it as 1,5."},
      {"de_DE.utf8", "abc", "Slope: \"abc\" is not a number."},
  };
  const std::string had = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    const std::optional<std::string> refusal = kordal::util::NumberFieldRefusal("Slope", c.text, nullptr);
    std::setlocale(LC_NUMERIC, had.c_str());
    if (c.refusal == nullptr)
      EXPECT_FALSE(refusal) << c.locale << " " << c.text << ": " << refusal.value_or("");
    else
      EXPECT_EQ(refusal.value_or("read"), c.refusal) << c.locale << " " << c.text;
  }
}

// Only a field the user typed into is checked, in the page's order.
TEST(DAQChannelPageModel, TheFirstTypedFieldThatCannotBeReadIsRefused) {
  DAQChannelPageValues values;
  values.slope_label = "Sensitivity (pC/bar)";
  values.offset_label = "Offset (bar)";
  values.slope_text = "abc";
  values.offset_text = "x1";
  values.tdc_text = "?";
  EXPECT_FALSE(UnreadableNumber(values, 4, nullptr)) << "nothing typed";
  values.tdc_edited = true;
  EXPECT_EQ(UnreadableNumber(values, 4, nullptr).value_or(""), "TDC Offset: \"?\" is not a number.");
  values.offset_edited = true;
  EXPECT_EQ(UnreadableNumber(values, 4, nullptr).value_or(""), "Offset (bar): \"x1\" is not a number.");
  values.slope_edited = true;
  EXPECT_EQ(UnreadableNumber(values, 4, nullptr).value_or(""), "Sensitivity (pC/bar): \"abc\" is not a number.");
  values.slope_text = values.offset_text = values.tdc_text = "3";
  EXPECT_FALSE(UnreadableNumber(values, 4, nullptr));
}

// A scaling value is stored as a float and a TDC offset within the engine's cycle: beyond
// either, the value was once stored as infinity or wrapped round the cycle.
TEST(DAQChannelPageModel, ATypedNumberTheChannelCannotHoldIsRefusedNamingTheField) {
  struct Case {
    const char *slope, *offset, *tdc;
    uint32_t strokes;
    const char* refusal;  // none: taken
  };
  for (const Case& c : {Case{"1e308", "0", "0", 4, "Slope: \"1e308\" is not between -3.4028235e+38 and 3.4028235e+38."},
                        Case{"1", "-1e39", "0", 4, "Offset: \"-1e39\" is not between -3.4028235e+38 and 3.4028235e+38."},
                        Case{"1e-50", "0", "0", 4, "Slope: \"1e-50\" is too close to 0 to be held."},
                        Case{"1", "0", "725", 4, "TDC Offset: \"725\" is not between 0 and 720."},
                        Case{"1", "0", "-30", 4, "TDC Offset: \"-30\" is not between 0 and 720."},
                        Case{"1", "0", "99999999999", 4, "TDC Offset: \"99999999999\" is not between 0 and 720."},
                        Case{"1", "0", "365", 2, "TDC Offset: \"365\" is not between 0 and 360."},
                        Case{"1", "0", "720", 4, nullptr}, Case{"1", "0", "360", 2, nullptr},
                        Case{"3e38", "-3e38", "0", 4, nullptr}}) {
    DAQChannelPageValues values;
    values.slope_label = "Slope";
    values.offset_label = "Offset";
    values.slope_text = c.slope;
    values.offset_text = c.offset;
    values.tdc_text = c.tdc;
    values.slope_edited = values.offset_edited = values.tdc_edited = true;
    const std::optional<std::string> refusal = UnreadableNumber(values, c.strokes, nullptr);
    if (c.refusal == nullptr)
      EXPECT_FALSE(refusal) << c.slope << " " << c.offset << " " << c.tdc << ": " << refusal.value_or("");
    else
      EXPECT_EQ(refusal.value_or("taken"), c.refusal) << c.slope << " " << c.offset << " " << c.tdc;
  }
  // The channel holds its offset on one of the acquisition's samples: one between two, once
  // moved onto the lower, is refused naming both.
  DAQChannelPageValues values;
  values.tdc_edited = true;
  for (const auto& [typed, refusal] : std::vector<std::pair<const char*, const char*>>{
           {"5.05", "TDC Offset: \"5.05\" lies between the steps 5 and 5.1."},
           {"719.95", "TDC Offset: \"719.95\" lies between the steps 719.9 and 720."},
           {"5.1", nullptr},
           {"0", nullptr},
           {"719.9", nullptr}}) {
    values.tdc_text = typed;
    const std::optional<std::string> read = UnreadableNumber(values, 4, nullptr, 3600);
    if (refusal == nullptr)
      EXPECT_FALSE(read) << typed << ": " << read.value_or("");
    else
      EXPECT_EQ(read.value_or("taken"), refusal) << typed;
  }
}

// The slope is worked out by dividing by a transducer's gain: one that gives no slope a float
// can hold is refused, where the slope was once set to 1 or the typed gain dropped unsaid.
TEST(DAQChannelPageModel, ATransducerGainThatGivesNoSlopeIsRefusedNamingIt) {
  struct Case {
    int32_t kind;
    const char *slope, *offset;
    const char* refusal;  // none: taken
  };
  for (const Case& c :
       {Case{GAIN_CHARGE_AMP, "10", "0", "Transducer Gain: \"0\" gives no slope the channel can hold."},
        Case{GAIN_CHARGE_AMP, "10", "1e-8", "Transducer Gain: \"1e-8\" gives no slope the channel can hold."},
        Case{GAIN_CHARGE_AMP, "10", "-16", nullptr}, Case{GAIN_CHARGE_AMP, "0", "20", nullptr},
        Case{GAIN_VOLTAGE_OFFSET, "0", "0.5", "Transducer Gain: \"0\" gives no slope the channel can hold."},
        Case{GAIN_VOLTAGE_OFFSET, "1e12", "0.5", "Transducer Gain: \"1e12\" gives no slope the channel can hold."},
        Case{GAIN_VOLTAGE_OFFSET, "1e-37", "0.5", "Transducer Gain: \"1e-37\" gives no slope the channel can hold."},
        Case{GAIN_VOLTAGE_OFFSET, "2.5", "0", nullptr}, Case{GAIN_SLOPE_OFFSET, "0", "0", nullptr}}) {
    const ChannelTypeItem item{CHANNEL_CYLPR, c.kind, "Cylinder Pressure"};
    DAQChannelPageValues values;
    values.type = &item;
    values.slope_label = c.kind == GAIN_CHARGE_AMP ? "Charge Amp Gain" : "Transducer Gain";
    values.offset_label = c.kind == GAIN_CHARGE_AMP ? "Transducer Gain" : "Minimum Voltage";
    values.slope_text = c.slope;
    values.offset_text = c.offset;
    values.slope_edited = values.offset_edited = true;
    const std::optional<std::string> refusal = UnreadableNumber(values, 4, nullptr);
    if (c.refusal == nullptr)
      EXPECT_FALSE(refusal) << c.kind << " " << c.slope << " " << c.offset << ": " << refusal.value_or("");
    else
      EXPECT_EQ(refusal.value_or("taken"), c.refusal) << c.kind << " " << c.slope << " " << c.offset;
  }
}

TEST_F(DAQChannelPageWrite, TypedTDCOffsetsAndTheFiringOrder) {
  DAQChannel record = Record(2, 1);
  Page page(false, 2, 1);
  page.values.tdc_text = "725";
  page.values.tdc_edited = true;
  EXPECT_TRUE(WriteDAQChannel(page.values, daq(), &record).tdc_modified);
  EXPECT_FLOAT_EQ(record.tdc_offset, 5.0f);
  page.values.tdc_text = "12.5";
  EXPECT_FALSE(WriteDAQChannel(page.values, daq(), &record).tdc_modified);
  EXPECT_FLOAT_EQ(record.tdc_offset, 12.5f);

  // With a firing order the typed offset counts for nothing: the cylinder's place does.
  daq().engine.firing_order = 4;
  page.values.tdc_text = "99";
  page.values.cylinder = 2;
  EXPECT_FALSE(WriteDAQChannel(page.values, daq(), &record).tdc_modified);
  EXPECT_EQ(record.tdc_offset, firing_order_offset(4, 3, 4));
}

TEST_F(DAQChannelPageWrite, APressureSensitivityAbove100BarPerVoltWarns) {
  struct Case {
    uint32_t type;
    const char* slope;
    bool warns;
  };
  for (const Case& c : {Case{2, "150", true}, Case{2, "100", false}, Case{2, "50", false}, Case{3, "150", false}}) {
    DAQChannel record = Record(c.type, 1);
    Page page(false, c.type, 1);
    page.values.slope_text = c.slope;
    page.values.slope_edited = true;
    EXPECT_EQ(WriteDAQChannel(page.values, daq(), &record).high_sensitivity, c.warns) << c.type << " " << c.slope;
  }
}

TEST(DAQChannelPageModel, CylinderItemsAndTheRecordsCylinder) {
  EXPECT_EQ(CylinderItems(4), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(CylinderSelection(0, 4), 0) << "cylinder 0 selects \"1\"";
  EXPECT_EQ(CylinderSelection(3, 4), 2);
  EXPECT_EQ(CylinderSelection(5, 4), -1);
  EXPECT_EQ(TDCOffsetText(12.5f), "12.5");
  EXPECT_EQ(TDCOffsetText(0.0f), "0.0");
}

// An Optrand sensitivity of 0 gives no slope: it is taken as a text that is no number, and the
// minimum voltage then scales by the stored slope. A stored slope of 0 shows empty texts.
TEST_F(DAQChannelPageWrite, AZeroOptrandSensitivityKeepsTheSlope) {
  DAQChannel record = Record(CHANNEL_CYLPR, GAIN_VOLTAGE_OFFSET);
  const float stored_slope = record.slope;
  Page page(false, CHANNEL_CYLPR, GAIN_VOLTAGE_OFFSET);
  page.values.slope_text = "0";
  page.values.offset_text = "0.5";
  page.values.slope_edited = page.values.offset_edited = true;
  WriteDAQChannel(page.values, daq(), &record);
  EXPECT_EQ(record.slope, stored_slope);
  EXPECT_FLOAT_EQ(record.offset, -0.5f * stored_slope);

  DAQChannel flat = Record(CHANNEL_CYLPR, GAIN_VOLTAGE_OFFSET);
  flat.slope = 0.0f;
  const CalibrationLayout shown = LayoutCalibration(flat, CHANNEL_CYLPR, GAIN_VOLTAGE_OFFSET, nullptr);
  EXPECT_EQ(shown.slope_text, "");
  EXPECT_EQ(shown.offset_text, "");
}

}  // namespace
