// The AK command server's request and reply (see comms/ak_server.h).
#include "comms/ak_server.h"

#include <cstring>
#include <mutex>

#include "comms/ak_commands.h"
#include "comms/ak_frames.h"
#include "comms/ak_guards.h"
#include "comms/remote_blocks.h"
#include "comms/socket.h"
#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "util/log.h"

namespace kordal::comms {

namespace {

constexpr uint32_t kStatusWrap = 10;

bool SocketUsable(StreamSocket* socket) {
  if (!socket->IsValid()) {
    logmessage(LOG_NOTICE, "ak_process: sock not OK");
    return false;
  }
  if (!socket->IsConnected()) {
    logmessage(LOG_NOTICE, "ak_process: sock disconnected");
    return false;
  }
  return true;
}

// A refusal is stored as the last error and counted in the status, which wraps from 9 to 1;
// the Tornado dialect's unknown-command reply is counted without an error code.
void CountRefusal(DAQStructure* daq, const AKOutcome& outcome) {
  if (outcome.error > 0) daq->ak_last_error = uint32_t(outcome.error);
  if (outcome.error > 0 || outcome.unknown_form) ++daq->ak_error_status;
  if (daq->ak_error_status.load() >= kStatusWrap) daq->ak_error_status = 1;
}

void WriteReply(DAQStructure* daq, StreamSocket* socket, const std::string& code, const AKOutcome& outcome) {
  const int32_t value = outcome.unknown_form ? -1 : outcome.error;
  ak_write(socket, outcome.reply_code.empty() ? code : outcome.reply_code, value, daq->ak_error_status.load(),
           outcome.text);
}

// The binary blocks that follow the replies of the remote-unit commands.
void FollowUp(DAQStructure* daq, StreamSocket* socket, const std::string& code, const AKServerContext& context) {
  if (code == "XHDW") {
    ak_hardware_response(socket, daq);
  } else if (code == "XGET") {
    ak_get_config_response(socket, daq, context.settings.remote_path);
  } else if (code == "XCFG" && daq->ak_control.load() == 1) {
    ak_config_response(socket, daq, context.settings.config_path);
  }
}

MillisecondClock ClockOf(const AKServerContext& context) {
  return context.clock ? context.clock : MillisecondClock(SteadyMilliseconds);
}

bool Stopping(const AKServerContext& context) { return context.stopping && context.stopping(); }

// The reply and the blocks after it, each under its guard; false when a guard gave up.
bool Answer(DAQStructure* daq, StreamSocket* socket, const std::string& code, const AKOutcome& outcome,
            const AKServerContext& context) {
  socket->SetTransferGuard(AKFrameGuard(ClockOf(context), context.stopping));
  WriteReply(daq, socket, code, outcome);
  bool kept_up = !socket->GaveUp();
  if (kept_up) {
    socket->SetTransferGuard(AKBlockGuard(ClockOf(context), context.stopping));
    FollowUp(daq, socket, code, context);
    kept_up = !socket->GaveUp();
  }
  socket->SetTransferGuard({});
  return kept_up;
}

}  // namespace

bool ak_process(DAQStructure* daq, StreamSocket* socket, const AKServerContext& context) {
  if (socket == nullptr || daq == nullptr || !SocketUsable(socket)) return false;
  std::string code, rest;
  if (!ak_read(socket, &code, &rest, kAKRequestTimeoutMs, ClockOf(context), {kAKFrameDeadlineMs, context.stopping}))
    return false;
  logmessage(LOG_NOTICE, "AK Command '%s' received", code.c_str());
  if (context.request_read) context.request_read();
  const AKOutcome outcome = CarryOutAKCommand(AKRequest{daq, code, rest, context});
  CountRefusal(daq, outcome);
  if (!Answer(daq, socket, code, outcome, context)) {
    // Part of a frame or block is stuck in the stream: the peer cannot be understood again.
    if (!Stopping(context))
      kordal::daq::LogEntry("AK client too slow for the answer to %s: connection closed", code.c_str());
    socket->Close();
  }
  return true;
}

void SetAKRemoteControl(DAQStructure* daq, bool on) {
  if (daq == nullptr) return;
  daq->ak_control = on ? 1 : 0;
  daq->ak_remote_mode = on ? 1 : 0;
}

void SetAKPeer(DAQStructure* daq, const std::string& address, uint32_t port) {
  if (daq == nullptr) return;
  {
    std::lock_guard lock(daq->config_mutex);
    std::memset(daq->ak_peer_address, 0, sizeof daq->ak_peer_address);
    std::memcpy(daq->ak_peer_address, address.data(), std::min(address.size(), sizeof daq->ak_peer_address - 1));
  }
  daq->ak_peer_port = port;
}

std::string AKPeerAddress(DAQStructure* daq) {
  if (daq == nullptr) return "";
  std::lock_guard lock(daq->config_mutex);
  return std::string(daq->ak_peer_address, strnlen(daq->ak_peer_address, sizeof daq->ak_peer_address));
}

}  // namespace kordal::comms
