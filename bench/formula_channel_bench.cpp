// A formula channel as the diagram evaluates it: CustomFunction::Calculate over one
// crank-angle cycle of 7200 samples (0.1 deg on a four-stroke engine) with two statements, the
// first naming another channel of the file (PCYL2, found by the resolver and read at the
// sample's crank angle). Each iteration computes another cycle, so nothing is skipped as
// already computed. The budget is 1 ms per cycle.
// Shown: microseconds per cycle (us_per_cycle, thread CPU time), that against the budget
// (x_budget) and the allocations per cycle (none expected).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <memory>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "bench/allocation_counter.h"
#include "diagram/plot_list.h"
#include "realtime/custom_function.h"

using kordal::bench::allocations;

namespace {

constexpr uint32_t kSamples = 7200;
constexpr uint32_t kCycles = 8;
constexpr double kBudgetSeconds = 1e-3;

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct FileDeleter {
  void operator()(FileData* file) const { Release_FileData(file); }
};

// Two pressure channels over one engine cycle at 20 theta indices per degree.
std::unique_ptr<FileData, FileDeleter> PressureFile() {
  std::unique_ptr<FileData, FileDeleter> file(Create_FileData());
  file->number_of_cycles = kCycles;
  for (uint32_t n = 0; n < 2; ++n) {
    Add_Channel(file.get(), nullptr, n == 0 ? "PCYL1" : "PCYL2", false);
    const uint32_t start = 7200, resolution = 2, samples = kSamples;
    Set_Channel_Measurement_Tables(file.get(), n, 1, &start, &resolution, &samples);
    ChannelData& c = file->channels[n];
    c.abscissa.type = ABSCISSA_CRANKANGLE;
    Calculate_Abscissa_Lookups(file.get(), n);
    c.data = static_cast<float*>(std::malloc(sizeof(float) * kSamples * kCycles));
    for (uint32_t i = 0; i < kSamples * kCycles; ++i) {
      const float theta = -360.0f + 0.1f * static_cast<float>(i % kSamples);
      c.data[i] = 20.0f + (15.0f - 3.0f * n) * std::cos(theta * 3.14159265f / 360.0f);
    }
  }
  return file;
}

void BM_FormulaChannelCycle(benchmark::State& state) {
  kordal::realtime::RegisterCustomFunction();
  auto file = PressureFile();
  DataSource source;
  source.file = file.get();
  PlotData plot;
  plot.data_source = &source;
  plot.point_count = kSamples;
  plot.y_axis = NewPlotAxis();
  plot.y_axis->data_source_type = PLOT_DATA;
  plot.y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot.y_axis->calculation =
      std::make_unique<CustomFunction>(&plot, plot.y_axis, "value * 2 + PCYL2 / 10; value + 1", "", "", "");
  auto& formula = static_cast<CustomFunction&>(*plot.y_axis->calculation);
  if (!formula.IsValid()) {
    state.SkipWithError("the formula channel did not bind");
    FreePlotAxis(plot.y_axis);
    return;
  }
  double seconds = 0;
  uint32_t cycle = 0;
  const uint64_t before = allocations.load();
  for (auto _ : state) {
    const double start = thread_seconds();
    formula.Calculate(cycle);
    seconds += thread_seconds() - start;
    cycle = (cycle + 1) % kCycles;
    benchmark::DoNotOptimize(formula.output);
    benchmark::ClobberMemory();
  }
  const double per_cycle = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_cycle"] = 1e6 * per_cycle;
  state.counters["x_budget"] = per_cycle / kBudgetSeconds;
  state.counters["allocations_per_cycle"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  FreePlotAxis(plot.y_axis);
}
BENCHMARK(BM_FormulaChannelCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
