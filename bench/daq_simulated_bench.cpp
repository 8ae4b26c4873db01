// The simulated back-end's read: a recorded virtual engine of nine channels played into the
// acquisition's raw buffer. The budget is 100 M values per second on one core; the counter
// vs_budget gives the rate as a ratio to it (1.0 = the budget).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/simulated/simulated_backend.h"
#include "tests/support/virtual_engine_recordings.h"
#include "util/log.h"

namespace {

constexpr uint32_t kSamplesPerCycle = 7200;
constexpr double kBudget = 100e6;  // values per second

// Nine channels of 20 cycles at 0.05 degrees, sampled every 0.1 degree, with cycle times.
bool LoadRecording(DAQStructure* daq) {
  const ifile_test::File f =
      ifile_test::PlayableRecording(9, std::vector<int16_t>(20, 20000),
                                    [](uint32_t, uint32_t cycle, uint32_t j) { return (cycle * 7200 + j) % 997; });
  const std::string bytes = ifile_test::Build(f);
  const std::string path = (std::filesystem::temp_directory_path() / "daq_simulated_bench.dat").string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  daq->virtual_engine.file = Create_FileData();
  const bool loaded = Load_Virtual_Engine_From_IFile(path.c_str(), daq->virtual_engine.file, daq);
  std::remove(path.c_str());
  return loaded;
}

// Four cylinder pressures, four ignition signals and block acceleration.
void AddChannels(DAQStructure* daq) {
  auto add = [daq](uint32_t type, uint32_t cylinder) {
    DAQChannel* channel = kordal::daq::NewRecord<DAQChannel>();
    channel->input_type = INPUT_ANALOGUE;
    channel->type = type;
    channel->cylinder = cylinder;
    channel->slope = 2.0f;
    channel->offset = 1.0f;
    channel->tdc_offset = 180.0f * static_cast<float>(cylinder);
    channel->daq_position = daq->analogue_count++;
    kordal::daq::AppendRecord(&daq->daq_channels, channel);
  };
  for (uint32_t type : {CHANNEL_CYLPR, CHANNEL_SPKPRICURR})
    for (uint32_t cylinder = 1; cylinder <= 4; ++cylinder) add(type, cylinder);
  add(CHANNEL_BLOCKACC, 1);
}

void Play(benchmark::State& state, bool recorded) {
  debug_level = LOG_SILENT;
  DAQStructure daq;
  daq.engine.number_of_strokes = 4;
  daq.samples_per_cycle = kSamplesPerCycle;
  if (recorded && !LoadRecording(&daq)) {
    state.SkipWithError("the recording did not load");
    return;
  }
  AddChannels(&daq);
  std::vector<double> buffer(size_t{kSamplesPerCycle} * daq.analogue_count);
  uint32_t position = 0;
  int32_t cycle = 0;
  float speed = 0;
  for (auto _ : state) {
    Generate_Virtual_Engine_Samples(&daq, &position, &cycle, kSamplesPerCycle, kSamplesPerCycle, &speed, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  const double values = double(kSamplesPerCycle) * daq.analogue_count;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values));
  state.counters["vs_budget"] = benchmark::Counter(values / kBudget, benchmark::Counter::kIsIterationInvariantRate);
  FreeDAQConfig(&daq);
}

void BM_GenerateVirtualEngineSamples(benchmark::State& state) { Play(state, true); }
BENCHMARK(BM_GenerateVirtualEngineSamples);

void BM_GenerateBuiltInWaveform(benchmark::State& state) { Play(state, false); }
BENCHMARK(BM_GenerateBuiltInWaveform);

}  // namespace
