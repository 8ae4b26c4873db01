#pragma once
// The common life of a resident worker thread: created at start-up, it sleeps on its own
// condition, does its work each time it is woken (or its wait times out), and ends when its
// owner asks it to.
//
// The owner (the main window's acquisition side) makes the mutex and condition, hands them
// to the thread's constructor and keeps them until the thread has ended. Create refuses a
// thread that lacks either of them, so a thread is never started on a wait object that does
// not exist; a thread that needs no condition of its caller (it polls) is built with
// kOwnWaitObjects and sleeps on a pair of its own. Run starts the system thread; Delete asks
// it to end and wakes it; WaitForEnd joins it within a time-out.
//
// Priorities 0 to 100 are kept and passed on as configured; under the normal Linux
// scheduling policy they change nothing.
//
// Create, Run, Delete and WaitForEnd are called by the owner's thread; Delete may also be
// called from any thread. The body (OnWake) runs on the worker without the mutex held.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kordal::util {

class ResidentThread {
 public:
  struct OwnWaitObjects {};
  static constexpr OwnWaitObjects kOwnWaitObjects{};

  // `name` names the system thread; `wait_timeout_ms` (may be null: 2000 ms) is read before
  // each wait.
  ResidentThread(std::string name, std::mutex* mutex, std::condition_variable* condition,
                 const std::atomic<uint32_t>* wait_timeout_ms);
  ResidentThread(std::string name, OwnWaitObjects, const std::atomic<uint32_t>* wait_timeout_ms);
  // Asks a running thread to end and joins it; an owner that gave up waiting (WaitForEnd
  // false) must not destroy the object.
  virtual ~ResidentThread();
  ResidentThread(const ResidentThread&) = delete;
  ResidentThread& operator=(const ResidentThread&) = delete;

  // False when the mutex or condition is missing or the thread was created before.
  bool Create();
  void SetPriority(uint32_t priority) { priority_ = priority; }
  uint32_t GetPriority() const { return priority_; }
  // Starts the created thread; false when it was not created, already runs, or the system
  // refused a new thread.
  bool Run();
  // Asks the thread to end at its next wake-up and wakes it. Any thread.
  void Delete();
  // Joins the thread; false when it has not ended within `timeout` (it is then left
  // running, and the object must be kept). True at once for a thread that never ran.
  bool WaitForEnd(std::chrono::milliseconds timeout);

  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  bool TestDestroy() const { return destroy_.load(std::memory_order_acquire); }
  const std::string& Name() const { return name_; }

 protected:
  // One pass of the thread's work, after each wake-up or time-out. Stand-ins do nothing.
  virtual void OnWake() {}
  // The thread's whole life between its naming and its end: by default it sleeps on its
  // condition and calls OnWake after each wake-up until Delete. A thread with a loop of its
  // own (other waits, work before the first wait or after the last) replaces it and returns
  // once TestDestroy is true.
  virtual void Body();
  std::mutex* WaitMutex() const { return mutex_; }
  std::condition_variable* WaitCondition() const { return condition_; }

 private:
  void Entry();

  std::string name_;
  std::unique_ptr<std::mutex> own_mutex_;
  std::unique_ptr<std::condition_variable> own_condition_;
  std::mutex* mutex_;
  std::condition_variable* condition_;
  const std::atomic<uint32_t>* wait_timeout_ms_;
  uint32_t priority_ = 0;
  bool created_ = false;
  std::atomic<bool> destroy_{false};
  std::atomic<bool> running_{false};
  std::mutex end_mutex_;
  std::condition_variable ended_;
  bool ended_flag_ = false;  // under end_mutex_
  std::thread thread_;
};

}  // namespace kordal::util
