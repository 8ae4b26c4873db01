// Source resolution: statistic selectors, value forms, engine parameters and name matchers.
#include "realtime/source_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "diagram/plot_list.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

constexpr uint32_t kImep = AnalysisType::GROSS_IMEP;

// A crank-angle channel P1 (analysed), a second crank-angle channel P2 and a cycle
// channel SPEED; P1 is a member of two statistics groups.
class SourceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(4, 2);
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "SPEED", false));
    ChannelData& speed = file_->channels[2];
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = 1;
    speed.data = static_cast<float*>(calloc(4, sizeof(float)));  // the file frees it
    const uint32_t types = Number_Of_Analysis_Types();
    results_.assign(types, ChannelData{});
    requested_.assign(types, 3);
    own_.assign(types, CycleStatistics{});
    for (uint32_t t = 0; t < types; ++t) own_[t].sum = 1.0f;
    results_[kImep].abscissa.type = ABSCISSA_CYCLE;
    results_[kImep].data = imep_;
    for (int g = 0; g < 2; ++g) {
      member_[g].assign(types, CycleStatistics{});
      for (uint32_t t = 0; t < types; ++t) member_[g][t].mean = 10.0f + g;
      groups_[g].number_of_members = 1;
      groups_[g].members = &member_channel_;
      groups_[g].number_of_types = types;
      groups_[g].member_statistics = member_[g].data();
    }
    config_.channel = 0;
    config_.cycles = 4;
    config_.results = results_.data();
    config_.requested = requested_.data();
    config_.cycle_statistics = own_.data();
    config_.number_of_types = types;
    config_.channel_statistics.sum = 5.0f;
    speed_config_.channel = 2;
    speed_config_.channel_statistics.sum = 7.0f;
    configs_[0] = config_;
    configs_[1] = speed_config_;
    analysis_.configs = configs_;
    analysis_.number_of_configs = 2;
    analysis_.groups = groups_;
    analysis_.number_of_groups = 2;
    source_.file = file_.get();
    source_.analysis = &analysis_;
  }

  const void* Get(uint32_t kind, uint32_t channel, int32_t statistic, uint32_t type, uint32_t* form = nullptr,
                  uint32_t* element = nullptr) {
    return GetSourceData(kind, &source_, channel, statistic, type, nullptr, element, form, nullptr);
  }

  FilePtr file_;
  float imep_[4] = {};
  std::vector<ChannelData> results_;
  std::vector<uint8_t> requested_;
  std::vector<CycleStatistics> own_;
  std::vector<CycleStatistics> member_[2];
  uint32_t member_channel_ = 0;
  StatisticsGroup groups_[2]{};
  AnalysisConfig config_{}, speed_config_{};
  AnalysisConfig configs_[2]{};
  AnalysisCollection analysis_{};
  DataSource source_;
};

TEST_F(SourceDataTest, StatisticSelectors) {
  struct Case {
    int32_t statistic;
    const float* expected;
  };
  const CycleStatistics& own = own_[kImep];
  const Case cases[] = {
      {0, nullptr},    {20, nullptr},    {40, nullptr},
      {15, nullptr},   {1, &own.sum},    {81, &own.sum},
      {121, &own.sum}, {2, &own.mean},   {6, &own.cov},
      {7, &own.lnv},   {10, &own.range}, {22, &member_[0][kImep].mean},  // the first group that lists the channel
  };
  for (const Case& c : cases) {
    uint32_t form = 0;
    EXPECT_EQ(Get(PLOT_ANALYSIS, 0, c.statistic, kImep, &form), c.expected) << c.statistic;
    EXPECT_EQ(form, kValueFormSingle) << c.statistic;
  }
}

TEST_F(SourceDataTest, RawChannelForms) {
  uint32_t form = 0;
  EXPECT_EQ(Get(PLOT_DATA, 2, 21, 0, &form), &configs_[1].channel_statistics.sum);  // group code ignored
  EXPECT_EQ(Get(PLOT_DATA, 2, -1, 0, &form), file_->channels[2].data);
  EXPECT_EQ(form, kValueFormSingle);
  const uint32_t start = 5, resolution = 1, samples = 1;
  Set_Channel_Measurement_Tables(file_.get(), 2, 1, &start, &resolution, &samples);
  file_->channels[2].abscissa.type = ABSCISSA_CYCLE;
  Get(PLOT_DATA, 2, -1, 0, &form);
  EXPECT_EQ(form, kValueFormPerCycle);

  uint32_t samples_out = 0;
  EXPECT_EQ(GetSourceData(PLOT_DATA, &source_, 0, 3, 0, nullptr, nullptr, &form, &samples_out),
            file_->channels[0].data);
  EXPECT_EQ(form, kValueFormTrace);
  EXPECT_EQ(samples_out, 720u);

  EXPECT_EQ(GetSourceData(PLOT_ABSCISSA, &source_, 0, -1, 0, nullptr, nullptr, &form, &samples_out),
            file_->channels[0].abscissa.sample_theta);
  EXPECT_EQ(form, kValueFormCrankAngle);
}

TEST_F(SourceDataTest, DisabledResultAndOutOfRangeChannel) {
  uint32_t form = 0;
  EXPECT_EQ(Get(PLOT_ANALYSIS, 0, -1, kImep, &form), imep_);
  EXPECT_EQ(form, kValueFormPerCycle);
  requested_[kImep] = 0;
  EXPECT_EQ(Get(PLOT_ANALYSIS, 0, -1, kImep, &form), nullptr);
  EXPECT_EQ(form, kValueFormSingle);
  form = 99;
  EXPECT_EQ(Get(PLOT_DATA, 3, -1, 0, &form), nullptr);
  EXPECT_EQ(form, 99u);  // early returns write no output
}

TEST_F(SourceDataTest, EngineParameters) {
  uint32_t element = 0;
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 32, nullptr, &element), nullptr);
  EXPECT_EQ(element, kElementF32);
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 7, nullptr, &element), nullptr);  // CYCLE has no file value
  EXPECT_EQ(element, kElementU32);
  EXPECT_EQ(Get(PLOT_PARAMETER, 99, -1, 0, nullptr, &element), &file_->engine.bore);
  EXPECT_EQ(Get(PLOT_PARAMETER, 99, -1, 27, nullptr, &element), nullptr);
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 27, nullptr, &element), &configs_[0].settings.poly_comp_start_angle);

  auto daq = std::make_unique<DAQStructure>();
  daq->daq_source = &source_;
  EXPECT_EQ(GetSourceData(PLOT_PARAMETER, &source_, 0, -1, 10, daq.get(), &element, nullptr, nullptr), nullptr);
  daq->pressure_group_found = 1;
  daq->pressure_group = 1;
  EXPECT_EQ(GetSourceData(PLOT_PARAMETER, &source_, 0, -1, 10, daq.get(), &element, nullptr, nullptr),
            &member_[1][kImep].mean);
  EXPECT_EQ(GetLiveEngineParameter(4, daq.get(), &element), &daq->engine.compression_ratio);
}

TEST_F(SourceDataTest, StatisticsPointers) {
  StatisticsPointers pointers;
  GetStatisticsPointers(PLOT_ANALYSIS, &source_, 0, kImep, &pointers);
  EXPECT_EQ(pointers.sum, &own_[kImep].sum);
  EXPECT_EQ(pointers.range, &own_[kImep].range);
  GetStatisticsPointers(PLOT_PARAMETER, &source_, 0, kImep, &pointers);
  EXPECT_EQ(pointers.sum, nullptr);
  EXPECT_EQ(pointers.range, nullptr);
}

TEST_F(SourceDataTest, AnalysisTypeMatcher) {
  LogCapture log;
  char name[64] = "NO SUCH TYPE";
  uint32_t type = 0;
  EXPECT_FALSE(DetermineAnalysisType(name, "PMAX3", nullptr, &type, false));
  ASSERT_TRUE(DetermineAnalysisType(name, "PMAX3", nullptr, &type, true));
  EXPECT_EQ(type, static_cast<uint32_t>(AnalysisType::MAX_PRESSURE));
  EXPECT_STREQ(name, "MAX_PRESSURE");
  EXPECT_TRUE(log.Contains("using stripped channel name PMAX"));
}

TEST_F(SourceDataTest, AbscissaParameterAndChannelMatchers) {
  struct Case {
    const char* name;
    uint32_t abscissa;
    uint32_t code;
  };
  for (const Case& c : {Case{"CAD", ABSCISSA_CRANKANGLE, CALC_CRANKANGLE}, Case{"VOLUME", ABSCISSA_CRANKANGLE, 1},
                        Case{"DISP", ABSCISSA_CRANKANGLE, 2}, Case{"CA", ABSCISSA_TIME, 0}}) {
    uint32_t code = 99;
    EXPECT_TRUE(DetermineAbscissaType(c.name, c.abscissa, &code, false));
    EXPECT_EQ(code, c.code) << c.name;
  }
  char channel[64] = "par", parameter[64] = "BORE";
  uint32_t number = 99;
  EXPECT_FALSE(DetermineParameterType("X", channel, parameter, &number, false));
  std::strcpy(channel, "PAR");
  EXPECT_TRUE(DetermineParameterType("X", channel, parameter, &number, false));
  EXPECT_EQ(number, 0u);

  char file_channel[64] = "p2";
  uint32_t index = 99;
  EXPECT_TRUE(DetermineFileChannel(file_.get(), file_channel, 0, "sig", &index, false));
  EXPECT_EQ(index, 1u);
  std::strcpy(file_channel, "GONE");
  EXPECT_FALSE(DetermineFileChannel(file_.get(), file_channel, 0, "SPEED", &index, false));
  EXPECT_TRUE(DetermineFileChannel(file_.get(), file_channel, 0, "SPEED", &index, true));
  EXPECT_EQ(index, 2u);
  EXPECT_STREQ(file_channel, "SPEED");
}

}  // namespace
