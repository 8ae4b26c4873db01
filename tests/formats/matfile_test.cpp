/*
 * Checks a writer of MATLAB 5 MAT-files at two levels. The small tests write one item to a
 * temporary stream, read the bytes back and compare them with hand-worked words, offsets and byte
 * counts. Others check type lookup, name clean-up and the messages captured when a call is
 * refused. The round-trip fixture writes a complete file plus a raw copy of its numbers, then has
 * SciPy and Octave load it, so the format is also judged by independent readers. Structures need a
 * fixed order of calls: begin, one element for each field name, then end with the position that
 * begin returned.
 */
#include "formats/matfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "util/log.h"
#include "tests/support/build_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs `write` on a temporary stream and returns every byte it wrote.
template <typename Write>
Bytes written_by(Write write) {
  // The size comes from the stream position, so `write` must leave the stream at the end of its
  // output. A callback that writes nothing yields an empty vector.
  std::FILE* file = std::tmpfile();
  write(file);
  Bytes bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return bytes;
}

// Reads in host byte order, which the expected values take to be little-endian. `memcpy` avoids an
// unaligned read; the caller must make sure that four bytes exist at `offset`.
uint32_t word_at(const Bytes& b, std::size_t offset) {
  uint32_t w;
  std::memcpy(&w, b.data() + offset, 4);
  return w;
}

// `from` counts bytes but `count` counts 32-bit words: `words(b, 8, 12)` covers bytes 8 to 55.
std::vector<uint32_t> words(const Bytes& b, std::size_t from, std::size_t count) {
  std::vector<uint32_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(word_at(b, from + 4 * i));
  return out;
}

// The total byte count of the miMATRIX element that starts at `offset` must fit the data.
void expect_consistent_size(const Bytes& b, std::size_t offset = 0) {
  // A fatal failure leaves this helper only; the calling test goes on.
  ASSERT_GE(b.size(), offset + 8);
  EXPECT_EQ(word_at(b, offset), uint32_t{miMATRIX});
  // The stored count leaves out the 8-byte tag, so a 64-byte scalar double stores 56. The
  // comparison runs to the end of the data, so the element must be the last one in `b`.
  EXPECT_EQ(word_at(b, offset + 4) + 8u, b.size() - offset);
  EXPECT_EQ(b.size() % 8, 0u);
}

}  // namespace

TEST(MatlabHeader, TextBlanksSubsystemOffsetVersionAndEndianMark) {
  const Bytes b = written_by([](std::FILE* f) { EXPECT_TRUE(Matlab_Write_Header(f)); });
  ASSERT_EQ(b.size(), 128u);
  const std::string text(b.begin(), b.begin() + 116);
  // MATLAB names Linux on x86-64 so in the files it writes there.
  const std::string lead = "MATLAB 5.0 MAT-file, Platform: GLNXA64, Created on: ";
  EXPECT_EQ(text.substr(0, lead.size()), lead);
  const auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(text.find_first_not_of(' ', newline + 1), std::string::npos) << "blank padded, no terminator";
  EXPECT_EQ(text.find('\0'), std::string::npos);
  for (int i = 116; i < 124; ++i) EXPECT_EQ(b[i], 0) << i;
  // The version 0x0100 and the mark "MI" are 16-bit values. Written little-endian, their low bytes
  // come first, hence 0x00, 0x01 and then 'I', 'M'.
  EXPECT_EQ(b[124], 0x00);
  EXPECT_EQ(b[125], 0x01);
  EXPECT_EQ(b[126], 'I');
  EXPECT_EQ(b[127], 'M');
}

TEST(MatlabHeader, LongDateTextIsCutAt115Characters) {
  const std::string text = Matlab_Header_Text(std::string(200, 'x').c_str());
  ASSERT_EQ(text.size(), 116u);
  EXPECT_EQ(text[114], 'x');
  EXPECT_EQ(text[115], ' ');
}

TEST(MatlabElement, SmallAndNormalFormatsWithPadding) {
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  // Up to four data bytes share one 8-byte block with the tag: type in the low 16 bits, byte count
  // in the high 16. Three bytes of type 2 give 2, 0, 3, 0, then the data and one zero.
  EXPECT_EQ(written_by([&](std::FILE* f) { Matlab_Write_Element(f, miUINT8, data, 3); }),
            (Bytes{2, 0, 3, 0, 1, 2, 3, 0}));
  EXPECT_EQ(written_by([&](std::FILE* f) { Matlab_Write_Element(f, miUINT8, nullptr, 0); }),
            (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  // Six bytes no longer fit the small form, so there is a full 8-byte tag, the data and two
  // padding bytes, 16 in all. The tag still counts 6, not 8.
  EXPECT_EQ(written_by([&](std::FILE* f) { Matlab_Write_Element(f, miUINT8, data, 6); }),
            (Bytes{2, 0, 0, 0, 6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(Matlab_Padding(8), 0u);
  EXPECT_EQ(Matlab_Padding(9), 7u);
  EXPECT_EQ(Matlab_Padding(4), 0u);
}

TEST(MatlabElement, TypeTableGivesClassElementTypeAndWidth) {
  struct Row {
    int32_t type;
    uint32_t cls;
    int32_t element;
    uint32_t width;
  };
  // Types 16 to 18 are text: they share class 4 but are stored as unsigned integers of 1, 2 and 4
  // bytes. Type 8 has no class, which shows as class 0 and width 0.
  for (const Row& r : {Row{1, 8, 1, 1}, Row{2, 9, 2, 1}, Row{3, 10, 3, 2}, Row{4, 11, 4, 2}, Row{5, 12, 5, 4},
                       Row{6, 13, 6, 4}, Row{7, 7, 7, 4}, Row{9, 6, 9, 8}, Row{12, 14, 12, 8}, Row{13, 15, 13, 8},
                       Row{16, 4, 2, 1}, Row{17, 4, 4, 2}, Row{18, 4, 6, 4}, Row{8, 0, 8, 0}}) {
    const MatlabTypeInfo info = Matlab_Type_Info(r.type);
    EXPECT_EQ(info.array_class, r.cls) << r.type;
    EXPECT_EQ(info.element_type, r.element) << r.type;
    EXPECT_EQ(info.bytes_per_value, r.width) << r.type;
  }
}

TEST(MatlabMatrix, DoubleScalarUInt8AndZeroDimension) {
  const Bytes d = written_by([](std::FILE* f) { Matlab_Write_Double(f, 2.5); });
  // Word by word: matrix tag and count, flags tag with class 6, dimensions tag with 1 by 1, an
  // empty name, and the tag of the value. The count is 16 + 16 + 8 + 16 = 56.
  EXPECT_EQ(words(d, 0, 14), (std::vector<uint32_t>{14, 56, 6, 8, 6, 0, 5, 8, 1, 1, 1, 0, 9, 8}));
  expect_consistent_size(d);
  // 0x1C8 does not fit a byte; the low eight bits, 0xC8, are what gets stored. The value uses the
  // small form, so it sits at byte 52, right after its half-size tag.
  const Bytes u = written_by([](std::FILE* f) { Matlab_Write_UInt8(f, 0x1C8); });
  EXPECT_EQ(words(u, 0, 12), (std::vector<uint32_t>{14, 48, 6, 8, 9, 0, 5, 8, 1, 1, 1, 0}));
  EXPECT_EQ(word_at(u, 48), 0x00010002u);
  EXPECT_EQ(u[52], 0xC8);
  const uint32_t empty_dims[2] = {0, 4};
  const Bytes e = written_by([&](std::FILE* f) { Matlab_Write_Matrix(f, miSINGLE, 2, empty_dims, nullptr); });
  EXPECT_EQ(word_at(e, 4), 48u) << "an empty real part is still written and counted";
  EXPECT_EQ(word_at(e, 48), uint32_t{miSINGLE});
  expect_consistent_size(e);
  const float values[3] = {1, 2, 3};
  const uint32_t dims[2] = {3, 1};
  const Bytes m = written_by([&](std::FILE* f) { Matlab_Write_Matrix(f, miSINGLE, 2, dims, values); });
  EXPECT_EQ(word_at(m, 4), 64u);  // 40 + 8 + 12 + 4 padding
  expect_consistent_size(m);
}

TEST_F(LogCaptureTest, MatrixLargerThanTheFormatCanCountIsRefused) {
  // 65536 * 65536 * 8 is 2^35 bytes, beyond a 32-bit count. The number of values alone is 2^32,
  // which would wrap to 0 in 32-bit arithmetic and look like an empty matrix.
  const uint32_t dims[2] = {65536, 65536};
  const Bytes b = written_by([&](std::FILE* f) { EXPECT_FALSE(Matlab_Write_Matrix(f, miDOUBLE, 2, dims, nullptr)); });
  // The refusal has to come before the first byte, or a partial element would be left in the
  // stream.
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(log_.Boxes().size(), 1u);
}

TEST_F(LogCaptureTest, NullStreamIsReportedAndWritesNothing) {
  EXPECT_FALSE(Matlab_Write_Double(nullptr, 1.0));
  EXPECT_FALSE(Matlab_Write_String(nullptr, "x", 10));
  EXPECT_FALSE(Matlab_Write_Header(nullptr));
  ASSERT_EQ(log_.Entries().size(), 3u);
  EXPECT_EQ(log_.Entries()[0], "MATLAB file is null\n");
}

TEST_F(LogCaptureTest, StructureWhoseCountCannotBePatchedIsReported) {
  const Bytes b = written_by([](std::FILE* f) {
    const char* fields[] = {"a"};
    const long position = Matlab_Begin_Struct(f, "s", 8, fields, 1);
    // The returned position is that of the byte count, which follows the 4-byte type word.
    // `Matlab_End_Struct` needs it to fill in the count.
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(Matlab_End_Struct(f, -1));
  });
  EXPECT_TRUE(reported("Unable to determine end of MATLAB file\n"));
  EXPECT_EQ(word_at(b, 4), 0u) << "the placeholder stays";
  // Flags, dimensions, the name "s" in a small element, F = 8 and one padded field name.
  EXPECT_EQ(words(b, 8, 12), (std::vector<uint32_t>{6, 8, 2, 0, 5, 8, 1, 1, 0x00010001, 's', 0x00040005, 8}));
  EXPECT_EQ(words(b, 56, 4), (std::vector<uint32_t>{1, 8, 'a', 0}));
}

TEST(MatlabString, OneCharacterHasByteCount48) {
  const Bytes b = written_by([](std::FILE* f) { Matlab_Write_String(f, "A", 10); });
  ASSERT_EQ(b.size(), 56u);
  // The count 48 is made of 16 for flags, 16 for dimensions, 8 for the empty name and 8 for the
  // text. One UTF-16 unit takes two bytes, so the text fits the small form.
  EXPECT_EQ(words(b, 0, 12), (std::vector<uint32_t>{14, 48, 6, 8, 4, 0, 5, 8, 1, 1, 1, 0}));
  EXPECT_EQ(word_at(b, 48), 0x00020004u);
  EXPECT_EQ(word_at(b, 52), 0x00000041u) << "the character and two zero bytes";
}

TEST(MatlabString, EmptyTextIsADashAndNullTextAnEmptyArray) {
  const Bytes dash = written_by([](std::FILE* f) { Matlab_Write_String(f, "", 10); });
  // Byte 36 holds the second dimension, the number of characters. Empty text is stored as 1 by 1,
  // null text as 1 by 0.
  EXPECT_EQ(word_at(dash, 36), 1u);
  EXPECT_EQ(word_at(dash, 52), uint32_t{'-'});
  const Bytes none = written_by([](std::FILE* f) { EXPECT_TRUE(Matlab_Write_String(f, nullptr, 10)); });
  EXPECT_EQ(words(none, 0, 14), (std::vector<uint32_t>{14, 48, 6, 8, 4, 0, 5, 8, 1, 0, 1, 0, miUINT16, 0}));
  expect_consistent_size(none);
}

TEST(MatlabString, BytesAreWindows1252AndBoundedByTheMaximum) {
  // The maximum of 5 stops after 'Z'. Byte 0x80 becomes U+20AC and 0x9F becomes U+0178, while
  // 0x81, which Windows-1252 leaves unassigned, keeps its value. Ten bytes need the full tag, so
  // the text starts at byte 56.
  const Bytes b = written_by([](std::FILE* f) { Matlab_Write_String(f, "\xE9\x80\x9F\x81Zmore", 5); });
  EXPECT_EQ(word_at(b, 36), 5u);
  EXPECT_EQ(word_at(b, 48), uint32_t{miUINT16});
  EXPECT_EQ(word_at(b, 52), 10u);
  const std::vector<char16_t> expected{0x00E9, 0x20AC, 0x0178, 0x0081, u'Z'};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char16_t unit;
    std::memcpy(&unit, b.data() + 56 + 2 * i, 2);
    EXPECT_EQ(unit, expected[i]) << i;
  }
  expect_consistent_size(b);
}

TEST(MatlabString, WideTextTakesExactlyCountUnits) {
  const char16_t text[6] = {u'K', u'\u00f6', 0, 0, 0, 0};
  // Zero units do not end the text: four units give 8 bytes, including the two zeros after the
  // letters.
  const Bytes b = written_by([&](std::FILE* f) { Matlab_Write_Wide_String(f, text, 4); });
  EXPECT_EQ(word_at(b, 36), 4u);
  EXPECT_EQ(word_at(b, 52), 8u);
  expect_consistent_size(b);
}

TEST(MatlabName, SingleNameRules) {
  struct Row {
    const char* in;
    const char* out;
  };
  for (const Row& r :
       {Row{"1st cyl %", "zst_cyl_X"}, Row{"while", "While"}, Row{"", "z"}, Row{"end", "End"}, Row{"End", "End"},
        Row{"endx", "endx"}, Row{"a.b-c", "a_b_c"}, Row{"_x", "zx"}, Row{"\xC4pfel", "zpfel"}, Row{"P_1", "P_1"}}) {
    EXPECT_EQ(Make_Matlab_Name(std::string(r.in)), r.out) << r.in;
    // The in-place form can lengthen its text, since "" becomes "z", so the buffer must have room
    // beyond the input.
    char buffer[64] = {};
    std::strcpy(buffer, r.in);
    Make_Matlab_Name(buffer);
    EXPECT_STREQ(buffer, r.out) << r.in;
  }
  Make_Matlab_Name(static_cast<char*>(nullptr));
}

TEST_F(LogCaptureTest, UniqueNamesAcrossEveryVariableReservedIncluded) {
  const auto& reserved = Matlab_Reserved_Variable_Names();
  EXPECT_EQ(Make_Unique_Matlab_Names({"P", "P", "P"}, reserved, "channel"),
            (std::vector<std::string>{"P", "P_1", "P_2"}));
  EXPECT_EQ(log_.Entries().size(), 2u);
  EXPECT_EQ(log_.Entries()[0], "P: Renamed channel to P_1 to ensure unique MATLAB variable name\n");
  // A counter name already taken is skipped; reserved variables are never reused.
  EXPECT_EQ(Make_Unique_Matlab_Names({"P", "P_1", "P", "V", "header", "while", "While"}, reserved, "channel"),
            (std::vector<std::string>{"P", "P_1", "P_2", "V_1", "header_1", "While", "While_1"}));
  EXPECT_EQ(
      Make_Unique_Matlab_Names({Matlab_Channel_Stem("P", true), Matlab_Channel_Stem("P", false)}, reserved, "channel"),
      (std::vector<std::string>{"TM_P", "P"}));
  // Names differing only past 63 characters still come out unique and fit.
  const std::string long_name(70, 'a');
  const auto cut = Make_Unique_Matlab_Names({long_name + "1", long_name + "2"}, {}, "channel");
  EXPECT_EQ(cut[0], std::string(63, 'a'));
  // The stem is shortened to make room for the counter: 61 + 2 characters is again 63.
  EXPECT_EQ(cut[1], std::string(61, 'a') + "_1");
}

namespace {

// Writes a file of two structures covering every primitive, plus the raw values it holds.
void write_round_trip_file(const std::string& mat_path, const std::string& values_path) {
  // These values expose a reader or writer that is only nearly right: negative zero compares equal
  // to zero, a denormal can be flushed, and 4000000000 does not fit a signed 32-bit integer.
  const float data[6] = {
      1.5f,  -0.0f, std::numeric_limits<float>::denorm_min(), 3.14159274f, std::numeric_limits<float>::infinity(),
      -1e38f};
  const double axis[3] = {-720.0, 0.1, 1.0 / 3.0};
  const double scale = 2.0 / 7.0;
  const uint32_t counts[2] = {7, 4000000000u};
  {
    // The raw file has no tags, so its order is the contract: 24 bytes of `data`, 24 of `axis`, 8
    // of `scale`, 8 of `counts`. The inner scope closes it before the MAT-file is begun.
    std::ofstream raw(values_path, std::ios::binary);
    raw.write(reinterpret_cast<const char*>(data), sizeof data);
    raw.write(reinterpret_cast<const char*>(axis), sizeof axis);
    raw.write(reinterpret_cast<const char*>(&scale), sizeof scale);
    raw.write(reinterpret_cast<const char*>(counts), sizeof counts);
  }
  std::FILE* f = std::fopen(mat_path.c_str(), "wb");
  // This returns from the helper only, but since `SetUp` calls it, GoogleTest then skips the test
  // body.
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Matlab_Write_Header(f));
  // Fields are matched by position: the twelve elements below must follow this order, the nested
  // `cfg` being the twelfth.
  const char* fields[] = {"data",   "axis", "units", "description", "one",    "empty",
                          "accent", "wide", "flag",  "scale",       "counts", "cfg"};
  const long chan = Matlab_Begin_Struct(f, "chan", 32, fields, 12);
  ASSERT_GE(chan, 0);
  const uint32_t data_dims[2] = {3, 2}, axis_dims[2] = {3, 1}, count_dims[2] = {2, 1};
  EXPECT_TRUE(Matlab_Write_Matrix(f, miSINGLE, 2, data_dims, data));
  EXPECT_TRUE(Matlab_Write_Matrix(f, miDOUBLE, 2, axis_dims, axis));
  EXPECT_TRUE(Matlab_Write_String(f, "bar", 10));
  EXPECT_TRUE(Matlab_Write_String(f, nullptr, 256));
  EXPECT_TRUE(Matlab_Write_String(f, "x", 10));
  EXPECT_TRUE(Matlab_Write_String(f, "", 10));
  EXPECT_TRUE(Matlab_Write_String(f, "\xE9t\xE9 \x80", 64));
  const char16_t wide[4] = {u'K', u'\u00f6', 0, 0};
  EXPECT_TRUE(Matlab_Write_Wide_String(f, wide, 4));
  EXPECT_TRUE(Matlab_Write_UInt8(f, 200));
  EXPECT_TRUE(Matlab_Write_Double(f, scale));
  EXPECT_TRUE(Matlab_Write_Matrix(f, miUINT32, 2, count_dims, counts));
  const char* cfg_fields[] = {"value", "name"};
  const long cfg = Matlab_Begin_Struct(f, "cfg", 24, cfg_fields, 2);
  EXPECT_TRUE(Matlab_Write_Double(f, 1.5));
  EXPECT_TRUE(Matlab_Write_String(f, "n", 64));
  EXPECT_TRUE(Matlab_End_Struct(f, cfg));
  // `cfg` is the last field of `chan`, so both structures end at the same byte, yet each has its
  // own count to patch.
  EXPECT_TRUE(Matlab_End_Struct(f, chan));
  const char* second_fields[] = {"empty_matrix"};
  const long second = Matlab_Begin_Struct(f, "while", 16, second_fields, 1);
  const uint32_t empty_dims[2] = {0, 1};
  EXPECT_TRUE(Matlab_Write_Matrix(f, miDOUBLE, 2, empty_dims, nullptr));
  EXPECT_TRUE(Matlab_End_Struct(f, second));
  EXPECT_TRUE(Matlab_Close(f));
}

// Returns an empty string on success, dropping the output, and otherwise the status and everything
// printed. Comparing with "" therefore shows the checker's own message in the failure.
std::string run(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "cannot run " + command;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // This is the raw wait status, so on Linux a checker that exits with 1 is shown as 256.
  const int status = pclose(pipe);
  return status == 0 ? "" : "exit " + std::to_string(status) + ": " + output;
}

// The checkers live beside this file.
std::string script(const char* name) { return (std::string(KORDAL_SOURCE_DIR) + "/tests/formats/data/") + name; }

class MatlabRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Per process: ctest runs these tests side by side, each rewriting its file.
    dir_ = std::filesystem::path(KORDAL_BINARY_DIR) / ("matfile_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    mat_ = (dir_ / "round_trip.mat").string();
    values_ = (dir_ / "round_trip.bin").string();
    write_round_trip_file(mat_, values_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string mat_, values_;
};

}  // namespace

TEST_F(MatlabRoundTrip, StructureByteCountsArePatched) {
  std::ifstream in(mat_, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t offset = 128, variables = 0;
  while (offset < b.size()) {
    ASSERT_EQ(word_at(b, offset), uint32_t{miMATRIX});
    // Each count must lead exactly to the next variable. A count left at 0 would land on the flags
    // tag, which is not `miMATRIX`. The nested `cfg` is stepped over inside `chan`, so two
    // variables are found.
    offset += 8 + word_at(b, offset + 4);
    ++variables;
  }
  EXPECT_EQ(offset, b.size());
  EXPECT_EQ(variables, 2u);
}

TEST_F(MatlabRoundTrip, ScipyLoadsEveryValueBitEqual) {
  // A missing interpreter or SciPy fails the test instead of skipping it, because the command then
  // exits with a nonzero status.
  EXPECT_EQ(run("/usr/bin/python3 " + script("check_matfile.py") + " " + mat_ + " " + values_), "");
}

TEST_F(MatlabRoundTrip, OctaveLoadsEveryValueBitEqual) {
  // `--norc` keeps startup files from affecting the result.
  EXPECT_EQ(run("octave-cli --norc --quiet " + script("check_matfile.m") + " " + mat_ + " " + values_), "");
}
