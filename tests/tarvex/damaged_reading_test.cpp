// Reading values from damaged or hostile files through the exported functions: an error
// return, never a crash or an allocation out of proportion to the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api_exercise.h"
#include "mdf3_test_writer.h"
#include "mdf4_allocation_tracker.h"
#include "mdf4_builder.h"
#include "mdf4_group_builder.h"
#include "reader_seed_files.h"
#include "tarvex.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cc;
using mdf4test::Group;
using mdf4test::Handle;

constexpr double kNoValue = 1e308;

TEST(TarvexDamagedReading, VirtualMasterTimeWithoutAnIndexGivesMinusOne) {
  struct Case {
    double factor, time;
    int64_t index;
  };
  for (const Case& c : {Case{0.01, 0.026, 3}, Case{0.01, 1e300, -1}, Case{0.01, -1e300, -1}, Case{0, 0.5, -1},
                        Case{0, 0, -1}, Case{1e-300, 1.0, -1}}) {
    Builder b;
    Group(b, 0, 2, 0, 100, {{3, 0, 0, 0, 0, 0, 0, Cc(b, 1, {0, c.factor})}, {0, 0, 0, 0, 16}}, b.Dt(Bytes(200, 0)));
    Handle t;
    ASSERT_EQ(t.Open(b.Save("virtual_far").string()), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
    EXPECT_EQ(TvxTimeToIndex(t.h, c.time, 0), c.index) << c.factor << " " << c.time;
  }
}

// The group states records of 400 MB; the file holds 16 bytes of data.
TEST(TarvexDamagedReading, RecordLongerThanTheDataIsNeverAllocated) {
  Builder b;
  Group(b, 0, 400'000'000, 0, 10, {{2, 4, 0, 0, 64}, {0, 0, 8, 0, 8}}, b.Dt(Bytes(16, 1)));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("long_record").string()), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  mdf4test::LargestAllocation largest;
  std::vector<double> values(4);
  EXPECT_EQ(TvxGetData(t.h, 0, 0, 3, values.data()), 0);
  EXPECT_EQ(TvxGetDataEx(t.h, 0, 0, 3, values.data()), 0);
  EXPECT_EQ(TvxGetData(t.h, 1, 0, 3, values.data()), 0);
  EXPECT_EQ(TvxCacheData(t.h, 0, 0, 3), 0);
  EXPECT_EQ(TvxGetFirstTimestamp(t.h), kNoValue);
  EXPECT_EQ(TvxGetLastTimestamp(t.h), kNoValue);
  EXPECT_EQ(TvxTimeToIndex(t.h, 0.0, 0), -1);
  EXPECT_LT(largest.Bytes(), 1u << 16);
}

// A reader caches the whole signal by the count the file states; the cache holds what is stored.
TEST(TarvexDamagedReading, CacheOfAStatedHugeGroupHoldsTheStoredRecords) {
  Builder b4;
  Group(b4, 0, 8, 0, uint64_t{1} << 40, {{2, 4, 0, 0, 64}}, b4.Dt(Bytes(24, 0)));
  Builder virtual_master;
  Group(virtual_master, 0, 8, 0, uint64_t{1} << 40, {{3, 0, 0, 0, 0, 0, 0, Cc(virtual_master, 1, {0, 0.5})}},
        virtual_master.Dt(Bytes(24, 0)));
  mdf3test::FileDesc desc;
  mdf3test::GroupDesc g;
  g.channels = {mdf3test::DoubleTimeChannel()};
  g.record_size = 8;
  g.records.assign(3, std::vector<uint8_t>(8, 0));
  desc.groups = {g};
  std::vector<uint8_t> mdf3 = mdf3test::WriteMdf3(desc);
  // The CG record count: 8-byte ID and 64 + 8 HD fields, then DG, then CG at 20 bytes in.
  const size_t cg = 64 + 208 + 28;
  ASSERT_EQ(mdf3[cg], 'C');
  for (int i = 0; i < 4; ++i) mdf3[cg + 22 + i] = 0xFF;
  for (const auto& bytes : {b4.bytes, virtual_master.bytes, mdf3}) {
    mdf3test::TempMdf3File file(bytes);
    Handle t;
    ASSERT_EQ(t.Open(file.path), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
    mdf4test::LargestAllocation largest;
    EXPECT_EQ(TvxCacheData(t.h, 1, 0, (1 << 30) - 1), 3);
    EXPECT_EQ(TvxGetCachedValue(t.h, 1, 3), kNoValue);
    EXPECT_LT(largest.Bytes(), 1u << 16);
  }
}

// Searching a small group takes a buffer for what it holds, not one of the chunk limit.
TEST(TarvexDamagedReading, TimeSearchBufferFollowsTheStoredRecords) {
  struct Case {
    std::vector<uint8_t> bytes;
    double time;       // between samples 1 and 2
    int64_t past_end;  // the search from the record count on
  };
  // MDF 3 samples lie 10 ms apart, MDF 4 samples 1 ms; MDF 4 finds nothing past the end.
  for (const Case& c : {Case{tvxtest::Mdf3File(0, 0), 0.015, 6}, Case{tvxtest::Mdf4File(), 0.0015, -1}}) {
    mdf3test::TempMdf3File file(c.bytes);
    Handle t;
    ASSERT_EQ(t.Open(file.path), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
    const int records = static_cast<int>(TvxGetNSamples(t.h));
    mdf4test::LargestAllocation largest;
    EXPECT_EQ(TvxTimeToIndex(t.h, c.time, 0), 2);
    EXPECT_EQ(TvxTimeToIndex(t.h, c.time, records), c.past_end);
    EXPECT_LT(largest.Bytes(), 1u << 16);
  }
}

// Every prefix and randomly changed copy of files that reach each reading path is read whole.
TEST(TarvexDamagedReading, DamagedFilesReadThroughEveryFunction) {
  const std::vector<std::vector<uint8_t>> files = {tvxtest::Mdf3File(0, 0), tvxtest::Mdf3File(1, 1),
                                                   tvxtest::Mdf4File(), tvxtest::Mdf4VirtualMaster()};
  unsigned seed = 1;
  for (const auto& good : files) {
    {
      mdf3test::TempMdf3File intact(good);
      ASSERT_TRUE(tvxtest::ExerciseApi(intact.path));
    }
    mdf3test::ForEachDamagedFile(good, 16, 100, seed++, [](const std::vector<uint8_t>& bytes) {
      mdf3test::TempMdf3File file(bytes);
      tvxtest::ExerciseApi(file.path);
    });
  }
}

}  // namespace
