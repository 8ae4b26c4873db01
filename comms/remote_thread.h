#pragma once
// The remote-unit thread ("Remote Thread"): while the vendor is the remote unit (9) it holds
// one AK connection to the unit (comms/remote_client.h), carries out the requests the GUI
// raises in the DAQStructure, polls the unit's status and tells the main window when its run
// buttons no longer match the unit. With any other vendor it holds no connection.
//
// One pass every 10 ms (RemoteControl, which runs without a thread in tests):
// 1. another vendor: the connection is closed, nothing else;
// 2. `update_remote_request` with a connection open: it is closed (the flag stays set while
//    none is open, so the next connection made is closed again and made anew);
// 3. without a connection one is made, and a new one raises `remote_hardware_request` and
//    `remote_download_config`;
// 4. at most one transfer: the hardware (`remote_hardware_request`), else the configuration
//    download (`remote_download_config`, or the NI discovery's `remote_config_request`), else
//    the upload (`remote_upload_config`). A transfer request is taken by compare-exchange
//    (1 to 2) and cleared after its transfer the same way (2 to 0), so one raised again while
//    its transfer runs stays raised for the next pass; the raising side waits for 0;
// 5. at most one command, its flag cleared first, the next poll then a second later: start
//    (`remote_go_online_request`), stop (`remote_go_offline_request`), start recording, stop
//    recording; otherwise the status poll when it is due;
// 6. a connection the peer closed is closed.
// The poll reads AXST; a failed one closes the connection and sets `remote_state` 0. It posts
// the remote-state event while the unit's state and the window's run state and recording flag
// disagree (RemotePollVerdict), and polls every 100 ms while the unit starts, runs or stops,
// every second otherwise.
//
// The acquisition initialisation creates it with its wait objects, connects the program's
// hooks (Connect) and runs it; the main window's close ends it, and any wait on the unit (a
// connection, a reply, a block) ends early then, whatever the unit sends
// (comms/remote_client.h). Without hooks, a DAQStructure or a live data file it only waits. It
// writes `state_remote` (running, finishing).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "comms/remote_client.h"
#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::comms {

inline constexpr uint32_t kRemotePassMs = 10;
inline constexpr uint32_t kRemoteFastPollMs = 100;
inline constexpr uint32_t kRemoteSlowPollMs = 1000;

// What the thread needs of the main window.
struct RemoteThreadHooks {
  std::function<void()> post_state_event;  // posts (never sends) the remote-state event
  std::function<int32_t()> run_state;      // 1 starting, 2 online, 3 stopping, 4 offline; any thread
};

// Whether the window disagrees with the unit's `remote_state`, and the poll period it calls for.
struct RemotePollVerdict {
  bool disagrees = false;
  uint32_t period_ms = kRemoteSlowPollMs;
};
RemotePollVerdict JudgeRemoteState(uint32_t remote_state, int32_t run_state, bool recording);

// The thread's passes, without the thread.
class RemoteControl {
 public:
  RemoteControl(DAQStructure* daq, RemoteThreadHooks hooks, RemoteLink link);
  ~RemoteControl();
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

  // Clears the requests; the first pass polls.
  void Start();
  void Pass();
  // Closes the connection.
  void Close();
  bool Connected() const { return connection_ != nullptr; }

 private:
  void Disconnect(const char* why);
  void ConnectWhenNeeded();
  void TakeTransfer();
  bool TakeCommand();
  void Poll();

  DAQStructure* daq_;
  RemoteThreadHooks hooks_;
  RemoteLink link_;
  std::unique_ptr<TcpSocket> connection_;
  uint64_t next_poll_ms_ = 0;
};

class RemoteThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  RemoteThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  DAQStructure* daq() const { return daq_; }
  // The program's hooks and the unit's address and remote file (of the link's seams only the
  // clock may be set, by a test; the thread sets the cancellation and the sleep); before Run.
  void Connect(RemoteThreadHooks hooks, RemoteLink link);

 protected:
  void Body() override;

 private:
  void Pause(uint32_t ms);

  DAQStructure* daq_;
  RemoteThreadHooks hooks_;
  RemoteLink link_;
  bool connected_ = false;
};

}  // namespace kordal::comms
