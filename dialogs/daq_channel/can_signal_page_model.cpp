#include "dialogs/daq_channel/can_signal_page_model.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include <utility>

#include "analysis/utils.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/can_output_editor.h"
#include "dialogs/shared/typed_fields.h"
#include "dialogs/daq_channel/daq_channel_page_model.h"

namespace kordal::dialogs {

const char* const kCANValueTypes[4] = {"Float", "Unsigned Word", "Signed Word", "Double"};
const char* const kCANByteOrders[2] = {"Motorola", "Intel"};
const char* const kCANIdentifierWidths[2] = {"11-bit", "29-bit"};

namespace {

constexpr uint32_t kLargest29BitIdentifier = 0x1FFFFFFF;
constexpr uint32_t kLargest11BitIdentifier = 0x7FF;

std::string Printed(const char* format, double a, double b, double c) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// The longest field a Motorola signal may have from its most significant bit `start` on: down
// to bit 0 of that byte, then through every following byte.
uint32_t LongestMotorolaLength(uint32_t start) { return start % 8 + 1 + 8 * (7 - start / 8); }

void Refuse(const Translate& translate, const char* text, CANSignalCheck& check) {
  check.messages.push_back(Translated(translate, text));
  check.valid = false;
}

constexpr const char* k29BitHint = " Change to 29-bit message for extended CAN identifiers.";

bool MultiplexTyped(const CANSignalPageValues& values) {
  return values.multiplex_selection != 0 && values.multiplex_text != kMultiplexNormal;
}

// The page's number fields in their order on the page; the multiplex value only when one is
// typed or chosen.
std::vector<std::pair<CANSignalField, TypedNumber>> NumberFields(const CANSignalPageValues& values,
                                                                 const Translate& translate) {
  const auto label = [&translate](const char* text) { return Translated(translate, text); };
  kordal::util::NumberField identifier{label("Message ID"), kordal::util::NumberForm::kHexadecimal, 0,
                                       values.extended ? kLargest29BitIdentifier : kLargest11BitIdentifier};
  std::vector<std::pair<CANSignalField, TypedNumber>> fields = {
      {CANSignalField::kIdentifier, {identifier, values.identifier}},
      {CANSignalField::kStartBit, {WholeField(label("Start Bit"), 0, 63), values.start_bit}},
      {CANSignalField::kLength, {WholeField(label("Length"), 1, 64), values.length}}};
  if (MultiplexTyped(values))
    fields.push_back({CANSignalField::kMultiplex, {WholeField(label("Multiplex Mode"), 0, INT32_MAX), values.multiplex_text}});
  fields.push_back({CANSignalField::kSlope, {FloatField(label("Slope")), values.slope}});
  fields.push_back({CANSignalField::kOffset, {FloatField(label("Offset")), values.offset}});
  return fields;
}

// Every number field read into `check`; false, with the refusal and its field, at the first
// that does not read.
bool ReadNumbers(const CANSignalPageValues& values, const Translate& translate, CANSignalCheck& check) {
  const std::vector<std::pair<CANSignalField, TypedNumber>> fields = NumberFields(values, translate);
  std::vector<TypedNumber> typed;
  for (const auto& field : fields) typed.push_back(field.second);
  const TypedNumbersRead read = ReadTypedNumbers(typed, translate);
  if (read.refused) {
    check.refused = fields[*read.refused].first;
    std::string refusal = read.refusal;
    const bool wide = check.refused == CANSignalField::kIdentifier && !values.extended &&
                      kordal::util::ReadNumberField({"", kordal::util::NumberForm::kHexadecimal, 0, std::nullopt},
                                                    values.identifier, nullptr).value;
    if (wide) refusal += Translated(translate, k29BitHint);
    check.messages.push_back(refusal);
    check.valid = false;
    return false;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const double value = read.values[i];
    switch (fields[i].first) {
      case CANSignalField::kIdentifier: check.id = static_cast<uint32_t>(value); break;
      case CANSignalField::kStartBit: check.start_bit = static_cast<uint32_t>(value); break;
      case CANSignalField::kLength: check.length = static_cast<uint32_t>(value); break;
      case CANSignalField::kMultiplex: check.multiplex_value = static_cast<int32_t>(value); break;
      case CANSignalField::kSlope: check.factor = static_cast<float>(value); break;
      case CANSignalField::kOffset: check.offset = static_cast<float>(value); break;
      case CANSignalField::kNone: break;
    }
  }
  if (values.extended) check.id |= kCANExtendedIdentifier;
  return true;
}

void CheckLayout(const CANSignalPageValues& values, const Translate& translate, CANSignalCheck& check) {
  const bool outside = values.motorola ? check.length > LongestMotorolaLength(check.start_bit)
                                       : check.start_bit + check.length > 64;
  if (outside) Refuse(translate, "Message must be within 64 bits", check);
}

void CopyMultiplexer(const CANSignal& from, CANSignal& to) {
  to.start_bit = from.start_bit;
  to.length = from.length;
  to.data_type = from.data_type;
  to.byte_order = from.byte_order;
  to.factor = from.factor;
  to.offset = from.offset;
  Copy_Bounded_Text(to.name, sizeof to.name, from.name);
}

void WriteSignal(const CANSignalPageValues& values, const CANSignalCheck& check, CANInputChannel* record) {
  CANSignal& signal = record->signal;
  if (!values.signal_entry.empty())
    CopyAsciiField(signal.name, values.signal_entry);
  else if (signal.name[0] == '\0')
    Copy_Bounded_Text(signal.name, sizeof signal.name, record->name);
  signal.start_bit = check.start_bit;
  signal.length = check.length;
  signal.byte_order = values.motorola ? 1 : 0;
  Copy_Bounded_Text(signal.comment, sizeof signal.comment, record->description);
  Copy_Bounded_Text(signal.unit, sizeof signal.unit, record->units);
  signal.data_type = record->data_type;
  signal.factor = record->factor;
  signal.offset = record->offset;
  signal.multiplex_value = check.multiplex_value;
  ResetCANSignalSource(signal);
}

void WriteMessage(const CANSignalPageValues& values, const CANSignalCheck& check, CANInputChannel* record) {
  CANOutputMessage& message = record->message;
  message.identifier = check.id;
  if (!values.message_entry.empty())
    CopyAsciiField(message.name, values.message_entry.substr(0, values.message_entry.find(' ')));
  else if (message.name[0] == '\0')
    CopyAsciiField(message.name, CANIdentifierText(check.id));
  // An input frame holds no signal list and is no list node.
  message.signals = nullptr;
  message.next = nullptr;
  message.last_send = 0;
  message.last_receive = 0;
  if (values.multiplexer) CopyMultiplexer(*values.multiplexer, message.multiplexer);
}

}  // namespace

int CANValueTypeSelection(uint32_t data_type) {
  if (data_type < CAN_DATA_FLOAT) return 1;
  if (data_type > CAN_DATA_DOUBLE) return -1;
  return static_cast<int>(data_type - CAN_DATA_FLOAT);
}

std::string CANIdentifierDigits(uint32_t id) { return CANIdentifierText(id).substr(2); }

std::string CANMessageLabel(const std::string& name, uint32_t id) {
  return name + " [0x" + CANIdentifierDigits(id) + "]";
}

int FindIgnoringCase(const std::vector<std::string>& entries, const std::string& text) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (strcasecmp(entries[i].c_str(), text.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

std::string CANScalingText(float value) { return FloatFieldText(value); }

MultiplexEntries MultiplexEntriesOf(int32_t multiplex_value) {
  MultiplexEntries entries;
  entries.items.push_back(kMultiplexNormal);
  if (multiplex_value >= 0) {
    entries.items.push_back(std::to_string(multiplex_value));
    entries.selection = 1;
  }
  return entries;
}

std::string CANRangeText(int type_selection, const std::string& slope, const std::string& offset,
                         const std::string& length) {
  constexpr const char* kFormat = "Min: %g Max: %g Res: %g";
  switch (type_selection) {
    case 0: return Printed(kFormat, -FLT_MAX, FLT_MAX, FLT_EPSILON);
    case 3: return Printed(kFormat, -DBL_MAX, DBL_MAX, DBL_EPSILON);
    case 1:
    case 2: break;
    default: return "";
  }
  // In double precision from the texts as typed: the stored single-precision factor would
  // round the offset's last shown digit and turn a large slope into infinity.
  const auto read = [](const std::string& text) {
    return kordal::util::ReadNumberField(kordal::util::NumberField{}, text, nullptr).value;
  };
  const std::optional<double> s = read(slope), o = read(offset), n = read(length);
  if (!s || !o || !n) return "Min: ? Max: ? Res: ?";
  const double steps = std::pow(2.0, *n) - 1;
  const double minimum = type_selection == 1 ? *o : *o - *s * std::pow(2.0, *n - 1);
  const double maximum = type_selection == 1 ? *s * steps + *o : *s * (std::pow(2.0, *n - 1) - 1) + *o;
  return Printed(kFormat, minimum, maximum, (maximum - minimum) / steps);
}

CANSignalCheck CheckCANSignal(const CANSignalPageValues& values, uint32_t segments, const Translate& translate) {
  CANSignalCheck check;
  check.valid = true;
  if (!ReadNumbers(values, translate, check)) return check;
  CheckLayout(values, translate, check);
  if (values.segment_selection < 0 || static_cast<uint32_t>(values.segment_selection) >= segments)
    Refuse(translate, "You must specify a valid segment", check);
  return check;
}

void WriteCANSignal(const CANSignalPageValues& values, const CANSignalCheck& check, CANInputChannel* record) {
  if (record == nullptr || !check.valid) return;
  record->data_type = static_cast<uint32_t>(values.type_selection) + CAN_DATA_FLOAT;
  CopyAsciiField(record->name, values.channel_name);
  CopyAsciiField(record->description, values.description);
  CopyAsciiField(record->units, values.units);
  record->factor = check.factor;
  record->offset = check.offset;
  record->segment = static_cast<uint32_t>(values.segment_selection);
  WriteSignal(values, check, record);
  WriteMessage(values, check, record);
}

void ResetCANSignalSource(CANSignal& signal) {
  signal.source_kind = 0;
  signal.source_channel_index = 0;
  signal.source_channel_name[0] = '\0';
  signal.type_index = 0;
  signal.type_name[0] = '\0';
  signal.value_form = 3;
  signal.source_data_type = 1;
  signal.statistic = -1;
  signal.source_file = nullptr;
  signal.source_data = nullptr;
  signal.last_value = 0;
  signal.updated = 0;
  signal.selected = 0;
  signal.next = nullptr;
}

}  // namespace kordal::dialogs
