// AK frame reader and writers (see comms/ak_frames.h).
#include "comms/ak_frames.h"

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "comms/socket.h"
#include "util/log.h"

namespace kordal::comms {

namespace {

// Every character that is not 7-bit ASCII becomes one "_" (a UTF-8 sequence is one character),
// and so do STX and ETX, which would end the frame early or start another in the peer's reader.
std::string ToFrameText(const std::string& text, std::size_t max_chars) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < max_chars; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else {
      out += (c == kAKStart || c == kAKEnd) ? '_' : char(c);
    }
  }
  return out;
}

// Turns the "__..." text of a frame into the frame: STX over the first "_", ETX after the text.
std::string Framed(const char* text) {
  std::string frame(text);
  frame[0] = char(kAKStart);
  frame += char(kAKEnd);
  return frame;
}

// Collects one frame's bytes before its ETX; the reasons a read ends.
enum class FrameEnd { kEtx, kFailed, kOverdue, kStopped };

// The wait for the next byte: up to the nearer of the two deadlines, in steps that let a stop
// request through.
uint64_t NextWait(uint64_t now, uint64_t deadline, uint64_t frame_deadline, const AKFrameLimits& limits) {
  uint64_t wait = std::min(deadline, frame_deadline) - now;
  if (limits.stopping) wait = std::min<uint64_t>(wait, kAKStopCheckMs);
  return wait;
}

FrameEnd CollectFrame(StreamSocket* socket, uint32_t timeout_ms, const MillisecondClock& clock,
                      const AKFrameLimits& limits, std::string* stored) {
  constexpr uint64_t kNoDeadline = std::numeric_limits<uint64_t>::max();
  uint64_t deadline = clock() + timeout_ms, frame_deadline = kNoDeadline;
  for (;;) {
    if (limits.stopping && limits.stopping()) return FrameEnd::kStopped;
    const uint64_t now = clock();
    if (now >= frame_deadline) {
      logmessage(LOG_NOTICE, "ak_read: frame not complete within %u ms having received %u bytes",
                 unsigned(limits.frame_ms), unsigned(stored->size()));
      return FrameEnd::kOverdue;
    }
    if (now >= deadline) {
      logmessage(LOG_NOTICE, "ak_read: Timed out waiting for response having received %u bytes",
                 unsigned(stored->size()));
      return FrameEnd::kFailed;
    }
    uint8_t byte = 0;
    const ByteWait got = socket->ReadByte(&byte, uint32_t(NextWait(now, deadline, frame_deadline, limits)));
    if (got == ByteWait::kClosed) {
      logmessage(LOG_NOTICE, "ak_read: Socket disconnected during read");
      return FrameEnd::kFailed;
    }
    if (got == ByteWait::kNothing) continue;
    if (byte == kAKStart && !stored->empty()) {
      socket->PushBack(byte);
      logmessage(LOG_NOTICE, "ak_read: Received 0x02 within message");
      return FrameEnd::kFailed;
    }
    if (byte == kAKEnd) return FrameEnd::kEtx;
    // The whole frame is timed from its first byte: a peer that trickles cannot stretch it.
    if (stored->empty() && limits.frame_ms > 0) frame_deadline = clock() + limits.frame_ms;
    *stored += char(byte);
    if (stored->size() >= kAKFrameBytes) {
      logmessage(LOG_NOTICE, "ak_read: Received %u byte response", unsigned(kAKFrameBytes));
      return FrameEnd::kFailed;
    }
    deadline = clock() + timeout_ms;
  }
}

bool SocketReady(StreamSocket* socket) {
  if (!socket->IsValid()) {
    logmessage(LOG_NOTICE, "ak_read: Socket not OK");
    return false;
  }
  if (!socket->IsConnected()) {
    logmessage(LOG_NOTICE, "ak_read: Socket disconnected");
    return false;
  }
  // An earlier read that timed out left a silent peer, not a broken stream.
  if (socket->Error() != 0 && socket->Error() != ETIMEDOUT) {
    logmessage(LOG_NOTICE, "ak_read: Socket error %d", socket->Error());
    return false;
  }
  return true;
}

// Writes a whole frame; the two texts are the writer's messages for a failed and a short write.
bool WriteFrame(StreamSocket* socket, const std::string& frame, const char* error_text, const char* short_text) {
  const std::size_t written = socket->WriteFully(frame.data(), frame.size());
  if (socket->Error() != 0 && written < frame.size()) {
    logmessage(LOG_NOTICE, error_text, socket->Error());
    return false;
  }
  if (written < frame.size()) {
    logmessage(LOG_NOTICE, short_text, int(frame.size()));
    return false;
  }
  return true;
}

}  // namespace

uint64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool ak_read(StreamSocket* socket, std::string* code, std::string* rest, uint32_t timeout_ms,
             const MillisecondClock& clock, const AKFrameLimits& limits) {
  if (socket == nullptr || code == nullptr || rest == nullptr || !SocketReady(socket)) return false;
  std::string stored;
  // A zero time-out would make every wait a poll that returns at once.
  const FrameEnd end = CollectFrame(socket, timeout_ms > 0 ? timeout_ms : 1, clock, limits, &stored);
  if (end == FrameEnd::kStopped) return false;
  if (end == FrameEnd::kOverdue) socket->Close();
  if (end != FrameEnd::kEtx) {
    logmessage(LOG_NOTICE, "%s: AK reponse over %u bytes or timed out", code->c_str(), unsigned(kAKFrameBytes));
    return false;
  }
  // STX and filler are skipped unchecked; a zero byte ends the text.
  std::string text = stored.size() > 2 ? stored.substr(2) : std::string();
  text.resize(std::strlen(text.c_str()));
  const std::size_t blank = text.find(' ');
  *code = text.substr(0, blank);
  *rest = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  return code->size() == 4;
}

bool ak_write(StreamSocket* socket, const std::string& code, int32_t value, uint32_t status, const std::string& text) {
  if (socket == nullptr || !socket->IsValid()) return false;
  const std::string ascii_code = ToFrameText(code, 4);
  const std::string ascii_text = ToFrameText(text, kAKReplyTextChars);
  char buffer[kAKFrameBytes];  // at most 99 characters before the ETX
  if (value == -1) {
    std::snprintf(buffer, sizeof buffer, "__???? %u", status);
  } else if (value > 0) {
    std::snprintf(buffer, sizeof buffer, "__%s %u %d", ascii_code.c_str(), status, value);
  } else if (ascii_text.empty()) {
    std::snprintf(buffer, sizeof buffer, "__%s %u", ascii_code.c_str(), status);
  } else {
    std::snprintf(buffer, sizeof buffer, "__%s %u %s", ascii_code.c_str(), status, ascii_text.c_str());
  }
  return WriteFrame(socket, Framed(buffer), "ak_write: wxSocket error %d", "ak_write: Failed to write %d bytes");
}

bool ak_send(StreamSocket* socket, const std::string& command) {
  if (socket == nullptr || !socket->IsValid() || command.empty()) return false;
  char buffer[kAKFrameBytes];
  std::snprintf(buffer, sizeof buffer, "__%s", ToFrameText(command, kAKFrameBytes).c_str());
  return WriteFrame(socket, Framed(buffer), "ak_send: wxSocket error %d", "ak_send : Failed to write %d bytes");
}

}  // namespace kordal::comms
