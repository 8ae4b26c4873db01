// Resampling one completed cycle into the live data file: 7200 output samples (0.1 degree on
// four strokes) from the 1440 pulses of a 720-pulse encoder, taking each pulse's value
// (weights absent, as for channels on whole pulses) or interpolating between the pulses.
// At 20000 rpm sixteen such channels complete 2667 cycles a second: at 10 us a resample that
// is under 3 % of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "acquisition/reference_templates.h"

namespace {

constexpr uint32_t kPulses = 1440, kSamples = 7200;

struct Cycle {
  std::vector<float> pulses = std::vector<float>(kPulses);
  std::vector<uint32_t> reference = std::vector<uint32_t>(kSamples);
  std::vector<float> weight = std::vector<float>(kSamples);
  std::vector<float> out = std::vector<float>(kSamples);
  Cycle() {
    for (uint32_t k = 0; k < kPulses; ++k) pulses[k] = 20.0f + 15.0f * std::cos(0.00436f * static_cast<float>(k));
    for (uint32_t j = 0; j < kSamples; ++j) {
      reference[j] = j / 5;
      weight[j] = static_cast<float>(j % 5) / 5.0f;
    }
  }
};

void BM_ResampleCycle(benchmark::State& state) {
  Cycle c;
  const float* weight = state.range(0) != 0 ? c.weight.data() : nullptr;
  for (auto _ : state) {
    kordal::acquisition::ResampleCycle(c.reference.data(), weight, kSamples, c.pulses.data(), kPulses, 10.0f, 0.5f,
                                       c.out.data());
    benchmark::DoNotOptimize(c.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.SetLabel(state.range(0) != 0 ? "interpolated" : "pulse values");
}
BENCHMARK(BM_ResampleCycle)->Arg(0)->Arg(1);

}  // namespace
