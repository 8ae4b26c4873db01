// The analysis settings of the script's "set" command: each keyword sets the template
// field of the same name, which every later analysis run copies.
#include <cstddef>
#include <iterator>

#include "analysis/setting_ranges.h"
#include "script/script_state.h"

namespace {

using Settings = AnalysisSettings;

// A keyword and the template field it sets.
template <typename T>
struct Setting {
  const char* keyword;
  // A pointer to member, applied as settings.*(field), lets one loop serve all keywords of the
  // same type.
  T Settings::*field;
};
constexpr Setting<uint8_t> kYesNoSettings[] = {
    {"align_injections_to_tdc", &Settings::align_injections_to_tdc},
    {"interpolate_mfb", &Settings::interpolate_mfb},
    {"restrike_analysis", &Settings::restrike_analysis},
};

struct CodedSetting {
  const char* keyword;
  int32_t Settings::*field;
  const ScriptCode* names;
  std::size_t count;
  // Used as the format of Script_Report with the value as its one argument, so it must hold
  // exactly one %s.
  const char* unknown;  // message for a word that is no name
};

constexpr ScriptCode kKnockIntegral[] = {{"RECTIFIED_INTEGRAL", 0}, {"SQUARED_INTEGRAL", 1}};
// Several words may share a code: NOTHING and NONE both give 0, AVL_RZT and IFILE both give 3.
constexpr ScriptCode kEngineSpeed[] = {{"NOTHING", 0},         {"NONE", 0},    {"SPECIFY", 1},
                                       {"CHANNEL_AVERAGE", 2}, {"AVL_RZT", 3}, {"IFILE", 3}};
constexpr ScriptCode kHeatReleaseWindow[] = {{"IVC_EVO", 1}, {"SOC_EEOC", 2}};
constexpr ScriptCode kHeatReleaseModel[] = {{"FIRST_LAW", 0}, {"POLY_FIRST", 1}, {"AVL_THERMO1", 2}};
constexpr ScriptCode kHeatTransfer[] = {{"ANNAND", 1},  {"WOSCHNI", 2}, {"HOHENBERG", 3},  {"EICHELBERG", 4},
                                        {"NUSSELT", 5}, {"BRILING", 6}, {"WOSCHNI_GT", 7}, {"ASSANIS", 8}};
constexpr ScriptCode kGasTemp[] = {{"REF_CA", 1}, {"IVC", 2}, {"AVL_THERMO1", 3}};
constexpr ScriptCode kGamma[] = {
    {"BRUNT", 1},        {"KULZER", 2},    {"MEASURED_MEAN", 3},     {"MEASURED", 4},
    {"AIR", 5},          {"SPECIFIED", 6}, {"INDOLENE", 7},          {"PROPANE", 8},
    {"HAYES", 9},        {"CHANG", 10},    {"AVL_THERM1_FIXED", 11}, {"AVL_THERM1_CALC", 12},
    {"AVL_THERM1_A", 13}};
constexpr ScriptCode kPressureRise[] = {{"DERIVATIVE", 1}, {"SAVITZKY_GOLAY", 2}};
constexpr ScriptCode kIMEP[] = {{"ACTUAL_PRESSURE", 1}, {"MEAN_PRESSURE", 2}, {"MEAN_PRESSURE_1DEG", 3}};
constexpr ScriptCode kSmoothed[] = {{"MOVING_AVERAGE", 1}, {"SAVITZKY_GOLAY", 2}};
constexpr ScriptCode kStats[] = {{"RATIO", 1}, {"PERCENT", 2}};
constexpr ScriptCode kEEOC[] = {{"BRUNT", 1}, {"FIXED", 2}};

// Keyword and field come from the same token, so the two cannot drift apart: renaming a field
// renames its script keyword as well. `codes` must be a real array, since std::size does not
// accept a pointer.
#define KORDAL_CODED(name, codes, message) \
  { #name, &Settings::name, codes, std::size(codes), message }
constexpr CodedSetting kCodedSettings[] = {
    KORDAL_CODED(knock_integral_type, kKnockIntegral, "Unknown knock integral type '%s'\n"),
    KORDAL_CODED(engine_speed_type, kEngineSpeed, "Unknown engine speed type '%s'\n"),
    KORDAL_CODED(heat_release_window, kHeatReleaseWindow, "Unknown heat release window type '%s'\n"),
    KORDAL_CODED(heat_release_model, kHeatReleaseModel, "Unknown heat release model '%s'\n"),
    KORDAL_CODED(heat_transfer_model, kHeatTransfer, "Unknown heat transfer model '%s'\n"),
    KORDAL_CODED(gas_temp_model, kGasTemp, "Unknown gas temperature model '%s'\n"),
    KORDAL_CODED(gamma_method, kGamma, "Unknown gamma method '%s'\n"),
    KORDAL_CODED(pressure_rise_method, kPressureRise, "Unknown pressure rise method '%s'\n"),
    KORDAL_CODED(imep_method, kIMEP, "Unknown IMEP method '%s'\n"),
    KORDAL_CODED(smoothed_pressure_method, kSmoothed, "Unknown smoothed pressure method '%s'\n"),
    KORDAL_CODED(stats_type, kStats, "Unknown stats_type '%s'\n"),
    KORDAL_CODED(eeoc_method, kEEOC, "Unknown EEOC method '%s'\n"),
};
#undef KORDAL_CODED

constexpr const char* kRetiredKeywords[] = {"start_of_combustion_start_window", "start_of_combustion_finish_window",
                                            "start_of_combustion_channel", "start_of_combustion_type",
                                            "start_of_combustion"};

// Each name of the motored-pressure word sets its own choice and leaves the other.
struct MotoredName {
  // `bits` has to lie within `mask`; a bit outside it would change the other choice too.
  const char* name;
  uint32_t mask;  // the bits of its choice
  uint32_t bits;  // their value
};
// Two "set" lines can be combined: POLY_COMP sets its bit, and a following BDC clears
// MOTORED_POLY_FINISH, sets MOTORED_BDC and leaves MOTORED_POLY_COMP set. IVC is the state in
// which both bits of the second choice are clear.
constexpr MotoredName kMotoredNames[] = {
    {"POLY_COMP", MOTORED_POLY_COMP, MOTORED_POLY_COMP},
    {"FIXED_N", MOTORED_POLY_COMP, 0},
    {"IVC", MOTORED_POLY_FINISH | MOTORED_BDC, 0},
    {"POLY_FINISH", MOTORED_POLY_FINISH | MOTORED_BDC, MOTORED_POLY_FINISH},
    {"BDC", MOTORED_POLY_FINISH | MOTORED_BDC, MOTORED_BDC},
};

void set_motored_pressure_method(ScriptState& state, const char* value) {
  uint32_t& word = state.settings.settings.motored_pressure_method;
  // A number replaces the whole word, both choices at once. If the token is no number, the word is
  // still unchanged and the names below edit it.
  if (Script_Read_Unsigned(value, &word)) return;
  for (const MotoredName& entry : kMotoredNames) {
    if (Script_Word_Is(value, entry.name)) {
      word = (word & ~entry.mask) | entry.bits;
      return;
    }
  }
  Script_Report(state, LOG_WARNING, "Unknown motored pressure method '%s'\n", value);
}

// "engine_speed_channel": a channel name, else an index below the channel count.
bool set_engine_speed_channel(ScriptState& state, const char* value) {
  char name[256] = "";
  uint32_t index = 0;
  // A name has priority, so a channel called "2" is chosen before the channel with index 2.
  if (!Script_Scan(value, "%255s", name) || Find_Channel_By_Name(state.file, name, 0, &index) != 1) {
    if (!Script_Read_Unsigned(value, &index)) return false;
    // With 4 channels, 3 is the highest index taken; for 4 the earlier setting stays.
    if (index >= state.file->number_of_channels) {
      Script_Report(state, LOG_WARNING, "Engine speed channel %u is beyond the %u channels of the file\n", index,
                    state.file->number_of_channels);
      return true;
    }
  }
  state.settings.settings.engine_speed_channel = index;
  return true;
}

// True when the keyword was one of the settings (and the command is done).
bool set_setting(ScriptState& state, const char* keyword, const char* value) {
  Settings& settings = state.settings.settings;
  for (const AnalysisFloatSetting& entry : Analysis_Float_Settings()) {
    float number = 0.0f;
    // A result of 2, the right keyword with an unreadable value, also moves on. If no later entry
    // takes the keyword, the search ends in false and the general failure report.
    if (Parse_Keyword_Float(keyword, value, entry.keyword, &number) != 1) continue;
    // A refused value leaves the field with what it held before.
    if (Script_Accept_Setting(state, entry.keyword, value, entry.keyword, number)) settings.*(entry.field) = number;
    return true;
  }
  for (const AnalysisCountSetting& entry : Analysis_Count_Settings()) {
    uint32_t number = 0;
    if (!Script_Word_Is(keyword, entry.keyword) || !Script_Read_Unsigned(value, &number)) continue;
    // The count is passed on as a double, which holds every 32-bit integer exactly, so the range
    // test sees the true number.
    if (Script_Accept_Setting(state, entry.keyword, value, entry.keyword, number)) settings.*(entry.field) = number;
    return true;
  }
  if (Script_Word_Is(keyword, "engine_speed_channel")) return set_engine_speed_channel(state, value);
  for (const auto& entry : kYesNoSettings) {
    if (!Script_Word_Is(keyword, entry.keyword)) continue;
    if (!Script_Read_Yes_No(value, &(settings.*(entry.field))))
      Script_Report(state, LOG_WARNING, "Unknown \"%s %s\"", entry.keyword, value);
    return true;
  }
  for (const CodedSetting& entry : kCodedSettings) {
    if (!Script_Word_Is(keyword, entry.keyword)) continue;
    uint32_t code = 0;
    // `code` is a local so that an unknown word leaves the field untouched.
    if (Script_Read_Code(value, entry.names, entry.count, &code))
      settings.*(entry.field) = static_cast<int32_t>(code);
    else
      Script_Report(state, LOG_WARNING, entry.unknown, value);
    return true;
  }
  if (Script_Word_Is(keyword, "motored_pressure_method")) {
    set_motored_pressure_method(state, value);
    return true;
  }
  // Answering true here gives the user the pointer to the replacement command without the general
  // failure text after it.
  for (const char* retired : kRetiredKeywords) {
    if (!Script_Word_Is(keyword, retired)) continue;
    Script_Report(state, LOG_WARNING,
                  "Start of combustion no longer configured with analysis.  Use channel <n> soc * instead.\n");
    return true;
  }
  return false;
}

}  // namespace

void Script_Set_Analysis(ScriptState& state) {
  const char* keyword = state.Token(1);
  const char* value = state.Token(2);
  // False covers two cases: a keyword that no table knows, and a numeric setting whose value does
  // not read as a number.
  if (!set_setting(state, keyword, value))
    Script_Report(state, LOG_WARNING, "Setting parameter %s to %s failed\n", keyword, value);
}
