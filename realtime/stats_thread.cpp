#include "realtime/stats_thread.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_name.h"
#include "realtime/ring_statistics.h"
#include "util/utilities.h"

namespace kordal::realtime {

StatsThread::StatsThread(kordal::acquisition::EventSink* /*main_frame*/, DAQStructure* daq,
                         std::condition_variable* condition)
    : WorkerThread("Stats Thread"), daq_(daq), condition_(condition) {
  const DataSource* source = daq != nullptr ? daq->daq_source : nullptr;
  if (source == nullptr) return;
  file_ = source->file;
  collection_ = source->analysis;
}

StatsThread::~StatsThread() { Join(); }

bool StatsThread::Setup() {
  if (daq_ == nullptr || daq_->stats_mutex == nullptr || condition_ == nullptr) return false;
  ring_ = RingSize(*daq_);
  // The slots that hold DAQ channels, which every statistics group is made of; low-speed,
  // time and standard slots must not hold the statistics back. The acquisition's set-up may
  // count the channels again as this thread starts (FindChannels, under `device_mutex`).
  uint32_t channels = 0;
  {
    std::lock_guard<std::recursive_mutex> devices(daq_->device_mutex);
    channels = daq_->analogue_count + daq_->digital_count;
  }
  const uint32_t slots = std::min(daq_->slot_count, channels);
  counts_.assign(slots, 0);
  members_.clear();
  if (collection_ != nullptr && collection_->groups != nullptr) {
    for (uint32_t g = 0; g < collection_->number_of_groups; ++g) {
      const StatisticsGroup& group = collection_->groups[g];
      for (uint32_t i = 0; group.members != nullptr && i < group.number_of_members; ++i)
        if (std::find(members_.begin(), members_.end(), group.members[i]) == members_.end())
          members_.push_back(group.members[i]);
    }
  }
  // Their statistics mutexes are taken in slot order.
  std::sort(members_.begin(), members_.end());
  claims_.Reset(daq_);
  windows_ = GroupStatisticsState{};
  done_ = 0;
  SetThreadName(kCurrentThread, "Stats Thread");
  daq_->thread_ids[9] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  std::lock_guard lock(*daq_->stats_mutex);
  daq_->stats_done_cycles = 0;
  daq_->stats_done_total = 0;
  daq_->statistics_cycles = 0;
  daq_->state_stats = THREAD_RUNNING;
  return true;
}

uint64_t StatsThread::ReadTotal(uint32_t slot) const {
  std::mutex* mutex = daq_->slot_mutexes != nullptr && slot < daq_->slot_count ? daq_->slot_mutexes[slot] : nullptr;
  if (mutex == nullptr || daq_->analysed_cycles == nullptr) return 0;
  std::lock_guard lock(*mutex);
  return daq_->analysed_cycles[slot].load(std::memory_order_acquire);
}

bool StatsThread::MembersHoldWindow(uint64_t start) const {
  if (daq_->written_cycles == nullptr) return true;
  for (uint32_t member : members_)
    if (member < daq_->slot_count && daq_->written_cycles[member].load(std::memory_order_acquire) > start + ring_)
      return false;
  return true;
}

uint64_t StatsThread::AnalysedByEverySlot() const {
  uint64_t target = UINT64_MAX;
  for (uint32_t slot = 0; slot < counts_.size(); ++slot) target = std::min(target, ReadTotal(slot));
  return counts_.empty() ? 0 : target;
}

uint32_t StatsThread::RunPass() { return RunCycles(AnalysedByEverySlot()); }

bool StatsThread::AnySlotAnalysing() const {
  if (daq_->slot_states == nullptr) return false;
  for (uint32_t slot = 0; slot < counts_.size() && slot < daq_->slot_count; ++slot)
    if (daq_->slot_states[slot].load() == THREAD_RUNNING) return true;
  return false;
}

uint32_t StatsThread::FinalPass() {
  // The analysis threads analyse what was acquired before the stop first, waiting for the
  // acquisition's end up to a time-out and then for their batch.
  const uint64_t timeout = 2 * uint64_t{daq_->wait_timeout.load()};
  for (uint64_t waited = 0; waited < timeout && AnySlotAnalysing() && !TestDestroy(); waited += kFinalStepMs) {
    std::unique_lock lock(*daq_->stats_mutex);
    condition_->wait_for(lock, std::chrono::milliseconds(kFinalStepMs));
  }
  return RunPass();
}

uint32_t StatsThread::RunCycles(uint64_t target) {
  if (ring_ == 0 || counts_.empty() || target <= done_) return 0;
  const uint64_t started = static_cast<uint64_t>(get_microseconds64());
  // Cycles a whole ring behind are gone from every slot's ring.
  const uint64_t first = std::max(done_, target > ring_ ? target - ring_ : 0);
  const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(StatisticsWindow(*daq_), 1));
  uint32_t window_cycles = 0;
  for (uint64_t cycle = first; cycle < target; ++cycle) window_cycles = RunGroupCycle(cycle, length);
  const uint64_t processed = target - done_;
  done_ = target;
  {
    std::lock_guard lock(*daq_->stats_mutex);
    daq_->statistics_cycles = window_cycles;
    // A ring position, as the slots' analysed positions are: 1 to the ring size once begun.
    daq_->stats_done_cycles = static_cast<uint32_t>((target - 1) % ring_ + 1);
  }
  // After the results: a reader that sees the total reads them complete.
  daq_->stats_done_total.store(target, std::memory_order_release);
  const double elapsed = static_cast<double>(static_cast<uint64_t>(get_microseconds64()) - started) / 1000.0;
  daq_->time_stats = static_cast<float>(elapsed / static_cast<double>(processed));
  return static_cast<uint32_t>(processed);
}

uint32_t StatsThread::RunGroupCycle(uint64_t cycle, uint64_t length) {
  const uint64_t start = cycle + 1 >= length ? cycle + 1 - length : 0;
  const auto window_cycles = static_cast<uint32_t>(cycle + 1 - start);
  const auto first_index = static_cast<uint32_t>(start % ring_);
  const auto index = static_cast<uint32_t>(cycle % ring_);
  // The members' own statistics are read under their statistics mutexes, taken before the
  // claims: a claim is never held while waiting.
  statistics_locks_.clear();
  for (uint32_t member : members_) statistics_locks_.push_back(LockSlotStatistics(*daq_, member));
  bool claimed = true;
  for (uint32_t member : members_)
    if (!(claimed = claims_.AddRange(member, first_index, window_cycles))) break;
  // Only while the claims are held does no analysis write into the window, and only then do
  // the members' written totals tell which cycle each index holds. A window that a member is
  // rewriting, or has written a later cycle over, would mix cycles: its result is missing.
  if (claimed && MembersHoldWindow(start))
    CalculateChannelStatistics(*daq_, file_, collection_, first_index, index, daq_->analysis_config.stats_type,
                               &windows_);
  else
    MarkGroupCycleMissing(*daq_, collection_, index);
  claims_.Clear();
  statistics_locks_.clear();
  return window_cycles;
}

int32_t StatsThread::Entry() {
  if (!Setup()) return 0;
  for (;;) {
    const uint32_t status = daq_->daq_status.load();
    if (status == DAQ_RUNNING) {
      RunPass();
    } else if (status == DAQ_FINISHING || status == DAQ_ENDED || status == DAQ_OFFLINE) {
      FinalPass();
      break;
    }
    if (TestDestroy()) break;
    std::unique_lock lock(*daq_->stats_mutex);
    if (condition_->wait_for(lock, std::chrono::milliseconds(daq_->wait_timeout.load())) == std::cv_status::timeout) {
      kordal::daq::LogEntry("Stats thread timed out waiting for cycle completion (DAQ Status %u)",
                            daq_->daq_status.load());
    }
  }
  std::lock_guard lock(*daq_->stats_mutex);
  daq_->state_stats = THREAD_FINISHING;
  return 0;
}

void StatsThread::OnExit() {
  if (daq_ == nullptr || daq_->stats_mutex == nullptr) return;
  std::lock_guard lock(*daq_->stats_mutex);
  daq_->state_stats = THREAD_DONE;
}

}  // namespace kordal::realtime
