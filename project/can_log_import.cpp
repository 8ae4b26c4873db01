#include "project/can_log_import.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "can/dbc.h"
#include "util/log.h"
#include "util/text_numbers.h"

namespace kordal::project {

namespace {

// Room for 1023 characters and the terminator: a longer line comes in pieces.
constexpr int kLinePiece = 1024;
constexpr std::size_t kFieldsBeforeData = 5;
constexpr uint32_t kMaxDataBytes = 8;
constexpr uint64_t kNamedLines = 10;  // lines passed over that the warning names

// The line's white-space separated tokens, each as written.
std::vector<std::string> Tokens(const char* line) {
  std::istringstream stream(line);
  std::vector<std::string> tokens;
  for (std::string token; stream >> token;) tokens.push_back(token);
  return tokens;
}

// A whole token of at most `digits` digits, as the number it is.
template <typename T>
std::optional<T> Field(const std::string& token, std::size_t digits, int base) {
  if (token.size() > digits) return std::nullopt;
  return util::WholeTokenNumber<T>(token, base);
}

// The fields before the data: number, stamp, direction, identifier and length, each its whole
// token, so that no field is cut, wrapped or moved into the next.
bool ReadFieldsBeforeData(const std::vector<std::string>& tokens, CANLogFrame* frame) {
  const std::optional<uint32_t> identifier = Field<uint32_t>(tokens[3], 8, 16);
  const std::optional<uint32_t> length = util::WholeTokenNumber<uint32_t>(tokens[4]);
  if (!Field<uint32_t>(tokens[0], 6, 10) || !util::DecimalTokenNumber<float>(tokens[1]) || tokens[2].size() > 2 ||
      !identifier || !length)
    return false;
  frame->identifier = *identifier;
  frame->length = *length;
  return true;
}

}  // namespace

bool ParseCANLogLine(const char* line, CANLogFrame* frame) {
  if (line == nullptr || frame == nullptr) return false;
  for (uint8_t& byte : frame->data) byte = 0;
  const std::vector<std::string> tokens = Tokens(line);
  if (tokens.size() < kFieldsBeforeData || !ReadFieldsBeforeData(tokens, frame)) return false;
  if (frame->length > kMaxDataBytes || tokens.size() != frame->length + kFieldsBeforeData) return false;
  for (uint32_t k = 0; k < frame->length; ++k) {
    const std::optional<uint8_t> byte = Field<uint8_t>(tokens[kFieldsBeforeData + k], 2, 16);
    if (!byte) return false;
    frame->data[k] = *byte;
  }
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
