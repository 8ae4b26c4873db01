#pragma once
// The CAN signal page of the Edit DAQ Channel dialog (modes 9 and 10) without its window: the
// value types and byte orders it offers, the identifier and message-label texts, the range
// read-out, the multiplex entries, the OK checks in their order and the write-back into the
// CANInputChannel. dialogs/daq_channel/can_signal_page.h is the window.
//
// The multiplexer of a chosen multiplexed database signal is kept by the page and written
// with the other values at OK, so Cancel leaves the record's multiplexer as it was.
//
// Plain data and functions; nothing here reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/can_records.h"
#include "daq/channel_records.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// The Type entries "Float", "Unsigned Word", "Signed Word", "Double": data types 2 to 5.
extern const char* const kCANValueTypes[4];
// The entry of a stored data type: data type - 2, "Unsigned Word" below 2, none above 5.
int CANValueTypeSelection(uint32_t data_type);
// The Format entries "Motorola" (byte order 1) and "Intel".
extern const char* const kCANByteOrders[2];
// The identifier-width entries "11-bit" and "29-bit".
extern const char* const kCANIdentifierWidths[2];

// Whether bit 31 marks a 29-bit identifier.
inline bool IsExtendedIdentifier(uint32_t id) { return (id & kCANExtendedIdentifier) != 0; }
// "%08X" of the low 29 bits of a 29-bit identifier, else "%03X".
std::string CANIdentifierDigits(uint32_t id);
// A message label as the database lists it: "%s [0x%08X]" (29-bit, low 29 bits) or
// "%s [0x%03X]".
std::string CANMessageLabel(const std::string& name, uint32_t id);
// The position of the entry equal to `text` in any letter case; -1 when none is.
int FindIgnoringCase(const std::vector<std::string>& entries, const std::string& text);

// Slope and Offset as the page shows them: the shortest text that reads back as the stored
// float ("0.02").
std::string CANScalingText(float value);

// The multiplex entry of a signal that is not multiplexed.
inline constexpr const char* kMultiplexNormal = "Normal";
// The multiplex entries: "Normal", and "%d" of a value of 0 or more, which is then selected.
struct MultiplexEntries {
  std::vector<std::string> items;
  int selection = 0;
};
MultiplexEntries MultiplexEntriesOf(int32_t multiplex_value);

// The range read-out for the Type entry (-1: none, giving an empty text) and the Slope,
// Offset and Length texts: "Min: %g Max: %g Res: %g", or "Min: ? Max: ? Res: ?" for a word
// type whose texts are not all numbers.
std::string CANRangeText(int type_selection, const std::string& slope, const std::string& offset,
                         const std::string& length);

// What the page holds when OK is pressed.
struct CANSignalPageValues {
  bool motorola = true;  // Format shows "Motorola"
  std::string start_bit;
  std::string length;
  bool extended = false;  // the width choice shows "29-bit"
  std::string identifier;
  int type_selection = -1;
  int segment_selection = -1;
  int multiplex_selection = 0;  // 0: "Normal"; -1: a typed value
  std::string multiplex_text;
  std::string channel_name;
  std::string description;
  std::string units;
  std::string slope;
  std::string offset;
  std::string message_entry;  // the selected Message entry; empty when none
  std::string signal_entry;   // the selected Signal entry; empty when none
  // The multiplexer of the last multiplexed database signal chosen, written at OK.
  std::optional<CANSignal> multiplexer;
};

// The page's typed number fields.
enum class CANSignalField { kNone, kIdentifier, kStartBit, kLength, kMultiplex, kSlope, kOffset };

// The checks' result: the messages to show in their order and, when every check passed, the
// values read.
struct CANSignalCheck {
  std::vector<std::string> messages;
  bool valid = false;
  CANSignalField refused = CANSignalField::kNone;  // the number field the one message names
  uint32_t id = 0;  // bit 31 set for a 29-bit identifier
  uint32_t start_bit = 0;
  uint32_t length = 0;
  int32_t multiplex_value = -1;
  float factor = 1.0f;
  float offset = 0.0f;
};
// Runs the OK checks. First the number fields in their order on the page (Message ID in
// hexadecimal up to 0x7FF, or 0x1FFFFFFF for 29 bits; Start Bit 0 to 63; Length 1 to 64; a
// typed multiplex value 0 or more; Slope and Offset what a float holds), through the one
// reading of typed numbers: the first that does not read is the one message, naming its field
// and text, and `refused` names the field. Then, each in its own message, a signal reaching
// past the 64 bits of the message and a segment outside the configuration's `segments`.
CANSignalCheck CheckCANSignal(const CANSignalPageValues& values, uint32_t segments, const Translate& translate);

// Writes passing values into the record (texts as ASCII, "_" for other characters; the numbers
// as the check read them). The
// signal's source and run-time fields become those of a new channel's signal.
void WriteCANSignal(const CANSignalPageValues& values, const CANSignalCheck& check, CANInputChannel* record);

// The source and run-time fields of a CAN input channel's signal: no source, value form 3,
// no statistic, source data type 1, no last value and no link.
void ResetCANSignalSource(CANSignal& signal);

}  // namespace kordal::dialogs
