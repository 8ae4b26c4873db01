// The XCP slave's work budget, filled by a master the worst ways it can: every list a master
// can have on one event within the budget (as many values as it lets through, or as many DTOs),
// built and started through the command processor, then the events of engine cycles at
// 20000 rpm on a two-stroke engine (3 ms a cycle, the fastest the budget assumes) fired as the
// XCP thread fires them, with a crank-angle period of 100 us, to a loopback master on UDP or
// TCP that drains its socket. Each run reports the budget it was held to and the slave's
// thread CPU time over the engine time it covered: the share of a core an engine cycle's
// events take. The ratios below are the budget's share over the measured one (at least 1:
// within it).
//
// Beside them, what one DTO of one value costs on each transport, built, queued and handed to
// the socket as the events do it, against what the budget's model counts for it (at least 1:
// the model does not undercount).
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ratios.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
#include "comms/xcp_daq_sender.h"
#include "comms/xcp_events.h"
#include "comms/xcp_transport.h"
#include "tests/support/xcp_live_source.h"
#include "util/log.h"

namespace {

using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;
using kordal::comms::XCPEvents;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kCylinders = 4;
constexpr uint16_t kCrankAngleEvent = kCylinders + 1;
constexpr uint32_t kCycleUs = 3000;
constexpr uint32_t kCycles = 2000;  // 6 s of engine time

uint32_t g_now = 0;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

Bytes U16(uint8_t code, uint8_t mode, uint16_t value) { return {code, mode, uint8_t(value), uint8_t(value >> 8)}; }

// A slave as the XCP thread sets it up for `transport` (UDP or TCP), with a master that
// drains what it sends.
class BudgetSlave {
 public:
  explicit BudgetSlave(uint8_t transport) {
    kordal::log::SetEntryHook([](int, const std::string&) {});  // the refusals while filling
    source_.Attach(daq_);
    ok_ = source_.ok() && AddRunChannels(daq_, 2) &&
          (transport == XCP_TRANSPORT_TCP ? ConnectTcp() : ConnectUdp());
    if (!ok_) return;
    XCPConnection& xcp = daq_.xcp;
    xcp.maxCto = 32;
    xcp.maxDto = 1468;
    xcp.txBuffer.assign(xcp.maxDto + 4u, 0);
    xcp.maxEventChannel = kCylinders + 5;
    xcp.crankAngleEvent = kCrankAngleEvent;
    xcp.crankAnglePeriod = 100;
    xcp.protocolVersion = kXCPVersion14;
  }
  ~BudgetSlave() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    {
      std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
      daq_.xcp.tcpClient = nullptr;
      daq_.xcp.udp = nullptr;
    }
    daq_.xcp.tcpServer = nullptr;
    ReleaseRunChannels(daq_);
    daq_.daq_source = nullptr;
  }
  bool ok() const { return ok_; }
  Bytes Send(const Bytes& command) { return xcp_process(&daq_, uint16_t(command.size()), command.data()); }
  bool Accepted(const Bytes& command) {
    const Bytes reply = Send(command);
    return !reply.empty() && reply[0] == 0xFF;
  }

  // List `list` on `event`, with up to `odts` ODTs of up to `entries` entries each (P1's
  // trace, the costliest value to sample), as many as the budget lets through.
  void FillList(uint16_t list, uint16_t event, uint8_t odts, uint8_t entries) {
    if (!Accepted({XCP_SET_DAQ_LIST_MODE, 0x10, uint8_t(list), uint8_t(list >> 8), uint8_t(event),
                   uint8_t(event >> 8), 1, 0}))
      return;
    while (odts > 0 && !Accepted({XCP_ALLOC_ODT, 0, uint8_t(list), uint8_t(list >> 8), odts})) --odts;
    uint32_t written = 0;
    for (uint8_t odt = 0; odt < odts; ++odt) {
      uint8_t count = entries;
      while (count > 0 && !Accepted({XCP_ALLOC_ODT_ENTRY, 0, uint8_t(list), uint8_t(list >> 8), odt, count})) --count;
      written += count;
    }
    const uint32_t address = P1TraceAddress();
    Accepted({XCP_SET_DAQ_PTR, 0, uint8_t(list), uint8_t(list >> 8), 0, 0});
    for (uint32_t e = 0; e < written; ++e)
      Accepted({XCP_WRITE_DAQ, 0xFF, 4, 0, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                uint8_t(address >> 24)});
    entries_ += written;
    if (odts > 0) Accepted(U16(XCP_START_STOP_DAQ_LIST, 1, list));
  }
  // `lists` lists, list l on events[l % events.size()]; false when not one ODT was taken.
  bool Fill(uint16_t lists, const std::vector<uint16_t>& events, uint8_t odts, uint8_t entries) {
    if (!Accepted({XCP_CONNECT, 0}) || !Accepted(U16(XCP_ALLOC_DAQ, 0, lists))) return false;
    for (uint16_t l = 0; l < lists; ++l) FillList(l, events[l % events.size()], odts, entries);
    return odts == 0 || this->odts() > 0;
  }

  // The events of `cycles` engine cycles; the slave's thread CPU seconds they took.
  double RunCycles(uint32_t cycles) {
    XCPEvents events([] { return g_now; });
    g_now = 1000000;
    events.StartClock();
    events.SetUp(daq_);
    daq_.daq_status = DAQ_RUNNING;
    const uint32_t ring = daq_.cycles + daq_.buffer_cycles;
    const double start = ThreadSeconds();
    for (uint32_t k = 1; k <= cycles; ++k) {
      g_now += kCycleUs;
      const uint32_t slot = (k - 1) % ring;
      for (uint32_t c = 0; c < daq_.slot_count; ++c) {
        daq_.slot_cycle_times[c][slot].store(g_now);
        daq_.analysed_counts[c].store(slot + 1);
        daq_.analysed_cycles[c].store(k);
      }
      events.AcquisitionPass(daq_);
    }
    return ThreadSeconds() - start;
  }
  uint32_t entries() const { return entries_; }
  uint32_t odts() const {
    uint32_t odts = 0;
    for (const XCPDAQList& list : daq_.xcp.daqLists) odts += list.odtCount();
    return odts;
  }

  // The DAQ packets a master did not take in time (none, for a run that counts).
  uint32_t dropped() const { return daq_.xcp.droppedDtos; }

  // `firings` firings of event `event` as the events send them: the packets built and queued
  // under the record's mutex, then handed to the socket; the thread CPU seconds they took.
  double Fire(uint16_t event, uint32_t firings) {
    const double start = ThreadSeconds();
    for (uint32_t k = 0; k < firings; ++k) {
      {
        std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
        xcp_send_daq(&daq_.xcp, event, k, 0);
      }
      xcp_flush(&daq_.xcp);
    }
    return ThreadSeconds() - start;
  }

 private:
  bool ConnectUdp() {
    std::string error;
    udp_slave_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    udp_master_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    if (!udp_slave_ || !udp_master_) return false;
    XCPConnection& xcp = daq_.xcp;
    xcp.transport = XCP_TRANSPORT_UDP;
    xcp.udp = udp_slave_.get();
    xcp.udpSocket = udp_slave_.get();
    xcp.peerAddress = 0x7F000001u;
    xcp.peerPort = udp_master_->Port();
    drain_ = std::thread([this] {
      uint8_t buffer[2048];
      while (!stop_.load()) udp_master_->ReceiveFrom(buffer, sizeof buffer, 50, nullptr, nullptr);
    });
    return true;
  }
  bool ConnectTcp() {
    std::string error;
    listener_ = TcpListener::Bind("127.0.0.1", 0, &error);
    if (!listener_) return false;
    tcp_master_ = TcpSocket::Connect("127.0.0.1", listener_->Port(), 1000, &error);
    tcp_client_ = tcp_master_ ? listener_->Accept(1000) : nullptr;
    if (!tcp_client_) return false;
    XCPConnection& xcp = daq_.xcp;
    xcp.transport = XCP_TRANSPORT_TCP;
    xcp.tcpServer = listener_.get();
    xcp.tcpClient = tcp_client_.get();
    drain_ = std::thread([this] {
      std::vector<uint8_t> buffer(1 << 16);
      while (!stop_.load()) tcp_master_->ReadSome(buffer.data(), buffer.size(), 50);
    });
    return true;
  }

  XCPLiveSource source_;
  DAQStructure daq_;
  std::unique_ptr<UdpSocket> udp_slave_, udp_master_;
  std::unique_ptr<TcpListener> listener_;
  std::unique_ptr<TcpSocket> tcp_master_, tcp_client_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  bool ok_ = false;
  uint32_t entries_ = 0;
};

void RunFilled(benchmark::State& state, uint8_t transport, uint16_t lists, std::vector<uint16_t> events,
               uint8_t odts, uint8_t entries) {
  BudgetSlave slave(transport);
  if (!slave.ok() || !slave.Fill(lists, events, odts, entries)) {
    state.SkipWithError("the slave could not be set up");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    const double seconds = slave.RunCycles(kCycles);
    share = seconds / (double(kCycles) * kCycleUs * 1e-6);
    state.SetIterationTime(share);
  }
  state.counters["entries"] = slave.entries();
  state.counters["odts"] = slave.odts();
  state.counters["core_share"] = share;
  state.counters["budget_share"] = kXCPWorkShare;
  state.counters["dropped"] = slave.dropped();
}

// One list of 200 ODTs of one value each on the 10 ms event, fired 400 times: the seconds one
// such DTO takes.
void BM_DtoCost(benchmark::State& state, uint8_t transport) {
  constexpr uint8_t kOdts = 200;
  constexpr uint32_t kFirings = 400;
  BudgetSlave slave(transport);
  if (!slave.ok() || !slave.Fill(1, {0}, kOdts, 1) || slave.odts() != kOdts) {
    state.SkipWithError("the slave could not be set up");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    seconds = slave.Fire(0, kFirings) / (double(kFirings) * kOdts);
    state.SetIterationTime(seconds);
  }
  state.counters["ns_per_dto"] = seconds * 1e9;
  state.counters["dropped"] = slave.dropped();
}
// What the budget's model counts for such a DTO on `transport`.
void BM_DtoModel(benchmark::State& state, uint8_t transport) {
  XCPConnection xcp;
  xcp.transport = transport;
  for (auto _ : state) state.SetIterationTime((xcp_dto_cost_ns(xcp) + kXCPValueCostNs) * 1e-9);
}
BENCHMARK_CAPTURE(BM_DtoModel, udp, XCP_TRANSPORT_UDP)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_DtoCost, udp, XCP_TRANSPORT_UDP)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_DtoModel, tcp, XCP_TRANSPORT_TCP)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_DtoCost, tcp, XCP_TRANSPORT_TCP)->Iterations(1)->UseManualTime();

// The limit every run is held to: the budget's share of a core.
void BM_Budget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kXCPWorkShare);
}
BENCHMARK(BM_Budget)->Iterations(1)->UseManualTime();

// On each transport: as many values as the budget lets through, in one ODT a list, or as many
// DTOs of one value; and lists without ODTs, which every firing still looks at.
#define KORDAL_BUDGET_SHAPES(name, transport)                                                                     \
  void BM_CrankAngleValues_##name(benchmark::State& s) { RunFilled(s, transport, 4, {kCrankAngleEvent}, 1, 255); } \
  BENCHMARK(BM_CrankAngleValues_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);           \
  void BM_CrankAngleDtos_##name(benchmark::State& s) { RunFilled(s, transport, 4, {kCrankAngleEvent}, 251, 1); }  \
  BENCHMARK(BM_CrankAngleDtos_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);             \
  void BM_TenMillisecondDtos_##name(benchmark::State& s) { RunFilled(s, transport, 4, {0}, 251, 1); }             \
  BENCHMARK(BM_TenMillisecondDtos_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);         \
  void BM_TenMillisecondValues_##name(benchmark::State& s) { RunFilled(s, transport, 251, {0}, 1, 255); }         \
  BENCHMARK(BM_TenMillisecondValues_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);       \
  void BM_CylinderDtos_##name(benchmark::State& s) { RunFilled(s, transport, 4, {1, 2, 3, 4}, 251, 1); }          \
  BENCHMARK(BM_CylinderDtos_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);               \
  void BM_ManyLists_##name(benchmark::State& s) { RunFilled(s, transport, 1000, {kCrankAngleEvent}, 0, 0); }      \
  BENCHMARK(BM_ManyLists_##name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
KORDAL_BUDGET_SHAPES(Udp, XCP_TRANSPORT_UDP)
KORDAL_BUDGET_SHAPES(Tcp, XCP_TRANSPORT_TCP)

}  // namespace

#define KORDAL_BUDGET_RATIO(what, run) \
  {"budget / core share: " what, "BM_Budget/iterations:1/manual_time", run "/iterations:1/manual_time", 1.0}
KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"DTO model / cost: UDP", "BM_DtoModel/udp/iterations:1/manual_time", "BM_DtoCost/udp/iterations:1/manual_time",
     1.0},
    {"DTO model / cost: TCP", "BM_DtoModel/tcp/iterations:1/manual_time", "BM_DtoCost/tcp/iterations:1/manual_time",
     1.0},
    KORDAL_BUDGET_RATIO("UDP crank-angle values", "BM_CrankAngleValues_Udp"),
    KORDAL_BUDGET_RATIO("UDP crank-angle DTOs", "BM_CrankAngleDtos_Udp"),
    KORDAL_BUDGET_RATIO("UDP 10 ms DTOs", "BM_TenMillisecondDtos_Udp"),
    KORDAL_BUDGET_RATIO("UDP 10 ms values", "BM_TenMillisecondValues_Udp"),
    KORDAL_BUDGET_RATIO("UDP cylinder DTOs", "BM_CylinderDtos_Udp"),
    KORDAL_BUDGET_RATIO("UDP 1000 lists", "BM_ManyLists_Udp"),
    KORDAL_BUDGET_RATIO("TCP crank-angle values", "BM_CrankAngleValues_Tcp"),
    KORDAL_BUDGET_RATIO("TCP crank-angle DTOs", "BM_CrankAngleDtos_Tcp"),
    KORDAL_BUDGET_RATIO("TCP 10 ms DTOs", "BM_TenMillisecondDtos_Tcp"),
    KORDAL_BUDGET_RATIO("TCP 10 ms values", "BM_TenMillisecondValues_Tcp"),
    KORDAL_BUDGET_RATIO("TCP cylinder DTOs", "BM_CylinderDtos_Tcp"),
    KORDAL_BUDGET_RATIO("TCP 1000 lists", "BM_ManyLists_Tcp"))
