// What a peer can make the XCP and AK threads do, measured on their real threads and clocks
// against loopback peers, each figure beside its limit:
// - the XCP thread's share of a core while its port is held by another socket (limit 0.05);
// - the longest a prober waits for the XCP record's mutex, taking it every 10 ms, while a TCP
//   master runs a large list and reads nothing (limit 100 ms);
// - how long the XCP thread takes to end after a stop request while a master trickles a
//   command of 65535 bytes, a byte every 0.8 s, and how long the AK thread takes while a client
//   trickles a block of 64 MiB after XCFG, a byte every 0.9 s (limit 1 s each);
// - the XCP thread's own CPU time a second (its task's clock, so the peers' threads are not
//   counted) under floods: GET_STATUS as fast as the slave takes it from a TCP master that
//   reads 4 KiB a second, for a minute (with the largest its outbox grew to, limit 8 MB),
//   from a TCP master that reads everything and from a UDP master that does, and CONNECT as
//   fast from a second UDP master while the first holds the slot, each answered ERR_CMD_BUSY
//   (limit the work budget's share of a core), and 100,000 datagrams a second from a sender
//   the allow list leaves out, and 150,000 from one outside loopback while the list is empty
//   (limit 0.1 each), with how long a listed master waits for the answer to its CONNECT
//   behind the latter (limit T1, 1 s).
// The ratios are the limit over the measured figure (at least 1: within it).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ratios.h"
#include "comms/ak_server_settings.h"
#include "comms/ak_thread.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
#include "comms/xcp_slave.h"
#include "comms/xcp_thread.h"
#include "tests/comms/xcp_command_bytes.h"
#include "tests/support/host_addresses.h"
#include "tests/support/xcp_live_source.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

uint16_t FreePort() {
  std::string error;
  auto listener = TcpListener::Bind("127.0.0.1", 0, &error);
  return listener ? listener->Port() : 0;
}

uint16_t FreeUdpPort() {
  std::string error;
  auto socket = UdpSocket::Bind("127.0.0.1", 0, &error);
  return socket ? socket->Port() : 0;
}

std::set<int> TaskIds() {
  std::set<int> ids;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    closedir(tasks);
  }
  return ids;
}

// The CPU time a thread of this process has had (the scheduler's count of its time on a CPU).
double TaskCpuSeconds(int task) {
  std::ifstream stat("/proc/self/task/" + std::to_string(task) + "/schedstat");
  double nanoseconds = 0;
  stat >> nanoseconds;
  return nanoseconds * 1e-9;
}

// Runs `body` on a thread of its own until the object goes.
class Peer {
 public:
  explicit Peer(std::function<void(const std::atomic<bool>& done)> body)
      : thread_([this, body = std::move(body)] { body(done_); }) {}
  ~Peer() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Writes a byte every `gap` until asked to stop or the stream closes.
class Trickle : public Peer {
 public:
  Trickle(TcpSocket* stream, std::chrono::milliseconds gap)
      : Peer([stream, gap](const std::atomic<bool>& done) {
          const uint8_t byte = 0;
          while (!done.load() && stream->WriteFully(&byte, 1) == 1)
            for (auto waited = std::chrono::milliseconds(0); waited < gap && !done.load();
                 waited += std::chrono::milliseconds(10))
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }) {}
};

// The XCP thread on loopback TCP over the small live source, four cylinders.
class XCPThreadRun {
 public:
  explicit XCPThreadRun(uint32_t transport = XCP_TRANSPORT_TCP, const std::string& allow_list = "") {
    kordal::log::SetEntryHook([](int, const std::string&) {});
    initialise_timer();
    kordal::comms::SetXCPNetworkSettings({"127.0.0.1", allow_list, kordal::comms::kXCPIdleTimeoutMs});
    source_.Attach(daq_);
    daq_.engine.number_of_cylinders = 4;
    daq_.engine.number_of_strokes = 4;
    daq_.xcp_transport = transport;
    daq_.xcp_port = transport == XCP_TRANSPORT_UDP ? FreeUdpPort() : FreePort();
    daq_.xcp_version = kXCPVersion14;
    daq_.xcp_crank_angle_rate = 100;
  }
  ~XCPThreadRun() {
    Stop();
    kordal::comms::SetXCPNetworkSettings({});
    daq_.daq_source = nullptr;
  }
  uint16_t port() const { return uint16_t(daq_.xcp_port); }
  bool Start() {
    const std::set<int> before = TaskIds();
    thread_ = std::make_unique<kordal::comms::XCPThread>(&daq_, &condition_, &mutex_);
    if (!thread_->Create() || !thread_->Run()) return false;
    for (const int task : TaskIds())
      if (!before.count(task)) task_ = task;
    return task_ != 0;
  }
  // The XCP thread's CPU time a second over `span`, while `watch` is called every 10 ms.
  double CoreShare(
      std::chrono::milliseconds span, const std::function<void()>& watch = [] {}) {
    const double cpu = TaskCpuSeconds(task_);
    const auto start = Clock::now();
    for (const auto end = start + span; Clock::now() < end;) {
      watch();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return (TaskCpuSeconds(task_) - cpu) / Seconds(Clock::now() - start);
  }
  // The bytes waiting in the outbox and in the flush under way.
  std::size_t Queued() {
    std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
    return daq_.xcp.outbox.size() + daq_.xcp.sending.size();
  }
  // Seconds from the stop request to the thread's end.
  double Stop() {
    if (!thread_) return 0;
    const auto asked = Clock::now();
    thread_->Delete();
    thread_->WaitForEnd(std::chrono::seconds(60));
    thread_.reset();
    return Seconds(Clock::now() - asked);
  }
  // A master the thread has accepted; `narrow`: its receive window as small as it gets.
  std::unique_ptr<TcpSocket> Master(bool narrow) {
    for (int i = 0; i < 200; ++i) {
      const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
      const int small = 1;
      if (narrow) setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      sockaddr_in where{};
      where.sin_family = AF_INET;
      where.sin_port = htons(port());
      where.sin_addr.s_addr = htonl(0x7F000001u);
      if (connect(descriptor, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
        auto master = std::make_unique<TcpSocket>(descriptor);
        return Accepted() ? std::move(master) : nullptr;
      }
      close(descriptor);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }
  bool Accepted() {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
        if (daq_.xcp.tcpClient) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // One running list of 251 ODTs of 100 SPEED values on the 50 ms event, through the processor.
  bool StartLargeList() {
    bool ok = Send(Connect()).size() == 8;
    for (const Bytes& command : {AllocDaq(1), ListMode(0x10, 0, 4 + 2), AllocOdt(0, 251)}) ok = ok && Ok(command);
    for (uint8_t odt = 0; ok && odt < 251; ++odt) {
      ok = Ok(AllocEntries(0, odt, 100)) && Ok(SetPtr(0, odt, 0));
      for (int e = 0; ok && e < 100; ++e) ok = Ok(Write(4, SpeedAddress()));
    }
    return ok && Send(StartStop(1, 0)).size() == 2;
  }
  DAQStructure& daq() { return daq_; }

 private:
  Bytes Send(const Bytes& command) { return xcp_process(&daq_, uint16_t(command.size()), command.data()); }
  bool Ok(const Bytes& command) { return Send(command) == Bytes{0xFF}; }

  XCPLiveSource source_;
  DAQStructure daq_;
  std::mutex mutex_;
  std::condition_variable condition_;
  std::unique_ptr<kordal::comms::XCPThread> thread_;
  int task_ = 0;
};

void BM_CoreShareLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.05);
}
BENCHMARK(BM_CoreShareLimit)->Iterations(1)->UseManualTime();

// Three seconds of the thread with its port held: the process's CPU over the time, the
// benchmark's own thread sleeping throughout.
void BM_XCPPortHeld(benchmark::State& state) {
  XCPThreadRun run;
  std::string error;
  auto holder = TcpListener::Bind("127.0.0.1", run.port(), &error);
  if (!holder || !run.Start()) {
    state.SkipWithError("the port could not be held or the thread not started");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the thread has met the port
  for (auto _ : state) {
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    state.SetIterationTime((ProcessCpuSeconds() - cpu) / Seconds(Clock::now() - start));
  }
  state.counters["unbound_port"] = run.daq().xcp.unboundPort.load();
}
BENCHMARK(BM_XCPPortHeld)->Iterations(1)->UseManualTime();

void BM_MutexWaitLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.1);
}
BENCHMARK(BM_MutexWaitLimit)->Iterations(1)->UseManualTime();

// Three seconds of a prober beside a master that reads nothing.
void BM_XCPMutexWaitWhileAMasterDoesNotRead(benchmark::State& state) {
  XCPThreadRun run;
  if (!run.Start()) {
    state.SkipWithError("the thread did not start");
    return;
  }
  auto master = run.Master(true);
  if (!master || !run.StartLargeList()) {
    state.SkipWithError("no master, or its list was refused");
    return;
  }
  for (auto _ : state) {
    double longest = 0;
    for (const auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;) {
      const auto asked = Clock::now();
      { std::lock_guard<std::mutex> lock(run.daq().xcp.mutex); }
      longest = std::max(longest, Seconds(Clock::now() - asked));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.SetIterationTime(longest);
  }
  std::lock_guard<std::mutex> lock(run.daq().xcp.mutex);
  state.counters["dropped_dtos"] = run.daq().xcp.droppedDtos;
}
BENCHMARK(BM_XCPMutexWaitWhileAMasterDoesNotRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StopLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0);
}
BENCHMARK(BM_StopLimit)->Iterations(1)->UseManualTime();

void BM_XCPStopWhileAMasterTrickles(benchmark::State& state) {
  for (auto _ : state) {
    XCPThreadRun run;
    std::unique_ptr<TcpSocket> master = run.Start() ? run.Master(false) : nullptr;
    const uint8_t header[] = {0xFF, 0xFF, 0x00, 0x00};
    if (!master || master->WriteFully(header, 2) != 2) {
      state.SkipWithError("no master");
      return;
    }
    Trickle trickle(master.get(), std::chrono::milliseconds(800));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    state.SetIterationTime(run.Stop());
  }
}
BENCHMARK(BM_XCPStopWhileAMasterTrickles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AKStopWhileAClientTrickles(benchmark::State& state) {
  for (auto _ : state) {
    kordal::log::SetEntryHook([](int, const std::string&) {});
    kordal::comms::SetAKServerSettings({"127.0.0.1", "", "", ""});
    DAQStructure daq;
    daq.ak_protocol = 2;
    daq.ak_port = FreePort();
    daq.vendor = VENDOR_SIMULATED;
    std::mutex mutex;
    std::condition_variable condition;
    auto thread = std::make_unique<kordal::comms::AKThread>(&daq, &condition, &mutex);
    std::unique_ptr<TcpSocket> client;
    if (thread->Create() && thread->Run()) {
      for (int i = 0; i < 200 && !client; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string error;
        if (thread->ListeningPort() != 0)
          client = TcpSocket::Connect("127.0.0.1", thread->ListeningPort(), 1000, &error);
      }
    }
    const std::string block = std::string("\x02_SREM\x03\x02_XCFG\x03XDK1") + std::string("\x00\x00\x00\x04", 4);
    if (!client || client->WriteFully(block.data(), block.size()) != block.size()) {
      state.SkipWithError("no client");
      thread->Delete();
      thread->WaitForEnd(std::chrono::seconds(60));
      return;
    }
    Trickle trickle(client.get(), std::chrono::milliseconds(900));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto asked = Clock::now();
    thread->Delete();
    thread->WaitForEnd(std::chrono::seconds(60));
    state.SetIterationTime(Seconds(Clock::now() - asked));
    thread.reset();
    kordal::comms::SetAKServerSettings({});
    FreeDAQConfig(&daq);
  }
}
BENCHMARK(BM_AKStopWhileAClientTrickles)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BudgetShareLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kXCPWorkShare);
}
BENCHMARK(BM_BudgetShareLimit)->Iterations(1)->UseManualTime();

void BM_RefusedFloodLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.1);
}
BENCHMARK(BM_RefusedFloodLimit)->Iterations(1)->UseManualTime();

// CONNECT, then GET_STATUS written as fast as the stream takes it until the peer is told to end.
void FloodStream(TcpSocket* stream, const std::atomic<bool>& done) {
  Bytes commands = Framed(Connect());
  const Bytes status = Framed({XCP_GET_STATUS});
  for (int i = 0; i < 4096; ++i) commands.insert(commands.end(), status.begin(), status.end());
  for (size_t at = 0; !done.load();) {
    const long taken = stream->WriteSome(commands.data() + at, commands.size() - at);
    if (taken < 0) return;
    at += size_t(taken);
    if (at == commands.size()) at = commands.size() - 4096 * status.size();  // the CONNECT once
    if (taken == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Reads `bytes_a_second` (0: everything) until told to end.
void ReadStream(TcpSocket* stream, size_t bytes_a_second, const std::atomic<bool>& done) {
  std::vector<uint8_t> buffer(bytes_a_second ? bytes_a_second / 10 : 65536);
  while (!done.load()) {
    if (stream->ReadSome(buffer.data(), buffer.size(), 10) < 0) return;
    if (bytes_a_second) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// `read_a_second` 0: the master reads everything. A slow reader's run lasts a minute, so that
// the replies fill its stream's buffers (megabytes on loopback) and then wait at the slave.
void TcpCommandFlood(benchmark::State& state, size_t read_a_second) {
  XCPThreadRun run;
  auto master = run.Start() ? run.Master(read_a_second != 0) : nullptr;
  if (!master) {
    state.SkipWithError("no master");
    return;
  }
  TcpSocket* stream = master.get();
  Peer flood([stream](const std::atomic<bool>& done) { FloodStream(stream, done); });
  Peer reader([stream, read_a_second](const std::atomic<bool>& done) { ReadStream(stream, read_a_second, done); });
  size_t largest = 0;
  for (auto _ : state)
    state.SetIterationTime(run.CoreShare(std::chrono::seconds(read_a_second ? 60 : 5),
                                         [&] { largest = std::max(largest, run.Queued()); }));
  std::lock_guard<std::mutex> lock(run.daq().xcp.mutex);
  state.counters["replies"] = run.daq().xcp.commandCount;
  state.counters["outbox_peak_bytes"] = double(largest);
  state.counters["outbox_over_8MB"] = double(largest) / 8e6;
}

void BM_XCPCommandFloodSlowTCPReader(benchmark::State& state) { TcpCommandFlood(state, 4096); }
BENCHMARK(BM_XCPCommandFloodSlowTCPReader)->Iterations(1)->UseManualTime();

void BM_XCPCommandFloodTCP(benchmark::State& state) { TcpCommandFlood(state, 0); }
BENCHMARK(BM_XCPCommandFloodTCP)->Iterations(1)->UseManualTime();

// A UDP master that connects and then sends GET_STATUS as fast as its socket takes it, reading
// every reply; or, with `second_master`, a second master at 127.0.0.2 that sends CONNECT as fast
// while the first holds the slot, reading every ERR_CMD_BUSY.
void UdpCommandFlood(benchmark::State& state, bool second_master) {
  XCPThreadRun run(XCP_TRANSPORT_UDP);
  std::string error;
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto second = UdpSocket::Bind("127.0.0.2", 0, &error);
  if (!master || !second || !run.Start()) {
    state.SkipWithError("no master or no thread");
    return;
  }
  const uint16_t port = run.port();
  const Bytes connect = Framed(Connect());
  uint8_t reply[64];
  for (int i = 0; i < 100 && !run.daq().xcp.connected.load(); ++i) {
    master->SendTo(0x7F000001u, port, connect.data(), connect.size());
    master->ReceiveFrom(reply, sizeof reply, 20, nullptr, nullptr);
    master->TakeRefusal(nullptr, nullptr);  // a CONNECT sent before the thread had bound its port
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!run.daq().xcp.connected.load()) {
    state.SkipWithError("the slave did not connect");
    return;
  }
  UdpSocket* socket = second_master ? second.get() : master.get();
  Peer flood([socket, port, second_master](const std::atomic<bool>& done) {
    const Bytes command = Framed(second_master ? Connect() : Bytes{XCP_GET_STATUS});
    while (!done.load()) socket->SendTo(0x7F000001u, port, command.data(), command.size());
  });
  std::atomic<uint64_t> replies{0};
  Peer reader([socket, &replies](const std::atomic<bool>& done) {
    uint8_t buffer[64];
    while (!done.load())
      if (socket->ReceiveFrom(buffer, sizeof buffer, 10, nullptr, nullptr) > 0) ++replies;
  });
  for (auto _ : state) state.SetIterationTime(run.CoreShare(std::chrono::seconds(5)));
  state.counters["replies"] = double(replies.load());
  if (second_master) state.counters["holder_connected"] = double(run.daq().xcp.connected.load());
}

void BM_XCPCommandFloodUDP(benchmark::State& state) { UdpCommandFlood(state, false); }
BENCHMARK(BM_XCPCommandFloodUDP)->Iterations(1)->UseManualTime();

void BM_XCPSecondMasterConnectFloodUDP(benchmark::State& state) { UdpCommandFlood(state, true); }
BENCHMARK(BM_XCPSecondMasterConnectFloodUDP)->Iterations(1)->UseManualTime();

// CONNECT datagrams, `per_10ms` every 10 ms, from a sender at `from` that `allow_list` leaves
// out: the XCP thread's share of a core over five seconds, and how long a listed master on
// loopback waits for the answer to its CONNECT meanwhile, sending it again each T1 as a master
// does (milliseconds, from its first CONNECT).
void RefusedFlood(benchmark::State& state, const std::string& from, const std::string& allow_list, int per_10ms) {
  XCPThreadRun run(XCP_TRANSPORT_UDP, allow_list);
  std::string error;
  auto stranger = UdpSocket::Bind(from, 0, &error);
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  if (!stranger || !master || !run.Start()) {
    state.SkipWithError("no sender or no thread");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the thread has bound its port
  UdpSocket* socket = stranger.get();
  const uint16_t port = run.port();
  std::atomic<uint64_t> sent{0};
  Peer flood([socket, port, per_10ms, &sent](const std::atomic<bool>& done) {
    const Bytes connect = Framed(Connect());
    for (auto next = Clock::now(); !done.load(); next += std::chrono::milliseconds(10)) {
      for (int i = 0; i < per_10ms; ++i) sent += socket->SendTo(0x7F000001u, port, connect.data(), connect.size()) != 0;
      std::this_thread::sleep_until(next);
    }
  });
  double seconds = 0, answered_ms = 0;
  uint64_t flooded = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    state.SetIterationTime(run.CoreShare(std::chrono::seconds(5)));
    seconds = Seconds(Clock::now() - start);
    flooded = sent.load();
    const Bytes connect = Framed(Connect());
    const auto asked = Clock::now();
    uint8_t reply[64];
    long got = -1;
    for (int tries = 0; got < 0 && tries < 10; ++tries) {
      master->SendTo(0x7F000001u, port, connect.data(), connect.size());
      got = master->ReceiveFrom(reply, sizeof reply, kordal::comms::kXCPCommandTimeoutT1Ms, nullptr, nullptr);
    }
    answered_ms = got > 0 ? Seconds(Clock::now() - asked) * 1000 : 1e6;
  }
  state.counters["datagrams_a_second"] = double(flooded) / std::max(seconds, 1.0);
  state.counters["connect_answered_ms"] = answered_ms;
  state.counters["connect_over_T1"] = answered_ms / kordal::comms::kXCPCommandTimeoutT1Ms;
}

// 100,000 CONNECT datagrams a second from 127.0.0.2 while the allow list names 127.0.0.1 only.
void BM_XCPRefusedFlood(benchmark::State& state) { RefusedFlood(state, "127.0.0.2", "127.0.0.1", 1000); }
BENCHMARK(BM_XCPRefusedFlood)->Iterations(1)->UseManualTime();

// 150,000 a second from the machine's own address outside loopback while the list is empty
// (loopback only).
void BM_XCPRefusedFloodEmptyList(benchmark::State& state) {
  const std::string elsewhere = NonLoopbackAddress();
  if (elsewhere.empty()) {
    state.SkipWithError("this machine has no IPv4 address besides loopback");
    return;
  }
  RefusedFlood(state, elsewhere, "", 1500);
}
BENCHMARK(BM_XCPRefusedFloodEmptyList)->Iterations(1)->UseManualTime();
}  // namespace

int main(int argc, char** argv) {
  return kordal_bench::RunWithRatios(
      argc, argv,
      {{"core share limit / XCP thread with its port held", "BM_CoreShareLimit/iterations:1/manual_time",
        "BM_XCPPortHeld/iterations:1/manual_time", 1.0},
       {"100 ms / longest mutex wait, master not reading", "BM_MutexWaitLimit/iterations:1/manual_time",
        "BM_XCPMutexWaitWhileAMasterDoesNotRead/iterations:1/manual_time", 1.0},
       {"1 s / XCP thread's end, master trickling", "BM_StopLimit/iterations:1/manual_time",
        "BM_XCPStopWhileAMasterTrickles/iterations:1/manual_time", 1.0},
       {"1 s / AK thread's end, client trickling a block", "BM_StopLimit/iterations:1/manual_time",
        "BM_AKStopWhileAClientTrickles/iterations:1/manual_time", 1.0},
       {"budget share / XCP thread, TCP command flood read slowly", "BM_BudgetShareLimit/iterations:1/manual_time",
        "BM_XCPCommandFloodSlowTCPReader/iterations:1/manual_time", 1.0},
       {"budget share / XCP thread, TCP command flood", "BM_BudgetShareLimit/iterations:1/manual_time",
        "BM_XCPCommandFloodTCP/iterations:1/manual_time", 1.0},
       {"budget share / XCP thread, UDP command flood", "BM_BudgetShareLimit/iterations:1/manual_time",
        "BM_XCPCommandFloodUDP/iterations:1/manual_time", 1.0},
       {"budget share / XCP thread, second UDP master's CONNECT flood during a session",
        "BM_BudgetShareLimit/iterations:1/manual_time", "BM_XCPSecondMasterConnectFloodUDP/iterations:1/manual_time",
        1.0},
       {"0.1 / XCP thread, refused flood of 100,000 datagrams/s", "BM_RefusedFloodLimit/iterations:1/manual_time",
        "BM_XCPRefusedFlood/iterations:1/manual_time", 1.0},
       {"0.1 / XCP thread, refused flood of 150,000 datagrams/s, empty allow list",
        "BM_RefusedFloodLimit/iterations:1/manual_time", "BM_XCPRefusedFloodEmptyList/iterations:1/manual_time", 1.0}},
      {{"outbox peak / 8 MB, TCP command flood read slowly", "BM_XCPCommandFloodSlowTCPReader/iterations:1/manual_time",
        "outbox_over_8MB", 1.0},
       {"CONNECT answered / T1, refused flood, empty allow list",
        "BM_XCPRefusedFloodEmptyList/iterations:1/manual_time", "connect_over_T1", 1.0}});
}
