// The limit of a file reader: the file's bytes read into memory allocated for the read and
// freed after it, with freed memory given back first, so every iteration gets fresh pages as
// a loader's first load does.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kordal_bench {

inline void ReturnFreeMemory(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

inline void ReadIntoFreshMemory(benchmark::State& state, const std::string& path) {
  const size_t bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    ReturnFreeMemory(state);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    auto* buffer = static_cast<char*>(std::malloc(bytes));
    if (!in || !buffer || std::fread(buffer, 1, bytes, in) != bytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    if (in) std::fclose(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace kordal_bench
