#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvex::platform {

namespace {

using Body = std::function<void(uint32_t, uint32_t)>;

thread_local bool inside_job = false;  // a body that calls ParallelFor again runs it alone

// Resident worker threads, started on first use. Starting threads per call costs a
// scheduling round each, which on a busy machine is longer than a block's work. Workers
// claim chunks from a shared counter and the caller works too, so it waits only for chunks
// in progress, never for a worker that has not woken yet.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
      try {
        threads_.emplace_back([this] { WorkerLoop(); });
      } catch (...) {
        break;  // fewer threads: the caller takes their share
      }
    }
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  unsigned Size() const { return static_cast<unsigned>(threads_.size()); }

  // Runs the job with up to helpers pool threads besides the caller; false when another
  // caller holds the pool.
  bool TryRun(uint32_t begin, uint64_t count, uint64_t chunk, unsigned helpers, const Body& body) {
    std::unique_lock job(job_mutex_, std::try_to_lock);
    if (!job) return false;
    {
      std::lock_guard lock(mutex_);
      body_ = &body;
      begin_ = begin;
      count_ = count;
      chunk_ = chunk;
      chunks_ = (count + chunk - 1) / chunk;
      next_ = 0;
      helpers_wanted_ = helpers;
      open_ = true;
      ++generation_;
    }
    wake_.notify_all();
    RunChunks();
    std::unique_lock lock(mutex_);
    open_ = false;
    idle_.wait(lock, [this] { return busy_ == 0; });
    return true;
  }

 private:
  void RunChunks() {
    inside_job = true;
    for (uint64_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < chunks_;) {
      uint64_t first = i * chunk_, last = std::min(count_, first + chunk_);
      (*body_)(static_cast<uint32_t>(begin_ + first), static_cast<uint32_t>(begin_ + last));
    }
    inside_job = false;
  }

  void WorkerLoop() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != seen && helpers_wanted_ > 0); });
      if (stopping_) return;
      seen = generation_;
      --helpers_wanted_;
      ++busy_;
      lock.unlock();
      RunChunks();
      lock.lock();
      if (--busy_ == 0) idle_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex job_mutex_;  // one job at a time
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  const Body* body_ = nullptr;
  uint32_t begin_ = 0;
  uint64_t count_ = 0, chunk_ = 1, chunks_ = 0;
  std::atomic<uint64_t> next_{0};
  uint64_t generation_ = 0;
  unsigned helpers_wanted_ = 0, busy_ = 0;
  bool open_ = false, stopping_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return pool;
}

}  // namespace

void ParallelFor(uint32_t begin, uint32_t end, uint32_t min_chunk, const Body& body, unsigned worker_limit) {
  if (end <= begin) return;
  uint64_t count = end - begin;
  uint64_t chunk = std::max<uint32_t>(min_chunk, 1);
  uint64_t chunks = (count + chunk - 1) / chunk;
  unsigned workers = worker_limit ? worker_limit : std::max(1u, std::thread::hardware_concurrency());
  workers = static_cast<unsigned>(std::min<uint64_t>(workers, chunks));
  // Alone when one worker suffices, inside a job, or while another caller holds the pool.
  if (workers <= 1 || inside_job || !Pool().TryRun(begin, count, chunk, std::min(workers - 1, Pool().Size()), body))
    body(begin, end);
}

}  // namespace tarvex::platform
