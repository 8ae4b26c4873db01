#include "dialogs/alarms/configure_alarm_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "analysis/analysis_collection.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/plot_list.h"
#include "dialogs/shared/channel_tree.h"
#include "dialogs/alarms/edit_trigger_model.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

constexpr std::size_t kResultNameSize = 64;

std::string FieldText(const char (&field)[64]) { return std::string(field, strnlen(field, sizeof field)); }

// The threshold, and with a reference " * " and the reference result's name for the channel.
std::string ValueCell(const FileData* file, const AlarmTrigger& trigger) {
  char number[64] = {};
  std::snprintf(number, sizeof number, "%f", static_cast<double>(trigger.value));
  std::string text = number;
  FormatNumberString(text);
  if (trigger.use_reference != 1) return text;
  char name[kResultNameSize] = {};
  const bool named =
      file != nullptr && Get_Result_Channel_Name(file, trigger.channel_name, trigger.reference_name, name, nullptr);
  return text + " * " + (named ? std::string(name) : FieldText(trigger.reference_name));
}

}  // namespace

TriggerRowCells TriggerRow(const FileData* file, const AlarmTrigger& trigger) {
  TriggerRowCells cells;
  cells.channel = ShowTrigger(file, trigger).channel;
  if (trigger.absolute) cells.channel = "| " + cells.channel + " |";
  cells.icon = GroupIcon(trigger.source == PLOT_PARAMETER ? TreeGroup::kParameters : TreeGroup::kCycle);
  cells.test = TriggerTestText(trigger.test);
  cells.value = ValueCell(file, trigger);
  cells.alarm = std::to_string(trigger.alarm_number);
  return cells;
}

int32_t NextAlarmNumber(const std::vector<int32_t>& numbers) {
  if (numbers.empty()) return 1;
  return *std::max_element(numbers.begin(), numbers.end()) + 1;
}

AlarmTrigger NewTrigger() {
  AlarmTrigger trigger{};
  trigger.enabled = 1;
  trigger.test = ALARM_TEST_GREATER;
  trigger.alarm_number = 1;
  trigger.band_mode = 1;
  return trigger;
}

std::vector<const char*> AcceptQuestions(int32_t validation) {
  std::vector<const char*> questions;
  if (validation & 1) questions.push_back(kAlarmWithoutTrigger);
  if (validation & 2) questions.push_back(kTriggerWithoutAlarm);
  return questions;
}

AlarmTrigger* CopyTriggerRows(const std::vector<const AlarmTrigger*>& rows) {
  AlarmTrigger* head = nullptr;
  AlarmTrigger** tail = &head;
  for (const AlarmTrigger* row : rows) {
    auto* copy = kordal::daq::NewRecord<AlarmTrigger>();
    CopyTrigger(row, copy);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

void InstallAlarmLists(DAQStructure* daq, AlarmDefinition* alarms, AlarmTrigger* triggers) {
  if (daq == nullptr) {
    FreeAlarmList(&alarms);
    FreeTriggerList(&triggers);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(daq->config_mutex);
  FreeAlarmList(&daq->alarms);
  daq->alarms = alarms;
  FreeTriggerList(&daq->triggers);
  daq->triggers = triggers;
}

}  // namespace kordal::dialogs
