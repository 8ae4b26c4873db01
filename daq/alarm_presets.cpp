/*
 * Builds a fixed set of cylinder-pressure and knock alarms from two tables. The triggers are
 * repeated for each cylinder, while the alarms are added once and shared, so any cylinder's
 * trigger can refer to the same alarm. The two tables are tied together by alarm number, which a
 * trigger row states and an alarm row gets from its position. With 4 cylinders the result is 24
 * triggers and 6 alarms.
 */
#include "daq/alarm_presets.h"

#include <cctype>
#include <cstdio>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "util/log.h"

namespace {

struct TriggerPreset {
  uint32_t alarm;
  const char* result;
  float value;
  // With the factor 0.002, the threshold at 3000 rpm is 6 bar.
  bool per_engine_speed;  // compared with the value times the engine speed
};

// 0.002 times the engine speed is 2 bar per 1000 rpm.
constexpr TriggerPreset kTriggers[] = {
    {1, "MAX_PRESSURE", 120.0f, false},          {2, "MAX_PRESSURE", 130.0f, false},
    {3, "PEAK_KNOCKING_PRESSURE", 18.0f, false}, {4, "PEAK_KNOCKING_PRESSURE", 20.0f, false},
    {5, "PEAK_KNOCKING_PRESSURE", 0.002f, true}, {6, "PEAK_KNOCKING_PRESSURE", 0.002f, true},
};

struct AlarmPreset {
  uint32_t flags;
  uint32_t required_cycles;
  uint32_t window_cycles;
  const char* message;
  // Number of the alarm that this one clears, 0 for none. The failures name the warning just
  // before them: alarm 2 clears 1, 4 clears 3 and 6 clears 5.
  int32_t clear_alarm;
  bool drives_output;
};

constexpr uint32_t kWarning = ALARM_SHOW_MESSAGE | ALARM_LATCH;
constexpr uint32_t kFailure = ALARM_SHOW_MESSAGE | ALARM_DIGITAL_OUTPUT | ALARM_LATCH | ALARM_CLEAR_OTHER;

// The row order is significant: the first row becomes alarm 1. Inserting or moving a row means
// adjusting the `alarm` numbers in kTriggers and the `clear_alarm` values here.
constexpr AlarmPreset kAlarms[] = {
    {kWarning, 1, 1, "Warning: Pmax greater than 120 bar", 0, false},
    {kFailure, 1, 1, "FAILURE: Pmax greater than 130 bar", 1, true},
    {kWarning, 1, 1, "Warning: KNKMAX greater than 18 bar", 0, false},
    {kFailure, 1, 1, "FAILURE: KNKMAX greater than 20 bar", 3, true},
    {kWarning, 2, 10, "Warning: KNKMAX greater than 2 bar/1000 RPM for 2 cycles in 10", 0, false},
    {kFailure, 3, 10, "FAILURE: KNKMAX greater than 2 bar/1000 RPM for 3 cycles in 10", 5, true},
};

// The value of AlarmTrigger::source for an analysis result.
constexpr uint32_t kAnalysisResult = 2;

// Terminal names compare without their leading slash and case, as the driver reads them.
bool SameTerminal(const char* a, const char* b) {
  while (*a == '/') ++a;
  while (*b == '/') ++b;
  // An empty name matches nothing, so an unset clock or trigger channel doesn't count as a clash
  // with an empty output line.
  if (*a == '\0' || *b == '\0') return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // True when both names end together: "/Dev1/PFI1" matches "dev1/pfi1" but not "Dev1/PFI10".
  return *a == *b;
}

}  // namespace

void AddCylinderAlarmPresets(DAQStructure* daq, uint32_t cylinders, uint32_t device_serial, const char* output_line) {
  if (daq == nullptr || cylinders == 0) return;
  // Driving the crank clock or trigger input as an alarm output would corrupt the acquisition
  // the moment an alarm fired; such an output is left for the user to choose.
  const char* line = output_line != nullptr ? output_line : "";
  const bool on_clock_input = SameTerminal(line, daq->clock_channel) || SameTerminal(line, daq->trigger_channel);
  if (on_clock_input)
    logmessage(LOG_WARNING,
               "Alarm presets: output line %s is the crank clock or trigger input; the failure alarms get no "
               "digital output\n",
               line);
  for (uint32_t n = 1; n <= cylinders; ++n) {
    char channel[64];
    std::snprintf(channel, sizeof channel, "CYLP%u", n);
    for (const TriggerPreset& preset : kTriggers) {
      AlarmTrigger* trigger = AddAlarmTrigger(daq, preset.alarm, kAnalysisResult, channel, preset.result);
      if (trigger == nullptr) continue;
      trigger->value = preset.value;
      trigger->band = 0.0f;
      if (preset.per_engine_speed) {
        // Makes `value` a factor on the named reference instead of a fixed threshold.
        trigger->use_reference = 1;
        Copy_Bounded_Text(trigger->reference_name, sizeof trigger->reference_name, "ENGINE_SPEED");
      }
    }
  }
  int32_t number = 1;
  for (const AlarmPreset& preset : kAlarms) {
    const bool drives_output = preset.drives_output && !on_clock_input;
    // The number advances even if the alarm can't be created, so the later alarms still match
    // their triggers. On a clash with a clock input just the digital-output bit is removed;
    // message, latch and clearing of the warning remain.
    AlarmDefinition* alarm =
        AddAlarm(daq, number++, drives_output ? preset.flags : preset.flags & ~ALARM_DIGITAL_OUTPUT);
    if (alarm == nullptr) continue;
    alarm->required_cycles = preset.required_cycles;
    alarm->window_cycles = preset.window_cycles;
    alarm->message = preset.message;
    alarm->clear_alarm = preset.clear_alarm;
    if (drives_output) {
      alarm->digital_output.device_serial = device_serial;
      Copy_Bounded_Text(alarm->digital_output.physical_channel, sizeof alarm->digital_output.physical_channel, line);
    }
  }
}
