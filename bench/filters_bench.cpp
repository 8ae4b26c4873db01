// One cycle of 14400 samples (0.05 degrees on a four-stroke engine) through each filter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/filters.h"

namespace {

constexpr uint32_t kSamples = 14400;

std::vector<float> PressureLikeCycle() {
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0, 0.05f);
  std::vector<float> v(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) v[i] = 20 + 40 * std::exp(-std::pow((i - 7200.0f) / 900, 2)) + noise(random);
  return v;
}

// Design once, apply to a fresh copy of the cycle each iteration.
void ApplyOnly(benchmark::State& state, uint32_t type, float rate, float lower, float upper) {
  const auto input = PressureLikeCycle();
  std::vector<float> data(kSamples);
  FilterState filter;
  Initialise_Filter(&filter);
  Design_Filter(kSamples, type, rate, kWindowHann, lower, upper, &filter);
  state.counters["taps"] = 2 * filter.half_length + 1;
  for (auto _ : state) {
    data = input;
    Apply_Filter(data.data(), &filter);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  Free_Filter(&filter);
}

// As the acquisition does per cycle: a design at the cycle's rate, then the application.
void DesignAndApply(benchmark::State& state, uint32_t type, float rate, float lower, float upper) {
  const auto input = PressureLikeCycle();
  std::vector<float> data(kSamples);
  FilterState filter;
  Initialise_Filter(&filter);
  for (auto _ : state) {
    data = input;
    Design_Filter(kSamples, type, rate, kWindowHann, lower, upper, &filter);
    Apply_Filter(data.data(), &filter);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  Free_Filter(&filter);
}

}  // namespace

// 2 MHz / 1 kHz is above 1000: the longest design, 500 taps each side (1001 taps).
BENCHMARK_CAPTURE(ApplyOnly, FirLowPass1001Taps, FILTER_FIR_LOW_PASS, 2e6f, 1000.0f, 0.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DesignAndApply, FirLowPass1001Taps, FILTER_FIR_LOW_PASS, 2e6f, 1000.0f, 0.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ApplyOnly, FirHighPass101Taps, FILTER_FIR_HIGH_PASS, 120000.0f, 0.0f, 1200.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ApplyOnly, MovingAverage19, FILTER_MOVING_AVERAGE_FIRST, 120000.0f, 0.0f, 0.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ApplyOnly, Median3, FILTER_MEDIAN, 120000.0f, 0.0f, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ApplyOnly, Butterworth2, FILTER_BUTTERWORTH_LOW_PASS, 120000.0f, 2000.0f, 0.0f)
    ->Unit(benchmark::kMicrosecond);
