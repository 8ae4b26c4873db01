#pragma once
// The AK client of a remote acquisition unit: another instance of the program whose AK server
// (comms/ak_server.h) runs the acquisition while this one mirrors it. Each operation is a fixed
// sequence of AK commands (comms/ak_frames.h) and binary blocks (comms/remote_blocks.h) on one
// TCP connection. Every operation takes an optional open connection: given one, it uses it and
// leaves it open; given none, it opens its own and closes it before it returns.
//
// The unit is a peer over the network, so nothing it sends is trusted and none of it can hold
// the thread (the bounds of comms/ak_guards.h, as the unit's own server keeps them): a reply
// counts only when its first byte comes within the reply time-out and the whole frame within
// kAKFrameDeadlineMs of it; a command frame must leave within kAKFrameDeadlineMs; a block (the
// hardware block, the configuration either way) must move at kAKBlockFloorBytesPerSecond after
// kAKBlockGraceMs, or the connection is closed, because what the unit sends next cannot be
// told from the rest of the block. A cancellation ends any wait within kAKStopCheckMs. Blocks
// are read whole and bounded before anything of them is applied, and a downloaded
// configuration reaches the record and the remote configuration file only through
// AcceptRemoteConfig. No network wait runs under the
// DAQStructure's mutexes: what goes out is built under them, what comes in is applied under
// them once it is complete. Failures are logged at LOG_NOTICE and end the operation; the
// results are the only report. Runs on the remote-unit thread (one caller per connection).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "comms/ak_frames.h"

struct DAQStructure;

namespace kordal::comms {

class StreamSocket;
class TcpSocket;

struct RemoteEndpoint {
  std::string host = "127.0.0.1";
  uint16_t port = 22221;
};

inline constexpr uint32_t kRemoteTimeoutMs = 10000;
// A refused connection is tried again after this pause until the connection time-out passed.
inline constexpr uint32_t kRemoteConnectRetryMs = 250;
// The DAQSubState a reply that does not read sets ("Remote Comms Error" in the status bar).
inline constexpr uint32_t kRemoteCommsError = 21;

// What the operations need of the program.
struct RemoteLink {
  // The unit's address, read at each connection; empty: 127.0.0.1:22221.
  std::function<RemoteEndpoint()> endpoint;
  // The remote configuration file ("remote.daq" in the program's folder).
  std::string remote_path;
  // True once the thread is asked to end: a connection wait, a reply and a block stop early
  // (the operation then fails). Empty: never.
  std::function<bool()> cancelled;
  // Test seams: the time-outs (10 s each in the program), the clock of the connection wait, the
  // reply's bounds and the blocks' floor, and the pause between two connection tries; empty
  // clock and sleep use the steady clock and a real sleep.
  uint32_t connect_timeout_ms = kRemoteTimeoutMs;
  uint32_t reply_timeout_ms = kRemoteTimeoutMs;
  uint32_t block_timeout_ms = kRemoteTimeoutMs;
  MillisecondClock clock;
  std::function<void(uint32_t ms)> sleep;
};

// Connects to the unit within the connection time-out (refused tries are repeated every
// kRemoteConnectRetryMs); null, logged, when none was made or the wait was cancelled.
std::unique_ptr<TcpSocket> Remote_AK_Connect(const RemoteLink& link);

// Sends the bare command and reads its reply: `command` then holds the reply's code and
// `reply` the rest (status field first). True when a reply came within the bounds above; a
// refusal and "????" count as replies. False, logged (a cancellation without a message), with
// `reply` empty, otherwise; a frame overdue either way closes the connection.
bool Remote_AK_SendCommand(StreamSocket* connection, std::string* command, std::string* reply,
                           const RemoteLink& link);

// Sends the current configuration after AVER, SREM and XCFG, saved in the .daq version the
// unit's release reads; an empty block when the save fails. Only for the remote unit's vendor.
void Remote_UploadConfig(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link);

// Replaces the NI devices of the device list (removed first, whatever follows) and, unless the
// unit lists none, the CAN hardware list with the unit's (after AVER and XHDW); the unit's
// devices carry the remote flag. A refused, incomplete or too slow block changes nothing more.
void Remote_GetInfo(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link);

// Loads the unit's configuration (after AVER and XGET) through AcceptRemoteConfig: an empty,
// refused, incomplete or too slow block changes neither the record nor the remote
// configuration file.
void Remote_GetDAQConfig(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link);

// SREM and then SMON, STBY, SMES or SSTP; true when both were answered.
bool Remote_StartDAQ(StreamSocket* connection, const RemoteLink& link);
bool Remote_StopDAQ(StreamSocket* connection, const RemoteLink& link);
bool Remote_StartRecording(StreamSocket* connection, const RemoteLink& link);
bool Remote_StopRecording(StreamSocket* connection, const RemoteLink& link);

// AXST: the status fields stored as ApplyExtendedStatus says. False when no connection could
// be made (the remote state then 0) or no reply came (nothing changes); true otherwise.
bool Remote_GetExtendedStatus(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link);

// The AXST reply's fields, split at single blanks: status (not 0 or not a number: DAQSubState
// kRemoteCommsError, nothing else read), DAQSubState, resync count, stop count, activity
// count, recorded cycles, engine speed (a decimal fraction), marks per revolution, missing
// marks, wheel-pattern flag (1 or more), display cycle, acquired cycles, DAQ errors, remote
// state. A field that does not read keeps its value and sets kRemoteCommsError; the rest are
// still stored.
void ApplyExtendedStatus(DAQStructure* daq, const std::string& reply);

// The .daq version for a unit whose AVER value is `version` ("major.minor.revision.build");
// one that does not read as four whole numbers counts as this program's release.
uint32_t ConfigVersionForUnit(const std::string& version);

}  // namespace kordal::comms
