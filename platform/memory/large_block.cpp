#include "platform/memory/large_block.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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

void ZeroArray(void* block, std::size_t bytes) {
  if (block == nullptr || bytes == 0) return;
  auto* begin = static_cast<unsigned char*>(block);
  if (bytes < kDropPagesFrom) {
    std::memset(begin, 0, bytes);
    return;
  }
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first_page = (start + page - 1) / page * page;
  const std::uintptr_t end_page = (start + bytes) / page * page;
  auto* pages = reinterpret_cast<unsigned char*>(first_page);
  const std::size_t page_bytes = end_page - first_page;
  // Should the system refuse, the pages are written as any others.
  if (::madvise(pages, page_bytes, MADV_DONTNEED) != 0) std::memset(pages, 0, page_bytes);
  std::memset(begin, 0, first_page - start);
  std::memset(pages + page_bytes, 0, start + bytes - end_page);
}

void* AllocateZeroedBlock(std::size_t bytes) {
  if (bytes < kDropPagesFrom) return std::calloc(bytes == 0 ? 1 : bytes, 1);
  void* block = std::malloc(bytes);
  ZeroArray(block, bytes);
  return block;
}

bool KeepLargeBlocksMapped() {
  // A fixed threshold also ends the allocator's own adjustment of it.
  return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kDropPagesFrom)) == 1 &&
         mallopt(M_TRIM_THRESHOLD, static_cast<int>(kDropPagesFrom)) == 1;
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace kordal::memory
