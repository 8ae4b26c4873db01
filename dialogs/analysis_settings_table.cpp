/*
 * Describes the analysis settings as one constant table of rows and reads, writes and limits a
 * setting through its row. A row holds no value, just a pointer to member, a bit of a shared word
 * or a marker for the engine's volume method, so ShownValue and StoreValue work on whatever
 * settings and engine data the caller passes in. StoreValue checks neither limits nor choice
 * lists; a caller gets those from RowLimits, OfferedChoices and ChoiceHasCode before it stores.
 * ApplyDefaultSet goes past the rows and assigns fields directly. Nothing here keeps state between
 * calls.
 */
#include "dialogs/analysis_settings_table.h"

#include <cmath>
#include <limits>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"

namespace kordal::dialogs {

namespace {

using S = AnalysisSettings;

// ---- Choice lists, each in the order shown (codes need not follow it) ------------------------

constexpr SettingChoice kEEOCMethods[] = {{"Brunt", EEOC_BRUNT}, {"Fixed", EEOC_FIXED}};
// ApplyDefaultSet stores the last code of this list, and also the last code of the MFB, gas
// temperature, IMEP and statistics unit lists. If such an entry were removed, a default set would
// leave a code that ChoiceHasCode no longer finds among the row's choices.
constexpr SettingChoice kHeatReleaseModels[] = {
    {"First Law", HR_FIRST_LAW}, {"Polytropic First", HR_POLY_FIRST}, {"AVL Thermodynamics1/1A", HR_AVL_THERMO1}};
// Assanis (8) is left out: only a configuration script sets it.
constexpr SettingChoice kHeatTransferModels[] = {
    {"None", HT_NONE},           {"Annand", HT_ANNAND},         {"Woschni", HT_WOSCHNI}, {"Woschni GT", HT_WOSCHNI_GT},
    {"Hohenberg", HT_HOHENBERG}, {"Eichelberg", HT_EICHELBERG}, {"Nusselt", HT_NUSSELT}, {"Briling", HT_BRILING}};
constexpr SettingChoice kGammaMethods[] = {{"Indolene (SAE 841359)", GAMMA_INDOLENE},
                                           {"Propane (SAE 841359)", GAMMA_PROPANE},
                                           {"Hayes (SAE 860029)", GAMMA_HAYES},
                                           {"Brunt et al (SAE 1999-01-0187)", GAMMA_BRUNT},
                                           {"Kulzer et al (SAE 2009-01-0501)", GAMMA_KULZER},
                                           {"Chang et al (SAE 2004-01-2996)", GAMMA_CHANG},
                                           {"Air", GAMMA_AIR},
                                           {"Measured Mean", GAMMA_MEASURED_MEAN},
                                           {"Measured Instant", GAMMA_MEASURED},
                                           {"MFB Polytropic Index", GAMMA_SPECIFIED},
                                           {"AVL Thermodynamics1 (Fixed)", GAMMA_AVL_THERM1_FIXED},
                                           {"AVL Thermodynamics1 (Calc)", GAMMA_AVL_THERM1_CALC},
                                           {"AVL Thermodynamics1_A", GAMMA_AVL_THERM1_A}};
constexpr SettingChoice kHeatReleaseWindows[] = {{"IVC to EVO", HR_WINDOW_IVC_EVO},
                                                 {"SOC to EEOC", HR_WINDOW_SOC_EEOC}};
constexpr SettingChoice kKnockIntegralTypes[] = {{"Rectified", KNOCK_RECTIFIED_INTEGRAL},
                                                 {"Squared", KNOCK_SQUARED_INTEGRAL}};
constexpr SettingChoice kSmoothedPressureMethods[] = {{"Moving Average", SMOOTH_MOVING_AVERAGE},
                                                      {"Savitzky-Golay 2nd Order", SMOOTH_SAVITZKY_GOLAY}};

constexpr SettingChoice kMFBModels[] = {
    {"Kordal", MFB_KORDAL}, {"Tamsen Hohenberg", MFB_TAMSEN_HOHENBERG}, {"Tamsen Rassweiler", MFB_TAMSEN_RASSWEILER}};
constexpr SettingChoice kGasTempModels[] = {{"Reference Angle", GAS_TEMP_REF_CA},
                                            {"IVC Reference", GAS_TEMP_IVC},
                                            {"AVL Thermodynamics1", GAS_TEMP_AVL_THERMO1}};
constexpr SettingChoice kTLAMethods[] = {
    {"Polynomial", TLA_POLYNOMIAL}, {"Polynomial (Smoothed)", TLA_SMOOTHED_POLYNOMIAL}, {"Slice", TLA_SLICE}};
// The motored-pressure lists' codes are their bits of motored_pressure_method.
constexpr SettingChoice kMotoredIndices[] = {{"Fixed, 1.3", 0}, {"Calculated", MOTORED_POLY_COMP}};
// Code 0 means that the bit is clear, so the first entry of each motored list is what a word
// without that bit shows.
constexpr SettingChoice kMotoredStarts[] = {{"IVC", 0}, {"End of Poly Comp Window", MOTORED_POLY_FINISH}};
constexpr SettingChoice kIMEPMethods[] = {{"Actual Pressure", IMEP_ACTUAL_PRESSURE},
                                          {"Mean Pressure", IMEP_MEAN_PRESSURE},
                                          {"Mean Pressure (1 Deg Res)", IMEP_MEAN_PRESSURE_1DEG}};
// Two method names of other makers are kept in every language.
constexpr SettingChoice kVolumeMethods[] = {{"Kordal", VOLUME_KORDAL},        {"User", VOLUME_USER_DEFINED, true, true},
                                            {"Orvane", VOLUME_ORVANE, false}, {"zmPeak", VOLUME_ZMPEAK, false},
                                            {"Tamsen Vobix1", VOLUME_VOBIX1}, {"Tamsen Vobix2", VOLUME_VOBIX2}};
constexpr SettingChoice kStatsUnits[] = {{"Ratio", STATS_RATIO}, {"Percent", STATS_PERCENT}};

// The bits of motored_pressure_method that have a row. StoreValue keeps just these when it writes
// one of them, so a new bit with a row of its own must be added here, or changing a neighbouring
// setting would clear it.
constexpr uint32_t kMotoredBits = MOTORED_POLY_COMP | MOTORED_POLY_FINISH | MOTORED_BDC;

// The codes are the ones ApplyDefaultSet switches on. Code 1 has no case there and is handled by
// the default branch.
constexpr SettingChoice kDefaultSets[] = {{"Kordal", 1}, {"AVL", 2}, {"Tamsen Vobix1", 3}, {"Tamsen Vobix2", 4}};

// ---- Row makers -------------------------------------------------------------------------------

SettingRow Category(const char* label, bool translated = true) {
  // The label doubles as the name, so FindSettingRow finds headings too. The empty field makes
  // ShownValue return 0 for a heading and StoreValue do nothing.
  SettingRow row{label, label, SettingKind::kCategory, {}};
  row.translatedLabel = translated;
  return row;
}

// The limits are in the units shown, which differ from the units held when the row is wrapped in
// Scaled.
SettingRow Real(const char* name, const char* label, float S::*field, const char* units, double minimum,
                double maximum) {
  return {name, label, SettingKind::kFloat, field, units, SettingLimits::kFixed, minimum, maximum};
}

// No minimum or maximum is given because the range depends on the engine's stroke count, which
// RowLimits receives when it is called.
SettingRow Angle(const char* name, const char* label, float S::*field) {
  return {name, label, SettingKind::kFloat, field, "deg", SettingLimits::kCrankAngle};
}

// Differs from Whole in its kind and in carrying units; both point to a uint32_t field, and
// StoreValue converts by the field's type, not by the kind.
SettingRow Count(const char* name, const char* label, uint32_t S::*field, const char* units, double minimum,
                 double maximum) {
  return {name, label, SettingKind::kUInt, field, units, SettingLimits::kFixed, minimum, maximum};
}

// The kind is a signed integer while the field is unsigned, so the minimum given here should not
// be below 0.
SettingRow Whole(const char* name, const char* label, uint32_t S::*field, double minimum, double maximum) {
  return {name, label, SettingKind::kInt, field, nullptr, SettingLimits::kFixed, minimum, maximum};
}

// The field is a byte that reads as 0 or 1: any non-zero byte shows as 1, and storing writes back
// exactly 0 or 1.
SettingRow Flag(const char* name, const char* label, uint8_t S::*field) {
  return {name, label, SettingKind::kFlag, field};
}

// Shown value = held value * scale, and StoreValue divides by it again, so scale must not be 0.
// Units and limits stay as the inner maker set them: the FFT resolution row allows 10 to 10000 Hz,
// which is 0.01 to 10 in the kHz field.
SettingRow Scaled(SettingRow row, double scale) {
  row.scale = scale;
  return row;
}

SettingRow Spin(SettingRow row) {
  row.spin = true;
  return row;
}

// The motored rows share one word and differ in their bit. The full mask goes along so that a
// write to one row can keep the bits of the other two.
SettingBit MotoredBit(uint32_t bit) { return {&S::motored_pressure_method, bit, kMotoredBits}; }

// A template because the field may be a pointer to an integer member, a SettingBit or the
// EngineVolumeField marker, each of which becomes the matching alternative of the row's variant.
// The row only views the choices, so the array must outlive it; the lists above are static for
// that reason.
template <class Field>
SettingRow Choice(const char* name, const char* label, Field field, std::span<const SettingChoice> choices) {
  SettingRow row{name, label, SettingKind::kChoice, field};
  row.choices = choices;
  return row;
}

// A category row heads the rows after it up to the next category, so moving a row can change its
// group. The first string is the key for FindSettingRow and kPairs and must be unique; the second
// is a label that may repeat, as "Method" does for "EEOC Method", "MFB Model" and others.
const SettingRow kRows[] = {
    Category("Estimated End Of Combustion"),
    Choice("EEOC Method", "Method", &S::eeoc_method, kEEOCMethods),
    Angle("EEOC Start Window", "Start Window", &S::eeoc_start_window),
    Angle("EEOC Finish Window", "Finish Window", &S::eeoc_finish_window),
    Real("EEOC Index", "Index", &S::eeoc_index, nullptr, 0, 10),
    Real("EEOC Default", "Default", &S::eeoc_default, "deg", -180, 180),

    Category("Heat Release"),
    Choice("Heat Release Model", "Heat Release Model", &S::heat_release_model, kHeatReleaseModels),
    Choice("Heat Transfer Model", "Heat Transfer Model", &S::heat_transfer_model, kHeatTransferModels),
    Real("Temperature @ IVC", "Temperature @ IVC", &S::t_ivc, "K", 0, 500),
    Real("Wall Temperature", "Wall Temperature", &S::t_wall, "K", 0, 1000),
    Real("Annand A Constant", "Annand A Constant", &S::annand_a, nullptr, 0, 1),
    Real("Gas Constant, R", "Gas Constant, R", &S::R, "J/(deg.kg)", 100, 500),
    Choice("Gamma Calculation", "Gamma Calculation", &S::gamma_method, kGammaMethods),
    Choice("Heat Release Window", "Heat Release Window", &S::heat_release_window, kHeatReleaseWindows),

    Category("Polytropic Indices"),
    Angle("Compression Start Angle", "Compression Start Angle", &S::poly_comp_start_angle),
    Angle("Compression Finish Angle", "Compression Finish Angle", &S::poly_comp_finish_angle),
    Angle("Expansion Start Angle", "Expansion Start Angle", &S::poly_exp_start_angle),
    Angle("Expansion Finish Angle", "Expansion Finish Angle", &S::poly_exp_finish_angle),

    Category("Knock"),
    Choice("Knock Integral Type", "Knock Integral Type", &S::knock_integral_type, kKnockIntegralTypes),
    Angle("PKP Start Angle", "PKP Start Angle", &S::pkp_start_angle),
    Angle("PKP Finish Angle", "PKP Finish Angle", &S::pkp_finish_angle),
    Real("PKP Smoothing Range", "PKP Smoothing Range", &S::pkp_smoothing_range, "deg", 0.05, 10),
    Real("PKP Smoothing Resolution", "PKP Smoothing Resolution", &S::pkp_smoothing_resolution, "deg", 0.05, 10),
    Choice("Smoothed Pressure Method", "Method", &S::smoothed_pressure_method, kSmoothedPressureMethods),
    Angle("Checkel & Dale Start Angle", "Checkel & Dale Start Angle", &S::cd_start_angle),
    Angle("Checkel & Dale Finish Angle", "Checkel & Dale Finish Angle", &S::cd_finish_angle),
    Real("Knock Onset Threshold", "Knock Onset Threshold", &S::knock_onset_threshold, "bar", 0, 1000),

    Category("Knock Boss"),
    Angle("Knock Boss Start Angle", "Start Angle", &S::knock_boss_start_window),
    Angle("Knock Boss Finish Angle", "Finish Angle", &S::knock_boss_finish_window),
    Angle("Knock Boss Reference Start Angle", "Reference Start Angle", &S::knock_boss_reference_start_window),
    Angle("Knock Boss Reference Finish Angle", "Reference Finish Angle", &S::knock_boss_reference_finish_window),

    Category("Knock Histogram"),
    Real("KH Time Span", "Time Span", &S::knock_hist_time_cycle, "sec", 0, 100),
    Count("KH Minimum Cycles", "Minimum Cycles", &S::knock_hist_min_cycles, "cycles", 1, 10000),
    Real("KH Lower Threshold", "Lower Threshold", &S::knock_hist_lower_threshold, "%", 0, 100),
    Real("KH Alarm Knock Pressure Factor", "Alarm Knock Pressure Factor",
         &S::knock_hist_alarm_threshold_pressure_factor, nullptr, 1, 10),
    Real("KH Alarm Histogram Factor", "Alarm Histogram Factor", &S::knock_hist_alarm_threshold_hist_factor, nullptr, 1,
         10),
    Real("KH Shutdown Knock Pressure Factor", "Shutdown Knock Pressure Factor",
         &S::knock_hist_shutdown_threshold_pressure_factor, nullptr, 1, 10),
    Real("KH Shutdown Histogram Factor", "Shutdown Histogram Factor", &S::knock_hist_shutdown_threshold_hist_factor,
         nullptr, 1, 10),

    Category("Frequency Analysis"),
    Angle("FFT Start Angle", "FFT Start Angle", &S::fft_start_window),
    Angle("FFT Finish Angle", "FFT Finish Angle", &S::fft_finish_window),
    Angle("Reference FFT Start Angle", "Reference FFT Start Angle", &S::fft_reference_start),
    Angle("Reference FFT Finish Angle", "Reference FFT Finish Angle", &S::fft_reference_finish),
    Real("FFT Stats Max", "Statistics Maximum", &S::fft_stats_maximum, "kHz", 1, 10000),
    // Held in kHz, shown in Hz.
    Scaled(Real("FFT Stats Res", "Statistics Resolution", &S::fft_stats_resolution, "Hz", 10, 10000), 1000),

    Category("Cycle Classification Thresholds"),
    Real("Slow Burn IMEP", "Slow Burn IMEP", &S::slowburn_imep, "bar", 0, 1000),
    Real("Misfire IMEP", "Misfire IMEP", &S::misfire_imep, "bar", 0, 1000),
    Real("Knock PKP", "Knock PKP", &S::knock_pkp, "bar", 0, 1000),
    Real("Mega Knock PKP", "Mega Knock PKP", &S::mega_knock_pkp, "bar", 0, 1000),
    Real("Knock KBF", "Knock KBF", &S::knock_kbf, nullptr, 0, 100000),
    Real("Mega Knock KBF", "Mega Knock KBF", &S::mega_knock_kbf, nullptr, 0, 100000),
    Real("Knock KNKBINT", "Knock KNKBINT", &S::knock_knkbint, "g.deg", 0, 100000),
    Real("Mega Knock KNKBINT", "Mega Knock KNKBINT", &S::mega_knock_knkbint, "g.deg", 0, 100000),

    Category("Mass Fraction Burned"),
    Real("Polytropic Index", "Polytropic Index", &S::mfb_n, nullptr, 0, 10),
    Flag("Interpolate MFB", "Interpolate", &S::interpolate_mfb),
    Choice("MFB Model", "Method", &S::mfb_model, kMFBModels),

    Category("Mean Gas Temperature"),
    Angle("Reference Crank Angle", "Reference Crank Angle", &S::temp_ref_ca),
    Choice("Gas Temperature Model", "Method", &S::gas_temp_model, kGasTempModels),

    Category("Wiebe"),
    Real("a Start", "a Start", &S::wiebe_a_start, nullptr, 0, 40),
    Real("a Finish", "a Finish", &S::wiebe_a_finish, nullptr, 0, 40),
    // A step of 0 would never end the fit's search, so the steps start above it.
    Real("a Step Size", "a Step Size", &S::wiebe_a_step, nullptr, 0.001, 20),
    Real("m Start", "m Start", &S::wiebe_m_start, nullptr, 0, 40),
    Real("m Finish", "m Finish", &S::wiebe_m_finish, nullptr, 0, 40),
    Real("m Step Size", "m Step Size", &S::wiebe_m_step, nullptr, 0.001, 20),

    Category("Thermodynamic Loss Angle"),
    Real("TLA Range", "Range", &S::tla_range, "deg", 0, 180),
    Choice("TLA Method", "Method", &S::tla_method, kTLAMethods),

    Category("Engine Speed"),
    Real("Default Engine Speed", "Default Engine Speed", &S::engine_speed, "RPM", 500, 30000),

    Category("Injection Timing"),
    Angle("Injector Start Angle", "Injector Start Angle", &S::injector_start_window),
    Angle("Injector Finish Angle", "Injector Finish Angle", &S::injector_finish_window),
    Spin(Whole("Maximum Number of Injections", "Maximum Number of Injections", &S::max_number_of_injections, 0, 10)),
    Flag("Align TDC Offset", "Align TDC Offset", &S::align_injections_to_tdc),

    Category("Start of Combustion"),
    Real("Pressure Rise Threshold", "Pressure Rise Threshold", &S::soc_threshold, "bar", -10, 10),

    Category("Coil Analysis"),
    Flag("Analyse Restrike", "Analyse Restrike", &S::restrike_analysis),

    Category("Motored Pressure"),
    Choice("Motored Polytropic Index", "Polytropic Index", MotoredBit(MOTORED_POLY_COMP), kMotoredIndices),
    Choice("Motored Start Angle", "Start Angle", MotoredBit(MOTORED_POLY_FINISH), kMotoredStarts),
    {"Extrapolate To BDC", "Extrapolate To BDC", SettingKind::kFlag, MotoredBit(MOTORED_BDC)},

    Category("IMEP and Indicated Torque"),
    Real("Crankcase Pressure", "Crankcase Pressure", &S::crankcase_pressure, "bar", 0, 10),
    Choice("IMEP Method", "Method", &S::imep_method, kIMEPMethods),
    Real("Deactivation Delta Pressure", "Deactivation Delta Pressure", &S::deactivation_delta_p, "bar", 0, 500),
    Whole("Misfire Cycles Fast", "Misfire Percentage Cycles (Fast)", &S::misfire_cycles_f, 1, 1000000),
    Whole("Misfire Cycles Medium", "Misfire Percentage Cycles (Medium)", &S::misfire_cycles_m, 1, 1000000),
    Whole("Misfire Cycles Slow", "Misfire Percentage Cycles (Slow)", &S::misfire_cycles_s, 1, 1000000),

    Category("Pressure Rise Rate"),
    Angle("Pressure Rise Start Angle", "Start Angle", &S::pressure_rise_start_angle),
    Angle("Pressure Rise Finish Angle", "Finish Angle", &S::pressure_rise_finish_angle),
    Real("Pressure Rise Range", "Range", &S::pressure_rise_range, "deg", 0, 500),
    Real("D2P Window", "D2P Window", &S::d2p_window, "deg", 0.001, 100),

    Category("Volume Calculation"),
    Choice("Volume Calculation Type", "Method", EngineVolumeField{}, kVolumeMethods),

    Category("Statistics"),
    Choice("Stats Units", "CoV and LNV Units", &S::stats_type, kStatsUnits),

    // A name of the maker's own, kept in every language; nothing is configured there yet.
    Category("Norvik Extras", false),
};

}  // namespace

// The span views the static table, so row addresses taken from it stay valid and compare equal to
// those FindSettingRow returns.
std::span<const SettingRow> AnalysisSettingRows() { return kRows; }

// Compares the row's name, not its label, with case and spaces significant: "EEOC Method" is
// found, while "Method" gives nullptr. The scan is linear and the first match wins, so a duplicate
// name would hide the later row.
const SettingRow* FindSettingRow(const std::string& name) {
  for (const SettingRow& row : kRows)
    if (name == row.name) return &row;
  return nullptr;
}

// Allows half of the cycle's 180 degrees per stroke on either side of 0: 4 strokes give -360 to
// 360, 2 strokes give -180 to 180. A stroke count of 0 collapses the range to 0 to 0.
SettingRange CrankAngleLimits(uint32_t strokes) {
  const float turns = static_cast<float>(strokes);
  return {static_cast<double>(-90.0f * turns), static_cast<double>(90.0f * turns)};
}

// The strokes matter for crank angle rows only. The result is in shown units and is to be compared
// with ShownValue, not with the raw field.
SettingRange RowLimits(const SettingRow& row, uint32_t strokes) {
  switch (row.limits) {
    // A range of 0 to 0 here stands for no limits, so a caller must look at row.limits before
    // clamping to it; otherwise each value would become 0.
    case SettingLimits::kNone: return {0, 0};
    case SettingLimits::kFixed: return {row.minimum, row.maximum};
    case SettingLimits::kCrankAngle: return CrankAngleLimits(strokes);
  }
  // Reached when limits holds a value without a case above; it gives the same empty range as
  // kNone.
  return {0, 0};
}

// Picks the overload by the type of the row's field, so a new alternative in the variant needs an
// overload both here and in StoreValue, or std::visit will not compile. The 32-bit integer types
// fit a double exactly, so choice codes come through unchanged.
double ShownValue(const SettingRow& row, const AnalysisSettings& settings, const EngineData& engine) {
  struct Reader {
    const SettingRow& row;
    const AnalysisSettings& settings;
    const EngineData& engine;
    double operator()(std::monostate) const { return 0; }
    // The scale applies to float fields alone. A held 0.1 kHz with scale 1000 is shown as about
    // 100 Hz; the float is widened first, so the product is computed in double.
    double operator()(float S::*field) const { return static_cast<double>(settings.*field) * row.scale; }
    double operator()(int32_t S::*field) const { return settings.*field; }
    double operator()(uint32_t S::*field) const { return settings.*field; }
    double operator()(uint8_t S::*field) const { return settings.*field != 0 ? 1 : 0; }
    // The volume method is kept with the engine and not in the analysis settings, which is why
    // both structures are passed in.
    double operator()(EngineVolumeField) const { return engine.volume_calculation; }
    double operator()(const SettingBit& bit) const {
      // The .* operator binds tighter than &, so this reads the word through the member pointer
      // first and then masks it.
      const uint32_t set = settings.*bit.word & bit.bit;
      // A flag row needs 0 or 1, but a choice row needs the bit's own value, since its list uses
      // that as the code: with the bit set, the motored index row returns MOTORED_POLY_COMP, which
      // matches "Calculated".
      return row.kind == SettingKind::kFlag ? (set != 0 ? 1 : 0) : set;
    }
  };
  return std::visit(Reader{row, settings, engine}, row.field);
}

// The inverse of ShownValue: takes a value in shown units and writes the one field that the row
// names. The value is stored without a look at the row's limits or choices, so the caller must
// have checked it. The engine is written just for the volume row, the settings for the other rows
// that have a field.
void StoreValue(const SettingRow& row, double value, AnalysisSettings* settings, EngineData* engine) {
  struct Writer {
    const SettingRow& row;
    double value;
    AnalysisSettings* settings;
    EngineData* engine;
    void operator()(std::monostate) const {}
    // Undoes the scale of ShownValue: 250 Hz with scale 1000 is held as 0.25 kHz.
    void operator()(float S::*field) const { settings->*field = static_cast<float>(value / row.scale); }
    // The integer fields go through Saturated because a plain cast of a double outside the target
    // type's range is undefined behaviour in C++.
    void operator()(int32_t S::*field) const { settings->*field = Saturated<int32_t>(value); }
    void operator()(uint32_t S::*field) const { settings->*field = Saturated<uint32_t>(value); }
    void operator()(uint8_t S::*field) const { settings->*field = value != 0 ? 1 : 0; }
    void operator()(EngineVolumeField) const { engine->volume_calculation = Saturated<uint32_t>(value); }
    void operator()(const SettingBit& bit) const {
      // A flag is set by any non-zero value. A choice is set if its code contains the bit, so code
      // 0, the first entry of the motored lists, clears it.
      const bool set = row.kind == SettingKind::kFlag ? value != 0 : (Saturated<uint32_t>(value) & bit.bit) != 0;
      uint32_t& word = settings->*bit.word;
      // Keeps the other shown bits, replaces this one and drops bits outside the shown mask. For
      // example, with shown 7, bit 2 and word 13, setting gives (13 & 7 & ~2) | 2 = 7: bits 1 and
      // 4 survive, bit 8 is gone.
      word = (word & bit.shown & ~bit.bit) | (set ? bit.bit : 0);
    }
  };
  std::visit(Writer{row, value, settings, engine}, row.field);
}

// A usable table needs a positive point count as well as both its angles and its volumes; if one
// of the three is absent, the "User" volume method is not offered.
bool HasCustomVolume(const EngineData& engine) {
  const CustomVolume& table = engine.custom_volume;
  return table.number_of_points > 0 && table.angle && table.volume;
}

// Returns copies in list order, and an empty vector for a row without choices. The result depends
// on the engine, so it has to be built again after the custom volume table is loaded or removed.
std::vector<SettingChoice> OfferedChoices(const SettingRow& row, const EngineData& engine) {
  std::vector<SettingChoice> offered;
  for (const SettingChoice& choice : row.choices)
    if (!choice.needsCustomVolume || HasCustomVolume(engine)) offered.push_back(choice);
  return offered;
}

// Tells whether a stored code can be shown by the list. It can be false for valid settings: heat
// transfer code 8, which a script may set, has no entry, and the user volume code has none while
// the engine lacks a table. Exact comparison works because the codes are whole numbers.
bool ChoiceHasCode(std::span<const SettingChoice> offered, double code) {
  for (const SettingChoice& choice : offered)
    if (choice.value == code) return true;
  return false;
}

// The value of a chosen entry is what ApplyDefaultSet expects as its code.
std::span<const SettingChoice> DefaultSets() { return kDefaultSets; }

// Initialises the settings first and then lays the set's own choices over them, so the order
// matters: initialising last could overwrite those choices. Edits made to the settings before the
// call are not meant to survive it. Of the engine data, the code here assigns the volume method
// alone.
void ApplyDefaultSet(int32_t code, AnalysisSettings* settings, EngineData* engine) {
  Initialise_AnalysisConfig(settings);
  switch (code) {
    // Selects the matching model in each of three lists, and the one-degree mean pressure method
    // for IMEP, while the volume method stays the same as in set 1.
    case 2:
      engine->volume_calculation = VOLUME_KORDAL;
      settings->heat_release_model = HR_AVL_THERMO1;
      settings->imep_method = IMEP_MEAN_PRESSURE_1DEG;
      settings->gas_temp_model = GAS_TEMP_AVL_THERMO1;
      return;
    case 3:
    case 4:
      // Sets 3 and 4 differ in this method only: code 3 takes VOLUME_VOBIX1 and code 4 takes
      // VOLUME_VOBIX2, then both get the same MFB model and percent statistics.
      engine->volume_calculation = code == 3 ? VOLUME_VOBIX1 : VOLUME_VOBIX2;
      settings->mfb_model = MFB_TAMSEN_RASSWEILER;
      settings->stats_type = STATS_PERCENT;
      return;
    // Code 1 lands here, and so does an unknown code such as 0 or 9, which therefore still resets
    // the settings instead of being ignored.
    default: engine->volume_calculation = VOLUME_KORDAL; return;
  }
}

namespace {

// Start and finish of each window, given by row name and not by label: "Knock Boss Start Angle" is
// right, its label "Start Angle" would match no row. The compiler does not check these strings
// against kRows, so renaming a row means changing its pair too. The "a" and "m" entries are search
// ranges and not angles; their step sizes belong to no pair.
constexpr kordal::util::RangePair kPairs[] = {
    {"EEOC Start Window", "EEOC Finish Window"},
    {"Compression Start Angle", "Compression Finish Angle"},
    {"Expansion Start Angle", "Expansion Finish Angle"},
    {"PKP Start Angle", "PKP Finish Angle"},
    {"Checkel & Dale Start Angle", "Checkel & Dale Finish Angle"},
    {"Knock Boss Start Angle", "Knock Boss Finish Angle"},
    {"Knock Boss Reference Start Angle", "Knock Boss Reference Finish Angle"},
    {"FFT Start Angle", "FFT Finish Angle"},
    {"Reference FFT Start Angle", "Reference FFT Finish Angle"},
    {"Injector Start Angle", "Injector Finish Angle"},
    {"Pressure Rise Start Angle", "Pressure Rise Finish Angle"},
    {"a Start", "a Finish"},
    {"m Start", "m Finish"},
};

}  // namespace

// A view of static data, in the order in which the rows appear in the table.
std::span<const kordal::util::RangePair> AnalysisSettingPairs() { return kPairs; }

}  // namespace kordal::dialogs
