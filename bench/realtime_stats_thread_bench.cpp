// The statistics thread over a full ring of the simulated sixteen-cylinder engine (template
// 11, every analysis selected, the default ring and statistics window of 1000 cycles): the
// live structures are built as a run builds them, every kept result holds values, and the
// thread is handed one newly analysed cycle at a time, as the analysis threads hand them on,
// for a lap of the ring and a second lap on which every window is full.
//
// Six results are shown, as a display marks them (state 4): the net heat release rate, the
// mass fraction burned and the pressure rise rate traces, the gross and net IMEP and the
// peak pressure, so their group traces and statistics follow every cycle.
//
// Reported: ms_per_cycle (thread CPU time per cycle of the second lap) and x_core_4000rpm,
// the share of one core that takes at 4000 rpm on a four-stroke engine (a cycle each 30 ms;
// goal below 0.05).
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>

#include "analysis/analysis_type_ids.h"
#include "daq/daq_structure.h"
#include "realtime/stats_thread.h"
#include "tests/support/live_structures.h"
#include "util/log.h"

namespace {

constexpr double kCycleSecondsAt4000 = 0.030;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Random values in every kept result, so that no spread is zero.
void FillResults(const AnalysisCollection& analysis) {
  std::mt19937 random(7);
  std::normal_distribution<float> value(10.0f, 1.0f);
  kordal::testing::ForEachKeptResult(analysis, [&](float* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) values[k] = value(random);
  });
}

void MarkShown(const AnalysisCollection& analysis) {
  using AnalysisType::GROSS_IMEP, AnalysisType::MAX_PRESSURE, AnalysisType::MFB, AnalysisType::NET_HEAT_RELEASE_RATE,
      AnalysisType::NET_IMEP, AnalysisType::PRESSURE_RISE_RATE;
  for (uint32_t i = 0; i < analysis.number_of_configs; ++i) {
    const AnalysisConfig& config = analysis.configs[i];
    for (uint32_t t : {NET_HEAT_RELEASE_RATE, MFB, PRESSURE_RISE_RATE, GROSS_IMEP, NET_IMEP, MAX_PRESSURE})
      if (config.requested != nullptr && t < config.number_of_types && config.requested[t] > 2) config.requested[t] = 4;
  }
}

void StatisticsThreadOverARing(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::testing::LiveStructures live(11, [](DAQStructure& d) {
    d.vendor = VENDOR_SIMULATED;
    FreeVisionChannels(&d);
  });
  DAQStructure* daq = live.daq.get();
  DataSource& source = live.source;
  const uint32_t ring = daq->cycles + daq->buffer_cycles;
  if (!live.Build() || !kordal::daq::CreateRunWaitObjects(daq, source.file->number_of_channels)) {
    state.SkipWithError("the live structures were not built");
    return;
  }
  FillResults(*source.analysis);
  MarkShown(*source.analysis);
  daq->daq_status = DAQ_RUNNING;
  double seconds = 0.0;
  uint64_t cycles = 0;
  for (auto _ : state) {
    kordal::realtime::StatsThread thread(nullptr, daq, daq->stats_condition);
    if (!thread.Setup()) {
      state.SkipWithError("the statistics thread did not set up");
      break;
    }
    for (uint32_t lap = 0; lap < 2; ++lap) {
      for (uint32_t count = 1; count <= ring; ++count) {
        // The thread goes by the cycles of the run each slot has analysed and written.
        const uint64_t total = uint64_t{lap} * ring + count;
        for (uint32_t slot = 0; slot < daq->slot_count; ++slot) {
          daq->analysed_counts[slot] = count;
          daq->analysed_cycles[slot] = daq->written_cycles[slot] = total;
        }
        const double begin = ThreadSeconds();
        thread.RunPass();
        if (lap == 1) seconds += ThreadSeconds() - begin;
      }
    }
    cycles += ring;
  }
  const double per_cycle = cycles > 0 ? seconds / static_cast<double>(cycles) : 0.0;
  state.counters["ms_per_cycle"] = 1e3 * per_cycle;
  state.counters["x_core_4000rpm"] = per_cycle / kCycleSecondsAt4000;
  daq->daq_status = DAQ_OFFLINE;
}
BENCHMARK(StatisticsThreadOverARing)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
