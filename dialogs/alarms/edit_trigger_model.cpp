#include "dialogs/alarms/edit_trigger_model.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "diagram/plot_list.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/typed_fields.h"
#include "util/shown_text.h"

namespace kordal::dialogs {
namespace {

constexpr std::size_t kResultNameSize = 64;
constexpr std::size_t kUnitsSize = 10;

std::string ChannelUnits(const FileData* file, const char* channel_name) {
  char units[kUnitsSize + 1] = {};
  if (file == nullptr || !Get_Channel_Units(file, channel_name, units)) return std::string();
  return units;
}

void CopyName(const std::string& text, char (&field)[64]) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

// Steps 4 and 5 of OK: the threshold, fixed or multiplied by the reference result.
TriggerRefusal TakeThreshold(const TriggerReadBack& read_back, AlarmTrigger& trigger) {
  if (read_back.multiplied) {
    trigger.value = ReadDecimal(read_back.multiplier).value_or(trigger.value);
    if (!read_back.reference) return TriggerRefusal::kNoReference;
    CopyName(Get_Analysis_Type_Name(*read_back.reference), trigger.reference_name);
    trigger.reference_index = *read_back.reference;
    trigger.use_reference = 1;
    return TriggerRefusal::kNone;
  }
  trigger.use_reference = 0;
  trigger.value = ReadDecimal(read_back.value).value_or(trigger.value);
  trigger.reference_name[0] = '\0';
  trigger.reference_index = 0;
  return TriggerRefusal::kNone;
}

}  // namespace

std::string TriggerTestText(uint32_t code) {
  switch (code) {
    case ALARM_TEST_LESS: return "<";
    case ALARM_TEST_GREATER: return ">";
    case ALARM_TEST_EQUAL:  // outside the band
      return "!=";
    case ALARM_TEST_NOT_EQUAL:  // inside the band
      return "==";
    default: return "-";
  }
}

uint32_t TriggerTestCode(const std::string& text) {
  if (text == "<") return ALARM_TEST_LESS;
  if (text == "!=") return ALARM_TEST_EQUAL;
  if (text == "==") return ALARM_TEST_NOT_EQUAL;
  return ALARM_TEST_GREATER;
}

std::vector<ReferenceEntry> ReferenceEntries(const FileData* file, const char* channel_name) {
  std::vector<ReferenceEntry> entries;
  if (file == nullptr) return entries;
  const uint32_t count = Number_Of_Analysis_Types();
  for (uint32_t type = 0; type < count; ++type) {
    char name[kResultNameSize] = {};
    if (Get_Result_Channel_Name(file, channel_name, Get_Analysis_Type_Name(type), name, nullptr))
      entries.push_back({name, type});
  }
  return entries;
}

TriggerShown ShowTrigger(const FileData* file, const AlarmTrigger& trigger) {
  TriggerShown shown;
  shown.units = ChannelUnits(file, trigger.channel_name);
  char name[kResultNameSize] = {};
  char units[kUnitsSize + 1] = {};
  if (trigger.source == PLOT_ANALYSIS && file != nullptr &&
      Get_Result_Channel_Name(file, trigger.channel_name, trigger.result_name, name, units)) {
    shown.channel = name;
    shown.units = units;
  } else {
    shown.channel = std::string(trigger.channel_name, strnlen(trigger.channel_name, sizeof trigger.channel_name));
  }
  if (trigger.use_reference == 1) {
    const uint32_t type = Find_Analysis_Type(trigger.reference_name);
    if (type != kAnalysisTypeNotFound) shown.reference = type;
  }
  return shown;
}

bool TakeChannelChoice(const PlotData* plots, AlarmTrigger& trigger, TriggerShown& shown) {
  if (plots == nullptr || plots->next != nullptr || plots->y_axis == nullptr) return false;
  const PlotAxis& axis = *plots->y_axis;
  if (axis.abscissa_kind != ABSCISSA_CYCLE) return false;
  shown.channel = axis.name;
  shown.units = axis.units;
  std::snprintf(trigger.result_name, sizeof trigger.result_name, "%.63s", axis.analysis_name);
  std::snprintf(trigger.channel_name, sizeof trigger.channel_name, "%.63s", axis.channel_name);
  trigger.source = axis.data_source_type;
  trigger.channel_index = axis.channel;
  trigger.result_index = axis.analysis_type;
  return true;
}

std::optional<float> ReadDecimal(const std::string& text) {
  const std::optional<double> value = kordal::util::ReadNumberField(FloatField(""), text, nullptr).value;
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<std::string> UnreadableTriggerNumber(const TriggerReadBack& read_back,
                                                   const kordal::util::TranslateText& translate) {
  const auto label = [&translate](const char* text) { return kordal::util::Translated(translate, text); };
  const struct {
    std::string label;
    const std::string& text;
  } fields[] = {{read_back.multiplied ? label("Multiplier") : label("Value"),
                 read_back.multiplied ? read_back.multiplier : read_back.value},
                {label("Hysteresis"), read_back.band}};
  for (const auto& field : fields) {
    const kordal::util::NumberReading reading =
        kordal::util::ReadNumberField(FloatField(field.label), field.text, translate);
    if (!reading.value) return reading.refusal;
  }
  return std::nullopt;
}

TriggerRefusal AcceptTrigger(const TriggerReadBack& read_back, AlarmTrigger& trigger) {
  if (read_back.channel.empty()) return TriggerRefusal::kNoChannel;
  trigger.absolute = read_back.absolute ? 1 : 0;
  trigger.test = TriggerTestCode(read_back.test);
  if (TakeThreshold(read_back, trigger) == TriggerRefusal::kNoReference) return TriggerRefusal::kNoReference;
  trigger.alarm_number = AlarmNumberOfEntry(read_back.alarm_entry);
  trigger.band = ReadDecimal(read_back.band).value_or(trigger.band);
  // A trigger the alarm thread disabled (its source could not be resolved) runs again once
  // the user has confirmed it.
  trigger.enabled = 1;
  return TriggerRefusal::kNone;
}

}  // namespace kordal::dialogs
