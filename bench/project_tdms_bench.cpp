// TDMS import: a 200 MB file of indicating data (16 cylinder-pressure channels of doubles,
// 1085 cycles at half a degree) loaded into a data file, against a plain read of the same
// bytes into fresh memory; the import must keep at least half that speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "bench/bench_ratios.h"
#include "bench/fresh_read.h"
#include "platform/tdms/tdms.h"
#include "project/tdms_file.h"
#include "util/log.h"

namespace {

constexpr int kChannels = 16;
constexpr size_t kSamplesPerCycle = 1440;
constexpr size_t kCycles = 1085;

// Writes the file once, in the layout the import accepts.
const std::string& BenchFile() {
  static kordal_bench::BenchFolder folder("kordal_tdms_bench");
  static const std::string path = [] {
    const std::string file = folder.File("indicating.tdms");
    std::filesystem::remove(file);
    DDCFileHandle tdms = nullptr;
    DDCChannelGroupHandle group = nullptr;
    DDC_CreateFile(file.c_str(), "TDMS", "bench", "", "Indicating Cycle Based", "Ruda-Redurizev", &tdms);
    DDC_CreateFilePropertyString(tdms, "SWsource", "Indicating Data");
    DDC_AddChannelGroup(tdms, "Angle", "", &group);
    DDC_CreateChannelGroupPropertyString(group, "GroupType", "Angle Group Overlap");
    DDC_CreateChannelGroupPropertyDouble(group, "GroupRES", 0.5);
    DDC_CreateChannelGroupPropertyInt32(group, "NCyl", kChannels);
    std::vector<double> values(kSamplesPerCycle * kCycles);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 1.0 + static_cast<double>(i % kSamplesPerCycle) * 0.01;
    for (int c = 0; c < kChannels; ++c) {
      DDCChannelHandle channel = nullptr;
      const std::string name = "P" + std::to_string(c + 1);
      DDC_AddChannel(group, DDC_Double, name.c_str(), "", "bar", &channel);
      DDC_CreateChannelPropertyString(channel, "Type_Ch01", "Indicating");
      DDC_SetDataValues(channel, values.data(), values.size());
    }
    DDC_SaveFile(tdms);
    DDC_CloseFile(tdms);
    return file;
  }();
  return path;
}

void BM_ReadFileBytes(benchmark::State& state) { kordal_bench::ReadIntoFreshMemory(state, BenchFile()); }
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTDMSFile(benchmark::State& state) {
  debug_level = LOG_SILENT;
  const std::string& path = BenchFile();
  for (auto _ : state) {
    kordal_bench::ReturnFreeMemory(state);
    FileData* file = Create_FileData();
    if (!LoadTDMSFile(file, path.c_str(), nullptr) || file->number_of_channels != kChannels ||
        file->number_of_cycles != kCycles)
      state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(file->channels);
    state.PauseTiming();
    Release_FileData(file);
    Free_Buffer(&file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadTDMSFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"TDMS import vs a read of the file's bytes into fresh memory",
                                   "BM_ReadFileBytes/real_time", "BM_LoadTDMSFile/real_time", 0.5})
