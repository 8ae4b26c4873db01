#pragma once
// Read access to one CAN database in Vector's DBC format, through our DBC reader
// (can/dbc_reader.h): its messages listed under labels of name and identifier, messages and
// signals found, a CANSignal record filled from a database signal (Motorola start bits turned
// into the convention of can/can_signal_codec.h) and a received frame decoded into logged
// values. The DAQ channel editor and the CAN log import use it; the CAN input thread decodes
// with the records stored in its channels instead.
//
// Message and signal handles point into the open database: they stay valid until the next
// Open or Close of the same object. Failures show only in the results (a closed object,
// empty lists, null handles, identifier 0); a signal attribute that cannot be read takes its
// default. An object belongs to one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "can/dbc_reader.h"
#include "daq/can_records.h"

using DBCMessage = const kordal::can::DbcMessage*;
using DBCSignal = const kordal::can::DbcSignal*;

class DBC {
 public:
  // Open on an empty database named "Database", with no file name.
  DBC();
  // Opens the file as Open does.
  explicit DBC(const std::string& path);

  // Closes the open database, then loads the file at `path` (used as given). On success the
  // object is open with `path` as its file name; otherwise it stays closed with an empty
  // name. Returns whether it is open.
  bool Open(const std::string& path);
  // Closes the database and empties the file name; nothing when closed.
  void Close();
  bool IsOpen() const { return database_ != nullptr; }
  // The path of the last successful Open; empty otherwise.
  const std::string& GetFileName() const { return file_name_; }

  // Every message's label ("Speed [0x1A0]", "Status [0x18FF0012]"), in file order; empty
  // when closed.
  std::vector<std::string> GetMessageList() const;
  // The first message whose label equals `label` exactly, letter case included; null when
  // closed, for an empty label or when none matches.
  DBCMessage FindMessage(const std::string& label) const;
  // The message of that identifier (bit 31 set for a 29-bit one); null when closed or none.
  DBCMessage GetMessageById(uint32_t identifier) const;
  // The message's identifier, bit 31 set for a 29-bit one; 0 when closed or for null.
  uint32_t GetMessageId(DBCMessage message) const;
  // The names of the message's signals in file order; empty when closed or for null.
  std::vector<std::string> GetSignalNames(DBCMessage message) const;
  // The last of the message's signals named exactly `name`; null when closed, for a null
  // message, an empty name or when none matches.
  DBCSignal FindSignal(DBCMessage message, const std::string& name) const;
  // Fills `record` from the database signal: name, comment, unit, scaling (1 and 0 when
  // unread), start bit and length (0 and 0 when unread), data type and byte order (kept when
  // unread), multiplex value (-1 when unread); the source fields take their database
  // defaults. False only when closed or for a null argument.
  bool GetSignalInfo(DBCSignal signal, CANSignal* record) const;
  // Fills `record` from the message's multiplexer signal; false when closed, for a null
  // argument or when the message has none.
  bool GetMultiplexer(DBCMessage message, CANSignal* record) const;
  // Logs "name: value" (LOG_NOTICE, "DBC::DecodeMessage: " in front) for each of the
  // message's signals in the frame's eight bytes. False when closed, for a null message or
  // data or a length of 0.
  bool DecodeMessage(DBCMessage message, uint32_t length, const uint8_t* data) const;

 private:
  std::unique_ptr<const kordal::can::DbcDatabase> database_;
  std::string file_name_;
};

namespace kordal::can {

// A message's label: "%s [0x%08X]" with the low 29 bits of a 29-bit identifier, otherwise
// "%s [0x%03X]"; the name as a 100-character buffer would hold it.
std::string DBCMessageLabel(const DbcMessage& message);

// The start bit of a Motorola field whose least significant bit a database reports at
// `low_bit`: M(M(low_bit) - length + 1), M mirroring a position within its byte. A report
// that would put the field before position 0 is kept as it is.
uint32_t MotorolaStartBit(uint32_t low_bit, uint32_t length);

// Our reader's version for the about box: the program's major, minor and build numbers;
// always 0 (success).
int DBCReaderVersion(int* major, int* minor, int* build);

}  // namespace kordal::can
