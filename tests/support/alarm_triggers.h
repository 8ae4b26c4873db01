#pragma once
// A trigger appended to the configuration's trigger list (under `config_mutex`), enabled and
// unresolved, as the alarm configuration stores one: watching `result` of `channel` (source
// 2), the channel's own value (1) or an engine parameter (4).
#include <cstdio>
#include <mutex>

#include "daq/alarm_records.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

inline AlarmTrigger* AppendTrigger(DAQStructure& daq, uint32_t alarm, uint32_t source, const char* channel,
                                   const char* result, uint32_t test, float value) {
  AlarmTrigger* trigger = kordal::daq::NewRecord<AlarmTrigger>();
  trigger->enabled = 1;
  std::snprintf(trigger->channel_name, sizeof trigger->channel_name, "%s", channel);
  std::snprintf(trigger->result_name, sizeof trigger->result_name, "%s", result);
  trigger->source = source;
  trigger->test = test;
  trigger->value = value;
  trigger->band_mode = 1;
  trigger->alarm_number = alarm;
  std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
  AlarmTrigger** last = &daq.triggers;
  while (*last) last = &(*last)->next;
  *last = trigger;
  return trigger;
}
