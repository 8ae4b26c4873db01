/*
 * Checks how InitialiseDAQStructures turns the channel lists of a DAQ record into a FileData and
 * its AnalysisCollection, with real allocations and no hardware. Each test fills the record first
 * and then calls Build, because the build reads the record as it stands and also writes back to
 * it: counts, channel indices, a lowered time resolution. Expectations therefore look at three
 * places, the record, the file and the collection, and at the message boxes and reports in
 * capture_. Two tests go past the build and call SelectPressureGroup and SelectDefaultAnalyses
 * directly. Several tests build twice on one record, so a second build must replace what the first
 * one left.
 */
#include "daq/live_file.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "daq/configuration_defaults.h"
#include "daq_fixture.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using kordal::testing::AddDAQChannel;
using kordal::testing::SetChannelBlocks;

// Owns one data source whose file and collection outlive the builds within a test. The record only
// points to it, so both are released here and not by the record.
class LiveFileTest : public daq_test::DaqTest {
 protected:
  // The base set-up comes first, since it provides the record that daq() returns. The cycle counts
  // are set after the reset so that it can't overwrite them; 20 shown cycles and 5 buffer cycles
  // give the ring of 25 that later expectations count on.
  void SetUp() override {
    DaqTest::SetUp();
    source_.file = Create_FileData();
    // Zeroed memory gives the first build a collection with no configs and null pointers. It comes
    // from calloc because TearDown hands it to std::free.
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq().daq_source = &source_;
    ResetDAQConfig(&daq(), 0, "");
    daq().cycles = 20;
    daq().buffer_cycles = 5;
  }
  void TearDown() override {
    // The contents go before the struct that points to them, for the collection and the file
    // alike, and both go before the base class takes down the record.
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    DaqTest::TearDown();
  }

  // Passes the whole ring as the total, 20 + 5 = 25, and the shown cycles apart from it. The other
  // overload takes the three values as given, so a test can offer ones that the record doesn't
  // hold.
  bool Build() { return Build(daq().clock_type, daq().cycles + daq().buffer_cycles, daq().cycles); }
  bool Build(uint32_t clock_type, uint32_t total, uint32_t cycles) {
    return InitialiseDAQStructures(file(), collection(), &daq(), clock_type, total, cycles);
  }
  void StandardChannels(std::initializer_list<uint8_t> states) {
    // Copies kStandardChannelCount bytes whatever the length of the list, so a caller must give a
    // state for every standard channel, zeros included.
    std::memcpy(daq().standard_channels, std::data(states), kStandardChannelCount);
  }
  // One block over 720 degrees in steps of 1 degree makes 720 samples per cycle. Tests change the
  // channel through the returned pointer, but must do so before Build for the file to show it.
  DAQChannel* Pressure(const char* name, uint32_t cylinder) {
    DAQChannel* c = AddDAQChannel(daq(), name, CHANNEL_CYLPR, cylinder);
    SetChannelBlocks(daq(), *c, {{-360, 360, 1.0f}});
    return c;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < source_.file->number_of_channels; ++i) names.push_back(source_.file->channels[i].name);
    return names;
  }
  FileData* file() { return source_.file; }
  AnalysisCollection* collection() { return source_.analysis; }

  DataSource source_;
};

// A refusal has to come before anything is released or replaced. The first build supplies arrays
// to compare with, and reading the name through the old array shows that its contents survived
// too.
TEST_F(LiveFileTest, RefusedArgumentsLeaveTheFileAsItWas) {
  Pressure("CYLPR1", 1);
  ASSERT_TRUE(Build());
  const ChannelData* channels = file()->channels;
  const uint32_t count = file()->number_of_channels;
  const AnalysisConfig* configs = collection()->configs;
  ASSERT_NE(channels, nullptr);

  // Clock type 2 is neither the crank angle nor the time clock. Each call after it spoils one
  // other argument alone, so no refusal can hide behind another.
  EXPECT_FALSE(Build(2, 25, 20));
  EXPECT_FALSE(Build(CLOCK_CRANK_ANGLE, 0, 20));
  EXPECT_FALSE(Build(CLOCK_CRANK_ANGLE, 25, 0));
  EXPECT_FALSE(InitialiseDAQStructures(file(), nullptr, &daq(), CLOCK_CRANK_ANGLE, 25, 20));
  EXPECT_FALSE(InitialiseDAQStructures(nullptr, collection(), &daq(), CLOCK_CRANK_ANGLE, 25, 20));
  EXPECT_EQ(file()->channels, channels);
  EXPECT_EQ(file()->number_of_channels, count);
  EXPECT_EQ(collection()->configs, configs);
  EXPECT_STREQ(file()->channels[0].name, "CYLPR1");
}

// Each member is zeroed alone and then restored. The build at the end shows that the zeros caused
// the refusals and that a refused build leaves the record usable.
TEST_F(LiveFileTest, AZeroSampleRateOrEncoderResolutionIsRefusedWithABox) {
  Pressure("CYLPR1", 1);
  ASSERT_TRUE(Build());
  const ChannelData* channels = file()->channels;
  for (uint32_t DAQStructure::*member : {&DAQStructure::time_sample_rate, &DAQStructure::encoder_resolution}) {
    const uint32_t kept = daq().*member;
    daq().*member = 0;
    capture_.Clear();
    EXPECT_FALSE(Build());
    // Exactly one box is asserted, not just expected, because the next lines index the first one.
    ASSERT_EQ(capture_.Boxes().size(), 1u);
    EXPECT_NE(capture_.Boxes()[0].find(" is 0 "), std::string::npos) << capture_.Boxes()[0];
    EXPECT_EQ(file()->channels, channels);
    daq().*member = kept;
  }
  EXPECT_TRUE(Build());
}

// An empty set-up counts as a success: the file has a null channel array and a count of zero, so
// readers must go by the count.
TEST_F(LiveFileTest, NoChannelsGiveAnEmptyFile) {
  StandardChannels({0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(Build());
  EXPECT_EQ(file()->number_of_channels, 0u);
  EXPECT_EQ(file()->channels, nullptr);
  EXPECT_EQ(daq().file_channel_count, 0u);
  EXPECT_EQ(collection()->number_of_configs, 0u);
}

TEST_F(LiveFileTest, StandardChannelsFollowTheAcquiredOnesInTheirOrder) {
  Pressure("CYLPR1", 1);
  StandardChannels({3, 0, 0, 0, 0, 3});
  ASSERT_TRUE(Build());
  EXPECT_EQ(Names(), (std::vector<std::string>{"CYLPR1", "SPEED", "dTa"}));
  // These are positions in the file. CYLPR1 takes 0, so SPEED lands at 1 and dTa at 2. A channel
  // that is off also holds 0, which is a valid position, so the index alone doesn't tell whether a
  // standard channel is present.
  const uint32_t expected_index[kStandardChannelCount] = {1, 0, 0, 0, 0, 2};
  for (uint32_t k = 0; k < kStandardChannelCount; ++k) EXPECT_EQ(daq().standard_channel_index[k], expected_index[k]);

  const ChannelData& speed = file()->channels[1];
  EXPECT_EQ(speed.type, CHANNEL_STD_RESULTS);
  EXPECT_STREQ(speed.units, "RPM");
  EXPECT_EQ(speed.abscissa.type, ABSCISSA_CYCLE);
  EXPECT_EQ(speed.samples_per_cycle, 20u);  // the shown cycles, in a ring of 25
  const ChannelData& teeth = file()->channels[2];
  EXPECT_EQ(teeth.type, CHANNEL_TOOTH_PERIODS);
  EXPECT_STREQ(teeth.description, "Encoder Tooth Periods");
  EXPECT_EQ(teeth.abscissa.type, ABSCISSA_CRANKANGLE);
  // 1800 teeth per revolution over the two revolutions of a four-stroke cycle make 3600 samples.
  EXPECT_EQ(teeth.samples_per_cycle, 1800u * 4 / 2);
  // From -360 degrees on the 7200-sample grid, one tooth (0.2 degrees) apart.
  EXPECT_EQ(teeth.abscissa.start[0], 7200u);
  // A revolution of 7200 steps has steps of 0.05 degrees, so a tooth of 0.2 degrees spans 4 of
  // them.
  EXPECT_EQ(teeth.abscissa.resolution[0], 4u);
  EXPECT_EQ(teeth.loaded, 1);
  EXPECT_EQ(teeth.selected, 1);
  EXPECT_EQ(teeth.analysed, 0);
}

// Puts one channel in each list and expects the file order analogue, vision, low-speed input, CAN
// input, standard. Other tests find channels by position, so a change of this order breaks them as
// well.
TEST_F(LiveFileTest, BlocksComeInTheirOrderWithRingSizedBuffers) {
  DAQChannel* pressure = Pressure("CYLPR1", 1);
  pressure->slope = 2.5f;
  pressure->offset = -1.0f;
  VisionChannel* vision = daq_test::Append(&daq().vision_channels);
  std::strcpy(vision->name, "SPK1");
  vision->variable_type = 20;
  LSChannel* low_speed = daq_test::Append(&daq().ls_input_channels);
  std::strcpy(low_speed->name, "TOIL");
  low_speed->filter.type = FILTER_FIR_LOW_PASS;
  CANInputChannel* can = daq_test::Append(&daq().can_input_channels);
  std::strcpy(can->name, "LAMBDA");
  can->factor = 0.01f;
  can->offset = 0.5f;
  // The output channel is counted in the record but gets no place in the file: the names below are
  // five, without it.
  daq_test::Append(&daq().ls_output_channels);
  StandardChannels({0, 0, 0, 3, 0, 0});
  daq().vision_count = daq().ls_input_count = daq().can_input_count = 7;  // recounted from the lists

  ASSERT_TRUE(Build());
  EXPECT_EQ(Names(), (std::vector<std::string>{"CYLPR1", "SPK1", "TOIL", "LAMBDA", "CYCDUR"}));
  EXPECT_EQ(daq().vision_count, 1u);
  EXPECT_EQ(daq().ls_input_count, 1u);
  EXPECT_EQ(daq().can_input_count, 1u);
  EXPECT_EQ(daq().ls_output_count, 1u);
  EXPECT_EQ(daq().analogue_count, 1u);
  EXPECT_EQ(file()->number_of_cycles, 20u);
  EXPECT_EQ(file()->buffer_cycles, 5u);  // the rest of the ring, analysed like the cycles shown
  EXPECT_EQ(Held_Cycles(file()), 25u);

  const ChannelData& p = file()->channels[0];
  EXPECT_EQ(p.slope, 2.5);
  EXPECT_EQ(p.offset, -1.0);
  EXPECT_EQ(p.max, 25.0f);
  EXPECT_EQ(p.samples_per_cycle, 720u);
  EXPECT_EQ(p.abscissa.type, ABSCISSA_CRANKANGLE);
  EXPECT_STREQ(p.abscissa.units, "Degrees");
  EXPECT_NE(p.cycle_duration, nullptr);
  EXPECT_EQ(p.loaded, 1);
  EXPECT_EQ(file()->channels[1].type, 20u);
  EXPECT_EQ(file()->channels[2].type, CHANNEL_LS_DAQ);
  EXPECT_EQ(file()->channels[2].filter.type, FILTER_FIR_LOW_PASS);
  EXPECT_EQ(file()->channels[3].type, CHANNEL_CAN);
  // The file's slope is wider than the float in the record, and 0.01 has no exact binary form, so
  // it is narrowed before comparing. Values such as 2.5 and 0.5 are exact and can be compared
  // directly.
  EXPECT_FLOAT_EQ(static_cast<float>(file()->channels[3].slope), 0.01f);
  EXPECT_EQ(file()->channels[3].offset, 0.5);
  // Channels with one value per cycle carry two lengths: samples_per_cycle gives the 20 cycles
  // shown, while the abscissa block spans all 25 in the ring. Mixing them up would either lose the
  // buffer cycles or show too many.
  for (uint32_t i = 1; i < 5; ++i) {
    const ChannelData& c = file()->channels[i];
    EXPECT_EQ(c.abscissa.type, ABSCISSA_CYCLE) << i;
    EXPECT_EQ(c.samples_per_cycle, 20u) << i;
    EXPECT_EQ(c.abscissa.samples[0], 25u) << i;
    // Index 2 is the low-speed channel, which brought its own filter type from the record; the
    // other three are expected to have the 500 default.
    if (i != 2) {
      EXPECT_EQ(c.filter.upper_frequency, 500.0f) << i;
    }
  }
  EXPECT_EQ(source_.file_name, "DAQ");
  EXPECT_EQ(source_.display_name, "Data Acquisition");
  EXPECT_STREQ(file()->comment, "Data Acquisition");
  EXPECT_EQ(collection()->number_of_configs, 5u);
}

// The build corrects the record as well as the file, which is why the test looks at the channel
// through its own pointer after building. CPS was added first, so it is file channel 0.
TEST_F(LiveFileTest, APolytropicOffsetStaysOnlyOnPressureChannels) {
  DAQChannel* cps = AddDAQChannel(daq(), "CPS", CHANNEL_CPS, 1);
  SetChannelBlocks(daq(), *cps, {{-360, 360, 1.0f}});
  DAQChannel* pressure = Pressure("CYLPR1", 1);
  cps->offset_config.type = pressure->offset_config.type = OFFSET_POLYTROPIC_2PT;
  ASSERT_TRUE(Build());
  EXPECT_EQ(cps->offset_config.type, OFFSET_NONE);
  EXPECT_EQ(file()->channels[0].offset_config.type, OFFSET_NONE);
  EXPECT_EQ(pressure->offset_config.type, OFFSET_POLYTROPIC_2PT);
}

TEST_F(LiveFileTest, TdcOffsetsFollowTheFiringOrderOrTheChannels) {
  daq().engine.number_of_cylinders = 4;
  daq().engine.firing_order = 4;  // 1-3-4-2
  for (uint32_t n = 1; n <= 4; ++n) Pressure(("CYLPR" + std::to_string(n)).c_str(), n)->tdc_offset = 7.0f * n;
  ASSERT_TRUE(Build());
  // Four cylinders share 720 degrees, so firings are 180 apart: cylinder 1 at 0, 3 at 180, 4 at
  // 360 and 2 at 540. The array goes by cylinder number, hence 0, 540, 180, 360. The offsets of 7
  // to 28 set on the channels play no part while the firing order is known.
  const float expected[] = {0, 540, 180, 360};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(daq().engine.cylinder_tdc_offset[i], expected[i]);
    EXPECT_EQ(file()->engine.cylinder_tdc_offset[i], expected[i]);
  }
  EXPECT_EQ(file()->engine.cylinder_tdc_offset[4], 0.0f);

  // With no known firing order the offsets come from the channels. Cylinder 2 first gets 14 from
  // CYLPR2 and then 99 from CYLPR2B, which stands later in the list.
  daq().engine.firing_order = static_cast<uint32_t>(-1);
  Pressure("CYLPR2B", 2)->tdc_offset = 99.0f;  // the last channel of a cylinder wins
  ASSERT_TRUE(Build());
  const float from_channels[] = {7, 99, 21, 28};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(file()->engine.cylinder_tdc_offset[i], from_channels[i]);
}

// The blocks give 720 samples, while the channels claim 5 and 6. Each channel brings its own
// abscissa box, but the mismatch is gathered and told once at the end, and the build still
// succeeds.
TEST_F(LiveFileTest, AbscissaMismatchesAreToldOnceAfterTheBlock) {
  Pressure("CYLPR1", 1)->samples_per_cycle = 5;
  Pressure("CYLPR2", 2)->samples_per_cycle = 6;
  ASSERT_TRUE(Build());
  const std::vector<std::string> boxes = capture_.Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Failed to generate abscissa correctly!"), 2);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Mismatch in samples per cycle between file and DAQ"), 1);
  EXPECT_EQ(boxes.back(), "Mismatch in samples per cycle between file and DAQ");
}

// A channel with no blocks keeps its place in the file, so the positions of later channels don't
// shift. It has no data buffer, so code that reads samples must look at loaded first.
TEST_F(LiveFileTest, AChannelWithoutBlocksStaysUnloaded) {
  AddDAQChannel(daq(), "RAW", CHANNEL_BLOCKACC, 1);
  ASSERT_TRUE(Build());
  const ChannelData& c = file()->channels[0];
  EXPECT_EQ(c.abscissa.number_of_blocks, 0u);
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(c.loaded, 0);
  EXPECT_EQ(c.selected, 0);
}

TEST_F(LiveFileTest, TheColdStartBlockNeedsRecordingAndInterpolation) {
  Pressure("CYLPR1", 1);
  StandardChannels({0, 0, 0, 0, 0, 0});
  daq().time_sample_rate = 50000;
  daq().cold_start_time_buffer = 2;
  daq().cold_start_recording = 1;
  daq().clock_interpolate = 0;
  ASSERT_TRUE(Build());
  EXPECT_EQ(Names(), (std::vector<std::string>{"CYLPR1"}));
  EXPECT_EQ(daq().time_block_present, 0);

  // With both settings on, the time block follows the cycle channels: a second CYLPR1 sampled in
  // time, then the clock. Names are therefore no longer unique in the file, and the checks below
  // go by position.
  daq().clock_interpolate = 1;
  ASSERT_TRUE(Build());
  EXPECT_EQ(Names(), (std::vector<std::string>{"CYLPR1", "CYLPR1", "Clock"}));
  EXPECT_EQ(daq().time_channel_count, 2u);
  EXPECT_EQ(daq().time_block_present, 1);
  // A sample period of 0.02 ms in steps of 0.00001 ms.
  EXPECT_DOUBLE_EQ(daq().time_resolution, 1e-5);
  for (uint32_t i : {1u, 2u}) {
    const ChannelData& c = file()->channels[i];
    EXPECT_EQ(c.abscissa.type, ABSCISSA_TIME);
    // 50000 samples a second for 2 seconds make 100000 samples, and a period of 0.02 ms divided by
    // 0.00001 ms is 2000 steps.
    EXPECT_EQ(c.samples_per_cycle, 100000u);
    EXPECT_EQ(c.abscissa.resolution[0], 2000u);
    EXPECT_EQ(c.loaded, 1);
  }
  // The time copy doesn't keep the cylinder pressure type of its source channel.
  EXPECT_EQ(file()->channels[1].type, CHANNEL_RESULTS);
  EXPECT_EQ(file()->channels[2].type, CHANNEL_CPS);
  EXPECT_STREQ(file()->channels[2].description, "External Clock");
}

TEST_F(LiveFileTest, ATimeClockGivesOneTimeBlockPerChannel) {
  Pressure("CYLPR1", 1);
  StandardChannels({0, 0, 0, 0, 0, 0});
  daq().time_sample_rate = 1000;
  daq().cold_start_time_buffer = 3;
  daq().time_resolution = 1e-5;
  // The clock type is given as an argument, and the channel gets a time abscissa from it although
  // the test leaves the record's own clock type alone. 1000 samples a second for 3 seconds give
  // the 3000 samples.
  ASSERT_TRUE(Build(CLOCK_TIME, 25, 20));
  const ChannelData& c = file()->channels[0];
  EXPECT_EQ(c.abscissa.type, ABSCISSA_TIME);
  EXPECT_STREQ(c.abscissa.units, "ms");
  EXPECT_EQ(c.samples_per_cycle, 3000u);
  EXPECT_EQ(c.abscissa.resolution[0], 100000u);  // 1 ms in steps of 10 ns
  EXPECT_EQ(c.loaded, 1);
}

// At 10000 samples a second the period is 0.1 ms, which whole steps of 0.5 ms can't express. The
// resolution drops to the period itself, in the record and in the file, so that both scale
// abscissas alike.
TEST_F(LiveFileTest, ASamplePeriodFinerThanTheTimeResolutionLowersIt) {
  Pressure("CYLPR1", 1);
  daq().time_sample_rate = 10000;
  daq().time_resolution = 0.5;
  ASSERT_TRUE(Build());
  EXPECT_DOUBLE_EQ(daq().time_resolution, 0.1);
  EXPECT_DOUBLE_EQ(file()->time_resolution, 0.1);
  EXPECT_TRUE(capture_.Contains("Minimum time resolution adjusted from 0.500000 to 0.100000"));
}

TEST_F(LiveFileTest, PressureChannelsGetTheirAnalysesAndGroup) {
  for (uint32_t n = 1; n <= 2; ++n) Pressure(("CYLPR" + std::to_string(n)).c_str(), n);
  // With no analysis selected by the user, the pressure offset can only be on because the channel
  // type brings it as a default.
  std::memset(daq().analysis_selection, 0, daq().analysis_selection_count);
  ASSERT_TRUE(Build());
  ASSERT_EQ(collection()->number_of_configs, file()->number_of_channels);
  const AnalysisConfig& config = collection()->configs[0];
  EXPECT_EQ(config.channel, 0u);
  EXPECT_EQ(config.cycles, 20u);
  EXPECT_GE(config.requested[AnalysisType::PRESSURE_OFFSET], ANALYSIS_DEFAULT);
  EXPECT_EQ(daq().pressure_group_found, 1);
  EXPECT_TRUE(capture_.Contains("for GMEP, NMEP and Indicated Torque calculations"));
}

TEST_F(LiveFileTest, TheFirstOfTwoPressureGroupsIsUsed) {
  Pressure("CYLPR1", 1);
  Pressure("CYLPR2", 2);
  AddDAQChannel(daq(), "KNOCK", CHANNEL_BLOCKACC, 1);
  StandardChannels({0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(Build());
  // Groups named by hand: the library makes one per channel type, older set-ups more.
  StatisticsGroup groups[3] = {};
  // Members are file channel indices: KNOCK holds channel 2, which is no pressure channel, while
  // FRONT and REAR hold the two pressure channels. The search has to pass over group 0 and stop at
  // group 1.
  uint32_t members[3] = {2, 0, 1};
  const char* names[3] = {"KNOCK", "FRONT", "REAR"};
  for (int g = 0; g < 3; ++g) {
    std::strcpy(groups[g].name, names[g]);
    groups[g].number_of_members = 1;
    groups[g].members = &members[g];
  }
  // The groups and members live on the stack, so this collection must never be handed to
  // Release_AnalysisCollection.
  AnalysisCollection by_hand{nullptr, groups, 0, 3};
  capture_.Clear();
  kordal::daq::SelectPressureGroup(&daq(), file(), &by_hand);
  EXPECT_EQ(daq().pressure_group, 1u);
  EXPECT_EQ(daq().pressure_group_found, 1);
  // Contains can't tell one report from two, so the reports are counted by their exact text.
  int more = 0;
  for (const auto& [level, text] : capture_.reports)
    more += text == "CANOutputThread: Found more than one cylinder pressure group\n";
  EXPECT_EQ(more, 1);
  EXPECT_TRUE(capture_.Contains("Using group FRONT for GMEP"));

  // Only KNOCK is left, so the earlier choice must be cleared. Group 0 is also a valid index,
  // which makes pressure_group_found the value to test before using pressure_group.
  by_hand.number_of_groups = 1;
  kordal::daq::SelectPressureGroup(&daq(), file(), &by_hand);
  EXPECT_EQ(daq().pressure_group_found, 0);
  EXPECT_EQ(daq().pressure_group, 0u);
  EXPECT_TRUE(capture_.Contains("CANOutputThread: Failed to find a cylinder pressure group"));
}

TEST_F(LiveFileTest, DefaultAnalysesFollowTheChannelType) {
  const uint32_t types = Number_Of_Analysis_Types();
  // The states start at 9 so that an entry the function fails to write shows up as neither off nor
  // default.
  std::vector<uint8_t> requested(types, 0), states(types, 9);
  SelectDefaultAnalyses(CHANNEL_CYLPR, requested.data(), types, states.data());
  for (uint32_t i = 0; i < types; ++i)
    EXPECT_EQ(states[i], i == AnalysisType::PRESSURE_OFFSET ? ANALYSIS_DEFAULT : ANALYSIS_OFF) << i;
  // The same vector is used again on purpose: each call must overwrite the states left by the call
  // before.
  SelectDefaultAnalyses(CHANNEL_SPKPRICURR, requested.data(), types, states.data());
  EXPECT_EQ(states[AnalysisType::DIGITAL_SIGNAL], ANALYSIS_DEFAULT);
  SelectDefaultAnalyses(CHANNEL_BLOCKACC, requested.data(), types, states.data());
  EXPECT_EQ(std::count(states.begin(), states.end(), ANALYSIS_OFF), static_cast<long>(types));

  requested.assign(types, 1);
  SelectDefaultAnalyses(CHANNEL_CYLPR, requested.data(), types, states.data());
  for (uint32_t i = 0; i < types; ++i) {
    // The pressure offset is left out because this channel type switches it on by default.
    // Elsewhere a request counts only where the registry gives the requirement 1 for cylinder
    // pressure; the others must not read as requested.
    if (i != AnalysisType::PRESSURE_OFFSET) {
      EXPECT_EQ(states[i] == ANALYSIS_REQUESTED, Get_Analysis_Type_Requirement(i, CHANNEL_CYLPR) == 1) << i;
    }
  }
  // A selection shorter than the registry requests nothing beyond its end.
  SelectDefaultAnalyses(CHANNEL_CYLPR, requested.data(), 1, states.data());
  for (uint32_t i = 1; i < types; ++i) {
    if (i != AnalysisType::PRESSURE_OFFSET) {
      EXPECT_EQ(states[i], ANALYSIS_OFF) << i;
    }
  }
}

TEST_F(LiveFileTest, TheSixteenCylinderEngineHoldsItsRingOfSamples) {
  kordal::testing::BuildSimulatedSixteenCylinders(daq());
  daq().cycles = 1000;
  daq().buffer_cycles = 10;
  std::memset(daq().analysis_selection, 0, daq().analysis_selection_count);
  ASSERT_TRUE(Build());
  // 32 analogue channels, then 1 and 5 more with one value per cycle, 38 in all. Half of the
  // analogue ones have 880 samples per cycle and half have 121.
  ASSERT_EQ(file()->number_of_channels, 32u + 1 + 5);
  for (uint32_t i = 0; i < 32; ++i) {
    const ChannelData& c = file()->channels[i];
    EXPECT_EQ(c.samples_per_cycle, i < 16 ? 880u : 121u) << c.name;
    ASSERT_NE(c.data, nullptr);
    EXPECT_EQ(c.loaded, 1) << c.name;
  }
  EXPECT_STREQ(file()->channels[13].name, "CYLPR14");
  EXPECT_EQ(file()->channels[13].tdc_offset, file()->engine.cylinder_tdc_offset[13]);
  for (uint32_t i = 32; i < file()->number_of_channels; ++i)
    EXPECT_EQ(file()->channels[i].abscissa.type, ABSCISSA_CYCLE) << file()->channels[i].name;

  // Each buffer holds its ring and no more: samples x 1010 cycles for the crank-angle
  // channels, one value per ring cycle for the others (the allocator rounds up a little).
  const auto holds = [](const void* buffer, std::size_t bytes) {
    // The upper bound matters as much as the lower: it catches a buffer sized for more cycles than
    // the ring holds, with 4096 bytes of slack for the allocator's rounding. The cast is needed
    // because malloc_usable_size takes a non-const pointer.
    const std::size_t usable = malloc_usable_size(const_cast<void*>(buffer));
    return usable >= bytes && usable < bytes + 4096;
  };
  std::size_t ring = 0;
  for (uint32_t i = 0; i < file()->number_of_channels; ++i) {
    const ChannelData& c = file()->channels[i];
    const std::size_t values = i < 32 ? std::size_t{c.samples_per_cycle} * 1010 : 1010;
    EXPECT_TRUE(holds(c.data, values * sizeof(float))) << c.name;
    EXPECT_TRUE(holds(c.cycle_duration, 1010 * sizeof(float))) << c.name;
    if (i < 32) ring += values * sizeof(float);
  }
  // (14080 + 1936) samples x 1010 cycles x 4 bytes = 64,704,640 bytes for the crank-angle data.
  EXPECT_EQ(ring, (16u * 880 + 16u * 121) * 1010u * 4u);
}

}  // namespace
