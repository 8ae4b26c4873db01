#include "project/can_log_import.h"

#include <cstdio>
#include <memory>

#include "can/dbc.h"
#include "util/log.h"

namespace kordal::project {

namespace {

// Room for 1023 characters and the terminator: a longer line comes in pieces.
constexpr int kLinePiece = 1024;
constexpr int kFieldsBeforeData = 5;
constexpr uint32_t kMaxDataBytes = 8;

}  // namespace

bool ParseCANLogLine(const char* line, CANLogFrame* frame) {
  if (line == nullptr || frame == nullptr) return false;
  unsigned number = 0;
  float stamp = 0;
  char direction[3] = {};
  uint8_t* d = frame->data;
  for (uint8_t& byte : frame->data) byte = 0;
  // Each byte is a hexadecimal token of at most two digits, as CAN logs write them.
  const int fields = std::sscanf(line, "%6u %f %2s %8X %u %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx %2hhx", &number,
                                 &stamp, direction, &frame->identifier, &frame->length, &d[0], &d[1], &d[2], &d[3],
                                 &d[4], &d[5], &d[6], &d[7]);
  if (fields <= 4 || frame->length > kMaxDataBytes) return false;
  return static_cast<uint32_t>(fields) == frame->length + kFieldsBeforeData;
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
  while (std::fgets(line, sizeof line, log.get()) != nullptr) {
    CANLogFrame frame;
    if (!ParseCANLogLine(line, &frame)) continue;
    const DBCMessage message = database.GetMessageById(frame.identifier);
    if (message == nullptr) continue;
    kordal::log::Entry(CANLogFrameText(frame));
    database.DecodeMessage(message, frame.length, frame.data);
  }
}

}  // namespace kordal::project
