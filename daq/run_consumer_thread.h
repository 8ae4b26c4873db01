#pragma once
// The common life of a run thread that consumes what the acquisition thread hands out and
// whose own work lives in a later part of the program (CAN output, VISION, recording): the
// acquisition start creates it with one of the run's wait pairs and its ThreadState word,
// it sleeps on the condition (woken after every cycle, and once more when the run stops,
// each wait bounded by `wait_timeout`), does its pass, and ends by itself when the run
// leaves the starting and running states (DAQStatus offline, finishing or ended) or when
// its owner calls Delete. Its state word reads THREAD_RUNNING while it runs and THREAD_DONE
// once it has ended.
//
// The start runs it through Run(priority), the stop joins it through Wait (or the
// destructor). The priority is kept as configured; under the normal Linux scheduling
// policy it has no effect.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "daq/daq_structure.h"

namespace kordal::daq {

class RunConsumerThread {
 public:
  // `mutex` and `condition` are the run's pair for this thread, `state` its ThreadState word;
  // all belong to `daq` and outlive the thread.
  RunConsumerThread(std::string name, DAQStructure* daq, std::mutex* mutex, std::condition_variable* condition,
                    std::atomic<uint32_t>* state);
  // Ends and joins a running thread.
  virtual ~RunConsumerThread();
  RunConsumerThread(const RunConsumerThread&) = delete;
  RunConsumerThread& operator=(const RunConsumerThread&) = delete;

  // Starts the thread; false (logged "Could not start <name>!") without a record, wait pair
  // or state word, when the system refused, or when it was started before.
  bool Run(uint32_t priority);
  // Asks the thread to end and wakes it. Any thread.
  void Delete();
  // Joins the thread (nothing when it never ran).
  void Wait();
  bool TestDestroy() const { return destroy_requested_.load(std::memory_order_acquire); }
  // True from a successful Run until the thread's body (and its exit step) has returned.
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  uint32_t priority() const { return priority_; }

 protected:
  // One pass after each wake-up or time-out while the run is on; stand-ins do nothing.
  virtual void Pass() {}
  // The wait before each pass; true when it ran out its time-out without a wake-up. The
  // default sleeps on the condition; a thread that polls sleeps its own step instead.
  virtual bool AwaitPass();
  // Sleeps up to `ms` on the wait pair, ending early at a stop request or the run's end.
  void SleepUnlessEnding(uint32_t ms);
  // A wait that ran out its time-out without a wake-up; the pass follows all the same.
  virtual void WaitTimedOut() {}
  // On the thread, before the state word reads THREAD_RUNNING and the first wait, and after
  // the last pass, before it reads THREAD_DONE.
  virtual void Starting() {}
  virtual void Ending() {}
  DAQStructure* daq() const { return daq_; }

 private:
  void Entry();

 protected:
  bool RunGoesOn() const;

 private:

  std::string name_;
  DAQStructure* daq_;
  std::mutex* mutex_;
  std::condition_variable* condition_;
  std::atomic<uint32_t>* state_;
  uint32_t priority_ = 0;
  std::atomic<bool> destroy_requested_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kordal::daq
