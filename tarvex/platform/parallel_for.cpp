#include "platform/parallel_for.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tarvex::platform {

void ParallelFor(uint32_t begin, uint32_t end, uint32_t min_chunk,
                 const std::function<void(uint32_t, uint32_t)>& body, unsigned worker_limit) {
  if (end <= begin) return;
  uint64_t count = end - begin;
  unsigned workers = worker_limit ? worker_limit : std::max(1u, std::thread::hardware_concurrency());
  workers = static_cast<unsigned>(std::min<uint64_t>(workers, count / std::max<uint32_t>(min_chunk, 1)));
  if (workers <= 1) {
    body(begin, end);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  auto bound = [&](unsigned i) { return begin + static_cast<uint32_t>(count * i / workers); };
  for (unsigned i = 1; i < workers; ++i) {
    uint32_t first = bound(i), last = bound(i + 1);
    try {
      threads.emplace_back(body, first, last);
    } catch (...) {
      body(first, last);  // no thread to be had: do that share here
    }
  }
  body(begin, bound(1));
  for (auto& thread : threads) thread.join();
}

}  // namespace tarvex::platform
