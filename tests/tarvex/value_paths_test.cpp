// The straight decoding loops and the group's record cache against the general per-value
// path: every fixture, every fuzz seed and a file holding every channel kind the loops
// take (and some they leave to the general path) give the same counts and the same bits,
// NaN payloads, 1e308 and invalidation included. Also what the cache reads and keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mdf4_group_builder.h"
#include "reader_seed_files.h"
#include "tarvex.h"
#include "tarvex_impl.h"
#include "value_decoder.h"
#include "tests/support/build_paths.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cc;
using mdf4test::Handle;
using mdf4test::Put;
using mdf4test::RecordBytes;
using tarvex::CTarvexImpl;

CTarvexImpl& Impl(const Handle& t) { return *reinterpret_cast<CTarvexImpl*>(t.h); }

enum class Path { kGeneral, kStraight, kSmallCache, kNoCache };
// A cache that keeps a few slabs of the mixed group's first half.
constexpr uint64_t kSmallLimit = 200000, kSmallSlab = 50000;

// Counts and value bits of every value function over a few ranges of one signal.
struct Reading {
  std::vector<int64_t> counts;
  std::vector<uint64_t> bits;

  void Add(int64_t count, const double* values) {
    counts.push_back(count);
    const size_t at = bits.size();
    bits.resize(at + static_cast<size_t>(std::max<int64_t>(count, 0)));
    if (count > 0) std::memcpy(bits.data() + at, values, static_cast<size_t>(count) * 8);
  }
};

void ReadSignal(TvxHandle h, int flag, int n, Reading& r) {
  std::vector<double> values(static_cast<size_t>(n) + 2);
  auto get = [&](int first, int last) { r.Add(TvxGetData(h, flag, first, last, values.data()), values.data()); };
  auto get_ex = [&](int first, int last) { r.Add(TvxGetDataEx(h, flag, first, last, values.data()), values.data()); };
  get(0, n);
  get_ex(0, n - 1);
  get(n / 2, n / 2);
  get_ex(n - 1, n - 1);
  // Windows that cross the cache's slab boundaries at odd places, and one past the end.
  for (int first = 1; first < n; first += n / 3 + 7) get_ex(first, first + n / 3);
  const int cached = TvxCacheData(h, flag, 0, n);
  r.counts.push_back(cached);
  for (int i = -1; i <= n; ++i) {
    const double v = TvxGetCachedValue(h, flag, i);
    r.Add(1, &v);
  }
}

Reading ReadEverything(const std::string& path, Path path_kind) {
  Handle t;
  switch (path_kind) {
    case Path::kGeneral: Impl(t).SetGeneralDecoding(true); break;
    case Path::kSmallCache: Impl(t).SetGroupCacheLimit(kSmallLimit, kSmallSlab); break;
    case Path::kNoCache: Impl(t).SetGroupCacheLimit(0); break;
    case Path::kStraight: break;
  }
  Reading r;
  r.counts.push_back(t.Open(path));
  const int groups = TvxGetNGroups(t.h);
  for (int g = 0; g < groups; ++g) {
    if (TvxLoadGroup(t.h, g) != 1) continue;
    const int n = static_cast<int>(std::min<int64_t>(TvxGetNSamples(t.h), 1 << 20));
    if (TvxLoadTimeSignal(t.h)) ReadSignal(t.h, 1, n, r);
    for (int s = 0; s < TvxGetNSignals(t.h); ++s)
      if (TvxLoadSignal(t.h, s)) ReadSignal(t.h, 0, n, r);
  }
  return r;
}

void ExpectSamePaths(const std::string& path) {
  SCOPED_TRACE(path);
  const Reading general = ReadEverything(path, Path::kGeneral);
  for (Path p : {Path::kStraight, Path::kSmallCache, Path::kNoCache}) {
    const Reading other = ReadEverything(path, p);
    EXPECT_EQ(other.counts, general.counts) << "path " << static_cast<int>(p);
    EXPECT_TRUE(other.bits == general.bits) << "path " << static_cast<int>(p);
  }
}

std::string SaveBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  Builder b;
  b.bytes = bytes;
  return b.Save(name).string();
}

// Every channel kind: (data type, bits, bit offset, conversion, invalidation bit).
struct Kind {
  uint8_t type;
  uint32_t bits;
  uint8_t bit_offset;
  int conversion;  // index into the conversions below, -1 for none
  bool invalidation;
};

// Floats drawn from the values that decide the paths: NaNs with payloads, infinities,
// the missing mark itself, signed zeros, subnormals and ordinary numbers.
template <class F>
F SpecialFloat(std::mt19937_64& random) {
  using L = std::numeric_limits<F>;
  switch (random() % 12) {
    case 0: return L::quiet_NaN();
    case 1: return -L::quiet_NaN();
    case 2: return L::infinity();
    case 3: return -L::infinity();
    case 4: return static_cast<F>(sizeof(F) == 8 ? 1e308 : 3e38);
    case 5: return -F{0};
    case 6: return L::denorm_min();
    case 7: {  // a NaN with a payload
      F f = L::quiet_NaN();
      uint8_t raw[sizeof(F)];
      std::memcpy(raw, &f, sizeof f);
      raw[0] ^= static_cast<uint8_t>(random() | 1);
      std::memcpy(&f, raw, sizeof f);
      return f;
    }
    default: return static_cast<F>(std::ldexp(static_cast<double>(random() % 2000001) - 1e6, -(int)(random() % 20)));
  }
}

struct MixedGroup {
  Bytes records;
  uint32_t data_bytes = 0;
  uint32_t invalidation_bytes = 2;
  uint8_t id_size = 2;
  uint32_t record_size = 0;
  uint64_t cycles = 0;
  std::vector<mdf4test::Cn> channels;
};

MixedGroup MakeMixedGroup(Builder& b, uint64_t cycles, uint32_t seed) {
  const std::vector<uint64_t> conversions = {
      Cc(b, 1, {-3.5, 0.125}),               // 0 linear
      Cc(b, 0, {}),                          // 1 identity
      Cc(b, 2, {1, 2, 3, 0, 1, 7}),          // 2 rational
      Cc(b, 4, {-100, 0, 0, 10, 100, -5}),   // 3 table, interpolated
      Cc(b, 5, {-100, 0, 0, 10, 100, -5}),   // 4 table
      Cc(b, 6, {-1e9, 0, 1, 0, 1e9, 2, 9}),  // 5 ranges
      Cc(b, 7, {}, {0}),                     // 6 a text conversion
      Cc(b, 1, {2.0}),                       // 7 linear with one parameter
      Cc(b, 1, {std::nan(""), 1.0}),         // 8 linear with a NaN offset
  };
  const std::vector<Kind> kinds = {
      {0, 8, 0, 0, false},   {2, 8, 0, -1, true},   {0, 16, 0, 0, false}, {1, 16, 0, -1, false}, {2, 16, 0, 0, false},
      {3, 16, 0, 2, false},  {0, 32, 0, -1, false}, {1, 32, 0, 0, true},  {2, 32, 0, 3, false},  {3, 32, 0, 0, false},
      {0, 64, 0, -1, false}, {1, 64, 0, 0, false},  {2, 64, 0, 5, false}, {3, 64, 0, -1, false}, {4, 32, 0, 0, true},
      {5, 32, 0, -1, true},  {4, 64, 0, 0, false},  {5, 64, 0, 4, true},  {4, 32, 0, 1, false},  {4, 64, 0, 6, true},
      {0, 12, 3, 0, false},  {2, 16, 8, 1, false},  {4, 16, 0, -1, true}, {0, 24, 0, 0, false},  {6, 32, 0, -1, false},
      {2, 32, 0, 7, false},  {5, 64, 0, 8, false},  {4, 32, 0, 0, true},  {0, 8, 0, 2, false},   {3, 16, 0, 3, true},
  };
  MixedGroup g;
  g.cycles = cycles;
  g.channels.push_back({2, 4, 0, 0, 64, 0, 0, 0});  // the master
  uint32_t offset = 8;
  uint32_t invalidation_bit = 0;
  for (const Kind& k : kinds) {
    mdf4test::Cn cn{0, k.type, offset, k.bit_offset, k.bits, 0, 0, 0};
    if (k.conversion >= 0) cn.conversion = conversions[static_cast<size_t>(k.conversion)];
    if (k.invalidation) {
      cn.flags = 1u << 1;
      cn.invalidation_bit = invalidation_bit++ % 16;
    }
    g.channels.push_back(cn);
    offset += (k.bit_offset + k.bits + 7) / 8;
  }
  // A field past the record's end and an invalidation bit past it: both left out at the open.
  g.channels.push_back({0, 0, offset + 40, 0, 16, 0, 0, 0});
  g.channels.push_back({0, 4, 8, 0, 64, 1u << 1, 200, conversions[0]});
  g.data_bytes = offset;
  g.record_size = g.id_size + g.data_bytes + g.invalidation_bytes;
  std::mt19937_64 random(seed);
  Bytes record(g.record_size);
  for (uint64_t r = 0; r < cycles; ++r) {
    // Most records repeat the one before, as measured signals mostly do: the DZ blocks
    // then inflate as quickly as real ones.
    const bool fresh = r == 0 || random() % 4 == 0;
    if (fresh)
      for (auto& byte : record) byte = static_cast<uint8_t>(random());
    const double time = static_cast<double>(r) * 1e-3;
    std::memcpy(record.data() + g.id_size, &time, 8);
    for (size_t i = 0; i < kinds.size() && fresh; ++i) {
      const Kind& k = kinds[i];
      uint8_t* field = record.data() + g.id_size + g.channels[i + 1].byte_offset;
      if ((k.type == 4 || k.type == 5) && (k.bits == 32 || k.bits == 64) && random() % 3 != 0) {
        uint8_t raw[8];
        if (k.bits == 32) {
          const float f = SpecialFloat<float>(random);
          std::memcpy(raw, &f, 4);
        } else {
          const double d = SpecialFloat<double>(random);
          std::memcpy(raw, &d, 8);
        }
        const unsigned n = k.bits / 8;
        for (unsigned j = 0; j < n; ++j) field[j] = k.type == 5 ? raw[n - 1 - j] : raw[j];
      }
    }
    g.records.insert(g.records.end(), record.begin(), record.end());
  }
  return g;
}

// Writes the group's blocks over data_link and returns its data group; flags go into the
// channel group.
uint64_t LinkGroup(Builder& b, const MixedGroup& g, uint64_t data_link, uint16_t cg_flags = 0) {
  mdf4test::Group(b, g.id_size, g.data_bytes, g.invalidation_bytes, g.cycles, g.channels, data_link);
  const uint64_t dg = b.bytes.size() - (24 + 4 * 8 + 8);
  uint64_t cg;
  std::memcpy(&cg, b.bytes.data() + dg + 24 + 8, 8);
  b.Patch<uint16_t>(cg + 24 + 6 * 8 + 16, cg_flags);
  return dg;
}

// Blocks end inside records, except those of kDzWholeRecords, whose transposed rows are the
// group's records; the damaged file's other DZ blocks are not transposed.
enum class Layout { kDt, kDlStraddling, kDzTransposed, kDzWholeRecords, kDamagedDz };

std::string MixedFile(Layout layout) {
  Builder b;
  const MixedGroup g = MakeMixedGroup(b, 2000, 7);
  const Bytes& data = g.records;
  uint64_t link = 0;
  if (layout == Layout::kDt) {
    link = b.Dt(data);
  } else {
    // Blocks that end inside records, so that records and slabs straddle them.
    std::vector<uint64_t> blocks;
    const size_t piece = layout == Layout::kDzWholeRecords ? 700 * g.record_size : 100001;
    for (size_t at = 0, i = 0; at < data.size(); at += piece, ++i) {
      const Bytes part(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, data.size())));
      if (layout == Layout::kDlStraddling) {
        blocks.push_back(b.Dt(part));
      } else if (layout == Layout::kDamagedDz && i == 3) {
        blocks.push_back(b.Dz(part, 0, 0, -1, 100));  // states fewer compressed bytes: no stream end
      } else {
        blocks.push_back(b.Dz(part, layout == Layout::kDamagedDz ? 0 : 1, g.record_size));
      }
    }
    link = b.Dl(blocks);
  }
  const uint64_t first = LinkGroup(b, g, link);
  // A second group whose records carry variable-length data: its invalidation bytes lie
  // at the end of its data bytes.
  MixedGroup vlsd = MakeMixedGroup(b, 500, 11);
  vlsd.data_bytes += vlsd.invalidation_bytes;
  const uint64_t second = LinkGroup(b, vlsd, b.Dt(vlsd.records), 1);
  b.SetLink(b.hd, 0, first);
  b.SetLink(first, 0, second);
  static const char* names[] = {"dt", "dl_straddling", "dz_transposed", "dz_whole_records", "damaged_dz"};
  return b.Save(std::string("mixed_") + names[static_cast<int>(layout)]).string();
}

TEST(TarvexValuePaths, MixedChannelsGiveTheSameBitsOnEveryPath) {
  for (Layout layout :
       {Layout::kDt, Layout::kDlStraddling, Layout::kDzTransposed, Layout::kDzWholeRecords, Layout::kDamagedDz})
    ExpectSamePaths(MixedFile(layout));
}

TEST(TarvexValuePaths, FixturesAndSeedsGiveTheSameBitsOnEveryPath) {
  std::vector<std::string> paths;
  for (const char* folder : {"mdf4", "handle"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TARVEX_TEST_DATA) + "/" + folder))
      if (entry.path().extension() == ".mf4") paths.push_back(entry.path().string());
  ASSERT_GE(paths.size(), 10u);
  paths.push_back(SaveBytes("seed_mdf3_intel", tvxtest::Mdf3File(0, 0)));
  paths.push_back(SaveBytes("seed_mdf3_motorola", tvxtest::Mdf3File(1, 1)));
  paths.push_back(SaveBytes("seed_mdf4_conversions", tvxtest::Mdf4File()));
  paths.push_back(SaveBytes("seed_mdf4_virtual_master", tvxtest::Mdf4VirtualMaster()));
  for (const std::string& path : paths) ExpectSamePaths(path);
}

// Which channels take a straight loop, and that the fixture of every kind uses both paths.
TEST(TarvexValuePaths, StraightLoopsAreChosenForNativeAlignedFields) {
  struct Case {
    uint8_t type;
    uint32_t bits;
    uint8_t bit_offset;
    bool straight;
  };
  const std::vector<Case> cases = {
      {0, 8, 0, true},   {3, 16, 0, true},  {2, 32, 8, true},  {1, 64, 0, true},  {4, 32, 0, true},  {5, 64, 0, true},
      {0, 12, 0, false}, {0, 16, 3, false}, {4, 16, 0, false}, {0, 24, 0, false}, {6, 32, 0, false}, {4, 8, 0, false},
  };
  for (const Case& c : cases) {
    tarvex::M4DGBlock dg(1);
    tarvex::M4CGBlock cg;
    cg.data_bytes = 16;
    tarvex::GroupRecordReader reader;
    reader.data_group = &dg;
    tarvex::M4CNBlock cn;
    cn.data_type = c.type;
    cn.bit_count = c.bits;
    cn.bit_offset = c.bit_offset;
    tarvex::MDF4File file;
    const tarvex::ValueDecoder decoder(file, reader, cg, cn, false);
    EXPECT_EQ(decoder.Straight(), c.straight) << int(c.type) << " " << c.bits << " " << int(c.bit_offset);
    EXPECT_FALSE(tarvex::ValueDecoder(file, reader, cg, cn, true).Straight());
  }
}

// Reads every signal of the file's first group; returns the record bytes taken from the stream.
uint64_t ReadAllSignals(Handle& t) {
  EXPECT_EQ(TvxLoadGroup(t.h, 0), 1);
  const int n = static_cast<int>(TvxGetNSamples(t.h));
  std::vector<double> values(static_cast<size_t>(n) + 1);
  const uint64_t before = Impl(t).RecordBytesRead();
  if (TvxLoadTimeSignal(t.h)) {
    EXPECT_EQ(TvxGetDataEx(t.h, 1, 0, n - 1, values.data()), n);
  }
  for (int s = 0; s < TvxGetNSignals(t.h); ++s) {
    EXPECT_TRUE(TvxLoadSignal(t.h, s));
    EXPECT_EQ(TvxGetDataEx(t.h, 0, 0, n - 1, values.data()), n);
  }
  return Impl(t).RecordBytesRead() - before;
}

TEST(TarvexGroupCache, ManySignalsOfAGroupReadItsRecordsOnce) {
  for (Layout layout : {Layout::kDt, Layout::kDzTransposed, Layout::kDzWholeRecords}) {
    const std::string path = MixedFile(layout);
    Handle t;
    ASSERT_EQ(t.Open(path), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    const uint64_t data = static_cast<uint64_t>(TvxGetRecordSize(t.h)) * static_cast<uint64_t>(TvxGetNSamples(t.h));
    ASSERT_GT(TvxGetNSignals(t.h), 28);
    EXPECT_EQ(ReadAllSignals(t), data);
    EXPECT_EQ(ReadAllSignals(t), data);  // loading the group again starts a new cache
    EXPECT_EQ(Impl(t).RecordReader()->CachedBytes(), data);

    // The first load, which inflates DZ blocks to check them, inflates them into the cache
    // that the reads then use.
    Handle fresh;
    ASSERT_EQ(fresh.Open(path), 1);
    const uint64_t before = Impl(fresh).RecordBytesRead();
    ReadAllSignals(fresh);
    EXPECT_EQ(Impl(fresh).RecordBytesRead() - before, data);

    // Without the cache, each signal reads the group again.
    Handle uncached;
    Impl(uncached).SetGroupCacheLimit(0);
    ASSERT_EQ(uncached.Open(path), 1);
    EXPECT_EQ(ReadAllSignals(uncached), data * static_cast<uint64_t>(TvxGetNSignals(t.h) + 1));
  }
}

TEST(TarvexGroupCache, StaysWithinItsLimitAndIsReleasedWithTheGroup) {
  const std::string path = MixedFile(Layout::kDt);
  Handle t;
  Impl(t).SetGroupCacheLimit(kSmallLimit, kSmallSlab);
  ASSERT_EQ(t.Open(path), 1);
  const uint64_t read = ReadAllSignals(t);
  const tarvex::GroupRecordReader& reader = *Impl(t).RecordReader();
  EXPECT_GT(reader.CachedBytes(), 0u);
  EXPECT_LE(reader.CachedBytes(), kSmallLimit);
  EXPECT_GT(reader.CachedBytes(), kSmallLimit - kSmallSlab);
  // The kept pieces are read once; the rest of the group once per signal, from the record
  // that reaches past the last piece kept.
  const uint64_t size = static_cast<uint64_t>(TvxGetRecordSize(t.h));
  const uint64_t data = size * static_cast<uint64_t>(TvxGetNSamples(t.h));
  const uint64_t signals = static_cast<uint64_t>(TvxGetNSignals(t.h)) + 1;
  const uint64_t rest = data - reader.CachedBytes() / size * size;
  EXPECT_EQ(read, reader.CachedBytes() + rest * signals);
  ASSERT_EQ(TvxLoadGroup(t.h, 1), 1);
  EXPECT_EQ(Impl(t).RecordReader()->CachedBytes(), 0u);
  Impl(t).SetGroupCacheLimit(0);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ReadAllSignals(t);
  EXPECT_EQ(Impl(t).RecordReader()->CachedBytes(), 0u);
}

// The cache's memory is reused from one group to the next: groups read in turns, each
// again after another, give the bits of the general path every time.
TEST(TarvexGroupCache, GroupsReadInTurnsGiveTheSameBits) {
  for (Layout layout : {Layout::kDt, Layout::kDzTransposed}) {
    const std::string path = MixedFile(layout);
    Handle general, cached;
    Impl(general).SetGeneralDecoding(true);
    ASSERT_EQ(general.Open(path), 1);
    ASSERT_EQ(cached.Open(path), 1);
    ASSERT_GE(TvxGetNGroups(cached.h), 2);
    for (int g : {1, 0, 1, 0}) {
      SCOPED_TRACE(g);
      Reading want, got;
      for (auto [t, r] : {std::pair{&general, &want}, std::pair{&cached, &got}}) {
        ASSERT_EQ(TvxLoadGroup(t->h, g), 1);
        const int n = static_cast<int>(TvxGetNSamples(t->h));
        for (int s = 0; s < TvxGetNSignals(t->h); ++s)
          if (TvxLoadSignal(t->h, s)) ReadSignal(t->h, 0, n, *r);
      }
      EXPECT_EQ(got.counts, want.counts);
      EXPECT_TRUE(got.bits == want.bits);
    }
  }
}

TEST(TarvexGroupCache, LimitFromTheEnvironment) {
  struct Case {
    const char* text;
    uint64_t limit;
  };
  const std::vector<Case> cases = {{"0", 0},
                                   {"12", uint64_t{12} << 20},
                                   {"", CTarvexImpl::kDefaultGroupCacheLimit},
                                   {"many", CTarvexImpl::kDefaultGroupCacheLimit},
                                   {"-5", CTarvexImpl::kDefaultGroupCacheLimit},
                                   {"99999999999999999999", CTarvexImpl::kDefaultGroupCacheLimit}};
  for (const Case& c : cases) {
    setenv("TARVEX_GROUP_CACHE_MB", c.text, 1);
    Handle t;
    EXPECT_EQ(Impl(t).GroupCacheLimit(), c.limit) << c.text;
  }
  unsetenv("TARVEX_GROUP_CACHE_MB");
  Handle t;
  EXPECT_EQ(Impl(t).GroupCacheLimit(), CTarvexImpl::kDefaultGroupCacheLimit);
}

}  // namespace
