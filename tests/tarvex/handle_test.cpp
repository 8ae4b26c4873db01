// The reader handle through its exported functions: opening files, start times, groups and
// signals, on MDF 4 files laid out block by block and MDF 3 files from the test writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "block_text.h"
#include "mdf3_test_writer.h"
#include "mdf4/blocks.h"
#include "mdf4_builder.h"
#include "tarvex.h"
#include "tarvex_impl.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;

// Copies the record exactly as it lies in memory, so a record struct must have the same layout as
// the file's block data and hold no pointers.
template <class Record>
Bytes RecordBytes(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

// Returns the offset of a zero-terminated text block. Empty text writes no block and returns link
// 0, which is how the tests get unnamed channels and groups.
uint64_t Tx(Builder& b, const std::string& text) {
  if (text.empty()) return 0;
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return b.Block("TX", {}, data);
}

// One channel to lay out. The conversion is the offset of a CC block, so that block must already
// be in the same builder when Lay runs; 0 means no conversion.
struct Channel {
  std::string name;
  uint8_t type = 0;
  tarvex::m4CNRecord record{};
  uint64_t conversion = 0;
};

Channel Data(const std::string& name) { return {name, 0}; }
// Type 2 marks a stored master channel. Tests that need a virtual one change the type to 3
// afterwards.
Channel Master(const std::string& name = "time") { return {name, 2}; }

struct Group {
  std::string name;
  // This is just the count written to the channel group. Lay links no data block, so no records
  // stand behind it; a group with 0 cycles is one the reader should pass over.
  uint64_t cycles = 1;
  std::vector<Channel> channels;
};

// Writes a linear conversion, physical = offset + factor * raw, with the two values stored in that
// order. With offset 10 and factor 0.5, raw 100 gives 60. The physical range is always written,
// but the reader should use it only when bit 1 of the flags is set.
uint64_t LinearCc(Builder& b, double offset, double factor, uint16_t flags = 0, double min = 0, double max = 0) {
  tarvex::m4CCRecord cc{};
  cc.type = 1;
  cc.flags = flags;
  cc.value_count = 2;
  cc.physical_range_min = min;
  cc.physical_range_max = max;
  Bytes data = RecordBytes(cc);
  mdf4test::Put(data, offset);
  mdf4test::Put(data, factor);
  return b.Block("CC", {0, 0, 0, 0}, data);
}

// Lays out data groups in the order given, each with one channel group; next_cg adds a
// second channel group to the first data group (an unsorted file).
void Lay(Builder& b, const std::vector<Group>& groups, bool next_cg = false) {
  // Offset 0 means that no data group has been laid yet. Both the link from the header and the
  // extra channel group depend on it.
  uint64_t previous_dg = 0;
  for (const Group& g : groups) {
    uint64_t previous_cn = 0, first_cn = 0;
    for (const Channel& c : g.channels) {
      tarvex::m4CNRecord record = c.record;
      // The type of the Channel wins over whatever channel_type the test left in the record.
      record.channel_type = c.type;
      // Link 2 is the name and link 4 the conversion. Link 0, the next channel, stays 0 here and
      // is set once the following channel has an offset, so the last channel ends the chain.
      const uint64_t cn = b.Block("CN", {0, 0, Tx(b, c.name), 0, c.conversion, 0, 0, 0}, RecordBytes(record));
      (previous_cn ? b.SetLink(previous_cn, 0, cn) : void(first_cn = cn));
      previous_cn = cn;
    }
    tarvex::m4CGRecord cg_record{};
    cg_record.cycle_count = g.cycles;
    // A record holds every channel's bits and invalidation bit.
    for (const Channel& c : g.channels) {
      // End of the channel in bits, rounded up to whole bytes on the next line. Byte offset 2, bit
      // offset 3 and 12 bits end at bit 31, which needs (31 + 7) / 8 = 4 bytes. The group takes
      // the largest such value.
      const uint64_t end = 8ull * c.record.byte_offset + c.record.bit_offset + c.record.bit_count;
      cg_record.data_bytes = std::max<uint32_t>(cg_record.data_bytes, static_cast<uint32_t>((end + 7) / 8));
      // Flag bit 1 says the channel has an invalidation bit. Position 5 needs 5 / 8 + 1 = 1
      // invalidation byte, position 8 would need 2.
      if (c.record.flags & (1u << 1))
        cg_record.invalidation_bytes =
            std::max<uint32_t>(cg_record.invalidation_bytes, c.record.invalidation_bit_pos / 8 + 1);
    }
    // Link 1 leads to the first channel and link 2 to the group's name. A group without channels
    // keeps link 1 at 0.
    const uint64_t cg = b.Block("CG", {0, first_cn, Tx(b, g.name), 0, 0, 0}, RecordBytes(cg_record));
    // Must run before previous_dg is set below, since 0 there identifies the first data group. The
    // added channel group repeats the record sizes and the cycle count but has no name and no
    // channels.
    if (next_cg && !previous_dg) b.SetLink(cg, 0, b.Block("CG", {0, 0, 0, 0, 0, 0}, RecordBytes(cg_record)));
    const uint64_t dg = b.Block("DG", {0, cg, 0, 0}, Bytes(8, 0));
    // The first data group hangs on link 0 of the header block, each later one on link 0 of the
    // data group before it.
    b.SetLink(previous_dg ? previous_dg : b.hd, 0, dg);
    previous_dg = dg;
  }
}

// For files whose channels need no conversion. A test with conversions makes its own builder,
// calls LinearCc on it and then Lay, because the offsets hold for that one builder.
Builder Mdf4(const std::vector<Group>& groups, bool next_cg = false) {
  Builder b;
  Lay(b, groups, next_cg);
  return b;
}

// The link of the block at offset.
uint64_t LinkOf(const Builder& b, uint64_t offset, uint32_t index) {
  uint64_t link = 0;
  // Links follow the 24-byte block header, 8 bytes each, so link 1 starts 32 bytes into the block.
  // The copy avoids reading through a pointer that may not be aligned. The index must be one the
  // block really has.
  std::memcpy(&link, b.bytes.data() + offset + 24 + 8 * index, 8);
  return link;
}

// Patches the header block's data in place, so it works after the groups are laid. The data starts
// behind the 24-byte header and six links, 72 bytes into the block: nanoseconds at 0, the zone and
// summer time offsets in minutes at 8 and 10, the flags at 12.
void SetStart(Builder& b, uint64_t ns, uint8_t flags, int16_t tz = 0, int16_t dst = 0) {
  const uint64_t record = b.hd + 24 + 8 * 6;
  b.Patch(record, ns);
  b.Patch(record + 8, tz);
  b.Patch(record + 10, dst);
  b.Patch(record + 12, flags);
}

// Widens byte by byte, which is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Turns a null result into a visible text, so that a comparison fails with a message instead of
// reading through null. It also copies, so the value outlives the next call that rewrites the
// handle's text buffer.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// A handle that ends itself.
struct Handle {
  Handle() : h(TvxInitDll()) {}
  ~Handle() { TvxExitDll(h); }
  // The wide string is a temporary that lives until the call returns.
  int Open(const std::string& path) { return TvxOpenMDF4(h, Wide(path).c_str()); }
  int Open(const Builder& b, const std::string& name) { return Open(b.Save(name).string()); }
  // Relies on the exported handle being the address of the implementation object, and gives tests
  // access to state the exported functions don't show.
  tarvex::CTarvexImpl& Impl() { return *reinterpret_cast<tarvex::CTarvexImpl*>(h); }
  TvxHandle h;
};

// The process's zone for one test: central European time with its summer time.
struct FixedZone {
  // The rule string puts winter time one hour ahead of UTC and summer time two, from the last
  // Sunday in March to the last Sunday in October. The environment belongs to the whole process,
  // so no other thread may use the zone meanwhile.
  explicit FixedZone(const char* zone = "CET-1CEST,M3.5.0,M10.5.0/3") {
    // The old value is copied because setenv may invalidate the pointer from getenv. The flag
    // keeps an unset variable apart from one set to an empty text.
    if (const char* old = std::getenv("TZ")) saved = old, had = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~FixedZone() {
    had ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    // The C library keeps its own zone state, so it must be told again after the variable is put
    // back.
    tzset();
  }
  std::string saved;
  bool had = false;
};

// The outputs of TvxGetSignalDetail. The start value -9 is one the tests never expect from the
// reader, so a field still at -9 was not written.
struct Detail {
  int data_type = -9, first_bit = -9, bit_count = -9, no_values = -9, invalidation_bit = -9;
  double factor = -9, offset = -9, raw_min = -9, raw_max = -9;
  int Read(TvxHandle h) {
    return TvxGetSignalDetail(h, &data_type, &first_bit, &bit_count, &factor, &offset, &raw_min, &raw_max, &no_values,
                              &invalidation_bit);
  }
};

}  // namespace

TEST(TarvexHandle, NewHandleIsEmpty) {
  Handle t;
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(TvxGetMDF4File(t.h), static_cast<void*>(t.h));
  // The exported call and the implementation's own method must agree on one address, which is also
  // the handle itself.
  EXPECT_EQ(TvxGetMDF4File(t.h), static_cast<void*>(t.Impl().GetMDF4File()));
  EXPECT_EQ(TvxGetNGroups(t.h), 0);
  EXPECT_EQ(TvxGetNSignals(t.h), 0);
  EXPECT_EQ(TvxGetVersion(t.h), 0);
  EXPECT_EQ(TvxGetNSamples(t.h), 0);
  EXPECT_EQ(TvxGetFileTime(t.h), 0);
  EXPECT_EQ(TvxGetGroupName(t.h, 0), nullptr);
  EXPECT_EQ(TvxLoadGroup(t.h, 0), 0);
  EXPECT_EQ(TvxLoadTimeSignal(t.h), nullptr);
  EXPECT_EQ(TvxLoadSignal(t.h, 0), nullptr);
  EXPECT_EQ(Tvxget_tz_offset_min(t.h), 0);
}

// The failure value depends on the result: 0 for status, most counts and start times, null for
// names, 1e308 for timestamps and sample values, -1 for indices, record sizes and SR cycle counts.
TEST(TarvexHandle, NullHandleGivesEveryFailureResult) {
  TvxExitDll(nullptr);
  double d = 0;
  int i = 0;
  char16_t buffer[256] = {};
  uint8_t bytes[16] = {};
  EXPECT_EQ(TvxOpenMDF4(nullptr, u"/tmp"), 0);
  EXPECT_EQ(TvxGetFileTime(nullptr), 0);
  EXPECT_EQ(TvxGetTimeFraction(nullptr), 0.0);
  EXPECT_EQ(TvxGetNanoTimeUTC(nullptr), 0u);
  EXPECT_EQ(TvxGetNGroups(nullptr), 0);
  EXPECT_EQ(TvxGetGroupName(nullptr, 0), nullptr);
  EXPECT_EQ(TvxLoadGroup(nullptr, 0), 0);
  EXPECT_EQ(TvxGetNSignals(nullptr), 0);
  EXPECT_EQ(TvxGetNSamples(nullptr), 0);
  EXPECT_EQ(TvxGetFirstTimestamp(nullptr), 1e308);
  EXPECT_EQ(TvxGetLastTimestamp(nullptr), 1e308);
  EXPECT_EQ(TvxTimeToIndex(nullptr, 0.0, 0), -1);
  EXPECT_EQ(TvxLoadTimeSignal(nullptr), nullptr);
  EXPECT_EQ(TvxLoadSignal(nullptr, 0), nullptr);
  EXPECT_EQ(TvxGetTimeSignal(nullptr, buffer, &i, &d, &d, &d, &i), 0);
  EXPECT_EQ(TvxGetSignal(nullptr, buffer, buffer, buffer, buffer, &i), 0);
  EXPECT_EQ(TvxGetData(nullptr, 0, 0, 1, &d), 0);
  EXPECT_EQ(TvxGetDataEx(nullptr, 0, 0, 1, &d), 0);
  EXPECT_EQ(TvxCacheData(nullptr, 0, 0, 1), 0);
  EXPECT_EQ(TvxGetCachedValue(nullptr, 0, 0), 1e308);
  // The comment is the one text here that is never null: failure gives an empty string. The
  // assertion must come first because the next line reads the first character.
  ASSERT_NE(TvxGetComment(nullptr, 0, 0), nullptr);
  EXPECT_EQ(TvxGetComment(nullptr, 0, 0)[0], 0);
  EXPECT_EQ(TvxGetNoOfSRBlocks(nullptr), 0);
  EXPECT_EQ(TvxGetSRdt(nullptr, 0), 1e308);
  EXPECT_EQ(TvxGetSRCycleCount(nullptr, 0), -1);
  EXPECT_EQ(TvxCacheSRData(nullptr, 0, 0, 0, 1), 0);
  EXPECT_EQ(TvxGetCachedSRValues(nullptr, 0, 0, &d, &d, &d), 0);
  EXPECT_EQ(TvxGetMDF4File(nullptr), nullptr);
  Detail detail;
  EXPECT_EQ(detail.Read(nullptr), 0);
  EXPECT_EQ(TvxGetRecordSize(nullptr), -1);
  EXPECT_EQ(TvxGetRecord(nullptr, 0, 0, bytes), 0);
  EXPECT_EQ(TvxGetInvalidBytes(nullptr), -1);
  EXPECT_EQ(TvxGetTimerQualityClass(nullptr), 0);
  EXPECT_EQ(TvxGetVersion(nullptr), 0);
  EXPECT_EQ(Tvxget_tz_offset_min(nullptr), 0);
  EXPECT_EQ(Tvxget_dst_offset_min(nullptr), 0);
  EXPECT_EQ(Tvxget_time_flags(nullptr), 0);
}

TEST(TarvexHandle, BadPathsFailAndChangeNothing) {
  Handle t;
  // A good file is opened first, so the checks below can tell a call that leaves the handle alone
  // from one that empties it.
  ASSERT_EQ(t.Open(Mdf4({{"A", 1, {Data("x")}}}), "bad_paths"), 1);
  const std::string too_long = "/tmp/" + std::string(300, 'x');
  auto not_mdf = mdf3test::TempMdf3File({'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(TvxOpenMDF4(t.h, nullptr), 0);
  EXPECT_EQ(TvxOpenMDF4(t.h, u""), 0);
  EXPECT_EQ(t.Open(too_long), 0);
  EXPECT_EQ(t.Open("/nonexistent/file.mf4"), 0);
  // A high surrogate without its low half, which has no valid UTF-8 form and so can't name a file.
  const char16_t lone_surrogate[] = {u'/', 0xD800, 0};
  EXPECT_EQ(TvxOpenMDF4(t.h, lone_surrogate), 0);
  EXPECT_EQ(TvxGetNGroups(t.h), 1);  // the open file stays
  EXPECT_EQ(Text(TvxGetGroupName(t.h, 0)), u"A");
  // Unlike the paths above, this file can be opened and is refused for its contents. By then the
  // earlier file has been given up, so the group count drops to 0.
  EXPECT_EQ(t.Open(not_mdf.path), 0);  // refused by the MDF 3 reader
  EXPECT_EQ(TvxGetNGroups(t.h), 0);
  EXPECT_EQ(t.Open(std::filesystem::temp_directory_path().string()), 0);  // a folder exists but is no file
  EXPECT_EQ(TvxLoadGroup(t.h, 0), 0);
}

// Groups without records are left out of the count and of the index. The unnamed third group
// therefore has index 1 and is called Group2, after its place among the counted groups and not its
// place in the file.
TEST(TarvexHandle, GroupsWithRecordsAreCountedAndNamed) {
  Handle t;
  auto b = Mdf4({{"First", 5, {Data("a")}}, {"Empty", 0, {Data("b")}}, {"", 7, {Data("c")}}});
  ASSERT_EQ(t.Open(b, "three_groups"), 1);
  EXPECT_EQ(TvxGetVersion(t.h), 410);
  EXPECT_EQ(TvxGetNGroups(t.h), 2);
  EXPECT_EQ(Text(TvxGetGroupName(t.h, 0)), u"First");
  EXPECT_EQ(Text(TvxGetGroupName(t.h, 1)), u"Group2");
  EXPECT_EQ(TvxGetGroupName(t.h, 2), nullptr);
  EXPECT_EQ(TvxGetGroupName(t.h, -1), nullptr);
  ASSERT_EQ(TvxLoadGroup(t.h, 1), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), 7);
  // The group number counts from one while the index passed to TvxLoadGroup counts from zero,
  // hence 2 for index 1.
  EXPECT_EQ(t.Impl().RecordReader()->group_number, 2);
  EXPECT_EQ(t.Impl().RecordReader()->data_group, t.Impl().DataGroup4());

  // An index equal to the count changes nothing.
  EXPECT_EQ(TvxLoadGroup(t.h, 2), 0);
  EXPECT_EQ(TvxGetNSamples(t.h), 7);

  // A second file on the same handle: its names only.
  ASSERT_EQ(t.Open(Mdf4({{"", 1, {Data("z")}}}), "one_group"), 1);
  EXPECT_EQ(TvxGetNGroups(t.h), 1);
  EXPECT_EQ(Text(TvxGetGroupName(t.h, 0)), u"Group1");
  // The first file had a name at index 1, so null here shows that its list of names was replaced,
  // not added to.
  EXPECT_EQ(TvxGetGroupName(t.h, 1), nullptr);
  EXPECT_EQ(TvxGetNSamples(t.h), 0);  // no group loaded after an open
}

TEST(TarvexHandle, FilesWithoutUsableGroupsAreRefused) {
  Handle t;
  EXPECT_EQ(t.Open(Mdf4({{"A", 3, {Data("a")}}, {"B", 3, {Data("b")}}}, true), "unsorted"), 0);
  // An unsorted file reports -1 groups, while a file in which no group has records reports 0.
  // Callers that loop up to the count do nothing in both cases.
  EXPECT_EQ(TvxGetNGroups(t.h), -1);
  EXPECT_EQ(TvxGetGroupName(t.h, 0), nullptr);
  EXPECT_EQ(TvxLoadGroup(t.h, 0), 0);
  EXPECT_EQ(t.Open(Mdf4({{"A", 0, {Data("a")}}}), "no_records"), 0);
  EXPECT_EQ(TvxGetNGroups(t.h), 0);
  EXPECT_EQ(t.Open(Mdf4({}), "no_groups"), 0);
  Builder old_version(300);
  EXPECT_EQ(t.Open(old_version, "version_300"), 0);
}

TEST(TarvexHandle, DataGroupChainThatLoopsEnds) {
  Handle t;
  auto b = Mdf4({{"A", 2, {Data("a")}}, {"B", 2, {Data("b")}}});
  const uint64_t dg1 = LinkOf(b, b.hd, 0);
  // Follows header to first group to second group, then points the second group's next link back
  // at the first. The walk must stop at a block it has already seen, so the count is 2.
  b.SetLink(LinkOf(b, dg1, 0), 0, dg1);
  ASSERT_EQ(t.Open(b, "dg_loop"), 1);
  EXPECT_EQ(TvxGetNGroups(t.h), 2);
  EXPECT_EQ(TvxLoadGroup(t.h, 1), 1);
}

TEST(TarvexHandle, Mdf4StartTime) {
  struct Case {
    uint8_t flags;
    int16_t tz, dst;
  };
  // The second case has flag 2 and offsets of 60 minutes each, yet expects the same time as the
  // first: the stored time is already UTC, and the offsets are handed on without being applied.
  for (const Case c : {Case{0, 0, 0}, Case{2, 60, 60}}) {
    Handle t;
    auto b = Mdf4({{"A", 1, {Data("a")}}});
    SetStart(b, 2'500'000'000ULL, c.flags, c.tz, c.dst);
    b.Patch<uint8_t>(b.hd + 24 + 48 + 13, 3);  // timer quality class
    ASSERT_EQ(t.Open(b, "start_time"), 1);
    // 2,500,000,000 ns split into 2 whole seconds and a fraction of 0.5. The nanosecond call
    // returns the number undivided.
    EXPECT_EQ(TvxGetFileTime(t.h), 2);
    EXPECT_EQ(TvxGetTimeFraction(t.h), 0.5);
    EXPECT_EQ(TvxGetNanoTimeUTC(t.h), 2'500'000'000ULL);
    EXPECT_EQ(Tvxget_tz_offset_min(t.h), c.tz);
    EXPECT_EQ(Tvxget_dst_offset_min(t.h), c.dst);
    EXPECT_EQ(Tvxget_time_flags(t.h), c.flags);
    EXPECT_EQ(TvxGetTimerQualityClass(t.h), 3);
  }
}

TEST(TarvexHandle, Mdf4LocalStartTimeUsesTheReadingMachinesZone) {
  // Must be set before the file is opened and read. Being declared first it is also destroyed
  // last, after the handle has ended.
  FixedZone zone;
  Handle t;
  auto b = Mdf4({{"A", 1, {Data("a")}}});
  // 2020-09-13 12:26:40.25 local summer time (UTC+2).
  SetStart(b, 1'600'000'000'250'000'000ULL, 1);
  ASSERT_EQ(t.Open(b, "local_start"), 1);
  // Flag 1 marks the stored time as local, so the two hours of summer time are taken off:
  // 1,600,000,000 - 7,200 = 1,599,992,800, which is 10:26:40 UTC.
  EXPECT_EQ(TvxGetFileTime(t.h), 1'600'000'000 - 7200);
  EXPECT_EQ(TvxGetTimeFraction(t.h), 0.25);
  // Despite its name this call returns the stored number as it is, here local time, without the
  // shift made above.
  EXPECT_EQ(TvxGetNanoTimeUTC(t.h), 1'600'000'000'250'000'000ULL);
}

TEST(TarvexHandle, Mdf3FileAndItsStartTime) {
  FixedZone zone;
  // 24 December 2020, 13:05:09 CET is 12:05:09 UTC.
  const int64_t expected = 1608811509;
  // Both dots and colons are accepted between the parts of the date.
  for (const char* date : {"24.12.2020", "24:12:2020"}) {
    mdf3test::FileDesc desc;
    desc.date = date;
    desc.time = "13:05:09";
    mdf3test::GroupDesc g;
    g.channels = {mdf3test::DoubleTimeChannel("t"), {}};
    g.channels[1].name = "";
    // The time channel is a double in bits 0 to 63, so this channel takes the ninth byte and the
    // record is 9 bytes long.
    g.channels[1].first_bit = 64;
    g.record_size = 9;
    g.records.assign(4, std::vector<uint8_t>(9, 0));
    desc.groups = {g};
    mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
    Handle t;
    ASSERT_EQ(t.Open(file.path), 1) << date;
    EXPECT_EQ(TvxGetVersion(t.h), 330);
    EXPECT_EQ(TvxGetFileTime(t.h), expected) << date;
    EXPECT_EQ(TvxGetTimeFraction(t.h), 0.0);
    // The nanosecond time, group names and time flags give their empty results for an MDF 3 file,
    // even though the start time itself was found.
    EXPECT_EQ(TvxGetNanoTimeUTC(t.h), 0u);
    EXPECT_EQ(TvxGetGroupName(t.h, 0), nullptr);
    EXPECT_EQ(Tvxget_time_flags(t.h), 0);
    EXPECT_EQ(TvxGetNGroups(t.h), 1);
  }
}

TEST(TarvexHandle, Mdf3StartTimeFromTheTimeStampOrNone) {
  FixedZone zone;
  struct Case {
    uint64_t stamp;
    int16_t utc_offset;
    std::string date, time;
    int64_t seconds;
    double fraction;
  };
  // A time stamp other than 0 wins over the date text: 2.5 s less one hour of UTC offset gives 2 -
  // 3600 = -3598 s and a fraction of 0.5. With stamp 0 the text decides, and an empty date, 31
  // February, month 13 or letters give time 0.
  for (const Case& c : {Case{2'500'000'000ULL, 1, "24.12.2020", "13:05:09", 2 - 3600, 0.5},
                        Case{0, 0, "", "13:05:09", 0, 0}, Case{0, 0, "31.02.2020", "13:05:09", 0, 0},
                        Case{0, 0, "24.13.2020", "13:05:09", 0, 0}, Case{0, 0, "xx", "13:05:09", 0, 0}}) {
    mdf3test::FileDesc desc;
    desc.time_stamp = c.stamp;
    desc.utc_offset = c.utc_offset;
    desc.date = c.date;
    desc.time = c.time;
    mdf3test::GroupDesc g;
    g.channels = {mdf3test::DoubleTimeChannel()};
    g.record_size = 8;
    g.records.assign(2, std::vector<uint8_t>(8, 0));
    desc.groups = {g};
    mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
    Handle t;
    // A start time that can't be read is no reason to refuse the file.
    ASSERT_EQ(t.Open(file.path), 1);
    EXPECT_EQ(TvxGetFileTime(t.h), c.seconds) << c.date;
    EXPECT_EQ(TvxGetTimeFraction(t.h), c.fraction) << c.date;
  }
}

TEST(TarvexHandle, Mdf4SignalsAndTheTimeSignal) {
  Handle t;
  Channel speed = Data("speed");
  speed.record.data_type = 2;
  Channel master = Master();
  master.record.data_type = 4;
  auto b = Mdf4({{"A", 10, {master, speed, Data("torque"), Data(""), Data("")}}});
  ASSERT_EQ(t.Open(b, "signals"), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  // Five channels are laid, but the master is not a signal and takes no index, so speed is signal
  // 0.
  EXPECT_EQ(TvxGetNSignals(t.h), 4);
  EXPECT_EQ(TvxGetNSamples(t.h), 10);
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 0)), u"speed");
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 1)), u"torque");
  // An unnamed signal is named after its index, which counts from zero, while unnamed groups are
  // numbered from one.
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 3)), u"Signal3");
  EXPECT_EQ(TvxLoadSignal(t.h, 4), nullptr);
  EXPECT_EQ(TvxLoadSignal(t.h, -1), nullptr);
  Detail detail;
  // A load with a bad index also drops the signal loaded before it, and no time signal has been
  // loaded that could take its place.
  EXPECT_EQ(detail.Read(t.h), 0);  // the failed loads left no signal

  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  EXPECT_EQ(detail.Read(t.h), 1);
  EXPECT_EQ(detail.data_type, 2);
  // Loading the time signal drops the signal: the detail is the time signal's now.
  EXPECT_EQ(Text(TvxLoadTimeSignal(t.h)), u"time");
  EXPECT_EQ(detail.Read(t.h), 1);
  EXPECT_EQ(detail.data_type, 4);
  EXPECT_EQ(t.Impl().Signal4(), nullptr);

  // Loading a group drops both signals.
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  // Without a current signal the detail call must fail, or it would describe a channel of the
  // group loaded before.
  EXPECT_EQ(detail.Read(t.h), 0);
}

TEST(TarvexHandle, UnnamedMasterIsTimeAndAGroupWithoutMasterKeepsItsSignal) {
  Handle t;
  // The master stands second in its chain, so it has to be found by its type and not by its
  // position.
  auto b = Mdf4({{"A", 1, {Data("a"), Master("")}}, {"B", 1, {Data("b")}}});
  ASSERT_EQ(t.Open(b, "masters"), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSignals(t.h), 1);
  EXPECT_EQ(Text(TvxLoadTimeSignal(t.h)), u"Time");
  ASSERT_EQ(TvxLoadGroup(t.h, 1), 1);
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 0)), u"b");
  // Loading a time signal drops the current signal only if there is a master to load. Here there
  // is none, so the call returns null and the signal stays usable.
  EXPECT_EQ(TvxLoadTimeSignal(t.h), nullptr);
  EXPECT_NE(t.Impl().Signal4(), nullptr);
}

TEST(TarvexHandle, ChannelChainThatLoopsEnds) {
  Handle t;
  auto b = Mdf4({{"A", 1, {Data("a"), Data("b")}}});
  // Read from the inside out: header to data group, its link 1 to the channel group, whose link 1
  // is the first channel. The next line closes the chain by pointing the second channel back at
  // this one.
  const uint64_t cn1 = LinkOf(b, LinkOf(b, LinkOf(b, b.hd, 0), 1), 1);
  b.SetLink(LinkOf(b, cn1, 0), 0, cn1);
  ASSERT_EQ(t.Open(b, "cn_loop"), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSignals(t.h), 2);
  EXPECT_EQ(TvxLoadSignal(t.h, 2), nullptr);
  EXPECT_EQ(TvxLoadTimeSignal(t.h), nullptr);
}

TEST(TarvexHandle, SignalDetail) {
  Channel plain = Data("plain");
  plain.record.bit_offset = 3;
  plain.record.byte_offset = 2;
  plain.record.bit_count = 12;
  plain.record.data_type = 3;
  // Bit 1 announces an invalidation bit, bit 3 a value range and bit 4 limits. The limit of 100
  // set below must not show up in the result.
  plain.record.flags = 1u << 1 | 1u << 3 | 1u << 4;  // the value range wins over the limits
  plain.record.invalidation_bit_pos = 5;
  plain.record.value_range_min = -4;
  plain.record.value_range_max = 4;
  plain.record.limit_min = 100;
  Channel limited = Data("limited");
  limited.record.flags = 1u << 4;
  limited.record.limit_min = 20;
  limited.record.limit_max = 60;
  Channel unranged = Data("unranged");
  Builder b;
  // Both channels share one CC block. It goes into the builder before Lay, which only copies the
  // offset into the channels' links.
  limited.conversion = unranged.conversion = LinearCc(b, 10, 0.5);
  Lay(b, {{"A", 1, {plain, limited, unranged}}});
  Handle t;
  ASSERT_EQ(t.Open(b, "detail"), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);

  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  Detail d;
  ASSERT_EQ(d.Read(t.h), 1);
  EXPECT_EQ(d.data_type, 3);
  // Byte offset 2 and bit offset 3 make 2 * 8 + 3 = 19, counted from the start of the record.
  EXPECT_EQ(d.first_bit, 19);
  EXPECT_EQ(d.bit_count, 12);
  EXPECT_EQ(d.no_values, 1);
  EXPECT_EQ(d.invalidation_bit, 5);
  EXPECT_EQ(d.raw_min, -4);
  EXPECT_EQ(d.raw_max, 4);
  // A channel without a conversion reports factor 1 and offset 0, so raw and physical values are
  // equal.
  EXPECT_EQ(d.factor, 1);
  EXPECT_EQ(d.offset, 0);

  ASSERT_NE(TvxLoadSignal(t.h, 1), nullptr);
  // Back to the -9 values, so that nothing left from the previous signal can pass for a fresh
  // result.
  d = Detail{};
  ASSERT_EQ(d.Read(t.h), 1);
  EXPECT_EQ(d.no_values, 0);
  // Without flag bit 1 there is no invalidation bit, and -1 says so, because 0 is a valid
  // position.
  EXPECT_EQ(d.invalidation_bit, -1);
  EXPECT_EQ(d.offset, 10);
  EXPECT_EQ(d.factor, 0.5);
  EXPECT_EQ(d.raw_min, 20);   // (20 - 10) / 0.5
  EXPECT_EQ(d.raw_max, 100);  // (60 - 10) / 0.5

  ASSERT_NE(TvxLoadSignal(t.h, 2), nullptr);
  d = Detail{};
  ASSERT_EQ(d.Read(t.h), 1);
  EXPECT_EQ(d.raw_min, -9);  // no range: left as the caller had it
  EXPECT_EQ(d.raw_max, -9);
  EXPECT_EQ(d.factor, 0.5);

  int i = 0;
  double x = 0;
  // One null output pointer, here the raw maximum, makes the whole call fail although a signal is
  // loaded.
  EXPECT_EQ(TvxGetSignalDetail(t.h, &i, &i, &i, &x, &x, &x, nullptr, &i, &i), 0);
}

// Gives the order in which the axis looks for its range: the channel's value range if flagged,
// then the conversion's physical range if flagged, then a range computed from the number of
// samples.
TEST(TarvexHandle, VirtualTimeAxis) {
  struct Case {
    uint32_t cn_flags;
    uint16_t cc_flags;
    bool conversion;
    double minimum, maximum, factor, offset;
  };
  // In the first case the range starts at 10 and ends at 10 + 100 * 0.5 = 60, while the last
  // sample, index 99, lies at 59.5. Its conversion also carries the range -1 to 1, which is
  // ignored because the flag is not set.
  const Case cases[] = {
      {0, 0, true, 10, 60, 0.5, 10},            // one raster step after the last of 100 samples
      {0, 1u << 1, true, -1, 1, 0.5, 10},       // the conversion's physical range
      {1u << 3, 1u << 1, true, 3, 7, 0.5, 10},  // the channel's value range comes first
      {0, 0, false, 0, 0, 1, 0},                // no conversion: the sample index
  };
  for (const Case& c : cases) {
    Builder b;
    Channel master = Master("");
    // Type 3 is a virtual master: its values come from the sample index through the conversion and
    // are not read from records.
    master.type = 3;
    master.record.flags = c.cn_flags;
    master.record.value_range_min = 3;
    master.record.value_range_max = 7;
    if (c.conversion) master.conversion = LinearCc(b, 10, 0.5, c.cc_flags, -1, 1);
    Lay(b, {{"A", 100, {master, Data("x")}}});
    Handle t;
    ASSERT_EQ(t.Open(b, "virtual_master"), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    EXPECT_EQ(TvxGetNSignals(t.h), 1);
    ASSERT_EQ(Text(TvxLoadTimeSignal(t.h)), u"Time");
    tarvex::VirtualTimeAxis axis;
    t.Impl().GetVirtualTimeAxis(*t.Impl().TimeSignal4(), axis);
    EXPECT_EQ(axis.minimum, c.minimum);
    EXPECT_EQ(axis.maximum, c.maximum);
    EXPECT_EQ(axis.factor, c.factor);
    EXPECT_EQ(axis.offset, c.offset);
  }
}

TEST(TarvexHandle, Mdf3GroupsAndSignals) {
  mdf3test::FileDesc desc;
  mdf3test::GroupDesc empty;  // a data group without records is not counted
  empty.channels = {mdf3test::DoubleTimeChannel()};
  empty.record_size = 8;
  mdf3test::GroupDesc g;
  g.channels.resize(4);
  g.channels[0].name = "level";
  g.channels[0].first_bit = 64;
  // The time channel is second in the chain and unnamed, so the signal indices have to skip it and
  // its name falls back to Time.
  g.channels[1] = mdf3test::DoubleTimeChannel("");
  g.channels[2].first_bit = 72;  // unnamed
  g.channels[3].name = "outside";
  g.channels[3].first_bit = 200;  // beyond the 10-byte record
  g.record_size = 10;
  g.records.assign(6, std::vector<uint8_t>(10, 0));
  desc.groups = {empty, g};
  mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
  Handle t;
  ASSERT_EQ(t.Open(file.path), 1);
  EXPECT_EQ(TvxGetNGroups(t.h), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), 0);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), 6);
  // The channel whose bits lie outside the record is left out and named.
  EXPECT_EQ(TvxGetNSignals(t.h), 2);
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 0)), u"level");
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 1)), u"Signal1");
  EXPECT_EQ(TvxLoadSignal(t.h, 2), nullptr);
  EXPECT_EQ(Text(TvxGetOpenWarning(t.h)),
            u"damaged file: channel \"outside\" of group 1, which is left out, could not be read: its bits 200 to 207 "
            u"reach past the 10 bytes of a record");
  EXPECT_EQ(Text(TvxLoadTimeSignal(t.h)), u"Time");
  Detail d;
  EXPECT_EQ(d.Read(t.h), 0);  // MDF 4 only
  EXPECT_EQ(TvxLoadGroup(t.h, 1), 0);
}

TEST(TarvexHandle, Mdf3EmptyChannelGroupBeforeOneWithRecordsIsSkipped) {
  mdf3test::FileDesc desc;
  mdf3test::GroupDesc g;
  g.channels = {mdf3test::DoubleTimeChannel(), {}};
  g.channels[1].name = "second";
  g.channels[1].first_bit = 64;
  g.record_size = 9;
  g.records.assign(6, std::vector<uint8_t>(9, 0));
  g.second_channel_group = true;
  desc.groups = {g};
  auto bytes = mdf3test::WriteMdf3(desc);
  // Reads a little-endian 32-bit link or count from the file's bytes, whatever the byte order of
  // the machine. put32 is its counterpart.
  auto le32 = [&bytes](uint32_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  auto put32 = [&bytes](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The first channel group loses its records; the second gets them and the channels.
  const uint32_t dg = le32(64 + 4), cg1 = le32(dg + 8), cg2 = le32(cg1 + 4);
  // Both channel groups now lead to the same channel chain. The reader must choose by record
  // count: had it stopped at the first channel group, the data group would look empty.
  put32(cg2 + 8, le32(cg1 + 8));
  // The low byte of the 16-bit channel count. The 32-bit record count follows at offset 22.
  bytes[cg2 + 18] = 2;
  put32(cg2 + 22, 6);
  put32(cg1 + 22, 0);
  mdf3test::TempMdf3File file(bytes);
  Handle t;
  ASSERT_EQ(t.Open(file.path), 1);
  EXPECT_EQ(TvxGetNGroups(t.h), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), 6);
  EXPECT_EQ(TvxGetNSignals(t.h), 1);
  EXPECT_EQ(Text(TvxLoadSignal(t.h, 0)), u"second");
}

// Each call that returns a text writes it into one buffer of the handle, so a caller has to copy a
// text before asking for the next.
TEST(TarvexHandle, TextsShareTheHandlesBuffer) {
  Handle t;
  ASSERT_EQ(t.Open(Mdf4({{"A", 1, {Data("speed")}}}), "texts"), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  const char16_t* name = TvxLoadSignal(t.h, 0);
  ASSERT_EQ(Text(name), u"speed");
  const char16_t* comment = TvxGetComment(t.h, 0, 0);
  EXPECT_EQ(comment, name);
  // The comment is empty, and reading it has therefore emptied the name as well.
  EXPECT_EQ(name[0], 0);

  // Names are cut to 255 characters.
  ASSERT_EQ(t.Open(Mdf4({{std::string(300, 'n'), 1, {Data("x")}}}), "long_name"), 1);
  // 255 characters and the terminating zero fill 256 places, the size of the text buffers used in
  // these tests.
  EXPECT_EQ(Text(TvxGetGroupName(t.h, 0)), std::u16string(255, u'n'));
}

TEST(TarvexBlockText, Utf8ToUtf16) {
  struct Case {
    const char* utf8;
    std::u16string expected;
  };
  // Each line feed becomes a carriage return and line feed, even after an existing carriage
  // return. A sequence that is broken or does not fit one 16-bit unit becomes a single space, so
  // the four-byte character gives one space and not four.
  const Case cases[] = {
      {"a\nb", u"a\r\nb"},
      {"a\r\nb", u"a\r\r\nb"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"x\xF0\x9F\x98\x80y", u"x y"},  // beyond 16 bits
      {"\x80z", u" z"},                // continuation without a lead byte
      {"\xC3z!", u" !"},               // the breaking byte goes with the sequence
      {"ok\xE2\x82", u"ok "},          // unfinished at the end
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(tarvex::DecodeBlockText(c.utf8), c.expected) << c.utf8;
  EXPECT_EQ(tarvex::BlockText(nullptr), u"");
}

namespace {

// Reads the current signal over [0, last] into an array of last + 1 values (the most a read
// may write) and checks the count: never more than the array holds, and for stored values
// never more than the group's records or the file's bytes (a record takes at least one).
void CheckRead(TvxHandle h, int time_flag, int64_t samples, int64_t size, bool stored) {
  // The cap of 65,536 keeps a damaged record count from asking for a huge array. For smaller
  // counts, last equals the count and so lies one past the final sample, which makes the read deal
  // with an end beyond the data.
  const int last = static_cast<int>(std::clamp<int64_t>(samples, 0, 1 << 16));
  std::vector<double> values(static_cast<size_t>(last) + 1);
  const int64_t n = TvxGetData(h, time_flag, 0, last, values.data());
  EXPECT_GE(n, 0);
  EXPECT_LE(n, last + 1);
  if (stored) {
    EXPECT_LE(n, samples);
    EXPECT_LE(n, size);
  }
}

// Every step a caller may take, on whatever the damaged file still offers. A file the reader
// refuses leaves the handle as empty as a new one; a file it opens gives counts its bytes can
// hold: every group and every signal is a block of its own at its own offset.
void WalkEverything(const std::vector<uint8_t>& bytes) {
  mdf3test::TempMdf3File file(bytes);
  Handle t;
  const int64_t size = static_cast<int64_t>(bytes.size());
  // Even after a refusal the calls go on, since a caller may ignore the result of the open.
  if (!t.Open(file.path)) {
    EXPECT_EQ(TvxGetNGroups(t.h), 0);
    EXPECT_EQ(TvxLoadGroup(t.h, 0), 0);
    EXPECT_EQ(TvxGetNSignals(t.h), 0);
    EXPECT_EQ(TvxGetNSamples(t.h), 0);
    EXPECT_EQ(TvxLoadTimeSignal(t.h), nullptr);
    return;
  }
  const int groups = TvxGetNGroups(t.h);
  EXPECT_GE(groups, 1) << "a file without a usable group is refused";
  EXPECT_LE(groups, size);
  for (int g = 0; g < groups; ++g) {
    TvxGetGroupName(t.h, g);
    // Counting a group does not promise that it loads, so a damaged one is skipped and the walk
    // goes on with the next.
    if (!TvxLoadGroup(t.h, g)) continue;
    const int signals = TvxGetNSignals(t.h);
    const int64_t samples = TvxGetNSamples(t.h);
    EXPECT_GE(signals, 0);
    EXPECT_LE(signals, size);
    EXPECT_GE(samples, 0);
    if (TvxLoadTimeSignal(t.h)) {
      char16_t unit[256];
      int monotony = 0, is_virtual = 0;
      double minimum = 0, maximum = 0, raster = 0;
      TvxGetTimeSignal(t.h, unit, &monotony, &minimum, &maximum, &raster, &is_virtual);
      // A virtual time axis is computed from its raster, not stored.
      CheckRead(t.h, 1, samples, size, is_virtual == 0);
    }
    Detail d;
    d.Read(t.h);
    // Runs one index past the last signal on purpose, to include the load that should fail.
    for (int s = 0; s <= signals; ++s) {
      if (!TvxLoadSignal(t.h, s)) continue;
      d.Read(t.h);
      CheckRead(t.h, 0, samples, size, true);
    }
  }
}

}  // namespace

TEST(TarvexHandle, DamagedFilesAreSurvived) {
  Builder b;
  Channel master = Master();
  // A virtual master with a conversion, a signal with limits and the same conversion, and unnamed
  // blocks bring many branches of the reader into play. Two groups give the damage a data group
  // chain to hit as well.
  master.type = 3;
  master.conversion = LinearCc(b, 1, 2);
  Channel limited = Data("limited");
  limited.record.flags = 1u << 4;
  limited.conversion = master.conversion;
  Lay(b, {{"A", 4, {master, limited, Data("")}}, {"", 2, {Data("b")}}});
  // The callback gets each damaged copy as plain bytes and opens it on a new handle, so no state
  // passes from one copy to the next.
  mdf3test::ForEachDamagedFile(b.bytes, 8, 150, 7, WalkEverything);

  mdf3test::FileDesc desc;
  mdf3test::GroupDesc g;
  g.channels = {mdf3test::DoubleTimeChannel(), {}};
  g.channels[1].name = "x";
  g.channels[1].first_bit = 64;
  g.record_size = 9;
  g.records.assign(3, std::vector<uint8_t>(9, 1));
  // The same group twice, so that the MDF 3 file also has a chain of data groups that can break.
  desc.groups = {g, g};
  mdf3test::ForEachDamagedFile(mdf3test::WriteMdf3(desc), 8, 150, 11, WalkEverything);
}
