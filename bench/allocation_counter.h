#pragma once
// Counts every malloc, calloc and realloc of the benchmark program (operator new ends in
// malloc), so a benchmark can show that its loop allocates nothing. Include it in exactly
// one source file of a benchmark program: it replaces the allocator entry points.
#include <atomic>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace kordal::bench {
inline std::atomic<uint64_t> allocations{0};
}  // namespace kordal::bench

extern "C" {
void* malloc(size_t size) {
  kordal::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  kordal::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  kordal::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
