/*
 * Pins the values a configuration record gets when its engine and acquisition settings are reset.
 * The tests first put other values into the record, then call the reset and compare field by
 * field, so a field the reset forgets shows up with its old content. Two inputs come from outside
 * the record and are read at the moment of the reset: the registry of analysis types, which sizes
 * the selection array, and the documents folder, from which the log path is built. Both must
 * therefore be set up before the reset is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <algorithm>

#include "analysis/analysis_types.h"
#include "util/utilities.h"
#include "daq/configuration_defaults.h"
#include "daq/daq_structure.h"
#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;

// Starts from a twelve-cylinder two-stroke so that a value left behind cannot pass for a default.
// The floats are compared exactly because the expected values are the plain constants, not results
// of arithmetic.
TEST_F(DaqTest, EngineDefaultsAreTheFourCylinderEngineWhateverCameBefore) {
  EngineData& e = daq().engine;
  std::strcpy(e.name, "V12 test");
  e.number_of_cylinders = 12;
  e.number_of_strokes = 2;
  e.firing_order = 40;
  e.pin_offset[7] = 1.5f;
  e.cylinder_tdc_offset[11] = 30.0f;
  e.swept_volume = 500.0f;
  e.tdc_error = 0.4f;
  e.custom_volume.number_of_points = 2;
  // The reset has to release these arrays itself: afterwards both pointers are null and nothing in
  // the test could free them.
  e.custom_volume.angle = static_cast<float*>(std::calloc(2, sizeof(float)));
  e.custom_volume.volume = static_cast<float*>(std::calloc(2, sizeof(float)));
  SetEngineDefaults(&daq());

  EXPECT_STREQ(e.name, "Engine");
  EXPECT_EQ(e.bore, 87.5f);
  EXPECT_EQ(e.stroke, 83.1f);
  EXPECT_EQ(e.conrod_length, 146.25f);
  EXPECT_EQ(e.compression_ratio, 10.8f);
  EXPECT_EQ(e.piston_factor, 1.2f);
  EXPECT_EQ(e.number_of_strokes, 4u);
  EXPECT_EQ(e.type, 1u);
  EXPECT_EQ(e.number_of_cylinders, 4u);
  EXPECT_EQ(e.volume_calculation, 1u);
  EXPECT_EQ(e.firing_order, 4u);
  // Runs over the full capacity and not just the four default cylinders, since the offsets set
  // above sit at indexes 7 and 11.
  for (uint32_t i = 0; i < kMaxCylinders; ++i) {
    EXPECT_EQ(e.pin_offset[i], 0.0f);
    EXPECT_EQ(e.cylinder_tdc_offset[i], 0.0f);
  }
  EXPECT_EQ(e.ivo_ca, 350.0f);
  EXPECT_EQ(e.ivc_ca, -140.0f);
  EXPECT_EQ(e.evo_ca, 140.0f);
  EXPECT_EQ(e.evc_ca, -355.0f);
  EXPECT_EQ(e.tdc_error, 0.0f);
  EXPECT_EQ(e.clearance_volume, 0.0f);
  EXPECT_EQ(e.piston_area, 0.0f);
  EXPECT_EQ(e.swept_volume, 0.0f);
  EXPECT_EQ(e.custom_volume.number_of_points, 0u);
  EXPECT_EQ(e.custom_volume.angle, nullptr);
  EXPECT_EQ(e.custom_volume.volume, nullptr);
  SetEngineDefaults(nullptr);
}

// The ring size is the smaller of the machine's figure and 1000, and the statistics use the same
// number of cycles. Examples: 250000 and 1001 both give 1000, while 100 stays 100.
TEST_F(DaqTest, CycleRingIsTheMachinesDefaultButAtMostAThousand) {
  struct Case {
    uint32_t machine, cycles;
  };
  // 1001 and 1000 are the two sides of the limit.
  for (const Case c : {Case{250000, 1000}, Case{1001, 1000}, Case{1000, 1000}, Case{100, 100}}) {
    kordal::daq::SetAcquisitionDefaultsFor(&daq(), c.machine);
    EXPECT_EQ(daq().cycles, c.cycles) << c.machine;
    EXPECT_EQ(daq().stats_cycles, c.cycles) << c.machine;
  }
  // Without an explicit figure the machine's own buffer size is used, so the expected value is
  // computed here with the same limit instead of being written down.
  SetAcquisitionDefaults(&daq());
  EXPECT_EQ(daq().cycles, std::min<uint32_t>(GetDefaultCycleBufferSize(), 1000));
  // Both entry points accept a null record.
  kordal::daq::SetAcquisitionDefaultsFor(nullptr, 100);
  SetAcquisitionDefaults(nullptr);
}

TEST_F(DaqTest, AcquisitionDefaultsFollowTheTable) {
  // Fills the lists and sets several counters, flags and texts to values that differ from the
  // defaults, so the checks below prove that the reset writes them.
  daq_test::Populate(daq());
  daq().file_channel_count = 9;
  daq().time_block_present = daq().second_time_block = 1;
  daq().double_gap_seen = daq().single_gap_seen = 1;
  // Overwrites the whole array, with no terminator left. The check near the end compares all 64
  // bytes with zero, so clearing only the first character would fail.
  std::memset(daq().sim_speed_channel, 'x', sizeof daq().sim_speed_channel);
  daq().recording_comment = "old";
  kordal::daq::SetAcquisitionDefaultsFor(&daq(), 250000);
  const DAQStructure& d = daq();

  EXPECT_EQ(d.buffer_cycles, 10u);
  EXPECT_EQ(d.timeout, 3.0f);
  EXPECT_EQ(d.file_channel_count, 0u);
  EXPECT_EQ(d.realtime_stats, 15u);
  const char* names[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};
  for (int i = 0; i < 11; ++i) EXPECT_STREQ(d.stats_names[i], names[i]);

  EXPECT_EQ(d.priority_daq, 100u);
  // The priorities that share the value 50 are checked together; those with a value of their own
  // follow separately.
  for (uint32_t p : {d.priority_analysis, d.priority_can, d.priority_display, d.priority_stats, d.priority_vision,
                     d.priority_spare, d.priority_ls_input, d.priority_ls_output, d.priority_recording,
                     d.priority_alarm, d.priority_ak, d.priority_remote})
    EXPECT_EQ(p, 50u);
  EXPECT_EQ(d.priority_watchdog, 0u);
  EXPECT_EQ(d.priority_housekeeping, 0u);
  EXPECT_EQ(d.priority_xcp, 75u);

  for (uint8_t b : {d.reset_devices_before_daq, d.missing_vision_data, d.missing_can_data, d.missing_daq_data,
                    d.create_daq_log_file, d.daq_monitoring, d.cold_start_recording, d.adaptive_crank_thresholds,
                    d.adaptive_cam_thresholds, d.double_gap_sync, d.triple_gap_sync})
    EXPECT_EQ(b, 0);
  EXPECT_EQ(d.max_sample_rate, 1000000u);
  EXPECT_EQ(d.time_buffer_size, 1u);
  EXPECT_EQ(d.max_segment_time, 100.0f);
  EXPECT_EQ(d.min_segment_time, 1.0f);
  EXPECT_EQ(d.ai_sleep_time, 1u);
  EXPECT_EQ(d.ai_wait_mode, 0);
  EXPECT_EQ(d.ai_sample_clock_timing, 0u);
  EXPECT_EQ(d.ai_sample_timing, 0u);
  EXPECT_EQ(d.ai_data_transfer_mechanism, 0);
  EXPECT_EQ(d.ai_convert_rate, 0u);
  EXPECT_EQ(d.time_sample_rate, 1u);
  EXPECT_EQ(d.cold_start_cycles, 10u);
  EXPECT_EQ(d.cold_start_time_buffer, 10u);
  EXPECT_EQ(d.crank_glitch_filter, 20.0f);
  EXPECT_EQ(d.crank_plausibility_filter, 0.0f);
  EXPECT_EQ(d.cam_glitch_filter, 20.0f);
  EXPECT_EQ(d.cam_plausibility_filter, 0.0f);
  EXPECT_EQ(d.resync_if_cdm_incorrect, 1);
  EXPECT_EQ(d.interpolated_resolution, 3600u);
  EXPECT_EQ(d.interpolation_type, 1);
  EXPECT_EQ(d.tdc_delta_p, 2.0f);
  EXPECT_EQ(d.tdc_max_symmetry, 2.0f);
  EXPECT_EQ(d.tdc_max_std_dev, 0.3f);
  EXPECT_EQ(d.tdc_loss_angle, 0.7f);

  AnalysisSettings settings{};
  // Taken from the record so that this one field cannot cause a difference in the byte comparison.
  settings.soc_default = d.analysis_config.soc_default;  // the one setting without a default
  Initialise_AnalysisConfig(&settings);
  // Comparing bytes covers the settings without naming them, so a setting added later is included
  // with no change to this test.
  EXPECT_EQ(std::memcmp(&settings, &d.analysis_config, sizeof settings), 0);
  ASSERT_NE(d.standard_channels, nullptr);
  // Six bytes are read through a bare pointer, which is why the null check above has to stop the
  // test.
  EXPECT_EQ(std::vector<uint8_t>(d.standard_channels, d.standard_channels + 6),
            (std::vector<uint8_t>{3, 3, 3, 3, 3, 0}));

  EXPECT_EQ(d.can_default_data_type, 4u);
  EXPECT_EQ(d.ak_protocol, 1);
  EXPECT_EQ(d.ak_port, 22221u);
  EXPECT_EQ(d.ak_can_id, 2032u);
  EXPECT_EQ(d.xcp_port, 5555u);
  EXPECT_EQ(d.xcp_transport, 0u);
  EXPECT_EQ(d.xcp_crank_angle_rate, 100u);
  EXPECT_EQ(d.xcp_version, 256);
  EXPECT_EQ(d.xcp_correction, 0);
  EXPECT_EQ(d.xcp_correction_angle, 0.0f);
  EXPECT_EQ(d.xcp_cycle_offset, 0.0f);
  EXPECT_EQ(d.xcp_can_broadcast_id, 256u);
  EXPECT_EQ(d.xcp_can_master_id, 512u);
  EXPECT_EQ(d.xcp_can_slave_id, 768u);
  EXPECT_EQ(d.xcp_can.vendor, 2u);
  EXPECT_EQ(d.xcp_can.channel, 0u);
  EXPECT_EQ(d.xcp_can_bit_rate, 1000000u);
  EXPECT_EQ(d.xcp_can_flag, 0);

  EXPECT_EQ(d.recording_auto_increment, 1);
  EXPECT_EQ(d.recording_file_type, 1u);
  EXPECT_EQ(d.recording_content, 137u);
  EXPECT_EQ(d.recording_overwrite, 0);
  EXPECT_EQ(d.recording_spare_flag, 0);
  EXPECT_EQ(d.recording_auto_rearm, 0);
  EXPECT_TRUE(d.recording_spare_text.empty());
  EXPECT_TRUE(d.recording_comment.empty());

  EXPECT_EQ(d.ls_log_file_type, 2u);
  EXPECT_EQ(d.ls_log_overwrite, 0);
  EXPECT_EQ(d.ls_log_auto_increment, 1);
  EXPECT_EQ(d.ls_log_auto_start, 0);
  EXPECT_EQ(d.ls_log_rate, 1u);
  EXPECT_EQ(d.ls_log_rate_type, 2u);
  EXPECT_EQ(d.ls_log_alarm_events, 1);
  EXPECT_EQ(d.ls_log_channels, nullptr);

  EXPECT_STREQ(d.sim_device, "Dev1");
  EXPECT_EQ(d.sim_speed, 1000.0f);
  EXPECT_EQ(d.sim_trigger, 1);
  EXPECT_EQ(d.sim_encoder_resolution, 1800u);
  EXPECT_EQ(d.sim_encoder_type, 1);
  EXPECT_EQ(d.sim_trigger_offset, 90.0f);
  EXPECT_EQ(d.sim_strokes, 4);
  EXPECT_EQ(d.sim_missing_teeth, 0u);
  EXPECT_EQ(d.sim_tooth_ratio, 0.5f);
  EXPECT_EQ(d.sim_tooth_edge, 10171);
  EXPECT_EQ(d.sim_tooth_noise, 0);
  // The first two groups of four channels share one sequence of offsets and the last four are
  // zero. The types below form groups of four, four and two, followed by two single values.
  const float tdc[] = {0, 540, 180, 360, 0, 540, 180, 360, 0, 0, 0, 0};
  const uint32_t kinds[] = {2, 2, 2, 2, 16, 16, 16, 16, 15, 15, 1001, 1002};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(d.sim_channel_tdc_offset[i], tdc[i]);
    EXPECT_EQ(d.sim_channel_type[i], kinds[i]);
  }
  const double offsets[] = {-1.0, -0.5, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.sim_channel_gain[i], 10.0);
    EXPECT_EQ(d.sim_channel_offset[i], offsets[i]);
  }
  // The flags read with load() are atomics; the list needs plain bytes, so their values are taken
  // out explicitly.
  for (uint8_t b : {d.force_all_stats, d.force_tdc_out_of_sync.load(), d.simulate_real_daq, d.sim_use_file_speed,
                    d.sim_use_speed_channel, d.time_block_present, d.second_time_block, d.double_gap_seen.load(),
                    d.single_gap_seen.load()})
    EXPECT_EQ(b, 0);
  EXPECT_EQ(std::string(d.sim_speed_channel, sizeof d.sim_speed_channel), std::string(64, '\0'));
  EXPECT_EQ(d.sim_fixed_speed, 4000u);
}

// The selection array is sized from the registry when the reset runs, and the record stores that
// size beside it. Code that indexes the array has to use the stored count, because the registry
// can grow afterwards while the array does not.
TEST_F(DaqTest, AnalysisSelectionHasOneComputedByteForEachTypeRegisteredAtTheReset) {
  kordal::daq::SetAcquisitionDefaultsFor(&daq(), 100);
  ASSERT_EQ(daq().analysis_selection_count, Number_Of_Analysis_Types());
  // The literal pins the number of built-in types and has to be changed when one is added or
  // removed.
  ASSERT_EQ(daq().analysis_selection_count, 210u);
  for (uint32_t i = 0; i < daq().analysis_selection_count; ++i) EXPECT_EQ(daq().analysis_selection[i], 3) << i;

  // A plug-in registered afterwards has no byte until the next reset.
  std::vector<AnalysisTypeDefinition> types(2);
  // The two types get distinct names, LATE_0 and LATE_1.
  for (int i = 0; i < 2; ++i) std::snprintf(types[i].name, sizeof types[i].name, "LATE_%d", i);
  ASSERT_TRUE(
      Register_Plugin_Analysis_Types("late", "late.so", "", 1, types.data(), 2, nullptr, kPluginInterfaceNumber));
  // Registering alone does not touch the record. The next reset counts 210 + 2 = 212 types, which
  // makes 211 the last valid index.
  EXPECT_EQ(daq().analysis_selection_count, 210u);
  kordal::daq::SetAcquisitionDefaultsFor(&daq(), 100);
  EXPECT_EQ(daq().analysis_selection_count, 212u);
  EXPECT_EQ(daq().analysis_selection[211], 3);
}

// With no types registered the pointer is null and the count zero, so readers must go by the count
// before they index.
TEST_F(DaqTest, AnEmptyRegistryGivesNoSelectionBytes) {
  Free_Analysis_Types();
  kordal::daq::SetAcquisitionDefaultsFor(&daq(), 100);
  EXPECT_EQ(daq().analysis_selection_count, 0u);
  EXPECT_EQ(daq().analysis_selection, nullptr);
}

TEST_F(DaqTest, LowSpeedLogGoesToTheRecordingsFolderOfTheUsersDocuments) {
  // The folder already ends in a slash, and the expected path has just one at that place. It is
  // set before the reset because the reset composes the path.
  kordal::daq::SetDocumentsFolder("/home/tester/Dokumente/");
  kordal::daq::SetAcquisitionDefaultsFor(&daq(), 100);
  EXPECT_EQ(daq().ls_log_file, "/home/tester/Dokumente/KordalRT/Recordings/log_001.csv");
}

}  // namespace
