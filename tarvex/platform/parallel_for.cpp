#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tarvex::platform {

// Workers claim chunks from a shared counter, so a worker that the scheduler holds back
// delays the call by one chunk at most, not by a fixed share of the range.
void ParallelFor(uint32_t begin, uint32_t end, uint32_t min_chunk,
                 const std::function<void(uint32_t, uint32_t)>& body, unsigned worker_limit) {
  if (end <= begin) return;
  uint64_t count = end - begin;
  uint64_t chunk = std::max<uint32_t>(min_chunk, 1);
  uint64_t chunks = (count + chunk - 1) / chunk;
  unsigned workers = worker_limit ? worker_limit : std::max(1u, std::thread::hardware_concurrency());
  workers = static_cast<unsigned>(std::min<uint64_t>(workers, chunks));
  if (workers <= 1) {
    body(begin, end);
    return;
  }
  std::atomic<uint64_t> next{0};
  auto work = [&] {
    for (uint64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
      body(static_cast<uint32_t>(begin + i * chunk), static_cast<uint32_t>(std::min(count, (i + 1) * chunk) + begin));
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (unsigned i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (...) {
      break;  // no more threads to be had: the others take the remaining chunks
    }
  }
  work();
  for (auto& thread : threads) thread.join();
}

}  // namespace tarvex::platform
