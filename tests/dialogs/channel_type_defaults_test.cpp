// The analysis settings and the description a newly chosen channel type brings, type by type,
// with the digitised types of the analysis library's requirement table for the rest.
#include "dialogs/daq_channel/channel_type_defaults.h"

#include <gtest/gtest.h>

#include <cstring>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "tests/daq/daq_fixture.h"

namespace {

using namespace kordal::dialogs;

class ChannelTypeDefaults : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    daq().engine.type = ENGINE_SPARK_IGNITION;
    daq().engine.number_of_cylinders = 4;
    daq().analysis_config.soc_default = -12.5f;
    ASSERT_TRUE(InitialiseDAQChannel(&daq(), &record_));
    std::strcpy(record_.name, "CYL3");
    // Settings a type leaves alone must keep these.
    record_.filter.upper_frequency = 777.0f;
    record_.offset_config.polytropic_value = 1.11f;
    record_.soc_config.fixed_value = 3.0f;
    record_.digital.filter = 9.0f;
    record_.digital.set_high = 3.5f;
    record_.digital.clear_low = 0.5f;
  }
  DAQChannel record_{};
};

TEST_F(ChannelTypeDefaults, EachTypeSetsItsFilterOffsetDigitalAndStartOfCombustion) {
  struct Case {
    uint32_t type;
    int32_t filter;
    float lower, upper;
    uint32_t offset;
    int32_t digital;
    float digital_filter;
    uint32_t soc;
    const char* soc_channel;
  };
  for (const Case& c : {
           Case{CHANNEL_BLOCKACC, FILTER_FIR_BAND_PASS, 5000.0f, 25000.0f, OFFSET_NONE, DIGITAL_NONE, 9.0f, SOC_INVALID,
                ""},
           Case{CHANNEL_CPS, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_THRESHOLD, 0.2f, SOC_INVALID, ""},
           Case{CHANNEL_CID, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_THRESHOLD, 0.2f, SOC_INVALID, ""},
           Case{CHANNEL_NEEDLELIFT, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_CA_CHANNEL_RISE,
                "CYL3"},
           Case{CHANNEL_INJPR, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_DIGITAL_FALLING_EDGE,
                "CYL3"},
           Case{CHANNEL_SPKSECCURR, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_DIGITAL_FALLING_EDGE,
                "CYL3"},
           Case{CHANNEL_INJECTOR_CURR, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f,
                SOC_DIGITAL_FALLING_EDGE, "CYL3"},
           // The rest by the requirement table's digitised set: valve lift, ignition angle and the
           // generic channel are digitised; manifold and rail pressure and phase voltage are not.
           Case{CHANNEL_VALVELIFT, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_INVALID, ""},
           Case{CHANNEL_IGNANG, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_INVALID, ""},
           Case{CHANNEL_GENERIC, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_AUTO, 1.0f, SOC_INVALID, ""},
           Case{CHANNEL_INLETPR, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_NONE, 9.0f, SOC_INVALID, ""},
           Case{CHANNEL_FRP, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_NONE, 9.0f, SOC_INVALID, ""},
           Case{CHANNEL_PHASE_VOLTAGE, FILTER_NONE, 0, 777.0f, OFFSET_NONE, DIGITAL_NONE, 9.0f, SOC_INVALID, ""},
       }) {
    DAQChannel record = record_;
    if (c.filter == FILTER_NONE) record.filter.lower_frequency = 0;
    ApplyChannelTypeDefaults(c.type, daq(), &record);
    EXPECT_EQ(record.filter.type, c.filter) << c.type;
    EXPECT_EQ(record.filter.lower_frequency, c.lower) << c.type;
    EXPECT_EQ(record.filter.upper_frequency, c.upper) << c.type;
    EXPECT_EQ(record.offset_config.type, c.offset) << c.type;
    EXPECT_EQ(record.digital.type, c.digital) << c.type;
    EXPECT_EQ(record.digital.filter, c.digital_filter) << c.type;
    EXPECT_EQ(record.soc_config.type, c.soc) << c.type;
    if (c.soc_channel[0] != '\0') {
      EXPECT_STREQ(record.soc_config.channel, c.soc_channel) << c.type;
      EXPECT_EQ(record.soc_config.start_window, -60.0f) << c.type;
      EXPECT_EQ(record.soc_config.finish_window, 60.0f) << c.type;
      EXPECT_EQ(record.soc_config.aligned, 1) << c.type;
    }
    EXPECT_EQ(record.soc_config.fixed_value, 3.0f) << "only cylinder pressure fixes the start";
    EXPECT_EQ(record.offset_config.polytropic_value, 1.11f) << c.type;
  }
}

TEST_F(ChannelTypeDefaults, CylinderPressureTakesTheEnginesIndexAndTheConfiguredStart) {
  struct Case {
    uint32_t engine;
    float index;
  };
  for (const Case& c : {Case{ENGINE_SPARK_IGNITION, 1.32f}, Case{ENGINE_DIRECT_INJECTION_SPARK_IGNITION, 1.32f},
                        Case{ENGINE_DIRECT_INJECTION_DIESEL, 1.37f}, Case{ENGINE_INDIRECT_INJECTION_DIESEL, 1.37f},
                        Case{ENGINE_ROTARY, 1.32f}}) {
    daq().engine.type = c.engine;
    DAQChannel record = record_;
    record.digital.type = DIGITAL_AUTO;
    ApplyChannelTypeDefaults(CHANNEL_CYLPR, daq(), &record);
    EXPECT_EQ(record.filter.type, FILTER_FIR_LOW_PASS);
    EXPECT_EQ(record.filter.lower_frequency, 25000.0f);
    EXPECT_EQ(record.offset_config.type, OFFSET_POLYTROPIC_2PT);
    EXPECT_EQ(record.offset_config.polytropic_value, c.index) << c.engine;
    EXPECT_EQ(record.offset_config.start_window, -100.0f);
    EXPECT_EQ(record.offset_config.finish_window, -65.0f);
    EXPECT_EQ(record.offset_config.window_size, 5u);
    EXPECT_EQ(record.digital.type, DIGITAL_NONE);
    EXPECT_EQ(record.soc_config.type, SOC_FIXED);
    EXPECT_EQ(record.soc_config.fixed_value, -12.5f);
  }
}

TEST_F(ChannelTypeDefaults, PositionSensorsKeepTheirLatchLevelsUnlessEqual) {
  struct Case {
    float high, low, stored_high, stored_low;
  };
  for (const Case& c : {Case{3.5f, 0.5f, 3.5f, 0.5f}, Case{0.0f, 0.0f, 2.0f, 1.0f}, Case{1.5f, 1.5f, 2.0f, 1.0f},
                        Case{1.0f, 1.0f + 1e-6f, 1.0f, 1.0f + 1e-6f}}) {
    DAQChannel record = record_;
    record.digital.set_high = c.high;
    record.digital.clear_low = c.low;
    ApplyChannelTypeDefaults(CHANNEL_CPS, daq(), &record);
    EXPECT_EQ(record.digital.set_high, c.stored_high) << c.high << " " << c.low;
    EXPECT_EQ(record.digital.clear_low, c.stored_low) << c.high << " " << c.low;
  }
}

TEST_F(ChannelTypeDefaults, DescriptionsAndTheirCylinder) {
  EXPECT_EQ(DefaultsCylinder(-1, 4), 1u);
  EXPECT_EQ(DefaultsCylinder(2, 4), 3u);
  EXPECT_EQ(DefaultsCylinder(9, 4), 4u);
  EXPECT_EQ(ChannelTypeDescription(CHANNEL_BLOCKACC, 3, nullptr), "Engine Block Acceleration for Cylinder 3");
  EXPECT_EQ(ChannelTypeDescription(CHANNEL_CYLPR, 1, nullptr), "Cylinder Pressure for Cylinder 1");
  EXPECT_EQ(ChannelTypeDescription(CHANNEL_CPS, 3, nullptr), "Crank Position Sensor");
  EXPECT_EQ(ChannelTypeDescription(36, 3, nullptr), "Unknown");
  EXPECT_EQ(CylinderDescription(CHANNEL_CPS, 2, nullptr), "Crank Position Sensor for Cylinder 2");
}

}  // namespace
