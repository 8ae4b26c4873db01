// Section 7 of the .daq file ("Channel Info"): the standard channels, cold-start recording,
// the DAQ time-out, the NI-DAQmx analogue-input tuning, the synchronisation options, the AK
// server, the XCP slave with its CAN identifiers and the simulator's speed source. Files up
// to version 207 also carry application options here.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "daq/configuration_defaults.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr uint32_t kFirstSimSpeedChannelVersion = 42;
constexpr uint32_t kFirstResetDevicesVersion = 51;
constexpr uint32_t kFirstSpeedChannelTextVersion = 74;
constexpr uint32_t kFirstAcquisitionInformationVersion = 87;
constexpr uint32_t kFirstAnalyseLoadedVersion = 91;
constexpr uint32_t kFirstStandardChannelVersion = 99;
constexpr uint32_t kFirstAdaptiveVersion = 114;
constexpr uint32_t kFirstDefaultDataTypeVersion = 138;
constexpr uint32_t kFirstDoubleGapVersion = 149;
constexpr uint32_t kSpareByteVersion = 157;
constexpr uint32_t kFirstColdStartVersion = 160;
constexpr uint32_t kFirstColdStartCyclesVersion = 161;
constexpr uint32_t kFirstMonitoringVersion = 163;
constexpr uint32_t kFirstXCPVersion = 168;
constexpr uint32_t kXCPSpareByteVersion = 168;
constexpr uint32_t kLastXCPFlagVersion = 186;
constexpr uint32_t kFirstAKProtocolWordVersion = 169;
constexpr uint32_t kFirstXCPAngleVersion = 170;
constexpr uint32_t kFirstForceStatsVersion = 171;
constexpr uint32_t kFirstAKPortVersion = 173;
constexpr uint32_t kFirstXCPCANVersion = 174;
constexpr uint32_t kFirstAKProtocolVersion = 175;
constexpr uint32_t kFirstXCPCorrectionVersion = 176;  // also the version without the angle
constexpr uint32_t kFirstReloadDataVersion = 178;
constexpr uint32_t kFirstForceTDCVersion = 179;
constexpr uint32_t kFirstCrankAngleRateVersion = 194;
constexpr uint32_t kFirstXCPCorrectionWordVersion = 200;
constexpr uint32_t kFirstRemoteHostVersion = 206;
constexpr uint32_t kLastOptionsVersion = 207;
constexpr uint32_t kFirstCycleOffsetVersion = 210;
constexpr uint32_t kFirstXCPCANNameVersion = 219;
constexpr uint32_t kFirstStandardChannelsVersion = 226;
constexpr uint32_t kFirstXCPVersionWordVersion = 256;
constexpr uint32_t kFirstTripleGapVersion = 286;

constexpr uint8_t kStateOn = 3;

void SetStandardChannels(DAQStructure& d, const uint8_t (&states)[kStandardChannelCount]) {
  if (d.standard_channels == nullptr) {
    d.standard_channels = static_cast<uint8_t*>(std::malloc(kStandardChannelCount));
    if (d.standard_channels == nullptr) {
      ReportNoMemory();
      return;
    }
  }
  std::memcpy(d.standard_channels, states, kStandardChannelCount);
}

// The correction in microseconds of files that stored it as a float: the integer part of the
// stored value, times 1000, as the releases of those files read it.
int32_t CorrectionFromFloat(float stored) {
  if (!std::isfinite(stored) || std::fabs(stored) >= 2147483.0f) return 0;
  return static_cast<int32_t>(stored) * 1000;
}

// `options` is null in the files that no longer carry application options.
void ReadSessionFlags(DAQFileReader& in, DAQStructure& d, DAQFileAppOptions* options) {
  const uint32_t v = in.version();
  if (options != nullptr) {
    options->analyse_loaded_data = 1;
    if (v >= kFirstAnalyseLoadedVersion) in.Byte(&options->analyse_loaded_data);
  }
  // Both are set for one session only and never come back from a file.
  if (v >= kFirstForceStatsVersion) in.Skip(1);
  if (v >= kFirstForceTDCVersion) in.Skip(1);
  d.force_all_stats = d.force_tdc_out_of_sync = 0;
}

// Files before the five states kept only whether tooth periods are recorded. False once the
// reader has failed.
bool ReadStandardChannels(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  uint8_t states[kStandardChannelCount] = {kStateOn, kStateOn, kStateOn, kStateOn, kStateOn, 0};
  if (v >= kFirstStandardChannelsVersion) {
    in.Raw(states, sizeof states);
  } else if (v >= kFirstStandardChannelVersion) {
    uint8_t tooth_periods = 0;
    in.Byte(&tooth_periods);
    states[kStandardChannelCount - 1] = tooth_periods == 1 ? kStateOn : 0;
  }
  if (in.failed()) return false;
  SetStandardChannels(d, states);
  return true;
}

void ReadColdStartAndTimeout(DAQFileReader& in, DAQStructure& d, DAQFileAppOptions* options) {
  const uint32_t v = in.version();
  d.cold_start_recording = 0;
  if (v >= kFirstColdStartVersion) in.Byte(&d.cold_start_recording);
  if (options != nullptr) {
    options->reload_data_at_start = 0;
    if (v >= kFirstReloadDataVersion) in.Byte(&options->reload_data_at_start);
  }
  d.cold_start_cycles = 10;
  if (v >= kFirstColdStartCyclesVersion) in.U32(&d.cold_start_cycles);
  in.F32(&d.timeout);
  in.Byte(&d.simulate_real_daq);
  if (options != nullptr) {
    options->acquisition_information = -1;
    if (v >= kFirstAcquisitionInformationVersion) in.I32(&options->acquisition_information);
  }
}

// The counter enables, the simulator's fixed speed and the NI-DAQmx analogue-input tuning.
void ReadAcquisitionTuning(DAQFileReader& in, DAQStructure& d) {
  in.Byte(&d.cdm_counter_enabled);
  in.Byte(&d.clock_filter_enabled);
  in.Byte(&d.sim_use_file_speed);
  in.U32(&d.sim_fixed_speed);
  in.U32(&d.ai_sleep_time);
  in.I32(&d.ai_wait_mode);
  in.U32(&d.ai_sample_clock_timing);
  in.U32(&d.ai_sample_timing);
  in.I32(&d.ai_data_transfer_mechanism);
  in.U32(&d.ai_convert_rate);
  in.U32(&d.segments_per_cycle);
}

void ReadSynchronisation(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.adaptive_cam_thresholds = d.adaptive_crank_thresholds = 0;
  if (v >= kFirstAdaptiveVersion) {
    in.Byte(&d.adaptive_cam_thresholds);
    in.Byte(&d.adaptive_crank_thresholds);
  }
  d.double_gap_sync = 0;
  if (v >= kFirstDoubleGapVersion) in.Byte(&d.double_gap_sync);
  d.triple_gap_sync = 0;
  if (v >= kFirstTripleGapVersion) in.Byte(&d.triple_gap_sync);
  d.daq_monitoring = 0;
  if (v >= kFirstMonitoringVersion) in.Byte(&d.daq_monitoring);
  if (v == kXCPSpareByteVersion) in.Skip(1);
}

void ReadAKServer(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  // Older files leave the protocol as sections 4 and 11 give it.
  if (v >= kFirstAKProtocolVersion)
    in.I32(&d.ak_protocol);
  else if (v >= kFirstAKProtocolWordVersion)
    in.Skip(sizeof(int32_t));
  d.ak_port = 22221;
  if (v >= kFirstAKPortVersion) in.U32(&d.ak_port);
}

// Files up to version 186 keep a flag that, when clear, turns the transport off.
void ReadXCPSlave(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  uint8_t xcp_flag = 1;
  if (v >= kFirstXCPVersion && v <= kLastXCPFlagVersion) in.Byte(&xcp_flag);
  d.xcp_port = 5555;
  d.xcp_transport = 0;
  if (v >= kFirstXCPVersion) {
    in.U32(&d.xcp_port);
    in.U32(&d.xcp_transport);
  }
  if (xcp_flag == 0) d.xcp_transport = 0;
  d.xcp_correction_angle = 0.0f;
  if (v >= kFirstXCPAngleVersion && v != kFirstXCPCorrectionVersion) in.F32(&d.xcp_correction_angle);
  d.xcp_cycle_offset = 0.0f;
  if (v >= kFirstCycleOffsetVersion) in.F32(&d.xcp_cycle_offset);
}

void ReadRemoteHost(DAQFileReader& in, DAQFileAppOptions* options) {
  if (options == nullptr) return;
  options->remote_host = "127.0.0.1";
  options->remote_port = 22221;
  if (in.version() >= kFirstRemoteHostVersion) {
    in.String(&options->remote_host);
    in.U32(&options->remote_port);
  }
}

void ReadXCPCorrection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.xcp_correction = 0;
  if (v >= kFirstXCPCorrectionWordVersion) {
    in.I32(&d.xcp_correction);
  } else if (v >= kFirstXCPCorrectionVersion) {
    float stored = 0.0f;
    if (in.F32(&stored)) d.xcp_correction = CorrectionFromFloat(stored);
  }
}

// The CAN identifiers and bus of XCP on CAN, then the crank-angle rate and protocol version.
void ReadXCPOnCAN(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  SetXCPCANDefaults(&d);
  if (v >= kFirstXCPCANVersion) {
    in.U32(&d.xcp_can_broadcast_id);
    in.U32(&d.xcp_can_master_id);
    in.U32(&d.xcp_can_slave_id);
    in.U32(&d.xcp_can_bit_rate);
    in.U32(&d.xcp_can.vendor);
    in.U32(&d.xcp_can.channel);
    in.Byte(&d.xcp_can_flag);
  }
  d.xcp_crank_angle_rate = 100;
  if (v >= kFirstCrankAngleRateVersion) in.U32(&d.xcp_crank_angle_rate);
  d.xcp_can.name.clear();
  if (v >= kFirstXCPCANNameVersion) in.String(&d.xcp_can.name);
  d.xcp_version = 256;
  if (v >= kFirstXCPVersionWordVersion) in.U16(&d.xcp_version);
}

// The CAN data type new channels get, the device reset and the simulator's speed channel.
void ReadDefaultsAndSpeedSource(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  if (v == kSpareByteVersion) in.Skip(1);
  d.can_default_data_type = CAN_DATA_INT32;
  if (v >= kFirstDefaultDataTypeVersion) {
    int32_t stored = 0;
    in.I32(&stored);
    d.can_default_data_type = static_cast<uint32_t>(stored);
  }
  d.sim_use_speed_channel = 0;
  if (v >= kFirstSimSpeedChannelVersion) in.Byte(&d.sim_use_speed_channel);
  d.reset_devices_before_daq = 0;
  if (v >= kFirstResetDevicesVersion) in.Byte(&d.reset_devices_before_daq);
  d.sim_speed_channel[0] = '\0';
  if (v >= kFirstSpeedChannelTextVersion)
    in.CountedText(d.sim_speed_channel, sizeof d.sim_speed_channel);
  else if (v >= kFirstResetDevicesVersion)
    in.FixedText(d.sim_speed_channel, sizeof d.sim_speed_channel);
}

// The bus timing of XCP on CAN is not stored: every load gives the same.
void SetXCPCANTiming(DAQStructure& d) {
  d.xcp_can_timing = 75.0f;
  d.xcp_can_sjw = 2;
  d.xcp_can_param_a = 1;
  d.xcp_can_param_b = 1;
}

}  // namespace

bool ReadChannelInfoSection(DAQFileReader& in, DAQStructure& d, DAQFileContext& context) {
  DAQFileAppOptions* options = in.version() <= kLastOptionsVersion ? &context.options : nullptr;
  ReadSessionFlags(in, d, options);
  if (!ReadStandardChannels(in, d)) return false;
  ReadColdStartAndTimeout(in, d, options);
  ReadAcquisitionTuning(in, d);
  ReadSynchronisation(in, d);
  ReadAKServer(in, d);
  ReadXCPSlave(in, d);
  ReadRemoteHost(in, options);
  ReadXCPCorrection(in, d);
  ReadXCPOnCAN(in, d);
  ReadDefaultsAndSpeedSource(in, d);
  SetXCPCANTiming(d);
  return !in.failed();
}

void WriteChannelInfoSection(DAQFileWriter& out, DAQStructure& d, const DAQFileContext& context) {
  const uint32_t v = out.version();
  const DAQFileAppOptions& options = context.options;
  const bool options_stored = v <= kLastOptionsVersion;
  if (options_stored && v >= kFirstAnalyseLoadedVersion) out.Byte(options.analyse_loaded_data);
  if (v >= kFirstForceStatsVersion) out.Byte(d.force_all_stats);
  if (v >= kFirstForceTDCVersion) out.Byte(d.force_tdc_out_of_sync);
  static constexpr uint8_t kNoStates[kStandardChannelCount] = {};
  const uint8_t* states = d.standard_channels != nullptr ? d.standard_channels : kNoStates;
  if (v >= kFirstStandardChannelsVersion)
    out.Raw(states, kStandardChannelCount);
  else if (v >= kFirstStandardChannelVersion)
    out.Byte(states[kStandardChannelCount - 1] > 0 ? 1 : 0);
  if (v >= kFirstColdStartVersion) out.Byte(d.cold_start_recording);
  if (options_stored && v >= kFirstReloadDataVersion) out.Byte(options.reload_data_at_start);
  if (v >= kFirstColdStartCyclesVersion) out.U32(d.cold_start_cycles);
  out.F32(d.timeout);
  out.Byte(d.simulate_real_daq);
  if (options_stored && v >= kFirstAcquisitionInformationVersion) out.I32(options.acquisition_information);
  out.Byte(d.cdm_counter_enabled);
  out.Byte(d.clock_filter_enabled);
  out.Byte(d.sim_use_file_speed);
  out.U32(d.sim_fixed_speed);
  out.U32(d.ai_sleep_time);
  out.I32(d.ai_wait_mode);
  out.U32(d.ai_sample_clock_timing);
  out.U32(d.ai_sample_timing);
  out.I32(d.ai_data_transfer_mechanism);
  out.U32(d.ai_convert_rate);
  out.U32(d.segments_per_cycle);
  if (v >= kFirstAdaptiveVersion) {
    out.Byte(d.adaptive_cam_thresholds);
    out.Byte(d.adaptive_crank_thresholds);
  }
  if (v >= kFirstDoubleGapVersion) out.Byte(d.double_gap_sync);
  if (v >= kFirstTripleGapVersion) out.Byte(d.triple_gap_sync);
  if (v >= kFirstMonitoringVersion) out.Byte(d.daq_monitoring);
  if (v == kXCPSpareByteVersion) out.Byte(0);
  if (v >= kFirstAKProtocolWordVersion) out.I32(d.ak_protocol);
  if (v >= kFirstAKPortVersion) out.U32(d.ak_port);
  if (v >= kFirstXCPVersion && v <= kLastXCPFlagVersion) out.Byte(d.xcp_transport != 0 ? 1 : 0);
  if (v >= kFirstXCPVersion) {
    out.U32(d.xcp_port);
    out.U32(d.xcp_transport);
  }
  if (v >= kFirstXCPAngleVersion && v != kFirstXCPCorrectionVersion) out.F32(d.xcp_correction_angle);
  if (v >= kFirstCycleOffsetVersion) out.F32(d.xcp_cycle_offset);
  if (options_stored && v >= kFirstRemoteHostVersion) {
    out.String(options.remote_host);
    out.U32(options.remote_port);
  }
  if (v >= kFirstXCPCorrectionWordVersion)
    out.I32(d.xcp_correction);
  else if (v >= kFirstXCPCorrectionVersion)
    out.F32(static_cast<float>(d.xcp_correction / 1000.0));
  if (v >= kFirstXCPCANVersion) {
    out.U32(d.xcp_can_broadcast_id);
    out.U32(d.xcp_can_master_id);
    out.U32(d.xcp_can_slave_id);
    out.U32(d.xcp_can_bit_rate);
    out.U32(d.xcp_can.vendor);
    out.U32(d.xcp_can.channel);
    out.Byte(d.xcp_can_flag);
  }
  if (v >= kFirstCrankAngleRateVersion) out.U32(d.xcp_crank_angle_rate);
  if (v >= kFirstXCPCANNameVersion) out.String(d.xcp_can.name);
  if (v >= kFirstXCPVersionWordVersion) out.U16(d.xcp_version);
  if (v == kSpareByteVersion) out.Byte(0);
  if (v >= kFirstDefaultDataTypeVersion) out.I32(static_cast<int32_t>(d.can_default_data_type));
  if (v >= kFirstSimSpeedChannelVersion) out.Byte(d.sim_use_speed_channel);
  if (v >= kFirstResetDevicesVersion) out.Byte(d.reset_devices_before_daq);
  if (v >= kFirstSpeedChannelTextVersion)
    out.CountedText(d.sim_speed_channel, sizeof d.sim_speed_channel);
  else if (v >= kFirstResetDevicesVersion)
    out.FixedText(d.sim_speed_channel, sizeof d.sim_speed_channel);
}

}  // namespace kordal::daq
