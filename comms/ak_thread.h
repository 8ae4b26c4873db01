#pragma once
// The AK server thread: owns the program's AK TCP server. It listens on the AK port, accepts
// one automation client at a time, hands each of its requests to the AK command server
// (comms/ak_server.h), notices when the client goes and recreates the server when the main
// window raises `ak_restart_request` (the request is cleared as it is taken).
//
// No server runs while the AK protocol is 1 (disabled) or the vendor is the remote unit (9):
// `ak_server_state` 1, and each pass waits 100 ms on the thread's condition. Otherwise the
// server binds the address of "Network/AKBindAddress" (every address by default) on the low 16
// bits of `ak_port`; state 2 while it waits, 3 while a client is connected. A client whose
// address "Network/AKAllowList" does not list (loopback only while the list is empty) is
// closed at once and logged with the setting's name. A second client waits in the backlog
// until the first has gone; a client that goes ends remote control. A client that sends no
// request for the idle time-out of "Network/AKIdleTimeout" is closed and logged as one that
// went, so that a silent client does not hold the server. A server that cannot bind (the
// port taken, an address the machine does not have) leaves state 1 and `ak_unbound_port` set,
// logs so once, and is tried again every kAKBindRetryMs while the thread waits 100 ms a pass;
// the bind that succeeds is logged and clears the port.
//
// Created and started by the acquisition initialisation with its wait objects and priority,
// ended by the main window's close (util/resident_thread.h): every wait of a pass, a peer's
// reads and writes included, gives way to the request within kAKStopCheckMs, so the thread
// ends within a second whatever its client does. The sockets are the thread's own.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "comms/ak_server.h"
#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::comms {

class TcpListener;
class TcpSocket;

inline constexpr uint32_t kAKIdleWaitMs = 100;
inline constexpr uint32_t kAKAcceptWaitMs = 250;
inline constexpr uint32_t kAKBindRetryMs = 2000;

class AKThread : public kordal::util::ResidentThread {
 public:
  // A millisecond clock; the steady clock unless a test injects one.
  using Clock = std::function<uint64_t()>;
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  AKThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex, Clock clock = {});
  ~AKThread() override;

  DAQStructure* daq() const { return daq_; }

  // The port the server listens on; 0 while there is none. Any thread.
  uint16_t ListeningPort() const { return listening_port_.load(); }

 protected:
  void Body() override;

 private:
  bool ServerWanted() const;
  void StartServer(bool client_held);
  void StopServer();
  // Binds the server; a failure is logged only when it is the first of a row.
  void Bind();
  void RetryBind();
  // One pass of the inner loop; false when a restart or the end was asked for.
  bool Pass(std::unique_ptr<TcpSocket>* client);
  // Reads and answers one request; its arrival is the client's latest request.
  void Serve(TcpSocket* client);
  void DropDisconnected(std::unique_ptr<TcpSocket>* client);
  void DropSilent(std::unique_ptr<TcpSocket>* client);
  void Drop(std::unique_ptr<TcpSocket>* client);
  uint64_t Now() const;
  void AcceptClient(std::unique_ptr<TcpSocket>* client);
  void WaitIdle();
  AKServerContext Context() const;

  DAQStructure* daq_;
  Clock clock_;
  uint64_t last_request_ms_ = 0;  // the held client's last request, or its arrival
  uint64_t next_bind_ms_ = 0;     // when a server that could not bind is tried again
  bool bind_failing_ = false;     // the last bind failed (logged once for the row)
  std::unique_ptr<TcpListener> server_;
  std::atomic<uint16_t> listening_port_{0};
};

}  // namespace kordal::comms
