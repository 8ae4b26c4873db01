// MDF 4 record streaming: transposed DZ blocks, plain DT blocks against reading the same bytes
// from the page cache, de-transposition serial against parallel, and opening a 2 GiB file.
// Files are made once in /tmp.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>

#include "../../tests/tarvex/mdf4_builder.h"
#include "../../tests/tarvex/mdf4_exercise.h"
#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;

constexpr size_t kStreamBytes = 64 << 20;
constexpr uint32_t kRecordSize = 24;
constexpr size_t kDzBlockBytes = 4 << 20;  // whole records: 174762 of 24 bytes
// The ULL suffix makes the shift 64 bits wide; 2 << 30 does not fit an int.
constexpr uint64_t kLargeDtBytes = 2ULL << 30;

// Records of a test bed: counter, time, two slowly changing signals and a noisy one.
Bytes MakeRecords(size_t bytes) {
  // The buffer starts as zeros and only whole records are filled in. For 64 MiB that is 2,796,202
  // records, and the last 16 bytes stay zero.
  Bytes out(bytes);
  uint32_t noise = 1;
  for (size_t i = 0; i * kRecordSize + kRecordSize <= bytes; ++i) {
    uint8_t* row = out.data() + i * kRecordSize;
    uint32_t counter = static_cast<uint32_t>(i);
    double time = i * 1e-4;
    float pressure = static_cast<float>(50 + 40 * std::sin(i * 0.01));
    // A generator with a fixed start that wraps at 32 bits, so the same size gives the same bytes
    // on each call. Only its top four bits are used below, which keeps sensor within 1000 to 1015.
    noise = noise * 1103515245u + 12345u;
    // Holds each value for 1000 records and runs from 2000 to 2099 before starting over.
    int16_t speed = static_cast<int16_t>(2000 + (i / 1000) % 100);
    uint16_t sensor = static_cast<uint16_t>(1000 + (noise >> 28));
    // The fields are packed without padding, so time sits at offset 4, where a double may be
    // misaligned; memcpy avoids a misaligned store.
    std::memcpy(row, &counter, 4);
    std::memcpy(row + 4, &time, 8);
    std::memcpy(row + 12, &pressure, 4);
    std::memcpy(row + 16, &speed, 2);
    std::memcpy(row + 18, &sensor, 2);
    // The counter is stored again to fill bytes 20 to 23 and complete the 24-byte record.
    std::memcpy(row + 20, &counter, 4);
  }
  return out;
}

// An existing file is used as it is, without a look at its contents. After a change to the
// records, the sizes or the layout, delete the old file from the temporary folder or choose
// another name, or the benchmark goes on measuring the old data.
std::filesystem::path WriteOnce(const std::string& name, const std::function<Builder()>& make) {
  auto path = std::filesystem::temp_directory_path() / name;
  if (!std::filesystem::exists(path)) {
    Builder b = make();
    auto temporary = path;
    temporary += ".part";
    // The stream is a temporary object, closed at the end of this statement and so before the
    // rename. The final name therefore appears only after the writing is over, and an interrupted
    // run leaves just the .part file.
    std::ofstream(temporary, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    std::filesystem::rename(temporary, path);
  }
  return path;
}

std::filesystem::path TransposedDzFile() {
  return WriteOnce("tarvex_bench_dz_transposed.mf4", [] {
    Bytes records = MakeRecords(kStreamBytes);
    Builder b;
    std::vector<uint64_t> blocks;
    // Rounded down to whole records, 174762 * 24 = 4,194,288 bytes, so that no record is split
    // between two blocks. The 64 MiB then take 16 full blocks and a last one of 256 bytes, which
    // is why the end is clamped below.
    uint64_t block_bytes = kDzBlockBytes / kRecordSize * kRecordSize;
    for (uint64_t at = 0; at < records.size(); at += block_bytes) {
      auto end = records.begin() + std::min<uint64_t>(records.size(), at + block_bytes);
      blocks.push_back(b.Dz(Bytes(records.begin() + at, end), 1, kRecordSize));
    }
    b.Dg(b.Dl(blocks, block_bytes));
    return b;
  });
}

std::filesystem::path PlainDtFile() {
  return WriteOnce("tarvex_bench_dt.mf4", [] {
    Builder b;
    b.Dg(b.Dt(MakeRecords(kStreamBytes)));
    return b;
  });
}

// The data block's bytes are a hole made with ftruncate: only headers exist on disk.
std::filesystem::path LargeSparseDtFile() {
  auto path = std::filesystem::temp_directory_path() / "tarvex_bench_dt_2gib.mf4";
  if (!std::filesystem::exists(path)) {
    Builder b;
    // The group is written first with an empty data link, which is filled in once the DT block's
    // position is known. The DT block has to come last, because the file is then extended from its
    // header to the full declared length.
    uint64_t dg = b.Dg(0);
    uint64_t dt = b.Block("DT", {}, {}, static_cast<int64_t>(24 + kLargeDtBytes));
    b.SetLink(dg, 2, dt);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    // The size is the block's offset plus its 24-byte header plus the data, so the file ends
    // exactly where the block does.
    std::filesystem::resize_file(path, dt + 24 + kLargeDtBytes);
  }
  return path;
}

// Opens the file anew on each call, so opening and finding the stream are part of the measured
// time. A failure returns 0, which the caller's length check reports as a short stream.
uint64_t StreamAll(const std::filesystem::path& path, std::vector<uint8_t>& buffer) {
  tarvex::MDF4File file;
  if (!file.Open(path)) return 0;
  auto stream = mdf4test::FirstGroupStream(file);
  if (!stream) return 0;
  uint64_t total = 0;
  while (uint32_t got = stream->Read(static_cast<uint32_t>(buffer.size()), buffer.data())) total += got;
  return total;
}

// The path arrives ready made, so creating the file is not timed. The 1 MiB buffer is reused by
// all passes.
void StreamFile(benchmark::State& state, const std::filesystem::path& path) {
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t bytes = 0;
  for (auto _ : state) {
    uint64_t got = StreamAll(path, buffer);
    if (got != kStreamBytes) state.SkipWithError("short stream");
    bytes += got;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_StreamTransposedDz(benchmark::State& state) { StreamFile(state, TransposedDzFile()); }
BENCHMARK(BM_StreamTransposedDz)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamPlainDt(benchmark::State& state) { StreamFile(state, PlainDtFile()); }
BENCHMARK(BM_StreamPlainDt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes of the same file with plain pread calls of the same size: the bar for the stream.
void BM_PageCacheRead(benchmark::State& state) {
  auto path = PlainDtFile();
  std::vector<uint8_t> buffer(1 << 20);
  uint64_t bytes = 0;
  for (auto _ : state) {
    int descriptor = ::open(path.c_str(), O_RDONLY);
    uint64_t size = std::filesystem::file_size(path), done = 0;
    // Starts 64 MiB before the end of the file, to read as many bytes as the stream delivers. A
    // pread may return less than asked, so both position and count advance by what it returned.
    for (uint64_t at = size - kStreamBytes; done < kStreamBytes;) {
      ssize_t got = ::pread(descriptor, buffer.data(), std::min<uint64_t>(buffer.size(), kStreamBytes - done), at);
      if (got <= 0) break;
      at += got;
      done += got;
    }
    ::close(descriptor);
    bytes += done;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PageCacheRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 4 MiB block of 24-byte records; the argument is the number of workers (0: all cores).
void BM_Detranspose(benchmark::State& state) {
  // The length is not a multiple of the record size: 4,194,304 = 174762 * 24 + 16, so the call
  // also has a 16-byte tail to deal with.
  Bytes source = MakeRecords(kDzBlockBytes), destination(kDzBlockBytes);
  for (auto _ : state) {
    tarvex::Detranspose(source.data(), static_cast<uint32_t>(source.size()), destination.data(), kRecordSize,
                        static_cast<unsigned>(state.range(0)));
    benchmark::DoNotOptimize(destination.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Detranspose)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  // The second field of statm counts resident pages. With 4096-byte pages the factor is 4, so 1000
  // pages give 4000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opening reads headers only: the 2 GiB data block is never touched.
void BM_OpenLargeDtFile(benchmark::State& state) {
  auto path = LargeSparseDtFile();
  // Sampled once the file exists, so that memory still held from making it is not counted as
  // growth.
  long resident_before = ResidentKiB();
  long resident_peak = resident_before;
  for (auto _ : state) {
    tarvex::MDF4File file;
    file.Open(path);
    auto stream = mdf4test::FirstGroupStream(file);
    if (!stream || stream->GetTotalLength() != kLargeDtBytes) state.SkipWithError("not listed");
    // Taken while the file and its stream are still open, so that what they hold is included.
    resident_peak = std::max(resident_peak, ResidentKiB());
  }
  state.counters["resident_MiB"] = resident_peak / 1024.0;
  state.counters["resident_growth_KiB"] = static_cast<double>(resident_peak - resident_before);
}
BENCHMARK(BM_OpenLargeDtFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
