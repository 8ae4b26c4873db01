#pragma once
// A run thread of the realtime analysis: a joinable std::thread that runs Entry and then
// OnExit, can be asked to stop (TestDestroy answers true from then on) and is joined by Wait
// or by its destructor. The priority is kept and handed on as the configuration stores it;
// under the normal Linux scheduling policy it has no effect.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kordal::realtime {

class WorkerThread {
 public:
  // `name` is what the start-up failure report calls the thread ("Analysis Thread").
  explicit WorkerThread(std::string name) : name_(std::move(name)) {}
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Creates and starts the thread; false, logged "Could not start <name>!", when the system
  // refused or the thread was started before.
  bool Run(uint32_t priority);
  // Asks the thread to end at its next check.
  void Delete() { destroy_requested_.store(true, std::memory_order_release); }
  // Waits for the thread to end and answers Entry's result (0 when it never ran).
  int32_t Wait();
  bool TestDestroy() const { return destroy_requested_.load(std::memory_order_acquire); }
  // True from a successful Run until the thread's body (and its exit step) has returned.
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  uint32_t priority() const { return priority_; }

  virtual int32_t Entry() = 0;
  virtual void OnExit() {}

 protected:
  // Derived destructors call this first, so that the body never runs on a half-destroyed
  // object.
  void Join();

 private:
  std::string name_;
  uint32_t priority_ = 0;
  std::atomic<bool> destroy_requested_{false};
  std::atomic<int32_t> exit_code_{0};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kordal::realtime
