// A file of the shape test-bed recorders write: 183 groups of 199 channels (36,417 signals and
// a master each), every channel with a name block and a conversion block of its own, its
// group's records (a float64 time and 198 int16 signals) in one data block after which its
// metadata follows, every fourth group's records deflated in a transposed DZ block, about
// 170 MB in all. Measured, each pass on a new handle:
// - indexing: the file opened, every group loaded and every signal's name read; goal under
//   0.05 s;
// - every value of every signal against a plain read of the file into fresh memory: goal at
//   least a quarter of its speed;
// - every value of the DZ groups against inflating their payloads alone: goal within 1.5x;
// - reads: the read calls a pass makes (the process's read system calls, /proc/self/io), and
//   rchar_over_size, the bytes they read over the file's size (about 1: every byte once).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/tarvex/mdf4_group_builder.h"
#include "../bench_ratios.h"
#include "limits.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Handle;
using mdf4test::Put;

constexpr uint32_t kGroups = 183;
constexpr uint32_t kSignals = 198;  // int16 beside the master
constexpr uint32_t kRecordBytes = 8 + 2 * kSignals;
constexpr uint64_t kRecords = 2300;

Bytes Records(uint32_t group) {
  Bytes out;
  out.reserve(kRecords * kRecordBytes);
  uint32_t noise = group * 2654435761u;
  for (uint64_t k = 0; k < kRecords; ++k) {
    Put<double>(out, static_cast<double>(k) * 1e-3);
    for (uint32_t s = 0; s < kSignals; ++s) {
      noise = noise * 1103515245u + 12345u;
      Put<int16_t>(out, static_cast<int16_t>(1000.0 * std::sin(static_cast<double>(k) / (30.0 + s)) + (noise >> 29)));
    }
  }
  return out;
}

uint64_t Text(Builder& b, const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.resize((data.size() + 8) / 8 * 8, 0);
  return b.Block("TX", {}, data);
}

// One group: its data block, then a name and a conversion for every channel, its channel
// group and data group, chained after the data group `previous`.
uint64_t AddGroup(Builder& b, uint32_t group, bool dz, uint64_t previous, std::vector<tarvex_bench::Payload>* payloads) {
  const Bytes data = Records(group);
  uint64_t block = 0;
  if (dz) {
    block = b.Dz(data, 1, kRecordBytes);
    uint64_t compressed = 0;
    std::memcpy(&compressed, b.bytes.data() + block + 24 + 16, 8);
    const uint8_t* start = b.bytes.data() + block + 48;
    payloads->push_back({Bytes(start, start + compressed), data.size()});
  } else {
    block = b.Dt(data);
  }
  uint64_t next = 0;
  for (uint32_t s = kSignals + 1; s-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, s == 0 ? "time_%03u" : "G%03u_signal_%03u", group, s);
    const uint64_t tx = Text(b, name);
    const uint64_t cc = s == 0 ? 0 : mdf4test::Cc(b, 1, {0.25 * s, 0.01});
    tarvex::m4CNRecord r{};
    r.channel_type = s == 0 ? 2 : 0;
    r.data_type = s == 0 ? 4 : 2;
    r.byte_offset = s == 0 ? 0 : 8 + 2 * (s - 1);
    r.bit_count = s == 0 ? 64 : 16;
    next = b.Block("CN", {next, 0, tx, 0, cc, 0, 0, 0}, mdf4test::RecordBytes(r));
  }
  tarvex::m4CGRecord cg{};
  cg.cycle_count = kRecords;
  cg.data_bytes = kRecordBytes;
  const uint64_t cg_offset = b.Block("CG", {0, next, 0, 0, 0, 0}, mdf4test::RecordBytes(cg));
  const uint64_t dg = b.Block("DG", {0, cg_offset, block, 0}, Bytes(8, 0));
  if (previous == 0) {
    b.SetLink(b.hd, 0, dg);
  } else {
    b.SetLink(previous, 0, dg);
  }
  return dg;
}

struct File {
  File() : folder("tarvex_metadata_bench") {
    Builder b;
    uint64_t previous = 0;
    for (uint32_t g = 0; g < kGroups; ++g) {
      const bool dz = g % 4 == 3;
      previous = AddGroup(b, g, dz, previous, &payloads);
      if (dz) dz_groups.push_back(static_cast<int>(g));
    }
    path = folder.File("metadata.mf4");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
  }
  kordal_bench::BenchFolder folder;
  std::string path;
  std::vector<tarvex_bench::Payload> payloads;
  std::vector<int> dz_groups;
};

const File& TheFile() {
  static const File file;
  return file;
}

// Read system calls and bytes read of the process so far (0 where the kernel does not count
// them).
struct ReadCount {
  uint64_t calls = 0, bytes = 0;
};
ReadCount Reads() {
  ReadCount count;
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return count;
  char line[128];
  while (std::fgets(line, sizeof line, io)) {
    std::sscanf(line, "rchar: %lu", &count.bytes);
    std::sscanf(line, "syscr: %lu", &count.calls);
  }
  std::fclose(io);
  return count;
}

bool Index(TvxHandle h) {
  char16_t name[256], alias[256], unit[256], comment[256];
  int discrete = 0;
  for (int g = 0; g < TvxGetNGroups(h); ++g) {
    if (TvxLoadGroup(h, g) != 1) return false;
    for (int s = 0; s < TvxGetNSignals(h); ++s)
      if (!TvxLoadSignal(h, s) || !TvxGetSignal(h, name, alias, unit, comment, &discrete)) return false;
  }
  return true;
}

// Every value of every signal of the groups given (all when empty).
bool ReadValues(TvxHandle h, const std::vector<int>& groups, std::vector<double>& values) {
  const int count = groups.empty() ? TvxGetNGroups(h) : static_cast<int>(groups.size());
  for (int k = 0; k < count; ++k) {
    if (TvxLoadGroup(h, groups.empty() ? k : groups[static_cast<size_t>(k)]) != 1) return false;
    const int n = static_cast<int>(TvxGetNSamples(h));
    values.resize(static_cast<size_t>(n));
    if (!TvxLoadTimeSignal(h) || TvxGetDataEx(h, 1, 0, n - 1, values.data()) != n) return false;
    for (int s = 0; s < TvxGetNSignals(h); ++s)
      if (!TvxLoadSignal(h, s) || TvxGetDataEx(h, 0, 0, n - 1, values.data()) != n) return false;
  }
  return true;
}

void Passes(benchmark::State& state, const std::function<bool(TvxHandle)>& pass) {
  const std::string& path = TheFile().path;  // made before the timing
  uint64_t reads = 0, bytes = 0;
  for (auto _ : state) {
    const ReadCount before = Reads();
    Handle t;
    if (t.Open(path) != 1 || !pass(t.h)) {
      state.SkipWithError("the file could not be read");
      break;
    }
    const ReadCount after = Reads();
    reads += after.calls - before.calls;
    bytes += after.bytes - before.bytes;
  }
  const double passes = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["reads"] = static_cast<double>(reads) / passes;
  state.counters["rchar_over_size"] =
      static_cast<double>(bytes) / passes / static_cast<double>(std::filesystem::file_size(path));
}

void BM_Index(benchmark::State& state) {
  Passes(state, [](TvxHandle h) { return Index(h); });
}

void BM_AllValues(benchmark::State& state) {
  std::vector<double> values;
  Passes(state, [&values](TvxHandle h) { return ReadValues(h, {}, values); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(TheFile().path)));
}

void BM_DzGroupValues(benchmark::State& state) {
  std::vector<double> values;
  Passes(state, [&values](TvxHandle h) { return ReadValues(h, TheFile().dz_groups, values); });
}

void BM_FreshRead(benchmark::State& state) { tarvex_bench::FreshRead(state, TheFile().path); }

void BM_InflateAlone(benchmark::State& state) { tarvex_bench::InflateAlone(state, TheFile().payloads); }

}  // namespace

BENCHMARK(BM_Index)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DzGroupValues)->Unit(benchmark::kMillisecond)->UseRealTime();

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"all values vs a plain read into fresh memory", "BM_FreshRead/real_time", "BM_AllValues/real_time", 0.25},
    {"DZ groups: all values vs inflating alone", "BM_InflateAlone/real_time", "BM_DzGroupValues/real_time",
     1 / 1.5})
