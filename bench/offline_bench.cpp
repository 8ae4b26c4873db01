// Offline analysis of a data file: 4 cylinder-pressure channels x 1000 cycles at 14400
// samples per cycle (0.05 deg, four-stroke) with the pressure and work results, on 1 and 2
// threads. The goal is at least 10 times faster than the engine ran (1000 cycles at 2000 rpm
// = 60 s of engine time) and at least 1.7 times faster on 2 threads than on 1.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/engine_geometry.h"
#include "tests/analysis/synthetic_traces.h"

namespace AT = AnalysisType;

namespace {

constexpr uint32_t kChannels = 4;
constexpr uint32_t kCycles = 1000;
constexpr double kEngineSeconds = kCycles * 4 * 30.0 / 2000.0;

struct OfflineFile {
  FilePtr file;
  AnalysisCollection collection{};

  OfflineFile() {
    Initialise_Analysis_Types();
    synthetic::Engine layout;
    layout.cycles = kCycles;
    layout.samples_per_revolution = 7200;
    layout.tdc_offsets = {0.0f, 180.0f, 360.0f, 540.0f};
    file = synthetic::Make_File(layout);
    Calculate_Engine_Geometry(&file->engine);
    synthetic::OttoCycle otto(file->engine);
    collection.configs = static_cast<AnalysisConfig*>(calloc(kChannels, sizeof(AnalysisConfig)));
    collection.number_of_configs = kChannels;
    for (uint32_t n = 0; n < kChannels; ++n) {
      file->channels[n].selected = 1;
      for (uint32_t c = 0; c < kCycles; ++c) synthetic::Fill_Cycle(file.get(), n, c, otto);
      AnalysisConfig& config = collection.configs[n];
      config.channel = n;
      config.cycles = kCycles;
      Initialise_AnalysisConfig(&config.settings);
      config.number_of_types = Number_Of_Analysis_Types();
      config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
      for (uint32_t t : {AT::GROSS_IMEP, AT::NET_IMEP, AT::PUMPING_IMEP, AT::INDICATED_TORQUE, AT::MAX_PRESSURE,
                         AT::MAX_PRESSURE_CA, AT::MAX_PRESSURE_RISE_RATE, AT::MINIMUM_VALUE, AT::MISFIRE_F,
                         AT::POLY_COMP, AT::POLY_EXP, AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE})
        config.requested[t] = ANALYSIS_REQUESTED;
      config.requested[AT::MOVING_PRESSURE_AVERAGE] = ANALYSIS_DEFAULT;
      config.requested[AT::PRESSURE_RISE_RATE] = ANALYSIS_DEFAULT;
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
BENCHMARK(BM_OfflineAnalysis)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
