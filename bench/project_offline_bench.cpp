// The offline analysis of a loaded data file as the main window runs it: the same file as
// bench/offline_bench.cpp (4 cylinder-pressure channels x 1000 cycles at 14400 samples per
// cycle) in a data source, configured from an acquisition that asks for the pressure and work
// results, then analysed (AnalyseDataSource with DoAnalysis, each iteration recalculating an
// analysed source), with the machine taken as 1 and as 2 processors.
//
// The goals: at least 10 times faster than the engine ran (1000 cycles at 2000 rpm = 60 s of
// engine time, the counter engine_time_ratio), and at least 1.7 times faster with 2
// processors than with 1 (the ratio printed at the end). The configuration alone, which runs
// on one thread whatever the processors, is timed apart.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "bench/bench_ratios.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "project/data_sources.h"
#include "project/offline_analysis.h"
#include "tests/support/synthetic_traces.h"
#include "util/log.h"

namespace AT = AnalysisType;

namespace {

constexpr uint32_t kCycles = 1000;
constexpr double kEngineSeconds = kCycles * 4 * 30.0 / 2000.0;

struct OfflineSource {
  DataSource* source = new DataSource;
  DAQStructure daq;

  OfflineSource() {
    debug_level = LOG_SILENT;  // as the program starts
    Initialise_Analysis_Types();
    synthetic::Engine layout;
    layout.cycles = kCycles;
    layout.samples_per_revolution = 7200;
    layout.tdc_offsets = {0.0f, 180.0f, 360.0f, 540.0f};
    source->display_name = "bench";
    source->file = synthetic::Make_Otto_File(layout).release();
    source->analysis_state = 1;
    Initialise_AnalysisConfig(&daq.analysis_config);
    daq.engine.volume_calculation = source->file->engine.volume_calculation;
    daq.analysis_selection_count = Number_Of_Analysis_Types();
    daq.analysis_selection = static_cast<uint8_t*>(calloc(daq.analysis_selection_count, 1));
    for (uint32_t t : {AT::GROSS_IMEP, AT::NET_IMEP, AT::PUMPING_IMEP, AT::INDICATED_TORQUE, AT::MAX_PRESSURE,
                       AT::MAX_PRESSURE_CA, AT::MAX_PRESSURE_RISE_RATE, AT::MINIMUM_VALUE, AT::MISFIRE_F, AT::POLY_COMP,
                       AT::POLY_EXP, AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE})
      daq.analysis_selection[t] = 1;
  }
  ~OfflineSource() {
    kordal::project::FreeDataSource(source);
    FreeDAQConfig(&daq);
  }
};

OfflineSource& Shared_Source() {
  static OfflineSource source;
  return source;
}

void BM_DataSourceAnalysis(benchmark::State& state) {
  OfflineSource& s = Shared_Source();
  kordal::project::OfflineAnalysisContext context;
  context.daq = &s.daq;
  context.processors = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    kordal::project::AnalyseDataSource(s.source, context, false);
    if (s.source->analysis_state != 3) state.SkipWithError("the source was not analysed");
  }
  state.counters["engine_time_ratio"] =
      benchmark::Counter(kEngineSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DataSourceAnalysis)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The part that runs on the GUI thread alone whatever the processors: configuring the analysis
// (lookups, analysis structures, filtering), shown to tell the serial share of the above.
void BM_DataSourceConfiguration(benchmark::State& state) {
  OfflineSource& s = Shared_Source();
  kordal::project::OfflineAnalysisContext context;
  context.daq = &s.daq;
  for (auto _ : state) {
    s.source->analysis_state = 1;
    kordal::project::AnalyseDataSource(s.source, context, true);
  }
}
BENCHMARK(BM_DataSourceConfiguration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"2 processors against 1", "BM_DataSourceAnalysis/1/min_time:2.000/real_time",
                                   "BM_DataSourceAnalysis/2/min_time:2.000/real_time", 1.7})
