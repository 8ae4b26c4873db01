/*
 * Tests how raw records are turned into numbers: bit fields, byte orders, floating point,
 * conversions, record ids, bounds and the repair of time stamps. Decoded writes a file with one
 * group, opens it and keeps the file's bytes, so that Values can pass the record area straight to
 * ReadChannelValues of the data block. Field and Record build the channel and its bytes behind an
 * 8-byte time stamp. The repair tests depend on the order of reads, because the channel remembers
 * what it has repaired.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "mdf3/conversion.h"
#include "mdf3/mdf_file.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using namespace mdf3test;

namespace {

// One group of one channel (behind an 8-byte time channel) written, opened and decoded.
struct Decoded {
  // Expects a description that opens, because the blocks are followed right after Open. The length
  // of the first record sets the record size, so the records of one test must be equally long;
  // without records it is 8, the time stamp alone.
  Decoded(const ChannelDesc& channel, std::vector<std::vector<std::uint8_t>> records, std::uint16_t record_ids = 0,
          std::string program = "TESTPROG", std::uint16_t byte_order = 0) {
    FileDesc desc;
    desc.program = program;
    desc.byte_order = byte_order;
    GroupDesc g;
    ChannelDesc time;
    time.name = "time";
    time.channel_type = 1;
    time.data_type = 3;
    time.bits = 64;
    g.channels = {time, channel};
    g.record_size = static_cast<std::uint16_t>(records.empty() ? 8 : records[0].size());
    g.records = std::move(records);
    g.record_ids = record_ids;
    desc.groups = {g};
    bytes = WriteMdf3(desc);
    file = std::make_unique<TempMdf3File>(bytes);
    result = mdf.Open(file->path);
    dg = mdf.FirstDataGroup();
    // The channel under test is the second of the group, behind the time channel.
    cn = dg->FirstChannelGroup()->FirstChannel()->Next();
  }
  // Data links are offsets from the start of the file, so they index the written bytes directly.
  // The pointer is valid as long as this object lives.
  const std::uint8_t* Records() const { return bytes.data() + dg->GetDataLink(); }
  std::size_t RecordBytes() const { return bytes.size() - dg->GetDataLink(); }
  // Asks for up to count values and shrinks the vector to the number delivered, so its size tells
  // how many records were read. The fill value of -12345 makes a slot that was counted but not
  // written stand out. Without a channel argument the channel under test is read.
  std::vector<double> Values(std::uint32_t first = 0, std::uint32_t count = 100, bool convert = true,
                             CCNBlock* channel = nullptr) const {
    std::vector<double> values(count, -12345);
    const std::uint32_t n = dg->GetDataBlock()->ReadChannelValues(channel ? *channel : *cn, Records(), RecordBytes(),
                                                                  values.data(), first, count, convert);
    values.resize(n);
    return values;
  }
  CCNBlock* TimeChannel() const { return dg->FirstChannelGroup()->FirstChannel(); }

  std::vector<std::uint8_t> bytes;
  std::unique_ptr<TempMdf3File> file;
  CMdf mdf;
  int result = 0;
  // Both point to blocks of the opened file and are not owned here.
  CDGBlock* dg = nullptr;
  CCNBlock* cn = nullptr;
};

// By default the field starts at bit 64, right behind the time stamp. A byte offset is added to
// that: first_bit 64 with offset 2 reads byte 10.
ChannelDesc Field(std::uint16_t type, std::uint16_t bits, std::uint16_t first_bit = 64, std::uint16_t byte_offset = 0) {
  ChannelDesc c;
  c.name = "x";
  c.data_type = type;
  c.bits = bits;
  c.first_bit = first_bit;
  c.byte_offset = byte_offset;
  return c;
}

// Leaves eight zero bytes for the time stamp and pads with zeros up to size, which is a minimum
// and does not cut longer input.
std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& behind_time, std::size_t size = 0) {
  std::vector<std::uint8_t> r(std::max(size, 8 + behind_time.size()), 0);
  std::copy(behind_time.begin(), behind_time.end(), r.begin() + 8);
  return r;
}

std::vector<std::uint8_t> TimeRecord(double t) {
  std::vector<std::uint8_t> r(8);
  std::memcpy(r.data(), &t, 8);
  return r;
}

}  // namespace

TEST(Mdf3Decoding, IntegerBytesAndBits) {
  struct Case {
    const char* what;
    ChannelDesc channel;
    std::vector<std::uint8_t> bytes;
    double expected;
  };
  // The 12 bits at bit 6 reach into a third byte: C0 FF 03 is 0x03FFC0, and shifted right by 6 it
  // is 0xFFF = 4095. The signed one is 0x020040 >> 6 = 0x801 = 2049, less 4096 = -2047. A 64-bit
  // field at bit 4 needs its top 4 bits from a ninth byte, so reading eight bytes would lose them.
  const std::vector<Case> cases = {
      {"signed 16 Intel", Field(1, 16), {0xFE, 0xFF}, -2},
      {"unsigned 16 Intel", Field(0, 16), {0xFE, 0xFF}, 65534},
      {"unsigned 16 Motorola", Field(9, 16), {0x12, 0x34}, 4660},
      {"signed 16 Motorola", Field(10, 16), {0xFF, 0xFE}, -2},
      {"unsigned 16 type 13", Field(13, 16), {0x34, 0x12}, 4660},
      {"signed 16 type 14", Field(14, 16), {0x00, 0x80}, -32768},
      {"signed 12 all ones", Field(1, 12), {0xFF, 0x0F}, -1},
      {"unsigned 12 all ones", Field(0, 12), {0xFF, 0x0F}, 4095},
      {"flag at bit 3", Field(0, 1, 64 + 3), {0x08}, 1},
      {"flag at bit 2", Field(0, 1, 64 + 2), {0x08}, 0},
      {"unsigned 64 all ones", Field(0, 64), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 18446744073709551615.0},
      {"signed 64 all ones", Field(1, 64), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"signed 40", Field(1, 40), {0x00, 0x00, 0x00, 0x00, 0x80}, -549755813888.0},
      {"unsigned 24 Motorola", Field(9, 24), {0x01, 0x02, 0x03}, 0x010203},
      {"12 bits at bit 6 keep their top bits", Field(0, 12, 64 + 6), {0xC0, 0xFF, 0x03}, 4095},
      {"signed 12 at bit 6", Field(1, 12, 64 + 6), {0x40, 0x00, 0x02}, -2047},
      {"64 bits at bit 4 span nine bytes",
       Field(0, 64, 64 + 4),
       {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       1},
      {"signed 64 at bit 4", Field(1, 64, 64 + 4), {0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},
      {"type 17 as unsigned Intel", Field(17, 16), {0xFE, 0xFF}, 65534},
      {"additional byte offset", Field(0, 8, 64, 2), {0x00, 0x00, 0x2A}, 42},
      {"zero bits", Field(0, 0), {0xFF}, 0},
  };
  for (const Case& c : cases) {
    // The length of 18 leaves ten bytes behind the time stamp, enough for the field that spans
    // nine.
    Decoded d(c.channel, {Record(c.bytes, 18)});
    ASSERT_EQ(d.result, 1) << c.what;
    const std::vector<double> v = d.Values();
    ASSERT_EQ(v.size(), 1u) << c.what;
    // Compared exactly. The unsigned 64-bit maximum has no exact double; the expected literal
    // rounds to 2^64 in the same way as the decoded value.
    EXPECT_EQ(v[0], c.expected) << c.what;
  }
}

TEST(Mdf3Decoding, FloatingPoint) {
  const float f = -1.25f;
  const double g = 3.0e200;
  std::vector<std::uint8_t> fi(4), di(8);
  std::memcpy(fi.data(), &f, 4);
  std::memcpy(di.data(), &g, 8);
  // The reversed copies serve as Motorola bytes and the plain ones as Intel bytes, so the test
  // expects to run on a little-endian machine.
  const std::vector<std::uint8_t> fm(fi.rbegin(), fi.rend()), dm(di.rbegin(), di.rend());
  struct Case {
    ChannelDesc channel;
    std::vector<std::uint8_t> bytes;
    double expected;
  };
  // The bit count decides between 4-byte and 8-byte numbers, not the type: type 2 is read with 64
  // bits and type 3 with 32. The value -1.25 is exact in both widths, so it can be compared
  // without a tolerance.
  for (const Case& c :
       {Case{Field(2, 32), fi, -1.25}, Case{Field(15, 32), fi, -1.25}, Case{Field(11, 32), fm, -1.25},
        Case{Field(2, 64), di, 3.0e200}, Case{Field(3, 64), di, 3.0e200}, Case{Field(16, 64), di, 3.0e200},
        Case{Field(12, 64), dm, 3.0e200}, Case{Field(3, 32), fi, -1.25}}) {
    Decoded d(c.channel, {Record(c.bytes, 16)});
    EXPECT_EQ(d.Values(), std::vector<double>{c.expected}) << c.channel.data_type << "/" << c.channel.bits;
  }
}

TEST(Mdf3Decoding, DefaultByteOrderFollowsTheFile) {
  const double g = -2.5e-3;
  std::vector<std::uint8_t> d(8);
  std::memcpy(d.data(), &g, 8);
  const std::vector<std::uint8_t> dm(d.rbegin(), d.rend());
  struct Case {
    ChannelDesc channel;
    std::vector<std::uint8_t> bytes;
    std::uint16_t byte_order;
    double expected;
  };
  // Types 0, 1 and 3 take the byte order of the file, where 1 means Motorola. Types 13 and 9 carry
  // their own order, so the last two cases set the opposite order in the file and still expect
  // 4660.
  for (const Case& c : {Case{Field(0, 16), {0x12, 0x34}, 1, 4660}, Case{Field(1, 16), {0xFF, 0xFE}, 1, -2},
                        Case{Field(3, 64), dm, 1, g}, Case{Field(0, 16), {0x34, 0x12}, 0, 4660},
                        Case{Field(13, 16), {0x34, 0x12}, 1, 4660}, Case{Field(9, 16), {0x12, 0x34}, 0, 4660}}) {
    Decoded dec(c.channel, {Record(c.bytes, 16)}, 0, "TESTPROG", c.byte_order);
    EXPECT_EQ(dec.Values(), std::vector<double>{c.expected}) << c.channel.data_type << " order " << c.byte_order;
  }
}

TEST(Mdf3Decoding, EveryIntegerTypeRoundTripsInBothByteOrders) {
  // Known values placed by the test writer's bit packing at awkward offsets.
  struct Case {
    std::uint16_t type;
    unsigned bits, bit;
    std::int64_t value;
  };
  // The values sit at or near the edges of their widths: 8589934591 is 2^33 - 1, -4294967296 is
  // the smallest signed 33-bit number and 4611686018427387904 is the top bit of 63. They are all
  // exact as doubles, so a wrong bit cannot hide behind rounding.
  const std::vector<Case> cases = {
      {0, 7, 3, 100},
      {1, 7, 3, -50},
      {9, 7, 3, 100},
      {10, 7, 3, -50},
      {13, 20, 5, 1000000},
      {14, 20, 5, -500000},
      {0, 33, 1, 8589934591},
      {1, 33, 7, -4294967296},
      {9, 33, 2, 5000000000},
      {10, 48, 0, -140737488355328},
      {13, 63, 1, 4611686018427387904},
      {14, 64, 0, std::numeric_limits<std::int64_t>::min()},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> record(24, 0);
    const bool motorola = c.type == 9 || c.type == 10;
    SetBits(record, 8 + 2, c.bit, c.bits, static_cast<std::uint64_t>(c.value), motorola);
    // The field starts two bytes behind the time stamp, so first_bit 64 + 16 + bit names the same
    // place as byte 8 + 2 and the bit passed to SetBits.
    Decoded d(Field(c.type, static_cast<std::uint16_t>(c.bits), static_cast<std::uint16_t>(64 + 16 + c.bit)), {record});
    EXPECT_EQ(d.Values(), std::vector<double>{static_cast<double>(c.value)}) << c.type << "/" << c.bits;
  }
}

TEST(Mdf3Decoding, ConstantTypesAndConversions) {
  ChannelDesc text = Field(7, 32);
  Decoded raw(text, {Record({'a', 'b', 'c', 'd'}), Record({'e', 'f', 'g', 'h'})});
  // A string channel counts as the number 0 in each record, whatever its bytes are.
  EXPECT_EQ(raw.Values(), (std::vector<double>{0, 0}));
  text.conversion = [](ByteWriter& w) { return w.CcLinear(5, 2); };
  Decoded converted(text, {Record({'a', 'b', 'c', 'd'}), Record({'e', 'f', 'g', 'h'})});
  // The conversion is applied to that 0 as well: 5 + 2 * 0 = 5. With convert off the 0 stays.
  EXPECT_EQ(converted.Values(), (std::vector<double>{5, 5}));
  EXPECT_EQ(converted.Values(0, 100, false), (std::vector<double>{0, 0}));

  struct Case {
    const char* what;
    std::function<std::uint32_t(ByteWriter&)> conversion;
    double expected;  // for raw 3
  };
  const std::vector<Case> cases = {
      {"linear", [](ByteWriter& w) { return w.CcLinear(10, 0.5); }, 11.5},
      {"identity linear", [](ByteWriter& w) { return w.CcLinear(0, 1); }, 3},
      {"formula", [](ByteWriter& w) { return w.CcFormula("x*2+1"); }, 7},
      {"table",
       [](ByteWriter& w) {
         // Raw 3 is interpolated between the entries: 3 / 10 * 100 = 30.
         return w.CcTable(1, {{0, 0}, {10, 100}});
       },
       30},
      {"rational",
       [](ByteWriter& w) {
         // (2 * 3 + 1) / 1 = 7.
         return w.CcParams(9, {0, 2, 1, 0, 0, 1});
       },
       7},
      {"step table",
       [](ByteWriter& w) {
         // The last entry not above 3 is the one at 2, which gives 6.
         return w.CcTable(2, {{0, 5}, {2, 6}, {4, 7}});
       },
       6},
      {"polynomial",
       [](ByteWriter& w) {
         // The raw value less P5 and P6 is 2, so (20 - 4 * 2) / (2 * 2 - 1) = 4.
         return w.CcParams(6, {1, 20, 2, 4, 1, 0});
       },
       4},
      {"exponential",
       [](ByteWriter& w) {
         // The argument is ((3 - 2) * 1 - 0) / 1 = 1, and ln(1) / 2 = 0.
         return w.CcParams(7, {1, 2, 0, 0, 0, 1, 2});
       },
       0},
      {"logarithmic",
       [](ByteWriter& w) {
         // The argument is (3 - 3) * 1 = 0, and exp(0) / 1 = 1.
         return w.CcParams(8, {1, 1, 0, 0, 0, 1, 3});
       },
       1},
      {"text table",
       [](ByteWriter& w) {
         // One entry of 40 bytes behind the 46 of the head, 86 in all. Its text belongs to raw 3,
         // but the decoded number stays the raw one.
         const std::uint32_t at = w.CcHead(11, 1, 86);
         w.F64(3).Text("three", 32);
         return at;
       },
       3},
      {"type 3",
       [](ByteWriter& w) {
         // This type has no function, so decoding hands on the raw value, as it does for type 5
         // and the date below.
         return w.CcParams(3, {1, 2});
       },
       3},
      {"type 5",
       [](ByteWriter& w) {
         return w.CcParams(5, {1, 2});
       },
       3},
      {"date", [](ByteWriter& w) { return w.CcParams(132, {1}); }, 3},
      {"one to one",
       [](ByteWriter& w) {
         return w.CcParams(65535, {1, 2});
       },
       3},
      {"link beyond the file", [](ByteWriter&) { return 0xFFFFFF00u; }, 3},
  };
  for (const Case& c : cases) {
    ChannelDesc ch = Field(0, 8);
    ch.conversion = c.conversion;
    Decoded d(ch, {Record({3})});
    EXPECT_EQ(d.Values(), std::vector<double>{c.expected}) << c.what;
    EXPECT_EQ(d.Values(0, 1, false), std::vector<double>{3}) << c.what;
    // Only a link that leads to no block makes the conversion invalid; a block of a type without a
    // function still counts as valid here.
    EXPECT_EQ(d.cn->ConversionValid(), std::string(c.what) != "link beyond the file") << c.what;
  }
}

TEST(Mdf3Decoding, RecordIdsAndRanges) {
  std::vector<std::vector<std::uint8_t>> records;
  for (std::uint8_t i = 0; i < 5; ++i) records.push_back(Record({i, static_cast<std::uint8_t>(10 * i)}));
  // Record ids add bytes around the records in the file. The decoded values and the ranges must be
  // the same with and without them.
  for (std::uint16_t ids : {0, 1, 2}) {
    Decoded d(Field(0, 8, 64 + 8), records, ids);
    EXPECT_EQ(d.Values(), (std::vector<double>{0, 10, 20, 30, 40})) << ids;
    // Asking beyond the last record delivers what is left, and a start at or behind the number of
    // records delivers nothing.
    EXPECT_EQ(d.Values(3, 100), (std::vector<double>{30, 40})) << ids;
    EXPECT_EQ(d.Values(1, 2), (std::vector<double>{10, 20})) << ids;
    EXPECT_TRUE(d.Values(5, 3).empty()) << ids;
    EXPECT_TRUE(d.Values(9, 3).empty()) << ids;
  }
  // A buffer that ends inside a record yields only the whole records before it.
  Decoded d(Field(0, 8, 64 + 8), records);
  std::vector<double> values(5);
  // A record has 10 bytes, so 29 bytes hold two whole records and 30 hold three. The space for
  // five values is not filled further than that.
  EXPECT_EQ(d.dg->GetDataBlock()->ReadChannelValues(*d.cn, d.Records(), 10 * 2 + 9, values.data(), 0, 5, true), 2u);
  EXPECT_EQ(d.dg->GetDataBlock()->ReadChannelValues(*d.cn, d.Records(), 10 * 2 + 10, values.data(), 0, 5, true), 3u);
}

TEST(Mdf3Decoding, ChannelsOutsideTheirRecordAreRefused) {
  struct Case {
    const char* what;
    ChannelDesc channel;
    bool fits;
  };
  // Records of 16 bytes leave bytes 8 to 15 behind the time stamp. One bit past the start of byte
  // 15, an 8-bit field would need a bit of byte 16 and is refused. Strings follow the same bound:
  // 64 bits end with the record, 72 do not. A field can also be refused for its width alone, such
  // as 65 bits or a float of 16.
  const std::vector<Case> cases = {
      {"last byte", Field(0, 8, 64 + 8 * 7), true},
      {"one byte beyond", Field(0, 8, 64 + 8 * 8), false},
      {"bit offset pushes into the next record", Field(0, 8, 64 + 8 * 7 + 1), false},
      {"additional offset beyond", Field(0, 8, 64, 8), false},
      {"wider than 64 bits", Field(0, 65, 0), false},
      {"float of 16 bits", Field(2, 16), false},
      {"string inside", Field(7, 64), true},
      {"string beyond", Field(7, 72), false},
  };
  for (const Case& c : cases) {
    Decoded d(c.channel, {Record({}, 16), Record({}, 16)});
    EXPECT_EQ(d.dg->GetDataBlock()->ChannelFitsRecord(*d.cn), c.fits) << c.what;
    // A refused channel delivers no values at all, not zeros, while one that fits gives a value
    // for both records.
    EXPECT_EQ(d.Values().size(), c.fits ? 2u : 0u) << c.what;
  }
}

TEST(Mdf3Decoding, VelbrantTimeRepair) {
  const double m = 1e308;
  std::vector<std::vector<std::uint8_t>> records;
  // The records hold nothing but the time stamp. The second channel lies over its first byte and
  // exists just because Decoded needs one.
  for (double t : {m, 0.1, 0.2, m, 0.4}) records.push_back(TimeRecord(t));
  Decoded d(Field(0, 8, 0), records, 0, "VELBRANT");
  ASSERT_TRUE(d.mdf.IsVelbrant());
  CCNBlock* time = d.TimeChannel();
  std::vector<double> t = d.Values(0, 5, true, time);
  ASSERT_EQ(t.size(), 5u);
  // A marked stamp in the first record becomes 0, as there is no earlier one to go by.
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 0.1);
  // The repaired stamp lies between its neighbours 0.2 and 0.4, but it is not their midpoint.
  EXPECT_DOUBLE_EQ(t[3], 0.25);
  // Holds the indexes of the repaired records, 0 and 3.
  EXPECT_EQ(time->RepairList(), (std::vector<std::uint32_t>{0, 3}));
  // A second read of the same channel returns the marks unrepaired, so a caller has to keep the
  // values of the first read.
  t = d.Values(0, 5, true, time);
  EXPECT_EQ(t[0], m);
  EXPECT_EQ(t[3], m);

  // One record at a time: the first marked stamp met is repaired, later ones stay.
  Decoded single(Field(0, 8, 0), records, 0, "VELBRANT");
  // Taken from a newly opened file, because the channel above has already used up its repair.
  CCNBlock* st = single.TimeChannel();
  std::vector<double> v(1);
  std::vector<double> seen;
  for (std::uint32_t r = 0; r < 5; ++r) {
    // The buffer moves on by one record of 8 bytes per call, so each call sees a single record and
    // starts at index 0.
    single.dg->GetDataBlock()->ReadChannelValues(*st, single.Records() + r * 8, 8, v.data(), 0, 1, true);
    seen.push_back(v[0]);
  }
  EXPECT_EQ(seen, (std::vector<double>{0, 0.1, 0.2, m, 0.4}));
  EXPECT_EQ(st->RepairList(), std::vector<std::uint32_t>{0});

  // Other programs' files are not repaired.
  Decoded other(Field(0, 8, 0), records);
  // The same records under the default program name, so the mark in the first record comes through
  // as it stands.
  EXPECT_EQ(other.Values(0, 5, true, other.TimeChannel())[0], m);
}
