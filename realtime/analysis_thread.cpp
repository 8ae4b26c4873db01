#include "realtime/analysis_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "acquisition/hand_over.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_name.h"
#include "realtime/ring_statistics.h"
#include "util/log.h"
#include "util/utilities.h"

namespace kordal::realtime {

namespace {

using kordal::daq::LogEntry;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kSettleStepMs = 5;  // how often a stopping thread looks whether the acquisition has ended

bool RunStopped(uint32_t status) { return status == DAQ_FINISHING || status == DAQ_ENDED || status == DAQ_OFFLINE; }

uint64_t Ticks() { return static_cast<uint64_t>(get_microseconds64()); }

double ElapsedMilliseconds(uint64_t from) { return static_cast<double>(Ticks() - from) / 1000.0; }

bool PacedByReference(const ChannelData& c) {
  return c.type == CHANNEL_VIRTUAL || c.type == CHANNEL_SCALAR || c.type == CHANNEL_STATEVAR;
}

// The hook of SetCycleAnalysisHook: looked for without the lock, so that a program without one
// pays a load a cycle.
std::atomic<bool> g_hooked{false};
std::mutex g_hook_mutex;
std::shared_ptr<const CycleAnalysisHook> g_hook;

void CallCycleAnalysisHook(uint32_t channel, uint64_t cycle) {
  if (!g_hooked.load(std::memory_order_acquire)) return;
  std::shared_ptr<const CycleAnalysisHook> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook) (*hook)(channel, cycle);
}

}  // namespace

void SetCycleAnalysisHook(CycleAnalysisHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = hook ? std::make_shared<const CycleAnalysisHook>(std::move(hook)) : nullptr;
  g_hooked.store(g_hook != nullptr, std::memory_order_release);
}

bool SlotHoldsCycle(uint32_t count, uint32_t cycle, uint32_t ring) {
  if (cycle >= ring) cycle -= ring;
  const uint32_t half = ring / 2;
  return (count > cycle && count - cycle < half) || (count < cycle && cycle - count > half);
}

AnalysisThread::AnalysisThread(kordal::acquisition::EventSink* /*main_frame*/, DAQStructure* daq, uint32_t channel,
                               std::condition_variable* condition)
    : WorkerThread("Analysis Thread"), daq_(daq), condition_(condition) {
  const DataSource* source = daq != nullptr ? daq->daq_source : nullptr;
  file_ = source != nullptr ? source->file : nullptr;
  collection_ = source != nullptr ? source->analysis : nullptr;
  if (file_ == nullptr) return;
  channel_ = channel;
  if (collection_ != nullptr && collection_->configs != nullptr && channel < file_->number_of_channels)
    config_ = Find_AnalysisConfig(collection_, channel);
}

AnalysisThread::~AnalysisThread() { Join(); }

std::mutex* AnalysisThread::SlotMutex(uint32_t slot) const {
  if (daq_ == nullptr || daq_->slot_mutexes == nullptr || slot >= daq_->slot_count) return nullptr;
  return daq_->slot_mutexes[slot];
}

bool AnalysisThread::StopRequested() const { return TestDestroy() || RunStopped(daq_->daq_status.load()); }

bool AnalysisThread::GiveUpWaiting(uint32_t other, bool acquired) const {
  if (TestDestroy()) return true;
  const uint32_t status = daq_->daq_status.load();
  if (!RunStopped(status)) return false;
  // A stopping acquisition still hands over the cycles the run closed, and every slot
  // analyses what it was handed before it ends: a value is missing only once its source can
  // no longer deliver it, not as soon as the stop is asked for.
  if (acquired) return status != DAQ_FINISHING;
  return daq_->slot_states == nullptr || other >= daq_->slot_count || daq_->slot_states[other].load() != THREAD_RUNNING;
}

const float* AnalysisThread::geometry(uint32_t array) const { return sequence_.geometry_array(array); }

// ---- Hand-over ------------------------------------------------------------------------------

int AnalysisThread::WaitForSegment(uint32_t milliseconds) { return WaitStep(milliseconds, false); }

int AnalysisThread::WaitStep(uint32_t milliseconds, bool for_work) {
  std::mutex* mutex = SlotMutex(channel_);
  const auto timeout = std::chrono::milliseconds(milliseconds);
  if (mutex == nullptr || condition_ == nullptr) {
    // Answering at once would make the loop spin on a slot that can never be woken.
    waited_ms_.fetch_add(milliseconds, std::memory_order_relaxed);
    std::this_thread::sleep_for(timeout);
    return kWaitTimedOut;
  }
  std::unique_lock lock(*mutex);
  // A cycle published between the last batch and this wait has already had its broadcast:
  // waiting for the next one would leave it unanalysed for a whole time-out.
  if (for_work && daq_->daq_status.load() == DAQ_RUNNING && NewCyclesPublished()) return kWaitSignalled;
  waited_ms_.fetch_add(milliseconds, std::memory_order_relaxed);
  return condition_->wait_for(lock, timeout) == std::cv_status::timeout ? kWaitTimedOut : kWaitSignalled;
}

bool AnalysisThread::NewCyclesPublished() const {
  if (channel_ >= daq_->slot_count) return false;
  if (daq_->published_cycles != nullptr) return daq_->published_cycles[channel_].load() > consumed_;
  return daq_->acquired_counts != nullptr && daq_->analysed_counts != nullptr &&
         daq_->acquired_counts[channel_].load() != daq_->analysed_counts[channel_].load();
}

void AnalysisThread::PublishProgress(uint32_t count, bool broadcast, uint64_t total) {
  if (daq_ == nullptr || daq_->analysed_counts == nullptr || channel_ >= daq_->slot_count) return;
  std::mutex* mutex = SlotMutex(channel_);
  std::unique_lock<std::mutex> lock;
  if (mutex != nullptr) lock = std::unique_lock<std::mutex>(*mutex);
  if (daq_->analysed_cycles != nullptr) daq_->analysed_cycles[channel_].store(total, std::memory_order_release);
  daq_->analysed_counts[channel_].store(count, std::memory_order_release);
  if (mutex == nullptr) return;
  if (broadcast && daq_->stats_condition != nullptr) daq_->stats_condition->notify_all();
}

void AnalysisThread::AnnounceWrite(uint64_t cycle) {
  if (daq_->written_cycles != nullptr) daq_->written_cycles[channel_].store(cycle + 1, std::memory_order_release);
}

uint32_t AnalysisThread::ReadCount(uint32_t slot, bool acquired) const {
  std::mutex* mutex = SlotMutex(slot);
  std::atomic<uint32_t>* counts = acquired ? daq_->acquired_counts : daq_->analysed_counts;
  if (mutex == nullptr || counts == nullptr) return 0;
  std::lock_guard lock(*mutex);
  return counts[slot].load(std::memory_order_acquire);
}

std::pair<uint32_t, uint32_t> AnalysisThread::ReadOwnCounts() const {
  std::mutex* mutex = SlotMutex(channel_);
  if (mutex == nullptr || daq_->acquired_counts == nullptr || daq_->analysed_counts == nullptr) return {0, 0};
  std::lock_guard lock(*mutex);
  return {daq_->acquired_counts[channel_].load(), daq_->analysed_counts[channel_].load()};
}

bool AnalysisThread::WaitForOther(uint32_t cycle, uint32_t other, bool acquired, uint32_t tries) {
  if (claim_held_) tries = 0;  // the claimed cycle's inputs were waited for before the claim
  for (uint32_t attempt = 0; attempt < tries; ++attempt) {
    if (SlotHoldsCycle(ReadCount(other, acquired), cycle, ring_)) return true;
    if (GiveUpWaiting(other, acquired)) return false;
    WaitForSegment(1);
  }
  return SlotHoldsCycle(ReadCount(other, acquired), cycle, ring_);
}

void AnalysisThread::MarkMissingValue() {
  if (config_ != nullptr && config_->cycle_classification != nullptr && current_slot_ < ring_)
    config_->cycle_classification[current_slot_] |= kClassificationMissingValue;
}

float AnalysisThread::Return_Other_Channel_Data(uint32_t cycle, uint32_t other) {
  if (daq_ == nullptr || file_ == nullptr || ring_ == 0 || other >= file_->number_of_channels ||
      other >= daq_->slot_count) {
    MarkMissingValue();
    return kNaN;
  }
  const uint32_t slot = cycle >= ring_ ? cycle - ring_ : cycle;
  if (!SlotHoldsCycle(ReadCount(other, true), cycle, ring_) && !WaitForOther(cycle, other, true, kOtherDataTries)) {
    if (!StopRequested()) {
      logmessage(LOG_ERROR, "Return_Other_Channel_Data: Timeout waiting for channel %u (cycle %u, acquired %u)\n",
                 other, cycle, ReadCount(other, true));
    }
    MarkMissingValue();
    return kNaN;
  }
  const ChannelData& c = file_->channels[other];
  // A cycle being replaced (the other channel's producer has lapped it) is missing too.
  if (c.data == nullptr || !kordal::acquisition::TryClaimRead(*daq_, other, slot)) {
    MarkMissingValue();
    return kNaN;
  }
  const float value = c.data[slot];
  kordal::acquisition::EndRead(*daq_, other, slot);
  return value;
}

float AnalysisThread::ReturnOtherChannelResult(uint32_t cycle, uint32_t other, uint32_t type) {
  if (daq_ == nullptr || collection_ == nullptr || ring_ == 0 || other >= daq_->slot_count) {
    MarkMissingValue();
    return kNaN;
  }
  const uint32_t slot = cycle >= ring_ ? cycle - ring_ : cycle;
  if (!SlotHoldsCycle(ReadCount(other, false), cycle, ring_) && !WaitForOther(cycle, other, false, kOtherResultTries)) {
    MarkMissingValue();
    return kNaN;
  }
  const AnalysisConfig* config = Find_AnalysisConfig(collection_, other);
  if (config == nullptr || config->results == nullptr || type >= config->number_of_types ||
      config->results[type].data == nullptr || config->requested == nullptr || config->requested[type] == ANALYSIS_OFF)
    return kNaN;
  if (!kordal::acquisition::TryClaimRead(*daq_, other, slot)) {
    MarkMissingValue();
    return kNaN;
  }
  const float value = config->results[type].data[slot];
  kordal::acquisition::EndRead(*daq_, other, slot);
  return value;
}

bool AnalysisThread::WaitForChannelAnalysed(uint32_t cycle, uint32_t other) {
  if (daq_ == nullptr || file_ == nullptr || ring_ == 0 || other >= file_->number_of_channels ||
      other >= daq_->slot_count)
    return false;
  return SlotHoldsCycle(ReadCount(other, false), cycle, ring_) || WaitForOther(cycle, other, false, kOtherResultTries);
}

bool AnalysisThread::WaitForChannelAcquired(uint32_t cycle, uint32_t other) {
  if (daq_ == nullptr || file_ == nullptr || ring_ == 0 || other >= file_->number_of_channels ||
      other >= daq_->slot_count)
    return false;
  return SlotHoldsCycle(ReadCount(other, true), cycle, ring_) || WaitForOther(cycle, other, true, kOtherDataTries);
}

bool AnalysisThread::HoldOtherCycles(uint32_t other, uint32_t first, uint32_t count) {
  other_claims_.Reset(daq_);
  if (other_claims_.AddRange(other, first, count)) return true;
  other_claims_.Clear();
  return false;
}

void AnalysisThread::ReleaseOtherCycles() { other_claims_.Clear(); }

void AnalysisThread::WaitForCylinderGroup(int32_t group, uint32_t own, uint32_t cycle) {
  if (group < 0 || collection_ == nullptr || static_cast<uint32_t>(group) >= collection_->number_of_groups) return;
  const StatisticsGroup& g = collection_->groups[group];
  for (uint32_t i = 0; i < g.number_of_members; ++i) {
    const uint32_t member = g.members[i];
    if (member == own) continue;
    if (!SlotHoldsCycle(ReadCount(member, false), cycle, ring_)) WaitForOther(cycle, member, false, kOtherResultTries);
  }
}

// ---- Set-up, batches and clean-up -------------------------------------------------------------

bool AnalysisThread::Setup() {
  if (daq_ == nullptr || file_ == nullptr || config_ == nullptr || condition_ == nullptr) return false;
  const ChannelData& c = file_->channels[channel_];
  char name[100];
  std::snprintf(name, sizeof name, "%s Analysis Thread", c.name);
  SetThreadName(kCurrentThread, name);
  if (channel_ < 246) daq_->thread_ids[255 - channel_] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  ring_ = RingSize(*daq_);
  if (c.abscissa.type == ABSCISSA_CYCLE) {
    branch_ = Branch::kCycle;
  } else if (c.abscissa.type == ABSCISSA_CRANKANGLE) {
    branch_ = c.type == CHANNEL_CYLPR ? Branch::kPressure : Branch::kOtherCrankAngle;
  } else {
    branch_ = Branch::kTime;
  }
  if (branch_ == Branch::kPressure || branch_ == Branch::kOtherCrankAngle) {
    offset_.Setup(file_, channel_, ring_);
  } else {
    file_->channels[channel_].analysed = 0;
  }
  if (branch_ != Branch::kTime) {
    const SequenceKind kind = branch_ == Branch::kCycle      ? SequenceKind::kCycle
                              : branch_ == Branch::kPressure ? SequenceKind::kPressure
                                                             : SequenceKind::kOtherCrankAngle;
    sequence_.Setup(SequenceInput{file_, collection_, config_, daq_, this, channel_, ring_}, kind);
  }
  if (branch_ != Branch::kTime && daq_->slot_states != nullptr && channel_ < daq_->slot_count)
    daq_->slot_states[channel_].store(THREAD_RUNNING);
  return true;
}

void AnalysisThread::AwaitOtherChannels(uint32_t slot) {
  if (branch_ == Branch::kTime || branch_ == Branch::kCycle) return;
  offset_.AwaitReference(slot, this);
  sequence_.AwaitInputs(slot);
}

void AnalysisThread::AnalyseCycle(uint32_t slot, uint32_t window) {
  if (branch_ == Branch::kTime) return;
  if (branch_ != Branch::kCycle) offset_.Correct(file_, config_, slot, this);
  sequence_.Analyse(slot, window, wrapped_);
}

AnalysisBatch AnalysisThread::RunBatch() {
  if (branch_ == Branch::kTime) return RunTimeBatch();
  AnalysisBatch batch;
  if (ring_ == 0 || channel_ >= daq_->slot_count) return batch;
  auto [acquired, analysed] = ReadOwnCounts();
  const bool recording = daq_->recording_active.load() == 1;
  uint32_t pace = channel_;
  if (branch_ == Branch::kCycle && PacedByReference(file_->channels[channel_]) &&
      daq_->state_vision.load() == THREAD_INITIALISING) {
    pace = daq_->reference_slot.load();
    acquired = pace < daq_->slot_count && daq_->acquired_counts ? daq_->acquired_counts[pace].load() : 0;
  }
  if (!counting_) {
    consumed_ = analysed;
    counting_ = true;
  }
  if (acquired == 0) return batch;

  // Which cycles are new: by the published counts, which also tell a lap of the ring; a
  // record without them moves by ring positions.
  uint64_t first = consumed_, count = 0;
  if (daq_->published_cycles != nullptr && pace == channel_) {
    const kordal::acquisition::CycleBatch taken = kordal::acquisition::TakeNewCycles(*daq_, channel_, consumed_);
    first = taken.first;
    count = taken.count;
  } else {
    count = (acquired + ring_ - static_cast<uint32_t>(consumed_ % ring_)) % ring_;
  }
  if (count == 0) {
    consumed_ = first;
    return batch;
  }

  const uint32_t now = get_microseconds();
  if (analysed > 0 && daq_->slot_cycle_times != nullptr && daq_->slot_cycle_times[channel_] != nullptr &&
      analysed <= ring_) {
    const uint32_t stamp = daq_->slot_cycle_times[channel_][analysed - 1].load();
    if (now >= stamp && daq_->slot_max_times != nullptr)
      daq_->slot_max_times[channel_].store(static_cast<float>(now - stamp) / 1000.0f);
  }
  const uint64_t started = Ticks();
  if (daq_->slot_loads != nullptr) daq_->slot_loads[channel_].store(static_cast<float>(count));

  uint32_t window = 0;
  const bool counted = daq_->published_cycles != nullptr && pace == channel_;
  for (uint64_t j = first; j < first + count; ++j) {
    const uint32_t slot = static_cast<uint32_t>(j % ring_);
    if (j >= ring_) wrapped_ = true;
    window = WindowStart(slot, StatisticsWindow(*daq_), ring_, wrapped_);
    current_slot_ = slot;
    if (j == first) batch.first_slot = slot;
    batch.last_slot = slot;
    CallCycleAnalysisHook(channel_, j);
    // Nothing is waited for while the cycle is claimed: the acquisition may need its index.
    AwaitOtherChannels(slot);
    // The statistics thread and other channels may still read what this cycle replaces.
    kordal::acquisition::RingWriteClaim claim(*daq_, channel_, slot);
    if (counted && !kordal::acquisition::CycleIntact(*daq_, channel_, j)) {
      kordal::acquisition::CountLostCycles(*daq_, channel_, 1);
      continue;
    }
    // A cycle the acquisition left out while this thread was a ring behind (counted there).
    if (kordal::acquisition::RingIndexDropped(*daq_, channel_, slot)) continue;
    claim_held_ = true;
    AnnounceWrite(j);
    if (branch_ != Branch::kCycle && config_->cycle_classification != nullptr) config_->cycle_classification[slot] = 0;
    AnalyseCycle(slot, window);
    claim_held_ = false;
  }
  batch.cycles = static_cast<uint32_t>(count);
  batch.window_start = window;
  // A window the acquisition is rewriting part of (this thread lags a ring behind) keeps the
  // last batch's statistics. The statistics thread reads them under the slot's statistics
  // mutex, taken before the claims: a claim is never held while waiting.
  {
    const std::unique_lock<std::mutex> statistics = LockSlotStatistics(*daq_, channel_);
    window_claims_.Reset(daq_);
    if (window_claims_.AddRange(channel_, window, (batch.last_slot + ring_ - window) % ring_ + 1))
      CalculateBatchStatistics(*daq_, file_, config_, channel_, window, batch.last_slot);
    window_claims_.Clear();
  }
  batch.published = batch.last_slot + 1;
  consumed_ = first + count;
  PublishProgress(batch.published, true, consumed_);
  if (recording) batch.recorded = CopyToRecording(batch.published);
  if (daq_->slot_times != nullptr)
    daq_->slot_times[channel_].store(static_cast<float>(ElapsedMilliseconds(started) / static_cast<double>(count)));
  return batch;
}

AnalysisBatch AnalysisThread::DrainAtStop() {
  // The acquisition hands a cycle to one slot after another: until it has ended, a cycle may
  // have reached some slots and not yet others.
  const uint32_t timeout = daq_->wait_timeout.load();
  for (uint32_t waited = 0; waited < timeout && daq_->daq_status.load() == DAQ_FINISHING && !TestDestroy();
       waited += kSettleStepMs)
    WaitForSegment(kSettleStepMs);
  return RunBatch();
}

AnalysisBatch AnalysisThread::RunTimeBatch() {
  AnalysisBatch batch;
  if (ring_ == 0 || channel_ >= daq_->slot_count) return batch;
  auto [acquired, analysed] = ReadOwnCounts();
  const bool recording = daq_->recording_active.load() == 1;
  const uint32_t position = daq_->time_data_position.load();
  if (acquired == analysed || acquired == 0) return batch;
  const uint64_t started = Ticks();
  const uint32_t count = acquired > analysed ? acquired - analysed : acquired + ring_ - analysed;
  time_cycles_ += count;
  PublishProgress(acquired, false, time_cycles_);
  batch.cycles = count;
  batch.published = acquired;
  const uint32_t limit = daq_->recording_cycles;
  const uint32_t recorded = daq_->record_counts != nullptr ? daq_->record_counts[channel_].load() : limit;
  if (recording && daq_->time_channels_enabled.load() == 1 && recorded < limit) {
    const uint32_t next = std::min(limit, recorded + count);
    const DataSource* capture = daq_->capture_source;
    FileData* target = capture != nullptr ? capture->file : nullptr;
    const ChannelData& live = file_->channels[channel_];
    if (next == limit && target != nullptr && channel_ < target->number_of_channels && live.data != nullptr &&
        target->channels[channel_].data != nullptr) {
      // The recording holds the time buffer once, oldest sample first.
      const uint32_t size = std::min(live.samples_per_cycle, target->channels[channel_].samples_per_cycle);
      const uint32_t p = std::min(position, size);
      float* out = target->channels[channel_].data;
      if (daq_->time_data_wrapped.load() == 1) {
        std::copy(live.data + p, live.data + size, out);
        std::copy(live.data, live.data + p, out + (size - p));
        LogEntry("Wraparound so saved all of time buffer (%u)", size);
      } else {
        std::copy(live.data, live.data + p, out);
        std::fill(out + p, out + size, 0.0f);
        LogEntry("No wraparound so saved %u samples", p);
      }
      batch.recorded = size;
    }
    daq_->record_counts[channel_].store(next);
  }
  if (daq_->slot_times != nullptr)
    daq_->slot_times[channel_].store(static_cast<float>(ElapsedMilliseconds(started) / count));
  return batch;
}

uint32_t AnalysisThread::CopyToRecording(uint32_t position) {
  DataSource* capture = daq_->capture_source;
  if (capture == nullptr || capture->file == nullptr || daq_->record_counts == nullptr) return 0;
  const uint32_t recorded = daq_->record_counts[channel_].load();
  const uint64_t start = daq_->recording_start_cycle.load();
  const uint32_t limit = daq_->recording_cycles;
  uint64_t end = position;
  while (end < start + recorded) end += ring_;
  uint32_t copied = 0;
  for (uint64_t k = recorded; start + k < end && k < limit; ++k) {
    const auto slot = static_cast<uint32_t>((start + k) % ring_);
    // A cycle the acquisition is replacing is left out of the recording rather than torn.
    if (kordal::acquisition::TryClaimRead(*daq_, channel_, slot)) {
      CopyCycle(capture->file, capture->analysis, slot, static_cast<uint32_t>(k));
      kordal::acquisition::EndRead(*daq_, channel_, slot);
    }
    ++copied;
  }
  daq_->record_counts[channel_].store(recorded + copied);
  return copied;
}

void AnalysisThread::CopyCycle(FileData* recording, AnalysisCollection* recording_analysis, uint32_t slot,
                               uint32_t cycle) {
  if (channel_ >= recording->number_of_channels || cycle >= recording->number_of_cycles) return;
  const ChannelData& live = file_->channels[channel_];
  ChannelData& target = recording->channels[channel_];
  const bool per_cycle = live.abscissa.type == ABSCISSA_CYCLE;
  const size_t points = per_cycle ? 1 : live.samples_per_cycle;
  const bool same_layout =
      per_cycle ? target.abscissa.type == ABSCISSA_CYCLE : target.samples_per_cycle == live.samples_per_cycle;
  if (live.data != nullptr && target.data != nullptr && same_layout)
    std::memcpy(target.data + cycle * points, live.data + slot * points, points * sizeof(float));
  if (recording_analysis == nullptr || config_->results == nullptr) return;
  AnalysisConfig* out = Find_AnalysisConfig(recording_analysis, channel_);
  if (out == nullptr || out->results == nullptr || cycle >= out->cycles) return;
  const uint32_t types = std::min(config_->number_of_types, out->number_of_types);
  for (uint32_t t = 0; t < types; ++t) {
    const uint8_t state = config_->requested[t];
    const ChannelData& from = config_->results[t];
    ChannelData& to = out->results[t];
    if (state == ANALYSIS_OFF || from.data == nullptr || to.data == nullptr) continue;
    switch (from.abscissa.type) {
      case ABSCISSA_CYCLE: to.data[cycle] = from.data[slot]; break;
      case ABSCISSA_CRANKANGLE:
      case ABSCISSA_FREQUENCY: {
        // Traces and spectra are kept in the ring only from state 3 on.
        if (state <= ANALYSIS_DEFAULT) break;
        const size_t n = std::min(from.samples_per_cycle, to.samples_per_cycle);
        std::memcpy(to.data + size_t{cycle} * to.samples_per_cycle, from.data + size_t{slot} * from.samples_per_cycle,
                    n * sizeof(float));
        break;
      }
      default: break;
    }
  }
}

void AnalysisThread::Cleanup() {
  // A per-cycle channel's plug-ins complete before the state says finishing; a crank-angle
  // channel's after it.
  if (branch_ == Branch::kCycle) sequence_.Cleanup();
  if (daq_->slot_states != nullptr && channel_ < daq_->slot_count) daq_->slot_states[channel_].store(THREAD_FINISHING);
  sequence_.Cleanup();
}

int32_t AnalysisThread::Entry() {
  if (!Setup()) return 0;
  const ChannelData& c = file_->channels[channel_];
  for (;;) {
    // Read before the batch reads the recording flag: once the main window sees this epoch
    // acknowledged, the batch that read it has finished and copies nothing more.
    const uint32_t epoch = daq_->recording_epoch.load();
    const uint32_t status = daq_->daq_status.load();
    if (status == DAQ_RUNNING) RunBatch();
    // The cycles handed over before the stop are analysed on every slot, none on some only.
    if (RunStopped(status)) DrainAtStop();
    if (daq_->record_acks != nullptr && channel_ < daq_->slot_count) daq_->record_acks[channel_].store(epoch);
    if (RunStopped(status)) break;
    if (TestDestroy()) break;
    // A slot whose source stays silent (a channel nothing delivers to) times out at every
    // wait: its silence is logged once, again only after cycles came in between.
    if (WaitStep(daq_->wait_timeout.load(), true) == kWaitTimedOut && silence_logged_at_ != consumed_) {
      silence_logged_at_ = consumed_;
      LogEntry("Analysis thread %s (%u) timed out waiting for segment signal (DAQ Status %u)", c.name, channel_,
               daq_->daq_status.load());
    }
  }
  Cleanup();
  return 0;
}

void AnalysisThread::OnExit() {
  if (daq_ != nullptr && daq_->slot_states != nullptr && channel_ < daq_->slot_count)
    daq_->slot_states[channel_].store(THREAD_DONE);
}

}  // namespace kordal::realtime
