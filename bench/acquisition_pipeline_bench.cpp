// The acquisition pipeline in real time: the acquisition thread on the simulated back-end,
// paced to the engine speed, hands cycles of 16 cylinder-pressure channels of 7200 samples
// (0.1 degree on four strokes, 3600 encoder pulses) to one consumer thread per slot, which
// waits on its slot's condition, takes its new cycles and reads every sample of each.
//
// What must hold at 10000 and 20000 rpm: no consumer is lapped by the ring (lost_cycles 0)
// and no consumer is ever more than 2 cycles behind (max_lag_cycles <= 2). The lag of a
// wake-up is the cycles it found waiting (taken in one batch, lapped ones included); over the
// 1000 cycles of a run the wake-ups' median (lag_median), 99th percentile (lag_p99) and
// worst (max_lag_cycles) are shown. The second argument 1 runs the same with every core of
// the machine busy once over (a spinning thread per core at the same priority). vs_engine
// is the cycles acquired per second as a ratio to the engine's (1.0: the acquisition kept
// pace); the unpaced case (rpm 0) shows how far beyond real time the producer alone can go.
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
constexpr uint32_t kCycles = 1000;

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
    uint64_t lost = 0;
    double seconds = 0;
    std::vector<uint64_t> lags;  // of every wake-up that found cycles, all slots
  };

  Result Run() {
    Result result;
    std::atomic<bool> stop{false};
    std::vector<std::vector<uint64_t>> lags(kChannels);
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
      result.lags.insert(result.lags.end(), lags[slot].begin(), lags[slot].end());
      result.lost += daq_->lost_cycles[slot].load();
    }
    benchmark::DoNotOptimize(sink.load());
    return result;
  }

 private:
  // An analysis thread's stand-in: every new cycle is read in full, as an analysis would.
  void Consume(uint32_t slot, std::atomic<bool>& stop, std::vector<uint64_t>& lags, std::atomic<float>& sink) {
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
      lags.push_back(batch.count + batch.lost);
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

// A spinning thread per core at the program's own priority, for as long as it lives.
class BusyCores {
 public:
  explicit BusyCores(bool on) {
    const unsigned cores = on ? std::max(1u, std::thread::hardware_concurrency()) : 0;
    for (unsigned k = 0; k < cores; ++k)
      threads_.emplace_back([this] {
        uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++n);
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The lag below which `share` of the wake-ups fall.
double Percentile(std::vector<uint64_t> lags, double share) {
  if (lags.empty()) return 0.0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(lags.size() - 1));
  std::nth_element(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(at), lags.end());
  return static_cast<double>(lags[at]);
}

void BM_AcquisitionPipeline(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::log::SetEntryHook([](int, const std::string&) {});  // the thread's diagnostics
  initialise_timer();
  const auto rpm = static_cast<uint32_t>(state.range(0));
  Pipeline::Result total;
  const BusyCores load(state.range(1) == 1);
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
    total.lags.insert(total.lags.end(), r.lags.begin(), r.lags.end());
  }
  const double worst = total.lags.empty() ? 0.0 : static_cast<double>(*std::max_element(total.lags.begin(), total.lags.end()));
  const double cycles_per_second = total.seconds > 0 ? total.cycles / total.seconds : 0.0;
  state.counters["cycles_per_s"] = cycles_per_second;
  state.counters["lag_median"] = Percentile(total.lags, 0.5);
  state.counters["lag_p99"] = Percentile(total.lags, 0.99);
  state.counters["max_lag_cycles"] = worst;
  state.counters["lost_cycles"] = static_cast<double>(total.lost);
  if (rpm > 0) state.counters["vs_engine"] = cycles_per_second / (rpm / 120.0);
  state.counters["pass"] = rpm == 0 || (total.lost == 0 && worst <= 2) ? 1.0 : 0.0;
}

BENCHMARK(BM_AcquisitionPipeline)
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
