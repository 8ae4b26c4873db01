#pragma once
// Alarms and the triggers that activate them, as the acquisition configuration keeps
// them in `alarms` and `triggers`. The alarm thread evaluates them; the configuration
// owns, stores and releases them.
//
// Lists are singly linked; nodes come from NewRecord (daq/records.h). An alarm owns its
// message string and the signal list of its CAN message; a trigger owns nothing. The
// dialogs edit copies of both lists and put them back under `config_mutex`.
#include <cstdint>
#include <string>

#include "daq/can_records.h"
#include "daq/channel_records.h"

struct DAQStructure;

// Bits of AlarmDefinition::flags.
enum AlarmFlags : uint32_t {
  ALARM_SHOW_MESSAGE = 1u << 0,
  ALARM_DIGITAL_OUTPUT = 1u << 1,
  ALARM_CAN_SIGNAL = 1u << 2,
  ALARM_LATCH = 1u << 3,
  ALARM_CLEAR_OTHER = 1u << 4,
  ALARM_REMOVE_MESSAGE = 1u << 5,
};

enum AlarmState : uint32_t { ALARM_OK = 1, ALARM_FAILED = 2 };

struct AlarmDefinition {
  int32_t number = 0;  // triggers refer to it
  uint32_t flags = 0;  // AlarmFlags
  uint32_t required_cycles = 0;
  uint32_t window_cycles = 0;
  CANOutputMessage can_message = {};  // owns its signal list
  float can_alarm_value = 0;
  float can_normal_value = 0;
  LSChannel digital_output = {};
  float digital_alarm_value = 0;
  float digital_normal_value = 0;
  std::string message;  // UTF-8
  int32_t clear_alarm = 0;
  float can_hold_time = 0;
  float digital_hold_time = 0;  // ms
  uint32_t state = 0;           // AlarmState
  uint32_t digital_state = 0;   // 1 normal level, 2 alarm level
  // The last change for the low-speed log: 0 none pending, ALARM_FAILED or ALARM_OK. The
  // alarm thread sets it, the recording thread writes its line and resets it.
  uint32_t log_event = 0;
  uint64_t digital_hold_until = 0;  // performance-counter time
  uint64_t can_hold_until = 0;
  uint8_t armed = 0;
  AlarmDefinition* next = nullptr;
};

enum AlarmTest : uint32_t {
  ALARM_TEST_LESS = 1,
  ALARM_TEST_GREATER = 2,
  ALARM_TEST_EQUAL = 3,
  ALARM_TEST_NOT_EQUAL = 4
};

struct AlarmTrigger {
  uint8_t enabled;
  char channel_name[64];
  char result_name[64];  // analysis-type identifier or engine parameter
  uint32_t source;       // 1 cycle-based channel, 2 analysis result, 4 engine parameter
  uint32_t test;         // AlarmTest
  float value;
  float band;
  uint8_t use_reference;
  char reference_name[64];
  uint8_t absolute;
  uint32_t alarm_number;
  uint32_t reserved;
  uint32_t band_mode;  // 2: the band also shifts the "<" and ">" thresholds
  // Run time: the resolved source, result and reference, and the dialog's selection.
  uint32_t channel_index;
  uint32_t result_index;
  uint32_t reference_index;
  uint8_t selected;
  AlarmTrigger* next;
};

// Appends a new alarm with the defaults of InitialiseAlarm and the given number and flags
// at the end of the configuration's alarm list, holding `config_mutex`, and returns it.
// Null, doing nothing, for a null DAQStructure.
AlarmDefinition* AddAlarm(DAQStructure* daq, int32_t number, uint32_t flags);

// Gives an alarm the defaults of a new one: one alarm in a window of one cycle, state ok,
// hold times of 100 ms, a CAN message with one signal (multiplex value -1) and a digital
// output line. A signal list the alarm held is freed first. Nothing for a null alarm.
void InitialiseAlarm(AlarmDefinition* alarm);

// Copies an alarm (the link included) onto `to`: its CAN message with a signal list of its
// own (`to`'s earlier list is freed), its digital output through CopyLSChannel. Nothing when
// either is null or both are the same.
void CopyAlarm(const AlarmDefinition* from, AlarmDefinition* to);
// A new list of copies of `from`'s alarms, in order, into the empty *to (null for a null
// source). Nothing for a null `to`.
void CopyAlarmList(const AlarmDefinition* from, AlarmDefinition** to);

// Copies every member of a trigger but `selected`, the link and the run-time indices
// included. Nothing when either is null.
void CopyTrigger(const AlarmTrigger* from, AlarmTrigger* to);
// As CopyAlarmList, with CopyTrigger.
void CopyTriggerList(const AlarmTrigger* from, AlarmTrigger** to);

// Frees every alarm (message, CAN signal list, node) and empties the head; nothing for a
// null head pointer. The caller holds `config_mutex` when the list is the configuration's.
void FreeAlarmList(AlarmDefinition** head);
// Frees every trigger and empties the head; nothing for a null head pointer.
void FreeTriggerList(AlarmTrigger** head);

// Cross-checks the two lists: a trigger whose alarm does not exist gets alarm number 0 (bit
// 1 of the result); an alarm that no trigger names sets bit 0. Nothing else changes; 0 when
// every trigger names an alarm and every alarm has a trigger.
int32_t ValidateAlarmTriggers(AlarmTrigger* triggers, AlarmDefinition* alarms);
