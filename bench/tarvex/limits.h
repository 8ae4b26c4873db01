// The limits Tarvex's reading is held to, timed in the same run as the reading: a plain read
// of a whole file into memory that has never been touched, as a loader's first read does, and
// zlib inflating DZ payloads alone into one reused buffer.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_bench {

struct Payload {
  std::vector<uint8_t> compressed;
  uint64_t length;
};

inline void FreshRead(benchmark::State& state, const std::string& path) {
  const size_t size = std::filesystem::file_size(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (auto _ : state) {
    auto* bytes = static_cast<uint8_t*>(std::malloc(size));
    size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes);
    std::free(bytes);
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

inline void InflateAlone(benchmark::State& state, const std::vector<Payload>& payloads) {
  uint64_t largest = 0, total = 0;
  for (const Payload& p : payloads) {
    largest = std::max(largest, p.length);
    total += p.length;
  }
  std::vector<uint8_t> out(largest);
  for (auto _ : state) {
    for (const Payload& p : payloads) {
      uLongf length = static_cast<uLongf>(p.length);
      if (uncompress(out.data(), &length, p.compressed.data(), static_cast<uLong>(p.compressed.size())) != Z_OK)
        state.SkipWithError("payload does not inflate");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total));
}

}  // namespace tarvex_bench
