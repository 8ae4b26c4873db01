// The end-of-run processing of a full crank-angle run: 16 pressure channels of 7200 samples
// per cycle on a ring of 120 cycles (100 kept, 20 extra), each with a kept crank-angle result
// of 7200 samples and four kept cycle values, and its classifications. Every iteration rotates
// every ring once and recomputes the statistics. Its figure is the rate over the ring bytes;
// the goal is 1 GB/s or more ("GB/s" counter).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "app/run/run_stop.h"
#include "daq/daq_structure.h"
#include "util/log.h"

namespace {

constexpr uint32_t kChannels = 16;
constexpr uint32_t kSamples = 7200;
constexpr uint32_t kShown = 100;
constexpr uint32_t kExtra = 20;
constexpr uint32_t kRing = kShown + kExtra;
constexpr uint32_t kTypes = AnalysisType::NUMBER_OF_BUILTIN_TYPES;
constexpr uint32_t kCycleTypes[] = {AnalysisType::GROSS_IMEP, AnalysisType::NET_IMEP, AnalysisType::KNOCK_ONSET_UMFB,
                                    AnalysisType::MAX_PRESSURE};

float* Ring(uint32_t values) {
  auto* data = static_cast<float*>(std::malloc(sizeof(float) * values));
  for (uint32_t i = 0; i < values; ++i) data[i] = static_cast<float>(i % 977) * 0.25f;
  return data;
}

void Record(ChannelData* c, uint32_t kind, uint32_t spc, uint32_t values) {
  c->abscissa.type = kind;
  c->samples_per_cycle = spc;
  c->data = Ring(values);
}

void BM_EndOfRunProcessing(benchmark::State& state) {
  debug_level = LOG_SILENT;
  // The processing's progress lines would be timed with it: they go nowhere here.
  kordal::log::SetEntryHook([](int, const std::string&) {});
  Initialise_Analysis_Types();
  DAQStructure daq;
  daq.cycles = kShown;
  daq.buffer_cycles = kExtra;
  daq.stats_cycles = kShown;
  daq.clock_type = CLOCK_CRANK_ANGLE;
  daq.realtime_stats = STATS_CYLINDER;
  kordal::daq::CreateRunWaitObjects(&daq, kChannels);
  FileData* file = Create_FileData();
  file->number_of_cycles = kShown;
  file->number_of_channels = kChannels;
  file->channels = static_cast<ChannelData*>(std::calloc(kChannels, sizeof(ChannelData)));
  auto* collection = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  collection->number_of_configs = kChannels;
  collection->configs = static_cast<AnalysisConfig*>(std::calloc(kChannels, sizeof(AnalysisConfig)));
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < kChannels; ++i) {
    Initialise_Channel(&file->channels[i]);
    file->channels[i].type = CHANNEL_CYLPR;
    Record(&file->channels[i], ABSCISSA_CRANKANGLE, kSamples, kSamples * kRing);
    AnalysisConfig& c = collection->configs[i];
    c.channel = i;
    c.cycles = kShown;
    c.number_of_types = kTypes;
    c.requested = static_cast<uint8_t*>(std::calloc(kTypes, 1));
    c.results = static_cast<ChannelData*>(std::calloc(kTypes, sizeof(ChannelData)));
    c.cycle_statistics = static_cast<CycleStatistics*>(std::calloc(kTypes, sizeof(CycleStatistics)));
    c.statistics_arrays = static_cast<StatisticsArray*>(std::calloc(kTypes, sizeof(StatisticsArray)));
    c.statistics_lengths = static_cast<uint32_t*>(std::calloc(kTypes, sizeof(uint32_t)));
    c.cycle_classification = static_cast<uint8_t*>(std::calloc(kRing, 1));
    c.requested[AnalysisType::MFB] = ANALYSIS_REQUESTED;
    Record(&c.results[AnalysisType::MFB], ABSCISSA_CRANKANGLE, kSamples, kSamples * kRing);
    Allocate_StatisticsArray(&c.statistics_arrays[AnalysisType::MFB], kSamples);
    c.statistics_lengths[AnalysisType::MFB] = kSamples;
    for (uint32_t type : kCycleTypes) {
      c.requested[type] = ANALYSIS_REQUESTED;
      Record(&c.results[type], ABSCISSA_CYCLE, kRing, kRing);
    }
    bytes += sizeof(float) * (2ull * kSamples * kRing + 4ull * kRing) + kRing;
  }
  kordal::app::EndOfRunInput input;
  input.mark = 30;
  input.ringFull = true;
  for (auto _ : state) {
    kordal::app::ProcessEndOfRun(&daq, file, collection, input);
    benchmark::DoNotOptimize(file->channels[0].data[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["GB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  Release_AnalysisCollection(collection);
  std::free(collection);
  Release_FileData(file);
  Free_Buffer(&file);
  FreeDAQConfig(&daq);
  Free_Analysis_Types();
}
BENCHMARK(BM_EndOfRunProcessing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
