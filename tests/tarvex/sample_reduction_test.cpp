// Sample-reduction blocks of an MDF 4 group through the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdf4/blocks.h"
#include "mdf4_builder.h"
#include "tarvex.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;

// Copies the bytes of the object as they lie in memory, so Record has to have the layout of the
// block's data section. The callers start from a zeroed record, which leaves the fields they don't
// set at 0.
template <class Record>
Bytes Raw(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

// The next link stays 0 and is set with SetLink when the channel gets a successor. Invalidation
// bit 0 matters just where flags turns it on.
uint64_t Channel(Builder& b, uint8_t type, uint32_t byte_offset, uint64_t conversion, uint32_t flags = 0) {
  tarvex::m4CNRecord r{};
  r.channel_type = type;
  r.data_type = 0;
  r.byte_offset = byte_offset;
  r.bit_count = 16;
  r.flags = flags;
  r.invalidation_bit_pos = 0;
  return b.Block("CN", {0, 0, 0, 0, conversion, 0, 0, 0}, Raw(r));
}

// The first link, to the next SR block, stays 0 until the caller chains the blocks. flags is 1
// where the reduced records carry invalidation bytes.
uint64_t Sr(Builder& b, uint64_t data, uint64_t cycles, double interval, uint8_t flags) {
  tarvex::m4SRRecord r{};
  r.cycle_count = cycles;
  r.interval = interval;
  r.sync_type = 1;
  r.flags = flags;
  return b.Block("SR", {0, data}, Raw(r));
}

void Put16(Bytes& out, uint16_t v) { mdf4test::Put(out, v); }

// Group of 4 data bytes (time at 0, signal at 2, both 16-bit) and 1 invalidation byte; SR
// block 0: 100 reduced records at interval 0.1 with time mean/min/max 3r, 3r+1, 3r+2 and
// signal 1000 + the same; SR block 1: 5 records at 1.0 with invalidation bytes, record 2 of
// which has the signal's invalidation bit set.
struct ReducedFile {
  Builder b;
  ReducedFile() {
    tarvex::m4CCRecord cc{};
    cc.type = 1;
    cc.value_count = 2;
    // The two parameters follow the fixed fields directly: offset 10, then factor 0.5, so raw 1009
    // becomes 514.5.
    Bytes cc_data = Raw(cc);
    mdf4test::Put(cc_data, 10.0);
    mdf4test::Put(cc_data, 0.5);
    const uint64_t conversion = b.Block("CC", {0, 0, 0, 0}, cc_data);
    const uint64_t signal = Channel(b, 0, 2, conversion, 1u << 1);
    const uint64_t time = Channel(b, 2, 0, 0);
    // The time comes first in the chain because the CG links to it; the signal follows as its
    // successor.
    b.SetLink(time, 0, signal);

    Bytes plain, flagged;
    // Each pass of the inner loop adds one sub-record of 4 bytes, so a reduced record has 12 bytes
    // and record 3 starts at byte 36.
    for (uint16_t r = 0; r < 100; ++r)
      for (uint16_t k = 0; k < 3; ++k) {
        Put16(plain, static_cast<uint16_t>(3 * r + k));
        Put16(plain, static_cast<uint16_t>(1000 + 3 * r + k));
      }
    for (uint16_t r = 0; r < 5; ++r) {
      for (uint16_t k = 0; k < 3; ++k) {
        Put16(flagged, static_cast<uint16_t>(3 * r + k));
        Put16(flagged, static_cast<uint16_t>(1000 + 3 * r + k));
      }
      // One invalidation byte follows the three sub-records, which makes 13 bytes. 0x01 sets the
      // signal's bit in record 2; 0xFE sets the other seven bits, so a reader that tests the whole
      // byte instead of bit 0 would fail on the remaining records.
      flagged.push_back(r == 2 ? 0x01 : 0xFE);
    }
    // Written last to first, so that sr0 can be linked to a block that exists. The CG names sr0,
    // which makes it block 0.
    const uint64_t sr1 = Sr(b, b.Block("RD", {}, flagged), 5, 1.0, 1);
    const uint64_t sr0 = Sr(b, b.Block("RD", {}, plain), 100, 0.1, 0);
    b.SetLink(sr0, 0, sr1);

    tarvex::m4CGRecord cg{};
    cg.cycle_count = 1000;
    cg.data_bytes = 4;
    cg.invalidation_bytes = 1;
    const uint64_t cgb = b.Block("CG", {0, time, 0, 0, sr0, 0}, Raw(cg));
    // The data link stays 0: the group claims 1000 records but has none, as these tests read just
    // the reduced data.
    b.SetLink(b.hd, 0, b.Block("DG", {0, cgb, 0, 0}, Bytes(8, 0)));
  }
};

struct Reader {
  explicit Reader(const Builder& b, const std::string& name) : h(TvxInitDll()) {
    const std::string path = b.Save(name).string();
    const std::u16string wide(path.begin(), path.end());
    opened = TvxOpenMDF4(h, wide.c_str());
  }
  // Closes the handle at the end of the test, also when a failed ASSERT leaves it early.
  ~Reader() { TvxExitDll(h); }
  TvxHandle h;
  int opened = 0;
};

struct Triple {
  double minimum = -1, maximum = -1, mean = -1;
  // The call returns minimum, maximum, mean, while the file stores mean, minimum, maximum.
  int Read(TvxHandle h, int flag, int index) { return TvxGetCachedSRValues(h, flag, index, &minimum, &maximum, &mean); }
};

TEST(TarvexSampleReduction, BlocksOfTheLoadedGroup) {
  ReducedFile f;
  Reader r(f.b, "sr_blocks");
  ASSERT_EQ(r.opened, 1);
  // Without a loaded group there are no blocks, and the interval is 1e308, the same answer that an
  // index out of range gets below.
  EXPECT_EQ(TvxGetNoOfSRBlocks(r.h), 0);  // no group yet
  EXPECT_EQ(TvxGetSRdt(r.h, 0), 1e308);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  EXPECT_EQ(TvxGetNoOfSRBlocks(r.h), 2);
  EXPECT_DOUBLE_EQ(TvxGetSRdt(r.h, 0), 0.1);
  EXPECT_DOUBLE_EQ(TvxGetSRdt(r.h, 1), 1.0);
  EXPECT_EQ(TvxGetSRdt(r.h, 2), 1e308);
  EXPECT_EQ(TvxGetSRdt(r.h, -1), 1e308);
  EXPECT_EQ(TvxGetSRCycleCount(r.h, 0), 100);
  EXPECT_EQ(TvxGetSRCycleCount(r.h, 1), 5);
  EXPECT_EQ(TvxGetSRCycleCount(r.h, 5), -1);
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 0, 0, 9), 0);  // no signal loaded
}

TEST(TarvexSampleReduction, TriplesLieOneSubRecordApartAndAreConverted) {
  ReducedFile f;
  Reader r(f.b, "sr_values");
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  // The window names its first and last record, both included, so 0 to 9 gives 10. The third
  // argument chooses the cache: 1 for the time, 0 for the loaded signal.
  ASSERT_EQ(TvxCacheSRData(r.h, 0, 1, 0, 9), 10);
  ASSERT_EQ(TvxCacheSRData(r.h, 0, 0, 0, 9), 10);
  Triple t;
  ASSERT_EQ(t.Read(r.h, 1, 3), 1);  // time: raw bytes 36 to 47 of the reduced data
  EXPECT_EQ(t.mean, 9);
  EXPECT_EQ(t.minimum, 10);
  EXPECT_EQ(t.maximum, 11);
  ASSERT_EQ(t.Read(r.h, 0, 3), 1);  // signal at offset 2, through 0.5 x + 10
  EXPECT_DOUBLE_EQ(t.mean, 0.5 * 1009 + 10);
  EXPECT_DOUBLE_EQ(t.minimum, 0.5 * 1010 + 10);
  EXPECT_DOUBLE_EQ(t.maximum, 0.5 * 1011 + 10);
  EXPECT_EQ(t.Read(r.h, 0, 10), 0);  // first + count
  EXPECT_EQ(t.Read(r.h, 0, -1), 0);

  ASSERT_EQ(TvxCacheSRData(r.h, 0, 0, 95, 96), 2);  // a window that starts later
  // Indexes count from the start of the block and not of the window, so 94 is outside 95 to 96.
  // Record 96 has the raw mean 1288, which converts to 654.
  EXPECT_EQ(t.Read(r.h, 0, 94), 0);
  ASSERT_EQ(t.Read(r.h, 0, 96), 1);
  EXPECT_DOUBLE_EQ(t.mean, 0.5 * (1000 + 3 * 96) + 10);
  ASSERT_EQ(t.Read(r.h, 1, 3), 1);  // the other flag's cache stays
}

TEST(TarvexSampleReduction, OnlyTheRecordsTheBlockHasAreCached) {
  ReducedFile f;
  Reader r(f.b, "sr_short");
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  // The window is cut to the 100 records that the block has. The last one has the raw time maximum
  // 3 * 99 + 2 = 299.
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 0, 199), 100);
  Triple t;
  ASSERT_EQ(t.Read(r.h, 1, 99), 1);
  EXPECT_EQ(t.maximum, 299);
  EXPECT_EQ(t.Read(r.h, 1, 100), 0);
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 100, 120), 0);  // beyond the block: the cache is emptied
  EXPECT_EQ(t.Read(r.h, 1, 99), 0);
  // A window that ends before it starts, a negative start and a block index past the last each
  // cache nothing.
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 5, 4), 0);
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, -1, 4), 0);
  EXPECT_EQ(TvxCacheSRData(r.h, 7, 1, 0, 4), 0);
}

TEST(TarvexSampleReduction, InvalidatedReducedRecord) {
  ReducedFile f;
  Reader r(f.b, "sr_invalid");
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  ASSERT_EQ(TvxCacheSRData(r.h, 1, 0, 0, 4), 5);
  Triple t;
  // The read itself succeeds for an invalid record; the three values are 1e308 in place of
  // converted numbers.
  ASSERT_EQ(t.Read(r.h, 0, 2), 1);
  EXPECT_EQ(t.mean, 1e308);
  EXPECT_EQ(t.minimum, 1e308);
  EXPECT_EQ(t.maximum, 1e308);
  ASSERT_EQ(t.Read(r.h, 0, 3), 1);  // record size 13: the other bits of the byte don't matter
  EXPECT_DOUBLE_EQ(t.mean, 0.5 * 1009 + 10);
  EXPECT_DOUBLE_EQ(t.maximum, 0.5 * 1011 + 10);
}

TEST(TarvexSampleReduction, DamagedBlocksFailCleanly) {
  struct Case {
    const char* name;
    uint64_t cycles;
    bool data;
  } cases[] = {{"more records than data", 1u << 30, true}, {"no data", 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b;
    const uint64_t time = Channel(b, 2, 0, 0);
    // The 24 bytes hold two reduced records of 3 * 4 bytes, far fewer than the 1 << 30 that the
    // first case claims.
    const uint64_t sr = Sr(b, c.data ? b.Block("RD", {}, Bytes(24, 0)) : 0, c.cycles, 0.1, 0);
    b.SetLink(sr, 0, sr);  // the chain loops as well
    tarvex::m4CGRecord cg{};
    cg.cycle_count = 10;
    cg.data_bytes = 4;
    const uint64_t cgb = b.Block("CG", {0, time, 0, 0, sr, 0}, Raw(cg));
    b.SetLink(b.hd, 0, b.Block("DG", {0, cgb, 0, 0}, Bytes(8, 0)));
    Reader r(b, "sr_damaged");
    ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
    ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
    // A block that names itself as its successor is counted once.
    EXPECT_EQ(TvxGetNoOfSRBlocks(r.h), 1);
    // The window is cut to the claimed cycle count, not to the data. In the first case it lies
    // within the claim but runs past the 24 bytes, so nothing is cached, not even the two records
    // that exist; the window 0 to 1 below fits and gives both.
    EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 0, 1 << 29), 0);
    EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 0, 1), c.data ? 2 : 0);
  }
}

}  // namespace
