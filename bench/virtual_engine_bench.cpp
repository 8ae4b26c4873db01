#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "analysis/virtual_engine.h"
#include "formats/virtual_engine_recording.h"
#include "tests/support/virtual_engine_recordings.h"
#include "util/log.h"

namespace {

// A four-stroke virtual engine at 20 samples per degree with `channels` pressure
// channels of 20 cycles, sampled every 0.1 degree from -360 to 360 degrees.
FileData* MakeVirtualEngine(uint32_t channels) {
  debug_level = LOG_SILENT;
  FileData* file = Create_FileData();
  constexpr uint32_t kCycles = 20, first = 7200, resolution = 2, samples = 7200;
  file->number_of_cycles = kCycles;
  for (uint32_t n = 0; n < channels; ++n) {
    const char name[] = {'P', static_cast<char>('A' + n), '\0'};
    Add_Channel(file, nullptr, name, false);
    Set_Channel_Measurement_Tables(file, n, 1, &first, &resolution, &samples);
    Calculate_Abscissa_Lookups(file, n);
    ChannelData& c = file->channels[n];
    c.data = static_cast<float*>(malloc(sizeof(float) * samples * kCycles));
    for (uint32_t i = 0; i < samples * kCycles; ++i) c.data[i] = static_cast<float>(i % 997);
    c.loaded = 1;
  }
  return file;
}

// The same recorded as an I-File with each cycle's duration and loaded as the simulator
// loads it, so that every call also reads the cycle's speed from the timing table.
FileData* LoadRecordedEngine(uint32_t channels) {
  debug_level = LOG_SILENT;
  const ifile_test::File f = ifile_test::PlayableRecording(
      channels, std::vector<int16_t>(20, 20000),
      [](uint32_t, uint32_t cycle, uint32_t j) { return (cycle * 7200 + j) % 997; }, "PCYL", 1);
  const std::string bytes = ifile_test::Build(f);
  const std::string path = (std::filesystem::temp_directory_path() / "virtual_engine_bench.dat").string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FileData* file = Create_FileData();
  if (!Load_Virtual_Engine(file, path.c_str(), VOLUME_KORDAL)) std::fprintf(stderr, "recording not loaded\n");
  std::remove(path.c_str());
  return file;
}

void Release(FileData* file) {
  Release_FileData(file);
  Free_Buffer(&file);
}

// The simulated back-end's read: for each sample of a cycle at 7200 samples per cycle,
// every channel at its angle, each cylinder in its own recorded cycle, with the speed.
void PlayCycles(benchmark::State& state, FileData* file, uint32_t channels) {
  constexpr uint32_t kSamplesPerCycle = 7200;
  int32_t cycle = 0;
  for (auto _ : state) {
    for (uint32_t s = 0; s < kSamplesPerCycle; ++s) {
      const float degrees = static_cast<float>(s) / kSamplesPerCycle * 720.0f;
      for (uint32_t n = 0; n < channels; ++n) {
        float rpm;
        const float shift = 180.0f * static_cast<float>(n);
        benchmark::DoNotOptimize(
            VirtualEngineValueAt(file, n, degrees - shift, cycle + static_cast<int32_t>(n) + 1, &rpm, 4));
        benchmark::DoNotOptimize(rpm);
      }
    }
    ++cycle;
  }
  state.SetItemsProcessed(state.iterations() * kSamplesPerCycle * channels);
}

void BM_VirtualEngineValueAt(benchmark::State& state) {
  const auto channels = static_cast<uint32_t>(state.range(0));
  FileData* file = MakeVirtualEngine(channels);
  PlayCycles(state, file, channels);
  Release(file);
}
BENCHMARK(BM_VirtualEngineValueAt)->Arg(1)->Arg(9);

void BM_VirtualEngineValueAtRecording(benchmark::State& state) {
  const auto channels = static_cast<uint32_t>(state.range(0));
  FileData* file = LoadRecordedEngine(channels);
  PlayCycles(state, file, channels);
  Release(file);
}
BENCHMARK(BM_VirtualEngineValueAtRecording)->Arg(9);

// The built-in trace, as played without a virtual engine.
void BM_SimulatedWaveformAt(benchmark::State& state) {
  FileData* file = MakeVirtualEngine(0);
  constexpr uint32_t kSamplesPerCycle = 7200;
  for (auto _ : state) {
    for (uint32_t s = 0; s < kSamplesPerCycle; ++s) {
      const float degrees = static_cast<float>(s) / kSamplesPerCycle * 720.0f;
      benchmark::DoNotOptimize(SimulatedWaveformAt(file, degrees, 12.5f));
    }
  }
  state.SetItemsProcessed(state.iterations() * kSamplesPerCycle);
  Release(file);
}
BENCHMARK(BM_SimulatedWaveformAt);

}  // namespace
