// The TDMS layer against files a Python script writes from the format's published description,
// its own writer read back, and damaged files.
#include "platform/tdms/tdms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tdms_fixtures.h"

namespace {

class TdmsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixtures_ = std::make_unique<TdmsFixtures>("kordal_tdms"); }
  static void TearDownTestSuite() { fixtures_.reset(); }
  void SetUp() override { ASSERT_TRUE(fixtures_->made()); }
  void TearDown() override {
    if (file_) DDC_CloseFile(file_);
  }

  static std::string Path(const std::string& name) { return fixtures_->Path(name); }

  void Open(const std::string& name) { ASSERT_EQ(DDC_OpenFileEx(Path(name).c_str(), "TDMS", 1, &file_), DDC_NoError); }

  std::vector<DDCChannelGroupHandle> Groups() const {
    unsigned int count = 0;
    EXPECT_EQ(DDC_GetNumChannelGroups(file_, &count), DDC_NoError);
    std::vector<DDCChannelGroupHandle> groups(count);
    EXPECT_EQ(DDC_GetChannelGroups(file_, groups.data(), count), DDC_NoError);
    return groups;
  }

  static std::vector<DDCChannelHandle> Channels(DDCChannelGroupHandle group) {
    unsigned int count = 0;
    EXPECT_EQ(DDC_GetNumChannels(group, &count), DDC_NoError);
    std::vector<DDCChannelHandle> channels(count);
    EXPECT_EQ(DDC_GetChannels(group, channels.data(), count), DDC_NoError);
    return channels;
  }

  static std::vector<double> Values(DDCChannelHandle channel) {
    unsigned long long count = 0;
    EXPECT_EQ(DDC_GetNumDataValues(channel, &count), DDC_NoError);
    std::vector<double> values(count);
    EXPECT_EQ(DDC_GetDataValuesAsDouble(channel, 0, count, values.data()), DDC_NoError);
    return values;
  }

  static std::string Text(DDCChannelHandle channel, const char* name) {
    unsigned int length = 0;
    if (DDC_GetChannelStringPropertyLength(channel, name, &length) != DDC_NoError) return "<none>";
    std::string text(length + 1, '\0');
    EXPECT_EQ(DDC_GetChannelProperty(channel, name, text.data(), text.size()), DDC_NoError);
    text.resize(length);
    return text;
  }

  DDCFileHandle file_ = nullptr;
  static inline std::unique_ptr<TdmsFixtures> fixtures_;
};

TEST_F(TdmsTest, ReadsChunksSegmentsWithoutMetadataAndIncrementalMetadata) {
  Open("segments.tdms");
  unsigned int length = 0;
  ASSERT_EQ(DDC_GetFileStringPropertyLength(file_, "name", &length), DDC_NoError);
  char name[16];
  ASSERT_EQ(DDC_GetFileProperty(file_, "name", name, length + 1), DDC_NoError);
  EXPECT_STREQ(name, "segments");
  EXPECT_EQ(DDC_GetFileProperty(file_, "name", name, length), DDC_BufferTooSmall);
  EXPECT_EQ(DDC_GetFileStringPropertyLength(file_, "author", &length), DDC_PropertyDoesNotExist);

  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 1u);
  double rate = 0;
  int count = 0;
  EXPECT_EQ(DDC_GetChannelGroupPropertyDouble(groups[0], "Rate", &rate), DDC_NoError);
  EXPECT_EQ(rate, 2.5);
  EXPECT_EQ(DDC_GetChannelGroupPropertyInt32(groups[0], "Count", &count), DDC_NoError);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(DDC_GetChannelGroupPropertyDouble(groups[0], "Count", &rate), DDC_NoError);  // numbers convert
  EXPECT_EQ(rate, 7.0);
  EXPECT_EQ(DDC_GetChannelGroupPropertyDouble(groups[0], "Note", &rate), DDC_InvalidDataType);
  EXPECT_EQ(DDC_GetChannelGroupPropertyDouble(groups[0], "Missing", &rate), DDC_PropertyDoesNotExist);

  const auto channels = Channels(groups[0]);
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(Text(channels[0], "name"), "A");
  EXPECT_EQ(Text(channels[2], "name"), "C'q");
  EXPECT_EQ(Text(channels[0], "unit_string"), "bar");
  EXPECT_EQ(Values(channels[0]), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(Values(channels[1]), (std::vector<double>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(Values(channels[2]), (std::vector<double>{-1, 2}));

  DDCDataType type;
  ASSERT_EQ(DDC_GetDataType(channels[1], &type), DDC_NoError);
  EXPECT_EQ(type, DDC_Float);
  float floats[3];
  ASSERT_EQ(DDC_GetDataValues(channels[1], 3, 3, floats), DDC_NoError);  // across two segments
  EXPECT_EQ(floats[0], 40.0f);
  EXPECT_EQ(floats[2], 60.0f);
  EXPECT_EQ(DDC_GetDataValues(channels[1], 4, 3, floats), DDC_IndexOutOfRange);
}

TEST_F(TdmsTest, ReadsInterleavedAndBigEndianData) {
  Open("interleaved.tdms");
  const auto channels = Channels(Groups().at(0));
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(Values(channels[0]), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Values(channels[1]), (std::vector<double>{-1, -2, -3, -4}));
  DDC_CloseFile(file_);
  file_ = nullptr;

  Open("big_endian.tdms");
  EXPECT_EQ(Values(Channels(Groups().at(0)).at(0)), (std::vector<double>{1.5, -2.5, 1e10}));
}

// Windows anywhere in a channel written in many small chunks, whose layout changes between
// segments, read the values the writing script stored beside the file.
TEST_F(TdmsTest, ReadsAnyWindowOfManySmallChunks) {
  const auto expected = [](const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<double> values(bytes.size() / sizeof(double));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
  };
  Open("chunks.tdms");
  const auto channels = Channels(Groups().at(0));
  ASSERT_EQ(channels.size(), 2u);
  const std::vector<double> wanted[] = {expected("chunks_x.f64"), expected("chunks_y.f64")};
  for (int c = 0; c < 2; ++c) {
    const std::vector<double>& all = wanted[c];
    ASSERT_GT(all.size(), 1000u);
    EXPECT_EQ(Values(channels[c]), all) << c;
    for (size_t first = 0; first < all.size(); first += 37)
      for (size_t count : {size_t{1}, size_t{5}, size_t{333}, all.size() - first}) {
        count = std::min(count, all.size() - first);
        std::vector<double> window(count);
        ASSERT_EQ(DDC_GetDataValuesAsDouble(channels[c], first, count, window.data()), DDC_NoError);
        ASSERT_TRUE(std::equal(window.begin(), window.end(), all.begin() + static_cast<long>(first)))
            << c << " " << first << " " << count;
      }
    double past[2];
    EXPECT_EQ(DDC_GetDataValuesAsDouble(channels[c], all.size() - 1, 2, past), DDC_IndexOutOfRange);
  }
  // In the stored type, across the change from interleaved to big-endian chunks.
  std::vector<int16_t> raw(300);
  ASSERT_EQ(DDC_GetDataValues(channels[0], 1300, raw.size(), raw.data()), DDC_NoError);
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(raw[i], wanted[0][1300 + i]) << i;
}

TEST_F(TdmsTest, WhatTheWriterSavesReadsBack) {
  const std::string path = Path("written.tdms");
  DDCFileHandle out = nullptr;
  ASSERT_EQ(DDC_CreateFile(path.c_str(), "TDMS", "Run", "Combustion", "", nullptr, &out), DDC_NoError);
  DDCChannelGroupHandle group = nullptr;
  ASSERT_EQ(DDC_AddChannelGroup(out, "Raw Data", "from here", &group), DDC_NoError);
  EXPECT_EQ(DDC_AddChannelGroup(out, "Raw Data", "", &group), DDC_InvalidArgument);
  ASSERT_EQ(DDC_CreateChannelGroupPropertyInt32(group, "NCyl", 6), DDC_NoError);
  DDCChannelHandle pressure = nullptr, empty = nullptr;
  ASSERT_EQ(DDC_AddChannel(group, DDC_Float, "P'1", "Cylinder Pressure", "bar", &pressure), DDC_NoError);
  ASSERT_EQ(DDC_AddChannel(group, DDC_Double, "Empty", "", "", &empty), DDC_NoError);
  ASSERT_EQ(DDC_CreateChannelPropertyDouble(pressure, "Gain", 0.25), DDC_NoError);
  const float values[] = {1.5f, -2.25f, 3e6f};
  ASSERT_EQ(DDC_SetDataValues(pressure, values, 3), DDC_NoError);
  // The user's own files named like the save's temporary stay as they are.
  const std::vector<std::string> users = {path + ".tmp" + std::to_string(::getpid()),
                                          path + ".tmp" + std::to_string(::getpid()) + "-0"};
  for (const std::string& user : users) std::ofstream(user, std::ios::binary) << "the user's";
  ASSERT_EQ(DDC_SaveFile(out), DDC_NoError);
  DDC_CloseFile(out);
  for (const std::string& user : users) {
    std::ifstream kept(user, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "the user's")
        << user;
  }

  DDCFileHandle again = nullptr;
  EXPECT_EQ(DDC_CreateFile(path.c_str(), "TDMS", "Run", "", "", "", &again), DDC_FileAlreadyExists);

  Open("written.tdms");
  unsigned int length = 0;
  EXPECT_EQ(DDC_GetFileStringPropertyLength(file_, "title", &length), DDC_NoError);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(DDC_GetFileStringPropertyLength(file_, "author", &length), DDC_PropertyDoesNotExist);
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 1u);
  int cylinders = 0;
  EXPECT_EQ(DDC_GetChannelGroupPropertyInt32(groups[0], "NCyl", &cylinders), DDC_NoError);
  EXPECT_EQ(cylinders, 6);
  const auto channels = Channels(groups[0]);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(Text(channels[0], "name"), "P'1");
  EXPECT_EQ(Text(channels[0], "description"), "Cylinder Pressure");
  EXPECT_EQ(Text(channels[0], "unit_string"), "bar");
  EXPECT_EQ(Values(channels[0]), (std::vector<double>{1.5, -2.25, 3e6}));
  EXPECT_TRUE(Values(channels[1]).empty());
  EXPECT_EQ(DDC_SetDataValues(channels[0], values, 1), DDC_FileIsReadOnly);
}

TEST_F(TdmsTest, DamagedFilesAreRefusedOrReadWithinTheirBytes) {
  std::ifstream in(Path("segments.tdms"), std::ios::binary);
  const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<bool> cut_named;  // for each file that opened: whether it says it is cut
  const auto try_file = [&](const std::string& bytes) {
    { std::ofstream(Path("damaged.tdms"), std::ios::binary | std::ios::trunc) << bytes; }
    DDCFileHandle damaged = nullptr;
    const int status = DDC_OpenFileEx(Path("damaged.tdms").c_str(), "TDMS", 1, &damaged);
    if (status != DDC_NoError) {
      EXPECT_EQ(damaged, nullptr);
      return status;
    }
    unsigned long long size = 0, stated_end = 0;
    EXPECT_EQ(DDC_GetFileCut(damaged, &size, &stated_end), DDC_NoError);
    EXPECT_EQ(size, bytes.size());
    cut_named.push_back(stated_end > size);
    // Whatever the reader took from the file reads back in full.
    unsigned int groups = 0;
    DDC_GetNumChannelGroups(damaged, &groups);
    std::vector<DDCChannelGroupHandle> handles(groups);
    DDC_GetChannelGroups(damaged, handles.data(), groups);
    for (DDCChannelGroupHandle group : handles)
      for (DDCChannelHandle channel : Channels(group)) Values(channel);
    DDC_CloseFile(damaged);
    return status;
  };
  // Every cut that opens says it is cut short, but one between two segments, which leaves a
  // whole file of fewer segments; the whole file does not.
  std::vector<std::size_t> boundaries;
  for (std::size_t at = 0; at + 28 <= whole.size();) {
    uint64_t length = 0;
    std::memcpy(&length, whole.data() + at + 12, sizeof length);
    at += 28 + length;
    boundaries.push_back(at);
  }
  ASSERT_EQ(boundaries.back(), whole.size());
  for (std::size_t length = 0; length < whole.size(); ++length) {
    cut_named.clear();
    try_file(whole.substr(0, length));
    const bool boundary = std::count(boundaries.begin(), boundaries.end(), length) > 0;
    if (!cut_named.empty()) {
      EXPECT_EQ(cut_named[0], !boundary) << length;
    }
  }
  cut_named.clear();
  EXPECT_EQ(try_file(whole), DDC_NoError);
  EXPECT_EQ(cut_named, std::vector<bool>{false});

  // Stray bytes after the whole segments: the segments are read whole and the bytes counted,
  // never a refusal or a cut; the start of a lead-in at the end is a cut.
  Open("segments.tdms");
  std::vector<std::vector<double>> values;
  for (DDCChannelGroupHandle group : Groups())
    for (DDCChannelHandle channel : Channels(group)) values.push_back(Values(channel));
  const struct {
    std::string tail;
    unsigned long long trailing;
    bool cut;
  } tails[] = {{std::string(1, '\0'), 1, false},
               {std::string(100, 'x'), 100, false},
               {std::string(4096, '\xff'), 4096, false},
               {"TDSm\x0e", 0, true},
               {"TD", 0, true},
               {"TDx", 3, false}};
  for (const auto& t : tails) {
    SCOPED_TRACE(t.tail.size());
    { std::ofstream(Path("tail.tdms"), std::ios::binary | std::ios::trunc) << whole + t.tail; }
    DDCFileHandle tailed = nullptr;
    ASSERT_EQ(DDC_OpenFileEx(Path("tail.tdms").c_str(), "TDMS", 1, &tailed), DDC_NoError);
    unsigned long long size = 0, stated_end = 0, trailing = 0;
    EXPECT_EQ(DDC_GetFileCut(tailed, &size, &stated_end), DDC_NoError);
    EXPECT_EQ(DDC_GetFileTrailingBytes(tailed, &trailing), DDC_NoError);
    EXPECT_EQ(stated_end > size, t.cut);
    EXPECT_EQ(trailing, t.trailing);
    std::vector<std::vector<double>> read;
    DDCFileHandle kept = file_;
    file_ = tailed;
    for (DDCChannelGroupHandle group : Groups())
      for (DDCChannelHandle channel : Channels(group)) read.push_back(Values(channel));
    file_ = kept;
    EXPECT_EQ(read, values);
    DDC_CloseFile(tailed);
  }

  // Counts and lengths far beyond the file: the object count, then the first path's length.
  for (std::size_t at : {28u, 32u}) {
    std::string huge = whole;
    huge.replace(at, 4, "\xff\xff\xff\x7f", 4);
    EXPECT_EQ(try_file(huge), DDC_InvalidFileFormat) << at;
  }
  std::string not_tdms = whole;
  not_tdms[0] = 'X';
  EXPECT_EQ(try_file(not_tdms), DDC_InvalidFileFormat);
  EXPECT_EQ(DDC_OpenFileEx(Path("missing.tdms").c_str(), "TDMS", 1, &file_), DDC_FileDoesNotExist);
  EXPECT_EQ(DDC_OpenFileEx(Path("segments.tdms").c_str(), "TDM", 1, &file_), DDC_InvalidArgument);
}

}  // namespace
