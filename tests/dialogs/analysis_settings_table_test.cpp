// The Configure Analysis table without a window: categories in order, crank-angle and fixed
// limits, what a fresh record shows, choice codes rather than positions, a read-back that keeps
// every field bit for bit, and the four default sets of "Reset Settings".
#include "dialogs/analysis_settings_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"

namespace {

using namespace kordal::dialogs;

const SettingRow& Row(const char* name) {
  const SettingRow* row = FindSettingRow(name);
  EXPECT_NE(row, nullptr) << name;
  static const SettingRow kNone{"", "", SettingKind::kCategory, {}};
  return row ? *row : kNone;
}

// The label the grid shows for a choice property; empty when the list lacks the code.
std::string ShownLabel(const SettingRow& row, const AnalysisSettings& settings, const EngineData& engine) {
  const double code = ShownValue(row, settings, engine);
  for (const SettingChoice& choice : row.choices)
    if (choice.value == code) return choice.label;
  return {};
}

int32_t CodeOf(const SettingRow& row, const std::string& label) {
  for (const SettingChoice& choice : row.choices)
    if (label == choice.label) return choice.value;
  ADD_FAILURE() << row.name << " has no entry " << label;
  return -1;
}

AnalysisSettings Fresh() {
  AnalysisSettings settings;
  std::memset(&settings, 0, sizeof settings);
  Initialise_AnalysisConfig(&settings);
  return settings;
}

TEST(AnalysisSettingsTable, TheCategoriesComeInOrderAndNorvikExtrasIsLastAndEmpty) {
  const std::vector<std::string> expected = {"Estimated End Of Combustion",
                                             "Heat Release",
                                             "Polytropic Indices",
                                             "Knock",
                                             "Knock Boss",
                                             "Knock Histogram",
                                             "Frequency Analysis",
                                             "Cycle Classification Thresholds",
                                             "Mass Fraction Burned",
                                             "Mean Gas Temperature",
                                             "Wiebe",
                                             "Thermodynamic Loss Angle",
                                             "Engine Speed",
                                             "Injection Timing",
                                             "Start of Combustion",
                                             "Coil Analysis",
                                             "Motored Pressure",
                                             "IMEP and Indicated Torque",
                                             "Pressure Rise Rate",
                                             "Volume Calculation",
                                             "Statistics",
                                             "Norvik Extras"};
  std::vector<std::string> categories;
  for (const SettingRow& row : AnalysisSettingRows())
    if (row.kind == SettingKind::kCategory) categories.push_back(row.name);
  EXPECT_EQ(categories, expected);
  const SettingRow& last = AnalysisSettingRows().back();
  EXPECT_EQ(std::string(last.name), "Norvik Extras");
  EXPECT_FALSE(last.translatedLabel);
}

TEST(AnalysisSettingsTable, InternalNamesAreUniqueAndEachPropertyHasAFieldOfItsKind) {
  std::set<std::string> names;
  for (const SettingRow& row : AnalysisSettingRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << "the read-back finds " << row.name << " twice";
    const bool floating = std::holds_alternative<float AnalysisSettings::*>(row.field);
    EXPECT_EQ(row.kind == SettingKind::kFloat, floating) << row.name;
    EXPECT_EQ(row.kind == SettingKind::kCategory, std::holds_alternative<std::monostate>(row.field)) << row.name;
    EXPECT_EQ(row.kind == SettingKind::kChoice, !row.choices.empty()) << row.name;
  }
}

TEST(AnalysisSettingsTable, CrankAnglesFollowTheStrokesWhileFixedLimitsStay) {
  const char* angles[] = {"EEOC Start Window",
                          "EEOC Finish Window",
                          "Compression Start Angle",
                          "Compression Finish Angle",
                          "Expansion Start Angle",
                          "Expansion Finish Angle",
                          "PKP Start Angle",
                          "PKP Finish Angle",
                          "Checkel & Dale Start Angle",
                          "Checkel & Dale Finish Angle",
                          "Knock Boss Start Angle",
                          "Knock Boss Finish Angle",
                          "Knock Boss Reference Start Angle",
                          "Knock Boss Reference Finish Angle"};
  struct Fixed {
    const char* name;
    double minimum, maximum;
  };
  const Fixed fixed[] = {{"EEOC Default", -180, 180},
                         {"PKP Smoothing Range", 0.05, 10},
                         {"PKP Smoothing Resolution", 0.05, 10},
                         {"KH Minimum Cycles", 1, 10000}};
  for (const uint32_t strokes : {2u, 4u}) {
    const double reach = 90.0 * strokes;
    for (const char* name : angles) {
      const SettingRange range = RowLimits(Row(name), strokes);
      EXPECT_EQ(range.minimum, -reach) << name << " " << strokes;
      EXPECT_EQ(range.maximum, reach) << name << " " << strokes;
      EXPECT_STREQ(Row(name).units, "deg") << name;
    }
    for (const Fixed& row : fixed) {
      const SettingRange range = RowLimits(Row(row.name), strokes);
      EXPECT_EQ(range.minimum, row.minimum) << row.name << " " << strokes;
      EXPECT_EQ(range.maximum, row.maximum) << row.name << " " << strokes;
    }
  }
}

TEST(AnalysisSettingsTable, AFreshRecordShowsTheDefaults) {
  struct Shown {
    const char* name;
    float value;
    const char* label;  // for a choice
  };
  const Shown expected[] = {
      {"EEOC Method", 0, "Brunt"},
      {"EEOC Start Window", -10, nullptr},
      {"EEOC Finish Window", 130, nullptr},
      {"EEOC Index", 1.15f, nullptr},
      {"EEOC Default", 60, nullptr},
      {"Heat Release Model", 0, "First Law"},
      {"Heat Transfer Model", 0, "Woschni"},
      {"Temperature @ IVC", 340, nullptr},
      {"Wall Temperature", 450, nullptr},
      {"Annand A Constant", 0.45f, nullptr},
      {"Gas Constant, R", 287, nullptr},
      {"Gamma Calculation", 0, "Brunt et al (SAE 1999-01-0187)"},
      {"Heat Release Window", 0, "SOC to EEOC"},
      {"Compression Start Angle", -70, nullptr},
      {"Compression Finish Angle", -30, nullptr},
      {"Expansion Start Angle", 60, nullptr},
      {"Expansion Finish Angle", 100, nullptr},
      {"Knock Integral Type", 0, "Rectified"},
      {"PKP Start Angle", 0, nullptr},
      {"PKP Finish Angle", 40, nullptr},
      {"PKP Smoothing Range", 2, nullptr},
      {"PKP Smoothing Resolution", 0.2f, nullptr},
      {"Smoothed Pressure Method", 0, "Moving Average"},
      {"Checkel & Dale Start Angle", 0, nullptr},
      {"Checkel & Dale Finish Angle", 40, nullptr},
      {"Knock Onset Threshold", 1, nullptr},
      {"Knock Boss Start Angle", 0, nullptr},
      {"Knock Boss Finish Angle", 40, nullptr},
      {"Knock Boss Reference Start Angle", -40, nullptr},
      {"Knock Boss Reference Finish Angle", 0, nullptr},
      {"KH Time Span", 1.5f, nullptr},
      {"KH Minimum Cycles", 30, nullptr},
      {"KH Lower Threshold", 10, nullptr},
      {"KH Alarm Knock Pressure Factor", 1.5f, nullptr},
      {"KH Alarm Histogram Factor", 1.2f, nullptr},
      {"KH Shutdown Knock Pressure Factor", 2, nullptr},
      {"KH Shutdown Histogram Factor", 1.4f, nullptr},
  };
  const AnalysisSettings settings = Fresh();
  const EngineData engine{};
  for (const Shown& shown : expected) {
    const SettingRow& row = Row(shown.name);
    if (shown.label)
      EXPECT_EQ(ShownLabel(row, settings, engine), shown.label) << shown.name;
    else
      EXPECT_EQ(ShownValue(row, settings, engine), static_cast<double>(shown.value)) << shown.name;
  }
}

TEST(AnalysisSettingsTable, ChoicesStoreTheirCodesNotTheirPositions) {
  struct Pick {
    const char* name;
    const char* label;
    int32_t AnalysisSettings::*field;
    int32_t code;
  };
  const Pick picks[] = {
      {"Heat Transfer Model", "Woschni GT", &AnalysisSettings::heat_transfer_model, 7},
      {"Gamma Calculation", "MFB Polytropic Index", &AnalysisSettings::gamma_method, 6},
      {"Gamma Calculation", "Indolene (SAE 841359)", &AnalysisSettings::gamma_method, 7},
      {"Heat Release Window", "IVC to EVO", &AnalysisSettings::heat_release_window, 1},
      {"Knock Integral Type", "Squared", &AnalysisSettings::knock_integral_type, 1},
      {"Smoothed Pressure Method", "Savitzky-Golay 2nd Order", &AnalysisSettings::smoothed_pressure_method, 2},
  };
  for (const Pick& pick : picks) {
    AnalysisSettings settings = Fresh();
    EngineData engine{};
    const SettingRow& row = Row(pick.name);
    StoreValue(row, CodeOf(row, pick.label), &settings, &engine);
    EXPECT_EQ(settings.*pick.field, pick.code) << pick.label;
    EXPECT_EQ(ShownLabel(row, settings, engine), pick.label);
  }
  EXPECT_FALSE(ChoiceHasCode(Row("Heat Transfer Model"), HT_ASSANIS)) << "only a script sets Assanis";
}

TEST(AnalysisSettingsTable, ReadingBackWhatIsShownKeepsEveryFieldBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-1e6f, 1e6f);
  for (int round = 0; round < 20; ++round) {
    AnalysisSettings settings;
    auto* bytes = reinterpret_cast<unsigned char*>(&settings);
    for (size_t i = 0; i < sizeof settings; ++i) bytes[i] = static_cast<unsigned char>(random());
    // Every float field a finite value of any size, codes and counts whatever they hold.
    for (const SettingRow& row : AnalysisSettingRows())
      if (const auto* field = std::get_if<float AnalysisSettings::*>(&row.field)) settings.*(*field) = any(random);
    settings.eeoc_index = 1.15f;
    settings.knock_hist_time_cycle = 1.0e-30f;
    EngineData engine{};
    engine.volume_calculation = 6;
    const AnalysisSettings before = settings;
    for (const SettingRow& row : AnalysisSettingRows())
      StoreValue(row, ShownValue(row, settings, engine), &settings, &engine);
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << "round " << round;
    EXPECT_EQ(engine.volume_calculation, 6u);
  }
}

TEST(AnalysisSettingsTable, AScaledRowShowsItsOwnUnitAndTheEngineRowWritesTheEngine) {
  SettingRow hertz{"Resolution", "Resolution", SettingKind::kFloat, &AnalysisSettings::fft_stats_resolution, "Hz"};
  hertz.scale = 1000;  // held in kHz, shown in Hz
  const SettingRow method{"Volume", "Volume", SettingKind::kChoice, EngineVolumeField{}};
  for (const float kilohertz : {0.25f, 0.3f, 12.345f}) {
    AnalysisSettings settings = Fresh();
    EngineData engine{};
    settings.fft_stats_resolution = kilohertz;
    EXPECT_NEAR(ShownValue(hertz, settings, engine), kilohertz * 1000.0, 1e-3);
    StoreValue(hertz, ShownValue(hertz, settings, engine), &settings, &engine);
    EXPECT_EQ(settings.fft_stats_resolution, kilohertz);
  }
  AnalysisSettings settings = Fresh();
  const AnalysisSettings before = settings;
  EngineData engine{};
  StoreValue(method, 6, &settings, &engine);
  EXPECT_EQ(engine.volume_calculation, 6u);
  EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
  EXPECT_EQ(ShownValue(method, settings, engine), 6.0);
}

// Everything a set leaves at the library's defaults, with the fields a set changes.
struct DefaultSetCase {
  int32_t code;
  uint32_t volume;
  int32_t heat_release_model, imep_method, gas_temp_model;
  uint32_t mfb_model;
  int32_t stats_type;
};

TEST(AnalysisSettingsTable, EachDefaultSetStartsFromTheLibraryDefaults) {
  std::vector<std::string> offered;
  for (const SettingChoice& set : DefaultSets()) offered.push_back(set.label);
  EXPECT_EQ(offered, (std::vector<std::string>{"Kordal", "AVL", "Tamsen Vobix1", "Tamsen Vobix2"}));
  const DefaultSetCase cases[] = {
      {1, 1, 0, 2, 1, 1, 1}, {2, 1, 2, 3, 3, 1, 1}, {3, 5, 0, 2, 1, 2, 2},
      {4, 6, 0, 2, 1, 2, 2}, {0, 1, 0, 2, 1, 1, 1}, {9, 1, 0, 2, 1, 1, 1},
  };
  for (const DefaultSetCase& set : cases) {
    AnalysisSettings settings;
    std::memset(&settings, 0x5a, sizeof settings);  // edits and script values all over the record
    settings.soc_default = -12.5f;
    EngineData engine{};
    engine.volume_calculation = 4;
    ApplyDefaultSet(set.code, &settings, &engine);

    AnalysisSettings expected;
    std::memset(&expected, 0x5a, sizeof expected);
    expected.soc_default = -12.5f;
    Initialise_AnalysisConfig(&expected);
    expected.heat_release_model = set.heat_release_model;
    expected.imep_method = set.imep_method;
    expected.gas_temp_model = set.gas_temp_model;
    expected.mfb_model = set.mfb_model;
    expected.stats_type = set.stats_type;
    EXPECT_EQ(std::memcmp(&expected, &settings, sizeof settings), 0) << "set " << set.code;
    EXPECT_EQ(engine.volume_calculation, set.volume) << "set " << set.code;
    EXPECT_EQ(settings.engine_speed_channel, 0u);
    EXPECT_EQ(settings.engine_speed_type, 3);
    EXPECT_EQ(settings.pressure_rise_method, 1);
    EXPECT_EQ(settings.soc_default, -12.5f) << "the default start of combustion is kept";
  }
}

}  // namespace
