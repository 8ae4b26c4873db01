/*
 * Builds small MDF 4 files in memory, some of them deliberately damaged, saves them and checks
 * what the reader opens, loads and refuses. A test adds blocks to a builder, keeps the offsets it
 * returns, saves the image and then loads blocks by those offsets. Refusals of damaged files are
 * also measured by their largest single allocation, so that a false length or link count cannot
 * make the reader reserve memory for it. The last tests need no file: they check record sizes, new
 * template blocks and the conversion of start times.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mdf4/mdf4_file.h"
#include "mdf4_allocation_tracker.h"
#include "mdf4_builder.h"

namespace {

using namespace tarvex;
using mdf4test::Builder;
using mdf4test::Bytes;

TEST(Mdf4File, OpensOnlyFinalizedVersion4Files) {
  struct Case {
    const char* name;
    uint16_t version;
    const char* identifier;
    bool opens;
  };
  // 399 and 400 are the two sides of the lower version limit. The unfinalized file has an
  // acceptable version, so only its identifier can cause the refusal.
  for (Case c :
       {Case{"v330", 330, "MDF     ", false}, Case{"v399", 399, "MDF     ", false}, Case{"v400", 400, "MDF     ", true},
        Case{"v420", 420, "MDF     ", true}, Case{"unfinalized", 410, "UnFinMF ", false}}) {
    MDF4File file;
    EXPECT_EQ(file.Open(Builder(c.version, c.identifier).Save(c.name)), c.opens) << c.name;
    if (c.opens)
      EXPECT_EQ(file.GetVersion(), c.version);
    else
      EXPECT_FALSE(file.IsOpen());
  }
}

TEST(Mdf4File, RefusesAFileWithoutItsHDBlock) {
  Builder wrong_block;
  // The HD block starts at byte 64 with two # characters, so its two id letters are at 66 and 67.
  std::memcpy(wrong_block.bytes.data() + 66, "DG", 2);
  Builder truncated;
  // The HD block runs from 64 to 168: a 24-byte header, 48 bytes of links and 32 of data. Cutting
  // at 100 leaves the header whole and ends inside the links.
  truncated.bytes.resize(100);
  Builder too_long;
  too_long.Patch<uint64_t>(64 + 8, 1 << 20);
  Builder huge_link_count;
  // The link count is 16 bytes into the block. At 8 bytes a link, this one would ask for 8 TiB.
  huge_link_count.Patch<uint64_t>(64 + 16, 1ULL << 40);
  Builder too_short;
  too_short.bytes.resize(40);
  for (auto [name, builder] :
       {std::pair{"wrong", &wrong_block}, std::pair{"truncated", &truncated}, std::pair{"too_long", &too_long},
        std::pair{"links", &huge_link_count}, std::pair{"short", &too_short}}) {
    MDF4File file;
    auto path = builder->Save(name);
    // Starts after the file is saved, so the builder's own allocations do not count towards the
    // limit.
    mdf4test::LargestAllocation largest;
    EXPECT_FALSE(file.Open(path)) << name;
    EXPECT_LT(largest.Bytes(), 4096u) << name;
  }
  MDF4File file;
  EXPECT_FALSE(file.Open("/nonexistent/file.mf4"));
}

TEST(Mdf4File, LoadsBlocksOfTheKindFound) {
  Builder b;
  uint64_t cn = b.Block("CN", std::vector<uint64_t>(8, 0), Bytes(40, 0x11));
  uint64_t cg = b.Block("CG", {0, cn, 0, 0, 0, 0}, Bytes(32, 0));
  b.Dg(0);
  // Link 1 leads to the CN and link 2 to the CG, while links 0 and 3 are empty. The HD does not
  // link this block; it is loaded by its offset alone.
  uint64_t parent = b.Block("DG", {0, cn, cg, 0}, Bytes(8, 0));
  MDF4File file;
  ASSERT_TRUE(file.Open(b.Save("kinds")));
  auto dg = file.LoadBlock(parent);
  ASSERT_TRUE(dg);
  EXPECT_EQ(dg->GetId(), m4id::DG);
  EXPECT_FALSE(file.LoadLinkedBlock(*dg, 1, m4id::CG)) << "a CN where a CG is expected";
  EXPECT_TRUE(file.LoadLinkedBlock(*dg, 1, m4id::CN));
  // An expected id of 0 accepts any kind of block.
  EXPECT_TRUE(file.LoadLinkedBlock(*dg, 2, 0));
  EXPECT_FALSE(file.LoadLinkedBlock(*dg, 4, 0)) << "beyond the links";
  EXPECT_FALSE(file.LoadBlock(64)) << "the HD block is read by Open only";
  EXPECT_FALSE(file.LoadBlock(0));
  EXPECT_FALSE(file.LoadBlock(cn + 8)) << "no marker";
  // An index past the last link reads as 0, the same as an empty link.
  EXPECT_EQ(dg->GetLink(dg->GetLinkCount()), 0u);
  EXPECT_FALSE(dg->HasLink(3));
  EXPECT_TRUE(dg->HasLink(2));

  // A short CN section fills the start of the record and has no variable part.
  auto cn_block = file.LoadBlock(cn);
  auto& record = static_cast<M4CNBlock&>(*cn_block).Record();
  // All 40 data bytes are 0x11, so a field inside them reads as repeated 11s and a field past them
  // stays zero.
  EXPECT_EQ(record.byte_offset, 0x11111111u);
  EXPECT_EQ(record.attachment_count, 0x1111u);
  EXPECT_EQ(record.limit_min, 0.0) << "beyond the section";
  EXPECT_EQ(cn_block->GetVarSize(), 0u);
  EXPECT_EQ(cn_block->GetLinkCount(), 8u);
}

TEST(Mdf4File, ReadsRecordsAndVariableParts) {
  Builder b;
  // 24 bytes of fixed fields come first; the three doubles appended after them form the 24-byte
  // variable part.
  Bytes cc(24, 0);
  for (double parameter : {1.5, -2.0, 3.25}) mdf4test::Put(cc, parameter);
  uint64_t cc_block = b.Block("CC", {0, 0, 0, 0}, cc);
  uint64_t dl = b.Dl({8, 16, 24, 32, 40}, 1000);
  Bytes text{'a', 'b', 'c', 0, 0, 0, 0, 0};
  uint64_t tx = b.Block("TX", {}, text);
  uint64_t empty_tx = b.Block("TX", {}, {});
  uint64_t md = b.Block("MD", {}, Bytes{'<', 'x', '/', '>', 0});
  MDF4File file;
  ASSERT_TRUE(file.Open(b.Save("records")));

  auto cc_loaded = file.LoadBlock(cc_block);
  EXPECT_EQ(cc_loaded->GetVarSize(), 24u);
  EXPECT_EQ(static_cast<M4CCBlock&>(*cc_loaded).Elements(), (std::vector<double>{1.5, -2.0, 3.25}));

  auto dl_loaded = file.LoadBlock(dl);
  auto& dl_block = static_cast<M4DLBlock&>(*dl_loaded);
  // With an equal length the list holds that one length instead of an offset per block. The sixth
  // link is the one to the next list, ahead of the five data links.
  EXPECT_EQ(dl_block.Elements(), std::vector<uint64_t>{1000});
  EXPECT_EQ(dl_block.Record().count, 5u);
  EXPECT_EQ(dl_block.GetLinkCount(), 6u);

  // An empty TX block still yields a terminated empty string, hence a variable size of 1 where the
  // file holds 0 bytes.
  for (auto [offset, expected, var_size] :
       {std::tuple{tx, "abc", 8u}, std::tuple{empty_tx, "", 1u}, std::tuple{md, "<x/>", 5u}}) {
    auto block = file.LoadBlock(offset);
    ASSERT_TRUE(block);
    EXPECT_STREQ(static_cast<M4TXBlock&>(*block).GetText(), expected);
    EXPECT_EQ(block->GetVarSize(), var_size);
  }
}

TEST(Mdf4File, RefusesBlocksThatDoNotFitTheirHeaderOrTheFile) {
  Builder b;
  b.Dg(0);
  struct Case {
    const char* name;
    uint64_t offset;
  };
  // Three links need 24 + 24 = 48 bytes, and the stated length is 47.
  uint64_t short_length = b.Block("CN", {1, 2, 3}, Bytes(72, 0), 24 + 8 * 3 - 1);
  uint64_t below_header = b.Block("TX", {}, Bytes{'a', 0}, 20);
  // The length is right but the count claims 2^59 links, so the count has to be checked against
  // the length before any link is read.
  uint64_t many_links = b.Block("DL", {0}, Bytes(8, 0), -1, 1LL << 59);
  uint64_t beyond_file = b.Block("DT", {}, Bytes(16, 0), 1 << 30);
  uint64_t unknown_id = b.Block("ZZ", {}, Bytes(16, 0));
  // Only 8 bytes remain from here, fewer than the 24 of a block header.
  uint64_t at_end = b.bytes.size() - 8;
  MDF4File file;
  ASSERT_TRUE(file.Open(b.Save("damaged_blocks")));
  for (Case c : {Case{"short_length", short_length}, Case{"below_header", below_header}, Case{"many_links", many_links},
                 Case{"beyond_file", beyond_file}, Case{"unknown_id", unknown_id}, Case{"at_end", at_end},
                 Case{"past_end", 1 << 20}}) {
    mdf4test::LargestAllocation largest;
    EXPECT_FALSE(file.LoadBlock(c.offset)) << c.name;
    // A refused block may not cost as much memory as the whole file, whatever size it states.
    EXPECT_LT(largest.Bytes(), b.bytes.size()) << c.name;
  }
}

TEST(Mdf4Blocks, RecordSizeOfAChannelGroup) {
  struct Case {
    uint16_t flags;
    uint32_t data_bytes, invalidation_bytes;
    uint8_t id_size;
    uint64_t expected;
  };
  // With flag 1 the two byte counts are the low and high halves of one 64-bit length, so 16 and 1
  // mean 2^32 + 16; otherwise they add up, 16 + 1 = 17. The record id size is added in both cases.
  // The last case passes the 32-bit limit by the id byte alone.
  for (Case c : {Case{0, 16, 1, 0, 17}, Case{0, 16, 1, 2, 19}, Case{1, 16, 1, 0, (1ULL << 32) + 16},
                 Case{1, 16, 1, 8, (1ULL << 32) + 24}, Case{1, 0xFFFFFFFF, 0, 1, 0x100000000ULL}}) {
    M4CGBlock cg(0, false, 420);
    cg.flags = c.flags;
    cg.data_bytes = c.data_bytes;
    cg.invalidation_bytes = c.invalidation_bytes;
    EXPECT_EQ(cg.GetDataRecordSize(c.id_size), c.expected);
  }
  // The second constructor argument sets flag 1, and version 420 adds a seventh link.
  EXPECT_EQ(M4CGBlock(0, true, 410).flags, 1);
  EXPECT_EQ(M4CGBlock(0, false, 410).GetLinkCount(), 6u);
  EXPECT_EQ(M4CGBlock(0, false, 420).GetLinkCount(), 7u);
  EXPECT_EQ(M4DGBlock(2).record_id_size, 2);
  EXPECT_EQ(M4DTBlock().GetId(), m4id::DT);
  // The first letter is the low byte: D is 0x44 and Z is 0x5A.
  EXPECT_EQ(BlockId("DZ"), 0x5A44);
  EXPECT_EQ(BlockId("HD"), 0x4448);
}

TEST(Mdf4Blocks, NewTemplateBlocksGrowAnEmptyVariablePartOnRequest) {
  M4CCBlock cc;
  uint64_t size = 0;
  EXPECT_EQ(cc.GetVarData(0, size), nullptr);
  // A nonzero size makes room for the first element. Element 1 then lies past the 8 bytes and
  // stays null.
  size = 8;
  EXPECT_NE(cc.GetVarData(0, size), nullptr);
  EXPECT_EQ(cc.GetVarSize(), 8u);
  EXPECT_EQ(cc.GetVarData(1, size), nullptr);
  EXPECT_EQ(cc.GetLinkCount(), 4u);
}

TEST(Mdf4Time, HDStartTimeAsFileTime) {
  struct Case {
    uint64_t start_ns;
    int16_t tz, dst;
    uint8_t flags;
    uint64_t expected;
  };
  // File time counts steps of 100 ns, so 1000 ns adds 10.
  const uint64_t epoch = 116444736000000000ULL, hour = 36000000000ULL;
  // Time flag 2 makes the offsets count: 60 minutes shift the time by an hour with it and by
  // nothing without it. Zone and daylight offsets add up. One hour minus 120 minutes would fall
  // before 1970 and stops there.
  for (Case c : {Case{0, 0, 0, 0, epoch}, Case{0, 60, 0, 2, epoch + hour}, Case{0, 60, 0, 0, epoch},
                 Case{0, 60, 60, 2, epoch + 2 * hour}, Case{1000, 0, 0, 0, epoch + 10},
                 Case{3600000000000ULL, -120, 0, 2, epoch} /* clamped at 1970 */,
                 Case{7200000000000ULL, -60, 0, 2, epoch + hour}}) {
    m4HDRecord record{};
    record.start_time_ns = c.start_ns;
    record.tz_offset_min = c.tz;
    record.dst_offset_min = c.dst;
    record.time_flags = c.flags;
    uint64_t file_time = 0;
    HDTimeToFileTime(record, file_time);
    EXPECT_EQ(file_time, c.expected) << c.start_ns << " " << c.tz;
  }
  m4HDRecord record{};
  // Falls on 29 February 2024, so the leap day is covered along with the milliseconds.
  record.start_time_ns = 1709210096789000000ULL;
  platform::SystemTime t;
  ASSERT_TRUE(HDTimeToSystemTime(record, t));
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wDay, 29);
  EXPECT_EQ(t.wMilliseconds, 789);
}

}  // namespace
