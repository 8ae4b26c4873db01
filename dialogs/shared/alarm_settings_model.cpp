#include "dialogs/shared/alarm_settings_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dialogs/shared/typed_fields.h"
#include "util/shown_text.h"

namespace kordal::dialogs {
namespace {

// A stored value as the panel's whole-number fields show it: truncated toward zero, held
// within the printed type's range (a value outside it or not a number shows its bound or 0).
template <typename Whole>
Whole Truncated(float value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(static_cast<double>(value));
  if (whole <= static_cast<double>(std::numeric_limits<Whole>::min())) return std::numeric_limits<Whole>::min();
  if (whole >= static_cast<double>(std::numeric_limits<Whole>::max())) return std::numeric_limits<Whole>::max();
  return static_cast<Whole>(whole);
}

std::string SignedText(float value) { return std::to_string(Truncated<int32_t>(value)); }
std::string UnsignedText(float value) { return std::to_string(Truncated<uint32_t>(value)); }

// The limits of the panel's counts and of its CAN values.
constexpr double kMostCount = 999;
constexpr double kLeastCANValue = -99;

// An edited text that reads as a whole number within the limits replaces the field.
template <typename Field>
void StoreIfEdited(bool edited, const std::string& text, double minimum, Field& field) {
  if (!edited) return;
  const std::optional<double> value =
      kordal::util::ReadNumberField(WholeField("", minimum, kMostCount), text, nullptr).value;
  if (value) field = static_cast<Field>(*value);
}

void CopyName(const std::string& text, char* field, std::size_t size) {
  std::snprintf(field, size, "%s", text.c_str());
}

uint32_t StoredFlags(const AlarmSettingsShown& shown) {
  uint32_t flags = 0;
  if (shown.show_message) flags |= ALARM_SHOW_MESSAGE;
  if (shown.remove_message) flags |= ALARM_REMOVE_MESSAGE;
  if (shown.can_signal) flags |= ALARM_CAN_SIGNAL;
  if (shown.latch) flags |= ALARM_LATCH;
  if (shown.clear_other) flags |= ALARM_CLEAR_OTHER;
  return flags;
}

// The digital output's device, line and bit: the chosen ones when "Digital Output" is ticked
// with a device and a line, none otherwise, or the stored ones when asked to keep them.
uint32_t StoreDigitalOutput(const AlarmSettingsReadBack& read_back, uint32_t old_flags, AlarmDefinition& alarm) {
  const DigitalOutputChoice& output = read_back.output;
  LSChannel& channel = alarm.digital_output;
  if (output.keep_stored) return old_flags & ALARM_DIGITAL_OUTPUT;
  if (read_back.shown.digital_output && output.device != nullptr && !output.line.empty()) {
    channel.device_serial = output.device->serial_number;
    CopyName(AsciiName(output.line, sizeof channel.physical_channel), channel.physical_channel,
             sizeof channel.physical_channel);
    return ALARM_DIGITAL_OUTPUT;
  }
  channel.device_serial = 0;
  channel.physical_channel[0] = '\0';
  return 0;
}

}  // namespace

bool ReadUnsigned(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > std::numeric_limits<uint32_t>::max()) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

uint32_t AlarmNumberOfEntry(const std::string& entry) {
  const std::size_t blank = entry.find_last_of(' ');
  uint32_t number = 0;
  if (!ReadUnsigned(blank == std::string::npos ? entry : entry.substr(blank + 1), number)) return 0;
  return number;
}

std::string AsciiName(const std::string& utf8, std::size_t size) {
  std::string ascii;
  for (unsigned char c : utf8) {
    if (ascii.size() + 1 >= size) break;
    // A character beyond ASCII gives one "_" for its leading byte; its other bytes give none.
    if (c >= 0x80 && c < 0xC0) continue;
    ascii.push_back(c < 0x80 && c != 0 ? static_cast<char>(c) : '_');
  }
  return ascii;
}

AlarmSettingsShown ShowAlarmSettings(const AlarmDefinition& alarm) {
  AlarmSettingsShown shown;
  shown.required_cycles = std::to_string(alarm.required_cycles);
  shown.window_cycles = std::to_string(alarm.window_cycles);
  shown.show_message = (alarm.flags & ALARM_SHOW_MESSAGE) != 0;
  shown.message = alarm.message;
  shown.remove_message = (alarm.flags & ALARM_REMOVE_MESSAGE) != 0;
  shown.can_signal = (alarm.flags & ALARM_CAN_SIGNAL) != 0;
  if (alarm.can_message.signals != nullptr) shown.can_signal_name = alarm.can_message.signals->name;
  shown.can_normal = SignedText(alarm.can_normal_value);
  shown.can_alarm = SignedText(alarm.can_alarm_value);
  shown.can_time = UnsignedText(alarm.can_hold_time);
  shown.digital_output = (alarm.flags & ALARM_DIGITAL_OUTPUT) != 0;
  shown.digital_high = !(alarm.digital_alarm_value < 0.5f);
  shown.digital_time = UnsignedText(alarm.digital_hold_time);
  shown.latch = (alarm.flags & ALARM_LATCH) != 0;
  shown.clear_other = (alarm.flags & ALARM_CLEAR_OTHER) != 0;
  return shown;
}

std::optional<AlarmNumberRefusal> UnreadableAlarmNumber(const AlarmSettingsReadBack& read_back,
                                                        const AlarmDefinition& alarm,
                                                        const kordal::util::TranslateText& translate) {
  const auto label = [&translate](const char* text) { return kordal::util::Translated(translate, text); };
  const AlarmSettingsShown& shown = read_back.shown;
  const AlarmSettingsEdited& edited = read_back.edited;
  const struct {
    AlarmNumberField field;
    bool edited;
    std::string label;
    const std::string& text;
    double minimum;
  } fields[] = {
      {AlarmNumberField::kRequiredCycles, edited.required_cycles, label("If triggered"), shown.required_cycles, 1},
      {AlarmNumberField::kWindowCycles, edited.window_cycles, label("in"), shown.window_cycles, 1},
      {AlarmNumberField::kCANNormal, edited.can_normal, label("Normal Value"), shown.can_normal, kLeastCANValue},
      {AlarmNumberField::kCANAlarm, edited.can_alarm, label("Alarm Value"), shown.can_alarm, kLeastCANValue},
      {AlarmNumberField::kCANTime, edited.can_time, label("for at least"), shown.can_time, 0},
      {AlarmNumberField::kDigitalTime, edited.digital_time, label("for at least"), shown.digital_time, 0}};
  for (const auto& field : fields) {
    if (!field.edited) continue;
    const kordal::util::NumberReading reading =
        kordal::util::ReadNumberField(WholeField(field.label, field.minimum, kMostCount), field.text, translate);
    if (!reading.value) return AlarmNumberRefusal{field.field, reading.refusal};
  }
  // "If triggered n in m cycle(s)": the n cycles are counted among the m. Each is the edited
  // text, read above, or the stored count (one beyond the panel's limits kept while untouched).
  const auto count = [&](bool typed, const std::string& text, uint32_t stored) {
    return typed ? text : std::to_string(stored);
  };
  const auto counted = [](const std::string& name) {
    return kordal::util::NumberField{name, kordal::util::NumberForm::kWhole, std::nullopt, std::nullopt,
                                     kordal::util::NumberStorage::kUInt32};
  };
  const kordal::util::NumberPairReading pair = kordal::util::ReadNumberPair(
      counted(fields[0].label), count(edited.required_cycles, shown.required_cycles, alarm.required_cycles),
      counted(fields[1].label), count(edited.window_cycles, shown.window_cycles, alarm.window_cycles), translate);
  if (!pair.refusal.empty()) return AlarmNumberRefusal{AlarmNumberField::kRequiredCycles, pair.refusal};
  return std::nullopt;
}

void StoreAlarmSettings(const AlarmSettingsReadBack& read_back, AlarmDefinition& alarm) {
  const AlarmSettingsShown& shown = read_back.shown;
  const AlarmSettingsEdited& edited = read_back.edited;
  StoreIfEdited(edited.required_cycles, shown.required_cycles, 1, alarm.required_cycles);
  StoreIfEdited(edited.window_cycles, shown.window_cycles, 1, alarm.window_cycles);
  if (alarm.required_cycles > alarm.window_cycles) alarm.required_cycles = alarm.window_cycles;
  uint32_t flags = StoredFlags(shown);
  alarm.message = shown.message;
  if (alarm.can_message.signals != nullptr) {
    CANSignal& signal = *alarm.can_message.signals;
    CopyName(AsciiName(shown.can_signal_name, sizeof signal.name), signal.name, sizeof signal.name);
  }
  StoreIfEdited(edited.can_normal, shown.can_normal, kLeastCANValue, alarm.can_normal_value);
  StoreIfEdited(edited.can_alarm, shown.can_alarm, kLeastCANValue, alarm.can_alarm_value);
  StoreIfEdited(edited.can_time, shown.can_time, 0, alarm.can_hold_time);
  flags |= StoreDigitalOutput(read_back, alarm.flags, alarm);
  alarm.digital_alarm_value = shown.digital_high ? 1.0f : 0.0f;
  alarm.digital_normal_value = shown.digital_high ? 0.0f : 1.0f;
  StoreIfEdited(edited.digital_time, shown.digital_time, 0, alarm.digital_hold_time);
  alarm.clear_alarm = static_cast<int32_t>(AlarmNumberOfEntry(read_back.clear_entry));
  alarm.flags = flags;
}

AlarmChoiceList ListAlarms(const AlarmDefinition* alarms, uint32_t selected, uint32_t excluded) {
  AlarmChoiceList list;
  for (const AlarmDefinition* alarm = alarms; alarm != nullptr; alarm = alarm->next) {
    const auto number = static_cast<uint32_t>(alarm->number);
    if (number == excluded) continue;
    if (number == selected) list.selection = static_cast<int>(list.numbers.size());
    list.numbers.push_back(number);
  }
  return list;
}

int CountAlarms(const AlarmDefinition* alarms) {
  int count = 0;
  for (const AlarmDefinition* alarm = alarms; alarm != nullptr; alarm = alarm->next) ++count;
  return count;
}

std::string RetargetLineName(const std::string& line, const std::string& device_name) {
  const std::size_t first = line.find('/');
  std::size_t cut = first;
  if (first == 0) cut = line.find('/', 1);
  const std::string rest = cut == std::string::npos ? std::string() : line.substr(cut + 1);
  return "/" + device_name + "/" + rest;
}

}  // namespace kordal::dialogs
