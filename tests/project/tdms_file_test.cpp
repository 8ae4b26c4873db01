// TDMS indicating data imported into a data file, against files a Python script writes from the
// format's published description; a data file written as raw data and read back.
#include "project/tdms_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/tdms_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

constexpr uint32_t kSamples = 1440;  // 720 degrees at half a degree

class TdmsImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixtures_ = std::make_unique<TdmsFixtures>("kordal_tdms_import"); }
  static void TearDownTestSuite() { fixtures_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(fixtures_->made());
    file_ = Create_FileData();
  }
  void TearDown() override {
    Release_FileData(file_);
    Free_Buffer(&file_);
  }

  static std::string Path(const std::string& name) { return fixtures_->Path(name); }
  bool Load(const std::string& name) { return LoadTDMSFile(file_, Path(name).c_str(), nullptr); }
  const ChannelData& Channel(uint32_t i) const { return file_->channels[i]; }

  FileData* file_ = nullptr;
  static inline std::unique_ptr<TdmsFixtures> fixtures_;
};

TEST_F(TdmsImportTest, ReadsTheEngineTheGroupsAndTheirChannels) {
  ASSERT_TRUE(Load("indicating.tdms"));
  EXPECT_STREQ(file_->comment, "Test bed 4");
  const EngineData& engine = file_->engine;
  EXPECT_EQ(file_->crank_resolution, 720u);  // GroupRES 0.5
  EXPECT_EQ(engine.number_of_cylinders, 4u);
  EXPECT_EQ(engine.bore, 86.0f);
  EXPECT_EQ(engine.stroke, static_cast<float>(2 * 43.2));
  EXPECT_EQ(engine.conrod_length, 145.5f);
  EXPECT_EQ(engine.compression_ratio, 10.5f);
  EXPECT_EQ(engine.pin_offset[15], 0.4f);
  EXPECT_EQ(engine.ivo_ca, 350.5f);
  EXPECT_EQ(engine.evc_ca, -355.5f);

  // Four crank-angle channels, the results channel named "Indicating", the time channel.
  ASSERT_EQ(file_->number_of_channels, 6u);
  EXPECT_EQ(file_->number_of_cycles, 3u);
  const ChannelData& p2 = Channel(1);
  EXPECT_STREQ(p2.name, "P2");
  EXPECT_STREQ(p2.units, "bar");
  EXPECT_EQ(p2.type, CHANNEL_CYLPR);
  EXPECT_STREQ(p2.description, "Cylinder Pressure for Cylinder 1");
  EXPECT_EQ(p2.abscissa.type, ABSCISSA_CRANKANGLE);
  EXPECT_STREQ(p2.abscissa.units, "deg");
  EXPECT_EQ(p2.abscissa.start[0], Theta_To_Sample(file_, -360.0f));  // the cycle from -360 degrees
  EXPECT_EQ(p2.samples_per_cycle, kSamples);
  EXPECT_EQ(p2.soc_config.type, SOC_FIXED);
  EXPECT_EQ(p2.soc_config.fixed_value, -30.0f);
  EXPECT_EQ(p2.offset_config.type, OFFSET_NONE);
  ASSERT_TRUE(p2.loaded);
  EXPECT_FLOAT_EQ(p2.data[2 * kSamples + 5], 1.0f + 2 + 0.001f * 5 + 20);
  EXPECT_EQ(Channel(3).type, CHANNEL_INLETPR);

  // TDC offsets relative to the channel numbered 1, to a fifth of a degree.
  EXPECT_EQ(Channel(0).tdc_offset, 0.0f);
  EXPECT_FLOAT_EQ(Channel(1).tdc_offset, 180.2f);
  EXPECT_FLOAT_EQ(Channel(2).tdc_offset, 360.8f);
  EXPECT_FLOAT_EQ(Channel(3).tdc_offset, -1.2f);

  const ChannelData& imep = Channel(4);
  EXPECT_EQ(imep.type, CHANNEL_RESULTS);
  EXPECT_EQ(imep.abscissa.type, ABSCISSA_CYCLE);
  EXPECT_STREQ(imep.abscissa.units, "cycle");
  EXPECT_EQ(imep.samples_per_cycle, 3u);
  EXPECT_EQ(imep.data[2], 6.0f);

  const ChannelData& speed = Channel(5);
  EXPECT_EQ(speed.abscissa.type, ABSCISSA_TIME);
  EXPECT_STREQ(speed.abscissa.units, "ms");
  EXPECT_EQ(speed.samples_per_cycle, 3u);
  EXPECT_EQ(speed.data[1], 1001.0f);
  EXPECT_EQ(file_->time_resolution, static_cast<double>(0.02f));
  EXPECT_STREQ(speed.description, "Unknown for Cylinder 1");
}

TEST_F(TdmsImportTest, TheCasesOfTheLayout) {
  // Each file starts on a data file of 3600 samples per revolution.
  struct Case {
    const char* file;
    bool loaded;
    uint32_t channels, crank_resolution, cylinders;
  };
  for (const Case& c :
       {Case{"wrong_author.tdms", false, 0, 3600, 1}, Case{"company_author.tdms", false, 0, 3600, 1},
        Case{"fine_resolution.tdms", false, 0, 7200, 1}, Case{"zero_resolution.tdms", false, 0, 3600, 4},
        Case{"many_cylinders.tdms", true, 1, 720, 16}}) {
    Release_FileData(file_);
    Free_Buffer(&file_);
    file_ = Create_FileData();
    Set_Crank_Resolution(file_, 3600);
    EXPECT_EQ(Load(c.file), c.loaded) << c.file;
    EXPECT_EQ(file_->number_of_channels, c.channels) << c.file;
    EXPECT_EQ(file_->crank_resolution, c.crank_resolution) << c.file;
    EXPECT_EQ(file_->engine.number_of_cylinders, c.cylinders) << c.file;
  }
}

TEST_F(TdmsImportTest, ShortPolytropicAndUnusedChannels) {
  ASSERT_TRUE(Load("short_channel.tdms"));
  ASSERT_EQ(file_->number_of_channels, 2u);
  EXPECT_EQ(file_->number_of_cycles, 1u);  // the short channel holds one whole cycle
  EXPECT_EQ(Channel(1).data[kSamples - 1], 7.0f);
  EXPECT_FLOAT_EQ(Channel(1).tdc_offset, -1.2f);  // rounds like a positive offset
  Release_FileData(file_);
  Free_Buffer(&file_);
  file_ = Create_FileData();

  ASSERT_TRUE(Load("polytropic.tdms"));
  const OffsetConfig& offset = Channel(0).offset_config;
  EXPECT_EQ(offset.type, OFFSET_NONE);
  EXPECT_EQ(offset.start_window, -100.0f);
  EXPECT_EQ(offset.finish_window, -60.0f);
  EXPECT_EQ(offset.window_size, 10u);
  EXPECT_FLOAT_EQ(offset.polytropic_value, 1.35f);
  EXPECT_FLOAT_EQ(offset.fixed_value, 1.013f);
  Release_FileData(file_);
  Free_Buffer(&file_);
  file_ = Create_FileData();

  ASSERT_TRUE(Load("not_used.tdms"));
  ASSERT_EQ(file_->number_of_channels, 2u);
  EXPECT_TRUE(Channel(0).loaded);
  EXPECT_FALSE(Channel(1).loaded);
  EXPECT_EQ(Channel(1).data, nullptr);
}

TEST_F(TdmsImportTest, AFileWithoutANameEndsWithItsCode) {
  LogCapture log;
  EXPECT_FALSE(Load("no_name.tdms"));
  EXPECT_EQ(file_->number_of_channels, 0u);
  EXPECT_EQ(log.LevelOf("TDMS Error: " + std::to_string(DDC_PropertyDoesNotExist)), LOG_DEBUG);
  EXPECT_FALSE(LoadTDMSFile(file_, Path("missing.tdms").c_str(), nullptr));
  EXPECT_FALSE(LoadTDMSFile(nullptr, Path("indicating.tdms").c_str(), nullptr));
  EXPECT_EQ(ReadTDMSChannelGroups(nullptr, file_), kTdmsNoFileHandle);
}

TEST_F(TdmsImportTest, ADataFileWrittenAsRawDataReadsBack) {
  ASSERT_TRUE(Load("indicating.tdms"));
  const std::string path = Path("raw.tdms");
  ASSERT_TRUE(SaveTDMSFile(file_, path.c_str()));
  EXPECT_FALSE(SaveTDMSFile(file_, path.c_str()));  // never over an existing file

  DDCFileHandle tdms = nullptr;
  ASSERT_EQ(DDC_OpenFileEx(path.c_str(), "TDMS", 1, &tdms), DDC_NoError);
  char text[64];
  ASSERT_EQ(DDC_GetFileProperty(tdms, "name", text, sizeof text), DDC_NoError);
  EXPECT_STREQ(text, "KordalRT Combustion Data");
  DDCChannelGroupHandle group = nullptr;
  ASSERT_EQ(DDC_GetChannelGroups(tdms, &group, 1), DDC_NoError);
  ASSERT_EQ(DDC_GetChannelGroupProperty(group, "name", text, sizeof text), DDC_NoError);
  EXPECT_STREQ(text, "Raw Data");
  std::vector<DDCChannelHandle> channels(6);
  ASSERT_EQ(DDC_GetChannels(group, channels.data(), channels.size()), DDC_NoError);
  for (uint32_t i = 0; i < 6; ++i) {
    const ChannelData& c = Channel(i);
    ASSERT_EQ(DDC_GetChannelProperty(channels[i], "name", text, sizeof text), DDC_NoError);
    EXPECT_STREQ(text, c.name);
    ASSERT_EQ(DDC_GetChannelProperty(channels[i], "unit_string", text, sizeof text), DDC_NoError);
    EXPECT_STREQ(text, c.units);
    DDCDataType type;
    ASSERT_EQ(DDC_GetDataType(channels[i], &type), DDC_NoError);
    EXPECT_EQ(type, DDC_Float);
    unsigned long long count = 0;
    ASSERT_EQ(DDC_GetNumDataValues(channels[i], &count), DDC_NoError);
    const uint64_t expected = i < 4 ? uint64_t{kSamples} * 3 : 3;
    ASSERT_EQ(count, expected) << i;
    std::vector<float> values(count);
    ASSERT_EQ(DDC_GetDataValues(channels[i], 0, count, values.data()), DDC_NoError);
    EXPECT_EQ(std::vector<float>(c.data, c.data + count), values) << i;
  }
  DDC_CloseFile(tdms);
}

}  // namespace
