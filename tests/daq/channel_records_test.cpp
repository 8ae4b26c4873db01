#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;

void Garbage(void* record, std::size_t size, unsigned char pattern) { std::memset(record, pattern, size); }

TEST_F(DaqTest, InitialisingAGarbageNodeGivesExactlyTheDefaults) {
  daq().analysis_config.soc_default = -12.5f;
  DAQChannel channel, other;
  Garbage(&channel, sizeof channel, 0xA5);
  Garbage(&other, sizeof other, 0x5A);
  ASSERT_TRUE(InitialiseDAQChannel(&daq(), &channel));
  ASSERT_TRUE(InitialiseDAQChannel(&daq(), &other));
  // Every byte, padding included, is set by the routine and not left from before.
  EXPECT_EQ(std::memcmp(&channel, &other, sizeof channel), 0);

  EXPECT_EQ(std::string(channel.name, sizeof channel.name), std::string(64, '\0'));
  EXPECT_EQ(std::string(channel.units, sizeof channel.units), std::string(10, '\0'));
  EXPECT_EQ(std::string(channel.description, sizeof channel.description), std::string(256, '\0'));
  EXPECT_EQ(std::string(channel.physical_channel, 256), std::string(256, '\0'));
  EXPECT_EQ(channel.cylinder, 1u);
  EXPECT_EQ(channel.device_serial, 0u);
  EXPECT_EQ(channel.channel_number, 0u);
  EXPECT_EQ(channel.daq_position, 0u);
  EXPECT_EQ(channel.terminal_config, 1);
  EXPECT_EQ(channel.slope, 1.0f);
  EXPECT_EQ(channel.offset, 0.0f);
  EXPECT_EQ(channel.transducer_gain, 1.0f);
  EXPECT_EQ(channel.charge_amp_gain, 1.0f);
  EXPECT_EQ(channel.tdc_offset, 0.0f);
  EXPECT_EQ(channel.type, 12u);
  EXPECT_EQ(channel.gain_type, 3);
  EXPECT_EQ(channel.range, 6);
  EXPECT_EQ(channel.filter.type, 7);
  EXPECT_EQ(channel.filter.lower_frequency, 5000.0f);
  EXPECT_EQ(channel.filter.upper_frequency, 25000.0f);
  EXPECT_EQ(channel.filter.filtered, 0);
  EXPECT_EQ(channel.digital.type, 0);
  EXPECT_EQ(channel.digital.set_high, 2.0f);
  EXPECT_EQ(channel.digital.clear_low, 1.0f);
  EXPECT_EQ(channel.digital.invert, 0);
  EXPECT_EQ(channel.digital.filter, 1.0f);
  EXPECT_EQ(channel.input_type, 1);
  Abscissa empty;
  Initialise_Abscissa(&empty);
  EXPECT_EQ(std::memcmp(&channel.abscissa, &empty, sizeof empty), 0);
  EXPECT_EQ(channel.abscissa.number_of_blocks, 0u);
  EXPECT_EQ(channel.abscissa.samples, nullptr);
  EXPECT_EQ(channel.offset_config.type, 0u);
  EXPECT_EQ(channel.offset_config.polytropic_value, 1.32f);
  EXPECT_EQ(channel.offset_config.fixed_value, 0.0f);
  EXPECT_EQ(channel.offset_config.channel[0], '\0');
  EXPECT_EQ(channel.offset_config.start_window, -100.0f);
  EXPECT_EQ(channel.offset_config.finish_window, -65.0f);
  EXPECT_EQ(channel.offset_config.window_size, 5u);
  EXPECT_EQ(channel.offset_config.truncate, 0);
  EXPECT_EQ(channel.soc_config.start_window, -60.0f);
  EXPECT_EQ(channel.soc_config.finish_window, 60.0f);
  EXPECT_EQ(channel.soc_config.fixed_value, -12.5f);
  EXPECT_EQ(channel.soc_config.type, 1u);
  EXPECT_EQ(channel.soc_config.channel[0], '\0');
  EXPECT_EQ(channel.soc_config.aligned, 1);
  EXPECT_EQ(channel.soc_config.invert, 0);
  EXPECT_EQ(channel.cam_config.type, 0u);
  EXPECT_EQ(channel.cam_config.reference_angle, 0.0f);
  EXPECT_EQ(channel.cam_config.offset, 0.0f);
  EXPECT_EQ(channel.cam_config.edge, 3u);
  EXPECT_EQ(channel.cam_config.invert, 0);
  EXPECT_EQ(channel.samples_per_cycle, 0u);
  EXPECT_EQ(channel.reference_template, nullptr);
  EXPECT_EQ(channel.task_index, 0u);
  EXPECT_EQ(channel.acquisition_filter.work, nullptr);
  EXPECT_EQ(channel.acquisition_filter.count, 0u);
  EXPECT_EQ(channel.next, nullptr);
}

TEST_F(DaqTest, InitialisingNeedsBothRecords) {
  DAQChannel channel;
  Garbage(&channel, sizeof channel, 0x33);
  EXPECT_FALSE(InitialiseDAQChannel(nullptr, &channel));
  EXPECT_EQ(channel.cylinder, 0x33333333u);
  EXPECT_FALSE(InitialiseDAQChannel(&daq(), nullptr));
}

TEST(InputRangeName, NamesEveryCodeAndNothingElse) {
  const char* names[] = {"Unknown",   "+/- 10V",   "+/- 5V",    "+/- 2V",  "+/- 1V",    "0-10V",
                         "0-5V",      "0-2V",      "0-1V",      "+/- 60V", "0-60V",     "+/- 500mV",
                         "+/- 200mV", "+/- 100mV", "0-500mV",   "0-200mV", "0-100mV",   "0-2.5V",
                         "+/- 2.5V",  "0-250mV",   "+/- 250mV", "0-1.25V", "+/- 1.25V", "Unknown"};
  for (int32_t code = 0; code <= 23; ++code) {
    char text[256];
    std::memset(text, 'x', sizeof text);
    InputRangeName(code, text);
    EXPECT_STREQ(text, names[code]) << code;
  }
  char text[256];
  InputRangeName(-1, text);
  EXPECT_STREQ(text, "Unknown");
  InputRangeName(1, nullptr);
}

TEST(ReplaceOutOfRange, SubstitutesOnlyOutsideTheBounds) {
  struct Case {
    uint32_t value, expected;
  };
  for (const Case c : {Case{5, 5}, Case{1, 1}, Case{6, 99}, Case{0, 99}}) {
    uint32_t value = c.value;
    ReplaceOutOfRange(&value, 1, 5, 99);
    EXPECT_EQ(value, c.expected) << c.value;
  }
  ReplaceOutOfRange(nullptr, 1, 5, 99);
}

TEST(CopyLSChannel, CopiesAllButTheOutputSource) {
  LSChannel from{}, to{};
  std::strcpy(from.name, "Oil temperature");
  std::strcpy(from.physical_channel, "Dev2/ai3");
  from.coefficient_count = 2;
  from.coefficients[1] = 2.5f;
  from.input_kind = LS_THERMOCOUPLE;
  from.range = 10143;
  from.source_kind = 2;
  std::strcpy(from.source_channel_name, "P1");
  std::strcpy(from.type_name, "IMEP");
  from.statistic = 4;
  std::mutex mutex;
  from.mutex = &mutex;
  LSChannel next{};
  from.next = &next;
  to.source_kind = 1;
  std::strcpy(to.source_channel_name, "Speed");
  to.statistic = -1;

  CopyLSChannel(&from, &to);
  EXPECT_STREQ(to.name, "Oil temperature");
  EXPECT_STREQ(to.physical_channel, "Dev2/ai3");
  EXPECT_EQ(to.coefficient_count, 2u);
  EXPECT_EQ(to.coefficients[1], 2.5f);
  EXPECT_EQ(to.input_kind, 3u);
  EXPECT_EQ(to.range, 10143u);
  EXPECT_EQ(to.mutex, &mutex);
  EXPECT_EQ(to.next, &next);
  EXPECT_EQ(to.source_kind, 1u);
  EXPECT_STREQ(to.source_channel_name, "Speed");
  EXPECT_STREQ(to.type_name, "");
  EXPECT_EQ(to.statistic, -1);
  CopyLSChannel(nullptr, &to);
  CopyLSChannel(&from, nullptr);
}

TEST(CountDAQChannels, OnlyAnalogueInputsAreAnalogue) {
  DAQChannel channels[5]{};
  const int32_t kinds[] = {INPUT_ANALOGUE, INPUT_FREQUENCY, INPUT_DIGITAL, INPUT_ANALOGUE, INPUT_PWM};
  for (int i = 0; i < 5; ++i) {
    channels[i].input_type = kinds[i];
    channels[i].next = i < 4 ? &channels[i + 1] : nullptr;
  }
  uint32_t analogue = 0, digital = 0;
  kordal::daq::CountDAQChannels(channels, &analogue, &digital);
  EXPECT_EQ(analogue, 2u);
  EXPECT_EQ(digital, 3u);
  EXPECT_FALSE(kordal::daq::IsAnalogueChannel(channels[1]));  // frequency counts as digital
  kordal::daq::CountDAQChannels(nullptr, &analogue, nullptr);
  EXPECT_EQ(analogue, 0u);
}

TEST(CodeNames, FollowTheTables) {
  using namespace kordal::daq;
  EXPECT_STREQ(InputTypeName(1), "Analogue");
  EXPECT_STREQ(InputTypeName(5), "PWM");
  EXPECT_STREQ(InputTypeName(6), "");
  EXPECT_STREQ(InputTypeName(-3), "");
  EXPECT_STREQ(TerminalConfigName(8), "PseudoDiff");
  EXPECT_STREQ(TerminalConfigName(3), "");
  EXPECT_STREQ(GainTypeName(2), "Charge Amp");
  EXPECT_STREQ(GainTypeName(0), "");
  EXPECT_STREQ(TriggerPatternName(1), "None");
  EXPECT_STREQ(TriggerPatternName(7), "1 Pulse Cam (1st Rev)");
  EXPECT_STREQ(TriggerPatternName(12), "Analogue");
  EXPECT_STREQ(TriggerPatternName(13), "");
  EXPECT_STREQ(EdgeName(10280), "Rising");
  EXPECT_STREQ(EdgeName(10171), "Falling");
  EXPECT_STREQ(ClockTypeName(1), "CRANK_ANGLE");
  EXPECT_STREQ(ClockTypeName(3), "TIME");
  EXPECT_STREQ(ClockTypeName(2), "");
}

TEST(LSLogChannel, ListsAreReleasedThroughTheirDestructors) {
  LSLogChannel* head = nullptr;
  for (const char* name : {"a low-speed log channel with a long name", "b"}) {
    LSLogChannel* node = kordal::daq::NewRecord<LSLogChannel>();
    node->name = name;
    node->description = std::string(100, 'd');
    kordal::daq::AppendRecord(&head, node);
  }
  EXPECT_EQ(head->next->name, "b");
  EXPECT_EQ(head->next->statistic, 0);
  kordal::daq::FreeLSLogChannelList(&head);
  EXPECT_EQ(head, nullptr);
  kordal::daq::FreeLSLogChannelList(nullptr);
}

}  // namespace

TEST(VisionChannels, TheEditorsRatesAndItemTypesGiveTheStoredCodes) {
  EXPECT_EQ(std::size(kordal::daq::kVisionRateNames), 22u);
  // "Event 1", the rate of the simulated templates' VISION scalar, is stored as 15.
  EXPECT_STREQ(kordal::daq::kVisionRateNames[15 - kordal::daq::kFirstVisionRateCode], "Event 1");
  EXPECT_STREQ(kordal::daq::kVisionRateNames[0], "1 ms");
  EXPECT_STREQ(kordal::daq::kVisionRateNames[17 - kordal::daq::kFirstVisionRateCode], "Event 3");
  EXPECT_STREQ(kordal::daq::kVisionRateNames[23 - kordal::daq::kFirstVisionRateCode], "Event 9");
  EXPECT_EQ(kordal::daq::VisionVariableType(3), 20u);
  EXPECT_EQ(kordal::daq::VisionVariableType(4), 21u);
  EXPECT_EQ(kordal::daq::VisionVariableType(7), 30u);
  EXPECT_EQ(kordal::daq::VisionVariableType(5), 20u);
}
