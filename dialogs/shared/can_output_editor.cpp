#include "dialogs/shared/can_output_editor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "realtime/engine_parameters.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kLow29Bits = 0x1FFFFFFF;
constexpr uint32_t kFirstIdentifier = 0x100;
constexpr int32_t kStatisticsPerGroup = 20;

template <std::size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  std::snprintf(to, N, "%s", text.c_str());
}

std::string Formatted(const char* format, uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool IdentifierUsed(const CANOutputMessage* list, uint32_t identifier) {
  for (const CANOutputMessage* m = list; m != nullptr; m = m->next)
    if (m->identifier == identifier) return true;
  return false;
}

uint32_t LargestFreeBelowLimit(const CANOutputMessage* list) {
  for (uint32_t id = kLargestStandardIdentifier; id >= 1; --id)
    if (!IdentifierUsed(list, id)) return id;
  return 0;
}

void AppendSignal(CANOutputMessage* message, CANSignal* signal) {
  CANSignal** tail = &message->signals;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = signal;
}

struct Scaling {
  float factor;
  float offset;
};

Scaling OverRange(float minimum, float maximum, uint32_t length) {
  const double steps = std::ldexp(1.0, static_cast<int>(length)) - 1.0;
  return {static_cast<float>((maximum - minimum) / steps), minimum};
}

// The standard channels' ranges, by their names in the live file.
bool StandardChannelRange(const char* name, float* maximum) {
  static const struct {
    const char* name;
    float maximum;
  } kRanges[] = {{"SPEED", 20000}, {"CDMCOUNT", 65535}, {"CYCTIME", 1000},
                 {"CYCDUR", 1000}, {"CYCERR", 65535},   {"dTa", 1000}};
  for (const auto& range : kRanges)
    if (std::strcmp(range.name, name) == 0) {
      *maximum = range.maximum;
      return true;
    }
  return false;
}

Scaling RawChannelScaling(const DAQStructure& daq, const FileData* live, uint32_t index, uint32_t length) {
  const ChannelData& channel = live->channels[index];
  if (index < daq.analogue_count) {
    const ChannelTypeDefinition* type = Get_Channel_Type_Definition(channel.type);
    return type != nullptr ? OverRange(type->min, type->max, length) : OverRange(-1000, 1000, length);
  }
  if (index < daq.analogue_count + daq.digital_count) return OverRange(-1, 1, length);
  float maximum = 0;
  if (StandardChannelRange(channel.name, &maximum)) return OverRange(0, maximum, length);
  return OverRange(-1000, 1000, length);
}

void FillRawChannel(CANSignal* signal, const DAQStructure& daq, const FileData* live, const CANSignalSource& source) {
  signal->value_form = 3;
  if (live == nullptr || source.channel >= live->number_of_channels) return;
  const ChannelData& channel = live->channels[source.channel];
  CopyText(signal->name, channel.name);
  CopyText(signal->unit, channel.units);
  CopyText(signal->comment, channel.description);
  const Scaling scaling = RawChannelScaling(daq, live, source.channel, signal->length);
  signal->factor = scaling.factor;
  signal->offset = scaling.offset;
}

Scaling PlotRangeOf(uint32_t type, uint32_t length) {
  return OverRange(Get_Analysis_Type_Plot_Min(type), Get_Analysis_Type_Plot_Max(type), length);
}

void FillStatistic(CANSignal* signal, const CANSignalSource& source, int32_t units_setting) {
  CopyText(signal->name, source.name);
  CopyText(signal->comment, source.description);
  const int32_t kind = source.statistic % kStatisticsPerGroup;
  Scaling scaling = PlotRangeOf(source.type, signal->length);
  std::string unit = Get_Analysis_Type_Units(source.type);
  if (kind == 6 || kind == 7) {  // CoV, LNV
    const bool ratio = units_setting == 1;
    unit = ratio ? "-" : "%";
    scaling = {ratio ? 1.0f / 65535.0f : 100.0f / 65535.0f, 0.0f};
  } else if (kind == 8 || kind == 9) {  // skewness, kurtosis
    unit = "-";
    scaling = {20.0f / 65535.0f, -10.0f};
  }
  CopyText(signal->unit, unit);
  signal->factor = scaling.factor;
  signal->offset = scaling.offset;
}

void FillAnalysisResult(CANSignal* signal, const CANSignalSource& source, int32_t units_setting) {
  signal->type_index = source.type;
  CopyText(signal->type_name, Get_Analysis_Type_Name(source.type));
  if (source.statistic > 0) {
    FillStatistic(signal, source, units_setting);
    return;
  }
  signal->value_form = 3;
  CopyText(signal->name, Get_Analysis_Type_Name(source.type));
  CopyText(signal->comment, Get_Analysis_Type_Description(source.type));
  CopyText(signal->unit, Get_Analysis_Type_Units(source.type));
  const Scaling scaling = PlotRangeOf(source.type, signal->length);
  signal->factor = scaling.factor;
  signal->offset = scaling.offset;
}

void FillEngineParameter(CANSignal* signal, const CANSignalSource& source) {
  CopyText(signal->name, source.name);
  CopyText(signal->unit, source.units);
  CopyText(signal->comment, source.description);
  CopyText(signal->source_channel_name, "PAR");
  signal->type_index = source.type;
  const EngineParameterDefinition* parameter = Get_Engine_Parameter(source.type);
  if (parameter == nullptr) return;
  signal->source_data_type = parameter->element_type;
  CopyText(signal->type_name, parameter->name);
  Scaling scaling = OverRange(parameter->plot_min, parameter->plot_max, signal->length);
  if (parameter->element_type == CAN_DATA_UINT32) scaling = {1.0f, 0.0f};
  if (parameter->element_type == CAN_DATA_INT32) scaling = {1.0f, -1.0f};
  signal->factor = scaling.factor;
  signal->offset = scaling.offset;
}

// Step 5.3: a signal of `form` at `start_bit` for the source.
CANSignal* NewSignal(const CANSignalSource& source, CANSignalForm form, uint32_t start_bit, const DAQStructure& daq) {
  CANSignal* signal = kordal::daq::NewRecord<CANSignal>();
  if (signal == nullptr) return nullptr;
  const bool sixteen = form == CANSignalForm::kSixteenBit;
  FileData* live = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  signal->start_bit = start_bit;
  signal->length = sixteen ? 16 : 32;
  signal->data_type = sixteen ? CAN_DATA_UINT32 : CAN_DATA_FLOAT;
  signal->byte_order = 0;
  signal->multiplex_value = -1;
  signal->source_file = live;
  signal->source_data_type = CAN_DATA_FLOAT;
  signal->value_form = 2;
  signal->source_kind = source.kind;
  signal->source_channel_index = source.channel;
  if (live != nullptr && source.channel < live->number_of_channels)
    CopyText(signal->source_channel_name, live->channels[source.channel].name);
  signal->statistic = source.statistic;
  if (source.kind == CAN_SOURCE_RAW_CHANNEL)
    FillRawChannel(signal, daq, live, source);
  else if (source.kind == CAN_SOURCE_ANALYSIS_RESULT)
    FillAnalysisResult(signal, source, daq.analysis_config.stats_type);
  else if (source.kind == CAN_SOURCE_ENGINE_PARAMETER)
    FillEngineParameter(signal, source);
  else
    kordal::log::Entry("Invalid CAN signal data source type");
  if (!sixteen) {
    signal->factor = 1.0f;
    signal->offset = 0.0f;
  }
  return signal;
}

uint32_t FirstCandidate(const CANOutputMessage* list) {
  if (list == nullptr) return kFirstIdentifier;
  uint32_t largest = 0;
  for (const CANOutputMessage* m = list; m != nullptr; m = m->next) largest = std::max(largest, m->identifier);
  return largest + 1;
}

CANOutputMessage* AppendMessage(CANOutputMessage** list, uint32_t identifier) {
  CANOutputMessage* message = kordal::daq::NewRecord<CANOutputMessage>();
  if (message == nullptr) return nullptr;
  message->identifier = identifier;
  CopyText(message->name, CANMessageName(identifier));
  CANOutputMessage** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = message;
  return message;
}

std::string FormatText(const CANSignal& signal) {
  static const char* const kTypes[] = {"Float", "UInt32", "Int32", "Double"};
  const char* type = signal.data_type >= 2 && signal.data_type <= 5 ? kTypes[signal.data_type - 2] : "Unknown";
  return std::string(signal.byte_order == 1 ? "Motorola " : "Intel ") + type;
}

std::string SourceText(const CANSignal& signal, bool* unknown) {
  *unknown = false;
  if (signal.source_kind == CAN_SOURCE_RAW_CHANNEL) return signal.source_channel_name;
  if (signal.source_kind == CAN_SOURCE_ANALYSIS_RESULT)
    return std::string(signal.source_channel_name) + "." + Get_Analysis_Type_Short_Name(signal.type_index);
  if (signal.source_kind == CAN_SOURCE_ENGINE_PARAMETER) return std::string("PAR'") + signal.type_name;
  *unknown = true;
  return "Unknown";
}

}  // namespace

std::string CANMessageName(uint32_t identifier) {
  return (identifier & kCANExtendedIdentifier) != 0 ? Formatted("Msg%08X", identifier & kLow29Bits)
                                                    : Formatted("Msg%03X", identifier);
}

std::string CANIdentifierText(uint32_t identifier) {
  return (identifier & kCANExtendedIdentifier) != 0 ? Formatted("0x%08X", identifier & kLow29Bits)
                                                    : Formatted("0x%03X", identifier);
}

void NameCANMessages(CANOutputMessage* list) {
  for (CANOutputMessage* m = list; m != nullptr; m = m->next)
    if (m->signals != nullptr) CopyText(m->name, CANMessageName(m->identifier));
}

void SortCANMessages(CANOutputMessage** head) {
  if (head == nullptr) return;
  CANOutputMessage* sorted = nullptr;
  CANOutputMessage** sorted_tail = &sorted;
  for (;;) {
    CANOutputMessage** smallest = nullptr;
    for (CANOutputMessage** at = head; *at != nullptr; at = &(*at)->next)
      if ((*at)->identifier <= kLow29Bits && (smallest == nullptr || (*at)->identifier < (*smallest)->identifier))
        smallest = at;
    if (smallest == nullptr) break;
    CANOutputMessage* moved = *smallest;
    *smallest = moved->next;
    moved->next = nullptr;
    *sorted_tail = moved;
    sorted_tail = &moved->next;
  }
  *sorted_tail = *head;
  *head = sorted;
}

std::vector<CANSignalSource> CANSignalSourcesOf(const PlotData* plots) {
  std::vector<CANSignalSource> sources;
  for (const PlotData* plot = plots; plot != nullptr; plot = plot->next) {
    if (plot->y_axis == nullptr) continue;
    const PlotAxis& axis = *plot->y_axis;
    CANSignalSource source;
    source.kind = axis.data_source_type;
    source.channel = axis.channel;
    source.statistic = plot->statistic;
    source.type = axis.analysis_type;
    source.name = axis.name;
    source.units = axis.units;
    source.description = axis.description;
    sources.push_back(std::move(source));
  }
  return sources;
}

void AddCANSignals(CANOutputMessage** list, const std::vector<CANSignalSource>& sources, CANSignalForm form,
                   const DAQStructure& daq) {
  if (list == nullptr) return;
  kordal::log::Entry("Passed to CAN select channels:");
  uint32_t candidate = FirstCandidate(*list);
  uint32_t bit = 0;
  CANOutputMessage* message = nullptr;
  for (const CANSignalSource& source : sources) {
    if (bit == 0) {
      if (candidate > kLargestStandardIdentifier || IdentifierUsed(*list, candidate))
        candidate = LargestFreeBelowLimit(*list);
      message = AppendMessage(list, candidate);
    }
    CANSignal* signal = NewSignal(source, form, bit, daq);
    if (message == nullptr || signal == nullptr) return;
    AppendSignal(message, signal);
    bit += signal->length;
    if (bit > 63) {
      bit = 0;
      ++candidate;
    }
  }
  SortCANMessages(list);
}

std::vector<CANMessageRow> CANMessageRows(CANOutputMessage* list) {
  std::vector<CANMessageRow> rows;
  for (CANOutputMessage* m = list; m != nullptr; m = m->next)
    for (CANSignal* s = m->signals; s != nullptr; s = s->next) {
      CANMessageRow row;
      row.columns[0] = CANIdentifierText(m->identifier);
      row.columns[1] = s->name;
      row.columns[2] = std::to_string(s->start_bit);
      row.columns[3] = std::to_string(s->length);
      row.columns[4] = FormatText(*s);
      row.columns[5] = SourceText(*s, &row.unknown_source);
      row.selected = s->selected == 1;
      s->selected = 0;
      row.message = m;
      row.signal = s;
      rows.push_back(std::move(row));
    }
  return rows;
}

void DeleteCANRows(CANOutputMessage** list, const std::vector<bool>& selected) {
  if (list == nullptr) return;
  std::size_t row = 0;
  for (CANOutputMessage* m = *list; m != nullptr; m = m->next)
    for (CANSignal** at = &m->signals; *at != nullptr;) {
      const bool remove = row < selected.size() && selected[row];
      ++row;
      if (!remove) {
        at = &(*at)->next;
        continue;
      }
      CANSignal* gone = *at;
      *at = gone->next;
      delete gone;
    }
  for (CANOutputMessage** at = list; *at != nullptr;) {
    if ((*at)->signals != nullptr) {
      at = &(*at)->next;
      continue;
    }
    CANOutputMessage* gone = *at;
    *at = gone->next;
    delete gone;
  }
}

void MoveCANIdentifiers(CANOutputMessage** list, const std::vector<bool>& selected, int direction) {
  if (list == nullptr) return;
  std::size_t row = 0;
  for (CANOutputMessage* m = *list; m != nullptr; m = m->next) {
    bool moved = false;
    for (CANSignal* s = m->signals; s != nullptr; s = s->next, ++row) {
      const bool chosen = row < selected.size() && selected[row];
      s->selected = chosen ? 1 : 0;
      if (!chosen || moved) continue;
      moved = true;
      if (direction < 0) {
        for (uint32_t id = m->identifier - 1; id >= 1 && id < m->identifier; --id)
          if (!IdentifierUsed(*list, id)) {
            m->identifier = id;
            break;
          }
      } else {
        for (uint32_t id = m->identifier + 1; id <= kLargestStandardIdentifier; ++id)
          if (!IdentifierUsed(*list, id)) {
            m->identifier = id;
            break;
          }
      }
    }
  }
  SortCANMessages(list);
  NameCANMessages(*list);
}

void ToEditedChannel(const CANOutputMessage& message, const CANSignal& signal, CANInputChannel* record) {
  if (record == nullptr) return;
  CopyText(record->name, signal.name);
  CopyText(record->units, signal.unit);
  CopyText(record->description, signal.comment);
  record->factor = signal.factor;
  record->offset = signal.offset;
  record->data_type = signal.data_type;
  can_copy_signal(&signal, &record->signal);
  record->message.identifier = message.identifier;
  CopyText(record->message.name, message.name);
  if (message.multiplexer.length != 0) can_copy_signal(&message.multiplexer, &record->message.multiplexer);
}

void FromEditedChannel(const CANInputChannel& record, CANOutputMessage* message, CANSignal* signal) {
  if (message == nullptr || signal == nullptr) return;
  CopyText(signal->name, record.name);
  CopyText(signal->unit, record.units);
  CopyText(signal->comment, record.description);
  signal->data_type = record.data_type;
  signal->factor = record.factor;
  signal->offset = record.offset;
  signal->byte_order = record.signal.byte_order;
  signal->start_bit = record.signal.start_bit;
  signal->length = record.signal.length;
  signal->multiplex_value = record.signal.multiplex_value;
  message->identifier = record.message.identifier;
  const CANSignal& mux = record.message.multiplexer;
  message->multiplexer.length = mux.length;
  if (mux.length == 0) return;
  message->multiplexer.start_bit = mux.start_bit;
  message->multiplexer.byte_order = mux.byte_order;
  message->multiplexer.factor = mux.factor;
  message->multiplexer.offset = mux.offset;
  message->multiplexer.data_type = mux.data_type;
  CopyText(message->multiplexer.name, mux.name);
}

}  // namespace kordal::dialogs
