// Compressed data that can't be inflated: a damaged zlib stream or lengths a DZ block states
// wrongly, alone, in DL lists, under an HL block and transposed. The group's samples are
// those before the damaged block, every one of them is read, and the warning names it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mdf4/blocks.h"
#include "mdf4_group_builder.h"
#include "tarvex.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cn;
using mdf4test::Group;
using mdf4test::Handle;
using mdf4test::OpenWarning;
using mdf4test::Put;

constexpr uint64_t kPerBlock = 1000;
constexpr uint64_t kBlocks = 3;
constexpr uint64_t kDzRecord = 24;  // the DZ block's fixed record before its zlib stream

// Records first .. first + count - 1 of a uint16 counter: record k holds k.
Bytes Counter(uint64_t first, uint64_t count) {
  Bytes out;
  for (uint64_t k = first; k < first + count; ++k) Put<uint16_t>(out, static_cast<uint16_t>(k));
  return out;
}

// How block `damaged` of the kBlocks DZ blocks is spoilt after it was laid out at offset.
using Damage = std::function<void(Builder&, uint64_t offset)>;
// Lays out the DZ blocks and the list over them; returns the group's data link.
using Layout = std::function<uint64_t(Builder&, const std::vector<uint64_t>& blocks)>;

struct Case {
  const char* what;
  Layout layout;
  uint8_t zip_type;
  size_t damaged;  // which block
  Damage damage;
  bool alone = false;  // the first block is the group's only data, its data link's own
};

uint64_t Dz(Builder& b, uint64_t block, uint8_t zip_type) {
  return b.Dz(Counter(block * kPerBlock, kPerBlock), zip_type, zip_type == 1 ? 2 : 0);
}

std::string Save(const Case& c) {
  Builder b;
  std::vector<uint64_t> blocks;
  for (uint64_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(Dz(b, i, c.zip_type));
    if (i == c.damaged) c.damage(b, blocks.back());
  }
  Group(b, 0, 2, 0, c.alone ? kPerBlock : kBlocks * kPerBlock, {Cn{0, 0, 0, 0, 16}}, c.layout(b, blocks));
  return b.Save("dz_damage").string();
}

uint64_t Length(const Builder& b, uint64_t block) {
  uint64_t length;
  std::memcpy(&length, b.bytes.data() + block + 8, 8);
  return length;
}

// A byte in the middle of the zlib stream.
void ChangeStreamByte(Builder& b, uint64_t dz) {
  const uint64_t stream = dz + 24 + kDzRecord, end = dz + Length(b, dz);
  b.bytes[stream + (end - stream) / 2] ^= 0x5A;
}
Damage StatedLength(int64_t change) {
  return [change](Builder& b, uint64_t dz) {
    b.Patch<uint64_t>(dz + 24 + 8, static_cast<uint64_t>(int64_t(2 * kPerBlock) + change));
  };
}
Damage StatedCompressed(int64_t change) {
  return [change](Builder& b, uint64_t dz) {
    b.Patch<uint64_t>(dz + 24 + 16, static_cast<uint64_t>(int64_t(Length(b, dz) - 24 - kDzRecord) + change));
  };
}
void BlockLengthShort(Builder& b, uint64_t dz) { b.Patch<uint64_t>(dz + 8, Length(b, dz) - 38); }

uint64_t Alone(Builder&, const std::vector<uint64_t>& blocks) { return blocks[0]; }
uint64_t Listed(Builder& b, const std::vector<uint64_t>& blocks) { return b.Dl(blocks); }
uint64_t EqualLengths(Builder& b, const std::vector<uint64_t>& blocks) { return b.Dl(blocks, 2 * kPerBlock); }
uint64_t UnderHl(Builder& b, const std::vector<uint64_t>& blocks) { return b.Hl(b.Dl(blocks)); }

// The samples the group gives, and its values read through TvxGetData.
void ExpectRecordsBefore(const Case& c) {
  Handle t;
  ASSERT_EQ(t.Open(Save(c)), 1) << c.what;
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
  const uint64_t present = c.damaged * kPerBlock;
  const std::string stated = std::to_string(c.alone ? kPerBlock : kBlocks * kPerBlock);
  EXPECT_EQ(TvxGetNSamples(t.h), int64_t(present)) << c.what;
  // Named by the load, or by the open already where the stated lengths leave the data short.
  const std::string warning = OpenWarning(t.h);
  const bool named = warning.find("the records of group 1 after its first " + std::to_string(present) + " of " +
                                  stated) != std::string::npos ||
                     warning.find("group 1 states " + stated + " records, its data holds") != std::string::npos;
  EXPECT_TRUE(named) << c.what << ": " << warning;
  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr) << c.what;
  std::vector<double> values(kBlocks * kPerBlock, -1);
  EXPECT_EQ(TvxGetData(t.h, 0, 0, static_cast<int>(values.size()), values.data()), int64_t(present)) << c.what;
  for (uint64_t k = 0; k < present; ++k) ASSERT_EQ(values[k], double(k)) << c.what << ", record " << k;
  // A second load names nothing more and gives the same samples.
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), int64_t(present)) << c.what;
  EXPECT_EQ(OpenWarning(t.h), warning) << c.what;
}

TEST(TarvexDzDamage, ADzBlockThatDoesNotInflateEndsTheSamplesAndIsNamed) {
  const std::vector<Case> cases = {
      {"stream byte, DL", Listed, 0, 1, ChangeStreamByte},
      {"stream byte, first of DL", Listed, 0, 0, ChangeStreamByte},
      {"stream byte, equal-length DL", EqualLengths, 0, 2, ChangeStreamByte},
      {"stream byte, HL", UnderHl, 0, 1, ChangeStreamByte},
      {"stream byte, transposed under HL", UnderHl, 1, 1, ChangeStreamByte},
      {"stream byte, transposed DL", Listed, 1, 2, ChangeStreamByte},
      {"stated length short", Listed, 0, 1, StatedLength(-2)},
      {"stated length long", Listed, 1, 1, StatedLength(+38)},
      {"stated compressed length long", Listed, 0, 1, StatedCompressed(+16)},
      {"stated compressed length short", Listed, 0, 2, StatedCompressed(-16)},
      {"block length 38 short", Listed, 0, 1, BlockLengthShort},
  };
  for (const Case& c : cases) ExpectRecordsBefore(c);
}

TEST(TarvexDzDamage, ADamagedDzBlockAloneLeavesNoSamples) {
  const std::vector<Case> cases = {
      {"stream byte", Alone, 0, 0, ChangeStreamByte, true},
      {"stream byte, transposed", Alone, 1, 0, ChangeStreamByte, true},
      {"stated compressed length long", Alone, 0, 0, StatedCompressed(+16), true},
  };
  for (const Case& c : cases) ExpectRecordsBefore(c);
}

// Reduced records in two DZ blocks, the second damaged: the open names it and the cycle count
// is the records of the first block.
TEST(TarvexDzDamage, ADamagedDzBlockOfASampleReductionIsNamedAndEndsItsCycles) {
  Builder b;
  Group(b, 0, 2, 0, kPerBlock, {Cn{0, 0, 0, 0, 16}}, b.Dt(Counter(0, kPerBlock)));
  uint64_t dg, cg;
  std::memcpy(&dg, b.bytes.data() + b.hd + 24, 8);
  std::memcpy(&cg, b.bytes.data() + dg + 24 + 8, 8);
  // A reduced record: mean, minimum and maximum of the 2-byte record.
  const uint64_t first = b.Dz(Counter(0, 3 * 100), 0), second = b.Dz(Counter(300, 3 * 100), 0);
  ChangeStreamByte(b, second);
  tarvex::m4SRRecord sr{};
  sr.cycle_count = 200;
  sr.interval = 0.5;
  sr.sync_type = 1;
  b.SetLink(cg, 4, b.Block("SR", {0, b.Dl({first, second})}, mdf4test::RecordBytes(sr)));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("sr_dz_damage").string()), 1);
  const std::string warning = OpenWarning(t.h);
  EXPECT_NE(warning.find("the records of sample reduction 1 of group 1 could not be read"), std::string::npos)
      << warning;
  EXPECT_NE(warning.find("does not inflate to its stated length"), std::string::npos) << warning;
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), int64_t(kPerBlock));
  EXPECT_EQ(TvxGetSRCycleCount(t.h, 0), 100);
  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  ASSERT_EQ(TvxCacheSRData(t.h, 0, 0, 0, 99), 100);
  double minimum = 0, maximum = 0, mean = 0;
  ASSERT_EQ(TvxGetCachedSRValues(t.h, 0, 99, &minimum, &maximum, &mean), 1);
  EXPECT_EQ(mean, 297);
  EXPECT_EQ(minimum, 298);
  EXPECT_EQ(maximum, 299);
}

}  // namespace
