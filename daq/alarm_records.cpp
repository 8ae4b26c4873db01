/*
 * Creates, copies, frees and cross-checks the alarm and trigger lists of the configuration. Most
 * of the care goes into ownership: an alarm holds a signal list inside its CAN message, which has
 * to be freed before it is replaced and duplicated when the alarm is copied. Triggers own nothing
 * and can be assigned as a whole. AddAlarm takes the configuration's mutex itself; the other
 * functions take no lock and leave that to their callers.
 */
#include "daq/alarm_records.h"

#include <cstring>
#include <mutex>

#include "daq/daq_structure.h"
#include "daq/records.h"

namespace {

// The one signal of a new alarm's CAN message.
CANSignal* NewAlarmSignal() {
  CANSignal* signal = kordal::daq::NewRecord<CANSignal>();
  if (signal == nullptr) return nullptr;
  signal->value_form = 1;
  signal->data_type = CAN_DATA_UINT32;
  signal->source_data_type = CAN_DATA_UINT32;
  signal->multiplex_value = -1;
  signal->byte_order = 1;
  signal->factor = 1.0f;
  signal->statistic = -1;
  return signal;
}

}  // namespace

AlarmDefinition* AddAlarm(DAQStructure* daq, int32_t number, uint32_t flags) {
  if (daq == nullptr) return nullptr;
  std::lock_guard lock(daq->config_mutex);
  AlarmDefinition* alarm = kordal::daq::NewRecord<AlarmDefinition>();
  if (alarm == nullptr) return nullptr;
  kordal::daq::AppendRecord(&daq->alarms, alarm);
  // InitialiseAlarm leaves number and flags alone, so they are set afterwards. It also clears the
  // link, which is harmless here because the new alarm is the last in the list.
  InitialiseAlarm(alarm);
  alarm->number = number;
  alarm->flags = flags;
  return alarm;
}

void InitialiseAlarm(AlarmDefinition* alarm) {
  if (alarm == nullptr) return;
  AlarmDefinition& a = *alarm;
  a.required_cycles = 1;
  a.window_cycles = 1;

  // Has to come before the message is overwritten on the next line, which would otherwise lose the
  // only pointer to the old signals.
  kordal::daq::FreeCANSignalList(&a.can_message.signals);
  a.can_message = CANOutputMessage{};
  a.can_message.max_interval = 10.0;
  // If no signal can be made, the message simply has an empty signal list.
  a.can_message.signals = NewAlarmSignal();
  a.can_alarm_value = 1.0f;
  a.can_normal_value = 0.0f;

  LSChannel& line = a.digital_output;
  line = LSChannel{};
  line.coefficient_count = 2;
  line.coefficients[1] = 1.0f;
  line.filter = FilterConfig{FILTER_NONE, 500.0f, 500.0f, 0};
  line.digital = DigitalConfig{DIGITAL_NONE, 1.0f, 0.0f, 0, 0.0f};
  line.input_kind = LS_DIGITAL;
  a.digital_alarm_value = 1.0f;
  a.digital_normal_value = 0.0f;

  a.message.clear();
  a.clear_alarm = 0;
  a.can_hold_time = 100.0f;
  a.digital_hold_time = 100.0f;
  a.state = ALARM_OK;
  // Starts at the normal level (1), in keeping with the state ALARM_OK.
  a.digital_state = 1;
  a.log_event = 0;
  a.digital_hold_until = 0;
  a.can_hold_until = 0;
  a.armed = 0;
  // Cuts the list at this alarm: calling this on one in the middle would detach those after it.
  a.next = nullptr;
}

// Run-time state such as hold times and `armed` is copied along with the settings. The self-copy
// check matters because the target's signals are freed before the source's are read. As the link
// is copied too, a target that already sits in another list would afterwards point into the
// source's list.
void CopyAlarm(const AlarmDefinition* from, AlarmDefinition* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  to->next = from->next;
  to->number = from->number;
  to->flags = from->flags;
  to->required_cycles = from->required_cycles;
  to->window_cycles = from->window_cycles;
  to->can_alarm_value = from->can_alarm_value;
  to->can_normal_value = from->can_normal_value;
  to->digital_alarm_value = from->digital_alarm_value;
  to->digital_normal_value = from->digital_normal_value;
  to->message = from->message;
  to->clear_alarm = from->clear_alarm;
  to->can_hold_time = from->can_hold_time;
  to->digital_hold_time = from->digital_hold_time;
  to->state = from->state;
  to->digital_state = from->digital_state;
  to->log_event = from->log_event;
  to->digital_hold_until = from->digital_hold_until;
  to->can_hold_until = from->can_hold_until;
  to->armed = from->armed;
  // The alarm owns its message's signals: the ones `to` held go before the copy comes.
  kordal::daq::FreeCANSignalList(&to->can_message.signals);
  can_copy_message(&from->can_message, &to->can_message);
  CopyLSChannel(&from->digital_output, &to->digital_output);
}

void CopyAlarmList(const AlarmDefinition* from, AlarmDefinition** to) {
  if (to != nullptr)
    *to = kordal::daq::CopyListWith(
        from, [](const AlarmDefinition& source, AlarmDefinition& made) { CopyAlarm(&source, &made); });
}

void CopyTrigger(const AlarmTrigger* from, AlarmTrigger* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  // Saved first because the assignment below overwrites the whole record, link included.
  const uint8_t selected = to->selected;
  *to = *from;
  to->selected = selected;
}

// Since CopyTrigger keeps the target's `selected`, the copies don't take over the selection of the
// source list.
void CopyTriggerList(const AlarmTrigger* from, AlarmTrigger** to) {
  if (to != nullptr)
    *to = kordal::daq::CopyListWith(
        from, [](const AlarmTrigger& source, AlarmTrigger& made) { CopyTrigger(&source, &made); });
}

void FreeAlarmList(AlarmDefinition** head) {
  // The signals are released through the alarm, so this must happen before its node is deleted.
  kordal::daq::DeleteList(head,
                          [](AlarmDefinition* alarm) { kordal::daq::FreeCANSignalList(&alarm->can_message.signals); });
}

void FreeTriggerList(AlarmTrigger** head) { kordal::daq::DeleteList(head); }

// Runs two passes, first over the triggers and then over the alarms. With triggers for alarms 1
// and 7 and alarms 1 and 2, the second trigger is reset to 0 (bit 1), alarm 2 has no trigger (bit
// 0), and the result is 3. Two empty lists give 0.
int32_t ValidateAlarmTriggers(AlarmTrigger* triggers, AlarmDefinition* alarms) {
  int32_t result = 0;
  for (AlarmTrigger* trigger = triggers; trigger != nullptr; trigger = trigger->next) {
    bool found = false;
    for (const AlarmDefinition* alarm = alarms; alarm != nullptr && !found; alarm = alarm->next)
      found = static_cast<uint32_t>(alarm->number) == trigger->alarm_number;
    if (!found) {
      // Changed in place, so the second pass already sees the corrected number.
      trigger->alarm_number = 0;
      result |= 2;
    }
  }
  for (const AlarmDefinition* alarm = alarms; alarm != nullptr; alarm = alarm->next) {
    bool found = false;
    for (const AlarmTrigger* trigger = triggers; trigger != nullptr && !found; trigger = trigger->next)
      found = trigger->alarm_number == static_cast<uint32_t>(alarm->number);
    if (!found) result |= 1;
  }
  return result;
}
