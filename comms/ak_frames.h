#pragma once
// AK frames, the short ASCII frames the test bed's automation system and the program's own
// remote-unit link exchange over TCP: STX, a filler byte ("_" in every frame written here), a
// four-letter command code, blank-separated fields, ETX; at most 100 bytes with STX and ETX.
//
// One reader and two writers that both ends of an AK link share (the AK command server reads
// requests and answers them, the AK client sends commands and reads replies). They keep no
// state between calls and run on the thread that owns the socket. Failures are logged at
// LOG_NOTICE and returned; nothing is shown.
#include <cstdint>
#include <functional>
#include <string>

namespace kordal::comms {

class StreamSocket;

inline constexpr std::size_t kAKFrameBytes = 100;  // STX and ETX included
inline constexpr std::size_t kAKReplyTextChars = 90;
inline constexpr uint8_t kAKStart = 0x02, kAKEnd = 0x03;

// Milliseconds of a monotonic clock.
using MillisecondClock = std::function<uint64_t()>;
// The program's clock for the reader's time-out.
uint64_t SteadyMilliseconds();

// What bounds a read beyond the silence between two bytes (the server's, against a peer that
// trickles): the whole frame, from its first byte, within `frame_ms` (0: no bound), and a
// `stopping` that ends the read as soon as it answers true (asked at least every
// kAKStopCheckMs while the read waits).
struct AKFrameLimits {
  uint32_t frame_ms = 0;
  std::function<bool()> stopping;
};
inline constexpr uint32_t kAKStopCheckMs = 100;

// Reads one frame: the bytes after STX and filler up to the ETX (or a zero byte before it)
// split at the first blank into `code` and `rest` (rest empty without a blank). The time-out
// limits the silence between two bytes, not the whole frame: a gap of `timeout_ms` still
// passes, a longer one ends the read. True when a frame arrived whose code has exactly four
// characters. False, logged, without a socket, with one that is not connected or has failed
// (an earlier read's time-out is no failure: the peer was only silent),
// on a lost connection, a time-out, 100 bytes without ETX, or an STX inside the frame, which
// is pushed back so that the next call starts with it; the bytes already taken are lost.
// A frame whose code is not four characters is consumed and gives false without a message.
// Under `limits` a frame not complete within its bound gives false, logged, and the stream is
// closed: what the peer sends next cannot be told from the rest of that frame. A stop gives
// false without a message. `clock` is a test seam: its default is the program's clock.
bool ak_read(StreamSocket* socket, std::string* code, std::string* rest, uint32_t timeout_ms,
             const MillisecondClock& clock = SteadyMilliseconds, const AKFrameLimits& limits = {});

// Writes a reply frame: value -1 gives "???? status" (a command the server does not know);
// a value above 0 gives "code status value" (the error code of a refused command); otherwise
// "code status", or "code status text" with a text. The code keeps its first four characters
// and the text its first 90; characters outside ASCII, and STX and ETX, become "_"; the frame
// never exceeds 100 bytes. True when the whole frame was written; false, logged, otherwise
// (false without a message for no socket or one that is not valid).
bool ak_write(StreamSocket* socket, const std::string& code, int32_t value, uint32_t status, const std::string& text);

// Sends a command frame: STX, "_", the command, ETX (cut to 100 bytes). True when the whole
// frame was written; false, logged, otherwise (without a message for no socket, one that is
// not valid, or an empty command).
bool ak_send(StreamSocket* socket, const std::string& command);

}  // namespace kordal::comms
