#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "mdf4/adler32.h"
#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"
#include "mdf4_allocation_tracker.h"
#include "mdf4_builder.h"
#include "mdf4_exercise.h"

namespace {

using namespace tarvex;
using mdf4test::Builder;
using mdf4test::Bytes;

// Transposed bytes of `rows` rows of `columns` bytes, named a0..a9 b0..b9 ...: column
// letter, row digit.
Bytes Named(uint32_t columns, uint32_t rows) {
  Bytes out;
  for (uint32_t k = 0; k < columns; ++k)
    for (uint32_t r = 0; r < rows; ++r) out.push_back(static_cast<uint8_t>(0x10 * (k + 0xA) + r));
  return out;
}

TEST(Mdf4Detranspose, PutsRowsBackInOrder) {
  Bytes source = Named(4, 10);  // a0..a9 b0..b9 c0..c9 d0..d9
  Bytes result(40);
  Detranspose(source.data(), 40, result.data(), 4);
  Bytes expected;
  for (uint8_t r = 0; r < 10; ++r)
    for (uint8_t k = 0; k < 4; ++k) expected.push_back(static_cast<uint8_t>(0x10 * (k + 0xA) + r));
  EXPECT_EQ(result, expected);  // a0 b0 c0 d0 a1 ...

  source.push_back(0xEE);
  source.push_back(0xFF);
  result.assign(42, 0);
  Detranspose(source.data(), 42, result.data(), 4);
  expected.push_back(0xEE);
  expected.push_back(0xFF);
  EXPECT_EQ(result, expected) << "the last 2 bytes make no row and stay";

  Bytes few{1, 2, 3};
  Bytes copy(3);
  Detranspose(few.data(), 3, copy.data(), 4);
  EXPECT_EQ(copy, few) << "no whole row";
}

TEST(Mdf4Detranspose, ParallelEqualsSerial) {
  std::mt19937 random(42);
  for (int i = 0; i < 12; ++i) {
    uint32_t length = std::uniform_int_distribution<uint32_t>(0, 6 << 20)(random);
    uint32_t columns = std::uniform_int_distribution<uint32_t>(1, i % 2 ? 8 : 400)(random);
    Bytes source = mdf4test::Pattern(length, i);
    Bytes serial(length), parallel(length, 0xCD);
    Detranspose(source.data(), length, serial.data(), columns, 1);
    Detranspose(source.data(), length, parallel.data(), columns, 8);
    ASSERT_EQ(serial, parallel) << length << " bytes, " << columns << " columns";
    ASSERT_EQ(mdf4test::Transpose(serial, columns), source) << length << " bytes, " << columns << " columns";
  }
}

// Any part of the result, from any byte on, is the same part of the whole result: parts
// that start and end inside rows, in the bytes after the last row, and across both.
TEST(Mdf4Detranspose, PartsEqualTheWhole) {
  std::mt19937 random(7);
  for (uint32_t columns : {1u, 3u, 8u, 12u, 17u, 24u, 42u, 61u}) {
    for (uint32_t length : {columns * 40 + 5, columns * 1000 + columns - 1, 3u}) {
      const Bytes source = mdf4test::Pattern(length, columns);
      Bytes whole(length);
      Detranspose(source.data(), length, whole.data(), columns, 1);
      ASSERT_EQ(mdf4test::Transpose(whole, columns), source) << columns << " columns, " << length << " bytes";
      for (int i = 0; i < 20; ++i) {
        const uint32_t offset = std::uniform_int_distribution<uint32_t>(0, length)(random);
        const uint32_t count = std::uniform_int_distribution<uint32_t>(0, length - offset)(random);
        Bytes part(count + 1, 0xCD);
        DetransposeRange(source.data(), length, columns, offset, count, part.data(), i % 2 ? 1 : 4);
        ASSERT_EQ(Bytes(part.begin(), part.end() - 1), Bytes(whole.begin() + offset, whole.begin() + offset + count))
            << columns << " columns, " << length << " bytes, from " << offset << ", " << count;
        ASSERT_EQ(part.back(), 0xCD) << "written past the part";
      }
    }
  }
}

TEST(Mdf4Uncompress, GivesExactlyTheStatedLength) {
  Bytes data = mdf4test::Pattern(5000);
  Bytes packed = mdf4test::Deflate(data);
  struct Case {
    uint32_t length;
    int result;
  };
  for (Case c : {Case{5000, Z_STREAM_END}, Case{4999, Z_DATA_ERROR}, Case{5001, Z_DATA_ERROR}, Case{0, Z_DATA_ERROR}}) {
    Bytes out;
    EXPECT_EQ(m4DataStream::Uncompress(out, c.length, packed.data(), packed.size()), c.result) << c.length;
  }
  Bytes out;
  EXPECT_NE(m4DataStream::Uncompress(out, 5000, packed.data(), packed.size() - 10), Z_STREAM_END) << "cut short";
  Bytes garbage(100, 0x5A);
  EXPECT_NE(m4DataStream::Uncompress(out, 5000, garbage.data(), garbage.size()), Z_STREAM_END);
  // A stated length far beyond what the data inflates to allocates only what it really holds.
  Bytes grown;
  mdf4test::LargestAllocation largest;
  EXPECT_EQ(m4DataStream::Uncompress(grown, 4000000000u, packed.data(), packed.size()), Z_DATA_ERROR);
  EXPECT_LE(largest.Bytes(), 128u * 1024);
}

// Every length from 0 to past two runs between reductions, at every alignment, and the
// largest sums (all bytes 255), against zlib's own adler32.
TEST(Mdf4Adler32, EqualsZlibsChecksum) {
  std::mt19937 random(7);
  Bytes data(2 * 5552 + 100);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  for (const bool saturated : {false, true}) {
    if (saturated) std::fill(data.begin(), data.end(), 0xFF);
    for (size_t offset = 0; offset < 4; ++offset)
      for (size_t length = 0; length + offset <= data.size(); length += length < 100 ? 1 : 37) {
        const uint32_t want = static_cast<uint32_t>(adler32(1, data.data() + offset, static_cast<uInt>(length)));
        ASSERT_EQ(Adler32(1, data.data() + offset, length), want) << offset << " " << length << " " << saturated;
      }
  }
  // Continued from a running value, as zlib continues one.
  const uint32_t half = Adler32(1, data.data(), 3000);
  EXPECT_EQ(Adler32(half, data.data() + 3000, 4000), adler32(1, data.data(), 7000));
}

// Into a buffer of the stated length: the stream's own checksum is verified, so a block whose
// inflated bytes or checksum were damaged is refused, as is a header that is not zlib's.
TEST(Mdf4Uncompress, IntoTheStatedLengthChecksTheStream) {
  const Bytes data = mdf4test::Pattern(20000);
  const Bytes packed = mdf4test::Deflate(data);
  Bytes out(data.size());
  ASSERT_EQ(m4DataStream::UncompressInto(out.data(), 20000, packed.data(), packed.size()), Z_STREAM_END);
  EXPECT_EQ(out, data);
  EXPECT_EQ(m4DataStream::UncompressInto(out.data(), 19999, packed.data(), packed.size()), Z_DATA_ERROR);
  Bytes wrong_sum = packed;
  wrong_sum.back() ^= 0x01;
  EXPECT_EQ(m4DataStream::UncompressInto(out.data(), 20000, wrong_sum.data(), wrong_sum.size()), Z_DATA_ERROR);
  EXPECT_EQ(m4DataStream::UncompressInto(out.data(), 20000, packed.data(), packed.size() - 2), Z_DATA_ERROR);
  Bytes not_zlib = packed;
  not_zlib[0] = 0x79;
  EXPECT_EQ(m4DataStream::UncompressInto(out.data(), 20000, not_zlib.data(), not_zlib.size()), Z_DATA_ERROR);
  Bytes dictionary = packed;
  dictionary[1] |= 0x20;
  EXPECT_NE(m4DataStream::UncompressInto(out.data(), 20000, dictionary.data(), dictionary.size()), Z_STREAM_END);
}

struct DzStream {
  MDF4File file;
  std::unique_ptr<m4DataStream> stream;
  Bytes ReadAll() {
    Bytes out(stream->GetTotalLength() + 16);
    out.resize(stream->Read(static_cast<uint32_t>(out.size()), out.data()));
    return out;
  }
};

void OpenStream(Builder& b, uint64_t data_link, const std::string& name, DzStream& s) {
  b.Dg(data_link);
  ASSERT_TRUE(s.file.Open(b.Save(name)));
  s.stream = mdf4test::FirstGroupStream(s.file);
  ASSERT_TRUE(s.stream);
}

TEST(Mdf4DzBlock, DecodesAcceptedZipTypesAndStopsAtOthers) {
  Bytes first = mdf4test::Pattern(300, 1), second = mdf4test::Pattern(1000, 2);
  struct Case {
    const char* name;
    uint8_t zip_type;
    uint32_t parameter;
    int64_t stated_compressed;
    bool decodes;
  };
  for (Case c : {Case{"deflate", 0, 0, -1, true}, Case{"transposed", 1, 12, -1, true},
                 Case{"wide_columns", 1, 5000, -1, true}, Case{"zip_type_2", 2, 0, -1, false},
                 Case{"zero_columns", 1, 0, -1, false}, Case{"compressed_too_long", 0, 0, 1 << 20, false}}) {
    Builder b;
    uint64_t dz = c.zip_type == 1 && c.parameter == 0
                      ? b.Dz(second, 0)  // deflated plainly, then stated as transposed with 0 columns
                      : b.Dz(second, c.zip_type == 2 ? 0 : c.zip_type, c.parameter, -1, c.stated_compressed);
    b.Patch<uint8_t>(dz + 24 + 2, c.zip_type);
    DzStream s;
    OpenStream(b, b.Dl({b.Dt(first), dz}), c.name, s);
    Bytes expected = first;
    if (c.decodes) expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(s.stream->GetTotalLength(), 1300u) << c.name;
    EXPECT_EQ(s.ReadAll(), expected) << c.name;
  }
}

// A block that inflates to another length than its list entry says is not delivered, so no
// byte of the block before it can show through.
TEST(Mdf4DzBlock, InflatedLengthMustMatchTheStatedOne) {
  Bytes full = mdf4test::Pattern(1000, 3), shorter = mdf4test::Pattern(600, 4);
  for (int64_t stated : {600 + 1, 600 - 1, 1000}) {
    Builder b;
    DzStream s;
    OpenStream(b, b.Dl({b.Dz(full, 0), b.Dz(shorter, 1, 8, stated)}), "stated_" + std::to_string(stated), s);
    EXPECT_EQ(s.ReadAll(), full) << stated;
  }
  Builder b;
  DzStream s;
  OpenStream(b, b.Dl({b.Dz(full, 0), b.Dz(shorter, 0)}, 1000), "equal_length_dz", s);
  EXPECT_EQ(s.stream->GetTotalLength(), 1600u);
  EXPECT_EQ(s.ReadAll(), [&] {
    Bytes all = full;
    all.insert(all.end(), shorter.begin(), shorter.end());
    return all;
  }());
}

}  // namespace
