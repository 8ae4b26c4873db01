// What a peer can make the XCP and AK threads do, measured on their real threads and clocks
// against loopback peers, each figure beside its limit:
// - the XCP thread's share of a core while its port is held by another socket (limit 0.05);
// - the longest a prober waits for the XCP record's mutex, taking it every 10 ms, while a TCP
//   master runs a large list and reads nothing (limit 100 ms);
// - how long the XCP thread takes to end after a stop request while a master trickles a
//   command of 65535 bytes, a byte every 0.8 s, and how long the AK thread takes while a client
//   trickles a block of 64 MiB after XCFG, a byte every 0.9 s (limit 1 s each).
// The ratios are the limit over the measured figure (at least 1: within it).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ratios.h"
#include "comms/ak_server_settings.h"
#include "comms/ak_thread.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_slave.h"
#include "comms/xcp_thread.h"
#include "tests/comms/xcp_command_bytes.h"
#include "tests/support/xcp_live_source.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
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

// Writes a byte every `gap` until asked to stop or the stream closes.
class Trickle {
 public:
  Trickle(TcpSocket* stream, std::chrono::milliseconds gap)
      : thread_([this, stream, gap] {
          const uint8_t byte = 0;
          while (!done_.load() && stream->WriteFully(&byte, 1) == 1)
            for (auto waited = std::chrono::milliseconds(0); waited < gap && !done_.load();
                 waited += std::chrono::milliseconds(10))
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }) {}
  ~Trickle() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The XCP thread on loopback TCP over the small live source, four cylinders.
class XCPThreadRun {
 public:
  XCPThreadRun() {
    kordal::log::SetEntryHook([](int, const std::string&) {});
    initialise_timer();
    kordal::comms::SetXCPNetworkSettings({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
    source_.Attach(daq_);
    daq_.engine.number_of_cylinders = 4;
    daq_.engine.number_of_strokes = 4;
    daq_.xcp_transport = XCP_TRANSPORT_TCP;
    daq_.xcp_port = FreePort();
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
    thread_ = std::make_unique<kordal::comms::XCPThread>(&daq_, &condition_, &mutex_);
    return thread_->Create() && thread_->Run();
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
        if (thread->ListeningPort() != 0) client = TcpSocket::Connect("127.0.0.1", thread->ListeningPort(), 1000, &error);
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

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"core share limit / XCP thread with its port held", "BM_CoreShareLimit/iterations:1/manual_time",
     "BM_XCPPortHeld/iterations:1/manual_time", 1.0},
    {"100 ms / longest mutex wait, master not reading", "BM_MutexWaitLimit/iterations:1/manual_time",
     "BM_XCPMutexWaitWhileAMasterDoesNotRead/iterations:1/manual_time", 1.0},
    {"1 s / XCP thread's end, master trickling", "BM_StopLimit/iterations:1/manual_time",
     "BM_XCPStopWhileAMasterTrickles/iterations:1/manual_time", 1.0},
    {"1 s / AK thread's end, client trickling a block", "BM_StopLimit/iterations:1/manual_time",
     "BM_AKStopWhileAClientTrickles/iterations:1/manual_time", 1.0})
