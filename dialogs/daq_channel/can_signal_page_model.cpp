#include "dialogs/daq_channel/can_signal_page_model.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "analysis/utils.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/can_output_editor.h"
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

// A whole text of hexadecimal digits that fits 32 bits.
std::optional<uint32_t> ReadHexadecimal(const std::string& text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// The longest field a Motorola signal may have from its most significant bit `start` on: down
// to bit 0 of that byte, then through every following byte.
uint32_t LongestMotorolaLength(uint32_t start) { return start % 8 + 1 + 8 * (7 - start / 8); }

void Refuse(const Translate& translate, const char* text, CANSignalCheck& check) {
  check.messages.push_back(Translated(translate, text));
  check.valid = false;
}

constexpr const char* k29BitRefusal = "CAN id should be no greater than 0x1FFFFFFF for 29-bit messages";
constexpr const char* k11BitRefusal =
    "CAN id should be no greater than 0x7FF for 11-bit messages.  Change to 29-bit message for extended CAN "
    "identifiers.";
constexpr const char* kStartBitRefusal = "Start bit must be between bit 0 and 63";
constexpr const char* kLengthRefusal = "Length must be between 1 and 64 bits";

// A text that is no number is refused with the message of its range, so that OK never fails
// without telling why.
void CheckIdentifier(const CANSignalPageValues& values, const Translate& translate, CANSignalCheck& check) {
  const char* refusal = values.extended ? k29BitRefusal : k11BitRefusal;
  const std::optional<uint32_t> value = ReadHexadecimal(values.identifier);
  if (!value) {
    Refuse(translate, refusal, check);
    return;
  }
  if (*value > (values.extended ? kLargest29BitIdentifier : kLargest11BitIdentifier)) Refuse(translate, refusal, check);
  check.id = values.extended ? (*value | kCANExtendedIdentifier) : *value;
}

void CheckGeometry(const CANSignalPageValues& values, const Translate& translate, CANSignalCheck& check) {
  uint32_t start = 0;
  if (!ReadUnsigned(values.start_bit, start) || start > 63) Refuse(translate, kStartBitRefusal, check);
  uint32_t length = 0;
  if (!ReadUnsigned(values.length, length)) {
    Refuse(translate, kLengthRefusal, check);
    return;
  }
  if (check.valid) {
    const bool outside = values.motorola ? length > LongestMotorolaLength(start) : start + length > 64;
    if (outside) Refuse(translate, "Message must be within 64 bits", check);
  }
  if (length == 0 || length > 64) Refuse(translate, kLengthRefusal, check);
  check.start_bit = start;
  check.length = length;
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

std::string CANScalingText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

MultiplexEntries MultiplexEntriesOf(int32_t multiplex_value) {
  MultiplexEntries entries;
  entries.items.push_back("Normal");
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
  const std::optional<double> s = kordal::util::ParseNumber(slope), o = kordal::util::ParseNumber(offset),
                              n = kordal::util::ParseNumber(length);
  if (!s || !o || !n) return "Min: ? Max: ? Res: ?";
  // In double precision from the texts as typed: the stored single-precision factor would
  // round the offset's last shown digit and turn a large slope into infinity.
  const double steps = std::pow(2.0, *n) - 1;
  const double minimum = type_selection == 1 ? *o : *o - *s * std::pow(2.0, *n - 1);
  const double maximum = type_selection == 1 ? *s * steps + *o : *s * (std::pow(2.0, *n - 1) - 1) + *o;
  return Printed(kFormat, minimum, maximum, (maximum - minimum) / steps);
}

CANSignalCheck CheckCANSignal(const CANSignalPageValues& values, uint32_t segments, const Translate& translate) {
  CANSignalCheck check;
  check.valid = true;
  CheckGeometry(values, translate, check);
  CheckIdentifier(values, translate, check);
  if (values.segment_selection < 0 || static_cast<uint32_t>(values.segment_selection) >= segments) {
    check.messages.push_back(Translated(translate, "You must specify a valid segment"));
    check.valid = false;
  }
  check.multiplex_value = -1;
  uint32_t multiplex = 0;
  if (values.multiplex_selection != 0 && ReadUnsigned(values.multiplex_text, multiplex) && multiplex <= INT32_MAX)
    check.multiplex_value = static_cast<int32_t>(multiplex);
  return check;
}

void WriteCANSignal(const CANSignalPageValues& values, const CANSignalCheck& check, CANInputChannel* record) {
  if (record == nullptr || !check.valid) return;
  record->data_type = static_cast<uint32_t>(values.type_selection) + CAN_DATA_FLOAT;
  CopyAsciiField(record->name, values.channel_name);
  CopyAsciiField(record->description, values.description);
  CopyAsciiField(record->units, values.units);
  if (const std::optional<double> slope = kordal::util::ParseNumber(values.slope))
    record->factor = static_cast<float>(*slope);
  if (const std::optional<double> offset = kordal::util::ParseNumber(values.offset))
    record->offset = static_cast<float>(*offset);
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
