#include "formats/ifile_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/log_capture.h"

using namespace kordal::ifile;

namespace {

// Numeric fields as (offset, width), written out from the format's tables.
using Fields = std::vector<std::pair<std::size_t, std::size_t>>;

Fields apb_fields() {
  Fields f{{0, 2},   {2, 2},   {172, 2}, {174, 2}, {176, 2}, {178, 8}, {186, 8}, {194, 8},
           {202, 8}, {210, 8}, {218, 4}, {222, 4}, {226, 2}, {228, 8}, {236, 4}};
  for (std::size_t i = 0; i < 28; ++i) f.push_back({240 + 28 * i + 20, 8});
  return f;
}

Fields dgb_fields() {
  return {{0, 2},   {2, 2},   {14, 8},  {22, 8},  {30, 2},  {32, 4},  {36, 4},  {40, 2},  {42, 2},
          {44, 2},  {46, 4},  {50, 4},  {54, 4},  {58, 4},  {62, 4},  {66, 4},  {70, 2},  {72, 2},
          {74, 2},  {76, 2},  {78, 4},  {82, 4},  {86, 4},  {90, 4},  {94, 4},  {98, 4},  {102, 4},
          {106, 8}, {114, 8}, {122, 8}, {130, 8}, {168, 4}, {172, 4}, {176, 4}, {180, 2}, {182, 2},
          {184, 2}, {186, 2}, {188, 4}, {192, 4}, {196, 4}, {200, 4}, {204, 4}, {208, 4}, {248, 2}};
}

Fields di_fields() {
  Fields f{{26, 4}, {30, 4}, {34, 8}, {42, 8}, {50, 4}, {54, 2}, {56, 4}, {60, 2},
           {62, 2}, {64, 2}, {66, 2}, {68, 4}, {72, 8}, {80, 8}, {88, 8}, {120, 8}};
  for (std::size_t i = 0; i < 6; ++i) f.push_back({96 + 4 * i, 4});
  return f;
}

Fields words(std::size_t count) {
  Fields f;
  for (std::size_t i = 0; i < count; ++i) f.push_back({4 * i, 4});
  return f;
}

// Fills a block with distinct bytes, swaps it with `swap` and compares with the same
// bytes reversed field by field: every numeric field turned, every text byte kept.
template <typename Block, typename Swap>
void expect_swaps_exactly(const Fields& fields, Swap swap) {
  Block block;
  auto* bytes = reinterpret_cast<unsigned char*>(&block);
  for (std::size_t i = 0; i < sizeof block; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  std::vector<unsigned char> expected(bytes, bytes + sizeof block);
  for (auto [offset, width] : fields) std::reverse(expected.begin() + offset, expected.begin() + offset + width);
  swap(block);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof block), expected);
  swap(block);
  for (std::size_t i = 0; i < sizeof block; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7 + 1));
}

}  // namespace

TEST(IFileBlocks, SwappingTurnsEveryNumericFieldAndNoText) {
  expect_swaps_exactly<IFileAPB>(apb_fields(), Swap_APB);
  expect_swaps_exactly<IFileDGB>(dgb_fields(), Swap_DGB);
  expect_swaps_exactly<IFileDIEntry>(di_fields(), Swap_DI);
  expect_swaps_exactly<IFileMTEntry>(words(5), Swap_MT);
  expect_swaps_exactly<IFileExtensionHeader>(words(3), Swap_Extension_Header);
  expect_swaps_exactly<IFileObjectHeader>(words(6), Swap_Object_Header);
}

TEST(IFileBlocks, ByteOrderFromTheFirstWord) {
  struct Row {
    std::vector<unsigned char> start;
    IFileByteOrder order;
  };
  const std::vector<Row> rows{{{0x00, 0x04, 0, 0}, IFileByteOrder::Native},
                              {{0x04, 0x00, 0, 0}, IFileByteOrder::Swapped},
                              {{'P', 'K', 3, 4}, IFileByteOrder::Zip},
                              {{'P', 'K', 0, 0}, IFileByteOrder::Unknown},
                              {{0x00, 0x04, 0}, IFileByteOrder::Unknown}};
  for (const Row& r : rows) EXPECT_EQ(Detect_IFile_Byte_Order(r.start.data(), r.start.size()), r.order);
}

TEST_F(LogCaptureTest, HeaderOfTheOtherByteOrderIsReadReversed) {
  // A big-endian header written by hand: header word, strokes, stroke, a slot value.
  std::vector<unsigned char> image(1024, 0);
  image[0] = 0x04;
  image[1] = 0x00;
  image[174] = 0x00;
  image[175] = 0x01;
  const double stroke = 86.0, slot_value = -1.25;
  const uint32_t extensions = 0x01020304;
  auto put_big = [&](std::size_t offset, const void* value, std::size_t width) {
    const auto* b = static_cast<const unsigned char*>(value);
    for (std::size_t i = 0; i < width; ++i) image[offset + i] = b[width - 1 - i];
  };
  put_big(178, &stroke, 8);
  put_big(236, &extensions, 4);
  put_big(240 + 28 * 4 + 20, &slot_value, 8);
  std::memcpy(&image[240 + 28 * 4], "BOOST", 5);
  IFileAPB apb;
  bool swapped = false;
  ASSERT_TRUE(Decode_IFile_APB(image.data(), image.size(), apb, swapped));
  EXPECT_TRUE(swapped);
  // Copies: the packed fields are not aligned for a reference.
  EXPECT_EQ(int16_t{apb.header_size}, 1024);
  EXPECT_EQ(int16_t{apb.number_of_strokes}, 1);
  EXPECT_EQ(double{apb.stroke}, 86.0);
  EXPECT_EQ(uint32_t{apb.pExtensions}, extensions);
  EXPECT_EQ(double{apb.slots[4].value}, -1.25);
  EXPECT_EQ(IFile_Field_Text(apb.slots[4].name), "BOOST");
}

TEST_F(LogCaptureTest, ShortZipAndUnknownHeadersAreRefused) {
  IFileAPB apb;
  bool swapped = false;
  std::vector<unsigned char> image(1024, 0);
  image[1] = 0x04;
  EXPECT_FALSE(Decode_IFile_APB(image.data(), 1023, apb, swapped));
  EXPECT_TRUE(reported("AVL I-File is too small to be valid\n"));
  ASSERT_TRUE(Decode_IFile_APB(image.data(), 1024, apb, swapped));
  EXPECT_FALSE(swapped);
  EXPECT_EQ(int16_t{apb.header_size}, 1024);
  std::memcpy(image.data(), "PK\3\4", 4);
  EXPECT_FALSE(Decode_IFile_APB(image.data(), image.size(), apb, swapped));
  EXPECT_TRUE(reported("Input file is a ZIP file.  Please uncompress before processing!\n"));
  image[3] = 0;
  EXPECT_FALSE(Decode_IFile_APB(image.data(), image.size(), apb, swapped));
  EXPECT_TRUE(reported("Unknown File Format!\n"));
}

TEST(IFileText, FixedWidthFieldsNeedNoTerminator) {
  char field[10];
  Set_IFile_Field_Text(field, "CYLPR1");
  EXPECT_EQ(std::string(field, 10), std::string("CYLPR1\0\0\0\0", 10));
  Set_IFile_Field_Text(field, "ABCDEFGHIJKLMN");
  EXPECT_EQ(IFile_Field_Text(field), "ABCDEFGHIJ");
  Set_IFile_Field_Text(field, nullptr);
  EXPECT_EQ(IFile_Field_Text(field), "");
}

namespace {

// A temporary file holding `bytes`, read through an IFileReader.
struct FileOf {
  explicit FileOf(const std::string& bytes, bool swap = false) : file(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    reader = std::make_unique<IFileReader>(file, bytes.size(), swap);
  }
  ~FileOf() { std::fclose(file); }
  std::FILE* file;
  std::unique_ptr<IFileReader> reader;
};

std::string counted(uint32_t n, const std::string& bytes) {
  return std::string(reinterpret_cast<const char*>(&n), 4) + bytes;
}

}  // namespace

TEST(IFileText, CountedTextsAsWrittenAndAsRead) {
  std::string data;
  Append_IFile_Text(data, "");
  Append_IFile_Text(data, "ab");
  Append_IFile_Text(data, nullptr);
  EXPECT_EQ(data, std::string("\0\0\0\0\3\0\0\0ab\0\0\0\0\0", 15));

  const std::string long_text(300, 'x');
  FileOf f(counted(0, "") + counted(1, std::string(1, '\0')) + counted(4, std::string("abc\0", 4)) +
           counted(300, long_text) + counted(5, "abc"));
  struct Row {
    uint32_t stored;
    std::string text;
    bool ok;
  };
  const std::vector<Row> rows{
      {0, "", true}, {1, "", true}, {4, "abc", true}, {300, long_text.substr(0, 255), true}, {5, "", false}};
  for (const Row& r : rows) {
    char buffer[256] = "junk";
    uint32_t stored = 99;
    EXPECT_EQ(Read_IFile_Text(*f.reader, buffer, sizeof buffer, stored), r.ok) << r.stored;
    EXPECT_EQ(stored, r.stored);
    EXPECT_EQ(std::string(buffer), r.text);
  }
}

TEST(IFileText, ReaderNeverPassesItsLimit) {
  FileOf f(std::string(16, '\1'));
  uint32_t word = 0;
  f.reader->set_limit(6);
  EXPECT_TRUE(f.reader->read(word));
  EXPECT_FALSE(f.reader->read(word)) << "2 bytes left before the limit";
  f.reader->clear_limit();
  EXPECT_TRUE(f.reader->read(word));
  EXPECT_FALSE(f.reader->seek(17));
  EXPECT_TRUE(f.reader->seek(16));
  EXPECT_FALSE(f.reader->skip(1));
}
