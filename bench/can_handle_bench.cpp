// The CAN channel handle on the paths that run for every frame: one frame sent on one Kvaser
// handle and received on another of the same channel, through the simulated CANlib's
// in-process hub. The counters give the nanoseconds per frame, sent and received, and the
// allocations per frame: the handle allocates nothing, so what is counted is the simulated
// library's queue.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/allocation_counter.h"
#include "can/can_handle.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/support/build_paths.h"

namespace {

using kordal::bench::allocations;

void BM_FrameThroughTheHub(benchmark::State& state) {
  kordal::daq::SetCANLibrary(kordal::daq::CANLibrary::kKvaser, CANSIM_KVASER_PATH);
  kordal::cansim::Control* control = kordal::cansim::LoadControl(CANSIM_KVASER_PATH);
  control->Clear();
  control->net_class_folder = "/nonexistent";
  control->kvaser = {{"Leaf", "", 0, 0, 0}};
  DAQStructure daq;
  kordal::daq::BindCANDrivers(&daq);
  CANHardwareChannel hardware;
  hardware.vendor = 2;
  CANHandle sender, receiver;
  can_initialise(&hardware, &sender, 500000, false, nullptr, nullptr);
  can_initialise(&hardware, &receiver, 500000, true, nullptr, nullptr);
  if (!sender.isOpen || !receiver.isOpen) return state.SkipWithError("the simulated CANlib did not open");
  uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t data[kCANFrameBufferSize];
  int32_t id = 0, status = 0;
  uint32_t length = 0;
  bool pending = false;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    can_transmit(&sender, 0x123, false, sizeof payload, payload, &status);
    benchmark::DoNotOptimize(can_receive(&receiver, 0, false, &id, data, &length, &pending, &status));
    ++payload[0];
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] = static_cast<double>(allocations.load() - before) / frames;
  can_close(&sender);
  can_close(&receiver);
  control->Clear();
}
BENCHMARK(BM_FrameThroughTheHub);

}  // namespace
