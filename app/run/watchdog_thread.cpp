#include "app/run/watchdog_thread.h"

#include <cstdlib>

#include "platform/threads/thread_name.h"
#include "util/gui/messages.h"

namespace kordal::app {

namespace {
constexpr uint32_t kWatchdogIdSlot = 11;
constexpr uint32_t kDefaultWaitMs = 2000;

uint32_t Lag(uint32_t count, uint32_t mark) {
  return static_cast<uint32_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(count - mark))));
}
}  // namespace

WatchdogThread::WatchdogThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Watchdog", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

void WatchdogThread::SetRequests(std::function<bool()> headless, std::function<void()> go_online,
                                 std::atomic<bool>* pending) {
  std::lock_guard<std::mutex> lock(requests_mutex_);
  headless_ = std::move(headless);
  go_online_ = std::move(go_online);
  pending_ = pending;
}

void WatchdogThread::Sleep(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(*WaitMutex());
  wait_(*WaitCondition(), lock, time, [this] { return TestDestroy(); });
}

void WatchdogThread::MeasureJitter() {
  {
    std::unique_lock<std::mutex> lock(*WaitMutex());
    const uint32_t ms = daq_->wait_timeout.load() ? daq_->wait_timeout.load() : kDefaultWaitMs;
    // Signalled or timed out makes no difference: the counts are read either way.
    if (!TestDestroy()) wait_(*WaitCondition(), lock, std::chrono::milliseconds(ms), {});
  }
  uint32_t daq_jitter = 0, analysis_jitter = 0;
  {
    // The run start replaces the arrays under this lock, and only while the run is starting.
    std::lock_guard<std::mutex> lock(daq_->run_area_mutex);
    if (daq_->daq_status.load() != DAQ_RUNNING || !daq_->acquired_counts || !daq_->analysed_counts) return;
    const uint32_t mark = daq_->display_cycle.load();
    for (uint32_t s = 0; s < daq_->slot_count; ++s) {
      daq_jitter = std::max(daq_jitter, Lag(daq_->acquired_counts[s].load(), mark));
      analysis_jitter = std::max(analysis_jitter, Lag(daq_->analysed_counts[s].load(), mark));
    }
  }
  daq_->daq_jitter.store(daq_jitter);
  daq_->analysis_jitter.store(analysis_jitter);
}

void WatchdogThread::MaybeRequestStart(uint32_t status) {
  std::function<bool()> headless;
  std::function<void()> go_online;
  std::atomic<bool>* pending;
  {
    std::lock_guard<std::mutex> lock(requests_mutex_);
    headless = headless_;
    go_online = go_online_;
    pending = pending_;
  }
  const bool is_headless = headless ? headless() : kordal::gui::IsHeadless();
  if (!is_headless || status != DAQ_OFFLINE || daq_->startup_complete.load() != 1 || daq_->ak_remote_mode.load() != 0 ||
      !go_online)
    return;
  // One request at a time: the go-online handler clears the flag when it takes it.
  if (pending && pending->exchange(true)) return;
  go_online();
}

void WatchdogThread::Pass() {
  if (!daq_ || !WaitMutex() || !WaitCondition()) return;
  const uint32_t status = daq_->daq_status.load();
  if (status == DAQ_RUNNING) {
    MeasureJitter();
    return;
  }
  Sleep(kOfflineSleep);
  if (TestDestroy()) return;
  MaybeRequestStart(status);
  daq_->daq_jitter.store(0);
  daq_->analysis_jitter.store(0);
}

void WatchdogThread::Body() {
  if (!daq_ || !WaitCondition()) return;
  daq_->thread_ids[kWatchdogIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  daq_->state_watchdog.store(THREAD_RUNNING);
  while (!TestDestroy()) Pass();
  daq_->state_watchdog.store(THREAD_FINISHING);
  daq_->state_watchdog.store(THREAD_DONE);
}

}  // namespace kordal::app
