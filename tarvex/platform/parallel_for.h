// Parallel-for on std::thread: shares an index range out among worker threads.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvex::platform {

// Calls body(first, last) on disjoint sub-ranges that together cover [begin, end) and
// returns when all are done. Ranges shorter than min_chunk per worker run on the caller.
// worker_limit 0 means one worker per hardware thread.
void ParallelFor(uint32_t begin, uint32_t end, uint32_t min_chunk,
                 const std::function<void(uint32_t, uint32_t)>& body, unsigned worker_limit = 0);

}  // namespace tarvex::platform
