#include "util/resident_thread.h"

#include <system_error>

#include "util/utilities.h"
#include "util/thread_start.h"

namespace kordal::util {

namespace {
constexpr uint32_t kDefaultWaitMs = 2000;
}

ResidentThread::ResidentThread(std::string name, std::mutex* mutex, std::condition_variable* condition,
                               const std::atomic<uint32_t>* wait_timeout_ms)
    : name_(std::move(name)), mutex_(mutex), condition_(condition), wait_timeout_ms_(wait_timeout_ms) {}

ResidentThread::ResidentThread(std::string name, OwnWaitObjects, const std::atomic<uint32_t>* wait_timeout_ms)
    : name_(std::move(name)),
      own_mutex_(std::make_unique<std::mutex>()),
      own_condition_(std::make_unique<std::condition_variable>()),
      mutex_(own_mutex_.get()),
      condition_(own_condition_.get()),
      wait_timeout_ms_(wait_timeout_ms) {}

ResidentThread::~ResidentThread() {
  Delete();
  if (thread_.joinable()) thread_.join();
}

bool ResidentThread::Create() {
  if (created_ || !mutex_ || !condition_) return false;
  created_ = true;
  return true;
}

bool ResidentThread::Run() {
  if (!created_ || thread_.joinable()) return false;
  {
    std::lock_guard<std::mutex> lock(end_mutex_);
    ended_flag_ = false;
  }
  running_.store(true, std::memory_order_release);
  try {
    thread_ = StartThread([this] { Entry(); });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void ResidentThread::Delete() {
  destroy_.store(true, std::memory_order_release);
  if (!mutex_ || !condition_) return;
  // Taking the mutex orders the request before the worker's next test, so the wake-up
  // cannot fall between its test and its wait.
  { std::lock_guard<std::mutex> lock(*mutex_); }
  condition_->notify_all();
}

void ResidentThread::Body() {
  std::unique_lock<std::mutex> lock(*mutex_);
  while (!TestDestroy()) {
    const uint32_t ms = wait_timeout_ms_ && wait_timeout_ms_->load() ? wait_timeout_ms_->load() : kDefaultWaitMs;
    condition_->wait_for(lock, std::chrono::milliseconds(ms));
    if (TestDestroy()) break;
    lock.unlock();
    OnWake();
    lock.lock();
  }
}

bool ResidentThread::WaitForEnd(std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(end_mutex_);
    if (!ended_.wait_for(lock, timeout, [this] { return ended_flag_; })) return false;
  }
  thread_.join();
  return true;
}

void ResidentThread::Entry() {
  SetThreadName(kCurrentThread, name_.c_str());
  Body();
  running_.store(false, std::memory_order_release);
  std::lock_guard<std::mutex> end_lock(end_mutex_);
  ended_flag_ = true;
  ended_.notify_all();
}

}  // namespace kordal::util
