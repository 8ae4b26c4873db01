#pragma once
// The AK command server: reads one request frame of the test bed's automation system from a
// connected client and answers it (comms/ak_frames.h), in the dialect the DAQStructure's AK
// protocol chooses (3 d2t, 4 Tornado, any other the base dialect).
//
// Run-state changes go to the main window as run requests (daq/run_requests.h): they are
// answered as soon as they are posted, and a request that cannot be posted (no main window) is
// refused with 2, never answered as done. The single-word fields of the DAQStructure are read
// and written without a lock; the recording file path, the recording comment and the
// low-speed log remark change hands under the record's `config_mutex`, and the binary blocks
// that follow XHDW, XGET and XCFG move outside it (comms/remote_blocks.h).
//
// Outside input is checked: ESPD takes a plain base name only (no separator, ".", ".." or
// control character) inside the current recording folder; ECMD and ESPS drop control
// characters.
//
// A peer cannot hold the server: a request frame must be whole within kAKFrameDeadlineMs of
// its first byte, the reply must leave within as long, and the binary blocks must move at
// kAKBlockFloorBytesPerSecond after a grace of kAKBlockGraceMs (comms/ak_guards.h); a peer that falls behind is
// dropped (the stream closed, logged). A stop request ends any of these within
// kAKStopCheckMs or kGuardSliceMs.
//
// Runs on the AK server thread, the only user of the socket. Messages at LOG_NOTICE.
#include <cstdint>
#include <functional>
#include <string>

#include "comms/ak_frames.h"
#include "comms/ak_guards.h"
#include "comms/ak_server_settings.h"

struct DAQStructure;

namespace kordal::comms {

class StreamSocket;

inline constexpr uint32_t kAKRequestTimeoutMs = 1000;
inline constexpr uint32_t kAKRecordingWaitMs = 5000;
inline constexpr uint32_t kAKRecordingWaitStepMs = 100;

struct AKServerContext {
  AKServerSettings settings;
  // Sleeps while SMES and SMEC wait for the run; test seam: empty sleeps for real.
  std::function<void(uint32_t ms)> sleep;
  // True when the server thread is asked to end: SMES and SMEC then stop waiting (refused with
  // 2), and a read or write under way ends.
  std::function<bool()> stopping;
  // The deadlines' clock; test seam: empty is the program's clock.
  MillisecondClock clock;
  // Called once a request has been read, before it is carried out and answered: the time
  // of the request is the time it came, not the end of its answer.
  std::function<void()> request_read;
};

// Reads one request within kAKRequestTimeoutMs of silence and answers it; true when a request
// came. Nothing without a socket or record; "ak_process: sock not OK" or "ak_process: sock
// disconnected" for a socket that is not valid or not connected; no reply for a frame that
// cannot be read. A peer that breaks the deadlines above finds its stream closed.
bool ak_process(DAQStructure* daq, StreamSocket* socket, const AKServerContext& context);

// Sets or clears the test bed's remote control (the status bar's and the headless start's words).
void SetAKRemoteControl(DAQStructure* daq, bool on);

// The connected client's address, written and read under `config_mutex`; "" for none.
void SetAKPeer(DAQStructure* daq, const std::string& address, uint32_t port);
std::string AKPeerAddress(DAQStructure* daq);

}  // namespace kordal::comms
