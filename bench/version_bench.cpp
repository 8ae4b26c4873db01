#include <benchmark/benchmark.h>

#include "util/version.h"

static void BM_VersionString(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetVersionString());
}
BENCHMARK(BM_VersionString);
