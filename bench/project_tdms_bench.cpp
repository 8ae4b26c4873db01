// TDMS import: a 200 MB file of indicating data (16 cylinder-pressure channels of doubles,
// 1085 cycles at half a degree) loaded into a data file, against a plain read of the same
// bytes into fresh memory; the import must keep at least half that speed.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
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

template <typename T>
void PutValue(std::string* out, T value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string* out, const std::string& text) {
  PutValue(out, static_cast<uint32_t>(text.size()));
  out->append(text);
}

// A segment as the format describes it: the 28-byte lead-in, the metadata, the raw data.
void PutSegment(std::string* out, uint32_t toc, const std::string& metadata, const std::string& raw) {
  out->append("TDSm");
  PutValue(out, toc);
  PutValue(out, uint32_t{4713});
  PutValue(out, static_cast<uint64_t>(metadata.size() + raw.size()));
  PutValue(out, static_cast<uint64_t>(metadata.size()));
  *out += metadata;
  *out += raw;
}

constexpr uint64_t kChunksPerSegment = 10000;
constexpr uint32_t kTocMetaData = 1u << 1, kTocNewObjectList = 1u << 2, kTocRawData = 1u << 3;

const std::string& SmallChunksFile(uint64_t chunks) {
  static kordal_bench::BenchFolder folder("kordal_tdms_chunks_bench");
  static std::map<uint64_t, std::string> paths;
  std::string& path = paths[chunks];
  if (!path.empty()) return path;
  path = folder.File("chunks_" + std::to_string(chunks) + ".tdms");
  std::string metadata;
  PutValue(&metadata, uint32_t{4});
  for (const char* object : {"/", "/'G'"}) {
    PutText(&metadata, object);
    PutValue(&metadata, uint32_t{0xFFFFFFFF});  // no raw data
    PutValue(&metadata, uint32_t{0});           // no properties
  }
  for (const auto& [name, type] : {std::pair{"/'G'/'X'", 2u}, std::pair{"/'G'/'Y'", 9u}}) {  // int16, float
    PutText(&metadata, name);
    PutValue(&metadata, uint32_t{20});
    PutValue(&metadata, type);
    PutValue(&metadata, uint32_t{1});
    PutValue(&metadata, uint64_t{1});
    PutValue(&metadata, uint32_t{0});
  }
  std::ofstream out(path, std::ios::binary);
  std::string segment, raw;
  for (uint64_t done = 0; done < chunks; done += kChunksPerSegment) {
    raw.clear();
    for (uint64_t k = done; k < std::min(chunks, done + kChunksPerSegment); ++k) {
      PutValue(&raw, static_cast<int16_t>(k % 30000));
      PutValue(&raw, static_cast<float>(k) * 0.5f);
    }
    segment.clear();
    if (done == 0)
      PutSegment(&segment, kTocMetaData | kTocNewObjectList | kTocRawData, metadata, raw);
    else
      PutSegment(&segment, kTocRawData, "", raw);
    out.write(segment.data(), static_cast<std::streamsize>(segment.size()));
  }
  return path;
}

void BM_ReadSmallChunksFileBytes(benchmark::State& state) {
  kordal_bench::ReadIntoFreshMemory(state, SmallChunksFile(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_ReadSmallChunksFileBytes)->Arg(1'000'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSmallChunks(benchmark::State& state) {
  const uint64_t chunks = static_cast<uint64_t>(state.range(0));
  const std::string& path = SmallChunksFile(chunks);
  std::vector<double> values(chunks);
  double held = 0;
  for (auto _ : state) {
    kordal_bench::ReturnFreeMemory(state);
    const size_t heap_before = mallinfo2().uordblks;
    DDCFileHandle file = nullptr;
    DDCChannelGroupHandle group = nullptr;
    DDCChannelHandle channels[2] = {};
    if (DDC_OpenFileEx(path.c_str(), "TDMS", 1, &file) != DDC_NoError ||
        DDC_GetChannelGroups(file, &group, 1) != DDC_NoError || DDC_GetChannels(group, channels, 2) != DDC_NoError) {
      state.SkipWithError("not opened");
      break;
    }
    held = static_cast<double>(mallinfo2().uordblks - heap_before);
    for (DDCChannelHandle channel : channels)
      if (DDC_GetDataValuesAsDouble(channel, 0, chunks, values.data()) != DDC_NoError) state.SkipWithError("not read");
    if (values[chunks - 1] != static_cast<double>(static_cast<float>(chunks - 1) * 0.5f))
      state.SkipWithError("wrong values");
    benchmark::DoNotOptimize(values.data());
    DDC_CloseFile(file);
  }
  state.counters["held_bytes_per_chunk"] = held / static_cast<double>(chunks);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadSmallChunks)->Arg(1'000'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"TDMS import vs a read of the file's bytes into fresh memory",
                                   "BM_ReadFileBytes/real_time", "BM_LoadTDMSFile/real_time", 0.5},
                                  {"1 million small chunks read vs a read of the file's bytes",
                                   "BM_ReadSmallChunksFileBytes/1000000/real_time",
                                   "BM_ReadSmallChunks/1000000/real_time", 0.25},
                                  {"4 million small chunks read vs a read of the file's bytes",
                                   "BM_ReadSmallChunksFileBytes/4000000/real_time",
                                   "BM_ReadSmallChunks/4000000/real_time", 0.25})
