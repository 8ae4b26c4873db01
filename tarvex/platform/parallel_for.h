// Parallel-for on std::thread: shares an index range out among worker threads.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvex::platform {

// Calls body(first, last) on disjoint chunks of min_chunk indices (the last may be shorter)
// that together cover [begin, end), on up to worker_limit threads including the caller
// (0: one per hardware thread), and returns when all are done.
void ParallelFor(uint32_t begin, uint32_t end, uint32_t min_chunk, const std::function<void(uint32_t, uint32_t)>& body,
                 unsigned worker_limit = 0);

}  // namespace tarvex::platform
