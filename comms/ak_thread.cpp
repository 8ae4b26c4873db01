#include "comms/ak_thread.h"

#include <chrono>
#include <mutex>

#include "comms/peers.h"
#include "comms/socket.h"
#include "daq/log_entry.h"
#include "util/log.h"

namespace kordal::comms {

namespace {

constexpr uint32_t kServerStateNone = 1, kServerStateWaiting = 2, kServerStateConnected = 3;

void LogPeer(const char* known, const char* unknown, const std::string& address, uint16_t port) {
  if (address.empty()) {
    logmessage(LOG_NOTICE, "%s", unknown);
  } else {
    logmessage(LOG_NOTICE, known, address.c_str(), unsigned(port));
  }
}

}  // namespace

AKThread::AKThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex, Clock clock)
    : ResidentThread("AK", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq), clock_(std::move(clock)) {}

uint64_t AKThread::Now() const {
  if (clock_) return clock_();
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

AKThread::~AKThread() {
  // The thread must have ended before the sockets it owns go.
  Delete();
  WaitForEnd(std::chrono::hours(24));
}

// The protocol, vendor and port change with a configuration reset, under its lock.
bool AKThread::ServerWanted() const {
  std::lock_guard lock(daq_->config_mutex);
  return daq_->ak_protocol != 1 && daq_->vendor != VENDOR_REMOTE;
}

void AKThread::Body() {
  if (daq_ == nullptr) return;
  daq_->state_ak = THREAD_RUNNING;
  std::unique_ptr<TcpSocket> client;
  while (!TestDestroy()) {
    StartServer(client != nullptr);
    while (Pass(&client)) {
    }
    StopServer();
  }
  daq_->state_ak = THREAD_FINISHING;
  client.reset();
  daq_->state_ak = THREAD_DONE;
}

void AKThread::StartServer(bool client_held) {
  bind_failing_ = false;
  if (ServerWanted()) Bind();
  // A client kept over a restart is still connected.
  daq_->ak_server_state = client_held ? kServerStateConnected : server_ ? kServerStateWaiting : kServerStateNone;
}

void AKThread::Bind() {
  const AKServerSettings settings = CurrentAKServerSettings();
  uint16_t port = 0;
  {
    std::lock_guard lock(daq_->config_mutex);
    port = uint16_t(daq_->ak_port & 0xFFFF);
  }
  const char* address = settings.bind_address.empty() ? "0.0.0.0" : settings.bind_address.c_str();
  if (!bind_failing_) logmessage(LOG_NOTICE, "Creating AK server at %s:%u", address, unsigned(port));
  std::string error;
  server_ = TcpListener::Bind(settings.bind_address, port, &error);
  listening_port_ = server_ ? server_->Port() : 0;
  if (!server_) {
    if (!bind_failing_)
      kordal::daq::LogEntry("AK server not created: %s; trying again every %u s", error.c_str(),
                            unsigned(kAKBindRetryMs / 1000));
    bind_failing_ = true;
    next_bind_ms_ = Now() + kAKBindRetryMs;
    daq_->ak_unbound_port = port;
    return;
  }
  if (bind_failing_) logmessage(LOG_NOTICE, "AK server created at %s:%u", address, unsigned(port));
  bind_failing_ = false;
  daq_->ak_unbound_port = -1;
}

// Slowly, so that a port another program holds costs nothing while it is held.
void AKThread::RetryBind() {
  if (server_ || !bind_failing_ || Now() < next_bind_ms_) return;
  Bind();
  if (server_ && daq_->ak_server_state.load() == kServerStateNone) daq_->ak_server_state = kServerStateWaiting;
}

void AKThread::StopServer() {
  server_.reset();
  listening_port_ = 0;
  daq_->ak_unbound_port = -1;
  if (daq_->ak_server_state.load() != kServerStateConnected) daq_->ak_server_state = kServerStateNone;
}

bool AKThread::Pass(std::unique_ptr<TcpSocket>* client) {
  if (!ServerWanted()) {
    daq_->ak_unbound_port = -1;
    WaitIdle();
  } else {
    RetryBind();
    DropDisconnected(client);
    if (!*client && server_)
      AcceptClient(client);
    else if (!*client)
      WaitIdle();
    if (*client) Serve(client->get());
    DropSilent(client);
  }
  if (daq_->ak_restart_request.load() == 1) {
    daq_->ak_restart_request = 0;
    return false;
  }
  return !TestDestroy();
}

void AKThread::Serve(TcpSocket* client) {
  AKServerContext context = Context();
  context.request_read = [this] { last_request_ms_ = Now(); };
  ak_process(daq_, client, context);
}

void AKThread::DropDisconnected(std::unique_ptr<TcpSocket>* client) {
  if (!*client || (*client)->IsConnected()) return;
  LogPeer("Connection from %s:%u disconnected", "Connection from unknown client disconnected", AKPeerAddress(daq_),
          uint16_t(daq_->ak_peer_port.load()));
  Drop(client);
}

void AKThread::DropSilent(std::unique_ptr<TcpSocket>* client) {
  const uint32_t timeout_ms = CurrentAKServerSettings().idle_timeout_ms;
  if (!*client || Now() - last_request_ms_ < timeout_ms) return;
  kordal::daq::LogEntry("Connection from %s:%u closed: no request for %u ms", AKPeerAddress(daq_).c_str(),
                        unsigned(daq_->ak_peer_port.load()), unsigned(timeout_ms));
  Drop(client);
}

// The client goes, and remote control with it.
void AKThread::Drop(std::unique_ptr<TcpSocket>* client) {
  SetAKRemoteControl(daq_, false);
  client->reset();
  SetAKPeer(daq_, "", 0);
  daq_->ak_server_state = server_ ? kServerStateWaiting : kServerStateNone;
}

void AKThread::AcceptClient(std::unique_ptr<TcpSocket>* client) {
  std::unique_ptr<TcpSocket> arrived = server_->Accept(kAKAcceptWaitMs);
  if (!arrived) return;
  const std::string address = arrived->PeerAddress();
  const uint16_t port = arrived->PeerPort();
  if (!PeerAllowed(address, CurrentAKServerSettings().allow_list)) {
    kordal::daq::LogEntry("AK connection from %s:%u refused: the address is not in %s", address.c_str(), unsigned(port),
                          kAKAllowListSetting);
    return;
  }
  LogPeer("New client connection from %s:%u accepted", "New connection from unknown client accepted", address, port);
  SetAKPeer(daq_, address, port);
  daq_->ak_server_state = kServerStateConnected;
  last_request_ms_ = Now();
  *client = std::move(arrived);
}

void AKThread::WaitIdle() {
  std::unique_lock lock(*WaitMutex());
  WaitCondition()->wait_for(lock, std::chrono::milliseconds(kAKIdleWaitMs), [this] { return TestDestroy(); });
}

AKServerContext AKThread::Context() const {
  AKServerContext context;
  context.settings = CurrentAKServerSettings();
  context.stopping = [this] { return TestDestroy(); };
  context.clock = [this] { return Now(); };
  return context;
}

}  // namespace kordal::comms
