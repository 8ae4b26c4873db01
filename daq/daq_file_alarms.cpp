// Section 10 of the .daq file ("Alarms"): the alarm triggers and the alarms with their CAN
// message, CAN signal and digital output. Files of versions 151 to 153 hold an earlier alarm
// layout that no present record can take: it is skipped and replaced by the cylinder alarm
// presets; older files hold no alarms.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "daq/alarm_presets.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";

constexpr uint32_t kFirstOldAlarmVersion = 151;
constexpr uint32_t kLastOldAlarmVersion = 153;
constexpr uint32_t kFirstAlarmVersion = 154;
constexpr uint32_t kFirstIdentifierFlagVersion = 233;  // bit 31 of the word instead of a byte

constexpr uint32_t kIdentifierBits = 0x1FFFFFFFu;

constexpr DAQCountRule kOldAlarmCount{"Number of alarms inconsistent", nullptr, 0, 0};
constexpr DAQCountRule kTriggerCount{"Number of triggers inconsistent", nullptr, 0, 0};
constexpr DAQCountRule kAlarmCount{"Number of alarms inconsistent", nullptr, 0, 0};

// What a record takes at the least, so that a count the file cannot hold is found before
// anything is allocated for it.
constexpr std::size_t kTriggerBytes = 35;
constexpr std::size_t kAlarmBytes = 160;
constexpr std::size_t kOldAlarmBytes = 200;

// Skips one alarm record of versions 151 to 153, field by field.
void SkipOldAlarm(DAQFileReader& in) {
  const uint32_t v = in.version();
  char text[256];
  std::string string;
  const auto counted = [&](std::size_t size) { in.CountedText(text, size); };
  in.Skip(1);
  counted(64);
  counted(64);
  in.Skip(37);
  in.String(&string);
  in.Skip(14);
  if (v >= 152) in.Skip(8);
  if (v >= 153) {
    in.Skip(1);
    counted(64);
    in.Skip(1);
    counted(64);
  }
  in.Skip(12);
  in.String(&string);
  in.Skip(17);
  uint32_t multiplexer = 0;
  in.U32(&multiplexer);
  if (multiplexer != 0) {
    in.Skip(21);
    counted(64);
  }
  counted(64);
  in.Skip(8);
  counted(64);
  in.Skip(8);
  counted(256);
  in.Skip(9);
  counted(64);
  in.Skip(24);
  counted(10);
  uint32_t coefficients = 0;
  if (in.U32(&coefficients) && in.Expect(coefficients, sizeof(float)))
    in.Skip(std::size_t{coefficients} * sizeof(float));
  in.Skip(4);
  counted(256);
  in.Skip(4);
  counted(256);
  counted(64);
  counted(256);
  in.Skip(16);
  counted(10);
  in.Skip(4);
}

void ReadTrigger(DAQFileReader& in, AlarmTrigger& t) {
  in.Byte(&t.enabled);
  in.CountedText(t.channel_name, sizeof t.channel_name);
  in.CountedText(t.result_name, sizeof t.result_name);
  in.U32(&t.source);
  in.U32(&t.test);
  in.F32(&t.value);
  in.F32(&t.band);
  in.Byte(&t.use_reference);
  in.CountedText(t.reference_name, sizeof t.reference_name);
  in.Byte(&t.absolute);
  in.U32(&t.alarm_number);
  t.reserved = 1;
  t.band_mode = 1;
  t.channel_index = t.result_index = t.reference_index = 0;
  t.selected = 0;
  t.next = nullptr;
}

void WriteTrigger(DAQFileWriter& out, const AlarmTrigger& t) {
  out.Byte(t.enabled);
  out.CountedText(t.channel_name, sizeof t.channel_name);
  out.CountedText(t.result_name, sizeof t.result_name);
  out.U32(t.source);
  out.U32(t.test);
  out.F32(t.value);
  out.F32(t.band);
  out.Byte(t.use_reference);
  out.CountedText(t.reference_name, sizeof t.reference_name);
  out.Byte(t.absolute);
  out.U32(t.alarm_number);
}

// The members of an alarm's multiplexer signal that the file does not hold.
void ClearMultiplexer(CANSignal& m) {
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  m.source_data_type = CAN_DATA_UINT32;
  m.value_form = 1;
  m.multiplex_value = -1;
  m.statistic = -1;
  m.data_type = 1;
}

bool ReadAlarm(DAQFileReader& in, AlarmDefinition& a) {
  const uint32_t v = in.version();
  uint32_t number = 0;
  in.U32(&number);
  a.number = static_cast<int32_t>(number);
  in.U32(&a.flags);
  in.U32(&a.required_cycles);
  in.U32(&a.window_cycles);
  in.F32(&a.can_alarm_value);
  in.F32(&a.can_normal_value);
  in.F32(&a.digital_alarm_value);
  in.F32(&a.digital_normal_value);
  in.String(&a.message);
  in.I32(&a.clear_alarm);
  in.F32(&a.can_hold_time);
  in.F32(&a.digital_hold_time);

  CANOutputMessage& message = a.can_message;
  uint8_t extended = 0;
  if (v < kFirstIdentifierFlagVersion) in.Byte(&extended);
  in.U32(&message.identifier);
  if (extended == 1) message.identifier |= kCANExtendedIdentifier;
  CANSignal& m = message.multiplexer;
  ClearMultiplexer(m);
  uint32_t length = 0;
  in.U32(&length);
  if (length != 0) {
    in.U32(&m.length);
    in.U32(&m.start_bit);
    in.Byte(&m.byte_order);
    in.F32(&m.factor);
    in.F32(&m.offset);
    in.U32(&m.data_type);
    in.CountedText(m.name, sizeof m.name);
  }
  in.CountedText(message.name, sizeof message.name);
  in.F64(&message.max_interval);
  message.last_send = message.last_receive = 0;
  if (in.failed()) return false;

  CANSignal* s = NewRecord<CANSignal>();
  if (s == nullptr) return false;
  message.signals = s;
  in.CountedText(s->source_channel_name, sizeof s->source_channel_name);
  in.U32(&s->source_data_type);
  in.U32(&s->source_kind);
  in.CountedText(s->comment, sizeof s->comment);
  in.U32(&s->length);
  in.I32(&s->multiplex_value);
  in.Byte(&s->byte_order);
  in.CountedText(s->name, sizeof s->name);
  in.F32(&s->offset);
  in.U32(&s->data_type);
  in.U32(&s->value_form);
  in.F32(&s->factor);
  in.U32(&s->start_bit);
  in.I32(&s->statistic);
  in.CountedText(s->unit, sizeof s->unit);

  LSChannel& o = a.digital_output;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  uint32_t coefficients = 0;
  if (!in.U32(&coefficients) || !in.Expect(coefficients, sizeof(float))) return false;
  // The line keeps the first coefficients its record holds; the rest are consumed.
  for (uint32_t i = 0; i < coefficients && !in.failed(); ++i) {
    float coefficient = 0.0f;
    in.F32(&coefficient);
    if (i < kLSCoefficients) o.coefficients[i] = coefficient;
  }
  o.coefficient_count = std::min(coefficients, kLSCoefficients);
  in.U32(&o.input_kind);
  in.CountedText(o.physical_channel2, sizeof o.physical_channel2);
  in.U32(&o.task_position);
  in.CountedText(o.description, sizeof o.description);
  in.CountedText(o.name, sizeof o.name);
  in.CountedText(o.physical_channel, sizeof o.physical_channel);
  in.U32(&o.segment);
  in.U32(&o.device_serial);
  in.U32(&o.terminal_config);
  in.U32(&o.type);
  in.CountedText(o.units, sizeof o.units);
  in.U32(&o.range);
  o.filter.type = FILTER_NONE;
  o.filter.lower_frequency = o.filter.upper_frequency = 0.0f;
  o.filter.filtered = 0;
  o.digital.type = DIGITAL_AUTO;
  o.digital.set_high = 2.0f;
  o.digital.clear_low = 1.0f;
  o.digital.invert = 0;
  o.digital.filter = 1.0f;

  a.state = ALARM_OK;
  a.digital_state = 1;
  a.log_event = 0;
  a.digital_hold_until = a.can_hold_until = 0;
  a.armed = 0;
  return !in.failed();
}

void WriteAlarm(DAQFileWriter& out, const AlarmDefinition& a) {
  const uint32_t v = out.version();
  out.U32(static_cast<uint32_t>(a.number));
  out.U32(a.flags);
  out.U32(a.required_cycles);
  out.U32(a.window_cycles);
  out.F32(a.can_alarm_value);
  out.F32(a.can_normal_value);
  out.F32(a.digital_alarm_value);
  out.F32(a.digital_normal_value);
  out.String(a.message);
  out.I32(a.clear_alarm);
  out.F32(a.can_hold_time);
  out.F32(a.digital_hold_time);

  const CANOutputMessage& message = a.can_message;
  if (v < kFirstIdentifierFlagVersion) {
    out.Byte((message.identifier & kCANExtendedIdentifier) != 0 ? 1 : 0);
    out.U32(message.identifier & kIdentifierBits);
  } else {
    out.U32(message.identifier);
  }
  const CANSignal& m = message.multiplexer;
  if (m.length > 0) {
    out.U32(m.length);
    out.U32(m.length);
    out.U32(m.start_bit);
    out.Byte(m.byte_order);
    out.F32(m.factor);
    out.F32(m.offset);
    out.U32(m.data_type);
    out.CountedText(m.name, sizeof m.name);
  } else {
    out.U32(0);
  }
  out.CountedText(message.name, sizeof message.name);
  out.F64(message.max_interval);

  // The file holds one signal; an alarm without one writes the signal of a new alarm.
  CANSignal none{};
  none.value_form = 1;
  none.multiplex_value = -1;
  none.statistic = -1;
  const CANSignal& s = message.signals != nullptr ? *message.signals : none;
  out.CountedText(s.source_channel_name, sizeof s.source_channel_name);
  out.U32(s.source_data_type);
  out.U32(s.source_kind);
  out.CountedText(s.comment, sizeof s.comment);
  out.U32(s.length);
  out.I32(s.multiplex_value);
  out.Byte(s.byte_order);
  out.CountedText(s.name, sizeof s.name);
  out.F32(s.offset);
  out.U32(s.data_type);
  out.U32(s.value_form);
  out.F32(s.factor);
  out.U32(s.start_bit);
  out.I32(s.statistic);
  out.CountedText(s.unit, sizeof s.unit);

  const LSChannel& o = a.digital_output;
  const uint32_t coefficients = std::min(o.coefficient_count, kLSCoefficients);
  out.U32(coefficients);
  for (uint32_t i = 0; i < coefficients; ++i) out.F32(o.coefficients[i]);
  out.U32(o.input_kind);
  out.CountedText(o.physical_channel2, sizeof o.physical_channel2);
  out.U32(o.task_position);
  out.CountedText(o.description, sizeof o.description);
  out.CountedText(o.name, sizeof o.name);
  out.CountedText(o.physical_channel, sizeof o.physical_channel);
  out.U32(o.segment);
  out.U32(o.device_serial);
  out.U32(o.terminal_config);
  out.U32(o.type);
  out.CountedText(o.units, sizeof o.units);
  out.U32(o.range);
}

// The alarms of files 151 to 153 become the presets for the configuration's cylinders, with
// the output on the PFI0 line of the clock's device.
void AddPresetsForOldFile(DAQStructure& d) {
  char device[kDeviceNameSize] = {};
  if (!ni_device_from_channel(d.clock_channel, device)) device[0] = '\0';
  char line[256];
  std::snprintf(line, sizeof line, "/%s/PFI0", device);
  AddCylinderAlarmPresets(&d, d.analogue_count, d.clock_device_serial, line);
}

}  // namespace

bool ReadAlarmSection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  FreeTriggerList(&d.triggers);
  FreeAlarmList(&d.alarms);
  if (v >= kFirstOldAlarmVersion && v <= kLastOldAlarmVersion) {
    uint32_t count = 0;
    if (!in.Count(&count, kOldAlarmCount, kOldAlarmBytes, kLoad)) return false;
    for (uint32_t i = 0; i < count && !in.failed(); ++i) SkipOldAlarm(in);
    if (in.failed()) return false;
    AddPresetsForOldFile(d);
    return true;
  }
  if (v < kFirstAlarmVersion) return true;

  uint32_t count = 0;
  if (!in.Count(&count, kTriggerCount, kTriggerBytes, kLoad)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    AlarmTrigger* trigger = NewRecord<AlarmTrigger>();
    if (trigger == nullptr) return false;
    AppendRecord(&d.triggers, trigger);
    ReadTrigger(in, *trigger);
    if (in.failed()) return false;
  }
  if (!in.Count(&count, kAlarmCount, kAlarmBytes, kLoad)) return false;
  std::lock_guard lock(d.config_mutex);
  for (uint32_t i = 0; i < count; ++i) {
    AlarmDefinition* alarm = NewRecord<AlarmDefinition>();
    if (alarm == nullptr) return false;
    AppendRecord(&d.alarms, alarm);
    if (!ReadAlarm(in, *alarm)) return false;
  }
  return !in.failed();
}

void WriteAlarmSection(DAQFileWriter& out, DAQStructure& d) {
  const uint32_t v = out.version();
  if (v >= kFirstOldAlarmVersion && v <= kLastOldAlarmVersion) {
    out.Count(0, kOldAlarmCount);
    return;
  }
  if (v < kFirstAlarmVersion) return;
  uint32_t triggers = 0;
  for (const AlarmTrigger* t = d.triggers; t != nullptr; t = t->next) ++triggers;
  out.Count(triggers, kTriggerCount);
  for (const AlarmTrigger* t = d.triggers; t != nullptr; t = t->next) WriteTrigger(out, *t);
  // The alarm thread and the dialogs walk the list under the configuration mutex.
  std::lock_guard lock(d.config_mutex);
  uint32_t alarms = 0;
  for (const AlarmDefinition* a = d.alarms; a != nullptr; a = a->next) ++alarms;
  out.Count(alarms, kAlarmCount);
  for (const AlarmDefinition* a = d.alarms; a != nullptr; a = a->next) WriteAlarm(out, *a);
}

}  // namespace kordal::daq
