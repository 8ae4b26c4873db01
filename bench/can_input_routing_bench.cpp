// The CAN input thread's routing and decoding of one received frame against 100 CAN input
// channels, fed from memory: frames of 100 identifiers in turn, each taken by its channel
// (a 16-bit Intel field). The budget is 20 000 frames/s within 5 % of one core, 2.5 us per
// frame; the counters give the time per frame, its share of that budget and the allocations
// per frame (none expected).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench/allocation_counter.h"
#include "can/can_input_routing.h"
#include "daq/records.h"

namespace {

using kordal::bench::allocations;

constexpr uint32_t kChannels = 100;
constexpr double kBudgetNs = 0.05 / 20000.0 * 1e9;  // 5 % of a core at 20 000 frames/s

void BM_RouteFrameAgainst100Channels(benchmark::State& state) {
  DAQStructure daq;
  daq.daq_status = DAQ_RUNNING;
  daq.ak_protocol = 1;
  for (uint32_t i = 0; i < kChannels; ++i) {
    auto* channel = kordal::daq::NewRecord<CANInputChannel>();
    channel->message.identifier = 0x100 + i;
    channel->signal.start_bit = 16;
    channel->signal.length = 16;
    channel->signal.data_type = CAN_DATA_UINT32;
    channel->signal.factor = 0.1f;
    channel->signal.multiplex_value = -1;
    kordal::daq::AppendRecord(&daq.can_input_channels, channel);
  }
  kordal::can::CANInputRoute route;
  route.daq = &daq;
  std::array<uint8_t, 64> frame{};
  uint32_t next = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    frame[2] = uint8_t(next);
    kordal::can::RouteCANFrame(route, int32_t(0x100 + next), frame.data(), 8, next);
    next = next + 1 == kChannels ? 0 : next + 1;
  }
  const double frames = double(state.iterations());
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] = double(allocations.load() - before) / frames;
  state.counters["decoded"] = double(daq.can_frames_decoded.load());
  state.SetLabel("budget " + std::to_string(int(kBudgetNs)) + " ns per frame");
  FreeDAQConfig(&daq);
}
BENCHMARK(BM_RouteFrameAgainst100Channels);

}  // namespace
