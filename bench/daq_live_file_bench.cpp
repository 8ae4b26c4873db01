// Memory of the live data file of the simulated sixteen-cylinder engine. The build allocates
// every buffer once at full ring size and touches it, so the resident memory of a ring of 1010
// cycles should be (16 x 880 + 16 x 121) samples x 1010 cycles x 4 bytes and no more, beside
// the crank-angle lookup tables of its channels, which do not grow with the ring.
//
// OnlineMemory builds the live data file and its analysis as a run of template 11 (the
// simulated sixteen-cylinder engine with every analysis selected and the default ring of 1000
// + 10 cycles) does, clears them as a run's start does, and reports the resident memory that
// adds (start_MB) beside what is resident of the parts (parts_MB: ring, lookups, analysis
// records as built) and their ratio (x_parts, goal at most 1.3). Then every ring cycle of
// every kept result is written once, as a lap of the analysis threads does; lap_MB is the
// resident memory after it against the ring, the lookups and every kept result in full
// (lap_parts_MB, ratio x_lap_parts).
//
// Reported: file_MB, the resident memory the file adds (analysis records left out: they are
// the analysis library's and reported apart as analysis_MB); ring_MB, the ring of samples;
// per_cycle_ratio, the file's growth from a ring of 10 to one of 1010 cycles over 1000 cycles
// of samples (1.0: each ring cycle costs its samples exactly); lookups_MB, what the file holds
// beside the ring.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "bench/resident_memory.h"
#include "tests/support/live_structures.h"
#include "tests/support/simulated_daq_config.h"
#include "util/log.h"

namespace {

constexpr double kSamplesPerCycle = 16.0 * 880 + 16.0 * 121;
constexpr double kRingBytes = kSamplesPerCycle * 1010 * 4;

using kordal_bench::ResidentBytes;

struct Measured {
  bool built = false;
  double file = 0;      // bytes
  double analysis = 0;  // bytes
};

// Builds the live file of a ring of `cycles` + 10 cycles and measures it.
Measured BuildAndMeasure(DAQStructure& daq, uint32_t cycles) {
  DataSource& source = *daq.daq_source;
  daq.cycles = cycles;
  daq.buffer_cycles = 10;
  source.file = Create_FileData();
  source.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  malloc_trim(0);
  Measured m;
  const double before = ResidentBytes();
  m.built = InitialiseDAQStructures(source.file, source.analysis, &daq, daq.clock_type, cycles + 10, cycles);
  const double built = ResidentBytes();
  Release_AnalysisCollection(source.analysis);
  malloc_trim(0);
  m.file = ResidentBytes() - before;
  m.analysis = built - before - m.file;
  std::free(source.analysis);
  Release_FileData(source.file);
  std::free(source.file);
  source = DataSource{};
  return m;
}

// The configuration of hardware template `number` with `source` as its live data source.
std::unique_ptr<DAQStructure> NewConfiguration(DataSource& source, int32_t number) {
  debug_level = LOG_SILENT;
  Initialise_Analysis_Types();
  auto daq = std::make_unique<DAQStructure>();
  daq->daq_source = &source;
  ResetDAQConfig(daq.get(), number, "");
  return daq;
}

void LiveFileMemory(benchmark::State& state) {
  // Every large block its own mapping, returned when freed: each build starts from the same
  // resident memory.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024);
  DataSource source;
  auto daq = NewConfiguration(source, 0);
  kordal::testing::BuildSimulatedSixteenCylinders(*daq);
  if (state.range(0) == 0) std::memset(daq->analysis_selection, 0, daq->analysis_selection_count);

  Measured small, full;
  for (auto _ : state) {
    small = BuildAndMeasure(*daq, 1);
    full = BuildAndMeasure(*daq, 1000);
    if (!small.built || !full.built) state.SkipWithError("the live file was not built");
  }
  state.counters["file_MB"] = full.file / 1e6;
  state.counters["analysis_MB"] = full.analysis / 1e6;
  state.counters["ring_MB"] = kRingBytes / 1e6;
  state.counters["lookups_MB"] = (full.file - kRingBytes) / 1e6;
  state.counters["per_cycle_ratio"] = (full.file - small.file) / (kSamplesPerCycle * 999 * 4);
  FreeDAQConfig(daq.get());
  Free_Analysis_Types();
}

void OnlineMemory(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::testing::LiveStructures live(11, [](DAQStructure& d) {
    d.vendor = VENDOR_SIMULATED;
    FreeVisionChannels(&d);
  });
  FileData*& file = live.source.file;
  double start = 0, parts = 0, lap = 0, lap_parts = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const double before = ResidentBytes();
    if (!live.Build()) {
      state.SkipWithError("the live file was not built");
      break;
    }
    const double built = ResidentBytes() - before;
    // The run's start clears the samples and every statistic and kept result.
    file->number_of_cycles = live.daq->cycles + live.daq->buffer_cycles;
    Reset_Channel_Buffers(file);
    Reset_Statistics(file, live.source.analysis);
    file->number_of_cycles = live.daq->cycles;
    start = ResidentBytes() - before;
    parts = built;
    double kept = 0;
    kordal::testing::ForEachKeptResult(*live.source.analysis, [&kept](float* values, std::size_t count) {
      std::fill_n(values, count, 1.0f);
      kept += 4.0 * static_cast<double>(count);
    });
    lap = ResidentBytes() - before;
    lap_parts = built + kept;
    live.Release();
  }
  state.counters["start_MB"] = start / 1e6;
  state.counters["parts_MB"] = parts / 1e6;
  state.counters["x_parts"] = parts > 0 ? start / parts : 0;
  state.counters["lap_MB"] = lap / 1e6;
  state.counters["lap_parts_MB"] = lap_parts / 1e6;
  state.counters["x_lap_parts"] = lap_parts > 0 ? lap / lap_parts : 0;
}

}  // namespace

BENCHMARK(OnlineMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// 0: the analyses switched off; 1: every analysis the channel types allow, as the template
// leaves the selection (the file is the same, the analysis records grow).
BENCHMARK(LiveFileMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
