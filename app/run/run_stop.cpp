/*
 * Ends a run in two halves: waiting for the run threads, then turning the live buffers into an
 * ordinary data file. WaitForRunThreads polls the atomic states in the DAQStructure and wakes
 * stragglers; AnyRunThreadAlive and WakeRunThreads work on the same states and conditions. Once
 * the threads have ended, LastAnalysedMark gives the final analysed position, from which
 * ProcessEndOfRun builds a Ring that its helpers use to rotate or zero each buffer and recompute
 * statistics. The data must be in cycle order before a statistics window is taken from it, so
 * shifting comes first for each channel. ReturnToOffline belongs last, since it erases the states
 * that the wait and the alive check read.
 */
#include "app/run/run_stop.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/group_statistics.h"
#include "analysis/statistics.h"
#include "daq/live_file.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/memory/large_block.h"
#include "util/log.h"

namespace kordal::app {

namespace {

using std::chrono::milliseconds;

// Set for the whole of WaitForRunThreads, whose dispatch hook can run GUI events, so a handler
// entered from inside the wait can see that a stop is already under way.
std::atomic<bool> g_run_wait_in_progress{false};

constexpr uint32_t kWaitPassMs = 50;
constexpr int32_t kUnitsHertz = 19;      // the tooth-period spectrum's frequency grid
constexpr int32_t kUnitsFrequency = 20;  // every other spectrum's

// The prefix is joined to the format by literal concatenation, so the first argument of both
// macros must be a string literal, not a variable.
#define STOP_LOG(...) kordal::daq::LogEntry("MainFrame::DAQFinished: " __VA_ARGS__)
#define WAIT_LOG(...) kordal::daq::LogEntry("MainFrame::WaitForDAQToFinish: " __VA_ARGS__)

// The ring as the processing sees it.
struct Ring {
  uint32_t n = 0;  // cycles the finished file keeps
  uint32_t m = 0;  // extra ring cycles
  uint32_t r = 0;  // n + m
  uint32_t s = 0;  // statistics cycles
  uint32_t l = 0;  // analysed-cycle mark
  bool full = false;
  // First element of the rotation that puts the newest n analysed cycles first.
  uint32_t First() const { return l >= n ? l - n : l + m; }
};

void Status(const EndOfRunInput& input, const char* format, const std::string& name = std::string()) {
  if (input.status) input.status(format, name);
}

// Samples of one cycle block of a record by its abscissa type, 0 where zeroing does not
// know the layout.
uint32_t ZeroBlock(const ChannelData& c) {
  // One value per cycle for cycle and event records, a whole row for crank-angle and frequency
  // records. The 0 for other types makes ZeroTail leave the record alone.
  switch (c.abscissa.type) {
    case ABSCISSA_CYCLE:
    case ABSCISSA_EVENT: return 1;
    case ABSCISSA_CRANKANGLE:
    case ABSCISSA_FREQUENCY: return c.samples_per_cycle;
    default: return 0;
  }
}

// Cycles l .. r-1 of a cycle-based record to 0. Their pages go back to the system rather than
// being written: a short run leaves most of a kept result's ring untouched, and writing its
// zeros would make the whole ring resident.
void ZeroTail(ChannelData* c, const Ring& ring) {
  const size_t block = ZeroBlock(*c);
  // The test on l also keeps the unsigned r - l below from wrapping. With a block of 720, l = 30
  // and r = 120, the call clears 90 x 720 floats starting at element 21600.
  if (c->data == nullptr || block == 0 || ring.l >= ring.r) return;
  kordal::memory::ZeroArray(c->data + block * ring.l, block * (ring.r - ring.l) * sizeof(float));
}

// Raw data or a kept result: rotated when the ring was filled, else its unanalysed tail zeroed.
void ShiftOrZero(ChannelData* c, const Ring& ring) {
  // An unfilled ring needs no rotation: its l analysed cycles already lie in order from cycle 0.
  if (ring.full)
    Rotate_Cycle_Buffer(c, ring.First(), ring.r);
  else
    ZeroTail(c, ring);
}

// The time ring of a time-based channel: rotated to the oldest sample when it wrapped, else
// its unwritten samples zeroed.
void ShiftTimeRing(ChannelData* c, const DAQStructure& daq, const char* shifted, const char* zeroed) {
  // For a time-based channel samples_per_cycle is the length of the whole buffer, not of one
  // cycle.
  const uint32_t capacity = c->samples_per_cycle;
  // Multiplied in 64 bits so that a long buffer at a high rate cannot overflow before the
  // comparison. A product of 0, or one not below the capacity, falls back to the full capacity.
  const uint64_t configured = uint64_t{daq.cold_start_time_buffer} * daq.time_sample_rate;
  const uint32_t t = configured != 0 && configured < capacity ? static_cast<uint32_t>(configured) : capacity;
  // The write position is limited to the ring length, so that t - p below cannot wrap and the
  // rotation never starts beyond the ring.
  const uint32_t p = std::min(daq.time_data_position.load(), t);
  if (daq.time_data_wrapped.load() == 1) {
    STOP_LOG("%s%s", shifted, c->name);
    // Once the ring has wrapped, the next position to be written holds the oldest sample, so
    // rotating p to the front gives time order.
    Rotate_Cycle_Buffer(c, p, t);
  } else {
    STOP_LOG("%s%s", zeroed, c->name);
    if (c->data != nullptr && p < t) kordal::memory::ZeroArray(c->data + p, size_t{t - p} * sizeof(float));
  }
}

// The classification bytes in the order of the rotated data. A buffer that cannot be
// allocated is zeroed instead: unrotated classifications would mark the wrong cycles.
void ShiftClassifications(AnalysisConfig* config, const Ring& ring, const EndOfRunInput& input) {
  uint8_t* old = config->cycle_classification;
  if (old == nullptr) return;
  // Same rule as for the data: without a full ring the bytes are already in order, and only those
  // after the mark are cleared, in place and without an allocation.
  if (!ring.full) {
    if (ring.l < ring.r) std::memset(old + ring.l, 0, ring.r - ring.l);
    return;
  }
  auto* fresh = static_cast<uint8_t*>(input.allocate(ring.r));
  if (fresh == nullptr) {
    STOP_LOG("Could not allocate cycle classification buffer");
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    std::memset(old, 0, ring.r);
    return;
  }
  // Only n bytes are copied below, so this leaves the m reserve cycles at the end unclassified.
  std::memset(fresh, 0, ring.r);
  // The two copies follow Ring::First. With n = 100, m = 20 and l = 30, 70 bytes come from offset
  // 50 and the last 30 from offset 0; with l = 110 a single copy takes 100 bytes from offset 10.
  if (ring.l < ring.n) {
    std::memcpy(fresh, old + ring.l + ring.m, ring.n - ring.l);
    std::memcpy(fresh + (ring.n - ring.l), old, ring.l);
  } else {
    std::memcpy(fresh, old + (ring.l - ring.n), ring.n);
  }
  // The old buffer is released with free and the new one takes its place in the config, so
  // whatever input.allocate returns must also be releasable with free.
  std::free(old);
  config->cycle_classification = fresh;
}

// The record holding a spectrum's frequencies and its units class; false for a spectrum
// without a partner.
bool FrequencyPartner(uint32_t type, uint32_t* partner, int32_t* units) {
  *units = kUnitsFrequency;
  switch (type) {
    case AnalysisType::FFT: *partner = AnalysisType::FFT_FREQUENCY; return true;
    case AnalysisType::FFT_REFERENCE: *partner = AnalysisType::FFT_REFERENCE_FREQUENCY; return true;
    case AnalysisType::FFT_TORQUE_SUM: *partner = AnalysisType::FFT_TORQUE_SUM_FREQUENCY; return true;
    case AnalysisType::FFT_KNOCK_PRESSURE: *partner = AnalysisType::FFT_KNOCK_PRESSURE_FREQUENCY; return true;
    case AnalysisType::FFT_TOOTH_PERIOD:
      *partner = AnalysisType::FFT_TOOTH_PERIOD_FREQUENCY;
      *units = kUnitsHertz;
      return true;
    default: return false;
  }
}

// Checks the arrays and the index before reading the request, so callers may pass a type number
// the config has no room for, such as the frequency partner of a spectrum.
bool Kept(const AnalysisConfig& config, uint32_t type) {
  return config.requested != nullptr && config.results != nullptr && type < config.number_of_types &&
         config.requested[type] > ANALYSIS_DEFAULT;
}

// The statistics of every kept result over the window of `count` cycles from `start`.
void ResultStatistics(const DAQStructure& daq, AnalysisConfig* config, uint32_t start, uint32_t count) {
  // The window is a plain run of cycles, so the results must already be shifted; on an unrotated
  // ring it would mix old and new cycles.
  if (count == 0) return;
  const float maximum = daq.analysis_config.fft_stats_maximum;
  const float resolution = daq.analysis_config.fft_stats_resolution;
  for (uint32_t j = 0; j < config->number_of_types; ++j) {
    if (!Kept(*config, j)) continue;
    const ChannelData& r = config->results[j];
    if (r.data == nullptr) continue;
    const uint32_t s = r.samples_per_cycle;
    // Without a lengths array the capacity counts as 0, so the checks below skip the running and
    // binned statistics instead of writing into arrays of unknown size.
    const uint32_t capacity = config->statistics_lengths != nullptr ? config->statistics_lengths[j] : 0;
    StatisticsArray* running = config->statistics_arrays != nullptr ? &config->statistics_arrays[j] : nullptr;
    switch (r.abscissa.type) {
      case ABSCISSA_CYCLE:
        if (config->cycle_statistics != nullptr)
          Calculate_Statistics(&config->cycle_statistics[j], r.data + start, count, config->settings.stats_type);
        break;
      case ABSCISSA_CRANKANGLE:
        // Running statistics keep one entry for each of the s positions in a cycle, so a result
        // with longer rows than the arrays hold is skipped.
        if (running != nullptr && running->mean != nullptr && s <= capacity)
          Calculate_Running_Statistics(running, r.data + size_t{start} * s, s, count);
        break;
      case ABSCISSA_FREQUENCY: {
        uint32_t partner = 0;
        int32_t units = 0;
        // Binning needs the frequency of each amplitude, so a spectrum gets no statistics when its
        // frequency record was not kept. The frequency records have no partner of their own and
        // end here too.
        if (!FrequencyPartner(j, &partner, &units) || !Kept(*config, partner)) break;
        const ChannelData& x = config->results[partner];
        // Amplitudes and frequencies are read with the same offset and row length, so their rows
        // must match. The bin count depends on the configured maximum and resolution, not on s,
        // and is checked separately against the capacity.
        if (x.data == nullptr || x.samples_per_cycle != s || running == nullptr || running->mean == nullptr ||
            Binned_Statistics_Bins(units, maximum, resolution) > capacity)
          break;
        Calculate_Binned_Statistics(running, r.data + size_t{start} * s, x.data + size_t{start} * s, units, s, count,
                                    maximum, resolution);
        break;
      }
      default: break;
    }
  }
}

// The raw channel's own statistics, over the first l cycles when the ring was not filled.
void RawStatistics(FileData* file, AnalysisConfig* config, uint32_t i, const Ring& ring) {
  if (ring.full) {
    Update_Channel_Statistics(file, config, i);
    return;
  }
  ChannelData& c = file->channels[i];
  // A cycle-based channel holds one value per cycle, so its length is samples_per_cycle; that is
  // what is cut to l for the call and then put back. Other channels are shortened through the
  // file's cycle count instead. Without this the zeroed cycles would enter the statistics.
  if (c.abscissa.type == ABSCISSA_CYCLE) {
    const uint32_t saved = c.samples_per_cycle;
    c.samples_per_cycle = ring.l;
    Update_Channel_Statistics(file, config, i);
    file->number_of_cycles = ring.n;
    c.samples_per_cycle = saved;
  } else {
    const uint32_t saved = file->number_of_cycles;
    file->number_of_cycles = ring.l;
    Update_Channel_Statistics(file, config, i);
    file->number_of_cycles = ring.n;
    file->number_of_cycles = saved;
  }
}

// Tries the config at the channel's own index first and accepts it only if it names that channel;
// otherwise it searches the collection. The result can be null, and callers must allow for that.
AnalysisConfig* ConfigOf(AnalysisCollection* collection, uint32_t channel) {
  if (collection->configs != nullptr && channel < collection->number_of_configs &&
      collection->configs[channel].channel == channel)
    return &collection->configs[channel];
  return Find_AnalysisConfig(collection, channel);
}

// Works channel by channel in a fixed order: raw data, raw statistics, results, classifications,
// then result statistics. Group statistics wait until the loop is over, when all the channels'
// results have been put in order.
void ProcessCrankAngleRun(DAQStructure* daq, FileData* file, AnalysisCollection* collection, const Ring& ring,
                          const EndOfRunInput& input) {
  STOP_LOG("Shifting raw channels...");
  // The smaller of the two counts keeps the index within both the run's slots and the file's
  // channel array.
  const uint32_t slots = std::min(daq->slot_count, file->number_of_channels);
  const uint32_t types = Number_Of_Analysis_Types();
  for (uint32_t i = 0; i < slots; ++i) {
    ChannelData* c = &file->channels[i];
    Status(input, "Post processing channel '%s'", c->name);
    if (c->abscissa.type == ABSCISSA_TIME) {
      ShiftTimeRing(c, *daq, "Shifting time channel ", "Zeroing unanalysed time data for channel ");
      // Time channels follow their own write position, not the cycle mark, and take no part in the
      // result and statistics steps below.
      continue;
    }
    STOP_LOG("%s%s", ring.full ? "Shifting channel " : "Zeroing unanalysed data for channel ", c->name);
    ShiftOrZero(c, ring);
    AnalysisConfig* config = ConfigOf(collection, i);
    STOP_LOG("Calculating raw statistics...");
    // The raw data is shifted before this test, so a channel without an analysis config still ends
    // up in cycle order.
    if (config == nullptr) continue;
    RawStatistics(file, config, i, ring);
    STOP_LOG("Shifting results channels...");
    for (uint32_t j = 0; j < std::min(types, config->number_of_types); ++j)
      if (Kept(*config, j)) ShiftOrZero(&config->results[j], ring);
    if (c->abscissa.type == ABSCISSA_CRANKANGLE && (c->type == CHANNEL_CYLPR || c->type == CHANNEL_BLOCKACC)) {
      STOP_LOG("Shifting classifications...");
      ShiftClassifications(config, ring, input);
    }
    STOP_LOG("Calculating results statistics...");
    // Only the result statistics depend on this flag; the shifting above has to happen whether or
    // not they are wanted.
    if (!(daq->realtime_stats & STATS_CYLINDER)) continue;
    uint32_t start = 0, count = 0;
    // Picks the newest s cycles. With n = 100 and s = 30, a full ring gives 70 to 99. An unfilled
    // ring with l = 50 gives 20 to 49, and with l = 12 all twelve from 0.
    if (ring.full) {
      start = ring.n - ring.s;
      count = ring.s;
    } else if (ring.l < ring.s) {
      count = ring.l;
    } else {
      start = ring.l - ring.s;
      count = ring.s;
    }
    ResultStatistics(*daq, config, start, count);
  }
  STOP_LOG("Calculating group stats...");
  Status(input, "Calculating Group Statistics");
  const uint32_t cycles = ring.full ? ring.n : ring.l;
  // With no analysed cycle, cycles - 1 would wrap to the largest unsigned value and be passed on
  // as the last cycle.
  if (cycles != 0)
    Calculate_Group_Statistics(collection, cycles - 1, cycles, 15, ANALYSIS_REQUESTED, file->crank_resolution,
                               file->engine.number_of_strokes, daq->analysis_config.stats_type);
}

// Here the rings are counted in samples, so the cycle mark and the full flag play no part; each
// channel is handled from the shared time position and its wrapped flag. No statistics are
// computed.
void ProcessTimeBasedRun(DAQStructure* daq, FileData* file, const EndOfRunInput& input) {
  STOP_LOG("Shifting Time based channels...");
  const uint32_t channels = std::min(daq->digital_count + daq->analogue_count, file->number_of_channels);
  for (uint32_t i = 0; i < channels; ++i) {
    ChannelData* c = &file->channels[i];
    Status(input, "Post processing channel '%s'", c->name);
    ShiftTimeRing(c, *daq, "Shifting channel ", "Zeroing unanalysed data for channel ");
  }
}

// Low-speed and CAN inputs share one thread state, so either kind of channel is enough for the
// wait to include it.
bool HasLowSpeedInputs(const DAQStructure& daq) {
  return daq.ls_input_channels != nullptr || daq.can_input_channels != nullptr;
}

}  // namespace

void ProcessEndOfRun(DAQStructure* daq, FileData* file, AnalysisCollection* collection, const EndOfRunInput& input) {
  if (daq == nullptr || file == nullptr || file->channels == nullptr || collection == nullptr) return;
  if (daq->close_pending.load() != 0) return;
  Ring ring;
  ring.n = daq->cycles;
  ring.m = daq->buffer_cycles;
  ring.r = ring.n + ring.m;
  // Limited to n so that the window start n - s cannot go below zero.
  ring.s = std::min<uint32_t>(daq->stats_cycles, ring.n);
  // Limited to r because the mark is used as an offset into the ring and is subtracted from r when
  // the tail is cleared.
  ring.l = std::min(input.mark, ring.r);
  ring.full = input.ringFull;
  if (daq->clock_type == CLOCK_CRANK_ANGLE) {
    ProcessCrankAngleRun(daq, file, collection, ring, input);
    // A run that never filled the ring holds only the cycles it analysed: the zeroed slots
    // after them were never acquired, and no view or export may pass them off as measured.
    kordal::daq::ShowRingCycles(file, collection, ring.r, ring.full ? ring.n : ring.l);
  } else {
    ProcessTimeBasedRun(daq, file, input);
    file->number_of_cycles = ring.n;
  }
}

kordal::acquisition::DisplayMark LastAnalysedMark(DAQStructure* daq, kordal::acquisition::DisplayMark shown) {
  if (daq == nullptr) return shown;
  // Held while the array pointer is tested and the counts are read, so code that replaces the slot
  // arrays under the same mutex cannot do so in between.
  std::lock_guard<std::mutex> lock(daq->run_area_mutex);
  if (daq->analysed_counts == nullptr || daq->slot_count == 0) return shown;
  // AdvanceDisplayMark takes plain integers, so each atomic count is loaded into a copy first.
  std::vector<uint32_t> counts(daq->slot_count);
  for (uint32_t i = 0; i < daq->slot_count; ++i) counts[i] = daq->analysed_counts[i].load();
  return kordal::acquisition::AdvanceDisplayMark(shown, counts.data(), daq->slot_count,
                                                 daq->cycles + daq->buffer_cycles, daq->cycles);
}

bool RunWaitInProgress() { return g_run_wait_in_progress.load(); }

// Polls instead of joining, so that GUI events can be handled between passes. A pass assumes
// everything is done until some state differs from the wanted one. There is a single exit, so each
// way out of the loop clears the wait flag.
RunWaitResult WaitForRunThreads(uint32_t timeout_ms, uint32_t wanted, const RunWaitHooks& hooks) {
  RunWaitResult result;
  g_run_wait_in_progress.store(true);
  auto record = [&hooks]() -> DAQStructure* { return hooks.daq ? hooks.daq() : nullptr; };
  auto closing = [&hooks] { return hooks.closing && hooks.closing(); };
  if (DAQStructure* daq = record()) WAIT_LOG("DAQ Status: %u", daq->daq_status.load());
  auto wake = [](std::condition_variable* condition) {
    if (condition != nullptr) condition->notify_all();
  };
  for (bool done = false; !done;) {
    done = true;
    // Fetched anew on each pass, because an event dispatched in the previous one may have released
    // the record. A null record ends the wait without marking it as timed out.
    DAQStructure* daq = record();
    if (daq == nullptr) break;
    ++result.passes;
    if (const uint32_t status = daq->daq_status.load(); status != wanted) {
      WAIT_LOG("DAQ thread still runnning (%u)", status);
      done = false;
    }
    if (daq->slot_states != nullptr)
      for (uint32_t i = 0; i < daq->slot_count; ++i) {
        if (daq->slot_conditions != nullptr) wake(daq->slot_conditions[i]);
        if (const uint32_t state = daq->slot_states[i].load(); state != wanted) {
          done = false;
          WAIT_LOG("Analysis thread %u still running (%u)", i, state);
        }
      }
    struct Waited {
      const char* name;
      bool exists;
      const std::atomic<uint32_t>* state;
      std::condition_variable* condition;
    };
    const Waited others[] = {{"CAN", daq->can_output_messages != nullptr, &daq->state_can_output, daq->can_condition},
                             {"Stats", true, &daq->state_stats, daq->stats_condition},
                             {"Vision", daq->vision_channels != nullptr, &daq->state_vision, daq->vision_condition},
                             {"LS DAQ", HasLowSpeedInputs(*daq), &daq->state_ls_input, daq->ls_condition},
                             {"Recording", true, &daq->state_recording, daq->recording_condition}};
    for (const Waited& other : others) {
      // A thread whose channels or messages do not exist is left out, so its state cannot hold up
      // the wait.
      if (!other.exists) continue;
      if (const uint32_t state = other.state->load(); state != wanted) {
        WAIT_LOG("%s thread still running (%u)", other.name, state);
        done = false;
        wake(other.condition);
      }
    }
    // Tested before the sleep and again after the dispatch, since the events just handled may
    // themselves have begun the closing.
    if (closing()) break;
    if (hooks.sleep)
      hooks.sleep(milliseconds(kWaitPassMs));
    else
      SleepFor(milliseconds(kWaitPassMs));
    if (hooks.dispatch) hooks.dispatch();
    if (closing()) break;
    // Counts nominal sleeps, not clock time: time spent in the dispatched events is not included,
    // so the real wait can last longer than the timeout.
    result.elapsedMs += kWaitPassMs;
    if (result.elapsedMs > timeout_ms) {
      done = true;
      result.timedOut = true;
    }
  }
  // Fetched once more, because the last dispatch may have released the record; nothing is logged
  // from it then.
  DAQStructure* daq = record();
  if (result.timedOut) {
    WAIT_LOG("Timed out waiting for DAQ threads to complete");
  } else if (daq != nullptr) {
    WAIT_LOG("All threads present and correct after %u ms", result.elapsedMs);
    WAIT_LOG("Recording thread: %u", daq->state_recording.load());
    WAIT_LOG("LS Input DAQ thread: %u", daq->state_ls_input.load());
    WAIT_LOG("Vision thread: %u", daq->state_vision.load());
    WAIT_LOG("Stats thread: %u", daq->state_stats.load());
    WAIT_LOG("CAN thread: %u", daq->state_can_output.load());
    WAIT_LOG("DAQ thread: %u", daq->daq_status.load());
    if (daq->slot_states != nullptr)
      for (uint32_t i = 0; i < daq->slot_count; ++i) WAIT_LOG("Analysis thread %u: %u", i, daq->slot_states[i].load());
  }
  g_run_wait_in_progress.store(false);
  return result;
}

// Unlike the wait, this does not ask whether an optional thread exists; one that was never created
// must therefore have a state outside those tested. The initialising flag has no effect on the
// acquisition status.
bool AnyRunThreadAlive(const DAQStructure& daq, bool acquisition_started, bool initialising_counts) {
  auto alive = [initialising_counts](uint32_t state) {
    return (initialising_counts && state == THREAD_INITIALISING) || state == THREAD_RUNNING ||
           state == THREAD_FINISHING;
  };
  const uint32_t status = daq.daq_status.load();
  if (acquisition_started && (status == DAQ_RUNNING || status == DAQ_FINISHING)) return true;
  if (daq.slot_states != nullptr)
    for (uint32_t i = 0; i < daq.slot_count; ++i)
      if (alive(daq.slot_states[i].load())) return true;
  return alive(daq.state_can_output.load()) || alive(daq.state_stats.load()) || alive(daq.state_vision.load()) ||
         alive(daq.state_ls_input.load()) || alive(daq.state_recording.load());
}

// Only notifies and changes no state, so the finishing status must be set beforehand. A
// notification sent just before a thread starts to wait is lost, and that thread notices the
// status when its timed wait runs out.
void WakeRunThreads(DAQStructure* daq) {
  if (daq == nullptr) return;
  if (daq->slot_conditions != nullptr)
    for (uint32_t i = 0; i < daq->slot_count; ++i)
      if (daq->slot_conditions[i] != nullptr) daq->slot_conditions[i]->notify_all();
  for (std::condition_variable* condition :
       {daq->can_condition, daq->stats_condition, daq->vision_condition, daq->ls_condition, daq->recording_condition})
    if (condition != nullptr) condition->notify_all();
}

// No thread may still be writing to the buffer. Each channel is released before the array that
// holds it, and the cleared pointer and count make a second call skip that part. True means a
// source exists, even if it held nothing.
bool ReleaseRecordingBuffer(DAQStructure* daq) {
  DataSource* source = daq != nullptr ? daq->capture_source : nullptr;
  if (source == nullptr) return false;
  if (FileData* file = source->file; file != nullptr && file->channels != nullptr) {
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Release_Channel(file, i);
    std::free(file->channels);
    file->channels = nullptr;
    file->number_of_channels = 0;
  }
  if (source->analysis != nullptr) Release_AnalysisCollection(source->analysis);
  return true;
}

void ReturnToOffline(DAQStructure* daq, bool xcp_paused) {
  if (daq == nullptr) return;
  for (std::atomic<uint32_t>* state :
       {&daq->state_display, &daq->state_can_output, &daq->state_stats, &daq->state_vision, &daq->state_ls_input,
        &daq->state_ls_output, &daq->state_recording})
    state->store(THREAD_IDLE);
  if (daq->slot_states != nullptr)
    for (uint32_t i = 0; i < daq->slot_count; ++i) daq->slot_states[i].store(THREAD_IDLE);
  // Stored after the thread states, so code that sees the record offline also finds these threads
  // idle.
  daq->daq_status.exchange(DAQ_OFFLINE);
  if (xcp_paused) daq->xcp_refresh_request.store(1);
  daq->daq_sub_state.store(0);
}

}  // namespace kordal::app
