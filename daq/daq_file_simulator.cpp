// Section 9 of the .daq file ("Simulator Config"): the crank-angle and time resolutions of
// the live data file, then the engine simulator: device, speed, trigger and encoder, the
// crank and cam filters, the twelve simulated channels and the tooth signal.
//
// The file stores the time resolution in seconds per sample; the configuration keeps it in
// milliseconds per sample, as the live data file does, and converts on both sides.
#include <algorithm>
#include <cstring>

#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"

namespace kordal::daq {

namespace {

constexpr uint32_t kFirstTimeResolutionVersion = 50;
constexpr uint32_t kFirstSimulatorVersion = 54;
constexpr uint32_t kFirstSimTriggerOffsetVersion = 67;
constexpr uint32_t kFirstFilterVersion = 84;
constexpr uint32_t kFirstEncoderTypeVersion = 128;
constexpr uint32_t kFirstStrokesVersion = 145;
constexpr uint32_t kFourOffsetsVersion = 211;
constexpr uint32_t kFirstTenChannelsVersion = 212;
constexpr uint32_t kLastSpareWordVersion = 219;
constexpr uint32_t kFirstDeviceVersion = 220;
constexpr uint32_t kFirstToothVersion = 224;
constexpr uint32_t kNoiseByteVersion = 224;
constexpr uint32_t kFirstMissingTeethVersion = 228;
constexpr uint32_t kFirstTwelveChannelsVersion = 229;
constexpr uint32_t kFirstGainVersion = 240;

constexpr uint32_t kSpareWord = 5922;
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kDefaultTimeResolution = 1e-5;  // ms, as a reset gives
constexpr int32_t kNoiseOfOldFlag = 10;

constexpr float kDefaultTDCOffsets[kSimulatedChannels] = {0, 540, 180, 360, 0, 540, 180, 360, 0, 0, 0, 0};
constexpr uint32_t kDefaultChannelTypes[kSimulatedChannels] = {2, 2, 2, 2, 16, 16, 16, 16, 15, 15, 1001, 1002};
constexpr double kDefaultGains[kSimulatedGainChannels] = {10.0, 10.0, 10.0, 10.0};
constexpr double kDefaultOffsets[kSimulatedGainChannels] = {-1.0, -0.5, 0.5, 1.0};

// How many TDC offsets and channel kinds a file of version `v` holds.
uint32_t StoredOffsets(uint32_t v) {
  return v >= kFirstTwelveChannelsVersion ? kSimulatedChannels
         : v >= kFirstTenChannelsVersion  ? 10
         : v >= kFourOffsetsVersion       ? 4
                                          : 0;
}

uint32_t StoredTypes(uint32_t v) {
  return v >= kFirstTwelveChannelsVersion ? kSimulatedChannels : v >= kFirstTenChannelsVersion ? 10 : 0;
}

}  // namespace

bool ReadSimulatorSection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  in.U32(&d.minimum_resolution);
  d.time_resolution = kDefaultTimeResolution;
  if (v >= kFirstTimeResolutionVersion) {
    double seconds = 0.0;
    if (in.F64(&seconds)) d.time_resolution = seconds * kMillisecondsPerSecond;
  }
  if (v >= kFirstSimulatorVersion && v <= kLastSpareWordVersion) in.Skip(sizeof(uint32_t));
  std::strcpy(d.sim_device, "Dev1");
  if (v >= kFirstDeviceVersion) in.CountedText(d.sim_device, sizeof d.sim_device);
  d.sim_speed = 1000.0f;
  d.sim_trigger = 1;
  d.sim_encoder_resolution = d.encoder_resolution;
  if (v >= kFirstSimulatorVersion) {
    in.F32(&d.sim_speed);
    in.I32(&d.sim_trigger);
    in.U32(&d.sim_encoder_resolution);
  }
  d.sim_trigger_offset = d.trigger_tdc_offset;
  if (v >= kFirstSimTriggerOffsetVersion) in.F32(&d.sim_trigger_offset);
  d.crank_glitch_filter = 20.0f;
  d.crank_plausibility_filter = 0.0f;
  d.cam_glitch_filter = 20.0f;
  d.cam_plausibility_filter = 0.0f;
  if (v >= kFirstFilterVersion) {
    in.F32(&d.crank_glitch_filter);
    in.F32(&d.crank_plausibility_filter);
    in.F32(&d.cam_glitch_filter);
    in.F32(&d.cam_plausibility_filter);
  }
  d.sim_encoder_type = 1;
  if (v >= kFirstEncoderTypeVersion) in.I32(&d.sim_encoder_type);
  d.sim_strokes = 4;
  if (v >= kFirstStrokesVersion) in.I32(&d.sim_strokes);
  std::copy(std::begin(kDefaultTDCOffsets), std::end(kDefaultTDCOffsets), d.sim_channel_tdc_offset);
  std::copy(std::begin(kDefaultChannelTypes), std::end(kDefaultChannelTypes), d.sim_channel_type);
  for (uint32_t i = 0; i < StoredOffsets(v); ++i) in.F32(&d.sim_channel_tdc_offset[i]);
  for (uint32_t i = 0; i < StoredTypes(v); ++i) in.U32(&d.sim_channel_type[i]);
  d.sim_tooth_ratio = 0.5f;
  d.sim_tooth_edge = EDGE_FALLING;
  d.sim_tooth_noise = 0;
  if (v >= kFirstToothVersion) {
    in.F32(&d.sim_tooth_ratio);
    in.I32(&d.sim_tooth_edge);
    if (v == kNoiseByteVersion) {
      uint8_t noisy = 0;
      in.Byte(&noisy);
      d.sim_tooth_noise = noisy == 1 ? kNoiseOfOldFlag : 0;
    } else {
      in.I32(&d.sim_tooth_noise);
    }
  }
  d.sim_missing_teeth = 0;
  if (v >= kFirstMissingTeethVersion) in.U32(&d.sim_missing_teeth);
  std::copy(std::begin(kDefaultGains), std::end(kDefaultGains), d.sim_channel_gain);
  std::copy(std::begin(kDefaultOffsets), std::end(kDefaultOffsets), d.sim_channel_offset);
  if (v >= kFirstGainVersion) {
    for (uint32_t i = 0; i < kSimulatedGainChannels; ++i) {
      in.F64(&d.sim_channel_gain[i]);
      in.F64(&d.sim_channel_offset[i]);
    }
  }
  return !in.failed();
}

void WriteSimulatorSection(DAQFileWriter& out, DAQStructure& d) {
  const uint32_t v = out.version();
  out.U32(d.minimum_resolution);
  if (v >= kFirstTimeResolutionVersion) out.F64(d.time_resolution / kMillisecondsPerSecond);
  if (v >= kFirstSimulatorVersion && v <= kLastSpareWordVersion) out.U32(kSpareWord);
  if (v >= kFirstDeviceVersion) out.CountedText(d.sim_device, sizeof d.sim_device);
  if (v >= kFirstSimulatorVersion) {
    out.F32(d.sim_speed);
    out.I32(d.sim_trigger);
    out.U32(d.sim_encoder_resolution);
  }
  if (v >= kFirstSimTriggerOffsetVersion) out.F32(d.sim_trigger_offset);
  if (v >= kFirstFilterVersion) {
    out.F32(d.crank_glitch_filter);
    out.F32(d.crank_plausibility_filter);
    out.F32(d.cam_glitch_filter);
    out.F32(d.cam_plausibility_filter);
  }
  if (v >= kFirstEncoderTypeVersion) out.I32(d.sim_encoder_type);
  if (v >= kFirstStrokesVersion) out.I32(d.sim_strokes);
  for (uint32_t i = 0; i < StoredOffsets(v); ++i) out.F32(d.sim_channel_tdc_offset[i]);
  for (uint32_t i = 0; i < StoredTypes(v); ++i) out.U32(d.sim_channel_type[i]);
  if (v >= kFirstToothVersion) {
    out.F32(d.sim_tooth_ratio);
    out.I32(d.sim_tooth_edge);
    if (v == kNoiseByteVersion)
      out.Byte(d.sim_tooth_noise > 0 ? 1 : 0);
    else
      out.I32(d.sim_tooth_noise);
  }
  if (v >= kFirstMissingTeethVersion) out.U32(d.sim_missing_teeth);
  if (v >= kFirstGainVersion) {
    for (uint32_t i = 0; i < kSimulatedGainChannels; ++i) {
      out.F64(d.sim_channel_gain[i]);
      out.F64(d.sim_channel_offset[i]);
    }
  }
}

}  // namespace kordal::daq
