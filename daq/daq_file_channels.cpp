// The DAQ channel records that open section 6 of the .daq file, one per AI and DI channel
// that section 5 counted. The record grew over almost three hundred versions: older files
// stored the digitising levels in the gains, the camshaft edge as an NI-DAQmx value, the
// offset window as its calculation interval, reference channels by number, and measured
// the abscissa blocks from 90 degrees before the cycle's start instead of 180.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/result_translation.h"
#include "diagram/data_source.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kFirstFilterTypeVersion = 27;
constexpr uint32_t kFirstSOCInvertVersion = 29;
constexpr uint32_t kFirstTruncateVersion = 34;
constexpr uint32_t kFirstByteFlagsVersion = 44;  // truncate, aligned and invert as bytes
constexpr uint32_t kFirstFilterFrequencyVersion = 45;
constexpr uint32_t kFirstGainTypeVersion = 55;
constexpr uint32_t kLastSOCResultWordVersion = 142;  // files below 143 hold a word after the SOC channel
constexpr uint32_t kFirstRangeVersion = 71;
constexpr uint32_t kFirstSOCChannelNameVersion = 125;
constexpr uint32_t kFirstDigitalVersion = 127;
constexpr uint32_t kFirstDigitalFilterVersion = 128;
constexpr uint32_t kFirstOffsetChannelNameVersion = 140;
constexpr uint32_t kFirstCamVersion = 245;
constexpr uint32_t kLastNIEdgeVersion = 249;
constexpr uint32_t kDoubleEdgeVersion = 250;
constexpr uint32_t kFirstInputTypeVersion = 253;
constexpr uint32_t kFirstOriginVersion = 274;
constexpr uint32_t kFirstWindowSizeVersion = 282;

constexpr uint32_t kMaximumBlocks = 100;
constexpr uint32_t kNIEdgeEither = 12504;
constexpr uint32_t kFirstNonAnalysisType = 36;  // channel types from here have no digitising default

uint32_t EdgeFromNI(uint32_t stored) {
  switch (stored) {
    case EDGE_FALLING: return CAM_EDGE_FALLING;
    case EDGE_RISING: return CAM_EDGE_RISING;
    default: return CAM_EDGE_BOTH;
  }
}

uint32_t EdgeToNI(uint32_t edge) {
  switch (edge) {
    case CAM_EDGE_FALLING: return EDGE_FALLING;
    case CAM_EDGE_RISING: return EDGE_RISING;
    default: return kNIEdgeEither;
  }
}

// A flag the table stores as a u32 in some versions: any non-zero word is set.
void ReadWordFlag(DAQFileReader& in, uint8_t* flag) {
  uint32_t word = 0;
  if (in.U32(&word)) *flag = word != 0 ? 1 : 0;
}

// The numbers older files store in place of the reference channel names.
struct StoredNumbers {
  uint32_t offset_channel = 0;
  uint32_t soc_channel = 0;
};

bool ReadBlocks(DAQFileReader& in, DAQChannel& c, DAQFileContext& context) {
  const uint32_t v = in.version();
  Abscissa& a = c.abscissa;
  uint32_t count = 0;
  in.U32(&a.type);
  if (!in.U32(&count)) return false;
  if (v >= kFirstCountComplementVersion) {
    uint32_t complement = 0;
    if (!in.U32(&complement)) return false;
    if (complement != ~count) return in.Refuse(kLoad, "Number of abscissa blocks of channel %s inconsistent", c.name);
  }
  if (count > kMaximumBlocks) return in.Refuse(kLoad, "Number of abscissa blocks of channel %s excessive", c.name);
  context.block_origin = kOldBlockOrigin;
  if (v >= kFirstOriginVersion) in.U32(&context.block_origin);
  if (!in.Expect(count, 3 * sizeof(uint32_t))) return false;
  if (count == 0) return !in.failed();
  a.samples = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (a.samples == nullptr || a.start == nullptr || a.resolution == nullptr) {
    ReportNoMemory();
    return false;
  }
  a.number_of_blocks = count;
  for (uint32_t i = 0; i < count; ++i) {
    in.U32(&a.samples[i]);
    in.U32(&a.start[i]);
    in.U32(&a.resolution[i]);
    c.samples_per_cycle += a.samples[i];
  }
  return !in.failed();
}

// Digitising settings of files before version 127: crank and cam sensors kept their latch
// levels in the two gains, other channel types digitise when the analysis needs it.
void OldDigitalSettings(DAQChannel& c) {
  c.digital.invert = 0;
  c.digital.set_high = 2.0f;
  c.digital.clear_low = 1.0f;
  if (c.type == CHANNEL_CPS || c.type == CHANNEL_CID) {
    c.digital.type = DIGITAL_THRESHOLD;
    c.digital.set_high = c.transducer_gain;
    c.digital.clear_low = c.charge_amp_gain;
    c.transducer_gain = 1.0f;
    c.charge_amp_gain = 1.0f;
  } else if (c.type < kFirstNonAnalysisType) {
    c.digital.type =
        Get_Analysis_Type_Requirement(AnalysisType::DIGITAL_SIGNAL, c.type) == 1 ? DIGITAL_AUTO : DIGITAL_NONE;
  } else {
    c.digital.type = DIGITAL_NONE;
  }
}

// The name, the scaling and the input: older files lack the gain type, the range and the
// input type.
void ReadScaling(DAQFileReader& in, DAQChannel& c) {
  const uint32_t v = in.version();
  in.Text(c.name, sizeof c.name);
  in.Text(c.units, sizeof c.units);
  in.F32(&c.slope);
  in.F32(&c.offset);
  in.F32(&c.transducer_gain);
  in.F32(&c.charge_amp_gain);
  c.gain_type = 0;
  if (v >= kFirstGainTypeVersion) in.I32(&c.gain_type);
  c.range = 1;
  if (v >= kFirstRangeVersion) in.I32(&c.range);
  c.input_type = INPUT_ANALOGUE;
  if (v >= kFirstInputTypeVersion) in.I32(&c.input_type);
  in.F32(&c.tdc_offset);
  in.I32(&c.terminal_config);
  in.U32(&c.type);
  if (c.gain_type == 0) c.gain_type = c.type == CHANNEL_CYLPR ? GAIN_CHARGE_AMP : GAIN_SLOPE_OFFSET;
}

// A frequency of zero would make a filter of no width: it takes the default.
void ReadFilter(DAQFileReader& in, DAQChannel& c) {
  const uint32_t v = in.version();
  c.filter.type = FILTER_NONE;
  if (v >= kFirstFilterTypeVersion) in.I32(&c.filter.type);
  c.filter.upper_frequency = c.filter.lower_frequency = 500.0f;
  if (v >= kFirstFilterFrequencyVersion) {
    in.F32(&c.filter.upper_frequency);
    in.F32(&c.filter.lower_frequency);
  }
  for (float* frequency : {&c.filter.upper_frequency, &c.filter.lower_frequency})
    if (*frequency < kFloatEpsilon) *frequency = 500.0f;
  c.filter.filtered = 0;
}

void ReadDigitalSettings(DAQFileReader& in, DAQChannel& c) {
  if (in.version() >= kFirstDigitalVersion) {
    in.I32(&c.digital.type);
    in.Byte(&c.digital.invert);
    in.F32(&c.digital.set_high);
    in.F32(&c.digital.clear_low);
  } else {
    OldDigitalSettings(c);
  }
}

// The camshaft settings, then the digitising filter, whose default depends on the channel type.
void ReadCamAndDigitalFilter(DAQFileReader& in, DAQChannel& c) {
  const uint32_t v = in.version();
  c.cam_config.type = CAM_NONE;
  c.cam_config.reference_angle = 0.0f;
  c.cam_config.offset = 0.0f;
  c.cam_config.edge = CAM_EDGE_BOTH;
  c.cam_config.invert = 0;
  if (v >= kFirstCamVersion) {
    in.U32(&c.cam_config.edge);
    if (v <= kLastNIEdgeVersion) c.cam_config.edge = EdgeFromNI(c.cam_config.edge);
    if (v == kDoubleEdgeVersion) in.Skip(sizeof(uint32_t));
    in.Byte(&c.cam_config.invert);
    in.F32(&c.cam_config.offset);
    in.F32(&c.cam_config.reference_angle);
    in.U32(&c.cam_config.type);
  }
  c.digital.filter = c.type == CHANNEL_CPS || c.type == CHANNEL_CID ? 0.2f : 1.0f;
  if (v >= kFirstDigitalFilterVersion) in.F32(&c.digital.filter);
}

void ReadHardwareLocation(DAQFileReader& in, DAQChannel& c) {
  in.U32(&c.cylinder);
  in.Text(c.description, sizeof c.description);
  in.U32(&c.device_serial);
  in.Text(c.physical_channel, sizeof c.physical_channel);
  in.U32(&c.channel_number);
}

void ReadOffsetSettings(DAQFileReader& in, OffsetConfig& offset, StoredNumbers& numbers) {
  const uint32_t v = in.version();
  uint32_t window = 0;
  in.U32(&window);
  // Older files hold the calculation interval 2w + 1.
  offset.window_size = v >= kFirstWindowSizeVersion ? window : window == 0 ? 0 : (window - 1) >> 1;
  in.F32(&offset.fixed_value);
  offset.channel[0] = '\0';
  if (v >= kFirstOffsetChannelNameVersion)
    in.CountedText(offset.channel, sizeof offset.channel);
  else
    in.U32(&numbers.offset_channel);
  in.F32(&offset.start_window);
  in.F32(&offset.finish_window);
  in.U32(&offset.type);
  in.F32(&offset.polytropic_value);
  offset.truncate = 0;
  if (v >= kFirstByteFlagsVersion)
    in.Byte(&offset.truncate);
  else if (v >= kFirstTruncateVersion)
    ReadWordFlag(in, &offset.truncate);
}

void ReadSOCSettings(DAQFileReader& in, SOCConfig& soc, StoredNumbers& numbers) {
  const uint32_t v = in.version();
  in.U32(&soc.type);
  soc.channel[0] = '\0';
  if (v >= kFirstSOCChannelNameVersion)
    in.CountedText(soc.channel, sizeof soc.channel);
  else
    in.U32(&numbers.soc_channel);
  if (v <= kLastSOCResultWordVersion) in.Skip(sizeof(uint32_t));
  in.F32(&soc.fixed_value);
  in.F32(&soc.start_window);
  in.F32(&soc.finish_window);
  if (v >= kFirstByteFlagsVersion)
    in.Byte(&soc.aligned);
  else
    ReadWordFlag(in, &soc.aligned);
  soc.invert = 0;
  if (v >= kFirstByteFlagsVersion)
    in.Byte(&soc.invert);
  else if (v >= kFirstSOCInvertVersion)
    ReadWordFlag(in, &soc.invert);
  if (soc.type == SOC_INVALID) {
    soc.type = SOC_FIXED;
    soc.fixed_value = 0.0f;
  }
}

bool ReadChannel(DAQFileReader& in, DAQChannel& c, StoredNumbers& numbers, DAQFileContext& context) {
  ReadScaling(in, c);
  ReadFilter(in, c);
  ReadDigitalSettings(in, c);
  ReadCamAndDigitalFilter(in, c);
  ReadHardwareLocation(in, c);
  ReadOffsetSettings(in, c.offset_config, numbers);
  ReadSOCSettings(in, c.soc_config, numbers);
  if (in.failed()) return false;
  return ReadBlocks(in, c, context);
}

void WriteWordFlag(DAQFileWriter& out, uint8_t flag) { out.U32(flag); }

// The index of the named channel in the live data file, as files before versions 125 and 140
// refer to reference channels; 0 when there is none.
uint32_t LiveChannelIndex(const DAQStructure& d, const char* name) {
  uint32_t index = 0;
  const FileData* file = d.daq_source != nullptr ? d.daq_source->file : nullptr;
  if (file == nullptr || Find_Channel_By_Name(file, name, 0, &index) == 0) return 0;
  return index;
}

// The crank samples between the old block origin and the present one.
uint32_t OriginShift(const DAQStructure& d) {
  const FileData* file = d.daq_source != nullptr ? d.daq_source->file : nullptr;
  if (file != nullptr && file->samples_per_degree > 0.0f)
    return Degrees_To_Samples(file, static_cast<float>(d.engine.number_of_strokes) * 90.0f);
  return d.minimum_resolution * d.engine.number_of_strokes / 4;
}

void WriteChannel(DAQFileWriter& out, const DAQStructure& d, const DAQChannel& c) {
  const uint32_t v = out.version();
  out.Text(c.name, sizeof c.name);
  out.Text(c.units, sizeof c.units);
  out.F32(c.slope);
  out.F32(c.offset);
  out.F32(c.transducer_gain);
  out.F32(c.charge_amp_gain);
  if (v >= kFirstGainTypeVersion) out.I32(c.gain_type);
  if (v >= kFirstRangeVersion) out.I32(c.range);
  if (v >= kFirstInputTypeVersion) out.I32(c.input_type);
  out.F32(c.tdc_offset);
  out.I32(c.terminal_config);
  out.U32(c.type);
  if (v >= kFirstFilterTypeVersion) out.I32(c.filter.type);
  if (v >= kFirstFilterFrequencyVersion) {
    out.F32(c.filter.upper_frequency);
    out.F32(c.filter.lower_frequency);
  }
  if (v >= kFirstDigitalVersion) {
    out.I32(c.digital.type);
    out.Byte(c.digital.invert);
    out.F32(c.digital.set_high);
    out.F32(c.digital.clear_low);
  }
  if (v >= kFirstCamVersion) {
    out.U32(v <= kLastNIEdgeVersion ? EdgeToNI(c.cam_config.edge) : c.cam_config.edge);
    if (v == kDoubleEdgeVersion) out.U32(c.cam_config.edge);
    out.Byte(c.cam_config.invert);
    out.F32(c.cam_config.offset);
    out.F32(c.cam_config.reference_angle);
    out.U32(c.cam_config.type);
  }
  if (v >= kFirstDigitalFilterVersion) out.F32(c.digital.filter);
  out.U32(c.cylinder);
  out.Text(c.description, sizeof c.description);
  out.U32(c.device_serial);
  out.Text(c.physical_channel, sizeof c.physical_channel);
  out.U32(c.channel_number);

  const OffsetConfig& offset = c.offset_config;
  out.U32(v >= kFirstWindowSizeVersion ? offset.window_size : 2 * offset.window_size + 1);
  out.F32(offset.fixed_value);
  if (v >= kFirstOffsetChannelNameVersion)
    out.CountedText(offset.channel, sizeof offset.channel);
  else
    out.U32(LiveChannelIndex(d, offset.channel));
  out.F32(offset.start_window);
  out.F32(offset.finish_window);
  out.U32(offset.type);
  out.F32(offset.polytropic_value);
  if (v >= kFirstByteFlagsVersion)
    out.Byte(offset.truncate);
  else if (v >= kFirstTruncateVersion)
    WriteWordFlag(out, offset.truncate);

  const SOCConfig& soc = c.soc_config;
  // Releases without a start-of-combustion result store no start-of-combustion type.
  const int32_t result = TranslateResultType(AnalysisType::START_OF_COMBUSTION, kDAQFileVersion, v, kDAQFileNumbering);
  out.U32(result < 0 ? 0 : soc.type);
  if (v >= kFirstSOCChannelNameVersion)
    out.CountedText(soc.channel, sizeof soc.channel);
  else
    out.U32(LiveChannelIndex(d, soc.channel));
  // Every file below version 143 holds this word, whatever release wrote it.
  if (v <= kLastSOCResultWordVersion) out.U32(result < 0 ? 0 : static_cast<uint32_t>(result));
  out.F32(soc.fixed_value);
  out.F32(soc.start_window);
  out.F32(soc.finish_window);
  if (v >= kFirstByteFlagsVersion) {
    out.Byte(soc.aligned);
    out.Byte(soc.invert);
  } else {
    WriteWordFlag(out, soc.aligned);
    if (v >= kFirstSOCInvertVersion) WriteWordFlag(out, soc.invert);
  }

  const Abscissa& a = c.abscissa;
  const uint32_t blocks = a.samples != nullptr && a.start != nullptr && a.resolution != nullptr
                              ? std::min(a.number_of_blocks, kMaximumBlocks)
                              : 0;
  out.U32(a.type);
  out.U32(blocks);
  if (v >= kFirstCountComplementVersion) out.U32(~blocks);
  const uint32_t shift = v >= kFirstOriginVersion ? 0 : OriginShift(d);
  if (v >= kFirstOriginVersion) out.U32(kBlockOrigin);
  for (uint32_t i = 0; i < blocks; ++i) {
    out.U32(a.samples[i]);
    out.U32(a.start[i] >= shift ? a.start[i] - shift : 0);
    out.U32(a.resolution[i]);
  }
}

// The name of the channel at `index` of the list; the field is left empty when the list is
// shorter.
void NameFromNumber(const DAQChannel* list, uint32_t number, char* field) {
  field[0] = '\0';
  if ((number & 0xFF) == 0) return;
  for (uint32_t i = 0; list != nullptr; list = list->next, ++i) {
    if (i == number) {
      Copy_Bounded_Text(field, kChannelNameSize, list->name);
      return;
    }
  }
}

}  // namespace

bool ReadChannelRecords(DAQFileReader& in, DAQStructure& d, DAQFileContext& context) {
  const uint32_t v = in.version();
  FreeDAQChannelList(&d.daq_channels);
  const uint64_t count = uint64_t{d.analogue_count} + d.digital_count;
  std::vector<StoredNumbers> numbers;
  for (uint64_t i = 0; i < count; ++i) {
    DAQChannel* channel = NewRecord<DAQChannel>();
    if (channel == nullptr) return false;
    Initialise_Abscissa(&channel->abscissa);
    Initialise_Filter(&channel->acquisition_filter);
    AppendRecord(&d.daq_channels, channel);
    numbers.emplace_back();
    if (!ReadChannel(in, *channel, numbers.back(), context)) return false;
  }
  if (v < kFirstOffsetChannelNameVersion) {
    std::size_t i = 0;
    for (DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++i) {
      NameFromNumber(d.daq_channels, numbers[i].offset_channel, c->offset_config.channel);
      if (v < kFirstSOCChannelNameVersion)
        NameFromNumber(d.daq_channels, numbers[i].soc_channel, c->soc_config.channel);
    }
  }
  return !in.failed();
}

void WriteChannelRecords(DAQFileWriter& out, DAQStructure& d) {
  for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next) WriteChannel(out, d, *c);
}

void ShiftOldBlockStarts(DAQStructure& d, uint32_t block_origin) {
  if (d.analogue_count == 0 || block_origin == kBlockOrigin) return;
  const uint32_t shift = d.minimum_resolution * d.engine.number_of_strokes / 4;
  for (DAQChannel* c = d.daq_channels; c != nullptr; c = c->next)
    if (c->abscissa.start != nullptr)
      for (uint32_t i = 0; i < c->abscissa.number_of_blocks; ++i) c->abscissa.start[i] += shift;
}

}  // namespace kordal::daq
