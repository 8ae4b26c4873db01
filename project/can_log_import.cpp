#include "project/can_log_import.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "can/dbc.h"
#include "util/log.h"

namespace kordal::project {

namespace {

// Room for 1023 characters and the terminator: a longer line comes in pieces.
constexpr int kLinePiece = 1024;
constexpr int kFieldsBeforeData = 5;
constexpr uint32_t kMaxDataBytes = 8;
constexpr uint64_t kNamedLines = 10;  // lines passed over that the warning names

}  // namespace

namespace {

// A whole token of at most `digits` hexadecimal digits.
bool HexToken(const std::string& token, std::size_t digits) {
  return !token.empty() && token.size() <= digits && token.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The line's white-space separated tokens, each as written.
std::vector<std::string> Tokens(const char* line) {
  std::istringstream stream(line);
  std::vector<std::string> tokens;
  for (std::string token; stream >> token;) tokens.push_back(token);
  return tokens;
}

}  // namespace

bool ParseCANLogLine(const char* line, CANLogFrame* frame) {
  if (line == nullptr || frame == nullptr) return false;
  unsigned number = 0;
  float stamp = 0;
  char direction[3] = {};
  uint8_t* d = frame->data;
  for (uint8_t& byte : frame->data) byte = 0;
  const int fields = std::sscanf(line, "%6u %f %2s %8X %u %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx", &number,
                                 &stamp, direction, &frame->identifier, &frame->length, &d[0], &d[1], &d[2], &d[3],
                                 &d[4], &d[5], &d[6], &d[7]);
  if (fields <= 4 || frame->length > kMaxDataBytes) return false;
  if (static_cast<uint32_t>(fields) != frame->length + kFieldsBeforeData) return false;
  // The bytes are read by position: each must be a whole token of one or two digits, and none
  // may follow them, or a byte of three digits would give two bytes and move the rest.
  const std::vector<std::string> tokens = Tokens(line);
  if (tokens.size() != frame->length + kFieldsBeforeData || !HexToken(tokens[3], 8)) return false;
  for (uint32_t k = 0; k < frame->length; ++k)
    if (!HexToken(tokens[kFieldsBeforeData + k], 2)) return false;
  return true;
}

std::string CANLogFrameText(const CANLogFrame& frame) {
  char text[64];
  std::snprintf(text, sizeof text, "%08X: %02X %02X %02X %02X %02X %02X %02X %02X %02X", frame.identifier,
                frame.length, frame.data[0], frame.data[1], frame.data[2], frame.data[3], frame.data[4],
                frame.data[5], frame.data[6], frame.data[7]);
  return text;
}

void LoadCANLog(const std::string& log_path, const std::string& database_path) {
  DBC database;
  if (!database.Open(database_path)) return;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(log_path.c_str(), "r"), &std::fclose);
  if (!log) return;
  char line[kLinePiece];
  uint64_t number = 1, passed_over = 0;
  std::string where;  // the first lines passed over
  for (; std::fgets(line, sizeof line, log.get()) != nullptr; number += std::strchr(line, '\n') != nullptr ? 1 : 0) {
    CANLogFrame frame;
    if (!ParseCANLogLine(line, &frame)) {
      if (Tokens(line).empty()) continue;  // a blank line holds no frame to lose
      if (++passed_over <= kNamedLines) where += (where.empty() ? "" : ", ") + std::to_string(number);
      continue;
    }
    const DBCMessage message = database.GetMessageById(frame.identifier);
    if (message == nullptr) continue;
    kordal::log::Entry(CANLogFrameText(frame));
    database.DecodeMessage(message, frame.length, frame.data);
  }
  if (passed_over > 0)
    logtext(LOG_WARNING, "CAN log '" + log_path + "': " + std::to_string(passed_over) +
                             " lines are no frame of the layout and are passed over (line " + where +
                             (passed_over > kNamedLines ? ", ..." : "") + ")\n");
}

}  // namespace kordal::project
