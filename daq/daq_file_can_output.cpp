// Section 1 of the .daq file: the CAN output messages and their signals. Three migrations:
// the 29-bit flag moved into the identifier word (version 233), result types were stored by
// their index in the numbering of the release (translated) and then by short name (version
// 119, replaced by the type's identifier on reading; the identifier itself from 289), and
// the statistic selector was renumbered in version 33.
#include <cstring>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/result_translation.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";
constexpr const char* kSave = "SaveDAQConfig";

// Versions that changed the section.
constexpr uint32_t kFirstSelectorVersion = 33;       // the statistic selector's present numbering
constexpr uint32_t kFirstScalingVersion = 37;        // byte order, factor and offset
constexpr uint32_t kFirstByteOrderByteVersion = 44;  // byte order as a byte, not a bool32
constexpr uint32_t kFirstSourceNameVersion = 119;    // source channel name and type name
constexpr uint32_t kFirstSourceTypeVersion = 120;    // the source's data type
constexpr uint32_t kFirstFlagByteVersion = 123;      // the 29-bit flag as a byte after the identifier
constexpr uint32_t kFirstIntervalVersion = 124;      // the maximum send interval
constexpr uint32_t kFirstMultiplexVersion = 130;     // the multiplex value
constexpr uint32_t kLastTypeIndexVersion = 141;      // the result type by index
constexpr uint32_t kLastFlagByteVersion = 232;
constexpr uint32_t kLastShortNameVersion = 288;  // the type name as a short name

// Bytes that every message and every signal takes at the least, whatever the version.
constexpr std::size_t kMessageBytes = 12;
constexpr std::size_t kSignalBytes = 40;

// The statistic selector of files before version 33: ten fields of each statistics block
// were followed by ten unused ones then.
int32_t SelectorFromOldFile(uint32_t stored) {
  if (stored <= 10) return static_cast<int32_t>(stored);
  if (stored <= 20) return static_cast<int32_t>(stored + 10);
  if (stored <= 30) return static_cast<int32_t>(stored + 20);
  if (stored <= 40) return static_cast<int32_t>(stored + 30);
  return -1;
}

int32_t SelectorForOldFile(int32_t selector) {
  if (selector <= 10) return selector;
  if (selector >= 21 && selector <= 30) return selector - 10;
  if (selector >= 41 && selector <= 50) return selector - 20;
  if (selector >= 61 && selector <= 70) return selector - 30;
  return -1;
}

void ReadSignal(DAQFileReader& in, CANSignal& s) {
  const uint32_t v = in.version();
  in.U32(&s.start_bit);
  in.U32(&s.length);
  in.U32(&s.data_type);
  if (v >= kFirstSourceTypeVersion)
    in.U32(&s.source_data_type);
  else
    s.source_data_type = s.data_type;
  in.Text(s.name, sizeof s.name);
  in.Text(s.unit, sizeof s.unit);
  in.Text(s.comment, sizeof s.comment);
  in.U32(&s.source_kind);
  in.U32(&s.source_channel_index);
  s.type_index = 0;
  if (v <= kLastTypeIndexVersion) {
    uint32_t stored = 0;
    in.U32(&stored);
    const int32_t translated = TranslateResultType(stored, v, kDAQFileVersion, kDAQFileNumbering);
    if (translated < 0) {
      s.source_kind = CAN_SOURCE_PARAMETER;
    } else {
      s.type_index = static_cast<uint32_t>(translated);
    }
  }
  in.U32(&s.value_form);
  uint32_t selector = 0;
  in.U32(&selector);
  s.statistic = v < kFirstSelectorVersion ? SelectorFromOldFile(selector) : static_cast<int32_t>(selector);
  s.byte_order = 0;
  s.factor = 1.0f;
  s.offset = 0.0f;
  if (v >= kFirstScalingVersion) {
    if (v >= kFirstByteOrderByteVersion)
      in.Byte(&s.byte_order);
    else
      in.Bool32(&s.byte_order);
    in.F32(&s.factor);
    in.F32(&s.offset);
  }
  s.source_channel_name[0] = '\0';
  s.type_name[0] = '\0';
  if (v >= kFirstSourceNameVersion) {
    in.CountedText(s.source_channel_name, sizeof s.source_channel_name);
    in.CountedText(s.type_name, sizeof s.type_name);
    if (v <= kLastShortNameVersion && !in.failed()) {
      // These files name the type by its short name.
      const std::string short_name = s.type_name;
      s.type_name[0] = '\0';
      const uint32_t types = Number_Of_Analysis_Types();
      for (uint32_t i = 0; i < types && !short_name.empty(); ++i) {
        const char* candidate = Get_Analysis_Type_Short_Name(i);
        if (candidate == nullptr || std::strncmp(candidate, short_name.c_str(), sizeof s.type_name) != 0) continue;
        Copy_Bounded_Text(s.type_name, sizeof s.type_name, Get_Analysis_Type_Name(i));
        LogDAQFile(kLoad, "Substituted %s for %s", s.type_name, short_name.c_str());
        break;
      }
    }
  }
  s.multiplex_value = -1;
  if (v >= kFirstMultiplexVersion) in.I32(&s.multiplex_value);
  if (s.multiplex_value < -1) s.multiplex_value = -1;
  if (in.failed()) return;

  if (v >= kLastTypeIndexVersion && s.source_kind == CAN_SOURCE_ANALYSIS_RESULT)
    DetermineAnalysisType(s.type_name, s.name, &s.type_index, false);
  if (s.source_kind == CAN_SOURCE_PARAMETER && s.type_index == 0 && s.type_name[0] == '\0' &&
      DetermineAnalysisType(s.type_name, s.name, &s.type_index, true))
    s.source_kind = CAN_SOURCE_ANALYSIS_RESULT;
  s.source_file = nullptr;
  s.source_data = nullptr;
  s.last_value = 0.0;
  s.updated = 0;
  LogDAQFile(kLoad, "- %s (%u)", s.name, s.source_kind);
}

void WriteSignal(DAQFileWriter& out, const CANSignal& s) {
  const uint32_t v = out.version();
  out.U32(s.start_bit);
  out.U32(s.length);
  out.U32(s.data_type);
  if (v >= kFirstSourceTypeVersion) out.U32(s.source_data_type);
  out.Text(s.name, sizeof s.name);
  out.Text(s.unit, sizeof s.unit);
  out.Text(s.comment, sizeof s.comment);
  uint32_t kind = s.source_kind, index = s.type_index;
  if (kind != CAN_SOURCE_ANALYSIS_RESULT && v <= kLastTypeIndexVersion) {
    // The reader of these files translates the stored index whatever the source kind, so it
    // is written in the release's numbering for every kind; otherwise each export and load
    // would move the index of a parameter by one more step.
    const int32_t translated = TranslateResultType(s.type_index, kDAQFileVersion, v, kDAQFileNumbering);
    if (translated >= 0) index = static_cast<uint32_t>(translated);
  } else if (kind == CAN_SOURCE_ANALYSIS_RESULT) {
    const int32_t translated = TranslateResultType(s.type_index, kDAQFileVersion, v, kDAQFileNumbering);
    if (translated < 0) {
      // A release without this result would send whatever its own numbering holds there: the
      // signal goes out without a source instead.
      LogDAQFile(kSave, "CAN signal %s: %s does not exist in file version %u; the signal is written without a source",
                 s.name, s.type_name, v);
      kind = 0;
      index = 0;
    } else {
      index = static_cast<uint32_t>(translated);
    }
  }
  out.U32(kind);
  out.U32(s.source_channel_index);
  if (v <= kLastTypeIndexVersion) out.U32(index);
  out.U32(s.value_form);
  out.I32(v < kFirstSelectorVersion ? SelectorForOldFile(s.statistic) : s.statistic);
  if (v >= kFirstScalingVersion) {
    if (v >= kFirstByteOrderByteVersion)
      out.Byte(s.byte_order);
    else
      out.Bool32(s.byte_order != 0);
    out.F32(s.factor);
    out.F32(s.offset);
  }
  if (v >= kFirstSourceNameVersion) {
    out.CountedText(s.source_channel_name, sizeof s.source_channel_name);
    if (v <= kLastShortNameVersion) {
      const uint32_t type = s.type_name[0] == '\0' ? ~0u : Find_Analysis_Type(s.type_name);
      const char* short_name = type < Number_Of_Analysis_Types() ? Get_Analysis_Type_Short_Name(type) : nullptr;
      out.CountedText(short_name != nullptr ? short_name : "", sizeof s.type_name);
    } else {
      out.CountedText(s.type_name, sizeof s.type_name);
    }
  }
  if (v >= kFirstMultiplexVersion) out.I32(s.multiplex_value);
}

}  // namespace

void ReadCANIdentifier(DAQFileReader& in, uint32_t* identifier) {
  const uint32_t v = in.version();
  in.U32(identifier);
  if (v >= kFirstFlagByteVersion && v <= kLastFlagByteVersion) {
    uint8_t extended = 0;
    in.Byte(&extended);
    if (extended != 0) *identifier |= kCANExtendedIdentifier;
  }
}

void WriteCANIdentifier(DAQFileWriter& out, uint32_t identifier) {
  const uint32_t v = out.version();
  if (v > kLastFlagByteVersion) {
    out.U32(identifier);
    return;
  }
  out.U32(identifier & ~kCANExtendedIdentifier);
  if (v >= kFirstFlagByteVersion) out.Byte((identifier & kCANExtendedIdentifier) != 0 ? 1 : 0);
}

bool ReadCANOutputSection(DAQFileReader& in, DAQStructure& daq) {
  const uint32_t v = in.version();
  can_free_message_list(&daq.can_output_messages);
  uint32_t messages = 0;
  if (!in.Count(&messages, kCANMessageCount, kMessageBytes, kLoad)) return false;
  LogDAQFile(kLoad, "Loading %u CAN channels", messages);
  for (uint32_t m = 0; m < messages; ++m) {
    CANOutputMessage* message = NewRecord<CANOutputMessage>();
    if (message == nullptr) return false;
    AppendRecord(&daq.can_output_messages, message);
    ReadCANIdentifier(in, &message->identifier);
    if (v >= kFirstIntervalVersion) in.F64(&message->max_interval);
    in.Text(message->name, sizeof message->name);
    uint32_t signals = 0;
    if (!in.Count(&signals, kCANSignalCount, kSignalBytes, kLoad)) return false;
    LogDAQFile(kLoad, "0x%03X: %s (%u signals)", message->identifier, message->name, signals);
    for (uint32_t i = 0; i < signals; ++i) {
      CANSignal* signal = NewRecord<CANSignal>();
      if (signal == nullptr) return false;
      AppendRecord(&message->signals, signal);
      ReadSignal(in, *signal);
      if (in.failed()) return false;
    }
  }
  return !in.failed();
}

void WriteCANOutputSection(DAQFileWriter& out, DAQStructure& daq) {
  const uint32_t v = out.version();
  uint32_t messages = 0;
  for (const CANOutputMessage* m = daq.can_output_messages; m != nullptr; m = m->next) ++messages;
  out.Count(messages, kCANMessageCount);
  for (const CANOutputMessage* m = daq.can_output_messages; m != nullptr; m = m->next) {
    WriteCANIdentifier(out, m->identifier);
    if (v >= kFirstIntervalVersion) out.F64(m->max_interval);
    out.Text(m->name, sizeof m->name);
    uint32_t signals = 0;
    for (const CANSignal* s = m->signals; s != nullptr; s = s->next) ++signals;
    out.Count(signals, kCANSignalCount);
    for (const CANSignal* s = m->signals; s != nullptr; s = s->next) WriteSignal(out, *s);
  }
}

}  // namespace kordal::daq
