#include "daq/run_consumer_thread.h"

#include <chrono>
#include <system_error>

#include "daq/log_entry.h"
#include "util/thread_start.h"

namespace kordal::daq {

namespace {
constexpr uint32_t kDefaultWaitMs = 2000;
}

RunConsumerThread::RunConsumerThread(std::string name, DAQStructure* daq, std::mutex* mutex,
                                     std::condition_variable* condition, std::atomic<uint32_t>* state)
    : name_(std::move(name)), daq_(daq), mutex_(mutex), condition_(condition), state_(state) {}

RunConsumerThread::~RunConsumerThread() {
  // An ended thread's wait pair may be gone with its run: only a running one is woken.
  if (thread_.joinable()) Delete();
  Wait();
}

bool RunConsumerThread::Run(uint32_t priority) {
  priority_ = priority;
  if (!daq_ || !mutex_ || !condition_ || !state_ || thread_.joinable()) {
    LogEntry("Could not start %s!", name_.c_str());
    return false;
  }
  running_.store(true, std::memory_order_release);
  try {
    thread_ = kordal::util::StartThread([this] {
      Entry();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    LogEntry("Could not start %s!", name_.c_str());
    return false;
  }
  return true;
}

void RunConsumerThread::Delete() {
  destroy_requested_.store(true, std::memory_order_release);
  if (!mutex_ || !condition_) return;
  // Taken so that the request cannot fall between the worker's test and its wait.
  { std::lock_guard<std::mutex> lock(*mutex_); }
  condition_->notify_all();
}

void RunConsumerThread::Wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool RunConsumerThread::RunGoesOn() const {
  const uint32_t status = daq_->daq_status.load();
  return !TestDestroy() && (status == DAQ_STARTING || status == DAQ_RUNNING);
}

bool RunConsumerThread::AwaitPass() {
  std::unique_lock<std::mutex> lock(*mutex_);
  const uint32_t ms = daq_->wait_timeout.load() ? daq_->wait_timeout.load() : kDefaultWaitMs;
  // The acquisition thread broadcasts without the mutex, so a wake-up can be missed;
  // the time-out bounds the delay that costs.
  return condition_->wait_for(lock, std::chrono::milliseconds(ms)) == std::cv_status::timeout;
}

void RunConsumerThread::SleepUnlessEnding(uint32_t ms) {
  std::unique_lock<std::mutex> lock(*mutex_);
  condition_->wait_for(lock, std::chrono::milliseconds(ms), [this] { return !RunGoesOn(); });
}

void RunConsumerThread::Entry() {
  Starting();
  state_->store(THREAD_RUNNING);
  while (RunGoesOn()) {
    const bool timed_out = AwaitPass();
    if (!RunGoesOn()) break;
    if (timed_out) WaitTimedOut();
    Pass();
  }
  Ending();
  state_->store(THREAD_DONE);
}

}  // namespace kordal::daq
