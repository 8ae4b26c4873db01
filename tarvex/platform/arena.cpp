#include "platform/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace tarvex::platform {

namespace {

constexpr uint64_t kHugePage = 2u << 20;
constexpr uint64_t kMappingBytes = 32u << 20;

uint64_t RoundUp(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

// A mapping of size bytes (a multiple of the huge page) that starts on a huge page: the
// slack of a larger mapping is cut off both ends.
uint8_t* MapAligned(uint64_t size) {
  const uint64_t whole = size + kHugePage;
  void* mapped = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* raw = static_cast<uint8_t*>(mapped);
  auto* base = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(raw), kHugePage));
  if (base != raw) ::munmap(raw, static_cast<size_t>(base - raw));
  const uint64_t tail = whole - size - static_cast<uint64_t>(base - raw);
  if (tail != 0) ::munmap(base + size, tail);
  ::madvise(base, size, MADV_HUGEPAGE);  // a system without huge pages keeps small ones
  return base;
}

}  // namespace

uint8_t* Arena::Allocate(uint64_t bytes) {
  if (bytes > UINT64_MAX - 4 * kHugePage) return nullptr;
  bytes = RoundUp(std::max<uint64_t>(bytes, 1), 64);
  for (; current_ < mappings_.size(); ++current_) {
    Mapping& m = mappings_[current_];
    if (m.size - m.used >= bytes) {
      uint8_t* at = m.base + m.used;
      m.used += bytes;
      return at;
    }
  }
  const uint64_t size = std::max(kMappingBytes, RoundUp(bytes, kHugePage));
  try {
    mappings_.reserve(mappings_.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  uint8_t* base = MapAligned(size);
  if (!base) return nullptr;
  mappings_.push_back({base, size, bytes, 0});
  current_ = mappings_.size() - 1;
  return base;
}

void Arena::Release(uint8_t* at, uint64_t bytes) {
  bytes = RoundUp(std::max<uint64_t>(bytes, 1), 64);
  if (current_ >= mappings_.size()) return;
  Mapping& m = mappings_[current_];
  if (m.used >= bytes && m.base + m.used - bytes == at) m.used -= bytes;
}

// A mapping the allocations since the last reset did not use (too small for what they
// asked) goes back to the system: the mappings kept never add up to more than two rounds
// of allocations, however their sizes change from one group to the next. Of a mapping
// kept, the pages that the round before used beyond this round are let go (lazily); the
// pages this round used stay, for the next round to reuse without a fault, and are never
// split out of their huge page while in use.
void Arena::Reset() {
  size_t kept = 0;
  for (Mapping& m : mappings_) {
    if (m.used == 0) {
      ::munmap(m.base, m.size);
      continue;
    }
    const uint64_t extent = RoundUp(m.used, kHugePage);
    if (m.extent > extent) ::madvise(m.base + extent, m.extent - extent, MADV_FREE);
    m.extent = extent;
    m.used = 0;
    mappings_[kept++] = m;
  }
  mappings_.resize(kept);
  current_ = 0;
}

uint64_t Arena::MappedBytes() const {
  uint64_t total = 0;
  for (const Mapping& m : mappings_) total += m.size;
  return total;
}

void Arena::Clear() {
  for (const Mapping& m : mappings_) ::munmap(m.base, m.size);
  mappings_.clear();
  current_ = 0;
}

}  // namespace tarvex::platform
