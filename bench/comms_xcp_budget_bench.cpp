// The XCP slave's work budget, filled by a master the worst ways it can: every list a master
// can have on one event within the budget (as many values as it lets through, or as many DTOs),
// built and started through the command processor, then the events of engine cycles at
// 20000 rpm on a two-stroke engine (3 ms a cycle, the fastest the budget assumes) fired as the
// XCP thread fires them, with a crank-angle period of 100 us, to a loopback UDP master that
// drains its socket. Each run reports the budget it was held to and the slave's thread CPU
// time over the engine time it covered: the share of a core an engine cycle's events take.
// The ratios below are the budget's share over the measured one (at least 1: within it).
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_ratios.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
#include "comms/xcp_events.h"
#include "tests/support/xcp_live_source.h"
#include "util/log.h"

namespace {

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

// A slave as the XCP thread sets it up for UDP, with a master that drains what it sends.
class BudgetSlave {
 public:
  BudgetSlave() {
    kordal::log::SetEntryHook([](int, const std::string&) {});  // the refusals while filling
    source_.Attach(daq_);
    ok_ = source_.ok() && AddRunChannels(daq_, 2);
    std::string error;
    slave_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    master_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    ok_ = ok_ && slave_ && master_;
    if (!ok_) return;
    XCPConnection& xcp = daq_.xcp;
    xcp.transport = XCP_TRANSPORT_UDP;
    xcp.udp = slave_.get();
    xcp.maxCto = 32;
    xcp.maxDto = 1468;
    xcp.txBuffer.assign(xcp.maxDto + 4u, 0);
    xcp.peerAddress = 0x7F000001u;
    xcp.peerPort = master_->Port();
    xcp.maxEventChannel = kCylinders + 5;
    xcp.crankAngleEvent = kCrankAngleEvent;
    xcp.crankAnglePeriod = 100;
    xcp.protocolVersion = kXCPVersion14;
    drain_ = std::thread([this] {
      uint8_t buffer[2048];
      while (!stop_.load()) master_->ReceiveFrom(buffer, sizeof buffer, 50, nullptr, nullptr);
    });
  }
  ~BudgetSlave() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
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
    daq_.xcp.acquisitionSubState = 8;
    const uint32_t ring = daq_.cycles + daq_.buffer_cycles;
    const double start = ThreadSeconds();
    for (uint32_t k = 1; k <= cycles; ++k) {
      g_now += kCycleUs;
      const uint32_t slot = (k - 1) % ring;
      for (uint32_t c = 0; c < 2; ++c) {
        daq_.slot_cycle_times[c][slot].store(g_now);
        daq_.analysed_counts[c].store(slot + 1);
      }
      daq_.display_cycle = slot + 1;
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

 private:
  XCPLiveSource source_;
  DAQStructure daq_;
  std::unique_ptr<UdpSocket> slave_, master_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  bool ok_ = false;
  uint32_t entries_ = 0;
};

void RunFilled(benchmark::State& state, uint16_t lists, std::vector<uint16_t> events, uint8_t odts,
               uint8_t entries) {
  BudgetSlave slave;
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
}

// The limit every run is held to: the budget's share of a core.
void BM_Budget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(kXCPWorkShare);
}
BENCHMARK(BM_Budget)->Iterations(1)->UseManualTime();

// As many values as the budget lets through, in one ODT a list, or as many DTOs of one value.
void BM_CrankAngleValues(benchmark::State& state) { RunFilled(state, 4, {kCrankAngleEvent}, 1, 255); }
BENCHMARK(BM_CrankAngleValues)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_CrankAngleDtos(benchmark::State& state) { RunFilled(state, 4, {kCrankAngleEvent}, 251, 1); }
BENCHMARK(BM_CrankAngleDtos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_TenMillisecondDtos(benchmark::State& state) { RunFilled(state, 4, {0}, 251, 1); }
BENCHMARK(BM_TenMillisecondDtos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_TenMillisecondValues(benchmark::State& state) { RunFilled(state, 251, {0}, 1, 255); }
BENCHMARK(BM_TenMillisecondValues)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_CylinderDtos(benchmark::State& state) { RunFilled(state, 4, {1, 2, 3, 4}, 251, 1); }
BENCHMARK(BM_CylinderDtos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Lists without ODTs, which every firing still looks at.
void BM_ManyLists(benchmark::State& state) { RunFilled(state, 1000, {kCrankAngleEvent}, 0, 0); }
BENCHMARK(BM_ManyLists)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"budget / core share: crank-angle values", "BM_Budget/iterations:1/manual_time",
     "BM_CrankAngleValues/iterations:1/manual_time", 1.0},
    {"budget / core share: crank-angle DTOs", "BM_Budget/iterations:1/manual_time",
     "BM_CrankAngleDtos/iterations:1/manual_time", 1.0},
    {"budget / core share: 10 ms DTOs", "BM_Budget/iterations:1/manual_time",
     "BM_TenMillisecondDtos/iterations:1/manual_time", 1.0},
    {"budget / core share: 10 ms values", "BM_Budget/iterations:1/manual_time",
     "BM_TenMillisecondValues/iterations:1/manual_time", 1.0},
    {"budget / core share: cylinder DTOs", "BM_Budget/iterations:1/manual_time",
     "BM_CylinderDtos/iterations:1/manual_time", 1.0},
    {"budget / core share: 1000 lists", "BM_Budget/iterations:1/manual_time",
     "BM_ManyLists/iterations:1/manual_time", 1.0})
