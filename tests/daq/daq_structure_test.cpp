#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "daq/daq_structure.h"
#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;
using daq_test::FakeSource;
using daq_test::OtherThreadGets;

TEST_F(DaqTest, ANewRecordIsOfflineWithItsCreationValues) {
  EXPECT_EQ(daq().daq_status.load(), DAQ_OFFLINE);
  EXPECT_EQ(daq().state_simulator.load(), THREAD_IDLE);
  EXPECT_EQ(daq().config_busy.load(), 1);
  EXPECT_EQ(daq().display_interval.load(), 10u);
  EXPECT_EQ(daq().nidaqmx_loaded, 0);
  EXPECT_EQ(daq().mcc_loaded, 0);
  EXPECT_EQ(daq().chassis_present, 0);
  EXPECT_EQ(daq().devices, nullptr);
  EXPECT_EQ(daq().backup_devices, nullptr);
  daq_test::ExpectReleased(daq());
}

TEST_F(DaqTest, FreeingAnEmptyRecordTwiceLeavesEverythingEmpty) {
  FreeDAQConfig(&daq());
  daq_test::ExpectReleased(daq());
  FreeDAQConfig(&daq());
  daq_test::ExpectReleased(daq());
  FreeDAQConfig(nullptr);
}

TEST_F(DaqTest, FreeingReleasesEveryListArrayAndOwnedObject) {
  daq_test::Populate(daq());
  FreeDAQConfig(&daq());
  daq_test::ExpectReleased(daq());
  FreeDAQConfig(&daq());
  daq_test::ExpectReleased(daq());
}

TEST_F(DaqTest, ResetWithoutALiveDataSourceChangesNothing) {
  daq().daq_source = FakeSource();
  ResetDAQConfig(&daq(), 0, "");
  daq_test::Populate(daq());
  daq().cycles = 123;
  daq().can_output.name = "a selection name longer than the small-string buffer of std::string";
  daq().trigger_tdc_offset = 42.5f;
  daq().config_changed = 0;
  daq().daq_source = nullptr;

  const auto* bytes = reinterpret_cast<const unsigned char*>(&daq());
  const std::vector<unsigned char> before(bytes, bytes + sizeof(DAQStructure));
  const std::string name = daq().can_output.name, log_file = daq().ls_log_file;
  ResetDAQConfig(&daq(), 0, "");
  EXPECT_EQ(std::memcmp(before.data(), bytes, sizeof(DAQStructure)), 0);
  EXPECT_EQ(daq().can_output.name, name);
  EXPECT_EQ(daq().ls_log_file, log_file);
  EXPECT_EQ(daq().config_changed.load(), 0);
  ResetDAQConfig(nullptr, 0, "");
}

TEST_F(DaqTest, BlankResetGivesTheDefaultCanSimulatorAndChannelSetUp) {
  daq().daq_source = FakeSource();
  daq_test::Populate(daq());
  daq().trigger_tdc_offset = 33.0f;
  daq().vision_count = daq().can_input_count = daq().ls_input_count = daq().ls_output_count = 4;
  daq().digital_count = daq().analogue_count = 2;
  ResetDAQConfig(&daq(), 0, "");

  for (const CANChannelSelection* selection : {&daq().can_output, &daq().can_input}) {
    EXPECT_EQ(selection->vendor, 5u);
    EXPECT_EQ(selection->channel, 81u);
    EXPECT_EQ(selection->name, "PEAK PCAN-USB");
  }
  EXPECT_EQ(daq().can_output_bit_rate, 500000u);
  EXPECT_EQ(daq().can_input_bit_rate, 500000u);
  EXPECT_EQ(daq().can_output_timing, 75.0f);
  EXPECT_EQ(daq().can_input_timing, 75.0f);
  EXPECT_EQ(daq().can_output_sjw, 2u);
  EXPECT_EQ(daq().can_input_sjw, 2u);
  EXPECT_EQ(daq().can_output_flag, 0);
  EXPECT_EQ(daq().can_input_flag, 0);
  for (int32_t value :
       {daq().can_output_param_a, daq().can_output_param_b, daq().can_input_param_a, daq().can_input_param_b})
    EXPECT_EQ(value, 1);
  EXPECT_EQ(daq().can_output_messages, nullptr);

  EXPECT_EQ(daq().vision_channels, nullptr);
  EXPECT_EQ(daq().can_input_channels, nullptr);
  EXPECT_EQ(daq().ls_input_channels, nullptr);
  EXPECT_EQ(daq().ls_output_channels, nullptr);
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(daq().alarms, nullptr);
  EXPECT_EQ(daq().triggers, nullptr);
  for (uint32_t count : {daq().vision_count, daq().digital_count, daq().analogue_count, daq().can_input_count,
                         daq().ls_input_count, daq().ls_output_count})
    EXPECT_EQ(count, 0u);

  EXPECT_EQ(daq().recording_cycles, daq().cycles);
  EXPECT_EQ(daq().minimum_resolution, 7200u);
  EXPECT_EQ(daq().time_resolution, 1e-5);
  EXPECT_STREQ(daq().sim_device, "Dev1");
  EXPECT_EQ(daq().sim_speed, 1000.0f);
  EXPECT_EQ(daq().sim_trigger, 1);
  EXPECT_EQ(daq().sim_encoder_resolution, 1800u);
  EXPECT_EQ(daq().sim_trigger_offset, 33.0f);  // the trigger's offset before the template
  EXPECT_EQ(daq().sim_encoder_type, 1);
  EXPECT_EQ(daq().sim_strokes, 4);
  EXPECT_EQ(daq().sim_missing_teeth, 0u);
  const double gains[] = {10.0, 10.0, 10.0, 10.0}, offsets[] = {-1.0, -0.5, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(daq().sim_channel_gain[i], gains[i]);
    EXPECT_EQ(daq().sim_channel_offset[i], offsets[i]);
  }

  EXPECT_EQ(daq().vendor, uint32_t(VENDOR_SIMULATED));
  EXPECT_EQ(daq().trigger_tdc_offset, 90.0f);
  EXPECT_EQ(daq().engine.number_of_cylinders, 4u);
  EXPECT_EQ(daq().engine.custom_volume.angle, nullptr);
  EXPECT_EQ(daq().config_changed.load(), 1);
  EXPECT_TRUE(OtherThreadGets(daq().config_mutex));
  // What a reset does not touch stays.
  EXPECT_NE(daq().devices, nullptr);
  EXPECT_NE(daq().backup_devices, nullptr);
  EXPECT_NE(daq().can_hardware, nullptr);
}

TEST_F(DaqTest, ChannelSetUpPicksTheBackEndByTheNiDriver) {
  struct Case {
    uint8_t loaded;
    uint32_t vendor;
  };
  for (const Case c : {Case{0, VENDOR_SIMULATED}, Case{1, VENDOR_NIDAQMX}}) {
    SCOPED_TRACE(int(c.loaded));
    daq().nidaqmx_loaded = c.loaded;
    daq().vendor = 3;
    ResetChannelSetup(&daq());
    EXPECT_EQ(daq().vendor, c.vendor);
  }
}

TEST_F(DaqTest, ChannelSetUpGivesTheBlankClockAndTrigger) {
  daq_test::Populate(daq());
  for (char* text : {daq().clock_channel, daq().trigger_channel, daq().rpm_counter, daq().cdm_counter,
                     daq().clock_filter, daq().sample_clock_pattern})
    std::memset(text, 'x', 256);
  daq().analogue_count = daq().digital_count = 7;
  daq().clock_type = daq().clock_edge = daq().trigger_edge = daq().trigger_type = 99;
  daq().clock_interpolate = daq().cdm_counter_enabled = daq().clock_filter_enabled = 1;
  daq().clock_device_serial = daq().trigger_device_serial = 5;
  daq().rpm_counter_number = daq().speed_calculation = daq().counter_size = 9;
  daq().cdm_tolerance = 3.0f;
  ResetChannelSetup(&daq());

  EXPECT_EQ(daq().analogue_count, 0u);
  EXPECT_EQ(daq().digital_count, 0u);
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(daq().encoder_resolution, 1800u);
  for (const char* text : {daq().clock_channel, daq().trigger_channel, daq().rpm_counter, daq().cdm_counter,
                           daq().clock_filter, daq().sample_clock_pattern})
    EXPECT_EQ(std::string(text, 256), std::string(256, '\0'));
  EXPECT_EQ(daq().clock_type, 1u);
  EXPECT_EQ(daq().clock_interpolate, 0);
  EXPECT_EQ(daq().clock_device_serial, 0u);
  EXPECT_EQ(daq().trigger_device_serial, 0u);
  EXPECT_EQ(daq().clock_edge, 10171u);
  EXPECT_EQ(daq().trigger_edge, 10171u);
  EXPECT_EQ(daq().trigger_type, 2u);
  EXPECT_EQ(daq().trigger_tdc_offset, 90.0f);
  EXPECT_EQ(daq().cdm_tolerance, 0.0f);
  EXPECT_EQ(daq().rpm_counter_number, 0);
  EXPECT_EQ(daq().speed_calculation, 0);
  EXPECT_EQ(daq().cdm_counter_enabled, 0);
  EXPECT_EQ(daq().clock_filter_enabled, 0);
  EXPECT_EQ(daq().counter_size, 32);
  EXPECT_EQ(daq().segments_per_cycle, 1u);
}

TEST_F(DaqTest, ClearingTheListsEmptiesTheirHeadsOnly) {
  daq_test::Populate(daq());
  ClearDAQLists(&daq());
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(daq().ls_input_channels, nullptr);
  EXPECT_EQ(daq().ls_output_channels, nullptr);
  EXPECT_EQ(daq().can_input_channels, nullptr);
  EXPECT_EQ(daq().alarms, nullptr);
  EXPECT_EQ(daq().triggers, nullptr);
  EXPECT_NE(daq().vision_channels, nullptr);
  EXPECT_NE(daq().can_output_messages, nullptr);
  EXPECT_NE(daq().devices, nullptr);
  ClearDAQLists(nullptr);
}

TEST_F(DaqTest, CanAndVisionResetsStandAlone) {
  daq_test::Populate(daq());
  daq().vision_count = 1;
  FreeVisionChannels(&daq());
  EXPECT_EQ(daq().vision_channels, nullptr);
  EXPECT_EQ(daq().vision_count, 0u);
  ResetCANSettings(&daq());
  EXPECT_EQ(daq().can_output_messages, nullptr);
  EXPECT_EQ(daq().can_input.name, "PEAK PCAN-USB");
  FreeVisionChannels(nullptr);
  ResetCANSettings(nullptr);
  ResetChannelSetup(nullptr);
}

// What the owner of a lock does again must neither block it nor end its hold: a default
// mutex would deadlock (or refuse) the inner take and let the first release open it.
TEST_F(DaqTest, DeviceAndConfigurationMutexesAreTakenAgainByTheirOwner) {
  for (std::recursive_mutex* mutex : {&daq().device_mutex, &daq().config_mutex}) {
    mutex->lock();
    ASSERT_TRUE(mutex->try_lock());  // inner take by the owner
    mutex->unlock();                 // inner release
    EXPECT_FALSE(OtherThreadGets(*mutex));
    mutex->unlock();  // outer release
    EXPECT_TRUE(OtherThreadGets(*mutex));
  }
}

TEST_F(DaqTest, AResetInsideAHeldConfigurationLockKeepsTheOuterHold) {
  daq().daq_source = FakeSource();
  std::lock_guard device(daq().device_mutex);  // the acquisition initialisation's order
  {
    std::lock_guard outer(daq().config_mutex);
    ResetDAQConfig(&daq(), 0, "");  // takes config_mutex, and the template takes it again
    EXPECT_FALSE(OtherThreadGets(daq().config_mutex));
    EXPECT_EQ(daq().config_changed.load(), 1);
  }
  EXPECT_TRUE(OtherThreadGets(daq().config_mutex));
  EXPECT_FALSE(OtherThreadGets(daq().device_mutex));
}

TEST_F(DaqTest, ResetWaitsForAnotherThreadsConfigurationLock) {
  daq().daq_source = FakeSource();
  std::unique_lock other(daq().config_mutex);
  std::atomic<bool> done{false};
  std::thread reset([&] {
    ResetDAQConfig(&daq(), 0, "");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  other.unlock();
  reset.join();
  EXPECT_TRUE(done.load());
}

TEST_F(DaqTest, RunWaitObjectsAreReplacedAtEachRunStart) {
  daq().cycles = 100;
  daq().buffer_cycles = 10;
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq(), 4));
  EXPECT_EQ(daq().slot_count, 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(daq().slot_states[i].load(), THREAD_INITIALISING);
    EXPECT_EQ(daq().acquired_counts[i].load(), 0u);
    ASSERT_NE(daq().slot_mutexes[i], nullptr);
    ASSERT_NE(daq().slot_conditions[i], nullptr);
    daq().slot_cycle_times[i][109] = 7;  // the ring's last entry exists
  }
  // The run's misfire and knock counts start again from 0.
  daq().misfire_count = 5;
  daq().knock_count = 9;
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq(), 2));
  EXPECT_EQ(daq().misfire_count.load(), 0u);
  EXPECT_EQ(daq().knock_count.load(), 0u);
  EXPECT_EQ(daq().slot_count, 2u);
  EXPECT_NE(daq().stats_condition, nullptr);
  EXPECT_NE(daq().recording_mutex, nullptr);
  EXPECT_FALSE(kordal::daq::CreateRunWaitObjects(nullptr, 2));
}

TEST(DAQSubStateText, GivesTheStatusBarTextOfEachState) {
  DAQStructure daq;
  struct Case {
    uint32_t state;
    const char* text;
  };
  for (const Case c : {Case{0, "DAQ Starting"}, Case{1, "DAQ Thread Started"}, Case{6, "Determining 720 Degree Sync"},
                       Case{7, "Ready to acquire"}, Case{9, "Finishing DAQ"}, Case{14, "Discarding Teeth for Sync"},
                       Case{21, "Remote Comms Error"}, Case{22, "DAQ Starting"}}) {
    daq.daq_sub_state = c.state;
    EXPECT_EQ(kordal::daq::DAQSubStateText(daq), c.text) << c.state;
  }
  daq.daq_sub_state = ACQUIRING;
  daq.vendor = VENDOR_NIDAQMX;
  EXPECT_EQ(kordal::daq::DAQSubStateText(daq), "Acquiring Data");
  daq.vendor = VENDOR_SIMULATED;
  daq.stop_count = 2;
  EXPECT_EQ(kordal::daq::DAQSubStateText(daq), "Acquiring Simulated Data (0 resyncs 2 stops)");
  daq.recording_active = 1;
  daq.recorded_cycles = 12;
  daq.recording_cycles = 500;
  daq.resync_count = 1;
  EXPECT_EQ(kordal::daq::DAQSubStateText(daq), "Recording 12 of 500 cycles (1 resyncs 2 stops)");
}

TEST(ThreadStateName, NamesTheFiveStates) {
  const char* expected[] = {"Unknown", "Idle", "Initialising", "Running", "Finishing", "Done", "Unknown"};
  for (uint32_t state = 0; state < 7; ++state) EXPECT_STREQ(kordal::daq::ThreadStateName(state), expected[state]);
}

TEST(FewestRecordedCycles, LeavesOutChannelsThatAcquiredNothing) {
  DAQStructure daq;
  std::atomic<uint32_t> recorded[3];
  std::atomic<uint32_t> acquired[3];
  daq.slot_count = 3;
  EXPECT_EQ(FewestRecordedCycles(daq, 10), 10u) << "no recording counters";
  daq.record_counts = recorded;
  struct Case {
    uint32_t recorded[3];
    uint32_t acquired[3];
    uint32_t fewest;
  };
  for (const Case& c :
       {Case{{10, 7, 9}, {40, 40, 40}, 7}, Case{{10, 0, 9}, {40, 0, 40}, 9}, Case{{10, 0, 9}, {40, 3, 40}, 0},
        Case{{12, 11, 14}, {40, 40, 40}, 10}, Case{{0, 0, 0}, {0, 0, 0}, 0}}) {
    for (int i = 0; i < 3; ++i) {
      recorded[i] = c.recorded[i];
      acquired[i] = c.acquired[i];
    }
    daq.acquired_counts = acquired;
    EXPECT_EQ(FewestRecordedCycles(daq, 10), c.fewest) << c.recorded[1] << " " << c.acquired[1];
    daq.acquired_counts = nullptr;
    EXPECT_EQ(FewestRecordedCycles(daq, 10), std::min<uint32_t>({10, c.recorded[0], c.recorded[1], c.recorded[2]}));
  }
}

TEST(AcquiredCycles, TheCyclesOfTheRunThatTheShownRingHolds) {
  DAQStructure daq;
  daq.cycles = 100;
  struct Case {
    uint32_t display_cycle;
    uint8_t wrapped;
    uint32_t acquired;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{37, 0, 37}, Case{100, 0, 100}, Case{130, 0, 100}, Case{12, 1, 100}}) {
    daq.display_cycle.store(c.display_cycle);
    daq.display_ring_wrapped.store(c.wrapped);
    EXPECT_EQ(AcquiredCycles(daq), c.acquired) << c.display_cycle << " " << int(c.wrapped);
  }
}

}  // namespace
