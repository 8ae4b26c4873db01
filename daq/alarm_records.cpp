#include "daq/alarm_records.h"

#include "daq/records.h"

void FreeAlarmList(AlarmDefinition** head) {
  kordal::daq::DeleteList(head,
                          [](AlarmDefinition* alarm) { kordal::daq::FreeCANSignalList(&alarm->can_message.signals); });
}

void FreeTriggerList(AlarmTrigger** head) { kordal::daq::DeleteList(head); }
