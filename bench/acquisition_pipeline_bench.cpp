// The acquisition pipeline in real time: the acquisition thread on the simulated back-end,
// paced to the engine speed, hands cycles of 16 cylinder-pressure channels of 7200 samples
// (0.1 degree on four strokes, 3600 encoder pulses) to one consumer thread per slot, which
// waits on its slot's condition, takes its new cycles and reads every sample of each.
//
// What must hold at 10000 and 20000 rpm: no consumer is lapped by the ring (lost_cycles 0)
// and no consumer is ever more than 2 cycles behind (max_lag_cycles <= 2). vs_engine is the
// cycles acquired per second as a ratio to the engine's (1.0: the acquisition kept pace);
// the unpaced case (rpm 0) shows how far beyond real time the producer alone can go.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "tests/support/simulated_daq_config.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using namespace kordal::acquisition;

constexpr uint32_t kChannels = 16;
constexpr uint32_t kCycles = 400;

class Pipeline {
 public:
  explicit Pipeline(uint32_t rpm) {
    Initialise_Analysis_Types();
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq_->daq_source = &source_;
    ResetDAQConfig(daq_.get(), 0, "");
    DAQStructure& d = *daq_;
    d.vendor = VENDOR_SIMULATED;
    d.clock_type = CLOCK_CRANK_ANGLE;
    d.engine.number_of_strokes = 4;
    d.engine.number_of_cylinders = kChannels;
    d.encoder_resolution = 3600;
    d.minimum_resolution = 3600;
    d.cycles = 20;
    d.buffer_cycles = 5;
    d.segments_per_cycle = 4;
    d.timeout = 1.0f;
    d.trigger_type = TRIGGER_DIGITAL;
    d.speed_calculation = 1;
    d.counter_size = 32;
    d.sim_use_file_speed = 0;
    d.sim_fixed_speed = rpm;  // 0: unpaced
    d.sim_speed = 1000.0f;
    for (uint32_t n = 1; n <= kChannels; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "CYLPR%u", n);
      DAQChannel* c = kordal::testing::AddDAQChannel(d, name, CHANNEL_CYLPR, n);
      c->tdc_offset = static_cast<float>((n - 1) * 720 / kChannels);
      c->slope = 1.0f;
      c->filter.type = FILTER_NONE;
      kordal::testing::SetChannelBlocks(d, *c, {{-360.0f, 360.0f, 0.1f}});
    }
    ok_ = InitialiseDAQStructures(source_.file, source_.analysis, &d, d.clock_type, d.cycles + d.buffer_cycles,
                                  d.cycles) &&
          kordal::daq::CreateRunWaitObjects(&d, d.file_channel_count);
    d.display_condition = &resident_;
    d.watchdog_condition = &resident_;
    d.ls_output_condition = &resident_;
    d.alarm_condition = &resident_;
    d.ls_tasks_configured = 1;
    d.daq_status = DAQ_STARTING;
  }
  ~Pipeline() {
    FreeDAQConfig(daq_.get());
    daq_.reset();
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    Free_Analysis_Types();
  }
  bool ok() const { return ok_; }

  struct Result {
    uint64_t cycles = 0;
    uint64_t max_lag = 0;
    uint64_t lost = 0;
    double seconds = 0;
  };

  Result Run() {
    Result result;
    std::atomic<bool> stop{false};
    std::vector<std::atomic<uint64_t>> lags(kChannels);
    std::vector<std::thread> consumers;
    std::atomic<float> sink{0.0f};
    for (uint32_t slot = 0; slot < kChannels; ++slot)
      consumers.emplace_back([&, slot] { Consume(slot, stop, lags[slot], sink); });
    const auto start = std::chrono::steady_clock::now();
    DAQThread thread(nullptr, daq_.get());
    thread.Run(0);
    while (daq_->run_cycle_count.load() < kCycles && daq_->daq_status.load() != DAQ_ENDED)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cycles = daq_->run_cycle_count.load();
    daq_->daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
    stop = true;
    WakeAllConsumers(daq_.get());
    for (std::thread& t : consumers) t.join();
    for (uint32_t slot = 0; slot < kChannels; ++slot) {
      result.max_lag = std::max(result.max_lag, lags[slot].load());
      result.lost += daq_->lost_cycles[slot].load();
    }
    benchmark::DoNotOptimize(sink.load());
    return result;
  }

 private:
  // An analysis thread's stand-in: every new cycle is read in full, as an analysis would.
  void Consume(uint32_t slot, std::atomic<bool>& stop, std::atomic<uint64_t>& max_lag, std::atomic<float>& sink) {
    const ChannelData& channel = source_.file->channels[slot];
    uint64_t consumed = 0;
    while (!stop.load()) {
      {
        std::unique_lock lock(*daq_->slot_mutexes[slot]);
        daq_->slot_conditions[slot]->wait_for(lock, std::chrono::milliseconds(daq_->wait_timeout.load()),
                                              [&] { return stop.load() || PublishedCycles(*daq_, slot) > consumed; });
      }
      const CycleBatch batch = TakeNewCycles(*daq_, slot, consumed);
      if (batch.count == 0) continue;
      max_lag.store(std::max(max_lag.load(), batch.count + batch.lost));
      float sum = 0.0f;
      for (uint64_t cycle = batch.first; cycle < batch.first + batch.count; ++cycle) {
        const float* data = channel.data + std::size_t{RingIndex(*daq_, cycle)} * channel.samples_per_cycle;
        for (uint32_t j = 0; j < channel.samples_per_cycle; ++j) sum += data[j];
      }
      sink.store(sum);
      consumed = batch.first + batch.count;
    }
  }

  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  DataSource source_;
  std::condition_variable resident_;
  bool ok_ = false;
};

void BM_AcquisitionPipeline(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::log::SetEntryHook([](int, const std::string&) {});  // the thread's diagnostics
  initialise_timer();
  const auto rpm = static_cast<uint32_t>(state.range(0));
  Pipeline::Result total;
  for (auto _ : state) {
    Pipeline pipeline(rpm);
    if (!pipeline.ok()) {
      state.SkipWithError("the live data file could not be built");
      return;
    }
    const Pipeline::Result r = pipeline.Run();
    total.cycles += r.cycles;
    total.seconds += r.seconds;
    total.lost += r.lost;
    total.max_lag = std::max(total.max_lag, r.max_lag);
  }
  const double cycles_per_second = total.seconds > 0 ? total.cycles / total.seconds : 0.0;
  state.counters["cycles_per_s"] = cycles_per_second;
  state.counters["max_lag_cycles"] = static_cast<double>(total.max_lag);
  state.counters["lost_cycles"] = static_cast<double>(total.lost);
  if (rpm > 0) state.counters["vs_engine"] = cycles_per_second / (rpm / 120.0);
  state.counters["pass"] = rpm == 0 || (total.lost == 0 && total.max_lag <= 2) ? 1.0 : 0.0;
}

BENCHMARK(BM_AcquisitionPipeline)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
