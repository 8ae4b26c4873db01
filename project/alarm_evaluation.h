#pragma once
// What the alarm thread does in one pass, as plain functions over the DAQStructure and its
// live data file: resolving the triggers against the live channels, testing a trigger on a
// ring slot, moving the alarms between normal and failed over their look-back windows with
// the effects of each change, the alarms' reset, and the DAQ monitoring of the analysis lag
// and the polytropic compression index.
//
// Trigger and alarm fields keep the meaning the configuration gives them (daq/alarm_records.h):
// a trigger watches a channel's own per-cycle value (source 1), an analysis result of the
// channel (source 2) or a live engine parameter (source 4) and trips below (test 1), above
// (test 2), outside (test 3) or inside (test 4) its band; an alarm fails when at least
// `required_cycles` of its last `window_cycles` cycles tripped. A result is read only where
// the analysis keeps it for every cycle (state ANALYSIS_REQUESTED or above); a trigger on any
// other result is disabled when it is resolved.
//
// Callers hold `config_mutex` around ResolveAlarmTriggers, AlarmEvaluator::Evaluate and
// ResetAlarms (the lists and the alarms' state fields); MonitorDAQ takes `run_area_mutex`
// itself to read the slot arrays. The alarm thread is the one caller in the program; tests
// call them directly. Nothing here allocates in the evaluation's steady state, throws or waits.
#include <cstdint>
#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::project {

// What the alarms say to the user. test seam: the program's (UserAlarmMessages) posts
// through util/gui/messages.h, which never blocks the calling thread.
class AlarmMessages {
 public:
  virtual ~AlarmMessages() = default;
  // wxUserMessageBox: adds the text to the message window with the icon (wxICON_ERROR ...).
  virtual void Show(const std::string& text, int icon) = 0;
  // wxUserClearMessageBox: lowers the text's repeat count, removes it for a negative count.
  virtual void Remove(const std::string& text, int count) = 0;
};
AlarmMessages& UserAlarmMessages();

// Trigger results.
inline constexpr uint32_t kTriggerMissing = 0;
inline constexpr uint32_t kTriggerNotTripped = 1;
inline constexpr uint32_t kTriggerTripped = 2;

// Whether `trigger` trips on ring slot `slot` of the live data file: kTriggerTripped or
// kTriggerNotTripped; kTriggerMissing without a trigger or a DAQStructure, or while the
// channel's ring index is being written (a cycle a lap on replacing it): it is read under a
// read claim. A value that cannot be read (no live file, slot beyond the ring, unresolved
// channel) counts as 0.
uint32_t EvaluateTrigger(const DAQStructure* daq, const AlarmTrigger* trigger, uint32_t slot);

// kTriggerTripped when at least one enabled trigger of alarm `number` trips on `slot`, else
// kTriggerMissing when one could not be read there or without a DAQStructure, else
// kTriggerNotTripped.
uint32_t IsAlarmTriggered(const DAQStructure* daq, uint32_t number, uint32_t slot);

// The message of the last alarm in list order numbered `number`; null when none is.
const std::string* FindAlarmMessage(const AlarmDefinition* alarms, uint32_t number);

// Arms every alarm and resolves every trigger, enabled or not, against the live data file:
// the channel by name (sources 1 and 2), the analysis type and its reference by name
// (source 2). A channel or type that cannot be found, or a result the channel does not keep
// per cycle, disables the trigger; a reference that fails only loses its multiplier. Each
// failure is logged. Nothing without a DAQStructure.
void ResolveAlarmTriggers(DAQStructure* daq);

// Sets every alarm normal, removes the messages of those that show one, and clears the DAQ
// monitoring word; log events and CAN values are left as they are. Logs "Alarms reset".
void ResetAlarms(DAQStructure* daq, AlarmMessages& messages);

// The alarms' evaluation over the cycle ring, position by position, with the place it has
// reached. Each position's trigger result per alarm is kept, so that a window of W cycles
// costs one trigger evaluation per alarm and position, and a window reaching back across
// the ring end counts what its older slots gave when they were new.
class AlarmEvaluator {
 public:
  // Starts again at ring position 0 with a window that does not reach before slot 0 (after
  // a resolution); the alarms' states are kept.
  void Restart();
  // Evaluates every position from the last one evaluated up to `display_cycle` - 1 (the
  // ring's end crossed when `display_cycle` is below it) for every armed alarm that is not
  // latched failed, stores each change of state with its log event and applies its effects.
  void Evaluate(DAQStructure* daq, uint32_t display_cycle, AlarmMessages& messages);

  uint32_t Position() const { return position_; }
  bool Wrapped() const { return wrapped_; }

 private:
  uint32_t Tripped(const DAQStructure* daq, size_t alarm, uint32_t number, uint32_t slot);

  uint32_t position_ = 0;
  bool wrapped_ = false;
  uint32_t ring_ = 0;
  // Per alarm in list order: the alarm it was kept for, and per slot 0 (not yet known) or
  // the trigger result.
  std::vector<const AlarmDefinition*> kept_for_;
  std::vector<std::vector<uint8_t>> results_;
};

// One DAQ monitoring pass over the slots (under `run_area_mutex`): the analysis lag against
// the ring's tenth and twentieth, and the last analysed POLY_COMP of each cylinder-pressure
// channel that keeps it per cycle. Writes `monitor_flags` (the polytropic error stays until
// it is cleared by a reset or by acquisition leaving the running state) and shows the
// polytropic message when that error is new against `previous`, the word this returned last
// time (0 at first), which it returns anew.
uint32_t MonitorDAQ(DAQStructure* daq, uint32_t previous, AlarmMessages& messages);

}  // namespace kordal::project
