// Hardware templates without NI hardware: the dispatch, the simulated engines, the
// development rig and portable kit, the dyno and USB-6356 cells on a machine without their
// devices, the shared builders, the recording-folder check and the report of alarms and log
// items whose channels the configuration lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/alarm_presets.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"
#include "diagram/data_source.h"
#include "tests/daq/template_fixture.h"

namespace daq_test {
namespace {

// The closed form of the segments per cycle: the largest i from 2 to the cylinders that
// divides the encoder pulses of one engine cycle, else 1.
uint32_t ExpectedSegments(uint32_t encoder, uint32_t strokes, uint32_t cylinders) {
  uint32_t best = 1;
  for (uint32_t i = 2; i <= cylinders; ++i)
    if (encoder * strokes / 2 % i == 0) best = i;
  return best;
}

constexpr double kPerDegree = 7200.0 / 360.0;  // the reset's minimum resolution

void ExpectBlock(const DAQChannel& c, uint32_t block, uint32_t strokes, double start, double finish,
                 double resolution) {
  ASSERT_LT(block, c.abscissa.number_of_blocks) << c.name;
  const BlockAngles a = AnglesOf(c.abscissa, block, strokes, kPerDegree);
  EXPECT_NEAR(a.start, start, 1e-6) << c.name << " block " << block;
  EXPECT_NEAR(a.finish, finish, 1e-6) << c.name << " block " << block;
  EXPECT_NEAR(a.resolution, resolution, 1e-6) << c.name << " block " << block;
}

// A live data file with channels of these names, owned by the source.
class LiveSource {
 public:
  explicit LiveSource(std::initializer_list<const char*> names) {
    source_.file = Create_FileData();
    source_.file->channels = static_cast<ChannelData*>(std::calloc(names.size(), sizeof(ChannelData)));
    for (const char* name : names) {
      ChannelData* c = &source_.file->channels[source_.file->number_of_channels++];
      Initialise_Channel(c);
      std::snprintf(c->name, sizeof c->name, "%s", name);
    }
  }
  ~LiveSource() {
    Release_FileData(source_.file);
    std::free(source_.file);
  }
  DataSource* get() { return &source_; }

 private:
  DataSource source_;
};

using HardwareTemplateTest = TemplateTest;

TEST_F(HardwareTemplateTest, NumbersWithoutATemplateGiveTheBlankConfiguration) {
  for (int32_t number : {0, 18, 100, 107, 199, 200, 201, 202, 203, 204, 300, 421, -1, 1000}) {
    SCOPED_TRACE(number);
    Apply(5);  // something to replace
    Apply(number);
    EXPECT_EQ(daq().daq_channels, nullptr);
    EXPECT_EQ(daq().analogue_count, 0u);
    EXPECT_EQ(daq().vendor, VENDOR_SIMULATED);  // NI-DAQmx is not bound
    EXPECT_EQ(daq().triggers, nullptr);
    EXPECT_EQ(daq().alarms, nullptr);
    EXPECT_EQ(daq().vision_channels, nullptr);
    EXPECT_EQ(daq().segments_per_cycle, 1u);
  }
  EXPECT_TRUE(warnings_.empty());
}

struct SimulatedCase {
  int32_t number;
  uint32_t cylinders;
  int32_t firing_order;
};

TEST_F(HardwareTemplateTest, SimulatedEnginesHaveAPressureAndAnIgnitionChannelPerCylinder) {
  const SimulatedCase cases[] = {{2, 1, 0},  {3, 2, 1},  {4, 3, 2},   {5, 4, 4},    {6, 5, 9},
                                 {7, 6, 10}, {8, 8, 19}, {9, 10, 31}, {10, 12, 34}, {11, 16, 38}};
  for (const SimulatedCase& t : cases) {
    SCOPED_TRACE(t.number);
    daq().encoder_resolution = 100;  // the segments follow the resolution held before the clock is set
    Apply(t.number);
    const DAQStructure& d = daq();
    EXPECT_EQ(d.vendor, VENDOR_SIMULATED);
    EXPECT_EQ(d.engine.number_of_cylinders, t.cylinders);
    EXPECT_EQ(d.engine.firing_order, static_cast<uint32_t>(t.firing_order));
    EXPECT_EQ(d.segments_per_cycle, ExpectedSegments(100, 4, t.cylinders));
    EXPECT_EQ(d.analogue_count, 2 * t.cylinders);
    ASSERT_EQ(ListLength(d.daq_channels), 2 * t.cylinders);
    uint32_t index = 0;
    for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++index) {
      const bool pressure = index < t.cylinders;
      const uint32_t n = pressure ? index + 1 : index + 1 - t.cylinders;
      const uint32_t waveform = (n - 1) % 4;
      SCOPED_TRACE(c->name);
      EXPECT_EQ(std::string(c->name), (pressure ? "CYLPR" : "SPARK") + std::to_string(n));
      EXPECT_EQ(std::string(c->physical_channel),
                (pressure ? "/Simulated/CYLPR" : "/Simulated/SPARK") + std::to_string(waveform + 1));
      EXPECT_EQ(c->channel_number, pressure ? waveform : waveform + 4);
      EXPECT_EQ(c->cylinder, n);
      EXPECT_EQ(c->type, pressure ? CHANNEL_CYLPR : CHANNEL_SPKPRICURR);
      EXPECT_EQ(c->device_serial, kSimulatedSerialNumber);
      EXPECT_FLOAT_EQ(c->tdc_offset, firing_order_offset(t.firing_order, n, 4));
      EXPECT_EQ(c->terminal_config, TERMINAL_DIFFERENTIAL);
      EXPECT_EQ(std::string(c->soc_config.channel), "SPARK" + std::to_string(n));
      if (pressure) {
        EXPECT_EQ(c->samples_per_cycle, 880u);
        ASSERT_EQ(c->abscissa.number_of_blocks, 3u);
        ExpectBlock(*c, 0, 4, -360, 0, 1.0);
        ExpectBlock(*c, 1, 4, 0, 40, 0.2);
        ExpectBlock(*c, 2, 4, 40, 360, 1.0);
        EXPECT_EQ(c->filter.type, FILTER_FIR_LOW_PASS);
        EXPECT_EQ(c->offset_config.type, OFFSET_POLYTROPIC_2PT);
        EXPECT_EQ(c->soc_config.type, SOC_CYC_CHANNEL);
      } else {
        EXPECT_EQ(c->samples_per_cycle, 121u);
        ASSERT_EQ(c->abscissa.number_of_blocks, 1u);
        ExpectBlock(*c, 0, 4, -60, 61, 1.0);
        EXPECT_EQ(c->digital.type, DIGITAL_AUTO);
        EXPECT_EQ(c->offset_config.type, OFFSET_NONE);
        EXPECT_EQ(c->soc_config.type, SOC_DIGITAL_FALLING_EDGE);
      }
    }
    EXPECT_STREQ(d.clock_channel, "ExtClock");
    EXPECT_STREQ(d.trigger_channel, "ExtTrigger");
    EXPECT_EQ(d.encoder_resolution, 1800u);
    EXPECT_EQ(d.clock_device_serial, kSimulatedSerialNumber);
    EXPECT_STREQ(d.rpm_counter, "Counter1");
    EXPECT_STREQ(d.clock_filter, "Counter3");
    EXPECT_EQ(d.clock_filter_enabled, 0);
    EXPECT_STREQ(d.sample_clock_pattern, "/AnalogInput/%s/SampleClock");
    EXPECT_EQ(d.sim_encoder_resolution, 1800u);
    EXPECT_FLOAT_EQ(d.sim_trigger_offset, 90.0f);
    EXPECT_EQ(d.sim_use_file_speed, 1) << "the recording's own speed, which varies from cycle to cycle";
    ASSERT_EQ(ListLength(d.vision_channels), 1u);
    EXPECT_STREQ(d.vision_channels->name, "SPK1");
    EXPECT_EQ(d.vision_channels->rate_code, 15u);
    EXPECT_EQ(d.vision_count, 1u);
  }
}

TEST_F(HardwareTemplateTest, SixteenCylindersRepeatTheFourWaveforms) {
  Apply(11);
  const DAQChannel* cylpr13 = FindDAQChannel(daq(), "CYLPR13");
  const DAQChannel* spark16 = FindDAQChannel(daq(), "SPARK16");
  ASSERT_NE(cylpr13, nullptr);
  ASSERT_NE(spark16, nullptr);
  EXPECT_STREQ(cylpr13->physical_channel, "/Simulated/CYLPR1");
  EXPECT_EQ(cylpr13->channel_number, 0u);
  EXPECT_STREQ(spark16->physical_channel, "/Simulated/SPARK4");
  EXPECT_EQ(spark16->channel_number, 7u);
  EXPECT_EQ(ListLength(daq().daq_channels), 32u);
}

TEST_F(HardwareTemplateTest, DevelopmentRigWithoutItsDeviceNamesDev7) {
  daq().encoder_resolution = 1800;  // the segments follow the resolution held before the clock is set
  Apply(12);
  const DAQStructure& d = daq();
  EXPECT_EQ(d.vendor, VENDOR_NIDAQMX);
  EXPECT_EQ(ChannelNames(d),
            (std::vector<std::string>{"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4", "INJ1", "INJ2", "INJ3", "INJ4"}));
  uint32_t input = 0;
  for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++input) {
    EXPECT_EQ(std::string(c->physical_channel), "/Dev7/ai" + std::to_string(input));
    EXPECT_EQ(c->device_serial, kDevelopmentRigSerial);
  }
  EXPECT_STREQ(d.clock_channel, "/Dev7/PFI0");
  EXPECT_STREQ(d.trigger_channel, "/Dev7/PFI1");
  EXPECT_STREQ(d.rpm_counter, "Dev7/ctr0");
  EXPECT_STREQ(d.cdm_counter, "Dev7/ctr1");
  EXPECT_STREQ(d.sample_clock_pattern, "/Dev7/%s/SampleClock");
  EXPECT_EQ(d.clock_device_serial, kDevelopmentRigSerial);
  EXPECT_EQ(d.trigger_type, TRIGGER_DIGITAL);
  EXPECT_EQ(d.analogue_count, 8u);
  EXPECT_EQ(d.segments_per_cycle, ExpectedSegments(1800, 4, 4));
  const DAQChannel* cylpr1 = FindDAQChannel(d, "CYLPR1");
  EXPECT_STREQ(cylpr1->soc_config.channel, "spksaf_sa_cyl_0_");
  EXPECT_EQ(cylpr1->soc_config.invert, 1);
  EXPECT_STREQ(cylpr1->offset_config.channel, "CYLPR1");
  EXPECT_FLOAT_EQ(cylpr1->slope, 10.0f);
  const DAQChannel* inj2 = FindDAQChannel(d, "INJ2");
  EXPECT_EQ(inj2->soc_config.type, SOC_CA_CHANNEL_RISE);
  EXPECT_STREQ(inj2->soc_config.channel, "INJ2");
  EXPECT_EQ(inj2->terminal_config, TERMINAL_RSE);
}

TEST_F(HardwareTemplateTest, TwoStrokeRigHalvesTheBlocks) {
  Apply(17);
  EXPECT_EQ(daq().engine.number_of_strokes, 2u);
  EXPECT_EQ(daq().sim_strokes, 2);
  ExpectBlock(*FindDAQChannel(daq(), "CYLPR1"), 0, 2, -180, 180, 1.0);
  ExpectBlock(*FindDAQChannel(daq(), "INJ1"), 0, 2, -180, 360, 1.0);
  EXPECT_EQ(FindDAQChannel(daq(), "INJ1")->samples_per_cycle, 540u);
}

TEST_F(HardwareTemplateTest, AnalogueCrankSensorRigReadsTheSensorOnTheFourthInput) {
  Apply(15);
  EXPECT_EQ(ChannelNames(daq()),
            (std::vector<std::string>{"CYLPR1", "CYLPR2", "CYLPR3", "CPS", "INJ1", "INJ2", "INJ3", "INJ4"}));
  const DAQChannel* cps = FindDAQChannel(daq(), "CPS");
  EXPECT_EQ(cps->type, CHANNEL_CPS);
  EXPECT_STREQ(cps->physical_channel, "/Dev7/ai3");
  EXPECT_FLOAT_EQ(cps->transducer_gain, 2.0f);
  EXPECT_EQ(cps->digital.type, DIGITAL_THRESHOLD);
  EXPECT_FLOAT_EQ(cps->digital.filter, 0.2f);
  ExpectBlock(*cps, 0, 4, -360, 360, 0.2);
  EXPECT_STREQ(daq().clock_channel, "/Dev7/ai3");
  EXPECT_EQ(daq().encoder_resolution, 60u);
  EXPECT_EQ(daq().adaptive_crank_thresholds, 1);
}

TEST_F(HardwareTemplateTest, PortableKitHasCoilsSparkAdvancesAndAnOutput) {
  daq().encoder_resolution = 1800;
  Apply(500);
  const DAQStructure& d = daq();
  EXPECT_EQ(ChannelNames(d), (std::vector<std::string>{"CYLPR1", "CYLPR2", "CYLPR3", "COIL1", "COIL2", "COIL3"}));
  for (const char* coil : {"COIL1", "COIL2", "COIL3"})
    EXPECT_STREQ(FindDAQChannel(d, coil)->physical_channel, "/Dev7/ai3");
  EXPECT_EQ(d.segments_per_cycle, 3u);
  EXPECT_STREQ(d.engine.name, "Corvane GTDI");
  EXPECT_EQ(d.engine.number_of_cylinders, 3u);
  ASSERT_EQ(ListLength(d.vision_channels), 3u);
  EXPECT_STREQ(d.vision_channels->next->name, "spksaf_sa_cyl_1_");
  EXPECT_STREQ(d.vision_channels->next->data_item, "Measurements.spksaf_sa_cyl[1]");
  EXPECT_EQ(d.vision_channels->next->segment, 1u);
  ASSERT_NE(d.ls_output_channels, nullptr);
  EXPECT_EQ(d.ls_output_count, 1u);
  EXPECT_STREQ(d.ls_output_channels->name, "PMAX1");
  EXPECT_STREQ(d.ls_output_channels->physical_channel, "/Dev7/ao0");
  EXPECT_EQ(d.ls_output_channels->coefficient_count, 2u);
  EXPECT_FLOAT_EQ(d.ls_output_channels->coefficients[0], -50.0f);
  EXPECT_STREQ(d.ls_output_channels->type_name, "MAX_PRESSURE");
  EXPECT_STREQ(d.clock_channel, "/Dev7/port0/line0");
}

TEST_F(HardwareTemplateTest, DynoCellWithoutNIKeepsCANEngineAndAlarms) {
  for (int32_t number : {400, 401, 402}) {
    SCOPED_TRACE(number);
    capture_.reports.clear();
    warnings_.clear();
    Apply(number);
    const DAQStructure& d = daq();
    for (const char* text : {"Did not find NI 9215 module for high speed analogue data acquisition",
                             "Did not find NI 9201 module for low speed analogue data acquisition",
                             "Did not find NI 9401 module for digital data acquisition",
                             "Did not find NI 9213 module for thermocouple data acquisition"})
      EXPECT_TRUE(Reported(LOG_ERROR, text)) << text;
    EXPECT_EQ(d.daq_channels, nullptr);
    EXPECT_EQ(d.analogue_count, 0u);
    EXPECT_EQ(d.ls_input_channels, nullptr);
    EXPECT_EQ(d.ls_input_count, 0u);
    ASSERT_EQ(d.can_input_count, 8u);
    const CANInputChannel* last = d.can_input_channels;
    uint32_t expected_index = 0;
    for (const CANInputChannel* c = d.can_input_channels; c != nullptr; c = c->next, ++expected_index) {
      EXPECT_EQ(c->signal.source_channel_index, expected_index) << c->name;
      last = c;
    }
    EXPECT_STREQ(d.can_input_channels->name, "TPS1");
    EXPECT_FLOAT_EQ(d.can_input_channels->factor, 100.0f / 255.0f);
    EXPECT_STREQ(last->name, "TFuel");
    EXPECT_EQ(last->message.identifier, 0x30Bu);
    EXPECT_STREQ(d.engine.name, "Varosk");
    EXPECT_FLOAT_EQ(d.engine.cylinder_tdc_offset[1], 540.0f);
    EXPECT_GT(d.engine.swept_volume, 0.0f);
    EXPECT_EQ(d.can_output.vendor, 5u);
    EXPECT_EQ(d.can_input.name, "PEAK PCAN-USB");
    EXPECT_EQ(d.can_input_bit_rate, 1000000u);
    ASSERT_EQ(ListLength(d.triggers), 4u);
    EXPECT_STREQ(d.triggers->channel_name, "T_DYNO_L_1");
    EXPECT_FLOAT_EQ(d.triggers->next->value, 300.0f);
    EXPECT_FLOAT_EQ(d.triggers->band, 10.0f);
    ASSERT_EQ(ListLength(d.alarms), 2u);
    EXPECT_EQ(d.alarms->next->clear_alarm, 1);
    EXPECT_EQ(d.alarms->next->flags, 17u);
    // The alarms name thermocouples that were not found: they can never arm, and the user is told.
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("T_DYNO_L_1, T_DYNO_L_2"), std::string::npos) << warnings_[0];
    EXPECT_TRUE(capture_.Contains("names channel \"T_DYNO_L_2\""));
  }
  // 402 runs the cell on the simulated engine's clock even without the pressure module.
  EXPECT_EQ(daq().vendor, VENDOR_SIMULATED);
  EXPECT_STREQ(daq().clock_channel, "ExtClock");
  EXPECT_EQ(daq().encoder_resolution, 1800u);
}

TEST_F(HardwareTemplateTest, DynoLogTakesOnlyChannelsOfTheLiveFile) {
  LiveSource live({"SPEED", "CYLPR1", "MAF", "BaseInjPW"});
  daq().daq_source = live.get();
  Apply(401);
  std::vector<std::string> items;
  for (const LSLogChannel* item = daq().ls_log_channels; item != nullptr; item = item->next)
    items.push_back(item->name);
  EXPECT_EQ(items, (std::vector<std::string>{"SPEED", "GMEP1", "NMEP1", "PMAX1", "APMAX1", "TQIND1", "MFB50_1",
                                             "RPMAX1", "ARPMX1", "BaseInjPW", "MAF"}));
  // SPEED is a standard channel and CYLPR1 a result source; BaseInjPW, MAF and CYLPR1 are
  // not configured here.
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("CYLPR1"), std::string::npos);
  EXPECT_NE(warnings_[0].find("BaseInjPW"), std::string::npos);
  EXPECT_EQ(warnings_[0].find("SPEED"), std::string::npos);
}

TEST_F(HardwareTemplateTest, USB6356CellWithoutTheDevice) {
  Apply(420);
  const DAQStructure& d = daq();
  EXPECT_TRUE(Reported(LOG_ERROR, "Did not find USB-6356 device"));
  EXPECT_EQ(d.daq_channels, nullptr);
  EXPECT_STREQ(d.clock_channel, "/Dev1/port0/line0");
  EXPECT_STREQ(d.trigger_channel, "/Dev1/port0/line0");
  EXPECT_EQ(d.clock_device_serial, 0u);
  EXPECT_FLOAT_EQ(d.trigger_tdc_offset, 66.725f);
  EXPECT_EQ(d.segments_per_cycle, 6u);
  EXPECT_EQ(d.sim_encoder_type, 2);
  EXPECT_EQ(d.can_output_bit_rate, 1000000u);
  ASSERT_EQ(ListLength(d.triggers), 36u);
  EXPECT_STREQ(d.triggers->channel_name, "CYLP1");
  ASSERT_EQ(ListLength(d.alarms), 6u);
  const int32_t clears[] = {0, 1, 0, 3, 0, 5};
  int k = 0;
  for (const AlarmDefinition* a = d.alarms; a != nullptr; a = a->next, ++k) {
    EXPECT_EQ(a->clear_alarm, clears[k]);
    EXPECT_EQ(std::string(a->digital_output.physical_channel), k % 2 == 1 ? "/Dev1/PFI0" : "");
  }
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("CYLP1, CYLP2, CYLP3, CYLP4, CYLP5, CYLP6"), std::string::npos) << warnings_[0];
}

TEST_F(HardwareTemplateTest, AlarmPresetsNeverDriveTheClockInput) {
  std::snprintf(daq().clock_channel, sizeof daq().clock_channel, "/Dev1/PFI0");
  AddCylinderAlarmPresets(&daq(), 4, 77, "/dev1/pfi0");
  EXPECT_EQ(ListLength(daq().triggers), 24u);
  ASSERT_EQ(ListLength(daq().alarms), 6u);
  for (const AlarmDefinition* a = daq().alarms; a != nullptr; a = a->next) {
    EXPECT_EQ(a->flags & ALARM_DIGITAL_OUTPUT, 0u) << a->number;
    EXPECT_STREQ(a->digital_output.physical_channel, "");
  }
  EXPECT_EQ(capture_.LevelOf("is the crank clock or trigger input"), LOG_WARNING);

  // Another line is driven.
  FreeAlarmList(&daq().alarms);
  AddCylinderAlarmPresets(&daq(), 4, 77, "/Dev1/PFI1");
  const AlarmDefinition* failure = daq().alarms->next;
  EXPECT_NE(failure->flags & ALARM_DIGITAL_OUTPUT, 0u);
  EXPECT_STREQ(failure->digital_output.physical_channel, "/Dev1/PFI1");
  EXPECT_EQ(failure->digital_output.device_serial, 77u);
}

TEST_F(HardwareTemplateTest, LogItemsNeedTheirChannelWhileThereIsALiveFile) {
  LiveSource live({"SPEED", "CYLPR1"});
  daq().daq_source = live.get();
  EXPECT_FALSE(AddLSLogChannel(&daq(), "MAF", 3));
  EXPECT_EQ(daq().ls_log_channels, nullptr);
  ASSERT_TRUE(AddLSLogChannel(&daq(), "CYLPR1", 3));
  EXPECT_EQ(daq().ls_log_channels->source_channel_index, 1u);
  EXPECT_EQ(daq().ls_log_channels->statistic, -1);
  EXPECT_EQ(daq().ls_log_channels->data_type, static_cast<uint32_t>(CAN_DATA_FLOAT));

  ASSERT_TRUE(AddLSLogResult(&daq(), "CYLPR1", Find_Analysis_Type("BURN_ANGLE_50"), 1, 3));
  const LSLogChannel* result = daq().ls_log_channels->next;
  EXPECT_EQ(result->name, "MFB50_1");
  EXPECT_EQ(result->units, "deg");
  EXPECT_EQ(result->source_kind, 2u);
  EXPECT_FALSE(AddLSLogResult(&daq(), "CYLPR1", Number_Of_Analysis_Types(), 1, 3));

  daq().daq_source = nullptr;
  ASSERT_TRUE(AddLSLogChannel(&daq(), "ANYTHING", 5));
  EXPECT_EQ(daq().ls_log_channels->next->next->source_channel_index, 0u);
  EXPECT_FALSE(AddLSLogChannel(nullptr, "SPEED", 3));
}

TEST_F(HardwareTemplateTest, TriggerBuilderChecksResultNamesOnly) {
  EXPECT_EQ(AddAlarmTrigger(&daq(), 1, 2, "CYLPR1", "NO_SUCH_RESULT"), nullptr);
  EXPECT_EQ(daq().triggers, nullptr);
  AlarmTrigger* any = AddAlarmTrigger(&daq(), 1, 1, "whatever", "");
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->test, static_cast<uint32_t>(ALARM_TEST_GREATER));
  EXPECT_NE(AddAlarmTrigger(&daq(), 2, 2, "CYLPR1", "MAX_PRESSURE"), nullptr);
  EXPECT_EQ(ListLength(daq().triggers), 2u);
}

TEST_F(HardwareTemplateTest, NthChannelName) {
  Apply(3);  // CYLPR1, CYLPR2, SPARK1, SPARK2
  char name[64] = "untouched";
  CopyNthChannelName(daq().daq_channels, 0, name);
  EXPECT_STREQ(name, "CYLPR1");
  CopyNthChannelName(daq().daq_channels, 2, name);
  EXPECT_STREQ(name, "SPARK1");
  std::snprintf(name, sizeof name, "untouched");
  CopyNthChannelName(daq().daq_channels, 4, name);
  EXPECT_STREQ(name, "untouched");
  CopyNthChannelName(daq().daq_channels, 0, nullptr);
}

TEST_F(HardwareTemplateTest, CANInputNumbersFollowTheOtherChannels) {
  daq().analogue_count = 3;
  daq().digital_count = 1;
  daq().vision_count = 2;
  daq().ls_input_count = 4;
  daq().can_input_count = 9;  // stale: the list is empty
  ASSERT_TRUE(AddCANInputSignal(&daq(), "Msg1", 0x80000123, "A", "first", "V", 7, 8, 1, 3, 2.0f, 1.0f));
  ASSERT_TRUE(AddCANInputSignal(&daq(), "Msg1", 0x123, "B", "second", "V", 15, 8, 0, 4, 1.0f, 0.0f));
  EXPECT_EQ(daq().can_input_count, 2u);
  const CANInputChannel* a = daq().can_input_channels;
  EXPECT_EQ(a->signal.source_channel_index, 10u);
  EXPECT_EQ(a->next->signal.source_channel_index, 11u);
  EXPECT_EQ(a->message.identifier, 0x123u);
  EXPECT_DOUBLE_EQ(a->message.max_interval, 10.0);
  EXPECT_EQ(a->message.multiplexer.length, 0u);
  EXPECT_EQ(a->message.multiplexer.multiplex_value, -1);
  EXPECT_EQ(a->signal.value_form, 3u);
  EXPECT_EQ(a->next->signal.data_type, 4u);
  EXPECT_FALSE(AddCANInputSignal(nullptr, "M", 1, "N", "", "", 0, 8, 1, 3, 1.0f, 0.0f));
}

TEST_F(HardwareTemplateTest, UnwritableRecordingFolderBecomesTheDefault) {
  daq().recording_file = "/proc/kordal_no_such_folder/data.dat";
  ApplyHardwareTemplate(&daq(), kBlankTemplate, "");
  const std::string expected = documents_ + "/KordalRT/Recordings/data.001";
  EXPECT_EQ(daq().recording_file, expected);
  EXPECT_TRUE(std::filesystem::is_directory(documents_ + "/KordalRT/Recordings"));

  daq().recording_file = documents_ + "/mine/run.dat";
  ApplyHardwareTemplate(&daq(), kBlankTemplate, "");
  EXPECT_EQ(daq().recording_file, documents_ + "/mine/run.dat");
  EXPECT_TRUE(std::filesystem::is_directory(documents_ + "/mine"));
}

TEST_F(HardwareTemplateTest, ImportOfAnUnreadableFileStillChecksTheFolder) {
  daq().recording_file.clear();
  ApplyHardwareTemplate(&daq(), kImportTemplate, documents_ + "/missing.daq");
  EXPECT_EQ(daq().recording_file, documents_ + "/KordalRT/Recordings/data.001");
  EXPECT_EQ(daq().daq_channels, nullptr);
}

TEST_F(HardwareTemplateTest, SegmentsFollowTheEncoderPulsesPerCycle) {
  struct Case {
    uint32_t encoder, strokes, cylinders, segments;
  };
  // 60 x 4 / 2 = 120 pulses: 6 divides, 7 does not; 36-1 on 2 strokes: 36 pulses.
  for (const Case& c : {Case{60, 4, 6, 6}, Case{60, 4, 7, 6}, Case{36, 2, 5, 4}, Case{1, 4, 4, 2}, Case{7, 2, 6, 1},
                        Case{1800, 4, 16, 16}, Case{100, 4, 1, 1},
                        // 3600 pulses per cycle: 4 and 5 cylinders divide it, 7 does not (6 does).
                        Case{1800, 4, 4, 4}, Case{1800, 4, 5, 5}, Case{1800, 4, 7, 6}, Case{1000, 4, 6, 5},
                        Case{500, 2, 3, 2}, Case{1800, 4, 0, 1},
                        // No pulses: no divisor cuts a segment of whole pulses.
                        Case{0, 4, 4, 1}, Case{0, 2, 16, 1}}) {
    daq().encoder_resolution = c.encoder;
    daq().engine.number_of_strokes = c.strokes;
    daq().engine.number_of_cylinders = c.cylinders;
    update_daq_segments(&daq());
    EXPECT_EQ(daq().segments_per_cycle, c.segments) << c.encoder << " " << c.strokes << " " << c.cylinders;
  }
  update_daq_segments(nullptr);
}

}  // namespace
}  // namespace daq_test
