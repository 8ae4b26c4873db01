// One spectrum per cycle: window, transform, magnitudes and frequency axis of a
// 4096-sample window, as the analysis threads compute it for every cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/fft.h"
#include "analysis/fft_results.h"

namespace {

std::vector<float> Cycle(uint32_t n) {
  std::vector<float> x(n);
  for (uint32_t i = 0; i < n; ++i) x[i] = 20.0f + 15.0f * std::sin(0.003f * i) + 0.2f * std::sin(0.9f * i);
  return x;
}

void BM_SpectrumPerCycle(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const auto data = Cycle(n);
  FFTConfig config;
  Initialise_FFT_Config(&config);
  if (!Configure_FFT_Samples(&config, 0, n, 6.0 * 10, kFrequencyUnitKHz, kWindowHamming)) {
    state.SkipWithError("set-up failed");
    return;
  }
  std::vector<float> frequency(n), magnitude(n);
  for (auto _ : state) {
    Calculate_FFT(&config, data.data(), 2000.0f, false, frequency.data(), magnitude.data());
    benchmark::DoNotOptimize(magnitude.data());
    benchmark::ClobberMemory();
  }
  Free_FFT_Config(&config);
}
// 4096 is the named figure; 401 (a 40 degree window at 0.1 degree) and 14400 (a whole
// four-stroke cycle at 0.05 degree, the torque-sum spectrum) are the common lengths.
BENCHMARK(BM_SpectrumPerCycle)->Arg(4096)->Arg(401)->Arg(14400);

void BM_RealTransformOnly(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  RealFFT* fft = Create_Real_FFT(n);
  const auto data = Cycle(n);
  for (auto _ : state) {
    std::copy(data.begin(), data.end(), Real_FFT_Data(fft));
    Execute_Real_FFT(fft);
    benchmark::DoNotOptimize(Real_FFT_Data(fft));
  }
  Destroy_Real_FFT(fft);
}
BENCHMARK(BM_RealTransformOnly)->Arg(4096);

void BM_SpectrumSetUp(benchmark::State& state) {
  const auto n = static_cast<uint32_t>(state.range(0));
  FFTConfig config;
  Initialise_FFT_Config(&config);
  for (auto _ : state)
    benchmark::DoNotOptimize(Configure_FFT_Samples(&config, 0, n, 60.0, kFrequencyUnitKHz, kWindowHamming));
  Free_FFT_Config(&config);
}
BENCHMARK(BM_SpectrumSetUp)->Arg(4096);

}  // namespace
