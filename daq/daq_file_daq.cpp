// Section 5 of the .daq file ("DAQ"): the channel and cycle counts, the back-end, the
// realtime statistics, the analysis types computed live, the worker threads' priorities and
// the acquisition scalars. Files up to version 207 also carry display options here.
//
// The analysis selection was stored as a mask of type categories until version 277 (whose
// bits were split and renumbered twice, at versions 222 and 230), as raw state bytes in 278
// and by type identifier from 279; older masks are migrated on reading and reduced again
// when a file is written for an older release.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_types.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kFirstDIVersion = 49;
constexpr uint32_t kFirstLowSpeedPriorityVersion = 62;
constexpr uint32_t kFirstRecordingPriorityVersion = 101;
constexpr uint32_t kFirstWatchdogPriorityVersion = 111;
constexpr uint32_t kFirstAlarmPriorityVersion = 155;
constexpr uint32_t kFirstAKPriorityVersion = 165;
constexpr uint32_t kFirstRemotePriorityVersion = 216;
constexpr uint32_t kLastFirstDiscardedVersion = 106;
constexpr uint32_t kLastSecondDiscardedVersion = 25;
constexpr uint32_t kFirstAntiAliasingVersion = 38;
constexpr uint32_t kHeadlessVersion = 207;  // the only version that holds it
constexpr uint32_t kFirstDisplayUpdateVersion = 48;
constexpr uint32_t kLastOldDisplayUpdateVersion = 85;
constexpr uint32_t kFirstFrameRateVersion = 87;
constexpr uint32_t kLastOptionsVersion = 207;
constexpr uint32_t kFirstMissingVisionVersion = 53;
constexpr uint32_t kFirstMissingDataByteVersion = 121;
constexpr uint32_t kFirstMaxSampleRateVersion = 210;
constexpr uint32_t kFirstTimeBufferVersion = 214;
constexpr uint32_t kFirstSegmentTimeVersion = 215;
constexpr uint32_t kFirstLossAngleVersion = 70;
constexpr uint32_t kFirstDeltaPVersion = 133;
constexpr uint32_t kFirstSymmetryVersion = 134;
constexpr uint32_t kLastPulseWidthVersion = 29;  // the encoder stored as 1/20 degrees per pulse
constexpr uint32_t kLastLegacyOffsetVersion = 58;
constexpr uint32_t kFirstCDMToleranceVersion = 269;
constexpr uint32_t kFirstTimeRateVersion = 47;
constexpr uint32_t kFirstColdStartBufferVersion = 48;
constexpr uint32_t kLastFixedColdStartVersion = 161;

constexpr uint32_t kFirstSelectionNamesVersion = 279;
constexpr uint32_t kSelectionBytesVersion = 278;
constexpr uint32_t kFirstWideMaskVersion = 231;
constexpr uint32_t kSelectionBytes = 193;

constexpr uint32_t kEncoderSteps = 7200;         // 1/20 degrees of a revolution
constexpr uint32_t kDefaultEncoder = 1800;       // for an old file that stores no pulse width
constexpr std::size_t kChannelRecordBytes = 64;  // what any version's channel record takes at the least

uint64_t Bit(int n) { return uint64_t{1} << n; }

struct BitMove {
  int from;
  int to;
};

// Sets bit `to` of each pair whose bit `from` is set.
void Spread(uint64_t& mask, std::initializer_list<BitMove> moves) {
  uint64_t added = 0;
  for (const BitMove& m : moves)
    if (mask & Bit(m.from)) added |= Bit(m.to);
  mask |= added;
}

void ClearBits(uint64_t& mask, int first, int last) {
  for (int n = first; n <= last; ++n) mask &= ~Bit(n);
}

// The categories an older file's mask meant, in the bits of the present categories.
uint64_t MigrateMask(uint64_t mask, uint32_t v) {
  if (v <= 78) mask |= Bit(15) | Bit(14);
  if (v <= 88) mask |= Bit(16);
  if (v <= 125) mask |= Bit(17);
  if (v <= 131) mask |= Bit(18);
  if (v <= 222)
    Spread(mask, {{0, 21}, {0, 22}, {1, 23}, {1, 24}, {4, 25}, {6, 26}, {7, 27}, {9, 28}, {10, 29}, {12, 30}});
  if (v <= 230) {
    Spread(mask,
           {{0, 33}, {0, 34}, {31, 35}, {24, 38}, {24, 36}, {28, 37}, {4, 39}, {25, 40}, {22, 41}, {21, 42}, {1, 43}});
    mask |= Bit(32);
  }
  if (v <= 241) Spread(mask, {{15, 46}});
  return mask;
}

// The mask an older release reads for the present categories.
uint64_t ReduceMask(uint64_t mask, uint32_t k) {
  if (k <= 271) ClearBits(mask, 51, 51);
  if (k <= 253) ClearBits(mask, 48, 49);
  if (k <= 247) ClearBits(mask, 47, 47);
  if (k <= 241) ClearBits(mask, 46, 46);
  if (k <= 230) {
    Spread(mask,
           {{33, 0}, {34, 0}, {35, 31}, {38, 24}, {36, 24}, {37, 28}, {39, 4}, {40, 25}, {41, 22}, {42, 21}, {43, 1}});
    ClearBits(mask, 33, 43);
  }
  if (k <= 222) {
    Spread(mask, {{21, 0}, {22, 0}, {23, 1}, {24, 1}, {25, 4}, {26, 6}, {27, 7}, {28, 9}, {29, 10}, {30, 12}});
    ClearBits(mask, 21, 30);
  }
  if (k <= 131) ClearBits(mask, 18, 18);
  if (k <= 125) ClearBits(mask, 17, 17);
  if (k <= 88) ClearBits(mask, 16, 16);
  if (k <= 78) ClearBits(mask, 14, 15);
  return mask;
}

bool ReadSelection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  const uint32_t types = Number_Of_Analysis_Types();
  std::free(d.analysis_selection);
  d.analysis_selection = nullptr;
  d.analysis_selection_count = 0;
  std::vector<uint8_t> states(types, 0);
  if (v >= kFirstSelectionNamesVersion) {
    uint32_t count = 0;
    if (!in.U32(&count) || !in.Expect(count, sizeof(uint32_t))) return false;
    for (uint32_t i = 0; i < count; ++i) {
      char name[kChannelNameSize] = {};
      if (!in.CountedText(name, sizeof name)) return false;
      // A type of an analysis plug-in that is no longer installed.
      const uint32_t type = Find_Analysis_Type(name);
      if (type < types) states[type] = ANALYSIS_REQUESTED;
    }
  } else if (v == kSelectionBytesVersion) {
    uint8_t stored[kSelectionBytes];
    if (!in.Raw(stored, sizeof stored)) return false;
    std::copy_n(stored, std::min<std::size_t>(types, kSelectionBytes), states.begin());
  } else {
    uint64_t mask = 0;
    if (v >= kFirstWideMaskVersion) {
      if (!in.U64(&mask)) return false;
    } else {
      uint32_t narrow = 0;
      if (!in.U32(&narrow)) return false;
      mask = narrow;
    }
    mask = MigrateMask(mask, v);
    for (uint32_t k = 0; k < types; ++k)
      states[k] = (Get_Analysis_Type_Category(k) & mask) != 0 ? ANALYSIS_REQUESTED : ANALYSIS_OFF;
  }
  if (types == 0) return true;
  d.analysis_selection = static_cast<uint8_t*>(std::malloc(types));
  if (d.analysis_selection == nullptr) {
    ReportNoMemory();
    return false;
  }
  std::memcpy(d.analysis_selection, states.data(), types);
  d.analysis_selection_count = types;
  return true;
}

void WriteSelection(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t k = out.version();
  const uint32_t count = d.analysis_selection == nullptr ? 0 : d.analysis_selection_count;
  const uint8_t* states = d.analysis_selection;
  if (k >= kFirstSelectionNamesVersion) {
    std::vector<const char*> names;
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = Get_Analysis_Type_Name(i);
      if (states[i] == ANALYSIS_REQUESTED && name != nullptr) names.push_back(name);
    }
    out.U32(static_cast<uint32_t>(names.size()));
    for (const char* name : names) out.CountedText(name, kChannelNameSize);
  } else if (k == kSelectionBytesVersion) {
    uint8_t stored[kSelectionBytes] = {};
    std::copy_n(states, std::min<std::size_t>(count, kSelectionBytes), stored);
    out.Raw(stored, sizeof stored);
  } else {
    uint64_t mask = 0;
    for (uint32_t i = 0; i < count; ++i)
      if (states[i] > ANALYSIS_DEFAULT) mask |= Get_Analysis_Type_Category(i);
    mask = ReduceMask(mask, k);
    if (k >= kFirstWideMaskVersion)
      out.U64(mask);
    else
      out.U32(static_cast<uint32_t>(mask));
  }
}

struct Counts {
  uint32_t ai = 0, di = 0, cycles = 0, stats = 0, buffer = 0;
};

// The five counts and their complements, checked in the order of the file's releases: every
// complement first, then every limit.
bool ReadCounts(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  Counts stored;
  in.U32(&stored.ai);
  if (v >= kFirstDIVersion) in.U32(&stored.di);
  in.U32(&stored.cycles);
  in.U32(&stored.stats);
  in.U32(&stored.buffer);
  Counts complement{~stored.ai, ~stored.di, ~stored.cycles, ~stored.stats, ~stored.buffer};
  if (v >= kFirstCountComplementVersion) {
    in.U32(&complement.ai);
    if (v >= kFirstDIVersion) in.U32(&complement.di);
    in.U32(&complement.cycles);
    in.U32(&complement.stats);
    in.U32(&complement.buffer);
  }
  if (in.failed()) return false;
  d.analogue_count = stored.ai;
  d.digital_count = stored.di;
  d.cycles = stored.cycles;
  d.stats_cycles = stored.stats;
  d.buffer_cycles = stored.buffer;
  const struct {
    uint32_t value, complement;
    const DAQCountRule& rule;
  } counts[] = {{stored.ai, complement.ai, kAIChannelCount},
                {stored.di, complement.di, kDIChannelCount},
                {stored.cycles, complement.cycles, kCycleCount},
                {stored.stats, complement.stats, kStatsCycleCount},
                {stored.buffer, complement.buffer, kBufferCycleCount}};
  for (const auto& c : counts)
    if (c.complement != ~c.value) return in.Refuse(kLoad, "%s", c.rule.mismatch);
  for (const auto& c : counts)
    if (c.value > c.rule.limit) return in.Refuse(kLoad, "%s", c.rule.excessive);
  // Section 6 holds a record for each channel: a count the rest of the file cannot hold is a
  // short file.
  return in.Expect(uint64_t{stored.ai} + stored.di, kChannelRecordBytes);
}

// The six oldest priorities, then each group in the order the releases added it; a group
// the file predates keeps its default.
void ReadPriorities(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  for (uint32_t* priority : {&d.priority_daq, &d.priority_analysis, &d.priority_can, &d.priority_display,
                             &d.priority_stats, &d.priority_vision})
    in.U32(priority);
  d.priority_spare = d.priority_ls_input = d.priority_ls_output = 50;
  if (v >= kFirstLowSpeedPriorityVersion) {
    in.U32(&d.priority_spare);
    in.U32(&d.priority_ls_input);
    in.U32(&d.priority_ls_output);
  }
  d.priority_watchdog = 0;
  if (v >= kFirstWatchdogPriorityVersion) in.U32(&d.priority_watchdog);
  d.priority_ak = 50;
  d.priority_xcp = 75;
  if (v >= kFirstAKPriorityVersion) {
    in.U32(&d.priority_ak);
    in.U32(&d.priority_xcp);
  }
  d.priority_alarm = 50;
  if (v >= kFirstAlarmPriorityVersion) in.U32(&d.priority_alarm);
  d.priority_recording = 50;
  if (v >= kFirstRecordingPriorityVersion) in.U32(&d.priority_recording);
  d.priority_remote = 50;
  d.priority_housekeeping = 0;
  if (v >= kFirstRemotePriorityVersion) {
    in.U32(&d.priority_remote);
    in.U32(&d.priority_housekeeping);
  }
}

// The display options files up to version 207 keep here, after the bytes no release reads.
void ReadDisplayOptions(DAQFileReader& in, DAQFileAppOptions& options) {
  const uint32_t v = in.version();
  if (v <= kLastFirstDiscardedVersion) in.Skip(1);
  if (v <= kLastSecondDiscardedVersion) in.Skip(1);
  if (v > kLastOptionsVersion) return;
  options.anti_aliasing = 0;
  if (v >= kFirstAntiAliasingVersion) in.Byte(&options.anti_aliasing);
  options.headless = options.remote_daq = 0;
  if (v == kHeadlessVersion) {
    in.Byte(&options.headless);
    in.Byte(&options.remote_daq);
  }
  if (v >= kFirstDisplayUpdateVersion) {
    in.U32(&options.minimum_display_update);
    if (v <= kLastOldDisplayUpdateVersion && options.minimum_display_update == 100) options.minimum_display_update = 10;
  } else {
    options.minimum_display_update = 0;
    options.show_frame_rate = 0;
  }
  if (v >= kFirstFrameRateVersion) in.Byte(&options.show_frame_rate);
}

// Files before version 121 hold one flag for all three sources (and before 53 none).
void ReadMissingDataFlags(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.missing_vision_data = 0;
  if (v >= kFirstMissingDataByteVersion)
    in.Byte(&d.missing_vision_data);
  else if (v >= kFirstMissingVisionVersion)
    in.Bool32(&d.missing_vision_data);
  if (v >= kFirstMissingDataByteVersion) {
    in.Byte(&d.missing_can_data);
    in.Byte(&d.missing_daq_data);
  } else {
    d.missing_can_data = d.missing_daq_data = d.missing_vision_data;
  }
}

void ReadSampleTiming(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.max_sample_rate = 1000000;
  if (v >= kFirstMaxSampleRateVersion) in.U32(&d.max_sample_rate);
  d.time_buffer_size = 1;
  if (v >= kFirstTimeBufferVersion) in.U32(&d.time_buffer_size);
  d.min_segment_time = 1.0f;
  d.max_segment_time = 100.0f;
  if (v >= kFirstSegmentTimeVersion) {
    in.F32(&d.min_segment_time);
    in.F32(&d.max_segment_time);
  }
}

void ReadTDCDetection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.tdc_loss_angle = 0.7f;
  if (v >= kFirstLossAngleVersion) in.F32(&d.tdc_loss_angle);
  d.tdc_delta_p = 2.0f;
  if (v >= kFirstDeltaPVersion) in.F32(&d.tdc_delta_p);
  d.tdc_max_symmetry = 2.0f;
  d.tdc_max_std_dev = 0.3f;
  if (v >= kFirstSymmetryVersion) {
    in.F32(&d.tdc_max_symmetry);
    in.F32(&d.tdc_max_std_dev);
  }
}

// The encoder, the trigger's TDC offset (old files split it in two) and the CDM tolerance.
void ReadEncoderAndTrigger(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  in.U32(&d.encoder_resolution);
  if (v <= kLastPulseWidthVersion && !in.failed())
    d.encoder_resolution = d.encoder_resolution == 0 ? kDefaultEncoder : kEncoderSteps / d.encoder_resolution;
  float legacy_offset = 0.0f;
  if (v <= kLastLegacyOffsetVersion) in.F32(&legacy_offset);
  in.F32(&d.trigger_tdc_offset);
  d.trigger_tdc_offset -= legacy_offset;
  d.cdm_tolerance = 0.0f;
  if (v >= kFirstCDMToleranceVersion) in.F32(&d.cdm_tolerance);
}

// The time-based sample rate and the cold start's time buffer; the versions that stored
// either before it took effect get the default.
void ReadTimeSampling(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.time_sample_rate = 1;
  if (v >= kFirstTimeRateVersion) in.U32(&d.time_sample_rate);
  if (d.time_sample_rate == 0 || v == kFirstTimeRateVersion) d.time_sample_rate = 1;
  d.cold_start_time_buffer = 10;
  if (v >= kFirstColdStartBufferVersion) in.U32(&d.cold_start_time_buffer);
  if (v <= kLastFixedColdStartVersion) d.cold_start_time_buffer = 10;
}

}  // namespace

bool ReadDAQSection(DAQFileReader& in, DAQStructure& d, DAQFileContext& context) {
  if (!ReadCounts(in, d)) return false;
  uint32_t vendor = 0;
  in.U32(&vendor);
  d.vendor = vendor == VENDOR_NIDAQMX || vendor == VENDOR_REMOTE ? vendor : uint32_t{VENDOR_SIMULATED};
  in.U32(&d.realtime_stats);
  if (in.failed() || !ReadSelection(in, d)) return false;
  ReadPriorities(in, d);
  ReadDisplayOptions(in, context.options);
  ReadMissingDataFlags(in, d);
  ReadSampleTiming(in, d);
  ReadTDCDetection(in, d);
  ReadEncoderAndTrigger(in, d);
  ReadTimeSampling(in, d);
  return !in.failed();
}

void WriteDAQSection(DAQFileWriter& out, DAQStructure& d, const DAQFileContext& context) {
  const uint32_t k = out.version();
  // The channel records follow as the list holds them. The counts are the configuration's
  // (files before version 253 do not store which channels are digital, so the counts are
  // all that says so); should they not add up to the list, the list's own counts are written.
  uint32_t analogue = d.analogue_count, digital = d.digital_count;
  uint32_t listed_analogue = 0, listed_digital = 0;
  CountDAQChannels(d.daq_channels, &listed_analogue, &listed_digital);
  if (uint64_t{analogue} + digital != uint64_t{listed_analogue} + listed_digital) {
    analogue = listed_analogue;
    digital = listed_digital;
  }
  if (k < kFirstDIVersion) {
    analogue += digital;
    digital = 0;
  }
  const uint32_t counts[] = {analogue, digital, d.cycles, d.stats_cycles, d.buffer_cycles};
  for (int pass = 0; pass < (k >= kFirstCountComplementVersion ? 2 : 1); ++pass)
    for (int i = 0; i < 5; ++i)
      if (i != 1 || k >= kFirstDIVersion) out.U32(pass == 0 ? counts[i] : ~counts[i]);
  out.U32(d.vendor);
  out.U32(d.realtime_stats);
  WriteSelection(out, d);

  for (uint32_t priority :
       {d.priority_daq, d.priority_analysis, d.priority_can, d.priority_display, d.priority_stats, d.priority_vision})
    out.U32(priority);
  if (k >= kFirstLowSpeedPriorityVersion) {
    out.U32(d.priority_spare);
    out.U32(d.priority_ls_input);
    out.U32(d.priority_ls_output);
  }
  if (k >= kFirstWatchdogPriorityVersion) out.U32(d.priority_watchdog);
  if (k >= kFirstAKPriorityVersion) {
    out.U32(d.priority_ak);
    out.U32(d.priority_xcp);
  }
  if (k >= kFirstAlarmPriorityVersion) out.U32(d.priority_alarm);
  if (k >= kFirstRecordingPriorityVersion) out.U32(d.priority_recording);
  if (k >= kFirstRemotePriorityVersion) {
    out.U32(d.priority_remote);
    out.U32(d.priority_housekeeping);
  }

  if (k <= kLastFirstDiscardedVersion) out.Byte(0);
  if (k <= kLastSecondDiscardedVersion) out.Byte(0);
  const DAQFileAppOptions& options = context.options;
  if (k <= kLastOptionsVersion) {
    if (k >= kFirstAntiAliasingVersion) out.Byte(options.anti_aliasing);
    if (k == kHeadlessVersion) {
      out.Byte(options.headless);
      out.Byte(options.remote_daq);
    }
    if (k >= kFirstDisplayUpdateVersion) out.U32(options.minimum_display_update);
    if (k >= kFirstFrameRateVersion) out.Byte(options.show_frame_rate);
  }

  if (k >= kFirstMissingDataByteVersion) {
    out.Byte(d.missing_vision_data);
    out.Byte(d.missing_can_data);
    out.Byte(d.missing_daq_data);
  } else if (k >= kFirstMissingVisionVersion) {
    out.U32(d.missing_vision_data);
  }
  if (k >= kFirstMaxSampleRateVersion) out.U32(d.max_sample_rate);
  if (k >= kFirstTimeBufferVersion) out.U32(d.time_buffer_size);
  if (k >= kFirstSegmentTimeVersion) {
    out.F32(d.min_segment_time);
    out.F32(d.max_segment_time);
  }
  if (k >= kFirstLossAngleVersion) out.F32(d.tdc_loss_angle);
  if (k >= kFirstDeltaPVersion) out.F32(d.tdc_delta_p);
  if (k >= kFirstSymmetryVersion) {
    out.F32(d.tdc_max_symmetry);
    out.F32(d.tdc_max_std_dev);
  }
  if (k <= kLastPulseWidthVersion)
    out.U32(d.encoder_resolution == 0 ? 0 : kEncoderSteps / d.encoder_resolution);
  else
    out.U32(d.encoder_resolution);
  if (k <= kLastLegacyOffsetVersion) out.U32(0);
  out.F32(d.trigger_tdc_offset);
  if (k >= kFirstCDMToleranceVersion) out.F32(d.cdm_tolerance);
  if (k >= kFirstTimeRateVersion) out.U32(d.time_sample_rate);
  if (k >= kFirstColdStartBufferVersion) out.U32(d.cold_start_time_buffer);
}

}  // namespace kordal::daq
