#pragma once
// What the settings panel of one alarm shows and how it writes its controls back into the
// alarm, without its window (dialogs/alarms/alarm_config.h is the panel): the texts and ticks the
// controls show, the read-back of edited texts, ticks and the digital-output choice, the
// entries of an alarm choice, and the line a digital output keeps when its device changes.
//
// Texts are UTF-8. None of these keeps state or reports anything: a text that does not
// read as a number keeps the stored value (OK refuses it first: UnreadableAlarmNumber). Any thread; the caller owns the records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/alarm_records.h"
#include "daq/device_info.h"
#include "util/number_fields.h"

namespace kordal::dialogs {

// The controls of the panel, as they are filled from an alarm and read back.
struct AlarmSettingsShown {
  std::string required_cycles;
  std::string window_cycles;
  bool show_message = false;
  std::string message;
  bool remove_message = false;
  bool can_signal = false;
  std::string can_signal_name;
  std::string can_normal;
  std::string can_alarm;
  std::string can_time;
  bool digital_output = false;
  bool digital_high = true;  // the alarm value choice shows "High"
  std::string digital_time;
  bool latch = false;
  bool clear_other = false;
};

// Which numeric texts the user edited since they were filled.
struct AlarmSettingsEdited {
  bool required_cycles = false;
  bool window_cycles = false;
  bool can_normal = false;
  bool can_alarm = false;
  bool can_time = false;
  bool digital_time = false;
};

// The digital-output choice at read-back: the device the device choice shows (null for none)
// and the line choice's text. `keep_stored` asks to leave the stored output as it is: the
// stored device or line is not present now and the user changed neither "Digital Output",
// the device nor the line.
struct DigitalOutputChoice {
  const DAQDeviceInfo* device = nullptr;
  std::string line;
  bool keep_stored = false;
};

struct AlarmSettingsReadBack {
  AlarmSettingsShown shown;
  AlarmSettingsEdited edited;
  DigitalOutputChoice output;
  std::string clear_entry;  // the alarm-to-clear choice's current entry; empty for none
};

AlarmSettingsShown ShowAlarmSettings(const AlarmDefinition& alarm);
// Writes the read-back into the alarm: edited texts that read as numbers, the ticks as the new
// flags (replacing the old ones whole), the message, the CAN signal name in ASCII, the digital
// output and levels, and the alarm to clear; the required cycles never exceed the window.
void StoreAlarmSettings(const AlarmSettingsReadBack& read_back, AlarmDefinition& alarm);

// The panel's typed number fields.
enum class AlarmNumberField { kRequiredCycles, kWindowCycles, kCANNormal, kCANAlarm, kCANTime, kDigitalTime };
struct AlarmNumberRefusal {
  AlarmNumberField field;  // the field to put the focus on
  std::string refusal;
};
// The refusal of the first edited number of the panel that does not read as a whole number (the
// counts 1 to 999, the CAN values -99 to 999, the times 0 to 999), as the shared reading of typed
// numbers refuses it, naming the field ("If triggered", "in", the CAN signal's "Normal Value",
// "Alarm Value" and "for at least", the digital output's "for at least") and the text; then the
// pair "If triggered n in m cycle(s)" (each the edited text, or `alarm`'s count) with n above m,
// naming both; none when all read. OK keeps the dialog open on it, so that no typed count is
// silently kept as it was or cut to another.
std::optional<AlarmNumberRefusal> UnreadableAlarmNumber(const AlarmSettingsReadBack& read_back,
                                                        const AlarmDefinition& alarm,
                                                        const kordal::util::TranslateText& translate);

// A whole text of digits as a u32; false (leaving `value`) for anything else.
bool ReadUnsigned(const std::string& text, uint32_t& value);
// The number after the last blank of an alarm entry ("Alarm 3" gives 3), 0 when there is none.
uint32_t AlarmNumberOfEntry(const std::string& entry);
// A UTF-8 text in 7-bit ASCII, each other character one "_", cut to `size` - 1 characters.
std::string AsciiName(const std::string& utf8, std::size_t size);
// A text into a fixed field as AsciiName gives it; the rest of the field is zero.
template <std::size_t N>
void CopyAsciiField(char (&field)[N], const std::string& text) {
  const std::string ascii = AsciiName(text, N);
  std::fill(field, field + N, '\0');
  ascii.copy(field, N - 1);
}

// The alarms an alarm choice offers, in list order, leaving out `excluded`, and the position
// of the one numbered `selected` (-1 for none).
struct AlarmChoiceList {
  std::vector<uint32_t> numbers;
  int selection = -1;
};
AlarmChoiceList ListAlarms(const AlarmDefinition* alarms, uint32_t selected, uint32_t excluded);
inline constexpr uint32_t kExcludeNoAlarm = 0xFFFFFFFFu;
int CountAlarms(const AlarmDefinition* alarms);

// The line a new device offers in place of `line`: its device part replaced by
// "/<device name>/" ("/Dev1/PFI3" on Dev2 gives "/Dev2/PFI3").
std::string RetargetLineName(const std::string& line, const std::string& device_name);

}  // namespace kordal::dialogs
