// Offline analysis of a data file: 4 cylinder-pressure channels x 1000 cycles at 14400
// samples per cycle (0.05 deg, four-stroke) with the pressure and work results, on 1, 2 and
// 4 threads. The goal is at least 10 times faster than the engine ran (1000 cycles at 2000
// rpm = 60 s of engine time), at least 1.7 times faster on 2 threads than on 1 and 3.2 times
// on 4 (the ratios printed at the end; 4 threads only where the machine has 4 processors).
//
// What does not shrink with the threads: the channels share nothing but the memory bus, and
// the part of a channel's analysis that streams its samples from memory is the running
// statistics of every sample over the cycles (a pass over 57.6 MB a channel), timed alone
// as BM_ChannelSampleStatistics on 1, 2 and 4 threads.
//
// The same with every result on (per-cycle values kept, traces private, as an analysis run
// completes them) over fewer cycles, with the time per cycle and the allocations per cycle
// of the pressure loop, which must be 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/cycle_loops.h"
#include "analysis/engine_geometry.h"
#include "analysis/prerequisites.h"
#include "bench/allocation_counter.h"
#include "bench/bench_ratios.h"
#include "tests/support/synthetic_traces.h"

namespace AT = AnalysisType;

namespace {

constexpr uint32_t kChannels = 4;
constexpr uint32_t kCycles = 1000;
constexpr uint32_t kAllResultsCycles = 100;
constexpr double kEngineSeconds = kCycles * 4 * 30.0 / 2000.0;

// Every built-in type on: per-cycle values kept, the rest computed privately, then the
// prerequisites an analysis run adds.
void Request_Everything(AnalysisConfig& config, uint32_t cylinder) {
  for (uint32_t t = 0; t < AT::NUMBER_OF_BUILTIN_TYPES; ++t)
    config.requested[t] = Get_Analysis_Type_Data_Type(t) == 2 ? ANALYSIS_REQUESTED : ANALYSIS_DEFAULT;
  Complete_Analysis_Prerequisites(config.requested, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, cylinder, 1, 0);
}

struct OfflineFile {
  FilePtr file;
  AnalysisCollection collection{};

  explicit OfflineFile(bool everything = false) {
    Initialise_Analysis_Types();
    const uint32_t cycles = everything ? kAllResultsCycles : kCycles;
    synthetic::Engine layout;
    layout.cycles = cycles;
    layout.samples_per_revolution = 7200;
    layout.tdc_offsets = {0.0f, 180.0f, 360.0f, 540.0f};
    file = synthetic::Make_Otto_File(layout);
    collection.configs = static_cast<AnalysisConfig*>(calloc(kChannels, sizeof(AnalysisConfig)));
    collection.number_of_configs = kChannels;
    for (uint32_t n = 0; n < kChannels; ++n) {
      AnalysisConfig& config = collection.configs[n];
      config.channel = n;
      config.cycles = cycles;
      Initialise_AnalysisConfig(&config.settings);
      config.number_of_types = Number_Of_Analysis_Types();
      config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
      for (uint32_t t : {AT::GROSS_IMEP, AT::NET_IMEP, AT::PUMPING_IMEP, AT::INDICATED_TORQUE, AT::MAX_PRESSURE,
                         AT::MAX_PRESSURE_CA, AT::MAX_PRESSURE_RISE_RATE, AT::MINIMUM_VALUE, AT::MISFIRE_F,
                         AT::POLY_COMP, AT::POLY_EXP, AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE})
        config.requested[t] = ANALYSIS_REQUESTED;
      config.requested[AT::MOVING_PRESSURE_AVERAGE] = ANALYSIS_DEFAULT;
      config.requested[AT::PRESSURE_RISE_RATE] = ANALYSIS_DEFAULT;
      if (everything) Request_Everything(config, n + 1);
      Configure_Analysis_Channels(file.get(), &config);
    }
  }
  ~OfflineFile() { Release_AnalysisCollection(&collection); }
};

OfflineFile& Shared_File() {
  static OfflineFile file;
  return file;
}

void BM_OfflineAnalysis(benchmark::State& state) {
  OfflineFile& f = Shared_File();
  const auto threads = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) Analyse_File_Channels(f.file.get(), &f.collection, threads, false, nullptr);
  state.counters["cycles_per_s"] =
      benchmark::Counter(static_cast<double>(kChannels) * kCycles, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["engine_time_ratio"] =
      benchmark::Counter(kEngineSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OfflineAnalysis)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The running statistics of the channels' samples alone, one channel per task on `threads`.
void BM_ChannelSampleStatistics(benchmark::State& state) {
  OfflineFile& f = Shared_File();
  const auto threads = static_cast<uint32_t>(state.range(0));
  std::vector<uint32_t> channels(kChannels);
  for (uint32_t n = 0; n < kChannels; ++n) channels[n] = n;
  for (auto _ : state)
    Run_Channel_Stage(f.file.get(), channels, threads,
                      [&f](uint32_t n) { Update_Channel_Statistics(f.file.get(), &f.collection.configs[n], n); });
}
BENCHMARK(BM_ChannelSampleStatistics)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

OfflineFile& Shared_Everything_File() {
  static OfflineFile file(true);
  return file;
}

// Allocations of the pressure loop per cycle: the difference between a run over all cycles
// and one over a single cycle.
double Allocations_Per_Cycle(OfflineFile& f) {
  FileData* file = f.file.get();
  AnalysisConfig* config = &f.collection.configs[0];
  const auto run = [&](uint32_t cycles) {
    file->number_of_cycles = cycles;
    const uint64_t before = kordal::bench::allocations.load();
    Analyse_Cycles(file, config, &f.collection, nullptr);
    return kordal::bench::allocations.load() - before;
  };
  const uint64_t one = run(1);
  const uint64_t all = run(kAllResultsCycles);
  return (static_cast<double>(all) - static_cast<double>(one)) / (kAllResultsCycles - 1);
}

void BM_OfflineAnalysisAllResults(benchmark::State& state) {
  OfflineFile& f = Shared_Everything_File();
  const double allocations_per_cycle = Allocations_Per_Cycle(f);
  const auto threads = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) Analyse_File_Channels(f.file.get(), &f.collection, threads, false, nullptr);
  state.counters["s_per_cycle"] =
      benchmark::Counter(static_cast<double>(kChannels) * kAllResultsCycles,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_cycle"] = allocations_per_cycle;
}
BENCHMARK(BM_OfflineAnalysisAllResults)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"2 threads against 1", "BM_OfflineAnalysis/1/min_time:2.000/real_time",
     "BM_OfflineAnalysis/2/min_time:2.000/real_time", 1.7},
    {"4 threads against 1", "BM_OfflineAnalysis/1/min_time:2.000/real_time",
     "BM_OfflineAnalysis/4/min_time:2.000/real_time", 3.2},
    {"sample statistics alone, 2 threads against 1", "BM_ChannelSampleStatistics/1/real_time",
     "BM_ChannelSampleStatistics/2/real_time", 0},
    {"sample statistics alone, 4 threads against 1", "BM_ChannelSampleStatistics/1/real_time",
     "BM_ChannelSampleStatistics/4/real_time", 0})
