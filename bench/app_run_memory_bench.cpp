// The program's memory over runs on the simulated sixteen-cylinder engine (hardware template
// 11: 16 cylinder pressures and their analyses, every analysis selected, a ring of 1000 + 10
// cycles). The acquisition is set up as the program's start-up does, with the allocator as
// the program sets it (kordal::memory::KeepLargeBlocksMapped); then five rounds of a run on
// the program's own run threads (the simulated back-end on the real clock) for kCycles
// analysed cycles, stopped as the window stops a run (the run threads ended, the end-of-run
// processing of the rings, the allocator's free memory returned).
//
// Measured against what the structures need: `needed` is the live structures' memory as
// they are built and cleared (the ring of samples, the crank-angle tables and the analysis
// records; OnlineMemory of bench/daq_live_file_bench.cpp builds and measures them the same
// way) and that of the recording's buffer each run builds beside them (the configuration's
// recording cycles), plus the kept results of the cycles analysed so far (every crank-angle trace and
// spectrum the configuration keeps per cycle, at most the ring's cycles). Counters, each
// resident memory the runs add over the process before the acquisition was set up:
// - online_x1, online_x5: resident over needed while the first and the fifth run run, at
//   the same analysed cycle (goal at most 1.3);
// - after_x1, after_x5: the same after the first and the fifth run (goal at most 1.3);
// - after_5_over_1: resident after the fifth run over that after the first (goal 1.0: no
//   growth from run to run; held to 1.02);
// - allocated_GB: what the live structures allocate, kept results for the whole ring
//   included (resident only where written).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "app/run/acquisition_start.h"
#include "app/run/run_control.h"
#include "app/run/run_start.h"
#include "app/run/run_stop.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "platform/memory/large_block.h"
#include "bench/resident_memory.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/support/acquisition_end.h"
#include "tests/support/live_structures.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using namespace kordal::app;
using namespace std::chrono_literals;

constexpr int32_t kSixteenCylinders = 11;
constexpr uint64_t kCycles = 300;
constexpr int kRounds = 5;

using kordal_bench::ResidentBytes;

double AllocatedBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// The live structures of the template as built and cleared for a run, resident; their kept
// results' bytes per cycle; all they allocate.
struct Needs {
  double built = 0, kept_per_cycle = 0, allocated = 0;
  uint32_t ring_cycles = 0;
};

Needs MeasureNeeds() {
  Needs n;
  kordal::testing::LiveStructures live(kSixteenCylinders);
  kordal::memory::ReturnFreeMemory();
  const double resident = ResidentBytes(), allocated = AllocatedBytes();
  if (!live.Build()) return n;
  FileData* file = live.source.file;
  file->number_of_cycles = live.daq->cycles + live.daq->buffer_cycles;
  Reset_Channel_Buffers(file);
  Reset_Statistics(file, live.source.analysis);
  file->number_of_cycles = live.daq->cycles;
  n.built = ResidentBytes() - resident;
  n.allocated = AllocatedBytes() - allocated;
  n.ring_cycles = live.daq->cycles + live.daq->buffer_cycles;
  double kept = 0;
  kordal::testing::ForEachKeptResult(*live.source.analysis, [&kept](float*, std::size_t count) {
    kept += 4.0 * static_cast<double>(count);
  });
  n.kept_per_cycle = kept / live.daq->cycles;
  // The recording's buffer, which every run builds beside the live file.
  DataSource capture;
  capture.file = Create_FileData();
  capture.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  const double before_capture = ResidentBytes(), allocated_before_capture = AllocatedBytes();
  if (InitialiseDAQStructures(capture.file, capture.analysis, live.daq.get(), live.daq->clock_type,
                              live.daq->recording_cycles, live.daq->recording_cycles)) {
    n.built += ResidentBytes() - before_capture;
    n.allocated += AllocatedBytes() - allocated_before_capture;
  }
  Release_AnalysisCollection(capture.analysis);
  std::free(capture.analysis);
  Release_FileData(capture.file);
  std::free(capture.file);
  return n;
}

class Program {
 public:
  Program() {
    initialise_timer();
    Initialise_Analysis_Types();
    AcquisitionStartHooks hooks;
    hooks.createDAQDataSource = [this] { return source_ = NewAcquisitionDataSource(); };
    hooks.newDAQFileDataSource = [] { return NewAcquisitionDataSource(); };
    hooks.resetDialog = [](DAQStructure* d) {
      ResetDAQConfig(d, kSixteenCylinders, "");
      return true;
    };
    AcquisitionStartSettings settings;
    settings.daqConfigPath = "/nonexistent/config.daq";
    ready_ = InitialiseAcquisition(&daq_, &resident_, settings, hooks) && daq_.vendor == VENDOR_SIMULATED &&
             InitialiseDAQStructures(source_->file, source_->analysis, &daq_, daq_.clock_type,
                                     daq_.cycles + daq_.buffer_cycles, daq_.cycles);
    factory_ = NewRunThreadFactory(&sink_);
  }
  ~Program() { kordal::testing::EndAcquisition(&daq_, &threads_, &resident_, source_); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool ready() const { return ready_; }

  // Starts a run and waits until `cycles` are analysed; false when it did not get there.
  bool Run(uint64_t cycles) {
    RunStartHooks hooks;
    hooks.messageBox = [](const std::string&, int) { return kAnswerYes; };
    if (!StartRun(&daq_, &threads_, &resident_, *factory_, hooks)) return false;
    for (int i = 0; i < 120000; ++i) {
      if (daq_.display_cycle.load() >= cycles) return true;
      if (daq_.daq_status.load() == DAQ_ENDED) return false;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  // The window's stop: the run threads ended, the rings processed, free memory returned.
  void Stop() {
    EndOfRunInput input;
    StopRunThreads(&daq_, &threads_);
    input.mark = daq_.display_cycle.load();
    input.ringFull = daq_.display_ring_wrapped.load() != 0;
    ProcessEndOfRun(&daq_, daq_.daq_source->file, daq_.daq_source->analysis, input);
    kordal::memory::ReturnFreeMemory();
  }

  uint32_t AnalysedCycles() const { return daq_.display_cycle.load(); }

 private:
  DAQStructure daq_;
  ResidentThreads resident_;
  RunThreads threads_;
  DataSource* source_ = nullptr;
  acquisition_test::RecordingSink sink_;
  std::unique_ptr<RunThreadFactory> factory_;
  bool ready_ = false;
};

// The program's reports dropped: neither printed nor kept, so they cost no memory of their own.
struct Quiet {
  Quiet() {
    debug_level = LOG_SILENT;
    kordal::log::SetEntryHook([](int, const std::string&) {});
    kordal::log::SetBoxHook([](const std::string&, const std::string&) {});
  }
  ~Quiet() {
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
  }
};

void Verdict(const char* what, double ratio, double goal) {
  std::printf("  %-58s %7.3f  (goal <= %.3f) %s\n", what, ratio, goal, ratio <= goal ? "ok" : "ABOVE GOAL");
}

void RunMemory(benchmark::State& state) {
  const Quiet quiet;
  kordal::memory::KeepLargeBlocksMapped();  // as the program's start-up
  const Needs needs = MeasureNeeds();
  if (needs.built == 0) {
    state.SkipWithError("the live structures were not built");
    return;
  }
  for (auto _ : state) {
    kordal::memory::ReturnFreeMemory();
    const double base = ResidentBytes();
    Program program;
    if (!program.ready()) {
      state.SkipWithError("the acquisition was not set up");
      break;
    }
    double online[kRounds] = {}, after[kRounds] = {}, needed[kRounds] = {};
    for (int round = 0; round < kRounds; ++round) {
      if (!program.Run(kCycles)) {
        state.SkipWithError("a run did not reach its cycles");
        break;
      }
      online[round] = ResidentBytes() - base;
      const double cycles = std::min<double>(program.AnalysedCycles(), needs.ring_cycles);
      needed[round] = needs.built + needs.kept_per_cycle * cycles;
      program.Stop();
      after[round] = ResidentBytes() - base;
    }
    state.counters["needed_MB"] = needed[0] / 1e6;
    state.counters["online_x1"] = online[0] / needed[0];
    state.counters["online_x5"] = online[kRounds - 1] / needed[kRounds - 1];
    state.counters["after_x1"] = after[0] / needed[0];
    state.counters["after_x5"] = after[kRounds - 1] / needed[kRounds - 1];
    state.counters["after_5_over_1"] = after[kRounds - 1] / after[0];
    state.counters["allocated_GB"] = needs.allocated / 1e9;
    std::printf("\n%-8s %12s %12s %12s\n", "run", "online MB", "after MB", "needed MB");
    for (int round = 0; round < kRounds; ++round)
      std::printf("%-8d %12.1f %12.1f %12.1f\n", round + 1, online[round] / 1e6, after[round] / 1e6,
                  needed[round] / 1e6);
    std::printf("\nResident memory over what the structures need, measured in this run:\n");
    Verdict("online, first run", online[0] / needed[0], 1.3);
    Verdict("online, fifth run", online[kRounds - 1] / needed[kRounds - 1], 1.3);
    Verdict("after the first run", after[0] / needed[0], 1.3);
    Verdict("after the fifth run", after[kRounds - 1] / needed[kRounds - 1], 1.3);
    Verdict("after the fifth run over after the first", after[kRounds - 1] / after[0], 1.02);
  }
}
BENCHMARK(RunMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace


