// The Configure Analysis table without a window: categories in order, crank-angle and fixed
// limits, what a fresh record shows, choice codes rather than positions, a read-back that keeps
// every field bit for bit, and the four default sets of "Reset Settings".
#include "dialogs/analysis_settings_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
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
  // Static because the function returns a reference, and the empty row has to outlive the call.
  static const SettingRow kNone{"", "", SettingKind::kCategory, {}};
  return row ? *row : kNone;
}

// The label the grid shows for a choice property; empty when the list lacks the code.
std::string ShownLabel(const SettingRow& row, const AnalysisSettings& settings, const EngineData& engine) {
  // The shown value of a choice is its code carried as a double. A double holds each 32-bit
  // integer exactly, so the equality test on the next lines needs no tolerance.
  const double code = ShownValue(row, settings, engine);
  for (const SettingChoice& choice : row.choices)
    if (choice.value == code) return choice.label;
  return {};
}

// The reverse of ShownLabel: turns the text a user would pick into the code that StoreValue takes.
// An unknown label fails the test and gives -1, which the caller still passes on, so a wrong
// stored value can follow from the same cause.
int32_t CodeOf(const SettingRow& row, const std::string& label) {
  for (const SettingChoice& choice : row.choices)
    if (label == choice.label) return choice.value;
  ADD_FAILURE() << row.name << " has no entry " << label;
  return -1;
}

// Builds the record most tests start from. Several of them compare whole records with memcmp, so
// each byte must have a known value, not just the fields a test names.
AnalysisSettings Fresh() {
  AnalysisSettings settings;
  // Must come before Initialise_AnalysisConfig, which doesn't set the whole record: soc_default,
  // for one, keeps whatever it held, as the default-set test below relies on. Without the zeroing
  // such fields would hold indeterminate values.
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
  // Gathered in table order and compared as a whole, so a missing, extra, renamed or moved
  // category each fails the one comparison below.
  std::vector<std::string> categories;
  for (const SettingRow& row : AnalysisSettingRows())
    if (row.kind == SettingKind::kCategory) categories.push_back(row.name);
  EXPECT_EQ(categories, expected);
  // A reference to the last row is kept past this statement, so AnalysisSettingRows() has to
  // return rows that live on, not a temporary list.
  const SettingRow& last = AnalysisSettingRows().back();
  EXPECT_EQ(std::string(last.name), "Norvik Extras");
  // With the category list matched and this row last in the whole table, no property can follow
  // the heading, which is what makes the category empty.
  EXPECT_FALSE(last.translatedLabel);
}

// Each comparison of two booleans checks a rule in both directions: a float row must have a float
// field, and a float field must belong to a float row. The same goes for categories without a
// field and for choices with a list.
TEST(AnalysisSettingsTable, InternalNamesAreUniqueAndEachPropertyHasAFieldOfItsKind) {
  std::set<std::string> names;
  for (const SettingRow& row : AnalysisSettingRows()) {
    // insert() reports false when the name is already in the set. Categories go into the same set
    // as properties, so a heading can't share a name with a property either; rows are looked up by
    // name, and a shared one would be ambiguous.
    EXPECT_TRUE(names.insert(row.name).second) << "the read-back finds " << row.name << " twice";
    const bool floating = std::holds_alternative<float AnalysisSettings::*>(row.field);
    EXPECT_EQ(row.kind == SettingKind::kFloat, floating) << row.name;
    EXPECT_EQ(row.kind == SettingKind::kCategory, std::holds_alternative<std::monostate>(row.field)) << row.name;
    // A choice row with an empty list could show no label at all, and a list on another kind of
    // row would have no use, so both fail here.
    EXPECT_EQ(row.kind == SettingKind::kChoice, !row.choices.empty()) << row.name;
  }
}

// Checks RowLimits for both engine types. Rows marked as crank angles take their limits from the
// stroke count, while the others return the numbers written in the table whatever the strokes.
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
  // EEOC Default is the case to watch: it is an angle in degrees, yet its limits stay at -180 to
  // 180 for a four-stroke engine as well.
  const Fixed fixed[] = {{"EEOC Default", -180, 180},
                         {"PKP Smoothing Range", 0.05, 10},
                         {"PKP Smoothing Resolution", 0.05, 10},
                         {"KH Minimum Cycles", 1, 10000}};
  for (const uint32_t strokes : {2u, 4u}) {
    // A stroke is 180 degrees of crank rotation, so half a cycle on either side of zero is 90
    // degrees per stroke: 2 strokes give -180 to 180, and 4 strokes give -360 to 360.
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
  // One expected default. When label is set, the label is compared and value is ignored; when it
  // is null, value is compared.
  struct Shown {
    const char* name;
    // Held as a float because the settings are floats. 1.15f is not the double 1.15, so writing
    // these as doubles would make the exact comparison below fail for values such as 1.15, 0.45
    // and 0.2.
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
    // Choices are checked by the text on screen, which ties the stored default code to its list
    // entry; a code missing from the list gives an empty label and fails. Numbers are widened from
    // float to double, which is exact, so they can be compared for equality.
    if (shown.label)
      EXPECT_EQ(ShownLabel(row, settings, engine), shown.label) << shown.name;
    else
      EXPECT_EQ(ShownValue(row, settings, engine), static_cast<double>(shown.value)) << shown.name;
  }
}

// Picks entries by label, stores them through the row and looks at the field itself. Saving the
// position in the list instead of the code would change the meaning of stored settings whenever a
// list is reordered.
TEST(AnalysisSettingsTable, ChoicesStoreTheirCodesNotTheirPositions) {
  struct Pick {
    const char* name;
    const char* label;
    // Names the field directly, independent of the row's own field, so a row wired to the wrong
    // member is caught.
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
    // A new record for each pick keeps one pick from hiding another, since Gamma Calculation is
    // picked twice.
    AnalysisSettings settings = Fresh();
    EngineData engine{};
    const SettingRow& row = Row(pick.name);
    StoreValue(row, CodeOf(row, pick.label), &settings, &engine);
    EXPECT_EQ(settings.*pick.field, pick.code) << pick.label;
    // Reading the label back closes the loop: label to code, code to field, field to label.
    EXPECT_EQ(ShownLabel(row, settings, engine), pick.label);
  }
  // The field can hold a code that the grid doesn't offer. Such a record has no label to show, so
  // code that maps a shown entry back to a value must allow for it.
  EXPECT_FALSE(ChoiceHasCode(Row("Heat Transfer Model").choices, HT_ASSANIS)) << "only a script sets Assanis";
}

// Models opening the grid and pressing OK without an edit: each row is shown and its value stored
// again, and the record must come out unchanged. Any rounding, clamping or mapping to a list entry
// on the way would show as a changed byte.
TEST(AnalysisSettingsTable, ReadingBackWhatIsShownKeepsEveryFieldBitForBit) {
  // The fixed seed makes the generator give the same sequence on each run, so a failing round can
  // be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> any(-1e6f, 1e6f);
  for (int round = 0; round < 20; ++round) {
    AnalysisSettings settings;
    auto* bytes = reinterpret_cast<unsigned char*>(&settings);
    // Fills the whole record with random bytes first, so a store that writes outside its own field
    // is likely to show. Random bytes in a float may form a NaN or an infinity, which is why the
    // float fields are overwritten next; the integer codes keep their random bits.
    for (size_t i = 0; i < sizeof settings; ++i) bytes[i] = static_cast<unsigned char>(random());
    // Every float field a finite value of any size, codes and counts whatever they hold.
    for (const SettingRow& row : AnalysisSettingRows())
      if (const auto* field = std::get_if<float AnalysisSettings::*>(&row.field)) settings.*(*field) = any(random);
    // A flag is a byte of 0 or 1, and the grid shows the motored-pressure word's three bits.
    for (const SettingRow& row : AnalysisSettingRows())
      if (const auto* field = std::get_if<uint8_t AnalysisSettings::*>(&row.field)) settings.*(*field) &= 1;
    // The three motored-pressure rows rebuild this word from bits 1, 2 and 4 and drop the rest.
    // Without the mask the random upper bits would be cleared by the stores and the comparison
    // would fail, although the rows work as intended.
    settings.motored_pressure_method &= 7;
    // Two values that a pass through short decimal text would spoil: 1.15f has no exact binary
    // form, and 1.0e-30f would turn into 0 at a fixed number of decimals.
    settings.eeoc_index = 1.15f;
    settings.knock_hist_time_cycle = 1.0e-30f;
    EngineData engine{};
    // The volume method belongs to the engine, not to the settings, so the memcmp can't see it. It
    // gets a known code here and its own check at the end of the round.
    engine.volume_calculation = 6;
    const AnalysisSettings before = settings;
    // Rows are stored one after another into the same record they are read from. The three rows
    // that share the motored-pressure word therefore only pass if each store leaves the bits of
    // the other two alone, as the later rows read the word after it was written.
    for (const SettingRow& row : AnalysisSettingRows())
      StoreValue(row, ShownValue(row, settings, engine), &settings, &engine);
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << "round " << round;
    EXPECT_EQ(engine.volume_calculation, 6u);
  }
}

// Uses rows made by hand, so the scaling and the engine field are tested apart from the contents
// of the real table.
TEST(AnalysisSettingsTable, AScaledRowShowsItsOwnUnitAndTheEngineRowWritesTheEngine) {
  SettingRow hertz{"Resolution", "Resolution", SettingKind::kFloat, &AnalysisSettings::fft_stats_resolution, "Hz"};
  hertz.scale = 1000;  // held in kHz, shown in Hz
  const SettingRow method{"Volume", "Volume", SettingKind::kChoice, EngineVolumeField{}};
  // 0.25 is exact in binary while 0.3 and 12.345 are not, so the last two show whether multiplying
  // and dividing by the scale still leads back to the same float.
  for (const float kilohertz : {0.25f, 0.3f, 12.345f}) {
    AnalysisSettings settings = Fresh();
    EngineData engine{};
    settings.fft_stats_resolution = kilohertz;
    // The shown figure may differ slightly from the ideal product, so a tolerance is enough here:
    // 0.3f is really about 0.30000001, shown as about 300.00001 Hz. The stored float two lines on
    // has to match exactly.
    EXPECT_NEAR(ShownValue(hertz, settings, engine), kilohertz * 1000.0, 1e-3);
    StoreValue(hertz, ShownValue(hertz, settings, engine), &settings, &engine);
    EXPECT_EQ(settings.fft_stats_resolution, kilohertz);
  }
  // The second half covers the engine row: the code 6 must land in the engine, leave each byte of
  // the settings as it was, and read back from the engine.
  AnalysisSettings settings = Fresh();
  const AnalysisSettings before = settings;
  EngineData engine{};
  StoreValue(method, 6, &settings, &engine);
  EXPECT_EQ(engine.volume_calculation, 6u);
  EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
  EXPECT_EQ(ShownValue(method, settings, engine), 6.0);
}

// Every property the grid holds, in the order shown, as the read-back's table names it.
struct ExpectedRow {
  const char* name;
  const char* label;
  SettingKind kind;
  // Null stands for a row without a unit.
  const char* units;
  // Decides whether the two numbers below count. They are compared only for kFixed; for crank
  // angles and rows without limits the zeros in the list are fillers.
  SettingLimits limits;
  double minimum, maximum;
};

// Pins the whole property list by position. A property that is added, removed or moved in the
// table needs the same change at the same place here, and categories are skipped on both sides.
TEST(AnalysisSettingsTable, EveryPropertyHasTheNameLabelKindUnitsAndLimitsOfTheReadBacksTable) {
  const ExpectedRow expected[] = {
      {"EEOC Method", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"EEOC Start Window", "Start Window", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"EEOC Finish Window", "Finish Window", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"EEOC Index", "Index", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 10},
      {"EEOC Default", "Default", SettingKind::kFloat, "deg", SettingLimits::kFixed, -180, 180},
      {"Heat Release Model", "Heat Release Model", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Heat Transfer Model", "Heat Transfer Model", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Temperature @ IVC", "Temperature @ IVC", SettingKind::kFloat, "K", SettingLimits::kFixed, 0, 500},
      {"Wall Temperature", "Wall Temperature", SettingKind::kFloat, "K", SettingLimits::kFixed, 0, 1000},
      {"Annand A Constant", "Annand A Constant", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 1},
      {"Gas Constant, R", "Gas Constant, R", SettingKind::kFloat, "J/(deg.kg)", SettingLimits::kFixed, 100, 500},
      {"Gamma Calculation", "Gamma Calculation", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Heat Release Window", "Heat Release Window", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Compression Start Angle", "Compression Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0,
       0},
      {"Compression Finish Angle", "Compression Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle,
       0, 0},
      {"Expansion Start Angle", "Expansion Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Expansion Finish Angle", "Expansion Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0,
       0},
      {"Knock Integral Type", "Knock Integral Type", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"PKP Start Angle", "PKP Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"PKP Finish Angle", "PKP Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"PKP Smoothing Range", "PKP Smoothing Range", SettingKind::kFloat, "deg", SettingLimits::kFixed, 0.05, 10},
      {"PKP Smoothing Resolution", "PKP Smoothing Resolution", SettingKind::kFloat, "deg", SettingLimits::kFixed, 0.05,
       10},
      {"Smoothed Pressure Method", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Checkel & Dale Start Angle", "Checkel & Dale Start Angle", SettingKind::kFloat, "deg",
       SettingLimits::kCrankAngle, 0, 0},
      {"Checkel & Dale Finish Angle", "Checkel & Dale Finish Angle", SettingKind::kFloat, "deg",
       SettingLimits::kCrankAngle, 0, 0},
      {"Knock Onset Threshold", "Knock Onset Threshold", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 1000},
      {"Knock Boss Start Angle", "Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Knock Boss Finish Angle", "Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Knock Boss Reference Start Angle", "Reference Start Angle", SettingKind::kFloat, "deg",
       SettingLimits::kCrankAngle, 0, 0},
      {"Knock Boss Reference Finish Angle", "Reference Finish Angle", SettingKind::kFloat, "deg",
       SettingLimits::kCrankAngle, 0, 0},
      {"KH Time Span", "Time Span", SettingKind::kFloat, "sec", SettingLimits::kFixed, 0, 100},
      {"KH Minimum Cycles", "Minimum Cycles", SettingKind::kUInt, "cycles", SettingLimits::kFixed, 1, 10000},
      {"KH Lower Threshold", "Lower Threshold", SettingKind::kFloat, "%", SettingLimits::kFixed, 0, 100},
      {"KH Alarm Knock Pressure Factor", "Alarm Knock Pressure Factor", SettingKind::kFloat, nullptr,
       SettingLimits::kFixed, 1, 10},
      {"KH Alarm Histogram Factor", "Alarm Histogram Factor", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 1,
       10},
      {"KH Shutdown Knock Pressure Factor", "Shutdown Knock Pressure Factor", SettingKind::kFloat, nullptr,
       SettingLimits::kFixed, 1, 10},
      {"KH Shutdown Histogram Factor", "Shutdown Histogram Factor", SettingKind::kFloat, nullptr, SettingLimits::kFixed,
       1, 10},
      {"FFT Start Angle", "FFT Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"FFT Finish Angle", "FFT Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Reference FFT Start Angle", "Reference FFT Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle,
       0, 0},
      {"Reference FFT Finish Angle", "Reference FFT Finish Angle", SettingKind::kFloat, "deg",
       SettingLimits::kCrankAngle, 0, 0},
      {"FFT Stats Max", "Statistics Maximum", SettingKind::kFloat, "kHz", SettingLimits::kFixed, 1, 10000},
      {"FFT Stats Res", "Statistics Resolution", SettingKind::kFloat, "Hz", SettingLimits::kFixed, 10, 10000},
      {"Slow Burn IMEP", "Slow Burn IMEP", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 1000},
      {"Misfire IMEP", "Misfire IMEP", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 1000},
      {"Knock PKP", "Knock PKP", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 1000},
      {"Mega Knock PKP", "Mega Knock PKP", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 1000},
      {"Knock KBF", "Knock KBF", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 100000},
      {"Mega Knock KBF", "Mega Knock KBF", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 100000},
      {"Knock KNKBINT", "Knock KNKBINT", SettingKind::kFloat, "g.deg", SettingLimits::kFixed, 0, 100000},
      {"Mega Knock KNKBINT", "Mega Knock KNKBINT", SettingKind::kFloat, "g.deg", SettingLimits::kFixed, 0, 100000},
      {"Polytropic Index", "Polytropic Index", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 10},
      {"Interpolate MFB", "Interpolate", SettingKind::kFlag, nullptr, SettingLimits::kNone, 0, 0},
      {"MFB Model", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Reference Crank Angle", "Reference Crank Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Gas Temperature Model", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"a Start", "a Start", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 40},
      {"a Finish", "a Finish", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 40},
      {"a Step Size", "a Step Size", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0.001,
       20},  // above 0: the fit must end
      {"m Start", "m Start", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 40},
      {"m Finish", "m Finish", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0, 40},
      {"m Step Size", "m Step Size", SettingKind::kFloat, nullptr, SettingLimits::kFixed, 0.001, 20},
      {"TLA Range", "Range", SettingKind::kFloat, "deg", SettingLimits::kFixed, 0, 180},
      {"TLA Method", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Default Engine Speed", "Default Engine Speed", SettingKind::kFloat, "RPM", SettingLimits::kFixed, 500, 30000},
      {"Injector Start Angle", "Injector Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Injector Finish Angle", "Injector Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Maximum Number of Injections", "Maximum Number of Injections", SettingKind::kInt, nullptr,
       SettingLimits::kFixed, 0, 10},
      {"Align TDC Offset", "Align TDC Offset", SettingKind::kFlag, nullptr, SettingLimits::kNone, 0, 0},
      {"Pressure Rise Threshold", "Pressure Rise Threshold", SettingKind::kFloat, "bar", SettingLimits::kFixed, -10,
       10},
      {"Analyse Restrike", "Analyse Restrike", SettingKind::kFlag, nullptr, SettingLimits::kNone, 0, 0},
      {"Motored Polytropic Index", "Polytropic Index", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Motored Start Angle", "Start Angle", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Extrapolate To BDC", "Extrapolate To BDC", SettingKind::kFlag, nullptr, SettingLimits::kNone, 0, 0},
      {"Crankcase Pressure", "Crankcase Pressure", SettingKind::kFloat, "bar", SettingLimits::kFixed, 0, 10},
      {"IMEP Method", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Deactivation Delta Pressure", "Deactivation Delta Pressure", SettingKind::kFloat, "bar", SettingLimits::kFixed,
       0, 500},
      {"Misfire Cycles Fast", "Misfire Percentage Cycles (Fast)", SettingKind::kInt, nullptr, SettingLimits::kFixed, 1,
       1000000},
      {"Misfire Cycles Medium", "Misfire Percentage Cycles (Medium)", SettingKind::kInt, nullptr, SettingLimits::kFixed,
       1, 1000000},
      {"Misfire Cycles Slow", "Misfire Percentage Cycles (Slow)", SettingKind::kInt, nullptr, SettingLimits::kFixed, 1,
       1000000},
      {"Pressure Rise Start Angle", "Start Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Pressure Rise Finish Angle", "Finish Angle", SettingKind::kFloat, "deg", SettingLimits::kCrankAngle, 0, 0},
      {"Pressure Rise Range", "Range", SettingKind::kFloat, "deg", SettingLimits::kFixed, 0, 500},
      {"D2P Window", "D2P Window", SettingKind::kFloat, "deg", SettingLimits::kFixed, 0.001, 100},
      {"Volume Calculation Type", "Method", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
      {"Stats Units", "CoV and LNV Units", SettingKind::kChoice, nullptr, SettingLimits::kNone, 0, 0},
  };
  // Pointers into the table, used after the loop has ended, so they depend on the rows staying in
  // place between calls.
  std::vector<const SettingRow*> properties;
  for (const SettingRow& row : AnalysisSettingRows())
    if (row.kind != SettingKind::kCategory) properties.push_back(&row);
  // ASSERT rather than EXPECT, because the loop below indexes both lists with one counter and
  // would run past the end of the shorter one.
  ASSERT_EQ(properties.size(), std::size(expected));
  for (size_t i = 0; i < properties.size(); ++i) {
    const SettingRow& row = *properties[i];
    const ExpectedRow& want = expected[i];
    EXPECT_STREQ(row.name, want.name);
    EXPECT_STREQ(row.label, want.label) << want.name;
    EXPECT_EQ(row.kind, want.kind) << want.name;
    // EXPECT_STREQ treats null and an empty string as different, so both sides are folded to an
    // empty string: a row without a unit may use either.
    EXPECT_STREQ(row.units ? row.units : "", want.units ? want.units : "") << want.name;
    EXPECT_EQ(row.limits, want.limits) << want.name;
    if (want.limits == SettingLimits::kFixed) {
      EXPECT_EQ(row.minimum, want.minimum) << want.name;
      EXPECT_EQ(row.maximum, want.maximum) << want.name;
    }
    // Checks the flag on each row, so it must be set for this single property and clear for the
    // others.
    EXPECT_EQ(row.spin, std::string(want.name) == "Maximum Number of Injections") << want.name;
  }
}

// The real row with a scale, next to one without. Its limits are in the shown unit, so a range
// check has to use the number as typed, before it is converted for storage.
TEST(AnalysisSettingsTable, TheStatisticsResolutionIsHeldInKilohertzAndShownInHertz) {
  AnalysisSettings settings = Fresh();
  EngineData engine{};
  const SettingRow& row = Row("FFT Stats Res");
  settings.fft_stats_resolution = 0.25f;
  EXPECT_EQ(ShownValue(row, settings, engine), 250.0);
  // 10 Hz divided by 1000 is 0.01 kHz, and narrowed to float that has to be exactly 0.01f.
  StoreValue(row, 10, &settings, &engine);
  EXPECT_EQ(settings.fft_stats_resolution, 0.01f);
  EXPECT_STREQ(row.units, "Hz");
  EXPECT_EQ(RowLimits(row, 4).minimum, 10.0) << "5 Hz is refused";
  EXPECT_EQ(RowLimits(Row("FFT Stats Max"), 4).minimum, 1.0) << "a maximum of 0.5 kHz is refused";
  // The neighbouring maximum is shown in kHz as it is held, so the two statistics rows use
  // different units on screen.
  EXPECT_EQ(ShownValue(Row("FFT Stats Max"), settings, engine), static_cast<double>(settings.fft_stats_maximum));
}

// Flattens the entries the grid offers for a row into label and code pairs, so one comparison
// covers order, text and code. It asks OfferedChoices instead of reading row.choices, because the
// offered list can depend on the engine.
std::vector<std::pair<std::string, int32_t>> Offered(const char* name, const EngineData& engine) {
  std::vector<std::pair<std::string, int32_t>> entries;
  for (const SettingChoice& choice : OfferedChoices(Row(name), engine))
    entries.emplace_back(choice.label, choice.value);
  return entries;
}

TEST(AnalysisSettingsTable, ListsComeInTheirShownOrderWithTheirCodes) {
  using Entries = std::vector<std::pair<std::string, int32_t>>;
  const EngineData engine{};
  // The codes here don't follow the order shown: the second entry stores 3 and the third stores 2.
  // Sorting the list or using the position would swap the two models.
  EXPECT_EQ(Offered("MFB Model", engine), (Entries{{"Kordal", 1}, {"Tamsen Hohenberg", 3}, {"Tamsen Rassweiler", 2}}));
  EXPECT_EQ(Offered("Gas Temperature Model", engine),
            (Entries{{"Reference Angle", 1}, {"IVC Reference", 2}, {"AVL Thermodynamics1", 3}}));
  EXPECT_EQ(Offered("TLA Method", engine), (Entries{{"Polynomial", 1}, {"Polynomial (Smoothed)", 2}, {"Slice", 3}}));
  EXPECT_EQ(Offered("IMEP Method", engine),
            (Entries{{"Actual Pressure", 1}, {"Mean Pressure", 2}, {"Mean Pressure (1 Deg Res)", 3}}));
  EXPECT_EQ(Offered("Stats Units", engine), (Entries{{"Ratio", 1}, {"Percent", 2}}));
  EXPECT_EQ(Offered("Motored Polytropic Index", engine), (Entries{{"Fixed, 1.3", 0}, {"Calculated", 1}}));
  // The code jumps from 0 to 2 because it is the value of this property's bit in the
  // motored-pressure word, where 1 already belongs to the polytropic index above.
  EXPECT_EQ(Offered("Motored Start Angle", engine), (Entries{{"IVC", 0}, {"End of Poly Comp Window", 2}}));
  // Reads the row's full list, not the offered one, so the User entry is covered although this
  // engine has no custom table. Two labels are to appear untranslated in each language.
  for (const SettingChoice& choice : Row("Volume Calculation Type").choices)
    EXPECT_EQ(choice.translated, std::string(choice.label) != "Orvane" && std::string(choice.label) != "zmPeak")
        << choice.label;
}

TEST(AnalysisSettingsTable, UserVolumeIsOfferedOnlyWithACompleteCustomTable) {
  using Entries = std::vector<std::pair<std::string, int32_t>>;
  // Both lists keep the same relative order. User, with code 4, comes second when it is offered,
  // not at the end and not where its code would sort.
  const Entries without = {{"Kordal", 1}, {"Orvane", 2}, {"zmPeak", 3}, {"Tamsen Vobix1", 5}, {"Tamsen Vobix2", 6}};
  const Entries with = {{"Kordal", 1}, {"User", 4},          {"Orvane", 2},
                        {"zmPeak", 3}, {"Tamsen Vobix1", 5}, {"Tamsen Vobix2", 6}};
  // The engine records below only point at these local arrays, so the arrays have to outlive them.
  float angles[2] = {-360, 360};
  float volumes[2] = {500, 500};
  struct Table {
    uint32_t points;
    float* angle;
    float* volume;
    bool offered;
  };
  // One complete table, then each part missing in turn, then everything missing. A count without
  // both arrays, or arrays with a count of zero, must not make the entry appear.
  const Table tables[] = {{2, angles, volumes, true},
                          {0, angles, volumes, false},
                          {2, nullptr, volumes, false},
                          {2, angles, nullptr, false},
                          {0, nullptr, nullptr, false}};
  for (const Table& table : tables) {
    EngineData engine{};
    engine.custom_volume = {table.points, table.angle, table.volume};
    EXPECT_EQ(HasCustomVolume(engine), table.offered) << table.points;
    EXPECT_EQ(Offered("Volume Calculation Type", engine), table.offered ? with : without) << table.points;
  }
}

// One stored word carries three properties: 1 for a calculated index, 2 for the start at the end
// of the compression window, 4 for the extrapolation. The first half reads words apart and the
// second half writes them back together.
TEST(AnalysisSettingsTable, TheMotoredPressureWordIsSplitIntoThreePropertiesAndRebuilt) {
  struct Split {
    uint32_t word;
    const char* index;
    const char* start;
    double extrapolate;
  };
  // Worked through: 3 is 1 + 2, so both choices take their second entry and the flag is off. The
  // last word ends in the bits 100, so only the flag is on, whatever the bits above it hold.
  const Split splits[] = {{3, "Calculated", "End of Poly Comp Window", 0},
                          {4, "Fixed, 1.3", "IVC", 1},
                          {7, "Calculated", "End of Poly Comp Window", 1},
                          {0, "Fixed, 1.3", "IVC", 0},
                          {0xfffffffcu, "Fixed, 1.3", "IVC", 1}};  // higher bits are not shown
  const EngineData engine{};
  for (const Split& split : splits) {
    AnalysisSettings settings = Fresh();
    settings.motored_pressure_method = split.word;
    EXPECT_EQ(ShownLabel(Row("Motored Polytropic Index"), settings, engine), split.index) << split.word;
    EXPECT_EQ(ShownLabel(Row("Motored Start Angle"), settings, engine), split.start) << split.word;
    EXPECT_EQ(ShownValue(Row("Extrapolate To BDC"), settings, engine), split.extrapolate) << split.word;
  }
  // Starts from an old word, stores all three properties and gives the word expected afterwards.
  struct Rebuild {
    uint32_t before;
    const char* index;
    const char* start;
    bool extrapolate;
    uint32_t after;
  };
  // The old upper bits must not survive: 0xfffffff8 with Calculated, IVC and the flag on becomes 1
  // + 4 = 5. The last case checks that one bit is cleared while another is set, turning 1 into 2.
  const Rebuild rebuilds[] = {{7, "Fixed, 1.3", "IVC", false, 0},
                              {0, "Calculated", "End of Poly Comp Window", true, 7},
                              {0xffffff00u, "Fixed, 1.3", "IVC", false, 0},
                              {0xfffffff8u, "Calculated", "IVC", true, 5},
                              {1, "Fixed, 1.3", "End of Poly Comp Window", false, 2}};
  for (const Rebuild& rebuild : rebuilds) {
    AnalysisSettings settings = Fresh();
    EngineData record{};
    settings.motored_pressure_method = rebuild.before;
    const SettingRow& index = Row("Motored Polytropic Index");
    const SettingRow& start = Row("Motored Start Angle");
    // The three stores go one at a time into the same word, so the result is right only if each
    // changes its own bit and keeps what the earlier ones wrote.
    StoreValue(index, CodeOf(index, rebuild.index), &settings, &record);
    StoreValue(start, CodeOf(start, rebuild.start), &settings, &record);
    StoreValue(Row("Extrapolate To BDC"), rebuild.extrapolate ? 1 : 0, &settings, &record);
    EXPECT_EQ(settings.motored_pressure_method, rebuild.after) << rebuild.before;
  }
}

TEST(AnalysisSettingsTable, TheVolumeMethodChangesOnlyTheEngineAndFourSettingsHaveNoProperty) {
  AnalysisSettings settings = Fresh();
  // These four fields have no row in the grid. None of the values is 1, so the loop further down,
  // which stores 1 through each row, would show up in them if a row pointed at one by mistake.
  settings.soc_default = -12.5f;
  settings.engine_speed_channel = 9;
  settings.engine_speed_type = 2;
  settings.pressure_rise_method = 2;
  const AnalysisSettings before = settings;
  EngineData engine{};
  // Starts from a different method so that the change to 6 can be seen.
  engine.volume_calculation = VOLUME_KORDAL;
  const SettingRow& volume = Row("Volume Calculation Type");
  StoreValue(volume, CodeOf(volume, "Tamsen Vobix2"), &settings, &engine);
  EXPECT_EQ(engine.volume_calculation, 6u);
  EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);

  // Storing every property with values of its own leaves the four settings alone.
  for (const SettingRow& row : AnalysisSettingRows()) StoreValue(row, 1, &settings, &engine);
  EXPECT_EQ(settings.soc_default, -12.5f);
  EXPECT_EQ(settings.engine_speed_channel, 9u);
  EXPECT_EQ(settings.engine_speed_type, 2);
  EXPECT_EQ(settings.pressure_rise_method, 2);
}

TEST(AnalysisSettingsTable, WholeNumbersReadBackExactly) {
  const char* names[] = {"KH Minimum Cycles", "Maximum Number of Injections", "Misfire Cycles Fast",
                         "Misfire Cycles Medium", "Misfire Cycles Slow"};
  // 16777217 is the first count a float cannot hold.
  for (const uint32_t count : {1u, 30u, 9999u, 10000u, 1000000u, 16777217u}) {
    for (const char* name : names) {
      AnalysisSettings settings = Fresh();
      EngineData engine{};
      const SettingRow& row = Row(name);
      const AnalysisSettings before = settings;
      // std::get throws if the row's field has another type, so this also requires the counts
      // shown as kInt to be held in unsigned fields.
      uint32_t AnalysisSettings::*field = std::get<uint32_t AnalysisSettings::*>(row.field);
      StoreValue(row, count, &settings, &engine);
      EXPECT_EQ(settings.*field, count) << name;
      EXPECT_EQ(ShownValue(row, settings, engine), static_cast<double>(count)) << name;
      // Puts the one expected change back, so that a byte comparison with the copy shows whether
      // anything else was touched.
      settings.*field = before.*field;
      EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << name << " changes only its own field";
    }
  }
}

// Everything a set leaves at the library's defaults, with the fields a set changes.
struct DefaultSetCase {
  int32_t code;
  // Expected in the engine record, whereas the other values below belong to the settings.
  uint32_t volume;
  int32_t heat_release_model, imep_method, gas_temp_model;
  uint32_t mfb_model;
  int32_t stats_type;
};

// Builds the expected record by hand from Initialise_AnalysisConfig plus the few fields a set
// changes, then compares it byte for byte with what ApplyDefaultSet leaves. A new field changed by
// a set has to be added to the case structure as well.
TEST(AnalysisSettingsTable, EachDefaultSetStartsFromTheLibraryDefaults) {
  std::vector<std::string> offered;
  for (const SettingChoice& set : DefaultSets()) offered.push_back(set.label);
  EXPECT_EQ(offered, (std::vector<std::string>{"Kordal", "AVL", "Tamsen Vobix1", "Tamsen Vobix2"}));
  // Codes 3 and 4 differ in the volume method alone, 5 against 6. Codes 0 and 9 are there for
  // unknown values and expect exactly the result of code 1.
  const DefaultSetCase cases[] = {
      {1, 1, 0, 2, 1, 1, 1}, {2, 1, 2, 3, 3, 1, 1}, {3, 5, 0, 2, 1, 2, 2},
      {4, 6, 0, 2, 1, 2, 2}, {0, 1, 0, 2, 1, 1, 1}, {9, 1, 0, 2, 1, 1, 1},
  };
  for (const DefaultSetCase& set : cases) {
    AnalysisSettings settings;
    // A pattern other than zero, so that a field ApplyDefaultSet fails to reset keeps 0x5a bytes
    // and is noticed.
    std::memset(&settings, 0x5a, sizeof settings);  // edits and script values all over the record
    settings.soc_default = -12.5f;
    EngineData engine{};
    // Starts at a method that no case expects, so each set has to write the engine's method
    // itself, the fallback for unknown codes included.
    engine.volume_calculation = 4;
    ApplyDefaultSet(set.code, &settings, &engine);

    AnalysisSettings expected;
    // The same pattern and the same soc_default as above, because Initialise_AnalysisConfig
    // doesn't write each byte. What it leaves alone must be equal in both records for memcmp to
    // match.
    std::memset(&expected, 0x5a, sizeof expected);
    expected.soc_default = -12.5f;
    Initialise_AnalysisConfig(&expected);
    // These have to follow Initialise_AnalysisConfig, which would otherwise overwrite them with
    // the library defaults.
    expected.heat_release_model = set.heat_release_model;
    expected.imep_method = set.imep_method;
    expected.gas_temp_model = set.gas_temp_model;
    expected.mfb_model = set.mfb_model;
    expected.stats_type = set.stats_type;
    EXPECT_EQ(std::memcmp(&expected, &settings, sizeof settings), 0) << "set " << set.code;
    EXPECT_EQ(engine.volume_calculation, set.volume) << "set " << set.code;
    // These three can't be edited in the grid, yet a reset takes them back to the defaults given
    // here. soc_default has no row either, but it survives the reset.
    EXPECT_EQ(settings.engine_speed_channel, 0u);
    EXPECT_EQ(settings.engine_speed_type, 3);
    EXPECT_EQ(settings.pressure_rise_method, 1);
    EXPECT_EQ(settings.soc_default, -12.5f) << "the default start of combustion is kept";
  }
}

}  // namespace

namespace {

// Every window OK checks names two rows of the grid, and every window of every default set is
// in order, so that OK takes a default set as it is.
TEST(AnalysisSettingPairs, EachWindowIsTwoRowsAndEveryDefaultSetHasThemInOrder) {
  // The pairs refer to rows by their internal names, so renaming a row without changing its pair
  // is caught here.
  for (const kordal::util::RangePair& pair : AnalysisSettingPairs()) {
    EXPECT_NE(FindSettingRow(pair.first), nullptr) << pair.first;
    EXPECT_NE(FindSettingRow(pair.second), nullptr) << pair.second;
  }
  // The order is checked on the values as shown, after the set has been applied, and equal ends
  // are accepted. New defaults that put a start above its finish would fail here with the name of
  // the set and the window.
  for (const SettingChoice& set : DefaultSets()) {
    AnalysisSettings settings;
    Initialise_AnalysisConfig(&settings);
    EngineData engine{};
    ApplyDefaultSet(set.value, &settings, &engine);
    for (const kordal::util::RangePair& pair : AnalysisSettingPairs())
      EXPECT_LE(ShownValue(*FindSettingRow(pair.first), settings, engine),
                ShownValue(*FindSettingRow(pair.second), settings, engine))
          << set.label << ": " << pair.first;
  }
}

}  // namespace
