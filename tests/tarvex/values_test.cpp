// Records, raw values, conversions and the value functions through the exported functions,
// on MDF 4 files laid out block by block and MDF 3 files from the test writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "mdf3_test_writer.h"
#include "mdf4/blocks.h"
#include "mdf4_builder.h"
#include "mdf4_group_builder.h"
#include "tarvex.h"
#include "tarvex_impl.h"
#include "tests/support/build_paths.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cc;
using mdf4test::Cn;
using mdf4test::Group;
using mdf4test::Handle;
using mdf4test::Put;
using mdf4test::RecordBytes;

// Stands for "no value" in the results: an infinity in the data, a NaN time stamp and an index
// outside the cache all give it. It is a finite number, so EXPECT_EQ can compare it, which a NaN
// would not allow.
constexpr double kNoValue = 1e308;

// Byte i holds i, wrapping at 256, so the 80 bytes used below all differ and a copied slice shows
// the offset it came from.
Bytes Counting(size_t count) {
  Bytes out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}

TEST(TarvexRecords, RecordSizeAndRangesOfRecords) {
  Builder b;
  const Bytes data = Counting(8 * 10);
  // The 1, 6 and 1 add up to the 8 bytes of a whole record, one of them for invalidation bits, so
  // ten records need 80 bytes.
  Group(b, 1, 6, 1, 10, {{2, 0, 0, 0, 8}, {0, 0, 1, 0, 8}}, b.Dt(data));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("records").string()), 1);
  EXPECT_EQ(TvxGetRecordSize(t.h), -1);  // no group yet
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetRecordSize(t.h), 8);
  EXPECT_EQ(TvxGetInvalidBytes(t.h), 1);
  uint8_t out[16] = {};
  // Both ends count: records 2 and 3 are bytes 16 to 31 and fill the buffer exactly.
  ASSERT_EQ(TvxGetRecord(t.h, 2, 3, out), 1);
  EXPECT_EQ(Bytes(out, out + 16), Bytes(data.begin() + 16, data.begin() + 32));
  EXPECT_EQ(TvxGetRecord(t.h, 3, 2, out), 0);   // reversed
  // Ten records have the indices 0 to 9. One index too far refuses the whole call, though record 9
  // exists.
  EXPECT_EQ(TvxGetRecord(t.h, 9, 10, out), 0);  // past the data
  EXPECT_EQ(TvxGetRecord(t.h, -1, 0, out), 0);
}

TEST(TarvexRecords, RawValueExtraction) {
  // The members after the bytes stand in the order of ExtractRawValue's arguments; count is the
  // number of bytes the bit field touches.
  struct Case {
    Bytes bytes;
    unsigned shift, bits, count;
    bool integer, is_signed, big, floating;
    double expected;
  };
  Bytes f32(4), f64(8);
  const float one_and_half = 1.5f;
  std::memcpy(f32.data(), &one_and_half, 4);
  const double pi = 3.25;
  std::memcpy(f64.data(), &pi, 8);
  // The copies above are in the byte order of the host, which the cases take to be little endian;
  // reversed, they serve as the big-endian input.
  Bytes f32_big(f32.rbegin(), f32.rend());
  // Shift and sign work together in the second case: 0x8000 >> 4 is 0x800, the top bit of a 12-bit
  // field, so it reads 2048 - 4096 = -2048 signed and 2048 unsigned. Across three bytes, 0x0FFFF0
  // >> 4 gives 0xFFFF. The last case is the smallest half-precision number, 2^-24, which has no
  // implicit leading one.
  const std::vector<Case> cases = {
      {{0xFF, 0xFE}, 0, 16, 2, true, true, true, false, -2},
      {{0x00, 0x80}, 4, 12, 2, true, true, false, false, -2048},
      {{0x00, 0x80}, 4, 12, 2, true, false, false, false, 2048},
      {{0, 0, 0, 0, 0, 0, 0, 0x80}, 0, 64, 8, true, false, false, false, 9.223372036854775808e18},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 64, 8, true, true, false, false, -1},
      {{0x34, 0x12}, 0, 16, 2, true, false, true, false, 0x3412},
      {{0xF0, 0xFF, 0x0F}, 4, 16, 3, true, false, false, false, 0xFFFF},  // a field across three bytes
      {f32, 0, 32, 4, false, false, false, true, 1.5},
      {f32_big, 0, 32, 4, false, false, true, true, 1.5},
      {f64, 0, 64, 8, false, false, false, true, 3.25},
      {{0x00, 0x3C}, 0, 16, 2, false, false, false, true, 1.0},  // half precision
      {{0xC0, 0x00}, 0, 16, 2, false, false, true, true, -2.0},  // half, big endian
      {{0x01, 0x00}, 0, 16, 2, false, false, false, true, std::ldexp(1.0, -24)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(
        tarvex::ExtractRawValue(c.bytes.data(), c.shift, c.bits, c.count, c.integer, c.is_signed, c.big, c.floating),
        c.expected)
        << "case " << i;
  }
}

TEST(TarvexRecords, DecodingMarksInvalidValues) {
  tarvex::M4DGBlock dg(0);
  tarvex::M4CGBlock cg;
  // Six data bytes and two invalidation bytes make up the 8-byte record below; the reader is put
  // together by hand, without a file.
  cg.data_bytes = 6;
  cg.invalidation_bytes = 2;
  tarvex::GroupRecordReader reader;
  reader.data_group = &dg;
  tarvex::M4CNBlock cn;
  cn.data_type = 4;
  cn.bit_count = 32;
  uint8_t record[8] = {};
  const float inf = std::numeric_limits<float>::infinity();
  std::memcpy(record, &inf, 4);
  double v = 0;
  // A result of 1 marks the sample as invalid, 0 as valid. An infinity is invalid and is also
  // replaced by the no-value number.
  EXPECT_EQ(reader.DecodeValue(cg, cn, record, v), 1);
  EXPECT_EQ(v, kNoValue);

  cn.data_type = 6;  // a string: no value
  v = 7;
  EXPECT_EQ(reader.DecodeValue(cg, cn, record, v), 1);
  EXPECT_EQ(v, 7);

  cn.data_type = 0;
  cn.bit_count = 8;
  cn.byte_offset = 4;
  cn.flags = 2;
  // The position counts from the first invalidation byte, which follows the 6 data bytes: 6 + 9 /
  // 8 = byte 7, and 9 % 8 = bit 1, hence the 0x02 below.
  cn.invalidation_bit_pos = 9;  // record byte 7, bit 1
  record[4] = 42;
  record[7] = 0x02;
  EXPECT_EQ(reader.DecodeValue(cg, cn, record, v), 1);
  EXPECT_EQ(v, 42);  // the value of an invalid sample is still delivered
  // Every bit except bit 1 is set, so a test of the wrong bit in this byte would report the sample
  // as invalid.
  record[7] = 0xFD;
  EXPECT_EQ(reader.DecodeValue(cg, cn, record, v), 0);

  // Sixteen bits from byte 7 would need byte 8, but the record ends with byte 7. The invalidation
  // bit is still clear from the step before, so the 1 can only come from the range check, and v
  // keeps its 5.
  cn.byte_offset = 7;  // reaches past the record
  cn.bit_count = 16;
  v = 5;
  EXPECT_EQ(reader.DecodeValue(cg, cn, record, v), 1);
  EXPECT_EQ(v, 5);
}

// Channel 0 is the raw byte without conversion, the others convert it; float32 at bytes 4-7.
TEST(TarvexConversion, TypesAndTableLookups) {
  // The raws cover a midpoint (15), values beside it, the keys 10 and 20 themselves, and values
  // below and above the tables. All of them fit the int8 in which they are stored.
  const std::vector<double> raws = {15, 14, 16, -5, 25, 10, 20, 4, 3, -1};
  // One conversion with its parameters p and the result for each raw, in the order of raws;
  // float_raw reads the float32 copy in place of the byte.
  struct Expect {
    uint8_t type;
    std::vector<double> p;
    bool float_raw;
    std::vector<double> values;  // for each raw
    size_t references = 0;       // null ones: the default of a text table
  };
  // Pairs of key and value. Type 4 interpolates, so 14 gives 200 + 0.4 * 100 = 240; type 5 takes
  // the nearest key, and the midpoint 15 goes to the upper one, 300. Outside the keys both give
  // the value at the end.
  const std::vector<double> table = {0, 100, 10, 200, 20, 300};
  // Triples of low, high and value, then the default 9. The upper end is outside for the integer
  // raw (10 gives 2, 20 gives 9) and inside for the float raw (10 gives 1, 20 gives 2).
  const std::vector<double> ranges = {0, 10, 1, 10, 20, 2, 9};
  const std::vector<Expect> expects = {
      {1, {10, 0.5}, false, {17.5, 17, 18, 7.5, 22.5, 15, 20, 12, 11.5, 9.5}},
      {2, {0, 1, 0, 0, 0, 1}, false, {15, 14, 16, -5, 25, 10, 20, 4, 3, -1}},
      {5, table, false, {300, 200, 300, 100, 300, 200, 300, 100, 100, 100}},
      {4, table, false, {250, 240, 260, 100, 300, 200, 300, 140, 130, 100}},
      {6, ranges, false, {2, 2, 2, 9, 9, 2, 9, 1, 1, 9}},
      {6, ranges, true, {2, 2, 2, 9, 9, 1, 2, 1, 1, 9}},
      {6, {-HUGE_VAL, 10, 1, 10, 20, 2, 9}, false, {2, 2, 2, 1, 9, 2, 9, 1, 1, 1}},
      {7, {}, false, raws, 1},
  };
  for (const Expect& e : expects) {
    Builder b;
    Bytes data;
    for (double raw : raws) {
      // Each record is 8 bytes: the int8, three bytes of padding, then the same number as a float
      // at byte 4.
      Put<int8_t>(data, static_cast<int8_t>(raw));
      Put<uint8_t>(data, 0);
      Put<uint16_t>(data, 0);
      Put<float>(data, static_cast<float>(raw));
    }
    const uint64_t cc = Cc(b, e.type, e.p, std::vector<uint64_t>(e.references, 0));
    Cn channel{0, 2, 0, 0, 8, 0, 0, cc};
    if (e.float_raw) channel = {0, 4, 4, 0, 32, 0, 0, cc};
    Group(b, 0, 8, 0, raws.size(), {channel}, b.Dt(data));
    Handle t;
    ASSERT_EQ(t.Open(b.Save("conversion").string()), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
    std::vector<double> got(raws.size());
    ASSERT_EQ(TvxGetDataEx(t.h, 0, 0, static_cast<int>(raws.size()) - 1, got.data()), int64_t(raws.size()));
    for (size_t i = 0; i < raws.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], e.values[i]) << "type " << int(e.type) << " raw " << raws[i];
  }
}

// 100 records: a master channel (float64, time k * 0.01) and a uint16 signal k * 3.
std::string HundredRecords(const std::string& name, uint64_t cycles = 100, size_t records = 100) {
  Builder b;
  Bytes data;
  for (size_t k = 0; k < records; ++k) {
    Put<double>(data, static_cast<double>(k) * 0.01);
    Put<uint16_t>(data, static_cast<uint16_t>(k * 3));
  }
  // The header announces `cycles` while the data holds `records`; letting them differ makes a file
  // whose data ends early.
  Group(b, 0, 10, 0, cycles, {{2, 4, 0, 0, 64}, {0, 0, 8, 0, 16}}, b.Dt(data));
  return b.Save(name).string();
}

TEST(TarvexValues, IndexRangesOfTheValueFunctions) {
  Handle t;
  ASSERT_EQ(t.Open(HundredRecords("hundred")), 1);
  // One element more than there are samples, all -1, so an element that was not written can be
  // told from a sample.
  std::vector<double> v(101, -1);
  EXPECT_EQ(TvxGetData(t.h, 0, 0, 99, v.data()), 0);  // nothing loaded
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  // The end index is left out: 0 to 99 gives 99 values and v[99] keeps its -1. TvxGetDataEx below
  // includes it and gives 100.
  EXPECT_EQ(TvxGetData(t.h, 0, 0, 99, v.data()), 99);
  EXPECT_EQ(v[98], 98 * 3);
  EXPECT_EQ(v[99], -1);
  EXPECT_EQ(TvxGetDataEx(t.h, 0, 0, 99, v.data()), 100);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(v[k], k * 3);
  // Equal ends still give one value here, and two from TvxGetDataEx (samples 5 and 6), so its
  // caller needs room for both.
  EXPECT_EQ(TvxGetData(t.h, 0, 5, 5, v.data()), 1);
  EXPECT_EQ(v[0], 15);
  EXPECT_EQ(TvxGetDataEx(t.h, 0, 5, 5, v.data()), 2);
  EXPECT_EQ(v[1], 18);
  EXPECT_EQ(TvxGetData(t.h, 0, 6, 5, v.data()), 0);  // reversed ranges are refused
  EXPECT_EQ(TvxGetDataEx(t.h, 0, 6, 5, v.data()), 0);
  EXPECT_EQ(TvxCacheData(t.h, 0, 6, 5), 0);
  // Signal 1 is the time channel and 0 the loaded signal, in the cache functions too.
  EXPECT_EQ(TvxGetDataEx(t.h, 1, 0, 99, v.data()), 100);
  EXPECT_DOUBLE_EQ(v[99], 0.99);

  // The end is left out here as well, so samples 10 to 19 are cached. They are looked up by sample
  // index, not by position in the cache: index 19 gives 19 * 3 = 57.
  EXPECT_EQ(TvxCacheData(t.h, 0, 10, 20), 10);
  EXPECT_EQ(TvxGetCachedValue(t.h, 0, 10), 30);
  EXPECT_EQ(TvxGetCachedValue(t.h, 0, 19), 57);
  EXPECT_EQ(TvxGetCachedValue(t.h, 0, 20), kNoValue);
  EXPECT_EQ(TvxGetCachedValue(t.h, 0, 9), kNoValue);
  EXPECT_EQ(TvxGetCachedValue(t.h, 1, 10), kNoValue);  // the time cache is apart

  EXPECT_DOUBLE_EQ(TvxGetFirstTimestamp(t.h), 0);
  EXPECT_DOUBLE_EQ(TvxGetLastTimestamp(t.h), 0.99);
  // 0.505 lies between sample 50 (0.50) and 51 (0.51), and the later one is returned. The last
  // argument is where the search begins, so time 0.0 from index 7 gives 7.
  EXPECT_EQ(TvxTimeToIndex(t.h, 0.505, 0), 51);
  EXPECT_EQ(TvxTimeToIndex(t.h, 0.0, 7), 7);
  EXPECT_EQ(TvxTimeToIndex(t.h, 5.0, 0), -1);  // beyond the end

  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  EXPECT_EQ(TvxGetCachedValue(t.h, 0, 10), kNoValue);  // emptied by loading
}

TEST(TarvexValues, ShortDataEndsTheCount) {
  Handle t;
  // The header promises 100 cycles but only 40 records follow; the counts must come from the data.
  ASSERT_EQ(t.Open(HundredRecords("short", 100, 40)), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  EXPECT_EQ(TvxGetNSamples(t.h), 40);
  ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
  std::vector<double> v(100);
  EXPECT_EQ(TvxGetData(t.h, 0, 0, 99, v.data()), 40);
  // Samples 30 to 39 exist and land at the start of the buffer, so v[9] is record 39.
  EXPECT_EQ(TvxGetDataEx(t.h, 0, 30, 99, v.data()), 10);
  EXPECT_EQ(v[9], 39 * 3);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  EXPECT_DOUBLE_EQ(TvxGetLastTimestamp(t.h), 0.39);  // of the last record there
}

TEST(TarvexValues, VirtualTimeChannel) {
  Builder b;
  // Time is 0 + 0.01 * index. The channel has no bits in the record, so the index is the only
  // input.
  const uint64_t cc = Cc(b, 1, {0, 0.01});
  Group(b, 0, 2, 0, 100, {{3, 0, 0, 0, 0, 0, 0, cc}, {0, 0, 0, 0, 16}}, b.Dt(Bytes(200, 0)));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("virtual").string()), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  std::vector<double> v(10);
  // For the virtual channel the end index counts: 0 to 9 gives 10 values, and caching 5 to 7 below
  // gives 3.
  ASSERT_EQ(TvxGetData(t.h, 1, 0, 9, v.data()), 10);
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(v[k], k * 0.01);
  EXPECT_EQ(TvxTimeToIndex(t.h, 0.026, 0), 3);
  EXPECT_DOUBLE_EQ(TvxGetFirstTimestamp(t.h), 0);
  EXPECT_DOUBLE_EQ(TvxGetLastTimestamp(t.h), 0.99);  // the time of the last sample
  EXPECT_EQ(TvxCacheData(t.h, 1, 5, 7), 3);
  EXPECT_DOUBLE_EQ(TvxGetCachedValue(t.h, 1, 7), 0.07);
}

TEST(TarvexValues, NaNTimeStamp) {
  Builder b;
  Bytes data;
  Put<double>(data, std::nan(""));
  Put<double>(data, 1.0);
  Group(b, 0, 8, 0, 2, {{2, 4, 0, 0, 64}, {0, 0, 0, 0, 8}}, b.Dt(data));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("nan_time").string()), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  // Only the time stamp that is NaN is replaced; the last one is still delivered as stored.
  EXPECT_EQ(TvxGetFirstTimestamp(t.h), kNoValue);
  EXPECT_EQ(TvxGetLastTimestamp(t.h), 1.0);
}

// The layout fixtures get a channel group of whole records and read back the stream.
TEST(TarvexValues, LayoutFixturesReadBack) {
  // Name of the fixture and the data bytes per record given to the new channel group, without the
  // record id.
  const std::vector<std::pair<std::string, uint32_t>> fixtures = {
      {"dt", 10},         {"dl_dt", 7},         {"dl_equal", 12},
      {"dz_deflate", 10}, {"dz_transpose", 12}, {"dl_mixed_chain", 8},
      {"hl_dz", 16},      {"dl_equal_dz", 16},  {"ld_dv_di", 10}};
  for (const auto& [name, size] : fixtures) {
    const std::string folder = std::string(TARVEX_TEST_DATA) + "/mdf4/";
    std::ifstream in(folder + name + ".mf4", std::ios::binary), expected(folder + name + ".stream", std::ios::binary);
    Builder b;
    b.bytes.assign(std::istreambuf_iterator<char>(in), {});
    const Bytes stream{std::istreambuf_iterator<char>(expected), {}};
    uint64_t dg = 0;
    // A block's links begin after its 24-byte header, and the first link of the header block is
    // the first data group.
    std::memcpy(&dg, b.bytes.data() + b.hd + 24, 8);
    ASSERT_NE(dg, 0u) << name;
    const uint64_t records = stream.size() / size;
    tarvex::m4CNRecord cn{};
    cn.data_type = 0;
    cn.bit_count = 32;
    const uint64_t cn_offset = b.Block("CN", {0, 0, 0, 0, 0, 0, 0, 0}, RecordBytes(cn));
    tarvex::m4CGRecord cg{};
    cg.cycle_count = records;
    cg.data_bytes = size;
    // The data group's channel group link is turned to a new group with one 32-bit integer channel
    // at byte 0, while its data blocks stay as they are.
    b.SetLink(dg, 1, b.Block("CG", {0, cn_offset, 0, 0, 0, 0}, RecordBytes(cg)));
    uint8_t id_size = 0;
    // The data group's own fields follow the 24-byte header and four 8-byte links; the first of
    // them is the size of the record id.
    std::memcpy(&id_size, b.bytes.data() + dg + 24 + 32, 1);
    Handle t;
    ASSERT_EQ(t.Open(b.Save("fixture_" + name).string()), 1) << name;
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << name;
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr) << name;
    const uint32_t record_size = size + id_size;
    std::vector<double> ex(records + 1), plain(records + 1);
    // The record count in the header was taken without the id. With an id fewer whole records fit
    // into the stream, so the smaller of the two numbers is expected.
    const auto n = static_cast<int>(stream.size() / record_size);
    ASSERT_EQ(TvxGetDataEx(t.h, 0, 0, n - 1, ex.data()), std::min<int64_t>(n, records)) << name;
    ASSERT_EQ(TvxGetData(t.h, 0, 0, n, plain.data()), std::min<int64_t>(n, records)) << name;
    for (int k = 0; k < std::min<int>(n, records); ++k) {
      uint32_t raw = 0;
      // The value follows the record id, which is part of the stream but not of the channel's
      // offset.
      std::memcpy(&raw, stream.data() + k * record_size + id_size, 4);
      ASSERT_EQ(ex[k], raw) << name << " record " << k;
      ASSERT_EQ(plain[k], raw) << name << " record " << k;
    }
    Bytes all(static_cast<size_t>(n) * record_size);
    ASSERT_EQ(TvxGetRecord(t.h, 0, n - 1, all.data()), 1) << name;
    EXPECT_EQ(all, Bytes(stream.begin(), stream.begin() + all.size())) << name;
  }
}

// Holds the same samples as HundredRecords, a double time and a uint16 of k * 3 at bit 64, so that
// both formats can be held to the same numbers.
mdf3test::FileDesc Mdf3Hundred() {
  mdf3test::FileDesc desc;
  mdf3test::GroupDesc g;
  g.channels.push_back(mdf3test::DoubleTimeChannel());
  mdf3test::ChannelDesc signal;
  signal.name = "sig";
  signal.data_type = 0;
  signal.first_bit = 64;
  signal.bits = 16;
  g.channels.push_back(signal);
  g.record_size = 10;
  for (int k = 0; k < 100; ++k) {
    std::vector<uint8_t> r(10, 0);
    const double t = k * 0.01;
    std::memcpy(r.data(), &t, 8);
    const uint16_t s = static_cast<uint16_t>(k * 3);
    std::memcpy(r.data() + 8, &s, 2);
    g.records.push_back(r);
  }
  desc.groups.push_back(g);
  return desc;
}

TEST(TarvexValuesMdf3, IndexRangesAndTimeSearch) {
  // The number of ids stored with each record changes the record's length in the file, but must
  // not change any result.
  for (uint16_t ids : {0, 1, 2}) {
    mdf3test::FileDesc desc = Mdf3Hundred();
    desc.groups[0].record_ids = ids;
    mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
    Handle t;
    ASSERT_EQ(t.Open(file.path), 1);
    EXPECT_EQ(TvxCacheData(t.h, 0, 0, 5), -1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
    EXPECT_EQ(TvxGetRecordSize(t.h), -1);
    std::vector<double> v(101, -1);
    EXPECT_EQ(TvxGetData(t.h, 0, 0, 99, v.data()), 99);
    // In MDF 3 files this function leaves out the end index too: 99 values where the MDF 4 file
    // gives 100.
    EXPECT_EQ(TvxGetDataEx(t.h, 0, 0, 99, v.data()), 99);
    for (int k = 0; k < 99; ++k) ASSERT_EQ(v[k], k * 3) << "ids " << ids;
    EXPECT_EQ(TvxGetData(t.h, 1, 0, 99, v.data()), 99);
    EXPECT_DOUBLE_EQ(v[42], 0.42);
    EXPECT_EQ(TvxGetData(t.h, 0, 5, 4, v.data()), 0);

    // Here the end counts, so 10 to 20 caches 11 samples where MDF 4 caches 10. A range past the
    // data is cut: 95 to 120 leaves the samples 95 to 99.
    EXPECT_EQ(TvxCacheData(t.h, 0, 10, 20), 11);
    EXPECT_EQ(TvxGetCachedValue(t.h, 0, 20), 60);
    EXPECT_EQ(TvxGetCachedValue(t.h, 0, 21), kNoValue);
    EXPECT_EQ(TvxCacheData(t.h, 0, 95, 120), 5);

    EXPECT_DOUBLE_EQ(TvxGetFirstTimestamp(t.h), 0);
    EXPECT_DOUBLE_EQ(TvxGetLastTimestamp(t.h), 0.99);
    EXPECT_EQ(TvxTimeToIndex(t.h, 0.505, 0), 51);
    // A time beyond the end gives the number of samples, not the -1 of MDF 4.
    EXPECT_EQ(TvxTimeToIndex(t.h, 5.0, 0), 100);
  }
}

}  // namespace
