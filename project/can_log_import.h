#pragma once
// Decoding a text log of CAN frames with a CAN database: each frame of the log whose
// identifier the database knows is written to the program's log as its raw bytes and decoded
// there signal by signal (the DBC class of can/dbc.h logs each value). Nothing is stored in a
// data source or a file.
//
// A log line holds, separated by white space: a frame number (at most 6 decimal digits), a time
// stamp, a direction (at most 2 characters), the identifier (at most 8 hexadecimal digits),
// the data length and the data bytes, each one hexadecimal token of one or two digits ("41" is
// 0x41). A line is taken only when it holds exactly the data length plus five fields, each a
// whole token of its kind read through util/text_numbers.h (a length too large for its type is
// no length, never the wrapped value; a byte of three digits is no byte); bytes a frame's
// length leaves are 0.
// Lines are read up to 1023 characters; a longer one is read in pieces, each parsed as a line.
// GUI thread; the log is read synchronously.
#include <cstdint>
#include <string>

namespace kordal::project {

struct CANLogFrame {
  uint32_t identifier = 0;
  uint32_t length = 0;
  uint8_t data[8] = {};
};

// Parses one line; false (the frame then holds whatever was read) for a line not taken.
bool ParseCANLogLine(const char* line, CANLogFrame* frame);

// The raw-frame log line: "%08X: %02X %02X ... %02X" with the identifier, the length and the
// eight data bytes.
std::string CANLogFrameText(const CANLogFrame& frame);

// Opens the database and the log and decodes every frame the database knows into the log. A
// database or log that does not open and an unknown identifier are passed over without a
// message; the lines that are not taken (blank ones aside) are named in one warning, with how
// many there were and the first ten line numbers.
void LoadCANLog(const std::string& log_path, const std::string& database_path);

}  // namespace kordal::project
