#include "formats/sdf_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <tuple>
#include <ctime>
#include <filesystem>
#include <string>

#include "analysis/utils.h"
#include "tests/support/writer_fixture.h"

namespace {

using namespace writer_test;

// Big-endian fields of a written file.
int32_t be(const Bytes& b, std::size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | b.at(at + i);
  return width == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}
double be_f64(const Bytes& b, std::size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | b.at(at + i);
  return std::bit_cast<double>(v);
}
float be_f32(const Bytes& b, std::size_t at) { return std::bit_cast<float>(static_cast<uint32_t>(be(b, at, 4))); }

constexpr std::size_t kDataHeader = 238, kVectorHeader = 386;

class SdfWriterTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    path_ = Path("export.sdf");
  }
  bool Write() { return Write_SDF_File(file_.get(), path_.c_str()); }
  std::string path_;
};

}  // namespace

TEST_F(SdfWriterTest, OnlyCrankAngleChannelsWriteNothing) {
  AddCrankAngleChannel();
  AddCycleChannel();
  log_.reports.clear();
  EXPECT_FALSE(Write());
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(log_.reports.empty()) << "the caller reports";
  EXPECT_FALSE(Write_SDF_File(nullptr, path_.c_str()));
}

TEST_F(SdfWriterTest, OneChannelOfAThousandPointsLaysOutEveryRecord) {
  AddCrankAngleChannel();  // not exported
  AddTimeChannel("Speed", 1000, 2);
  ChannelData& c = file_->channels[1];
  Copy_Bounded_Text(c.description, sizeof c.description, "Engine speed");
  c.data[10] = 2499.5f;  // the maximum
  c.data[11] = 2000.0f;  // the minimum (as data[0])
  ASSERT_TRUE(Write());
  const Bytes b = read_file(path_);
  const std::size_t comments = (24 + 11) + (24 + 13) + (24 + 12);  // engine name, comment, description
  EXPECT_EQ(b.size(), 2 + 80 + 156 + 148 + 18 + 212 + comments + 2006);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 0);
  // Record types and sizes at their places; the file header points at them.
  const std::size_t channel_header = kVectorHeader + 18, comment = channel_header + 212, y_data = comment + comments;
  for (auto [at, type, size] : {std::tuple<std::size_t, int, int>{2, 10, 80},
                                {82, 11, 156},
                                {kDataHeader, 12, 148},
                                {kVectorHeader, 13, 18},
                                {channel_header, 14, 212},
                                {comment, 20, 24 + 11},
                                {y_data, 17, 2006}}) {
    EXPECT_EQ(be(b, at, 2), type) << at;
    EXPECT_EQ(be(b, at + 2, 4), size) << at;
  }
  EXPECT_EQ(be(b, 2 + 36, 4), 238);
  EXPECT_EQ(be(b, 2 + 40, 4), 386);
  EXPECT_EQ(be(b, 2 + 44, 4), static_cast<int32_t>(channel_header));
  EXPECT_EQ(be(b, 2 + 60, 4), static_cast<int32_t>(y_data));
  EXPECT_EQ(be(b, 2 + 66, 2), 3) << "comment records";
  EXPECT_EQ(be(b, 2 + 72, 4), static_cast<int32_t>(comment));
  // Data header: 1000 points 20 us apart (2 steps of 0.01 ms).
  EXPECT_EQ(be(b, kDataHeader + 30, 2), 1000);
  EXPECT_EQ(be(b, kDataHeader + 32, 2), 999);
  EXPECT_FLOAT_EQ(be_f32(b, kDataHeader + 38), 2e-5f);
  EXPECT_DOUBLE_EQ(be_f64(b, kDataHeader + 122), 2e-5);
  EXPECT_EQ(be(b, kDataHeader + 134, 4), 1000);
  EXPECT_EQ(b[kDataHeader + 68], 's');
  // Channel header: name, units label, scale and offset of the range 2000 .. 2499.5.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[channel_header + 10])), "Speed");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[channel_header + 116])), "rpm");
  EXPECT_DOUBLE_EQ(be_f64(b, channel_header + 152), 499.5 / 65534);
  EXPECT_DOUBLE_EQ(be_f64(b, channel_header + 160), 2249.75);
  // Comments: engine name, file comment, channel description, each without terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[comment + 24]), 11), "Test engine");
  EXPECT_EQ(be(b, comment + 35 + 20, 2), 1) << "kind of the file comment";
  // Samples: the range ends give +-32767, values between truncate toward zero.
  const std::size_t samples = y_data + 6;
  EXPECT_EQ(be(b, samples + 2 * 10, 2), 32767);
  EXPECT_EQ(be(b, samples + 2 * 11, 2), -32767);
  for (uint32_t i : {1u, 500u, 999u}) {
    const double expected = std::trunc((c.data[i] - 2249.75) / (499.5 / 65534));
    EXPECT_NEAR(be(b, samples + 2 * i, 2), expected, 1.0) << i;
  }
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Speed: Set number of data points to 1000\n"));
}

TEST_F(SdfWriterTest, DateStampsNameCutAndFlatChannel) {
  std::tm local{};
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 3;
  local.tm_hour = 14;
  local.tm_min = 5;
  local.tm_isdst = -1;
  file_->date = std::mktime(&local);
  AddTimeChannel("A channel name that is forty characters!", 4, 1);
  for (int i = 0; i < 4; ++i) file_->channels[0].data[i] = 7.0f;
  ASSERT_TRUE(Write());
  const Bytes b = read_file(path_);
  EXPECT_EQ(be(b, 2 + 10, 2), 2024);
  EXPECT_EQ(be(b, 2 + 12, 2), 303);
  EXPECT_EQ(be(b, 2 + 14, 2), 1405);
  const std::size_t channel_header = kVectorHeader + 18;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[channel_header + 10])), "A channel name that is forty ");
  EXPECT_EQ(b[channel_header + 39], 0);
  EXPECT_EQ(be_f64(b, channel_header + 152), 0.0) << "min equals max: scale 0";
  const std::size_t samples = b.size() - 8;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(be(b, samples + 2 * i, 2), 0);
}

// A file without a date gets the zero stamps of an undated file, not 1970-01-01.
TEST_F(SdfWriterTest, AFileWithoutADateHasZeroStamps) {
  file_->date = kNoDate;
  AddTimeChannel("Speed", 4, 1);
  ASSERT_TRUE(Write());
  const Bytes b = read_file(path_);
  for (const std::size_t field : {10u, 12u, 14u}) EXPECT_EQ(be(b, 2 + field, 2), 0) << field;
}

TEST_F(SdfWriterTest, MismatchedChannelsAreRefusedAndNothingIsOpened) {
  write_file(path_, "old", 3);
  AddTimeChannel("Speed", 100, 2);
  AddTimeChannel("Torque", 100, 4);
  AddTimeChannel("Flow", 50, 2);
  EXPECT_FALSE(Write());
  EXPECT_EQ(log_.LevelOf("Torque: Resolution different to other channels (4 vs 2)"), LOG_ERROR);
  EXPECT_EQ(log_.LevelOf("Flow: Number of data points different to other channels (50 vs 100)"), LOG_ERROR);
  EXPECT_EQ(read_file(path_), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(SdfWriterTest, WriteErrorIsReportedAndKeepsTheOldFile) {
  write_file(path_, "old", 3);
  AddTimeChannel("Speed", 20000, 1);
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(Write());
  }
  EXPECT_EQ(log_.LevelOf("could not be written"), LOG_ERROR);
  EXPECT_EQ(read_file(path_), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(Write_SDF_File(file_.get(), Path("missing/export.sdf").c_str()));
}
