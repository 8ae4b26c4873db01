#pragma once
// The watchdog thread (`wxWatchdogThread`): a resident thread that measures how far the
// acquisition and the analysis lag while a run acquires, and starts the acquisition of a
// headless program once start-up is complete.
//
// The acquisition initialisation creates and starts it with its wait objects and priority,
// and the main window's close ends it (util/resident_thread.h). Each pass reads the
// DAQStatus:
// - running: it waits on its condition (the acquisition thread broadcasts it after every
//   cycle; at most `wait_timeout`), then, holding `run_area_mutex` and only while the status
//   is still running, takes the largest distance of the slots' acquired and analysed counts
//   from the analysed-cycle mark (`display_cycle`) as `daq_jitter` and `analysis_jitter`
//   (32-bit differences made absolute; ring wrap-around is not corrected);
// - otherwise: it sleeps 100 ms, asks for a start when the program is headless, the status
//   was offline, start-up is complete and the test bed holds no AK remote control, and sets
//   both jitters to 0.
// A start request goes through the go-online hook, which posts to the main window; the
// request flag keeps at most one outstanding (the main window's go-online handler clears
// it), so a refused start, whose box pauses a second, does not pile requests up. A stop
// request wakes any wait at once.
//
// Its ThreadState word reads 3 while it runs, 4 after its loop and 5 once it has ended.
// Nothing is reported to the user.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"
#include "util/timed_wait.h"

namespace kordal::app {

class WatchdogThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  WatchdogThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  // What the watchdog asks of the program: whether it runs headless (empty: the message
  // boxes' headless flag) and how to post a go-online request (empty: none is posted).
  // `pending` (may be null) is the one-request flag the go-online handler clears. Any thread,
  // also while the thread runs.
  void SetRequests(std::function<bool()> headless, std::function<void()> go_online, std::atomic<bool>* pending);

  // How a pass waits on the condition (util/timed_wait.h). Set before Run. Test seam: the
  // default waits on the system clock.
  void SetWait(kordal::util::TimedWait wait) { wait_ = std::move(wait); }

  // One pass of the loop (the thread runs them until asked to end; tests call it directly).
  void Pass();

  DAQStructure* daq() const { return daq_; }

  // How long an offline pass sleeps.
  static constexpr std::chrono::milliseconds kOfflineSleep{100};

 protected:
  void Body() override;

 private:
  void MeasureJitter();
  void MaybeRequestStart(uint32_t status);
  // Sleeps up to `time` on the condition; a stop request ends it at once.
  void Sleep(std::chrono::milliseconds time);

  DAQStructure* daq_;
  std::mutex requests_mutex_;
  std::function<bool()> headless_;
  std::function<void()> go_online_;
  std::atomic<bool>* pending_ = nullptr;
  kordal::util::TimedWait wait_ = kordal::util::SystemTimedWait;
};

}  // namespace kordal::app
