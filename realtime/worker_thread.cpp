/*
 * Starts a worker's body once, publishes its exit code and running state through atomics, and
 * joins it on request; running_ is set before the thread is created, so the body's own clearing of
 * it comes last.
 */
#include "realtime/worker_thread.h"

#include <system_error>

#include "daq/log_entry.h"
#include "util/thread_start.h"

namespace kordal::realtime {

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Join() {
  // A thread cannot join itself, so a call from the body returns at once.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool WorkerThread::Run(uint32_t priority) {
  priority_ = priority;
  if (thread_.joinable()) {
    kordal::daq::LogEntry("Could not start %s!", name_.c_str());
    return false;
  }
  running_.store(true, std::memory_order_release);
  try {
    thread_ = kordal::util::StartThread([this] {
      exit_code_.store(Entry());
      OnExit();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    kordal::daq::LogEntry("Could not start %s!", name_.c_str());
    return false;
  }
  return true;
}

int32_t WorkerThread::Wait() {
  Join();
  return exit_code_.load();
}

}  // namespace kordal::realtime
