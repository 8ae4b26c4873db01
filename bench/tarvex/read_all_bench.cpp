// Every value of every signal read through the exported functions, against the limits the
// library is held to, each measured in the same run:
// - an uncompressed file of about 125 MB (two groups, 12 signals of mixed types, linear
//   conversions and invalidation bits, DT blocks listed by DL blocks) against a plain read
//   of the same file into fresh memory: goal at least a quarter of its speed;
// - the first group's records in transposed DZ blocks against inflating their payloads
//   alone: goal within 1.5x;
// - a file of 38 signals in 7 groups in DZ blocks: the record bytes taken from the data
//   streams per byte of records ("passes", about 1), and its time against inflating alone.
// Every pass opens the file on a new handle: each iteration reads the file as a program's
// first reading of it would. The same passes on the per-value path without the cache (the
// library's reading before) are shown beside. The files are made in a temporary folder (or
// KORDAL_BENCH_DIR, kept with the DZ payloads for bench/peers/).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/tarvex/mdf4_group_builder.h"
#include "../bench_ratios.h"
#include "limits.h"
#include "tarvex_impl.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Handle;
using mdf4test::Put;

// One channel of a generated group: data type, bits, linear conversion, invalidation bit.
struct Field {
  uint8_t type;
  uint32_t bits;
  bool linear;
  bool invalidation;
};

struct GroupSpec {
  std::vector<Field> fields;  // after the float64 master
  uint64_t records;
  uint64_t records_per_block;
};

uint32_t DataBytes(const GroupSpec& g) {
  uint32_t bytes = 8;
  for (const Field& f : g.fields) bytes += f.bits / 8;
  return bytes;
}

bool HasInvalidation(const GroupSpec& g) {
  for (const Field& f : g.fields)
    if (f.invalidation) return true;
  return false;
}

// Measurement-like records: a time axis, slow waves with a little noise, counters.
Bytes Records(const GroupSpec& g, uint64_t first, uint64_t count) {
  const uint32_t size = DataBytes(g) + (HasInvalidation(g) ? 1 : 0);
  Bytes out;
  out.reserve(count * size);
  uint32_t noise = static_cast<uint32_t>(first * 2654435761u);
  for (uint64_t k = first; k < first + count; ++k) {
    Put<double>(out, static_cast<double>(k) * 1e-4);
    uint8_t invalid = 0;
    for (size_t i = 0; i < g.fields.size(); ++i) {
      const Field& f = g.fields[i];
      noise = noise * 1103515245u + 12345u;
      const double wave = std::sin(static_cast<double>(k) / (40.0 + 13.0 * static_cast<double>(i))) * 3000.0 +
                          static_cast<double>(noise >> 28);
      uint8_t raw[8] = {};
      if (f.type >= 4 && f.bits == 32) {
        const float v = static_cast<float>(wave * 0.01);
        std::memcpy(raw, &v, 4);
      } else if (f.type >= 4) {
        const double v = wave * 0.001;
        std::memcpy(raw, &v, 8);
      } else {
        const int64_t v = f.bits == 8 ? static_cast<int64_t>(k & 0x7F) : static_cast<int64_t>(wave);
        std::memcpy(raw, &v, 8);
      }
      const unsigned n = f.bits / 8;
      for (unsigned j = 0; j < n; ++j) out.push_back((f.type & 1) ? raw[n - 1 - j] : raw[j]);
      if (f.invalidation && (noise >> 20) % 97 == 0) invalid |= 1;
    }
    if (HasInvalidation(g)) out.push_back(invalid);
  }
  return out;
}

// The group's blocks, a DL over its data blocks, chained after the data group previous.
uint64_t AddGroup(Builder& b, const GroupSpec& g, bool dz, uint64_t previous, std::vector<tarvex_bench::Payload>* payloads) {
  const uint32_t size = DataBytes(g) + (HasInvalidation(g) ? 1 : 0);
  std::vector<uint64_t> blocks;
  for (uint64_t k = 0; k < g.records; k += g.records_per_block) {
    const Bytes data = Records(g, k, std::min(g.records_per_block, g.records - k));
    if (!dz) {
      blocks.push_back(b.Dt(data));
      continue;
    }
    blocks.push_back(b.Dz(data, 1, size));
    uint64_t compressed = 0;
    std::memcpy(&compressed, b.bytes.data() + blocks.back() + 24 + 16, 8);
    const auto* start = b.bytes.data() + blocks.back() + 48;
    if (payloads) payloads->push_back({Bytes(start, start + compressed), data.size()});
  }
  const uint64_t linear = mdf4test::Cc(b, 1, {0.5, 0.01});
  std::vector<mdf4test::Cn> channels = {{2, 4, 0, 0, 64}};
  uint32_t offset = 8, invalidation_bit = 0;
  for (const Field& f : g.fields) {
    mdf4test::Cn cn{0, f.type, offset, 0, f.bits, 0, 0, f.linear ? linear : 0};
    if (f.invalidation) {
      cn.flags = 1u << 1;
      cn.invalidation_bit = invalidation_bit;
    }
    channels.push_back(cn);
    offset += f.bits / 8;
  }
  mdf4test::Group(b, 0, DataBytes(g), HasInvalidation(g) ? 1 : 0, g.records, channels, b.Dl(blocks));
  const uint64_t dg = b.bytes.size() - (24 + 4 * 8 + 8);
  // Group() made this the first data group; the groups before stay first.
  if (previous != 0) {
    b.SetLink(b.hd, 0, previous);
    uint64_t last = previous, next = 0;
    while (std::memcpy(&next, b.bytes.data() + last + 24, 8), next != 0) last = next;
    b.SetLink(last, 0, dg);
  }
  return previous != 0 ? previous : dg;
}

const GroupSpec kMixed = {{{2, 16, true, false},
                           {1, 16, false, false},
                           {2, 32, true, false},
                           {4, 32, false, true},
                           {4, 64, true, false},
                           {0, 8, false, false},
                           {2, 64, false, false},
                           {5, 32, true, true}},
                          2'500'000,
                          100'000};
const GroupSpec kShort = {
    {{2, 16, true, false}, {2, 16, true, false}, {2, 16, true, false}, {2, 16, true, false}}, 1'000'000, 200'000};

std::string Save(const Builder& b, const std::string& path) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
  return path;
}

struct Files {
  Files() : folder("tarvex_read_all_bench") {
    {
      Builder b;
      const uint64_t first = AddGroup(b, kMixed, false, 0, nullptr);
      AddGroup(b, kShort, false, first, nullptr);
      dt = Save(b, folder.File("read_all_dt.mf4"));
    }
    {
      GroupSpec mixed = kMixed;
      mixed.records = 600'000;
      Builder b;
      AddGroup(b, mixed, true, 0, &dz_payloads);
      dz = Save(b, folder.File("read_all_dz.mf4"));
    }
    {
      // 38 signals in 7 groups: 8, 6, 6, 5, 5, 4 and 4.
      Builder b;
      uint64_t first = 0;
      for (int signals : {8, 6, 6, 5, 5, 4, 4}) {
        GroupSpec g{{}, 0, 2'000};
        for (int s = 0; s < signals; ++s)
          g.fields.push_back(s % 3 == 2 ? Field{4, 32, false, false} : Field{2, 16, true, false});
        g.records = 330'000 / (DataBytes(g));
        first = AddGroup(b, g, true, first, &many_payloads);
      }
      many = Save(b, folder.File("read_all_many_signals.mf4"));
    }
    // The payloads for bench/peers/: per block, its compressed and inflated lengths (two
    // little-endian 32-bit numbers), then the compressed bytes.
    std::ofstream out(folder.File("read_all_dz_payloads.bin"), std::ios::binary);
    for (const tarvex_bench::Payload& p : dz_payloads) {
      const uint32_t lengths[2] = {static_cast<uint32_t>(p.compressed.size()), static_cast<uint32_t>(p.length)};
      out.write(reinterpret_cast<const char*>(lengths), sizeof lengths);
      out.write(reinterpret_cast<const char*>(p.compressed.data()), static_cast<std::streamsize>(p.compressed.size()));
    }
  }
  kordal_bench::BenchFolder folder;
  std::string dt, dz, many;
  std::vector<tarvex_bench::Payload> dz_payloads, many_payloads;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Every value of every signal of every group; the number of values, 0 when one is missing.
int64_t ReadEverything(TvxHandle h, std::vector<double>& values) {
  int64_t total = 0;
  for (int g = 0; g < TvxGetNGroups(h); ++g) {
    if (TvxLoadGroup(h, g) != 1) return 0;
    const int n = static_cast<int>(TvxGetNSamples(h));
    if (values.size() < static_cast<size_t>(n) + 1) values.resize(static_cast<size_t>(n) + 1);
    if (!TvxLoadTimeSignal(h) || TvxGetDataEx(h, 1, 0, n - 1, values.data()) != n) return 0;
    total += n;
    for (int s = 0; s < TvxGetNSignals(h); ++s) {
      if (!TvxLoadSignal(h, s) || TvxGetDataEx(h, 0, 0, n - 1, values.data()) != n) return 0;
      total += n;
    }
  }
  return total;
}

uint64_t RecordBytes(TvxHandle h) {
  uint64_t bytes = 0;
  for (int g = 0; g < TvxGetNGroups(h); ++g)
    if (TvxLoadGroup(h, g) == 1) bytes += static_cast<uint64_t>(TvxGetRecordSize(h)) * TvxGetNSamples(h);
  return bytes;
}

// With general, every value takes the per-value path without the group cache, as the
// library read before its straight loops. Each iteration opens the file on a new handle,
// so the group caches start in memory that has never been touched, as a program's first
// reading of the file does.
void ReadAllValues(benchmark::State& state, const std::string& path, bool general = false) {
  uint64_t records = 0;
  {
    Handle t;
    if (t.Open(path) != 1) {
      state.SkipWithError("cannot open the file");
      return;
    }
    records = RecordBytes(t.h);
  }
  std::vector<double> values;
  int64_t count = 0;
  uint64_t read = 0;
  const long faults_before = MinorFaults();
  for (auto _ : state) {
    Handle t;
    if (t.Open(path) != 1) {
      state.SkipWithError("cannot open the file");
      break;
    }
    auto& impl = *reinterpret_cast<tarvex::CTarvexImpl*>(t.h);
    impl.SetGeneralDecoding(general);
    count = ReadEverything(t.h, values);
    if (count == 0) state.SkipWithError("a signal could not be read");
    read += impl.RecordBytesRead();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  state.counters["page_faults"] =
      static_cast<double>(MinorFaults() - faults_before) / static_cast<double>(state.iterations());
  state.counters["passes"] =
      static_cast<double>(read) / static_cast<double>(records) / static_cast<double>(state.iterations());
}

void BM_FreshReadDt(benchmark::State& state) { tarvex_bench::FreshRead(state, TheFiles().dt); }
void BM_AllValuesDt(benchmark::State& state) { ReadAllValues(state, TheFiles().dt); }
void BM_InflateAloneDz(benchmark::State& state) { tarvex_bench::InflateAlone(state, TheFiles().dz_payloads); }
void BM_AllValuesDz(benchmark::State& state) { ReadAllValues(state, TheFiles().dz); }
void BM_InflateAloneManySignals(benchmark::State& state) { tarvex_bench::InflateAlone(state, TheFiles().many_payloads); }
void BM_AllValuesManySignals(benchmark::State& state) { ReadAllValues(state, TheFiles().many); }
void BM_AllValuesGeneralPathDt(benchmark::State& state) { ReadAllValues(state, TheFiles().dt, true); }
void BM_AllValuesGeneralPathDz(benchmark::State& state) { ReadAllValues(state, TheFiles().dz, true); }
void BM_AllValuesGeneralPathManySignals(benchmark::State& state) { ReadAllValues(state, TheFiles().many, true); }

}  // namespace

BENCHMARK(BM_FreshReadDt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesDt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateAloneDz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesDz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateAloneManySignals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesManySignals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesGeneralPathDt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesGeneralPathDz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllValuesGeneralPathManySignals)->Unit(benchmark::kMillisecond)->UseRealTime();

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"uncompressed: all values vs a plain read into fresh memory", "BM_FreshReadDt/real_time",
     "BM_AllValuesDt/real_time", 0.25},
    {"DZ: all values vs inflating the payloads alone", "BM_InflateAloneDz/real_time", "BM_AllValuesDz/real_time",
     1 / 1.5},
    {"38 signals in 7 DZ groups: all values vs inflating alone", "BM_InflateAloneManySignals/real_time",
     "BM_AllValuesManySignals/real_time", 1 / 1.5},
    {"uncompressed, per-value path without the cache", "BM_FreshReadDt/real_time",
     "BM_AllValuesGeneralPathDt/real_time", 0},
    {"DZ, per-value path without the cache", "BM_InflateAloneDz/real_time", "BM_AllValuesGeneralPathDz/real_time", 0},
    {"38 signals, per-value path without the cache", "BM_InflateAloneManySignals/real_time",
     "BM_AllValuesGeneralPathManySignals/real_time", 0})
