// Reading values through the exported functions: TvxGetData against TvxGetDataEx over a
// million samples in plain and in compressed data blocks, each a first read of the group,
// and TvxTimeToIndex to the last sample of a file of 10 000 data blocks. The files are written once per run to a
// temporary folder, which is removed at exit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/tarvex/mdf4_group_builder.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Handle;
using mdf4test::Put;

constexpr int kSamples = 1'000'000;
constexpr uint32_t kRecordSize = 12;         // float64 time, int32 signal
constexpr int kLargeBlockRecords = 100'000;  // 1.2 MB blocks, as a logger writes them
constexpr int kManyBlocks = 10'000;
constexpr int kBlocksPerList = 1'000;  // the many blocks are listed by a chain of DL blocks
constexpr double kTimeStep = 1e-3;
constexpr double kOffset = 1.0, kFactor = 0.5;

int32_t Raw(int k) { return k - kSamples / 2; }
double Time(int k) { return k * kTimeStep; }
double Value(int k) { return kOffset + kFactor * Raw(k); }

Bytes Records(int first, int count) {
  Bytes out;
  out.reserve(static_cast<size_t>(count) * kRecordSize);
  for (int k = first; k < first + count; ++k) {
    Put<double>(out, Time(k));
    Put<int32_t>(out, Raw(k));
  }
  return out;
}

// The master channel and a signed signal with a linear conversion, over the data at data_link.
void TimeAndSignal(Builder& b, uint64_t data_link) {
  const uint64_t linear = mdf4test::Cc(b, 1, {kOffset, kFactor});
  mdf4test::Group(b, 0, kRecordSize, 0, kSamples, {{2, 4, 0, 0, 64}, {0, 2, 8, 0, 32, 0, 0, linear}}, data_link);
}

enum class Blocks { kDt, kTransposedDz };

std::string LargeBlockFile(const char* name, Blocks kind) {
  Builder b;
  std::vector<uint64_t> blocks;
  for (int k = 0; k < kSamples; k += kLargeBlockRecords) {
    const Bytes data = Records(k, kLargeBlockRecords);
    blocks.push_back(kind == Blocks::kDt ? b.Dt(data) : b.Dz(data, 1, kRecordSize));
  }
  TimeAndSignal(b, b.Dl(blocks, uint64_t{kLargeBlockRecords} * kRecordSize));
  return b.Save(name).string();
}

// Lists are written last first, so that each can name the next.
std::string ManyBlockFile() {
  constexpr int records_per_block = kSamples / kManyBlocks;
  Builder b;
  uint64_t next = 0;
  for (int list = kManyBlocks / kBlocksPerList - 1; list >= 0; --list) {
    std::vector<uint64_t> blocks;
    for (int i = 0; i < kBlocksPerList; ++i)
      blocks.push_back(b.Dt(Records((list * kBlocksPerList + i) * records_per_block, records_per_block)));
    next = b.Dl(blocks, uint64_t{records_per_block} * kRecordSize, next);
  }
  TimeAndSignal(b, next);
  return b.Save("many_blocks").string();
}

struct Files {
  Files()
      : dt(LargeBlockFile("get_data_dt", Blocks::kDt)),
        dz(LargeBlockFile("get_data_dz", Blocks::kTransposedDz)),
        many_blocks(ManyBlockFile()) {}
  ~Files() { std::filesystem::remove_all(std::filesystem::path(dt).parent_path()); }
  std::string dt, dz, many_blocks;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

bool OpenSignals(benchmark::State& state, Handle& t, const std::string& path) {
  if (t.Open(path) == 1 && TvxLoadGroup(t.h, 0) == 1 && TvxLoadTimeSignal(t.h) && TvxLoadSignal(t.h, 0)) return true;
  state.SkipWithError(("cannot open the signals of " + path).c_str());
  return false;
}

using Reader = int64_t (*)(TvxHandle, int, int, int, double*);

// Both functions read samples 0 .. kSamples - 1: TvxGetData leaves out its last index.
void ReadAll(benchmark::State& state, const std::string& path, Reader read, int last_index) {
  Handle t;
  if (!OpenSignals(state, t, path)) return;
  std::vector<double> values(kSamples + 1);
  const int64_t count = read(t.h, 0, 0, last_index, values.data());
  if (count != kSamples || values[0] != Value(0) || values[kSamples - 1] != Value(kSamples - 1)) {
    state.SkipWithError(("wrong values: count " + std::to_string(count) + ", first " + std::to_string(values[0]) +
                         ", last " + std::to_string(values[kSamples - 1]))
                            .c_str());
    return;
  }
  for (auto _ : state) {
    // Loading the group again empties its record cache: each pass is a first read.
    if (TvxLoadGroup(t.h, 0) != 1 || !TvxLoadTimeSignal(t.h) || !TvxLoadSignal(t.h, 0)) state.SkipWithError("reload");
    benchmark::DoNotOptimize(read(t.h, 0, 0, last_index, values.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
  state.SetBytesProcessed(state.iterations() * int64_t{kSamples} * kRecordSize);
}

void BM_GetDataDt(benchmark::State& state) { ReadAll(state, TheFiles().dt, TvxGetData, kSamples); }
void BM_GetDataExDt(benchmark::State& state) { ReadAll(state, TheFiles().dt, TvxGetDataEx, kSamples - 1); }
void BM_GetDataDz(benchmark::State& state) { ReadAll(state, TheFiles().dz, TvxGetData, kSamples); }
void BM_GetDataExDz(benchmark::State& state) { ReadAll(state, TheFiles().dz, TvxGetDataEx, kSamples - 1); }

bool CheckLastIndex(benchmark::State& state, TvxHandle h) {
  const int64_t at_last = TvxTimeToIndex(h, Time(kSamples - 1), 0);
  const int64_t before_first = TvxTimeToIndex(h, -1.0, 0);
  const int64_t beyond = TvxTimeToIndex(h, Time(kSamples), 0);
  if (at_last == kSamples - 1 && before_first == 0 && beyond == -1) return true;
  state.SkipWithError(("wrong indices: last " + std::to_string(at_last) + ", first " + std::to_string(before_first) +
                       ", beyond " + std::to_string(beyond))
                          .c_str());
  return false;
}

// A fresh handle for each search, so the block list is read each time as a user's first
// question after opening would; opening and loading are not timed.
void BM_TimeToIndexManyBlocksFirstCall(benchmark::State& state) {
  {
    Handle t;
    if (!OpenSignals(state, t, TheFiles().many_blocks) || !CheckLastIndex(state, t.h)) return;
  }
  std::optional<Handle> t;
  for (auto _ : state) {
    state.PauseTiming();
    t.emplace();  // the handle before is ended here, untimed too
    OpenSignals(state, *t, TheFiles().many_blocks);
    state.ResumeTiming();
    benchmark::DoNotOptimize(TvxTimeToIndex(t->h, Time(kSamples - 1), 0));
  }
}

void BM_TimeToIndexManyBlocks(benchmark::State& state) {
  Handle t;
  if (!OpenSignals(state, t, TheFiles().many_blocks) || !CheckLastIndex(state, t.h)) return;
  for (auto _ : state) benchmark::DoNotOptimize(TvxTimeToIndex(t.h, Time(kSamples - 1), 0));
}

}  // namespace

BENCHMARK(BM_GetDataDt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataExDt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataDz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataExDz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TimeToIndexManyBlocksFirstCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TimeToIndexManyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();
