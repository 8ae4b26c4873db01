// The remote-unit thread (see comms/remote_thread.h).
#include "comms/remote_thread.h"

#include <chrono>

#include "comms/socket.h"
#include "diagram/data_source.h"
#include "util/log.h"
#include "util/timed_wait.h"
#include "util/utilities.h"

namespace kordal::comms {

namespace {

// A transfer request is taken by moving it from raised (1) to taken (2) ...
bool TakeRequest(std::atomic<uint8_t>& request) {
  // compare_exchange_strong overwrites its expected value on failure, hence the local. A request
  // at 0 or already at 2 stays as it is and the call returns false.
  uint8_t raised = 1;
  return request.compare_exchange_strong(raised, 2);
}

// ... and cleared only if nobody raised it again meanwhile (1), which keeps it for a later pass.
void FinishRequest(std::atomic<uint8_t>& request) {
  uint8_t taken = 2;
  request.compare_exchange_strong(taken, 0);
}

// Cleared before the command runs, so a press that comes while the command is under way stays
// raised for a later pass.
bool TakeCommandRequest(std::atomic<uint8_t>& request) { return request.exchange(0) != 0; }

}  // namespace

// Compares the unit's state with the window's run state and, where the unit is online, with the
// recording flag too. With remote state 3, run state 2 and recording on, the verdict is a
// disagreement; with remote state 5 the same window agrees. Every value not listed, including the
// 0 a failed poll stores, expects the window offline (4).
RemotePollVerdict JudgeRemoteState(uint32_t remote_state, int32_t run_state, bool recording) {
  switch (remote_state) {
    case 2: return {run_state != 1, kRemoteFastPollMs};
    case 3: return {run_state != 2 || recording, kRemoteFastPollMs};
    case 4: return {run_state != 3, kRemoteFastPollMs};
    case 5: return {run_state != 2 || !recording, kRemoteFastPollMs};
    default: return {run_state != 4, kRemoteSlowPollMs};
  }
}

RemoteControl::RemoteControl(DAQStructure* daq, RemoteThreadHooks hooks, RemoteLink link)
    : daq_(daq), hooks_(std::move(hooks)), link_(std::move(link)) {
  if (!link_.clock) link_.clock = SteadyMilliseconds;
}

// Defined here because the unique_ptr needs the complete TcpSocket from comms/socket.h to destroy
// it.
RemoteControl::~RemoteControl() = default;

void RemoteControl::Start() {
  // Requests left over from before the thread ran are dropped. The first connection raises the
  // hardware and configuration requests again by itself.
  for (std::atomic<uint8_t>* request :
       {&daq_->update_remote_request, &daq_->remote_hardware_request, &daq_->remote_download_config,
        &daq_->remote_config_request, &daq_->remote_upload_config, &daq_->remote_go_online_request,
        &daq_->remote_go_offline_request, &daq_->remote_start_recording_request,
        &daq_->remote_stop_recording_request})
    request->store(0);
  next_poll_ms_ = 0;
}

void RemoteControl::Close() { connection_.reset(); }

void RemoteControl::Disconnect(const char* why) {
  logmessage(LOG_NOTICE, "wxRemoteThread: %s", why);
  Close();
}

void RemoteControl::ConnectWhenNeeded() {
  if (connection_) return;
  connection_ = Remote_AK_Connect(link_);
  if (!connection_) return;
  // Both are raised together, but TakeTransfer runs one per pass: the hardware list now, the
  // configuration on the next pass.
  daq_->remote_hardware_request.store(1);
  daq_->remote_download_config.store(1);
}

void RemoteControl::TakeTransfer() {
  StreamSocket* socket = connection_.get();
  if (TakeRequest(daq_->remote_hardware_request)) {
    logmessage(LOG_NOTICE, "wxRemoteThread: remote_download_hardware triggered");
    Remote_GetInfo(daq_, socket, link_);
    FinishRequest(daq_->remote_hardware_request);
    return;
  }
  // Both flags are taken before either is tested, so one download answers both. Joining the two
  // calls with || would leave the second raised and download the same configuration again.
  const bool asked = TakeRequest(daq_->remote_download_config);
  const bool discovery = TakeRequest(daq_->remote_config_request);
  if (asked || discovery) {
    logmessage(LOG_NOTICE, "wxRemoteThread: remote_download_config triggered");
    Remote_GetDAQConfig(daq_, socket, link_);
    // Only a flag taken above is finished, since the other may belong to a request raised after it
    // was looked at.
    if (asked) FinishRequest(daq_->remote_download_config);
    if (discovery) FinishRequest(daq_->remote_config_request);
    return;
  }
  if (TakeRequest(daq_->remote_upload_config)) {
    logmessage(LOG_NOTICE, "wxRemoteThread: remote_upload_config triggered");
    Remote_UploadConfig(daq_, socket, link_);
    FinishRequest(daq_->remote_upload_config);
  }
}

bool RemoteControl::TakeCommand() {
  struct Command {
    std::atomic<uint8_t>* request;
    const char* message;
    bool (*run)(StreamSocket*, const RemoteLink&);
  };
  // The order is the priority when several are raised: one runs per pass, the others keep their
  // flags for later passes.
  const Command commands[] = {
      {&daq_->remote_go_online_request, "remote_start_daq triggered", Remote_StartDAQ},
      {&daq_->remote_go_offline_request, "remote_stop_daq triggered", Remote_StopDAQ},
      {&daq_->remote_start_recording_request, "remote_start_recording triggered", Remote_StartRecording},
      {&daq_->remote_stop_recording_request, "remote_stop_recording triggered", Remote_StopRecording},
  };
  for (const Command& command : commands) {
    if (!TakeCommandRequest(*command.request)) continue;
    logmessage(LOG_NOTICE, "wxRemoteThread: %s", command.message);
    command.run(connection_.get(), link_);
    // The clock is read after the command has run, so the unit gets the full second to change
    // state before its status is judged.
    next_poll_ms_ = link_.clock() + kRemoteSlowPollMs;
    return true;
  }
  return false;
}

void RemoteControl::Poll() {
  if (!Remote_GetExtendedStatus(daq_, connection_.get(), link_)) {
    Close();
    daq_->remote_state = 0;
  }
  // Without the hook the window counts as offline, which matches the 0 set above, so a lost unit
  // then raises no event.
  const int32_t run_state = hooks_.run_state ? hooks_.run_state() : 4;
  const RemotePollVerdict verdict =
      JudgeRemoteState(daq_->remote_state.load(), run_state, daq_->recording_active.load() != 0);
  // The event is posted again at each poll for as long as the two disagree.
  if (verdict.disagrees && hooks_.post_state_event) hooks_.post_state_event();
  next_poll_ms_ = link_.clock() + verdict.period_ms;
}

void RemoteControl::Pass() {
  // Read before the connection and the transfer, which can take seconds; a poll that falls due
  // during them waits for the next pass.
  const uint64_t now = link_.clock();
  if (daq_->vendor != VENDOR_REMOTE) {
    Close();
    return;
  }
  if (daq_->update_remote_request.load() != 0 && connection_) {
    Disconnect("update_remote triggered");
    daq_->update_remote_request.store(0);
  }
  ConnectWhenNeeded();
  TakeTransfer();
  if (!TakeCommand() && now > next_poll_ms_) Poll();
  // Comes last so that a connection which a transfer, command or poll found closed is dropped in
  // this pass and made anew in the next.
  if (connection_ && !connection_->IsConnected()) Disconnect("socket is disconnected, closing socket");
}

RemoteThread::RemoteThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Remote", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

void RemoteThread::Connect(RemoteThreadHooks hooks, RemoteLink link) {
  hooks_ = std::move(hooks);
  link_ = std::move(link);
  connected_ = true;
}

void RemoteThread::Pause(uint32_t ms) {
  std::unique_lock<std::mutex> lock(*WaitMutex());
  // The predicate ends the pause early only when the thread is asked to end; other broadcasts on
  // the shared condition let it wait on.
  kordal::util::SystemTimedWait(*WaitCondition(), lock, std::chrono::milliseconds(ms),
                                [this] { return TestDestroy(); });
}

void RemoteThread::Body() {
  if (!daq_ || !connected_ || !daq_->daq_source || !daq_->daq_source->file) {
    ResidentThread::Body();
    return;
  }
  SetThreadName(kCurrentThread, "Remote Thread");
  daq_->state_remote = THREAD_RUNNING;
  RemoteLink link = link_;
  // Set on a local copy, replacing whatever the caller's link held, so that waits inside the
  // client operations also end with this thread.
  link.cancelled = [this] { return TestDestroy(); };
  link.sleep = [this](uint32_t ms) { Pause(ms); };
  RemoteControl control(daq_, hooks_, link);
  control.Start();
  while (!TestDestroy()) {
    control.Pass();
    Pause(kRemotePassMs);
  }
  control.Close();
  daq_->state_remote = THREAD_FINISHING;
}

}  // namespace kordal::comms
