#pragma once
// Which pages of an array the process holds in memory (mincore), for the tests of memory that
// must stay unwritten or be given back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kordal::testing {

// Pages of [p, p + bytes) resident now; SIZE_MAX when the system cannot tell.
inline std::size_t ResidentPages(const void* p, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) / page * page;
  const std::size_t count = (reinterpret_cast<std::uintptr_t>(p) + bytes - first + page - 1) / page;
  std::vector<unsigned char> in(count);
  if (mincore(reinterpret_cast<void*>(first), count * page, in.data()) != 0) return SIZE_MAX;
  std::size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  return resident;
}

}  // namespace kordal::testing
