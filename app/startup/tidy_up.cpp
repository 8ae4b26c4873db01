#include "app/startup/tidy_up.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "util/log.h"

namespace kordal::app {
namespace {

// One step of the thread part: a thread to stop (or none: a wait-object step, whose deletion
// comes after the acquisition thread has ended), the percentage shown when the thread
// existed, and the one shown in any case.
struct ThreadStep {
  std::optional<Worker> worker;
  uint32_t thenShow;
  uint32_t alwaysShow;
};

constexpr std::array<ThreadStep, 34> kThreadSteps = {{
    {Worker::kCANInput, 5, 6},       {Worker::kLSOutput, 7, 8},     {std::nullopt, 0, 10},
    {std::nullopt, 0, 12},           {std::nullopt, 0, 14},         {Worker::kDisplay, 15, 16},
    {std::nullopt, 0, 18},           {std::nullopt, 0, 20},         {Worker::kWatchdog, 21, 22},
    {std::nullopt, 0, 24},           {std::nullopt, 0, 26},         {Worker::kAlarm, 27, 28},
    {std::nullopt, 0, 29},           {std::nullopt, 0, 30},         {Worker::kAK, 32, 34},
    {std::nullopt, 0, 36},           {std::nullopt, 0, 38},         {Worker::kXCP, 40, 42},
    {std::nullopt, 0, 44},           {std::nullopt, 0, 46},         {Worker::kCANOutput, 48, 50},
    {Worker::kRemote, 52, 54},       {std::nullopt, 0, 56},         {std::nullopt, 0, 58},
    {Worker::kHouseKeeping, 60, 62}, {std::nullopt, 0, 64},         {std::nullopt, 0, 66},
    {Worker::kRecording, 68, 70},    {Worker::kVision, 72, 74},     {Worker::kLSInput, 76, 78},
    {Worker::kAnalysis, 79, 80},     {Worker::kStatistics, 82, 84}, {Worker::kAcquisition, 86, 88},
    {std::nullopt, 0, 92},
}};

constexpr std::array<Worker, 8> kWaitPairOwners = {Worker::kLSOutput, Worker::kDisplay,     Worker::kWatchdog,
                                                   Worker::kAlarm,    Worker::kAK,          Worker::kXCP,
                                                   Worker::kRemote,   Worker::kHouseKeeping};

using Show = std::function<void(uint32_t percent)>;

class ThreadPart {
 public:
  ThreadPart(TidyUpTarget& target, std::chrono::milliseconds resident_timeout, Show show)
      : target_(target), deadline_(target.Now() + resident_timeout), show_(std::move(show)) {}

  // Stops every thread in order; true when none was left running.
  bool Run() {
    for (const ThreadStep& step : kThreadSteps) {
      bool existed = false;
      if (step.worker == Worker::kAnalysis)
        existed = StopAnalysisThreads();
      else if (step.worker)
        existed = Stop(*step.worker, 0);
      if (existed) show_(step.thenShow);
      // The acquisition thread wakes the resident conditions until it ends.
      if (step.worker == Worker::kAcquisition) DeleteWaitPairs();
      show_(step.alwaysShow);
    }
    return abandoned_.empty();
  }

 private:
  bool Stop(Worker worker, uint32_t slot) {
    StoppableThread* thread = target_.Thread(worker, slot);
    if (!thread) return false;
    if (thread->IsRunning()) {
      thread->RequestEnd();
      const bool resident = IsResidentWorker(worker);
      if (!thread->WaitForEnd(resident ? std::optional(deadline_) : std::nullopt)) {
        kordal::log::Entry("MainFrame::OnClose: " + WorkerName(worker, slot) + " did not end");
        target_.AbandonThread(worker);
        abandoned_.push_back(worker);
        return true;
      }
    }
    target_.DeleteThread(worker, slot);
    return true;
  }

  bool StopAnalysisThreads() {
    const std::optional<uint32_t> slots = target_.AnalysisSlots();
    if (!slots) return false;
    for (uint32_t slot = 0; slot < *slots; ++slot) Stop(Worker::kAnalysis, slot);
    target_.FreeAnalysisArray();
    return true;
  }

  void DeleteWaitPairs() {
    for (Worker owner : kWaitPairOwners)
      if (std::find(abandoned_.begin(), abandoned_.end(), owner) == abandoned_.end()) target_.DeleteWaitPair(owner);
  }

  TidyUpTarget& target_;
  std::chrono::steady_clock::time_point deadline_;
  Show show_;
  std::vector<Worker> abandoned_;
};

// The part after the threads: the renderers stop before the data they draw is freed.
void ReleaseData(TidyUpTarget& target, bool threads_ended) {
  target.StopRenderers();
  target.ReleaseDataSources(threads_ended);
}

}  // namespace

std::string WorkerName(Worker worker, uint32_t slot) {
  switch (worker) {
    case Worker::kCANInput: return "CAN input thread";
    case Worker::kLSOutput: return "LS output thread";
    case Worker::kDisplay: return "display thread";
    case Worker::kWatchdog: return "watchdog thread";
    case Worker::kAlarm: return "alarm thread";
    case Worker::kAK: return "AK thread";
    case Worker::kXCP: return "XCP thread";
    case Worker::kCANOutput: return "CAN output thread";
    case Worker::kRemote: return "remote thread";
    case Worker::kHouseKeeping: return "housekeeping thread";
    case Worker::kRecording: return "recording thread";
    case Worker::kVision: return "vision thread";
    case Worker::kLSInput: return "LS input thread";
    case Worker::kAnalysis: return "analysis thread " + std::to_string(slot);
    case Worker::kStatistics: return "statistics thread";
    case Worker::kAcquisition: return "DAQ thread";
  }
  return std::string();
}

bool IsResidentWorker(Worker worker) { return worker == Worker::kCANInput || HasResidentWaitPair(worker); }

bool HasResidentWaitPair(Worker worker) {
  return std::find(kWaitPairOwners.begin(), kWaitPairOwners.end(), worker) != kWaitPairOwners.end();
}

bool RunTidyUp(TidyUpTarget& target, bool exit_without_saving, std::chrono::milliseconds resident_timeout) {
  const Show show = [&target](uint32_t percent) { target.ShowProgress(percent); };
  show(0);
  const bool acquisition = target.HasAcquisition();
  if (acquisition) target.SetStateText("Tidying up");
  if (!exit_without_saving) {
    show(2);
    target.SaveAll();
  }
  show(4);
  target.WakeResidentThreads();
  if (acquisition) target.WakeRunThreads();
  const bool ended = ThreadPart(target, resident_timeout, show).Run();
  ReleaseData(target, ended);
  show(94);
  target.DestroyChildWindows();
  target.ProcessPendingEvents();
  if (acquisition) target.ReleaseAcquisition(ended);
  show(96);
  show(98);
  target.ExitMainLoop();
  show(100);
  return ended;
}

bool ReleaseWorkers(TidyUpTarget& target, std::chrono::milliseconds resident_timeout) {
  const bool acquisition = target.HasAcquisition();
  target.WakeResidentThreads();
  if (acquisition) target.WakeRunThreads();
  const bool ended = ThreadPart(target, resident_timeout, [](uint32_t) {}).Run();
  ReleaseData(target, ended);
  if (acquisition) target.ReleaseAcquisition(ended);
  return ended;
}

}  // namespace kordal::app
