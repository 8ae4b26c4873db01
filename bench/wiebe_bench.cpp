// The Wiebe fit of one 14400-sample cycle (0.05 deg on a four-stroke engine) over the
// default search grid, with its WIEBE_MFB trace: the budget is 0.5 ms with no allocation.
// Every malloc of the process is counted (operator new ends in malloc).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/combustion_results.h"
#include "analysis/engine_geometry.h"
#include "bench/allocation_counter.h"
#include "tests/support/synthetic_traces.h"

using kordal::bench::allocations;

namespace {

constexpr float kSoc = -10.0f;
constexpr float kEoc = 50.0f;

void BM_WiebeFit(benchmark::State& state) {
  synthetic::Engine layout;  // 7200 samples per revolution: 14400 a cycle
  FilePtr file = synthetic::Make_File(layout);
  const uint32_t n = file->channels[0].samples_per_cycle;
  std::vector<float> step(n), volume(n), volume_step(n), mfb(n), trace(n);
  Calculate_Volume_Arrays(file.get(), 0, step.data(), volume.data(), volume_step.data(), nullptr, nullptr, nullptr);
  synthetic::Fill_Burn_Cycle(file.get(), 0, 0, volume.data(), {}, 1.3, 22.6, 40.0);
  float rate = 0, rate_ca = 0;
  Calculate_Mass_Fraction_Burned(file.get(), 0, 0, volume.data(), volume_step.data(), step.data(), 1.3f, 1, kSoc, kEoc,
                                 file->channels[0].data, &rate, &rate_ca, mfb.data());
  float a[13], d[7], umfb;
  const BurnAngleResults out{&a[0],  &a[1],  &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10],
                             &a[11], &a[12], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &umfb};
  Calculate_Burn_Angles(file.get(), 0, mfb.data(), kSoc, kEoc, 0.0f, true, out);
  const BurnAngles angles{*out.angle_5, *out.angle_10, *out.angle_50, *out.angle_90, *out.angle_95};

  AnalysisSettings settings{};
  Initialise_AnalysisConfig(&settings);
  const WiebeGrid grid{settings.wiebe_a_start, settings.wiebe_a_finish, settings.wiebe_a_step,
                       settings.wiebe_m_start, settings.wiebe_m_finish, settings.wiebe_m_step};
  float wiebe_a = 0, wiebe_m = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    Calculate_Wiebe(file.get(), 0, kSoc, kEoc, angles, grid, &wiebe_a, &wiebe_m, trace.data());
    benchmark::DoNotOptimize(trace.data());
    benchmark::ClobberMemory();
  }
  const uint64_t allocated = allocations.load() - before;
  state.counters["allocations_per_cycle"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
  state.counters["wiebe_a"] = wiebe_a;
  state.counters["wiebe_m"] = wiebe_m;
}
BENCHMARK(BM_WiebeFit)->Unit(benchmark::kMicrosecond);

}  // namespace
