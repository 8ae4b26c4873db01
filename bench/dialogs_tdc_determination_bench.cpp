// One TDC determination pass as the display tick runs it while measuring: 150 cycles of a
// 7200-sample smoothed pressure trace (0.1 degree on a four-stroke engine) each walked for its
// symmetry, the loss angles collected, their median and banded mean taken. The pass runs on
// the GUI thread on every display tick, so it should stay under 2 ms and allocate nothing
// (counted: every malloc of the process).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/allocation_counter.h"
#include "dialogs/tdc_determination.h"
#include "util/log.h"

namespace {

using kordal::bench::allocations;
using namespace kordal::dialogs;

constexpr uint32_t kSamples = 7200;
constexpr uint32_t kRing = 170;

void BM_TDCPass(benchmark::State& state) {
  debug_level.store(LOG_SILENT);  // the level the program starts with: no per-cycle lines
  std::vector<float> angles(kSamples), trace(static_cast<size_t>(kRing) * kSamples);
  std::vector<float> pmax(kRing, 21.0f), pmin(kRing, 1.0f), apmax(kRing, 0.0f), tla(kRing);
  for (uint32_t k = 0; k < kSamples; ++k) angles[k] = -360.0f + 0.1f * static_cast<float>(k);
  for (uint32_t l = 0; l < kRing; ++l) {
    tla[l] = 0.5f + 0.01f * static_cast<float>(l % 7);
    for (uint32_t k = 0; k < kSamples; ++k) {
      const double a = angles[k];
      trace[static_cast<size_t>(l) * kSamples + k] = static_cast<float>(1.0 + 20.0 * std::exp(-a * a / 3200.0));
    }
  }
  TDCResultsView view;
  view.pmax = pmax.data();
  view.pmin = pmin.data();
  view.apmax = apmax.data();
  view.tla = tla.data();
  view.trace = trace.data();
  view.angles = angles.data();
  view.samples = kSamples;
  view.ring = kRing;
  TDCPassSettings settings;
  settings.expectedTLA = 0.7f;
  // A limit the values' spread exceeds: the measurement goes on, as on every tick but its last.
  settings.maxStdDev = 0.001f;
  TDCMeasurement measurement;
  uint64_t allocated = 0;
  for (auto _ : state) {
    const uint64_t before = allocations.load();
    TDCPassResult result = measurement.Pass(view, kRing, settings);
    allocated += allocations.load() - before;
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocations_per_pass"] =
      benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TDCPass)->Unit(benchmark::kMillisecond);

}  // namespace
