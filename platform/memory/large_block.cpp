#include "platform/memory/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace kordal::memory {

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kHugePageSize) return std::malloc(bytes == 0 ? 1 : bytes);
  // aligned_alloc wants a multiple of the alignment; the rounding is never touched.
  const std::size_t rounded = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  if (rounded < bytes) return nullptr;
  void* block = std::aligned_alloc(kHugePageSize, rounded);
  if (block == nullptr) return nullptr;
  // Advice only: a kernel without transparent huge pages refuses it and small pages serve.
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

}  // namespace kordal::memory
