// The process's resident memory, for the benchmarks that hold memory to what it should be.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace kordal_bench {

// Bytes of the process resident in memory now (0 where /proc cannot tell).
inline double ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace kordal_bench
