// Replaces the global operator new of the test program to watch allocation sizes.
#include "mdf4_allocation_tracker.h"

#include <cstdlib>
#include <new>

namespace {
// Both are per thread, so other threads' allocations do not count. Scopes on one thread must not
// nest: an inner one resets the peak and ends tracking.
thread_local bool tracking = false;
thread_local size_t largest = 0;
}  // namespace

void* operator new(size_t size) {
  if (tracking && size > largest) largest = size;
  // malloc may return null for zero bytes, which would look like a failure here, so one byte is
  // requested.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (tracking && size > largest) largest = size;
  return std::malloc(size ? size : 1);
}
// Memory comes from malloc above, so each delete form must use free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace mdf4test {

LargestAllocation::LargestAllocation() {
  largest = 0;
  tracking = true;
}
LargestAllocation::~LargestAllocation() { tracking = false; }
size_t LargestAllocation::Bytes() const { return largest; }

}  // namespace mdf4test
