#include <benchmark/benchmark.h>

#include "analysis/filedata.h"
#include "util/log.h"

// A data file with its theta table at 7200 samples per revolution (28801 angles).
static void BM_CreateFileData(benchmark::State& state) {
  debug_level = LOG_SILENT;
  for (auto _ : state) {
    FileData* file = Create_FileData();
    benchmark::DoNotOptimize(file->theta[2 * file->samples_per_cycle]);
    Release_FileData(file);
    Free_Buffer(&file);
  }
  state.SetItemsProcessed(state.iterations() * 28801);
}
BENCHMARK(BM_CreateFileData);

// The theta table alone, rebuilt for a new crank resolution.
static void BM_SetCrankResolution(benchmark::State& state) {
  debug_level = LOG_SILENT;
  FileData* file = Create_FileData();
  const auto resolution = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    Set_Crank_Resolution(file, resolution);
    benchmark::DoNotOptimize(file->theta[1]);
  }
  state.SetItemsProcessed(state.iterations() * (2 * file->samples_per_cycle + 1));
  Release_FileData(file);
  Free_Buffer(&file);
}
BENCHMARK(BM_SetCrankResolution)->Arg(720)->Arg(7200)->Arg(36000);
