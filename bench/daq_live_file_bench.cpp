// Memory of the live data file of the simulated sixteen-cylinder engine. The build allocates
// every buffer once at full ring size and touches it, so the resident memory of a ring of 1010
// cycles should be (16 x 880 + 16 x 121) samples x 1010 cycles x 4 bytes and no more, beside
// the crank-angle lookup tables of its channels, which do not grow with the ring.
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
#include <cstring>
#include <memory>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "tests/support/simulated_daq_config.h"
#include "util/log.h"

namespace {

constexpr double kSamplesPerCycle = 16.0 * 880 + 16.0 * 121;
constexpr double kRingBytes = kSamplesPerCycle * 1010 * 4;

double ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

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

void LiveFileMemory(benchmark::State& state) {
  // Every large block its own mapping, returned when freed: each build starts from the same
  // resident memory.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024);
  debug_level = LOG_SILENT;
  Initialise_Analysis_Types();
  auto daq = std::make_unique<DAQStructure>();
  DataSource source;
  daq->daq_source = &source;
  ResetDAQConfig(daq.get(), 0, "");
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

}  // namespace

// 0: the analyses switched off; 1: every analysis the channel types allow, as the template
// leaves the selection (the file is the same, the analysis records grow).
BENCHMARK(LiveFileMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
