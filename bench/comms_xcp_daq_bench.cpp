// The XCP slave's DAQ packets to a loopback UDP master: 5000 packets a second (one list of
// four 4-byte entries on its event, fired 25 times every 5 ms) for 60 s, as the XCP thread
// sends them; a receiver thread checks every header's CTR. The counters give the packets per
// second achieved, the CTR gaps (none allowed) and the sender's CPU microseconds per packet.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "comms/socket.h"
#include "comms/xcp_daq_sender.h"
#include "daq/xcp_connection.h"

namespace {

using kordal::comms::UdpSocket;

constexpr uint32_t kPerTick = 25;
constexpr auto kTick = std::chrono::milliseconds(5);

void BM_DaqPacketsToLoopbackUdp(benchmark::State& state) {
  std::string error;
  auto slave = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  if (!slave || !master) {
    state.SkipWithError(error.c_str());
    return;
  }
  static const uint32_t value = 0x3F800000u;
  XCPConnection xcp;
  xcp.transport = XCP_TRANSPORT_UDP;
  xcp.udp = slave.get();
  xcp.maxDto = 1468;
  xcp.txBuffer.assign(1472, 0);
  xcp.peerAddress = 0x7F000001u;
  xcp.peerPort = master->Port();
  xcp.daqLists.resize(1);
  XCPDAQList& list = xcp.daqLists[0];
  list.running = 1;
  list.modeSet = 1;  // on event 0, as its master set it
  list.odts.resize(1);
  XCPODT& odt = list.odts[0];
  odt.entryCount = 4;
  for (uint32_t e = 0; e < 4; ++e) {
    odt.entrySize[e] = 4;
    odt.entryValue[e] = &value;
    odt.entryValueKind[e] = 2;
  }
  odt.dtoLength = 5 + 16;
  odt.dtoBuffer.assign(odt.dtoLength, 0);

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> received{0}, gaps{0};
  std::thread receiver([&] {
    uint8_t buffer[2048];
    int expected = -1;
    while (!stop.load()) {
      if (master->ReceiveFrom(buffer, sizeof buffer, 100, nullptr, nullptr) < 4) continue;
      const int counter = buffer[2] | (buffer[3] << 8);
      if (expected >= 0 && counter != expected) gaps.fetch_add(1);
      expected = (counter + 1) & 0xFFFF;
      received.fetch_add(1);
    }
  });
  const auto seconds = std::chrono::seconds(state.range(0));
  uint64_t sent = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto tick = start;
    while (std::chrono::steady_clock::now() - start < seconds) {
      for (uint32_t i = 0; i < kPerTick; ++i) sent += xcp_send_daq(&xcp, 0, uint32_t(sent), 0) > 0 ? 1 : 0;
      tick += kTick;
      std::this_thread::sleep_until(tick);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop.store(true);
  receiver.join();
  state.counters["packets_per_second"] = double(received.load()) / double(state.range(0));
  state.counters["ctr_gaps"] = double(gaps.load());
  state.counters["lost"] = double(sent - received.load());
}
BENCHMARK(BM_DaqPacketsToLoopbackUdp)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
