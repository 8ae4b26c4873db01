#pragma once
// What the Configure Alarms dialog shows and stores, without its window
// (dialogs/alarms/configure_alarm_dlg.h is the dialog): the cells of a trigger row, the number of a
// new alarm, a new trigger, the questions OK asks, and the swap of the acquisition's alarm
// and trigger lists.
//
// Reads the live data file and the analysis-type registry for names; keeps no state. GUI
// thread, but for InstallAlarmLists, which takes `config_mutex`.
#include <cstdint>
#include <string>
#include <vector>

#include "daq/alarm_records.h"

struct DAQStructure;
struct FileData;

namespace kordal::dialogs {

// The four cells of a trigger row and the channel cell's icon (an index of the channel list
// icons).
struct TriggerRowCells {
  std::string channel;
  std::string test;
  std::string value;
  std::string alarm;
  int32_t icon = 0;
};
TriggerRowCells TriggerRow(const FileData* file, const AlarmTrigger& trigger);

// One above the highest of the pages' alarm numbers, 1 for none.
int32_t NextAlarmNumber(const std::vector<int32_t>& numbers);

// A trigger as "Add" opens it: enabled, test ">", alarm 1, band mode 1, the rest empty.
AlarmTrigger NewTrigger();

inline constexpr const char* kAddAlarmFirst =
    "Before adding a trigger you must first configure an alarm.  To do this click 'Add Alarm'";
inline constexpr const char* kAlarmWithoutTrigger =
    "At least one alarm is configured without any trigger activating it.  Do you still want to continue?";
inline constexpr const char* kTriggerWithoutAlarm =
    "At least one trigger is configured without activating any alarm.  Do you still want to continue?";

// The questions OK asks, in order, for a result of ValidateAlarmTriggers.
std::vector<const char*> AcceptQuestions(int32_t validation);

// A new list of copies of the rows' triggers, in row order (null for none); the caller owns it.
AlarmTrigger* CopyTriggerRows(const std::vector<const AlarmTrigger*>& rows);

// Frees the acquisition's alarm and trigger lists and installs the two given ones in their
// place, holding `config_mutex`; the DAQStructure takes both. Nothing without a DAQStructure
// (the lists are then freed).
void InstallAlarmLists(DAQStructure* daq, AlarmDefinition* alarms, AlarmTrigger* triggers);

}  // namespace kordal::dialogs
