#include "daq/hardware_templates.h"

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

void ApplyHardwareTemplate(DAQStructure* daq, [[maybe_unused]] int32_t number, [[maybe_unused]] std::string path) {
  if (daq == nullptr) return;
  ClearDAQLists(daq);
  ResetChannelSetup(daq);
}

AlarmTrigger* AddAlarmTrigger(DAQStructure* daq, uint32_t alarm_number, uint32_t source, const char* channel_name,
                              const char* type_name) {
  if (daq == nullptr) return nullptr;
  constexpr uint32_t kAnalysisResult = 2;
  if (source == kAnalysisResult && Find_Analysis_Type(type_name) >= Number_Of_Analysis_Types()) return nullptr;
  AlarmTrigger* trigger = kordal::daq::NewRecord<AlarmTrigger>();
  if (trigger == nullptr) return nullptr;
  trigger->enabled = 1;
  Copy_Bounded_Text(trigger->channel_name, sizeof trigger->channel_name, channel_name != nullptr ? channel_name : "");
  Copy_Bounded_Text(trigger->result_name, sizeof trigger->result_name, type_name != nullptr ? type_name : "");
  trigger->source = source;
  trigger->test = ALARM_TEST_GREATER;
  trigger->alarm_number = alarm_number;
  trigger->reserved = 1;
  trigger->band_mode = 1;
  kordal::daq::AppendRecord(&daq->triggers, trigger);
  return trigger;
}
