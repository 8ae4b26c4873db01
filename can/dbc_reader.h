#pragma once
// Our reader of CAN databases in Vector's DBC format: the messages (BO_) with their signals
// (SG_), the signal comments (CM_ SG_) and the signals' float and double value types
// (SIG_VALTYPE_). Every other statement is skipped. The DBC class (can/dbc.h) gives the
// program its access through this record.
//
// A signal reports what a CAN database library reports: its start bit is the position of
// its least significant bit (bit k of the frame meaning bit k mod 8 of byte k div 8), for a
// Motorola signal too, whose file gives its most significant bit. An attribute of a signal
// line that cannot be read is left absent (the scaling, the bit geometry with byte order and
// sign, the multiplexer indicator; a start bit or length above 4095), so that the caller
// takes its default; a message or a signal without a readable name, a signal before any
// message, or a text that holds no DBC statement at all does not load. Numbers are read in
// the "C" locale; names and texts keep their 8-bit bytes. Plain functions on their
// arguments, for any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kordal::can {

// A signal's mode that is not a multiplex value: present in every frame, or the multiplexer
// signal itself.
inline constexpr int kDbcModeIndependent = -1;
inline constexpr int kDbcModeMultiplexer = -2;

// Representation types as a database library numbers them.
enum DbcRepresentation : int {
  DBC_REPRESENTATION_INVALID = 0,
  DBC_REPRESENTATION_SIGNED = 1,
  DBC_REPRESENTATION_UNSIGNED = 2,
  DBC_REPRESENTATION_FLOAT = 3,
  DBC_REPRESENTATION_DOUBLE = 4,
};

// Encodings: 1 Motorola, anything else Intel.
inline constexpr int kDbcEncodingIntel = 0;
inline constexpr int kDbcEncodingMotorola = 1;

struct DbcScaling {
  double factor = 1;
  double offset = 0;
};

struct DbcSize {
  int start_bit = 0;  // the least significant bit's position
  int length = 0;
};

struct DbcSignal {
  std::string name;
  std::string unit;
  std::string comment;
  std::optional<DbcScaling> scaling;
  std::optional<DbcSize> size;
  std::optional<int> representation;  // DbcRepresentation
  std::optional<int> encoding;
  std::optional<int> mode;   // a multiplex value (0 or more), kDbcModeIndependent or kDbcModeMultiplexer
  bool multiplexer = false;  // the message's multiplexer signal
};

struct DbcMessage {
  std::string name;
  uint32_t identifier = 0;  // bit 31 set: a 29-bit identifier in bits 0 to 28
  uint32_t length = 0;      // data bytes
  std::vector<DbcSignal> signals;
};

struct DbcDatabase {
  std::string name;
  std::vector<DbcMessage> messages;
};

// The database in `text`; nothing when the text does not load (rules above).
std::optional<DbcDatabase> ParseDbc(std::string_view text);
// The database of the file at `path`, used as given; nothing when the file cannot be read or
// does not load.
std::optional<DbcDatabase> ReadDbcFile(const std::string& path);

}  // namespace kordal::can
