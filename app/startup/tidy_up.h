#pragma once
// The tidy-up of the main window's close: the fixed order in which the program shows its
// progress, saves its settings, wakes every waiting thread, stops and deletes every worker
// thread, frees the data sources, stops the diagram renderers, destroys the child windows,
// frees the acquisition record and ends the main loop.
//
// The order and the progress figures live here; what each step does to the window lives
// behind TidyUpTarget, which MainFrame implements over its members (app/startup/main_frame_close.cpp)
// and tests implement with fake threads and a recording status bar.
//
// Beyond the plain order:
// - Resident threads are joined within one shared time-out from the first thread step; one
//   that has not ended by then is left alive with its thread object and wait objects, and
//   the data sources and the acquisition record it may still read are left to it rather
//   than freed (logged "<name> did not end"). Run threads are joined without limit.
// - The resident threads' wait objects are deleted only once the acquisition thread, which
//   wakes four of them after every cycle, has ended: after the last thread step. Their
//   percentages are still shown at their places in the order.
// - The diagram renderers are stopped before the data sources they draw are freed.
//
// GUI thread only; the sequence dispatches no events between two thread steps.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kordal::app {

// The worker threads in the order the close stops them.
enum class Worker : uint8_t {
  kCANInput,
  kLSOutput,
  kDisplay,
  kWatchdog,
  kAlarm,
  kAK,
  kXCP,
  kCANOutput,
  kRemote,
  kHouseKeeping,
  kRecording,
  kVision,
  kLSInput,
  kAnalysis,
  kStatistics,
  kAcquisition,
};

// The name the shut-down's log lines give a thread ("analysis thread %u" with the slot).
std::string WorkerName(Worker worker, uint32_t slot = 0);
// True for the resident threads (started with the program, joined within the time-out).
bool IsResidentWorker(Worker worker);
// True for the resident threads that wait on a mutex and condition of the main window.
bool HasResidentWaitPair(Worker worker);

// One worker thread as the shut-down stops it.
class StoppableThread {
 public:
  virtual ~StoppableThread() = default;
  virtual bool IsRunning() const = 0;
  // Asks the thread to end and wakes it.
  virtual void RequestEnd() = 0;
  // Joins the thread; with a deadline, false when it has not ended by then (it is then left
  // running). Without one it waits for the end.
  virtual bool WaitForEnd(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
};

// What the sequence does to the window, one call per step.
class TidyUpTarget {
 public:
  virtual ~TidyUpTarget() = default;
  // "Tidying up... (N%)" in the status bar.
  virtual void ShowProgress(uint32_t percent) = 0;
  virtual bool HasAcquisition() const = 0;
  // The acquisition record's state text (the task-bar icon's tooltip).
  virtual void SetStateText(const std::string& text) = 0;
  // The Save All command.
  virtual void SaveAll() = 0;
  // Wakes the resident threads' conditions, then (with an acquisition record) the run
  // threads' and every channel slot's.
  virtual void WakeResidentThreads() = 0;
  virtual void WakeRunThreads() = 0;
  // The thread of a member, null when the member is null; `slot` for the analysis threads.
  virtual StoppableThread* Thread(Worker worker, uint32_t slot) = 0;
  // The number of analysis slots when the array of analysis threads exists.
  virtual std::optional<uint32_t> AnalysisSlots() const = 0;
  // Deletes the thread object of a thread that has ended (or never ran) and nulls its member.
  virtual void DeleteThread(Worker worker, uint32_t slot) = 0;
  // Gives up the member of a thread that did not end, with its wait objects, without
  // destroying them.
  virtual void AbandonThread(Worker worker) = 0;
  virtual void FreeAnalysisArray() = 0;
  // Deletes a resident thread's mutex and condition.
  virtual void DeleteWaitPair(Worker worker) = 0;
  virtual void StopRenderers() = 0;
  // Empties the data-source list; `free` false leaves the sources to a thread that did not end.
  virtual void ReleaseDataSources(bool free) = 0;
  virtual void DestroyChildWindows() = 0;
  // Lets the application handle its pending events and run one idle pass.
  virtual void ProcessPendingEvents() = 0;
  // Drops the acquisition record; `free` false leaves it to a thread that did not end.
  virtual void ReleaseAcquisition(bool free) = 0;
  virtual void ExitMainLoop() = 0;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
};

// The whole tidy-up (see the header's paragraph); Save All is left out with
// `exit_without_saving`. Returns false when a resident thread was left running.
bool RunTidyUp(TidyUpTarget& target, bool exit_without_saving, std::chrono::milliseconds resident_timeout);

// The thread part alone (wake, stop in order, delete the wait objects, free the data and the
// record), for a window destroyed without its close; no progress is shown.
bool ReleaseWorkers(TidyUpTarget& target, std::chrono::milliseconds resident_timeout);

}  // namespace kordal::app
