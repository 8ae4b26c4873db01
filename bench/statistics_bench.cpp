// Statistics of 1000 cycles of 14400 samples (0.05 degrees on a four-stroke engine).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analysis/statistics.h"

namespace {

constexpr uint32_t kSamples = 14400;
constexpr uint32_t kCycles = 1000;

// The data is built once, on the first call, and shared by the benchmarks here, which only read
// it. The fixed seed 2 gives each run the same 14,400,000 values. Cycles lie one after another, so
// sample s of cycle c is at c * kSamples + s.
const std::vector<float>& Cycles() {
  static const std::vector<float> data = [] {
    std::mt19937 random(2);
    std::normal_distribution<float> value(40, 5);
    std::vector<float> v(size_t(kSamples) * kCycles);
    for (float& x : v) x = value(random);
    return v;
  }();
  return data;
}

// Per-sample mean, minimum, maximum and standard deviation over all cycles.
void RunningStatistics(benchmark::State& state) {
  const auto& data = Cycles();
  // One output slot per sample position, not per cycle. The struct below holds bare pointers into
  // these five vectors, so they must outlive it and must not be resized.
  std::vector<std::vector<float>> arrays(5, std::vector<float>(kSamples));
  StatisticsArray a{arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data(), arrays[4].data()};
  for (auto _ : state) {
    Calculate_Running_Statistics(&a, data.data(), kSamples, kCycles);
    benchmark::DoNotOptimize(a.std_dev);
  }
  // The product starts from the 64-bit iteration count. In 32 bits it would wrap after 298
  // iterations of 14,400,000 samples.
  state.SetItemsProcessed(state.iterations() * kSamples * kCycles);
  state.SetBytesProcessed(state.iterations() * kSamples * kCycles * sizeof(float));
}

// The ten statistics of every cycle's samples.
void StatisticsOfEachCycle(benchmark::State& state) {
  const auto& data = Cycles();
  CycleStatistics s;
  for (auto _ : state) {
    for (uint32_t c = 0; c < kCycles; ++c) {
      // Each call gets one cycle as a contiguous block; the last, c = 999, starts at value
      // 14,385,600.
      Calculate_Statistics(&s, data.data() + size_t(c) * kSamples, kSamples, 1);
      benchmark::DoNotOptimize(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kCycles);
}

void MinMaxOfACycle(benchmark::State& state) {
  const auto& data = Cycles();
  float low, high;
  for (auto _ : state) {
    Min_Max(data.data(), kSamples, &low, &high);
    benchmark::DoNotOptimize(low);
    benchmark::DoNotOptimize(high);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void SortACycle(benchmark::State& state) {
  const std::vector<float> input(Cycles().begin(), Cycles().begin() + kSamples);
  std::vector<float> v(kSamples);
  for (auto _ : state) {
    // Sorting happens in place, so the unsorted values are put back before each pass; otherwise
    // later passes would sort sorted data. The sizes match, so the copy allocates nothing, but its
    // time is part of the result.
    v = input;
    Sort_Floats(v.data(), kSamples);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void SortIndexOfACycle(benchmark::State& state) {
  std::vector<uint32_t> index(kSamples);
  for (auto _ : state) {
    // The samples are const and only the index is written, so no copy is needed to keep the input
    // unsorted.
    Sort_Index(Cycles().data(), index.data(), kSamples, kSortDescending);
    benchmark::DoNotOptimize(index.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

}  // namespace

BENCHMARK(RunningStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsOfEachCycle)->Unit(benchmark::kMillisecond);
BENCHMARK(MinMaxOfACycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortACycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortIndexOfACycle)->Unit(benchmark::kMicrosecond);
