// The close's tidy-up over fake threads and a recording status bar: the progress figures of
// each configuration, the order of every step, and what a thread that does not end keeps.
#include "app/startup/tidy_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/log_capture.h"

namespace kordal::app {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

struct FakeThread : StoppableThread {
  FakeThread(std::vector<std::string>* log, std::string name, bool running, bool ends)
      : log_(log), name_(std::move(name)), running_(running), ends_(ends) {}
  bool IsRunning() const override { return running_; }
  void RequestEnd() override { log_->push_back("ask " + name_); }
  bool WaitForEnd(Deadline deadline) override {
    log_->push_back("wait " + name_);
    deadlines_->emplace_back(name_, deadline);
    if (ends_) running_ = false;
    return ends_;
  }
  std::vector<std::string>* log_;
  std::vector<std::pair<std::string, Deadline>>* deadlines_ = nullptr;
  std::string name_;
  bool running_;
  bool ends_;
};

const std::vector<Worker> kResident = {Worker::kCANInput, Worker::kLSOutput, Worker::kDisplay,
                                       Worker::kWatchdog, Worker::kAlarm,    Worker::kAK,
                                       Worker::kXCP,      Worker::kRemote,   Worker::kHouseKeeping};
const std::vector<Worker> kRun = {Worker::kCANOutput, Worker::kRecording,  Worker::kVision,
                                  Worker::kLSInput,   Worker::kStatistics, Worker::kAcquisition};

// The window as the tidy-up sees it: every call is written to `log`, every percentage to
// `progress` (the status bar).
class FakeTarget : public TidyUpTarget {
 public:
  void Add(Worker worker, bool running = true, bool ends = true, uint32_t slot = 0) {
    auto thread = std::make_unique<FakeThread>(&log, WorkerName(worker, slot), running, ends);
    thread->deadlines_ = &deadlines;
    threads_[{worker, slot}] = std::move(thread);
  }
  void AddAnalysis(uint32_t slots) {
    slots_ = slots;
    for (uint32_t s = 0; s < slots; ++s) Add(Worker::kAnalysis, true, true, s);
  }

  void ShowProgress(uint32_t percent) override { progress.push_back(percent); }
  bool HasAcquisition() const override { return acquisition; }
  void SetStateText(const std::string& text) override { log.push_back("state " + text); }
  void SaveAll() override { log.push_back("save all"); }
  void WakeResidentThreads() override { log.push_back("wake resident"); }
  void WakeRunThreads() override { log.push_back("wake run"); }
  StoppableThread* Thread(Worker worker, uint32_t slot) override {
    auto found = threads_.find({worker, slot});
    return found == threads_.end() ? nullptr : found->second.get();
  }
  std::optional<uint32_t> AnalysisSlots() const override { return slots_; }
  void DeleteThread(Worker worker, uint32_t slot) override {
    log.push_back("delete " + WorkerName(worker, slot));
    threads_.erase({worker, slot});
  }
  void AbandonThread(Worker worker) override { log.push_back("abandon " + WorkerName(worker)); }
  void FreeAnalysisArray() override {
    log.push_back("free analysis array");
    slots_.reset();
  }
  void DeleteWaitPair(Worker worker) override { log.push_back("pair " + WorkerName(worker)); }
  void StopRenderers() override { log.push_back("stop renderers"); }
  void ReleaseDataSources(bool free) override { log.push_back(free ? "free sources" : "leave sources"); }
  void DestroyChildWindows() override { log.push_back("destroy windows"); }
  void ProcessPendingEvents() override { log.push_back("pending events"); }
  void ReleaseAcquisition(bool free) override { log.push_back(free ? "free acquisition" : "leave acquisition"); }
  void ExitMainLoop() override { log.push_back("exit loop"); }
  Clock::time_point Now() const override { return now; }

  bool acquisition = true;
  Clock::time_point now = Clock::time_point(std::chrono::hours(1));
  std::vector<std::string> log;
  std::vector<uint32_t> progress;
  std::vector<std::pair<std::string, Deadline>> deadlines;

 private:
  std::map<std::pair<Worker, uint32_t>, std::unique_ptr<FakeThread>> threads_;
  std::optional<uint32_t> slots_;
};

std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : log)
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

constexpr std::chrono::milliseconds kTimeout{5000};

// The percentages for each set of threads: a "then show" figure only with its thread, the
// others always; a missing record leaves out no figure.
TEST(TidyUp, ProgressFollowsTheThreadsThatExist) {
  struct Case {
    const char* name;
    bool resident;
    bool run;
    bool acquisition;
    bool without_saving;
    std::vector<uint32_t> expected;
  };
  const std::vector<uint32_t> always = {6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 29, 30, 34, 36, 38,
                                        42, 44, 46, 50, 54, 56, 58, 62, 64, 66, 70, 74, 78, 80, 84, 88, 92};
  auto with = [](std::vector<uint32_t> head, std::vector<uint32_t> middle) {
    head.insert(head.end(), middle.begin(), middle.end());
    for (uint32_t tail : {94, 96, 98, 100}) head.push_back(tail);
    return head;
  };
  const std::vector<uint32_t> resident_only = {5,  6,  7,  8,  10, 12, 14, 15, 16, 18, 20, 21, 22, 24, 26,
                                               27, 28, 29, 30, 32, 34, 36, 38, 40, 42, 44, 46, 50, 52, 54,
                                               56, 58, 60, 62, 64, 66, 70, 74, 78, 80, 84, 88, 92};
  const std::vector<uint32_t> everything = {5,  6,  7,  8,  10, 12, 14, 15, 16, 18, 20, 21, 22, 24, 26, 27, 28,
                                            29, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60,
                                            62, 64, 66, 68, 70, 72, 74, 76, 78, 79, 80, 82, 84, 86, 88, 92};
  const std::vector<Case> cases = {
      {"no thread at all", false, false, true, false, with({0, 2, 4}, always)},
      {"no run since start-up", true, false, true, false, with({0, 2, 4}, resident_only)},
      {"every thread", true, true, true, false, with({0, 2, 4}, everything)},
      {"exit without saving", true, false, true, true, with({0, 4}, resident_only)},
      {"no acquisition record", false, false, false, false, with({0, 2, 4}, always)},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.acquisition = c.acquisition;
    if (c.resident)
      for (Worker w : kResident) target.Add(w);
    if (c.run) {
      for (Worker w : kRun) target.Add(w);
      target.AddAnalysis(2);
    }
    EXPECT_TRUE(RunTidyUp(target, c.without_saving, kTimeout)) << c.name;
    EXPECT_EQ(target.progress, c.expected) << c.name;
    EXPECT_EQ(Only(target.log, "save all").size(), c.without_saving ? 0u : 1u) << c.name;
    EXPECT_EQ(Only(target.log, "state").size(), c.acquisition ? 1u : 0u) << c.name;
    EXPECT_EQ(Only(target.log, "wake run").size(), c.acquisition ? 1u : 0u) << c.name;
    EXPECT_EQ(Only(target.log, "free acquisition").size(), c.acquisition ? 1u : 0u) << c.name;
  }
}

TEST(TidyUp, EveryStepInItsOrder) {
  FakeTarget target;
  for (Worker w : kResident) target.Add(w);
  for (Worker w : kRun) target.Add(w);
  target.AddAnalysis(4);
  ASSERT_TRUE(RunTidyUp(target, false, kTimeout));
  std::vector<std::string> expected = {"state Tidying up", "save all", "wake resident", "wake run"};
  auto stop = [&](const std::string& name) {
    for (const char* verb : {"ask ", "wait ", "delete "}) expected.push_back(verb + name);
  };
  for (const char* name :
       {"CAN input thread", "LS output thread", "display thread", "watchdog thread", "alarm thread", "AK thread",
        "XCP thread", "CAN output thread", "remote thread", "housekeeping thread", "recording thread", "vision thread",
        "LS input thread", "analysis thread 0", "analysis thread 1", "analysis thread 2", "analysis thread 3"})
    stop(name);
  expected.push_back("free analysis array");
  stop("statistics thread");
  stop("DAQ thread");
  // The acquisition thread wakes the resident conditions until it has ended.
  for (const char* name : {"LS output thread", "display thread", "watchdog thread", "alarm thread", "AK thread",
                           "XCP thread", "remote thread", "housekeeping thread"})
    expected.push_back(std::string("pair ") + name);
  for (const char* step :
       {"stop renderers", "free sources", "destroy windows", "pending events", "free acquisition", "exit loop"})
    expected.push_back(step);
  EXPECT_EQ(target.log, expected);
  // 79 once, after the last analysis thread; 100 after the main loop was told to end.
  EXPECT_EQ(std::count(target.progress.begin(), target.progress.end(), 79u), 1);
  EXPECT_EQ(target.progress.back(), 100u);
}

TEST(TidyUp, EndedThreadsAreDeletedWithoutBeingAsked) {
  FakeTarget target;
  target.Add(Worker::kDisplay, /*running=*/false);
  target.Add(Worker::kAcquisition, /*running=*/false);
  target.Add(Worker::kStatistics, /*running=*/false);
  ASSERT_TRUE(RunTidyUp(target, true, kTimeout));
  EXPECT_TRUE(Only(target.log, "ask").empty());
  EXPECT_TRUE(Only(target.log, "wait").empty());
  EXPECT_EQ(Only(target.log, "delete"),
            (std::vector<std::string>{"delete display thread", "delete statistics thread", "delete DAQ thread"}));
  for (uint32_t then : {15u, 82u, 86u})
    EXPECT_EQ(std::count(target.progress.begin(), target.progress.end(), then), 1) << then;
}

// Resident threads share one time-out from the first thread step; run threads wait for ever.
// A resident thread still running then keeps its object, its wait pair, the data sources
// and the record.
TEST(TidyUp, AResidentThreadThatDoesNotEndKeepsWhatItUses) {
  LogCapture log;
  FakeTarget target;
  for (Worker w : kResident) target.Add(w, true, w != Worker::kAlarm);
  target.Add(Worker::kAcquisition);
  EXPECT_FALSE(RunTidyUp(target, true, kTimeout));
  EXPECT_TRUE(log.Contains("alarm thread did not end"));
  EXPECT_EQ(Only(target.log, "abandon"), std::vector<std::string>{"abandon alarm thread"});
  EXPECT_TRUE(Only(target.log, "delete alarm").empty());
  EXPECT_TRUE(Only(target.log, "pair alarm").empty());
  EXPECT_EQ(Only(target.log, "pair").size(), 7u);
  EXPECT_EQ(Only(target.log, "leave").size(), 2u);  // sources and acquisition
  EXPECT_TRUE(Only(target.log, "free ").empty());
  EXPECT_EQ(Only(target.log, "destroy windows").size(), 1u);
  // The figure of the alarm step is still shown, and the sequence still ends at 100.
  EXPECT_EQ(std::count(target.progress.begin(), target.progress.end(), 27u), 1);
  EXPECT_EQ(target.progress.back(), 100u);
  for (const auto& [name, deadline] : target.deadlines) {
    if (name == "DAQ thread")
      EXPECT_FALSE(deadline) << name;
    else
      EXPECT_EQ(deadline, target.now + kTimeout) << name;
  }
}

// A window destroyed without its close: the threads and the data, nothing shown or saved.
TEST(TidyUp, ReleaseWorkersStopsAndFreesWithoutTheWindowSteps) {
  FakeTarget target;
  target.Add(Worker::kDisplay);
  target.Add(Worker::kAcquisition);
  ASSERT_TRUE(ReleaseWorkers(target, kTimeout));
  EXPECT_TRUE(target.progress.empty());
  EXPECT_EQ(target.log, (std::vector<std::string>{
                            "wake resident", "wake run", "ask display thread", "wait display thread",
                            "delete display thread", "ask DAQ thread", "wait DAQ thread", "delete DAQ thread",
                            "pair LS output thread", "pair display thread", "pair watchdog thread", "pair alarm thread",
                            "pair AK thread", "pair XCP thread", "pair remote thread", "pair housekeeping thread",
                            "stop renderers", "free sources", "free acquisition"}));
}

}  // namespace
}  // namespace kordal::app
