// The CAN signal codec on the paths that run for every frame: decoding a frame's signals
// (the CAN input thread, per received frame and channel) and encoding a message's signals
// (the CAN output thread, per transmitted message). Eight signals per frame, half Intel,
// half Motorola, signed and unsigned; the counters give the nanoseconds per signal and the
// allocations per signal (none expected).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench/allocation_counter.h"
#include "can/can_signal_codec.h"

namespace {

using kordal::bench::allocations;

std::array<CANSignal, 8> FrameSignals() {
  std::array<CANSignal, 8> signals{};
  for (uint32_t i = 0; i < signals.size(); ++i) {
    CANSignal& s = signals[i];
    const bool motorola = i % 2 == 1;
    s.start_bit = motorola ? 8 * i + 7 : 8 * i;
    s.length = 8;
    s.byte_order = motorola ? 1 : 0;
    s.data_type = i % 4 < 2 ? CAN_DATA_UINT32 : CAN_DATA_INT32;
    s.factor = 0.5f;
    s.offset = -40.0f;
  }
  return signals;
}

void BM_DecodeFrameSignals(benchmark::State& state) {
  const std::array<CANSignal, 8> signals = FrameSignals();
  uint8_t frame[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    for (const CANSignal& s : signals) benchmark::DoNotOptimize(can_decode_signal(frame, &s));
    benchmark::ClobberMemory();
  }
  const double decoded = static_cast<double>(state.iterations()) * signals.size();
  state.counters["ns_per_signal"] =
      benchmark::Counter(decoded, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_signal"] = static_cast<double>(allocations.load() - before) / decoded;
}
BENCHMARK(BM_DecodeFrameSignals);

void BM_EncodeFrameSignals(benchmark::State& state) {
  const std::array<CANSignal, 8> signals = FrameSignals();
  uint8_t frame[8] = {};
  uint64_t raw = 0x5A;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    for (const CANSignal& s : signals) can_encode_signal(frame, &raw, s.start_bit, s.length, s.byte_order == 1);
    benchmark::DoNotOptimize(frame);
    ++raw;
  }
  const double encoded = static_cast<double>(state.iterations()) * signals.size();
  state.counters["ns_per_signal"] =
      benchmark::Counter(encoded, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_signal"] = static_cast<double>(allocations.load() - before) / encoded;
}
BENCHMARK(BM_EncodeFrameSignals);

}  // namespace
