// The rest of section 6 of the .daq file, after the channel records: clock and trigger, the
// engine, the recording file, the low-speed log settings and the log's channels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/engine_geometry.h"
#include "analysis/setting_ranges.h"
#include "daq/configuration_defaults.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/setup_rules.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kLastEarlyWordsVersion = 23;  // ignored words of the first releases
constexpr uint32_t kFirstSpeedCalculationVersion = 22;
constexpr uint32_t kFirstSpeedCalculationByteVersion = 25;
constexpr uint32_t kFirstPinOffsetsVersion = 28;
constexpr uint32_t kLastTimebaseWordVersion = 30;
constexpr uint32_t kFirstTimebaseTextVersion = 23;
constexpr uint32_t kFirstRecordingOptionsVersion = 35;
constexpr uint32_t kLastSpareTextVersion = 39;
constexpr uint32_t kFirstRecordingCyclesVersion = 36;
constexpr uint32_t kFirstFiringOrderVersion = 56;
constexpr uint32_t kFirstRecordingSpareBytesVersion = 57;
constexpr uint32_t kLastOldFiringOrderVersion = 65;
constexpr uint32_t kFirstStringVersion = 73;
constexpr uint32_t kFirstInterpolateVersion = 75;
constexpr uint32_t kFirstInterpolationVersion = 76;
constexpr uint32_t kFirstTDCErrorVersion = 77;
constexpr uint32_t kLastTriggerWidthVersion = 80;
constexpr uint32_t kPlausibilityWordVersion = 80;
constexpr uint32_t kFirstResyncVersion = 85;
constexpr uint32_t kFirstRearmVersion = 90;
constexpr uint32_t kFirstPistonFactorVersion = 92;
constexpr uint32_t kFirstDAQLogVersion = 96;
constexpr uint32_t kFirstLSLogVersion = 103;
constexpr uint32_t kFirstLSLogChannelsVersion = 104;
constexpr uint32_t kFirstLogIconVersion = 112;
constexpr uint32_t kFirstLogStringsVersion = 113;
constexpr uint32_t kLastLSLogSpareVersion = 116;
constexpr uint32_t kFirstCustomVolumeVersion = 139;
constexpr uint32_t kFirstAlarmEventsVersion = 156;
constexpr uint32_t kLastRecordingSpareBytesVersion = 200;
constexpr uint32_t kFirstValveOpeningVersion = 227;
constexpr uint32_t kLastLimitedFiringOrderVersion = 237;
constexpr uint32_t kFirstSpeedCalculationWordVersion = 291;

constexpr uint32_t kInsertedFiringOrder = 30;   // the row releases up to 65 lacked
constexpr uint32_t kFirstLateFiringOrder = 39;  // rows releases 66 to 237 lacked
constexpr uint32_t kTimebaseWord = 2147483648u;
constexpr const char* kTimebaseText = "/Dev1/80MHzTimebase";
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kCommentSize = 256;

constexpr DAQCountRule kLSLogChannelCount{"Number of LS log channels inconsistent", nullptr, 0, 0};
constexpr std::size_t kLogChannelBytes = 36;  // what any version's record takes at the least

// A string of the recording settings: 8-bit fixed text before version 41, counted text to 72,
// a string record from 73.
void ReadOldString(DAQFileReader& in, std::string* text, std::size_t size) {
  if (in.version() >= kFirstStringVersion)
    in.String(text);
  else if (in.version() >= kFirstCountedTextVersion)
    in.CountedString(text, size);
  else
    in.FixedString(text, size);
}

void WriteOldString(DAQFileWriter& out, const std::string& text, std::size_t size, std::size_t max_characters) {
  if (out.version() >= kFirstStringVersion)
    out.String(text);
  else if (out.version() >= kFirstCountedTextVersion)
    out.CountedString(text, max_characters);
  else
    out.FixedString(text, size);
}

// The firing-order row of a file: rows were inserted at 30 after version 65 and added from 39
// after version 237.
int32_t FiringOrderFromFile(int32_t stored, uint32_t v) {
  if (stored < 0) return -1;
  int32_t row = stored;
  if (v <= kLastOldFiringOrderVersion && row >= static_cast<int32_t>(kInsertedFiringOrder)) ++row;
  if (v > kLastOldFiringOrderVersion && v <= kLastLimitedFiringOrderVersion &&
      row >= static_cast<int32_t>(kFirstLateFiringOrder))
    row = -1;
  if (row >= static_cast<int32_t>(kFiringOrders)) row = -1;
  return row;
}

int32_t FiringOrderForFile(int32_t row, uint32_t v) {
  if (row < 0) return -1;
  if (v <= kLastOldFiringOrderVersion) {
    if (row == static_cast<int32_t>(kInsertedFiringOrder)) return -1;
    return row > static_cast<int32_t>(kInsertedFiringOrder) ? row - 1 : row;
  }
  if (v <= kLastLimitedFiringOrderVersion && row >= static_cast<int32_t>(kFirstLateFiringOrder)) return -1;
  return row;
}

bool ReadCustomVolume(DAQFileReader& in, EngineData& engine) {
  Release_EngineData(&engine);
  uint32_t points = 0;
  if (!in.U32(&points) || !in.Expect(points, 2 * sizeof(float))) return false;
  if (points == 0) return true;
  CustomVolume& table = engine.custom_volume;
  table.angle = static_cast<float*>(std::malloc(points * sizeof(float)));
  table.volume = static_cast<float*>(std::malloc(points * sizeof(float)));
  if (table.angle == nullptr || table.volume == nullptr) {
    ReportNoMemory();
    return false;
  }
  table.number_of_points = points;
  for (uint32_t i = 0; i < points; ++i) in.F32(&table.angle[i]);
  for (uint32_t i = 0; i < points; ++i) in.F32(&table.volume[i]);
  return !in.failed();
}

// False once the reader has failed.
bool ReadClockType(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  in.Text(d.clock_channel, sizeof d.clock_channel);
  if (v <= kLastEarlyWordsVersion) in.Skip(2 * sizeof(uint32_t));
  in.U32(&d.clock_type);
  // Corrected before the channels take it, so that what a load gives saves and loads the same.
  CorrectClockType(d);
  d.clock_interpolate = 0;
  if (v >= kFirstInterpolateVersion) in.Bool32(&d.clock_interpolate);
  return !in.failed();
}

void MatchChannelAbscissas(DAQStructure& d) {
  for (DAQChannel* c = d.daq_channels; c != nullptr; c = c->next) {
    if (c->abscissa.type == d.clock_type) continue;
    LogDAQFile(kLoad, "Fixing channel abscissa type");
    c->abscissa.type = d.clock_type;
  }
}

void ReadClockTiming(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.interpolated_resolution = 3600;
  d.interpolation_type = 1;
  if (v >= kFirstInterpolationVersion) {
    in.U32(&d.interpolated_resolution);
    in.I32(&d.interpolation_type);
  }
  d.resync_if_cdm_incorrect = 1;
  if (v >= kFirstResyncVersion) in.Byte(&d.resync_if_cdm_incorrect);
  in.U32(&d.clock_device_serial);
  in.U32(&d.clock_edge);
}

void ReadTrigger(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  in.Text(d.trigger_channel, sizeof d.trigger_channel);
  if (v <= kLastEarlyWordsVersion) in.Skip(2 * sizeof(uint32_t));
  in.U32(&d.trigger_type);
  in.U32(&d.trigger_device_serial);
  in.U32(&d.trigger_edge);
  if (v <= kLastTriggerWidthVersion) in.Skip(sizeof(float));
  if (v == kPlausibilityWordVersion) in.Skip(sizeof(uint32_t));
}

// A word from version 291; before it only a flag: a byte from 25, a word from 22.
void ReadSpeedCalculation(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  d.speed_calculation = 1;
  if (v >= kFirstSpeedCalculationWordVersion) {
    in.I32(&d.speed_calculation);
  } else if (v >= kFirstSpeedCalculationByteVersion) {
    uint8_t stored = 0;
    in.Byte(&stored);
    d.speed_calculation = stored != 0 ? 1 : 0;
  } else if (v >= kFirstSpeedCalculationVersion) {
    uint32_t stored = 0;
    in.U32(&stored);
    d.speed_calculation = stored != 0 ? 1 : 0;
  }
}

// The speed counter, the sample clock and the CDM counter and clock filter, with the
// timebase of early files (skipped).
void ReadCounters(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  in.Text(d.rpm_counter, sizeof d.rpm_counter);
  in.I32(&d.rpm_counter_number);
  in.I32(&d.counter_size);
  in.Text(d.sample_clock_pattern, sizeof d.sample_clock_pattern);
  ReadSpeedCalculation(in, d);
  if (v <= kLastTimebaseWordVersion) in.Skip(sizeof(uint32_t));
  if (v >= kFirstTimebaseTextVersion && v <= kLastTimebaseWordVersion) in.Skip(256);
  if (v <= kLastEarlyWordsVersion) in.Skip(sizeof(uint32_t));
  in.Text(d.cdm_counter, sizeof d.cdm_counter);
  if (v <= kLastEarlyWordsVersion) in.Skip(sizeof(uint32_t));
  in.Text(d.clock_filter, sizeof d.clock_filter);
}

// The name, the crank train and the firing order. Files before version 28 store one pin
// offset, which ReadEngineCycle gives every cylinder once their number is known.
void ReadEngineDimensions(DAQFileReader& in, EngineData& engine) {
  const uint32_t v = in.version();
  in.Text(engine.name, sizeof engine.name);
  in.F32(&engine.bore);
  in.F32(&engine.stroke);
  in.F32(&engine.conrod_length);
  std::fill(std::begin(engine.pin_offset), std::end(engine.pin_offset), 0.0f);
  if (v >= kFirstPinOffsetsVersion) {
    in.U32(&engine.number_of_cylinders);
    engine.number_of_cylinders = std::min(engine.number_of_cylinders, kMaxCylinders);
    for (uint32_t i = 0; i < engine.number_of_cylinders; ++i) in.F32(&engine.pin_offset[i]);
  } else {
    in.F32(&engine.pin_offset[0]);
    in.Skip(sizeof(uint32_t));
  }
  int32_t firing_order = -1;
  if (v >= kFirstFiringOrderVersion) in.I32(&firing_order);
  engine.firing_order = static_cast<uint32_t>(FiringOrderFromFile(firing_order, v));
  in.F32(&engine.compression_ratio);
}

// The strokes, the engine type and the valve and TDC timing.
void ReadEngineCycle(DAQFileReader& in, EngineData& engine) {
  const uint32_t v = in.version();
  // The strokes size every crank-angle table of the live file: a count other than 2 or 4
  // keeps the configuration's, before the geometry and the block starts are derived from it.
  const uint32_t earlier_strokes = engine.number_of_strokes;
  if (in.U32(&engine.number_of_strokes)) Correct_Strokes(kLoad, &engine.number_of_strokes, earlier_strokes);
  in.U32(&engine.type);
  if (v < kFirstPinOffsetsVersion) {
    in.U32(&engine.number_of_cylinders);
    engine.number_of_cylinders = std::min(engine.number_of_cylinders, kMaxCylinders);
    for (uint32_t i = 1; i < engine.number_of_cylinders; ++i) engine.pin_offset[i] = engine.pin_offset[0];
  }
  in.F32(&engine.ivc_ca);
  in.F32(&engine.evo_ca);
  engine.ivo_ca = 350.0f;
  engine.evc_ca = -355.0f;
  if (v >= kFirstValveOpeningVersion) {
    in.F32(&engine.ivo_ca);
    in.F32(&engine.evc_ca);
  }
  in.U32(&engine.volume_calculation);
  engine.tdc_error = 0.0f;
  if (v >= kFirstTDCErrorVersion) in.F32(&engine.tdc_error);
  engine.piston_factor = 1.2f;
  if (v >= kFirstPistonFactorVersion) in.F32(&engine.piston_factor);
}

// The engine with its custom volume table, its geometry derived once all of it is read.
// False once the reader has failed or the table could not be allocated.
bool ReadEngine(DAQFileReader& in, EngineData& engine) {
  ReadEngineDimensions(in, engine);
  ReadEngineCycle(in, engine);
  if (in.version() >= kFirstCustomVolumeVersion) {
    if (!ReadCustomVolume(in, engine)) return false;
  } else {
    Release_EngineData(&engine);
  }
  if (in.failed()) return false;
  Calculate_Engine_Geometry(&engine);
  return true;
}

void ReadRecordingSettings(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  ReadOldString(in, &d.recording_file, kPathSize);
  in.Byte(&d.recording_auto_increment);
  d.recording_auto_rearm = 0;
  if (v >= kFirstRearmVersion) in.Byte(&d.recording_auto_rearm);
  if (v >= kFirstRecordingSpareBytesVersion && v <= kLastRecordingSpareBytesVersion) in.Skip(3);
  in.U32(&d.recording_file_type);
  in.U32(&d.recording_content);
  d.recording_spare_text.clear();
  d.recording_comment.clear();
  d.recording_overwrite = d.recording_spare_flag = 0;
  if (v >= kFirstRecordingOptionsVersion) {
    ReadOldString(in, &d.recording_spare_text, kPathSize);
    ReadOldString(in, &d.recording_comment, kCommentSize);
    in.Byte(&d.recording_overwrite);
    in.Byte(&d.recording_spare_flag);
  }
  d.create_daq_log_file = 0;
  if (v >= kFirstDAQLogVersion) in.Byte(&d.create_daq_log_file);
  if (v >= kFirstRecordingOptionsVersion && v <= kLastSpareTextVersion) in.Skip(kPathSize);
  d.recording_cycles = d.cycles;
  if (v >= kFirstRecordingCyclesVersion) in.U32(&d.recording_cycles);
}

// Empties the log's channel list too, for ReadLowSpeedLogChannels to fill.
void ReadLowSpeedLogSettings(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  FreeLSLogChannelList(&d.ls_log_channels);
  if (v >= kFirstLSLogVersion) {
    in.String(&d.ls_log_file);
    in.U32(&d.ls_log_file_type);
    in.Byte(&d.ls_log_overwrite);
    in.Byte(&d.ls_log_auto_increment);
    if (v <= kLastLSLogSpareVersion) in.Skip(1);
    in.Byte(&d.ls_log_auto_start);
    in.U32(&d.ls_log_rate);
    in.U32(&d.ls_log_rate_type);
  } else {
    SetLowSpeedLogDefaults(&d);
  }
  if (v >= kFirstAlarmEventsVersion)
    in.Byte(&d.ls_log_alarm_events);
  else
    d.ls_log_alarm_events = 1;
}

bool ReadLowSpeedLogChannels(DAQFileReader& in, DAQStructure& d) {
  if (in.version() < kFirstLSLogChannelsVersion) return true;
  return ReadLogChannels(in, &d.ls_log_channels, kLSLogChannelCount, kLogChannelBytes);
}

void WriteClock(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t v = out.version();
  out.Text(d.clock_channel, sizeof d.clock_channel);
  if (v <= kLastEarlyWordsVersion) out.Zeros(2 * sizeof(uint32_t));
  out.U32(d.clock_type);
  if (v >= kFirstInterpolateVersion) out.Bool32(d.clock_interpolate != 0);
  if (v >= kFirstInterpolationVersion) {
    out.U32(d.interpolated_resolution);
    out.I32(d.interpolation_type);
  }
  if (v >= kFirstResyncVersion) out.Byte(d.resync_if_cdm_incorrect);
  out.U32(d.clock_device_serial);
  out.U32(d.clock_edge);
}

// Files up to version 80 keep a tooth width, which only follows from the trigger type.
void WriteTrigger(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t v = out.version();
  out.Text(d.trigger_channel, sizeof d.trigger_channel);
  if (v <= kLastEarlyWordsVersion) out.Zeros(2 * sizeof(uint32_t));
  out.U32(d.trigger_type);
  out.U32(d.trigger_device_serial);
  out.U32(d.trigger_edge);
  if (v <= kLastTriggerWidthVersion)
    out.F32(d.trigger_type == TRIGGER_2_MISSING_TEETH     ? 3.0f
            : d.trigger_type == TRIGGER_BOSCH_QUICK_START ? 2.25f
                                                          : 1.5f);
  if (v == kPlausibilityWordVersion) out.F32(d.crank_plausibility_filter);
}

void WriteCounters(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t v = out.version();
  out.Text(d.rpm_counter, sizeof d.rpm_counter);
  out.I32(d.rpm_counter_number);
  out.I32(d.counter_size);
  out.Text(d.sample_clock_pattern, sizeof d.sample_clock_pattern);
  if (v >= kFirstSpeedCalculationWordVersion)
    out.I32(d.speed_calculation);
  else if (v >= kFirstSpeedCalculationByteVersion)
    out.Byte(d.speed_calculation != 0 ? 1 : 0);
  else if (v >= kFirstSpeedCalculationVersion)
    out.U32(d.speed_calculation != 0 ? 1 : 0);
  if (v <= kLastTimebaseWordVersion) out.U32(kTimebaseWord);
  if (v >= kFirstTimebaseTextVersion && v <= kLastTimebaseWordVersion) out.FixedText(kTimebaseText, 256);
  if (v <= kLastEarlyWordsVersion) out.U32(0);
  out.Text(d.cdm_counter, sizeof d.cdm_counter);
  if (v <= kLastEarlyWordsVersion) out.U32(0);
  out.Text(d.clock_filter, sizeof d.clock_filter);
}

void WriteEngine(DAQFileWriter& out, const EngineData& engine) {
  const uint32_t v = out.version();
  const uint32_t cylinders = std::min(engine.number_of_cylinders, kMaxCylinders);
  out.Text(engine.name, sizeof engine.name);
  out.F32(engine.bore);
  out.F32(engine.stroke);
  out.F32(engine.conrod_length);
  if (v >= kFirstPinOffsetsVersion) {
    out.U32(cylinders);
    for (uint32_t i = 0; i < cylinders; ++i) out.F32(engine.pin_offset[i]);
  } else {
    out.F32(engine.pin_offset[0]);
    out.F32(engine.pin_offset[1]);
  }
  if (v >= kFirstFiringOrderVersion) out.I32(FiringOrderForFile(static_cast<int32_t>(engine.firing_order), v));
  out.F32(engine.compression_ratio);
  out.U32(engine.number_of_strokes);
  out.U32(engine.type);
  if (v < kFirstPinOffsetsVersion) out.U32(cylinders);
  out.F32(engine.ivc_ca);
  out.F32(engine.evo_ca);
  if (v >= kFirstValveOpeningVersion) {
    out.F32(engine.ivo_ca);
    out.F32(engine.evc_ca);
  }
  out.U32(engine.volume_calculation);
  if (v >= kFirstTDCErrorVersion) out.F32(engine.tdc_error);
  if (v >= kFirstPistonFactorVersion) out.F32(engine.piston_factor);
  if (v >= kFirstCustomVolumeVersion) {
    const CustomVolume& table = engine.custom_volume;
    const uint32_t points = table.angle != nullptr && table.volume != nullptr ? table.number_of_points : 0;
    out.U32(points);
    for (uint32_t i = 0; i < points; ++i) out.F32(table.angle[i]);
    for (uint32_t i = 0; i < points; ++i) out.F32(table.volume[i]);
  }
}

void WriteRecordingSettings(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t v = out.version();
  WriteOldString(out, d.recording_file, kPathSize, kPathSize - 1);
  out.Byte(d.recording_auto_increment);
  if (v >= kFirstRearmVersion) out.Byte(d.recording_auto_rearm);
  if (v >= kFirstRecordingSpareBytesVersion && v <= kLastRecordingSpareBytesVersion) out.Zeros(3);
  out.U32(d.recording_file_type);
  out.U32(d.recording_content);
  if (v >= kFirstRecordingOptionsVersion) {
    WriteOldString(out, d.recording_spare_text, kPathSize, kPathSize - 1);
    WriteOldString(out, d.recording_comment, kCommentSize, kCommentSize);
    out.Byte(d.recording_overwrite);
    out.Byte(d.recording_spare_flag);
  }
  if (v >= kFirstDAQLogVersion) out.Byte(d.create_daq_log_file);
  if (v >= kFirstRecordingOptionsVersion && v <= kLastSpareTextVersion) out.Zeros(kPathSize);
  if (v >= kFirstRecordingCyclesVersion) out.U32(d.recording_cycles);
}

void WriteLowSpeedLog(DAQFileWriter& out, const DAQStructure& d) {
  const uint32_t v = out.version();
  if (v >= kFirstLSLogVersion) {
    out.String(d.ls_log_file);
    out.U32(d.ls_log_file_type);
    out.Byte(d.ls_log_overwrite);
    out.Byte(d.ls_log_auto_increment);
    if (v <= kLastLSLogSpareVersion) out.Byte(0);
    out.Byte(d.ls_log_auto_start);
    out.U32(d.ls_log_rate);
    out.U32(d.ls_log_rate_type);
  }
  if (v >= kFirstAlarmEventsVersion) out.Byte(d.ls_log_alarm_events);
  if (v >= kFirstLSLogChannelsVersion) WriteLogChannels(out, d.ls_log_channels, kLSLogChannelCount);
}

}  // namespace

void ReadLogChannel(DAQFileReader& in, LSLogChannel& c) {
  const uint32_t v = in.version();
  if (v >= kFirstLogStringsVersion) {
    in.String(&c.name);
    in.String(&c.description);
    in.String(&c.units);
    in.U32(&c.data_type);
  } else {
    in.CountedString(&c.name, 64);
    in.CountedString(&c.description, 256);
    in.CountedString(&c.units, 10);
    c.data_type = CAN_DATA_FLOAT;
  }
  in.U32(&c.source_kind);
  in.U32(&c.source_channel_index);
  in.CountedText(c.source_channel_name, sizeof c.source_channel_name);
  in.U32(&c.type_index);
  in.CountedText(c.type_name, sizeof c.type_name);
  uint32_t statistic = 0;
  in.U32(&statistic);
  c.statistic = static_cast<int32_t>(statistic);
  in.U32(&c.value_form);
  c.icon = 3;
  if (v >= kFirstLogIconVersion) in.U32(&c.icon);
}

void WriteLogChannel(DAQFileWriter& out, const LSLogChannel& c) {
  const uint32_t v = out.version();
  if (v >= kFirstLogStringsVersion) {
    out.String(c.name);
    out.String(c.description);
    out.String(c.units);
    out.U32(c.data_type);
  } else {
    out.CountedString(c.name, 64);
    out.CountedString(c.description, 256);
    out.CountedString(c.units, 10);
  }
  out.U32(c.source_kind);
  out.U32(c.source_channel_index);
  out.CountedText(c.source_channel_name, sizeof c.source_channel_name);
  out.U32(c.type_index);
  out.CountedText(c.type_name, sizeof c.type_name);
  out.U32(static_cast<uint32_t>(c.statistic));
  out.U32(c.value_form);
  if (v >= kFirstLogIconVersion) out.U32(c.icon);
}

bool ReadLogChannels(DAQFileReader& in, LSLogChannel** list, const DAQCountRule& rule, std::size_t record_bytes) {
  uint32_t count = 0;
  if (!in.Count(&count, rule, record_bytes, kLoad)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    LSLogChannel* channel = NewRecord<LSLogChannel>();
    if (channel == nullptr) return false;
    AppendRecord(list, channel);
    ReadLogChannel(in, *channel);
    if (in.failed()) return false;
  }
  return true;
}

void WriteLogChannels(DAQFileWriter& out, const LSLogChannel* list, const DAQCountRule& rule) {
  uint32_t count = 0;
  for (const LSLogChannel* c = list; c != nullptr; c = c->next) ++count;
  out.Count(count, rule);
  for (const LSLogChannel* c = list; c != nullptr; c = c->next) WriteLogChannel(out, *c);
}

bool ReadAcquisitionSettings(DAQFileReader& in, DAQStructure& d) {
  if (!ReadClockType(in, d)) return false;
  MatchChannelAbscissas(d);
  ReadClockTiming(in, d);
  ReadTrigger(in, d);
  ReadCounters(in, d);
  if (!ReadEngine(in, d.engine)) return false;
  ReadRecordingSettings(in, d);
  ReadLowSpeedLogSettings(in, d);
  if (!ReadLowSpeedLogChannels(in, d)) return false;
  return !in.failed();
}

void WriteAcquisitionSettings(DAQFileWriter& out, DAQStructure& d) {
  WriteClock(out, d);
  WriteTrigger(out, d);
  WriteCounters(out, d);
  WriteEngine(out, d.engine);
  WriteRecordingSettings(out, d);
  WriteLowSpeedLog(out, d);
}

}  // namespace kordal::daq
