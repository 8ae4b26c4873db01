// Crank-angle statistics of one batch of the live analysis: the per-point mean, minimum,
// maximum and standard deviation of a trace of 7200 samples over a window of 100 cycles
// of the cycle ring, once per stored trace type and batch. The budget is 0.5 ms per trace
// type; x_limit is the measured thread CPU time over it (below 1 keeps to it). The window wraps past
// the ring's end, as it does once a run has gone round the ring.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "realtime/ring_statistics.h"

namespace {

constexpr uint32_t kPoints = 7200;
constexpr uint32_t kWindow = 100;
constexpr uint32_t kRing = 250;
constexpr double kLimitSeconds = 0.5e-3;

// CPU time of this thread: a loaded machine stretches wall time, not the work done.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void CrankAngleStatisticsOfABatch(benchmark::State& state) {
  auto daq = std::make_unique<DAQStructure>();
  daq->cycles = kRing;
  std::vector<float> traces(size_t{kPoints} * kRing);
  std::mt19937 random(3);
  std::normal_distribution<float> value(40.0f, 5.0f);
  for (float& v : traces) v = value(random);
  std::vector<std::vector<float>> arrays(5, std::vector<float>(kPoints));
  StatisticsArray out{arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(), arrays[4].data()};
  const uint32_t end = 40;
  const uint32_t start = kordal::realtime::WindowStart(end, kWindow, kRing, true);
  double seconds = 0.0;
  for (auto _ : state) {
    const double begin = ThreadSeconds();
    kordal::realtime::CalculateCrankAngleStatistics(*daq, &out, traces.data(), kPoints, start, end);
    benchmark::DoNotOptimize(out.std_dev);
    benchmark::ClobberMemory();
    seconds += ThreadSeconds() - begin;
  }
  const double per_batch = seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t{kPoints} * kWindow);
  state.counters["ms_per_trace_type"] = 1e3 * per_batch;
  state.counters["x_limit"] = per_batch / kLimitSeconds;
}
BENCHMARK(CrankAngleStatisticsOfABatch)->Unit(benchmark::kMicrosecond);

}  // namespace
