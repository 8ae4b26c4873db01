// Section 4 of the .daq file ("Stats Info"): the low-speed input and output channels, the
// AK-over-CAN settings and the short names of the statistics.
#include <algorithm>
#include <cstring>

#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";
constexpr const char* kSave = "SaveDAQConfig";

constexpr uint32_t kFirstInputCountVersion = 58;
constexpr uint32_t kFirstInputRecordVersion = 60;
constexpr uint32_t kFirstOutputVersion = 61;
constexpr uint32_t kFirstAKVersion = 83;
constexpr uint32_t kFirstInputKindVersion = 102;         // inputs
constexpr uint32_t kFirstScalingVersion = 105;           // coefficient list and second channel
constexpr uint32_t kLastThermocoupleRangeVersion = 107;  // thermocouples took no units then
constexpr uint32_t kFirstOutputKindVersion = 110;        // outputs
constexpr uint32_t kLastFrequencyAsFiveVersion = 115;    // frequency inputs stored as kind 5
constexpr uint32_t kFirstDigitalVersion = 127;
constexpr uint32_t kFirstDigitalFilterVersion = 128;
constexpr uint32_t kLastAKFlagVersion = 174;
constexpr uint32_t kFirstOutputSourceVersion = 218;
constexpr uint32_t kFirstEleventhNameVersion = 272;

constexpr uint32_t kAKProtocolOff = 1;
constexpr uint32_t kAKProtocolCAN = 5;
constexpr uint32_t kDefaultAKCanId = 2032;
constexpr uint32_t kDegreesCelsius = 10143;  // NI-DAQmx temperature units
constexpr uint32_t kOldFrequencyKind = 5;

// Four counted texts and eight numbers of a channel, at the least.
constexpr std::size_t kChannelBytes = 48;

void ReadChannel(DAQFileReader& in, LSChannel& c, bool output) {
  const uint32_t v = in.version();
  in.CountedText(c.name, sizeof c.name);
  in.CountedText(c.description, sizeof c.description);
  in.CountedText(c.units, sizeof c.units);
  in.CountedText(c.physical_channel, sizeof c.physical_channel);
  in.U32(&c.device_serial);
  in.U32(&c.task_position);
  in.U32(&c.terminal_config);
  in.U32(&c.range);
  if (v >= kFirstScalingVersion) {
    in.CountedText(c.physical_channel2, sizeof c.physical_channel2);
    uint32_t stored = 0;
    // The file holds every coefficient, however many: a count the rest of the file cannot
    // hold is a short file.
    if (in.U32(&stored)) in.Expect(stored, sizeof(float));
    for (uint32_t i = 0; i < stored && !in.failed(); ++i) {
      float coefficient = 0.0f;
      in.F32(&coefficient);
      if (i < kLSCoefficients) c.coefficients[i] = coefficient;
    }
    c.coefficient_count = std::min(stored, kLSCoefficients);
  } else {
    in.F32(&c.coefficients[1]);
    in.F32(&c.coefficients[0]);
    c.coefficient_count = 2;
  }
  in.U32(&c.type);
  in.F32(&c.filter.lower_frequency);
  in.F32(&c.filter.upper_frequency);
  in.I32(&c.filter.type);
  c.input_kind = LS_ANALOGUE;
  if (v >= (output ? kFirstOutputKindVersion : kFirstInputKindVersion)) {
    in.U32(&c.input_kind);
    in.U32(&c.segment);
  }
  c.digital = DigitalConfig{DIGITAL_NONE, 2.0f, 1.0f, 0, 1.0f};
  if (v >= kFirstDigitalVersion) {
    in.I32(&c.digital.type);
    in.Byte(&c.digital.invert);
    in.F32(&c.digital.set_high);
    in.F32(&c.digital.clear_low);
  }
  if (v >= kFirstDigitalFilterVersion) in.F32(&c.digital.filter);
  if (output && v >= kFirstOutputSourceVersion) {
    in.U32(&c.source_kind);
    in.CountedText(c.source_channel_name, sizeof c.source_channel_name);
    in.CountedText(c.type_name, sizeof c.type_name);
    in.I32(&c.statistic);
  }
  c.filter.filtered = 0;
  if (!output) {
    if (v <= kLastFrequencyAsFiveVersion && c.input_kind == kOldFrequencyKind) c.input_kind = LS_FREQUENCY;
    if (v <= kLastThermocoupleRangeVersion && c.input_kind == LS_THERMOCOUPLE) c.range = kDegreesCelsius;
  }
}

// The two coefficients that files before version 105 hold, c1 then c0, for a channel's
// scaling; a scaling of higher order is cut to its linear part.
void WriteOldScaling(DAQFileWriter& out, const LSChannel& c) {
  const uint32_t count = std::min(c.coefficient_count, kLSCoefficients);
  const float c0 = count >= 1 ? c.coefficients[0] : 0.0f;
  const float c1 = count >= 2 ? c.coefficients[1] : count == 0 ? 1.0f : 0.0f;
  if (count > 2)
    LogDAQFile(kSave, "Low-speed channel %s: file version %u keeps only the linear part of its scaling", c.name,
               out.version());
  out.F32(c1);
  out.F32(c0);
}

void WriteChannel(DAQFileWriter& out, const LSChannel& c, bool output) {
  const uint32_t v = out.version();
  out.CountedText(c.name, sizeof c.name);
  out.CountedText(c.description, sizeof c.description);
  out.CountedText(c.units, sizeof c.units);
  out.CountedText(c.physical_channel, sizeof c.physical_channel);
  out.U32(c.device_serial);
  out.U32(c.task_position);
  out.U32(c.terminal_config);
  out.U32(c.range);
  if (v >= kFirstScalingVersion) {
    out.CountedText(c.physical_channel2, sizeof c.physical_channel2);
    const uint32_t count = std::min(c.coefficient_count, kLSCoefficients);
    out.U32(count);
    for (uint32_t i = 0; i < count; ++i) out.F32(c.coefficients[i]);
  } else {
    WriteOldScaling(out, c);
  }
  out.U32(c.type);
  out.F32(c.filter.lower_frequency);
  out.F32(c.filter.upper_frequency);
  out.I32(c.filter.type);
  if (v >= (output ? kFirstOutputKindVersion : kFirstInputKindVersion)) {
    out.U32(c.input_kind);
    out.U32(c.segment);
  }
  if (v >= kFirstDigitalVersion) {
    out.I32(c.digital.type);
    out.Byte(c.digital.invert);
    out.F32(c.digital.set_high);
    out.F32(c.digital.clear_low);
  }
  if (v >= kFirstDigitalFilterVersion) out.F32(c.digital.filter);
  if (output && v >= kFirstOutputSourceVersion) {
    out.U32(c.source_kind);
    out.CountedText(c.source_channel_name, sizeof c.source_channel_name);
    out.CountedText(c.type_name, sizeof c.type_name);
    out.I32(c.statistic);
  }
}

bool ReadChannels(DAQFileReader& in, LSChannel** list, uint32_t* count, const DAQCountRule& rule, bool records,
                  bool output) {
  FreeLSChannelList(list);
  if (!in.Count(count, rule, records ? kChannelBytes : 0, kLoad)) return false;
  if (!records) return true;
  for (uint32_t i = 0; i < *count; ++i) {
    LSChannel* channel = NewRecord<LSChannel>();
    if (channel == nullptr) return false;
    AppendRecord(list, channel);
    ReadChannel(in, *channel, output);
    if (in.failed()) return false;
  }
  return true;
}

void WriteChannels(DAQFileWriter& out, const LSChannel* list, const DAQCountRule& rule, bool records, bool output) {
  uint32_t count = 0;
  for (const LSChannel* c = list; c != nullptr; c = c->next) ++count;
  out.Count(count, rule);
  if (records)
    for (const LSChannel* c = list; c != nullptr; c = c->next) WriteChannel(out, *c, output);
}

}  // namespace

bool ReadLowSpeedSection(DAQFileReader& in, DAQStructure& daq) {
  const uint32_t v = in.version();
  if (v < kFirstInputCountVersion) {
    FreeLSChannelList(&daq.ls_input_channels);
    daq.ls_input_count = 0;
  } else if (!ReadChannels(in, &daq.ls_input_channels, &daq.ls_input_count, kLSInputChannelCount,
                           v >= kFirstInputRecordVersion, false)) {
    return false;
  }
  if (v < kFirstOutputVersion) {
    FreeLSChannelList(&daq.ls_output_channels);
    daq.ls_output_count = 0;
  } else if (!ReadChannels(in, &daq.ls_output_channels, &daq.ls_output_count, kLSOutputChannelCount, true, true)) {
    return false;
  }

  // Files from version 175 store the protocol with the channel information (section 7).
  if (v <= kLastAKFlagVersion) daq.ak_protocol = kAKProtocolOff;
  if (v >= kFirstAKVersion && v <= kLastAKFlagVersion) {
    uint8_t over_can = 0;
    in.Byte(&over_can);
    if (over_can == 1) daq.ak_protocol = kAKProtocolCAN;
  }
  daq.ak_can_id = kDefaultAKCanId;
  if (v >= kFirstAKVersion) in.U32(&daq.ak_can_id);
  for (uint32_t i = 0; i + 1 < kStatisticNames; ++i) in.FixedText(daq.stats_names[i], kStatisticNameSize);
  if (v >= kFirstEleventhNameVersion)
    in.FixedText(daq.stats_names[kStatisticNames - 1], kStatisticNameSize);
  else
    std::strcpy(daq.stats_names[kStatisticNames - 1], "DIFF");
  return !in.failed();
}

void WriteLowSpeedSection(DAQFileWriter& out, DAQStructure& daq) {
  const uint32_t v = out.version();
  if (v >= kFirstInputCountVersion)
    WriteChannels(out, daq.ls_input_channels, kLSInputChannelCount, v >= kFirstInputRecordVersion, false);
  if (v >= kFirstOutputVersion) WriteChannels(out, daq.ls_output_channels, kLSOutputChannelCount, true, true);
  if (v >= kFirstAKVersion) {
    if (v <= kLastAKFlagVersion) out.Byte(daq.ak_protocol == static_cast<int32_t>(kAKProtocolCAN) ? 1 : 0);
    out.U32(daq.ak_can_id);
  }
  for (uint32_t i = 0; i + 1 < kStatisticNames; ++i) out.FixedText(daq.stats_names[i], kStatisticNameSize);
  if (v >= kFirstEleventhNameVersion) out.FixedText(daq.stats_names[kStatisticNames - 1], kStatisticNameSize);
}

}  // namespace kordal::daq
