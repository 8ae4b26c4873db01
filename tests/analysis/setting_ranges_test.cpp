// The corrections a reader of stored settings applies: a value that is not finite or lies
// outside its range is replaced and reported by its keyword; a usable value is kept.
#include "analysis/setting_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/log_capture.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

AnalysisSettings Defaults() {
  AnalysisSettings s{};
  Initialise_AnalysisConfig(&s);
  return s;
}

TEST(SettingRanges, EveryAnalysisSettingOfTheTablesHasARangeOrIsAnyFiniteValue) {
  for (const AnalysisFloatSetting& s : Analysis_Float_Settings()) {
    SettingRange range{};
    EXPECT_TRUE(Setting_Range(s.keyword, 4, &range)) << s.keyword;
    EXPECT_FALSE(Setting_Value_Valid(s.keyword, std::nan(""), 4)) << s.keyword;
  }
  for (const AnalysisCountSetting& s : Analysis_Count_Settings()) {
    SettingRange range{};
    EXPECT_TRUE(Setting_Range(s.keyword, 4, &range)) << s.keyword;
  }
}

TEST(SettingRanges, CorruptAnalysisSettingsTakeTheValuesHeldBefore) {
  LogCapture capture;
  const AnalysisSettings before = Defaults();
  AnalysisSettings loaded = before;
  struct Case {
    float AnalysisSettings::*field;
    float value;
    const char* keyword;
  };
  // The values of the hostile run: a span of many cycles, infinities, NaN and 1e30 angles.
  const Case refused[] = {
      {&AnalysisSettings::pkp_smoothing_range, 999999.0f, "pkp_smoothing_range"},
      {&AnalysisSettings::d2p_window, kInf, "d2p_window"},
      {&AnalysisSettings::fft_start_window, -kInf, "fft_start_window"},
      {&AnalysisSettings::temp_ref_ca, std::nanf(""), "temp_ref_ca"},
      {&AnalysisSettings::cd_finish_angle, 1e30f, "cd_finish_angle"},
      {&AnalysisSettings::poly_exp_start_angle, 361.0f, "poly_exp_start_angle"},
  };
  for (const Case& c : refused) loaded.*c.field = c.value;
  loaded.misfire_cycles_f = 0;       // a count of at least one
  loaded.pkp_start_angle = -359.5f;  // within a 4-stroke cycle: kept
  loaded.tla_range = 720.0f;         // exactly one cycle, above the range of 180: refused

  EXPECT_EQ(Correct_Analysis_Settings("Reader", &loaded, before, 4), std::size(refused) + 2);
  for (const Case& c : refused) {
    EXPECT_EQ(loaded.*c.field, before.*c.field) << c.keyword;
    EXPECT_EQ(capture.LevelOf(std::string("Reader: setting ") + c.keyword + " of "), LOG_WARNING) << c.keyword;
  }
  EXPECT_EQ(loaded.misfire_cycles_f, before.misfire_cycles_f);
  EXPECT_EQ(loaded.tla_range, before.tla_range);
  EXPECT_EQ(loaded.pkp_start_angle, -359.5f);

  capture.Clear();
  AnalysisSettings usable = before;
  EXPECT_EQ(Correct_Analysis_Settings("Reader", &usable, before, 4), 0u);
  EXPECT_TRUE(capture.Entries().empty());
  EXPECT_EQ(Correct_Analysis_Settings("Reader", nullptr, before, 4), 0u);
}

TEST(SettingRanges, AnglesFollowTheEnginesStrokes) {
  // -359.5 lies within a 4-stroke cycle either side of TDC but not within a 2-stroke one.
  const AnalysisSettings before = Defaults();
  AnalysisSettings loaded = before;
  loaded.pkp_start_angle = -359.5f;
  LogCapture capture;
  EXPECT_EQ(Correct_Analysis_Settings("Reader", &loaded, before, 4), 0u);
  EXPECT_EQ(loaded.pkp_start_angle, -359.5f);
  EXPECT_GE(Correct_Analysis_Settings("Reader", &loaded, before, 2), 1u);
  EXPECT_EQ(loaded.pkp_start_angle, before.pkp_start_angle);
  EXPECT_EQ(capture.LevelOf("Reader: setting pkp_start_angle of -359.5 is not finite or out of range"), LOG_WARNING);
}

TEST(SettingRanges, CorruptEngineSettingsTakeTheValuesHeldBefore) {
  LogCapture capture;
  EngineData before{};
  before.number_of_strokes = 4;
  before.bore = 86.0f;
  before.stroke = 86.0f;
  before.conrod_length = 143.0f;
  before.compression_ratio = 10.5f;
  before.piston_factor = 1.2f;
  before.ivo_ca = 350.0f;
  before.ivc_ca = -140.0f;
  before.evo_ca = 140.0f;
  before.evc_ca = -355.0f;
  EngineData loaded = before;
  loaded.evo_ca = kInf;
  loaded.ivc_ca = 1e30f;
  loaded.bore = std::nanf("");
  loaded.pin_offset[3] = -kInf;
  EXPECT_EQ(Correct_Engine_Settings("Reader", &loaded, before), 4u);
  EXPECT_EQ(loaded.evo_ca, 140.0f);
  EXPECT_EQ(loaded.ivc_ca, -140.0f);
  EXPECT_EQ(loaded.bore, 86.0f);
  EXPECT_EQ(loaded.pin_offset[3], 0.0f);
  for (const char* key : {"engine.evo_ca", "engine.ivc_ca", "engine.bore", "engine.pin_offset"})
    EXPECT_EQ(capture.LevelOf(std::string("Reader: setting ") + key + " of "), LOG_WARNING) << key;
}

TEST(SettingRanges, CorruptChannelSettingsTakeAFreshChannelsValues) {
  LogCapture capture;
  float tdc_offset = std::nanf("");
  OffsetConfig offset{};
  Initialise_Offset_Config(&offset);
  offset.start_window = kInf;
  offset.window_size = 4000000000u;
  SOCConfig soc{};
  Initialise_SOC_Config(&soc);
  soc.finish_window = 1e30f;
  soc.fixed_value = 12.0f;  // usable: kept
  FilterConfig filter{};
  Initialise_Filter_Config(&filter);
  filter.upper_frequency = -1.0f;
  DigitalConfig digital{};
  Initialise_Digital_Config(&digital);
  digital.set_high = std::nanf("");
  EXPECT_EQ(Correct_Channel_Settings("Reader", &tdc_offset, &offset, &soc, &filter, &digital, 4), 6u);
  EXPECT_EQ(tdc_offset, 0.0f);
  EXPECT_EQ(offset.start_window, -100.0f);
  EXPECT_EQ(offset.window_size, 5u);
  EXPECT_EQ(soc.finish_window, 60.0f);
  EXPECT_EQ(soc.fixed_value, 12.0f);
  FilterConfig fresh_filter{};
  Initialise_Filter_Config(&fresh_filter);
  EXPECT_EQ(filter.upper_frequency, fresh_filter.upper_frequency);
  EXPECT_TRUE(std::isfinite(digital.set_high));
  EXPECT_EQ(capture.LevelOf("Reader: setting channel.tdc_offset of nan is not finite or out of range: 0 used"),
            LOG_WARNING);
  EXPECT_EQ(Correct_Channel_Settings("Reader", nullptr, nullptr, nullptr, nullptr, nullptr, 4), 0u);
}

}  // namespace
