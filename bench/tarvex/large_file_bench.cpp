// Memory while reading a 2 GiB MDF 4 file signal by signal: one group of 89 million
// records (a float64 time, four int16 signals with a linear conversion and two float32
// ones) in 4 MiB DT blocks, each signal read whole through TvxGetDataEx in windows of a
// million samples. The group's record cache keeps what its limit allows (the handle's
// limit: TARVEX_GROUP_CACHE_MB or 256 MiB) and reads the rest again for each signal, so the
// resident memory must grow by no more than the limit plus one block. The file is written
// once to a temporary folder (or KORDAL_BENCH_DIR) and takes a few seconds to make.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/tarvex/mdf4_group_builder.h"
#include "../bench_ratios.h"
#include "tarvex_impl.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Handle;
using mdf4test::Put;

constexpr uint32_t kRecordSize = 24;
constexpr uint64_t kBlockRecords = (4u << 20) / kRecordSize;
constexpr uint64_t kBlocks = (2ull << 30) / (kBlockRecords * kRecordSize);
constexpr uint64_t kRecords = kBlocks * kBlockRecords;
constexpr int kWindow = 1'000'000;

// The group's blocks over a DL that names the DT blocks at the offsets given.
Builder Metadata(const std::vector<uint64_t>& blocks) {
  Builder b;
  const uint64_t linear = mdf4test::Cc(b, 1, {-1.0, 0.001});
  std::vector<mdf4test::Cn> channels = {{2, 4, 0, 0, 64}};
  for (uint32_t i = 0; i < 4; ++i) channels.push_back({0, 2, 8 + 2 * i, 0, 16, 0, 0, linear});
  for (uint32_t i = 0; i < 2; ++i) channels.push_back({0, 4, 16 + 4 * i, 0, 32});
  mdf4test::Group(b, 0, kRecordSize, 0, kRecords, channels, b.Dl(blocks, kBlockRecords * kRecordSize));
  return b;
}

std::string WriteLargeFile(const std::string& path) {
  // The metadata's size does not depend on the offsets it names: a first layout finds
  // where the data blocks start.
  const uint64_t block_bytes = 24 + kBlockRecords * kRecordSize;
  const uint64_t first = (Metadata(std::vector<uint64_t>(kBlocks, 0)).bytes.size() + 7) / 8 * 8;
  std::vector<uint64_t> offsets;
  for (uint64_t k = 0; k < kBlocks; ++k) offsets.push_back(first + k * block_bytes);
  Builder b = Metadata(offsets);
  b.bytes.resize(first, 0);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<std::streamsize>(b.bytes.size()));
  Bytes block;
  for (uint64_t k = 0; k < kBlocks; ++k) {
    const char header[8] = {'#', '#', 'D', 'T', 0, 0, 0, 0};
    block.assign(header, header + 8);
    Put<uint64_t>(block, block_bytes);
    Put<uint64_t>(block, 0);
    for (uint64_t r = k * kBlockRecords; r < (k + 1) * kBlockRecords; ++r) {
      Put<double>(block, static_cast<double>(r) * 1e-5);
      for (int i = 0; i < 4; ++i) Put<int16_t>(block, static_cast<int16_t>((r >> (i + 4)) & 0x7FFF));
      for (int i = 0; i < 2; ++i) Put<float>(block, static_cast<float>(r % 10000) * 0.5f);
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  }
  return out ? path : std::string();
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
  return -1;
}

void BM_LargeFileSignalBySignal(benchmark::State& state) {
  static const kordal_bench::BenchFolder folder("tarvex_large_file_bench");
  static const std::string path = WriteLargeFile(folder.File("large_2gib.mf4"));
  if (path.empty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  std::vector<double> window(kWindow + 1, 0.0);
  for (auto _ : state) {
    Handle t;
    if (t.Open(path) != 1 || TvxLoadGroup(t.h, 0) != 1) {
      state.SkipWithError("cannot open the file");
      return;
    }
    // The peak is measured from here: the file is written, the caller's window touched.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS:");
    int64_t values = 0;
    for (int s = -1; s < TvxGetNSignals(t.h); ++s) {
      const int flag = s < 0 ? 1 : 0;
      if (!(s < 0 ? TvxLoadTimeSignal(t.h) : TvxLoadSignal(t.h, s))) state.SkipWithError("cannot load a signal");
      for (int64_t first = 0; first < static_cast<int64_t>(kRecords); first += kWindow) {
        const int last = static_cast<int>(std::min<int64_t>(first + kWindow, kRecords) - 1);
        values += TvxGetDataEx(t.h, flag, static_cast<int>(first), last, window.data());
      }
    }
    const long peak = StatusKilobytes("VmHWM:");
    auto& impl = *reinterpret_cast<tarvex::CTarvexImpl*>(t.h);
    const double growth = static_cast<double>(peak - before) / 1024.0;
    const double bound = static_cast<double>(impl.GroupCacheLimit() + (4u << 20)) / (1 << 20);
    state.counters["values"] = static_cast<double>(values);
    state.counters["rss_growth_MiB"] = growth;
    state.counters["bound_MiB"] = bound;
    std::printf("resident memory grew by %.1f MiB reading %lld values; cache limit plus one block: %.1f MiB: %s\n",
                growth, static_cast<long long>(values), bound, growth <= bound ? "ok" : "ABOVE THE BOUND");
  }
}

}  // namespace

BENCHMARK(BM_LargeFileSignalBySignal)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
