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

uint32_t StatisticsTarget(uint32_t done, const std::vector<uint32_t>& counts, uint32_t ring) {
  uint64_t target = uint64_t{ring} + 1;
  for (uint32_t count : counts)
    if (count >= done && count <= ring) target = std::min<uint64_t>(target, count);
  if (target <= ring) return static_cast<uint32_t>(target);
  // Every slot has gone past the ring's end since `done`.
  uint32_t lowest = done;
  for (uint32_t count : counts) lowest = std::min(lowest, count);
  return lowest;
}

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
  wrapped_ = false;
  SetThreadName(kCurrentThread, "Stats Thread");
  daq_->thread_ids[9] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  std::lock_guard lock(*daq_->stats_mutex);
  daq_->stats_done_cycles = 0;
  daq_->statistics_cycles = 0;
  daq_->state_stats = THREAD_RUNNING;
  return true;
}

uint32_t StatsThread::RunPass() {
  if (ring_ == 0) return 0;
  uint32_t done = 0;
  {
    std::lock_guard lock(*daq_->stats_mutex);
    done = daq_->stats_done_cycles.load();
  }
  for (uint32_t slot = 0; slot < counts_.size(); ++slot) {
    std::mutex* mutex = daq_->slot_mutexes != nullptr ? daq_->slot_mutexes[slot] : nullptr;
    counts_[slot] = 0;
    if (mutex == nullptr || daq_->analysed_counts == nullptr) continue;
    std::lock_guard lock(*mutex);
    counts_[slot] = daq_->analysed_counts[slot].load();
  }
  const uint32_t target = StatisticsTarget(done, counts_, ring_);
  if (target == done || target == 0) return 0;
  const uint64_t started = static_cast<uint64_t>(get_microseconds64());
  const uint64_t last = target < done ? uint64_t{target} + ring_ : target;
  uint32_t window_cycles = 0;
  for (uint64_t j = done; j < last; ++j) {
    uint32_t c = static_cast<uint32_t>(j);
    if (j >= ring_) {
      c = static_cast<uint32_t>(j - ring_);
      wrapped_ = true;
    }
    const int64_t length = StatisticsWindow(*daq_);
    int64_t start = static_cast<int64_t>(j) - length + 1;
    window_cycles = static_cast<uint32_t>(length);
    if (start < 0) {
      if (wrapped_) {
        start += ring_;
      } else {
        start = 0;
        window_cycles = static_cast<uint32_t>(j + 1);
      }
    }
    // The members' own statistics are read under their statistics mutexes, taken before the
    // claims: a claim is never held while waiting.
    statistics_locks_.clear();
    for (uint32_t member : members_) statistics_locks_.push_back(LockSlotStatistics(*daq_, member));
    bool claimed = true;
    for (uint32_t member : members_)
      if (!(claimed = claims_.AddRange(member, static_cast<uint32_t>(start) % ring_, window_cycles))) break;
    if (claimed)
      CalculateChannelStatistics(*daq_, file_, collection_, static_cast<uint32_t>(start), c,
                                 daq_->analysis_config.stats_type, &windows_);
    claims_.Clear();
    statistics_locks_.clear();
  }
  {
    std::lock_guard lock(*daq_->stats_mutex);
    daq_->statistics_cycles = window_cycles;
    daq_->stats_done_cycles = target;
  }
  const double elapsed = static_cast<double>(static_cast<uint64_t>(get_microseconds64()) - started) / 1000.0;
  daq_->time_stats = static_cast<float>(elapsed / static_cast<double>(last - done));
  return static_cast<uint32_t>(last - done);
}

int32_t StatsThread::Entry() {
  if (!Setup()) return 0;
  for (;;) {
    const uint32_t status = daq_->daq_status.load();
    if (status == DAQ_RUNNING) {
      RunPass();
    } else if (status == DAQ_FINISHING || status == DAQ_ENDED || status == DAQ_OFFLINE) {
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
