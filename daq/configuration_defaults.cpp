#include "daq/configuration_defaults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "util/utilities.h"

void SetEngineDefaults(DAQStructure* daq) {
  if (daq == nullptr) return;
  EngineData& engine = daq->engine;
  // The record owns its custom volume table: a reset must not strand it.
  Release_EngineData(&engine);
  engine = EngineData{};
  std::strcpy(engine.name, "Engine");
  engine.bore = 87.5f;
  engine.stroke = 83.1f;
  engine.conrod_length = 146.25f;
  engine.compression_ratio = 10.8f;
  engine.piston_factor = 1.2f;
  engine.number_of_strokes = 4;
  engine.type = ENGINE_SPARK_IGNITION;
  engine.number_of_cylinders = 4;
  engine.volume_calculation = VOLUME_KORDAL;
  engine.firing_order = 4;
  engine.ivo_ca = 350.0f;
  engine.ivc_ca = -140.0f;
  engine.evo_ca = 140.0f;
  engine.evc_ca = -355.0f;
}

void SetAcquisitionDefaults(DAQStructure* daq) {
  kordal::daq::SetAcquisitionDefaultsFor(daq, GetDefaultCycleBufferSize());
}

namespace kordal::daq {

const char kDefaultStatisticNames[kStatisticNames][kStatisticNameSize] = {"SUM", "AVG", "MIN", "MAX", "SD",  "COV",
                                                                          "LNV", "KUR", "SKW", "RNG", "DIFF"};

namespace {

// An array of `count` bytes of `value` in place of the earlier one; null for no bytes.
uint8_t* NewStateBytes(uint8_t* earlier, uint32_t count, uint8_t value) {
  std::free(earlier);
  if (count == 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(count));
  if (bytes == nullptr) {
    ReportNoMemory();
    return nullptr;
  }
  std::memset(bytes, value, count);
  return bytes;
}

void SetCycleAndStatisticsDefaults(DAQStructure& d, uint32_t default_cycle_buffer) {
  d.cycles = std::min(default_cycle_buffer, kMaximumDefaultCycles);
  d.stats_cycles = d.cycles;
  d.buffer_cycles = 10;
  d.timeout = 3.0f;
  d.file_channel_count = 0;

  d.realtime_stats = STATS_CYLINDER | STATS_CYCLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN;
  std::memcpy(d.stats_names, kordal::daq::kDefaultStatisticNames, sizeof d.stats_names);
}

void SetPriorityDefaults(DAQStructure& d) {
  d.priority_daq = 100;
  d.priority_analysis = d.priority_can = d.priority_display = d.priority_stats = d.priority_vision = 50;
  d.priority_spare = d.priority_ls_input = d.priority_ls_output = d.priority_recording = 50;
  d.priority_watchdog = d.priority_housekeeping = 0;
  d.priority_alarm = d.priority_ak = d.priority_remote = 50;
  d.priority_xcp = 75;
}

// The devices' sampling, the analogue input's timing and the cold start.
void SetSamplingDefaults(DAQStructure& d) {
  d.reset_devices_before_daq = d.missing_vision_data = d.missing_can_data = d.missing_daq_data = 0;
  d.max_sample_rate = 1000000;
  d.time_buffer_size = 1;
  d.max_segment_time = 100.0f;
  d.min_segment_time = 1.0f;
  d.ai_sleep_time = 1;
  d.ai_wait_mode = 0;
  d.ai_sample_clock_timing = 0;
  d.ai_sample_timing = 0;
  d.ai_data_transfer_mechanism = 0;
  d.ai_convert_rate = 0;
  d.time_sample_rate = 1;
  d.create_daq_log_file = d.daq_monitoring = 0;
  d.cold_start_recording = 0;
  d.cold_start_cycles = 10;
  d.cold_start_time_buffer = 10;
}

// The crank and cam signal filters, their synchronisation, the interpolation and the TDC
// detection.
void SetCrankAndCamDefaults(DAQStructure& d) {
  d.crank_glitch_filter = 20.0f;
  d.crank_plausibility_filter = 0.0f;
  d.cam_glitch_filter = 20.0f;
  d.cam_plausibility_filter = 0.0f;
  d.adaptive_crank_thresholds = d.adaptive_cam_thresholds = d.double_gap_sync = d.triple_gap_sync = 0;
  d.resync_if_cdm_incorrect = 1;
  d.interpolated_resolution = 3600;
  d.interpolation_type = 1;

  d.tdc_delta_p = 2.0f;
  d.tdc_max_symmetry = 2.0f;
  d.tdc_max_std_dev = 0.3f;
  d.tdc_loss_angle = 0.7f;
}

void SetAnalysisDefaults(DAQStructure& d) {
  Initialise_AnalysisConfig(&d.analysis_config);
  static constexpr uint8_t kStandardStates[kStandardChannelCount] = {3, 3, 3, 3, 3, 0};
  d.standard_channels = NewStateBytes(d.standard_channels, kStandardChannelCount, 0);
  if (d.standard_channels != nullptr) std::memcpy(d.standard_channels, kStandardStates, kStandardChannelCount);
  // Types registered after this moment (plug-ins) get their byte at the next reset.
  d.analysis_selection_count = Number_Of_Analysis_Types();
  d.analysis_selection = NewStateBytes(d.analysis_selection, d.analysis_selection_count, ANALYSIS_REQUESTED);
  if (d.analysis_selection == nullptr) d.analysis_selection_count = 0;
}

// CAN's data type, the AK protocol and XCP.
void SetProtocolDefaults(DAQStructure& d) {
  d.can_default_data_type = CAN_DATA_INT32;
  d.ak_protocol = 1;  // OFF
  d.ak_port = 22221;
  d.ak_can_id = 2032;
  d.xcp_port = 5555;
  d.xcp_transport = 0;  // NONE
  d.xcp_crank_angle_rate = 100;
  d.xcp_version = 256;  // XCP 1.0
  d.xcp_correction = 0;
  d.xcp_correction_angle = 0.0f;
  d.xcp_cycle_offset = 0.0f;
  SetXCPCANDefaults(&d);
}

void SetRecordingDefaults(DAQStructure& d) {
  d.recording_auto_increment = 1;
  d.recording_file_type = 1;  // AVL I-File
  d.recording_content = 137;
  d.recording_overwrite = d.recording_spare_flag = d.recording_auto_rearm = 0;
  d.recording_spare_text.clear();
  d.recording_comment.clear();
}

void SetLowSpeedLogAndChannelDefaults(DAQStructure& d) {
  SetLowSpeedLogDefaults(&d);
  // The configuration owns the list: it is released, not dropped.
  FreeLSLogChannelList(&d.ls_log_channels);
}

void SetSimulatorDefaults(DAQStructure& d) {
  std::strcpy(d.sim_device, "Dev1");
  d.sim_speed = 1000.0f;
  d.sim_trigger = 1;
  d.sim_encoder_resolution = 1800;
  d.sim_encoder_type = 1;
  d.sim_trigger_offset = 90.0f;
  d.sim_strokes = 4;
  d.sim_missing_teeth = 0;
  d.sim_tooth_ratio = 0.5f;
  d.sim_tooth_edge = EDGE_FALLING;
  d.sim_tooth_noise = 0;
  static constexpr double kGains[kSimulatedGainChannels] = {10.0, 10.0, 10.0, 10.0};
  static constexpr double kOffsets[kSimulatedGainChannels] = {-1.0, -0.5, 0.5, 1.0};
  static constexpr float kTdcOffsets[kSimulatedChannels] = {0, 540, 180, 360, 0, 540, 180, 360, 0, 0, 0, 0};
  static constexpr uint32_t kTypes[kSimulatedChannels] = {2, 2, 2, 2, 16, 16, 16, 16, 15, 15, 1001, 1002};
  std::memcpy(d.sim_channel_gain, kGains, sizeof kGains);
  std::memcpy(d.sim_channel_offset, kOffsets, sizeof kOffsets);
  std::memcpy(d.sim_channel_tdc_offset, kTdcOffsets, sizeof kTdcOffsets);
  std::memcpy(d.sim_channel_type, kTypes, sizeof kTypes);
  d.force_all_stats = d.force_tdc_out_of_sync = 0;
  d.simulate_real_daq = d.sim_use_file_speed = d.sim_use_speed_channel = 0;
  std::memset(d.sim_speed_channel, 0, sizeof d.sim_speed_channel);
  d.sim_fixed_speed = 4000;
}

// What the acquisition found out about the signals of the last run.
void ClearSignalState(DAQStructure& d) {
  d.time_block_present = 0;
  d.second_time_block = 0;
  d.double_gap_seen = 0;
  d.single_gap_seen = 0;
}

}  // namespace

void SetAcquisitionDefaultsFor(DAQStructure* daq, uint32_t default_cycle_buffer) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  SetCycleAndStatisticsDefaults(d, default_cycle_buffer);
  SetPriorityDefaults(d);
  SetSamplingDefaults(d);
  SetCrankAndCamDefaults(d);
  SetAnalysisDefaults(d);
  SetProtocolDefaults(d);
  SetRecordingDefaults(d);
  SetLowSpeedLogAndChannelDefaults(d);
  SetSimulatorDefaults(d);
  ClearSignalState(d);
}

void SetXCPCANDefaults(DAQStructure* daq) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  d.xcp_can_broadcast_id = 256;
  d.xcp_can_master_id = 512;
  d.xcp_can_slave_id = 768;
  d.xcp_can.vendor = 2;
  d.xcp_can.channel = 0;
  d.xcp_can_bit_rate = 1000000;
  d.xcp_can_flag = 0;
}

void SetLowSpeedLogDefaults(DAQStructure* daq) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  d.ls_log_file = RecordingsPath("log_001.csv");
  d.ls_log_file_type = 2;
  d.ls_log_overwrite = 0;
  d.ls_log_auto_increment = 1;
  d.ls_log_auto_start = 0;
  d.ls_log_rate = 1;
  d.ls_log_rate_type = 2;
  d.ls_log_alarm_events = 1;
}

}  // namespace kordal::daq
