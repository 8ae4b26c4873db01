// The "Advanced Config" table without a window: its nine categories and 45 properties, the
// values they show and store back (timeout, sleep time, CDM scale, XCP version, AK codes,
// missing-data policies), the acquisition rates and the engine-speed entries with their
// initial selection and read-back. Speeds are checked against 1000 / i / segments x
// (strokes / 2) x 60 worked by hand; rates against the divisors of 7200.
#include "dialogs/advanced_settings_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace {

using namespace kordal::dialogs;

// Holds a configuration together with the live file it refers to. The pointers set up by Live lead
// into the fixture's own members, so a fixture must stay where it is and not be copied; each test
// or case makes a fresh one.
struct Fixture {
  DAQStructure daq;
  std::vector<ChannelData> channels;
  FileData file{};
  DataSource source;

  Fixture() {
    // These values fix the numbers expected below: four strokes make a cycle of 720 degrees, and
    // six cylinders limit the acquisition rates to 12 per cycle.
    daq.engine.number_of_strokes = 4;
    daq.engine.number_of_cylinders = 6;
    daq.encoder_resolution = 3600;
    daq.segments_per_cycle = 6;
  }
  // Live channels of which the first `count` are the configuration's own (not standard).
  void Live(const std::vector<std::pair<const char*, uint32_t>>& named, uint32_t own) {
    // The vector gets its full size before its address is taken below, since growing it later
    // would leave file.channels pointing at freed memory.
    channels.assign(named.size(), ChannelData{});
    for (size_t i = 0; i < named.size(); ++i) {
      // The entries were zeroed by assign, so copying one byte less than the array holds leaves a
      // terminator even for a name that is too long.
      std::strncpy(channels[i].name, named[i].first, sizeof channels[i].name - 1);
      channels[i].abscissa.type = named[i].second;
    }
    file.channels = channels.data();
    file.number_of_channels = static_cast<uint32_t>(channels.size());
    source.file = &file;
    daq.daq_source = &source;
    // The standard channels are what remains after the configuration's own, so own must not exceed
    // the number of names: the subtraction is unsigned and would wrap.
    daq.standard_channel_count = static_cast<uint32_t>(named.size()) - own;
    daq.file_channel_count = static_cast<uint32_t>(named.size());
  }
};

TEST(AdvancedSettingsTable, NineCategoriesOf45PropertiesWithTheirNamesAndLimits) {
  std::vector<std::string> categories;
  int properties = 0;
  // Category headings and properties share one table and differ by their kind, so the two are
  // counted apart in a single pass.
  for (const AdvancedRow& row : AdvancedSettingRows()) {
    if (row.kind == AdvancedKind::kCategory)
      categories.push_back(row.name);
    else
      ++properties;
  }
  EXPECT_EQ(properties, 45);
  EXPECT_EQ(categories, (std::vector<std::string>{"Data Acquisition", "Cold Start Recording", "AK Server", "XCP",
                                                  "TDC Determination", "National Instruments DAQmx (Analogue Input)",
                                                  "External Clock Interpolation", "Low Speed DAQ", "Simulated Data"}));
  struct Case {
    // The name is the key for FindAdvancedRow, while the label is what the table shows. They
    // differ where the category already supplies the context: "AI Sleep Time" is shown as "Sleep
    // Time".
    const char* name;
    const char* label;
    const char* units;
    bool limited;
    double minimum, maximum;
  };
  const Case cases[] = {
      {"Timeout", "Timeout", "s", false, 0, 0},
      {"CDM Tolerance", "CDM Tolerance", "%", true, 0, 100},
      {"Maximum Sample Rate", "Maximum Sample Rate", "Hz", true, 10000, 10000000},
      {"Enable Cold Start Recording", "Enable", nullptr, false, 0, 0},
      {"Cold Start Cycles", "Cycles", nullptr, true, 1, 10000},
      {"AK Port", "Ethernet Port", nullptr, true, 0, 65535},
      {"XCP Correction", "Time Correction", "\xC2\xB5s", true, -1000000, 1000000},
      {"XCP Cycle Offset", "Cycle Offset", "deg", true, -14400, 14400},
      {"TDC Delta P", "Minimum Delta Pressure", "bar", true, 0.1, 100},
      {"AI Sleep Time", "Sleep Time", "ms", false, 0, 0},
      {"Time Buffer Size", "Buffer Size", "s", true, 1, 100},
      {"Crankshaft Plausibility Filter", "Crankshaft Plausibility Filter", nullptr, true, 0, 1},
      {"Maximum Segment Time", "Maximum Segment Time", "ms", true, 1, 1000},
  };
  for (const Case& c : cases) {
    const AdvancedRow* row = FindAdvancedRow(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_STREQ(row->label, c.label) << c.name;
    // Units may be null for a plain number or switch. Both sides are turned into strings first,
    // because building a std::string from a null pointer is undefined.
    EXPECT_EQ(row->units ? std::string(row->units) : "", c.units ? std::string(c.units) : "") << c.name;
    EXPECT_EQ(row->limited, c.limited) << c.name;
    EXPECT_EQ(row->minimum, c.minimum) << c.name;
    EXPECT_EQ(row->maximum, c.maximum) << c.name;
  }
  EXPECT_FALSE(FindAdvancedRow("XCP Correction")->translatedUnits);
  EXPECT_STREQ(FindAdvancedRow("AI Sample Clock Timing")->choices[1].label, "DAQmx_Val_HWTimedSinglePoint ");
  EXPECT_STREQ(FindAdvancedRow("AI Sample Timing")->choices[1].label, "DAQmx_Val_SampClk");
}

// Each number row's limits lie within what its field's type holds, so that a typed value the
// row takes is stored as typed, not saturated.
TEST(AdvancedSettingsTable, EachNumberRowsLimitsLieWithinItsStorage) {
  int number_rows = 0;
  for (const AdvancedRow& row : AdvancedSettingRows()) {
    if (row.kind != AdvancedKind::kUInt && row.kind != AdvancedKind::kInt && row.kind != AdvancedKind::kFloat) continue;
    ++number_rows;
    const kordal::util::NumberStorage storage = AdvancedRowStorage(row);
    // No field behind a number row is a double, so a row reported with that storage would mean
    // that its field's real type was not recognised.
    EXPECT_NE(storage, kordal::util::NumberStorage::kDouble) << row.name;
    if (!row.limited) continue;
    EXPECT_GE(row.minimum, kordal::util::StorageMinimum(storage)) << row.name;
    EXPECT_LE(row.maximum, kordal::util::StorageMaximum(storage)) << row.name;
  }
  // Keeps the loop from passing without having checked anything, should the filter on the kinds
  // stop matching rows.
  EXPECT_GT(number_rows, 20);
  const AdvancedRow* sleep = FindAdvancedRow("AI Sleep Time");
  ASSERT_NE(sleep, nullptr);
  // The row accepts -1 although the field is unsigned. Its range must therefore be judged as a
  // signed 32-bit one, or a negative entry would count as outside the storage.
  EXPECT_EQ(AdvancedRowStorage(*sleep), kordal::util::NumberStorage::kInt32) << "a signed row over an unsigned word";
}

// Shown values are not always the stored ones. The tolerance is scaled to percent (0.05 gives 5),
// fractions are cut towards zero (2.7 gives 2 and -2.5 gives -2, not -3), the unsigned sleep time
// is read as signed, and a switch holding 7 shows as 1.
TEST(AdvancedSettingsTable, ShownValues) {
  Fixture f;
  f.daq.cdm_tolerance = 0.05f;
  f.daq.timeout = 2.7f;
  f.daq.ai_sleep_time = static_cast<uint32_t>(-1);
  f.daq.xcp_cycle_offset = -2.5f;
  f.daq.reset_devices_before_daq = 7;
  EXPECT_NEAR(AdvancedShownValue(*FindAdvancedRow("CDM Tolerance"), f.daq), 5.0, 1e-5);
  EXPECT_EQ(AdvancedShownValue(*FindAdvancedRow("Timeout"), f.daq), 2.0);
  EXPECT_EQ(AdvancedShownValue(*FindAdvancedRow("AI Sleep Time"), f.daq), -1.0);
  EXPECT_EQ(AdvancedShownValue(*FindAdvancedRow("XCP Cycle Offset"), f.daq), -2.0);
  EXPECT_EQ(AdvancedShownValue(*FindAdvancedRow("Reset Devices Before DAQ"), f.daq), 1.0);
}

// Some values must not be stored as given. A timeout of 2 is just what the table shows for 2.7, so
// storing it would lose the fraction without the user having changed anything. A sleep time of -1
// leaves the 9, while 0 is a real value and replaces it.
TEST(AdvancedSettingsTable, StoredValuesWithTheRulesOfOK) {
  struct Case {
    const char* name;
    double value;
    // Reads the field back as a double whatever its type, so one table covers floats, integers and
    // flags. Widening a float is exact, which is why EXPECT_EQ works with expected values written
    // as 0.025f and 2.7f.
    std::function<double(const DAQStructure&)> field;
    double expected;
  };
  const Case cases[] = {
      {"CDM Tolerance", 2.5, [](const DAQStructure& d) { return d.cdm_tolerance; }, 0.025f},
      {"XCP Version", 0x0104, [](const DAQStructure& d) { return d.xcp_version; }, 260},
      {"AK Protocol", 3, [](const DAQStructure& d) { return d.ak_protocol; }, 3},
      {"Timeout", 0, [](const DAQStructure& d) { return d.timeout; }, 2.7f},  // 0 not applied
      {"Timeout", 2, [](const DAQStructure& d) { return d.timeout; }, 2.7f},  // shown value kept
      {"Timeout", 5, [](const DAQStructure& d) { return d.timeout; }, 5},     // changed: stored
      {"AI Sleep Time", -1, [](const DAQStructure& d) { return d.ai_sleep_time; }, 9},
      {"AI Sleep Time", 0, [](const DAQStructure& d) { return d.ai_sleep_time; }, 0},
      {"Missing DAQ Data", 1, [](const DAQStructure& d) { return d.missing_daq_data; }, 1},
      {"Missing CANbus Data", 0, [](const DAQStructure& d) { return d.missing_can_data; }, 0},
      {"Missing VISION Data", 7, [](const DAQStructure& d) { return d.missing_vision_data; }, 0},
      {"Enable DAQ Monitoring", 1, [](const DAQStructure& d) { return d.daq_monitoring; }, 1},
      {"XCP Cycle Offset", -40, [](const DAQStructure& d) { return d.xcp_cycle_offset; }, -40},
      {"XCP Correction", -5e9, [](const DAQStructure& d) { return d.xcp_correction; }, INT32_MIN},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The fields start at values that differ from the expected results wherever a store should
    // happen. The two policies start at 1, so that the 0 stored for them, also for the invalid 7,
    // is a visible change.
    f.daq.timeout = 2.7f;
    f.daq.ai_sleep_time = 9;
    f.daq.missing_vision_data = 1;
    f.daq.missing_can_data = 1;
    StoreAdvancedValue(*FindAdvancedRow(c.name), c.value, &f.daq);
    EXPECT_EQ(c.field(f.daq), c.expected) << c.name << " " << c.value;
  }
}

// With six cylinders the limit is 12, and 7 and 11 are missing because they do not divide 7200.
// The angle between two acquisitions is the cycle divided by the rate: 720 / 12 = 60 degrees.
TEST(AdvancedSettingsTable, RatesAreTheDivisorsUpToTwiceTheCylinders) {
  Fixture f;
  EXPECT_EQ(AcquisitionRates(f.daq), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 12}));
  EXPECT_FLOAT_EQ(RateAngle(1, 4), 720);
  EXPECT_FLOAT_EQ(RateAngle(12, 4), 60);
  f.daq.engine.number_of_cylinders = 10;
  const std::vector<uint32_t> ten = AcquisitionRates(f.daq);
  EXPECT_EQ(ten, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 18, 20}));
  EXPECT_FLOAT_EQ(RateAngle(20, 4), 36);
  // The selection is an index counted from 0: rate 6 is the sixth entry, hence 5. A rate that is
  // not in the list gives -1, which StoreRate in turn ignores.
  EXPECT_EQ(RateSelection(ten, 6), 5);
  EXPECT_EQ(RateSelection(ten, 7), -1);
  // Every qualifying rate is kept, beyond 32 too: 7200 has 36 divisors up to 200.
  f.daq.engine.number_of_cylinders = 100;
  EXPECT_EQ(AcquisitionRates(f.daq).size(), 36u);
  StoreRate(ten, 13, &f.daq);
  EXPECT_EQ(f.daq.segments_per_cycle, 20u);
  // The list has 14 entries, so index 13 above was the last one and 14 lies just past it. Neither
  // this nor -1 may touch the stored rate, which stays at 20.
  StoreRate(ten, 14, &f.daq);
  StoreRate(ten, -1, &f.daq);
  EXPECT_EQ(f.daq.segments_per_cycle, 20u);
}

// For four strokes the formula comes to 120000 / (i x segments), with i in milliseconds. At 10
// segments i = 20 gives exactly 600 and the list goes on to 571 at i = 21, where it stops. At 2
// segments it ends at 100 entries, and at 720 even 1 ms gives just 167 RPM, so nothing is listed.
TEST(AdvancedSettingsTable, EngineSpeeds) {
  struct Case {
    uint32_t segments;
    size_t rows;
    uint32_t first, last;
  };
  const Case cases[] = {{72, 3, 1667, 556}, {10, 21, 12000, 571}, {2, 100, 60000, 600},
                        {720, 0, 0, 0},     {4, 51, 30000, 588},  {1, 100, 120000, 1200}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> speeds = EngineSpeeds(c.segments, 4);
    ASSERT_EQ(speeds.size(), c.rows) << c.segments;
    // Taking the front or back of an empty vector is undefined, so the case without speeds ends
    // here.
    if (c.rows == 0) continue;
    EXPECT_EQ(speeds.front(), c.first) << c.segments;
    EXPECT_EQ(speeds.back(), c.last) << c.segments;
  }
  EXPECT_EQ(EngineSpeeds(72, 4), (std::vector<uint32_t>{1667, 833, 556}));
  Fixture f;
  const EngineSpeedList list = BuildEngineSpeedList(f.daq, 72);
  // Two fixed entries come before the three speeds. A speed therefore sits one place further down
  // than its value, which is its time in milliseconds: 833 RPM has value 2 and position 3.
  ASSERT_EQ(list.entries.size(), 5u);
  EXPECT_EQ(list.entries[0].label, "From Original Data");
  EXPECT_EQ(list.entries[0].value, -1);
  EXPECT_TRUE(list.entries[0].translated);
  EXPECT_EQ(list.entries[1].label, "Max RPM (0 ms)");
  EXPECT_EQ(list.entries[3].label, "833 RPM (2 ms)");
  EXPECT_EQ(list.entries[3].value, 2);
}

// A channel's value is its index in the live file plus the number of speeds plus 1, which keeps it
// clear of the millisecond values. "Pressure" has another abscissa type and is left out, and
// "Standard" is left out as it lies beyond the configuration's own three.
TEST(AdvancedSettingsTable, ChannelEntriesAreThePerCycleChannelsOfTheConfiguration) {
  Fixture f;
  f.Live({{"Speed", 2}, {"Pressure", 1}, {"Torque", 2}, {"Standard", 2}}, 3);
  const EngineSpeedList list = BuildEngineSpeedList(f.daq, 72);
  ASSERT_EQ(list.entries.size(), 7u);
  EXPECT_EQ(list.entries[5].label, "Speed");
  EXPECT_EQ(list.entries[5].value, 0 + 3 + 1);
  EXPECT_EQ(list.entries[6].label, "Torque");
  EXPECT_EQ(list.entries[6].value, 2 + 3 + 1);
}

// The result is a position in the list, not an entry's value. With 72 segments the positions are 0
// for the original data, 1 for the maximum, 2 to 4 for the speeds and from 5 on the channels, so
// "Torque" is at 6.
TEST(AdvancedSettingsTable, InitialSpeedEntry) {
  struct Case {
    uint8_t fromFile, fromChannel;
    uint32_t speed;
    const char* channel;
    int position;
  };
  const Case cases[] = {
      {1, 1, 1000, "torque", 0},  // the source flag wins
      {0, 0, 0, "", 1},           // Max RPM
      {0, 0, 1000, "", 3},        // 833 of 1667, 833, 556
      {0, 1, 1000, "tORQUE", 6},  // a channel, in other case
      {0, 1, 1000, "Gone", 0},    // an unknown name
  };
  for (const Case& c : cases) {
    Fixture f;
    f.Live({{"Speed", 2}, {"Pressure", 1}, {"Torque", 2}}, 3);
    f.daq.sim_use_file_speed = c.fromFile;
    f.daq.sim_use_speed_channel = c.fromChannel;
    f.daq.sim_fixed_speed = c.speed;
    std::strncpy(f.daq.sim_speed_channel, c.channel, sizeof f.daq.sim_speed_channel - 1);
    EXPECT_EQ(InitialSpeedPosition(BuildEngineSpeedList(f.daq, 72), f.daq), c.position) << c.channel << c.speed;
  }
  Fixture f;
  // A stored speed of 0 is nearest to the slowest entry.
  EXPECT_EQ(NearestSpeedPosition(BuildEngineSpeedList(f.daq, 4), 0), 52);
  // With 720 segments there is no speed to compare with, so the result falls back to position 0,
  // the original data.
  EXPECT_EQ(NearestSpeedPosition(BuildEngineSpeedList(f.daq, 720), 1000), 0);
}

// StoreSpeed takes an entry's value rather than its position: 2 stores 833 RPM, which stands at
// position 3. The same fixture goes through all the stores, so each one must also clear the source
// flag that an earlier one had set.
TEST(AdvancedSettingsTable, StoredSpeedEntries) {
  Fixture f;
  f.Live({{"Speed", 2}, {"Pressure", 1}, {"Torque", 2}}, 3);
  const EngineSpeedList list = BuildEngineSpeedList(f.daq, 72);
  f.daq.sim_fixed_speed = 1234;
  StoreSpeed(list, -1, &f.daq);
  EXPECT_EQ(f.daq.sim_use_file_speed, 1);
  EXPECT_EQ(f.daq.sim_use_speed_channel, 0);
  // Choosing the original data switches the source but keeps the fixed speed, so the number
  // entered before is not lost.
  EXPECT_EQ(f.daq.sim_fixed_speed, 1234u);
  StoreSpeed(list, 2, &f.daq);
  EXPECT_EQ(f.daq.sim_use_file_speed, 0);
  EXPECT_EQ(f.daq.sim_fixed_speed, 833u);
  StoreSpeed(list, 6, &f.daq);  // "Torque"
  EXPECT_STREQ(f.daq.sim_speed_channel, "Torque");
  EXPECT_EQ(f.daq.sim_use_speed_channel, 1);
  EXPECT_EQ(f.daq.sim_use_file_speed, 0);
  StoreSpeed(list, 0, &f.daq);
  // Value 0 is the maximum-speed entry. It is stored as a fixed speed of 0, the same value that
  // selects that entry when the table is opened again.
  EXPECT_EQ(f.daq.sim_fixed_speed, 0u);
  EXPECT_EQ(f.daq.sim_use_speed_channel, 0);
  // The channel vanished from the live file before OK: the source data.
  std::strncpy(f.channels[2].name, "Other", sizeof f.channels[2].name);
  // The list still carries "Torque" while the live channel is now called "Other". The name is
  // looked for again when storing, and as it is not found the original data is used instead of a
  // channel that no longer exists.
  StoreSpeed(list, 6, &f.daq);
  EXPECT_EQ(f.daq.sim_use_file_speed, 1);
  EXPECT_EQ(f.daq.sim_use_speed_channel, 0);
  // The two UTF-8 bytes of the one letter outside ASCII become a single underscore, so replacement
  // goes by character and not by byte.
  EXPECT_EQ(AsciiName("N\xC3\xBCm"), "N_m");
}

}  // namespace
