/*
 * Converts result-type identifiers between the numberings that different versions of two kinds of
 * file use, and finds a signal's analysis type from its names. The numberings are lists of result
 * names in which a name's position is its identifier; they are expanded once into a table with a
 * row per result and a column per numbering. A translation picks a column from the stored version,
 * finds the row that holds the identifier and reads that row in the wanted version's column. Files
 * newer than the tables go through the analysis registry's names instead. The signal lookup relies
 * on the registry alone and does not touch the table.
 */
#include "daq/result_translation.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "util/log.h"

namespace {

using Numbering = std::vector<std::string_view>;

// A name here must match its spelling in the numbering lists exactly, or BuildTable finds no
// position for it and the row gets -1 in those columns. A newest of -1 means that the last column
// has no identifier for the result.
struct Row {
  std::string_view name;
  int32_t newest;  // column 22: the registry's identifier
};

// The results in table order with their registry identifiers. INJECTOR_TIMING carries
// START_OF_COMBUSTION's, H and ROTATIONAL_SPEED those of H_COEFF and TOOTH_SPEED; the last
// five have none.
constexpr Row kRows[kResultTableRows] = {
    {"BURN_ANGLE_1", 1},
    {"BURN_ANGLE_2", 2},
    {"BURN_ANGLE_5", 3},
    {"BURN_ANGLE_10", 4},
    {"BURN_ANGLE_20", 5},
    {"BURN_ANGLE_25", 6},
    {"BURN_ANGLE_50", 7},
    {"BURN_ANGLE_75", 8},
    {"BURN_ANGLE_80", 9},
    {"BURN_ANGLE_90", 10},
    {"BURN_ANGLE_95", 11},
    {"BURN_ANGLE_98", 12},
    {"BURN_ANGLE_99", 13},
    {"BURN_DURATION_0_2", 14},
    {"BURN_DURATION_0_5", 15},
    {"BURN_DURATION_0_10", 16},
    {"BURN_DURATION_0_90", 17},
    {"BURN_DURATION_2_90", 18},
    {"BURN_DURATION_5_90", 19},
    {"BURN_DURATION_10_90", 20},
    {"CENTRE_OF_GRAVITY", 21},
    {"CID_ANGLE", 34},
    {"DELTA_P", 35},
    {"DWELL_TIME", 39},
    {"EEOC", 40},
    {"END_OF_INJECTION_1", 43},
    {"END_OF_INJECTION_2", 44},
    {"END_OF_INJECTION_3", 45},
    {"END_OF_INJECTION_4", 46},
    {"END_OF_INJECTION_5", 47},
    {"END_OF_INJECTION_6", 48},
    {"ENGINE_SPEED", 53},
    {"EXHAUST_VALVE_CLOSING", 54},
    {"EXHAUST_VALVE_OPENING", 55},
    {"GROSS_IMEP", 56},
    {"INDICATED_POWER", 57},
    {"INDICATED_TORQUE", 59},
    {"INDICATED_TORQUE_LBFT", 60},
    {"INJECTOR_DURATION_1", 62},
    {"INJECTOR_DURATION_2", 63},
    {"INJECTOR_DURATION_3", 64},
    {"INJECTOR_DURATION_4", 65},
    {"INJECTOR_DURATION_5", 66},
    {"INJECTOR_DURATION_6", 67},
    {"INJECTOR_SEPARATION_1", 72},
    {"INJECTOR_SEPARATION_2", 73},
    {"INJECTOR_SEPARATION_3", 74},
    {"INJECTOR_SEPARATION_4", 75},
    {"INJECTOR_SEPARATION_5", 76},
    {"INJECTOR_TIMING", 145},
    {"INLET_VALVE_CLOSING", 81},
    {"INLET_VALVE_OPENING", 82},
    {"KNOCK_BOSS_FACTOR", 83},
    {"KNOCK_BOSS_INTEGRAL", 84},
    {"KNOCK_FACTOR", 85},
    {"KNOCK_INTEGRAL", 87},
    {"KNOCK_C_AND_D", 88},
    {"KNOCK_C_AND_D_CA", 89},
    {"KNOCK_ONSET_CA", 90},
    {"KNOCK_ONSET_UMFB", 91},
    {"LOWER_PUMPING_IMEP", 94},
    {"MAX_BURN_RATE", 96},
    {"MAX_BURN_RATE_CA", 97},
    {"MAX_COIL_CURRENT", 98},
    {"MAX_HEAT_RELEASE_RATE", 99},
    {"MAX_HEAT_RELEASE_RATE_CA", 100},
    {"MAX_MEAN_GAS_TEMP", 101},
    {"MAX_MEAN_GAS_TEMP_CA", 102},
    {"MAX_PRESSURE", 103},
    {"MAX_PRESSURE_CA", 104},
    {"MAX_PRESSURE_IVO", 107},
    {"MAX_PRESSURE_IVO_CA", 108},
    {"MAX_PRESSURE_RISE_RATE", 109},
    {"MAX_PRESSURE_RISE_RATE_CA", 110},
    {"MIN_PRESSURE", 119},
    {"MIN_PRESSURE_CA", 120},
    {"MIN_PRESSURE_EVC", 121},
    {"MIN_PRESSURE_EVC_CA", 122},
    {"MISSING_TOOTH_1", 126},
    {"MISSING_TOOTH_2", 127},
    {"MISSING_TOOTH_RATIO_MAX", 128},
    {"MISSING_TOOTH_RATIO_MIN", 129},
    {"NET_IMEP", 130},
    {"NUMBER_OF_INJECTIONS", 132},
    {"PRESSURE_OFFSET", 133},
    {"PEAK_KNOCKING_PRESSURE", 136},
    {"PEAK_KNOCKING_PRESSURE_CA", 137},
    {"POLY_COMP", 138},
    {"POLY_EXP", 139},
    {"PUMPING_IMEP", 140},
    {"START_OF_COMBUSTION", 145},
    {"START_OF_INJECTION_1", 146},
    {"START_OF_INJECTION_2", 147},
    {"START_OF_INJECTION_3", 148},
    {"START_OF_INJECTION_4", 149},
    {"START_OF_INJECTION_5", 150},
    {"START_OF_INJECTION_6", 151},
    {"TLA", 156},
    {"TOOTH_GAP_RATIO_MAX", 157},
    {"TOOTH_GAP_RATIO_MIN", 158},
    {"TOTAL_HEAT_RELEASE", 159},
    {"TRAPPED_MASS", 160},
    {"UPPER_PUMPING_IMEP", 161},
    {"WIEBE_A", 162},
    {"WIEBE_M", 163},
    {"FFT", 164},
    {"FFT_FREQUENCY", 165},
    {"FFT_REFERENCE", 166},
    {"FFT_REFERENCE_FREQUENCY", 167},
    {"ANGULAR_TORQUE", 174},
    {"DIGITAL_SIGNAL", 180},
    {"GAMMA", 182},
    {"GROSS_HEAT_RELEASE_RATE", 183},
    {"H", 184},
    {"KNOCKING_PRESSURE", 185},
    {"MEAN_GAS_TEMP", 186},
    {"MFB", 187},
    {"MOTORED_PRESSURE", 188},
    {"MOVING_PRESSURE_AVERAGE", 189},
    {"NET_HEAT_RELEASE_RATE", 190},
    {"POLYFIT", 191},
    {"POLYTROPIC_INDICES", 192},
    {"PRESSURE_RISE_RATE", 195},
    {"ROTATIONAL_SPEED", 196},
    {"WIEBE_MFB", 199},
    {"SQUARE_CPS", 200},
    {"CPS_CRANK_ANGLE", 201},
    {"SPARK_TIMING", -1},
    {"MISSING_TOOTH", -1},
    {"GAP_TOOTH_RATIO", -1},
    {"TOOTH_TIME", -1},
    {"GAP_TIME", -1},
};

// The result list of the oldest numbering (column 0).
constexpr std::string_view kFirstNumbering[] = {
    "BURN_ANGLE_1",
    "BURN_ANGLE_2",
    "BURN_ANGLE_5",
    "BURN_ANGLE_10",
    "BURN_ANGLE_20",
    "BURN_ANGLE_25",
    "BURN_ANGLE_50",
    "BURN_ANGLE_75",
    "BURN_ANGLE_80",
    "BURN_ANGLE_90",
    "BURN_ANGLE_95",
    "BURN_ANGLE_98",
    "BURN_ANGLE_99",
    "BURN_DURATION_0_2",
    "BURN_DURATION_0_5",
    "BURN_DURATION_0_10",
    "BURN_DURATION_0_90",
    "BURN_DURATION_2_90",
    "BURN_DURATION_5_90",
    "BURN_DURATION_10_90",
    "CID_ANGLE",
    "EEOC",
    "ENGINE_SPEED",
    "EXHAUST_VALVE_CLOSING",
    "EXHAUST_VALVE_OPENING",
    "GROSS_IMEP",
    "INDICATED_TORQUE",
    "INJECTOR_DURATION_1",
    "INJECTOR_TIMING",
    "INLET_VALVE_CLOSING",
    "INLET_VALVE_OPENING",
    "KNOCK_INTEGRAL",
    "KNOCK_C_AND_D",
    "KNOCK_C_AND_D_CA",
    "LOWER_PUMPING_IMEP",
    "MAX_BURN_RATE",
    "MAX_BURN_RATE_CA",
    "MAX_HEAT_RELEASE_RATE",
    "MAX_HEAT_RELEASE_RATE_CA",
    "MAX_MEAN_GAS_TEMP",
    "MAX_MEAN_GAS_TEMP_CA",
    "MAX_PRESSURE",
    "MAX_PRESSURE_CA",
    "MAX_PRESSURE_RISE_RATE",
    "MAX_PRESSURE_RISE_RATE_CA",
    "MIN_PRESSURE",
    "MIN_PRESSURE_CA",
    "NET_IMEP",
    "NUMBER_OF_INJECTIONS",
    "PRESSURE_OFFSET",
    "PEAK_KNOCKING_PRESSURE",
    "PEAK_KNOCKING_PRESSURE_CA",
    "POLY_COMP",
    "POLY_EXP",
    "PUMPING_IMEP",
    "START_OF_COMBUSTION",
    "TLA",
    "TOTAL_HEAT_RELEASE",
    "UPPER_PUMPING_IMEP",
    "WIEBE_A",
    "WIEBE_M",
    "FFT",
    "GAMMA",
    "GROSS_HEAT_RELEASE_RATE",
    "H",
    "KNOCKING_PRESSURE",
    "MEAN_GAS_TEMP",
    "MFB",
    "MOTORED_PRESSURE",
    "MOVING_PRESSURE_AVERAGE",
    "NET_HEAT_RELEASE_RATE",
    "PRESSURE_RISE_RATE",
    "ROTATIONAL_SPEED",
    "POLYFIT",
    "SQUARE_CPS",
    "SPARK_TIMING",
    "MISSING_TOOTH",
    "GAP_TOOTH_RATIO",
    "CPS_CRANK_ANGLE",
    "TOOTH_TIME",
    "GAP_TIME",
};

// The reordered list of column 15.
constexpr std::string_view kReorderedNumbering[] = {
    "BURN_ANGLE_1",
    "BURN_ANGLE_2",
    "BURN_ANGLE_5",
    "BURN_ANGLE_10",
    "BURN_ANGLE_20",
    "BURN_ANGLE_25",
    "BURN_ANGLE_50",
    "BURN_ANGLE_75",
    "BURN_ANGLE_80",
    "BURN_ANGLE_90",
    "BURN_ANGLE_95",
    "BURN_ANGLE_98",
    "BURN_ANGLE_99",
    "BURN_DURATION_0_2",
    "BURN_DURATION_0_5",
    "BURN_DURATION_0_10",
    "BURN_DURATION_0_90",
    "BURN_DURATION_2_90",
    "BURN_DURATION_5_90",
    "BURN_DURATION_10_90",
    "CENTRE_OF_GRAVITY",
    "CID_ANGLE",
    "DWELL_TIME",
    "EEOC",
    "END_OF_INJECTION_1",
    "END_OF_INJECTION_2",
    "END_OF_INJECTION_3",
    "END_OF_INJECTION_4",
    "END_OF_INJECTION_5",
    "END_OF_INJECTION_6",
    "ENGINE_SPEED",
    "EXHAUST_VALVE_CLOSING",
    "EXHAUST_VALVE_OPENING",
    "GROSS_IMEP",
    "INDICATED_TORQUE",
    "INJECTOR_DURATION_1",
    "INLET_VALVE_CLOSING",
    "INLET_VALVE_OPENING",
    "KNOCK_BOSS_FACTOR",
    "KNOCK_BOSS_INTEGRAL",
    "KNOCK_FACTOR",
    "KNOCK_INTEGRAL",
    "KNOCK_C_AND_D",
    "KNOCK_C_AND_D_CA",
    "LOWER_PUMPING_IMEP",
    "MAX_BURN_RATE",
    "MAX_BURN_RATE_CA",
    "MAX_COIL_CURRENT",
    "MAX_HEAT_RELEASE_RATE",
    "MAX_HEAT_RELEASE_RATE_CA",
    "MAX_MEAN_GAS_TEMP",
    "MAX_MEAN_GAS_TEMP_CA",
    "MAX_PRESSURE",
    "MAX_PRESSURE_CA",
    "MAX_PRESSURE_RISE_RATE",
    "MAX_PRESSURE_RISE_RATE_CA",
    "MIN_PRESSURE",
    "MIN_PRESSURE_CA",
    "MISSING_TOOTH_1",
    "MISSING_TOOTH_2",
    "MISSING_TOOTH_RATIO_MAX",
    "MISSING_TOOTH_RATIO_MIN",
    "NET_IMEP",
    "NUMBER_OF_INJECTIONS",
    "PRESSURE_OFFSET",
    "PEAK_KNOCKING_PRESSURE",
    "PEAK_KNOCKING_PRESSURE_CA",
    "POLY_COMP",
    "POLY_EXP",
    "PUMPING_IMEP",
    "START_OF_COMBUSTION",
    "START_OF_INJECTION_1",
    "START_OF_INJECTION_2",
    "START_OF_INJECTION_3",
    "START_OF_INJECTION_4",
    "START_OF_INJECTION_5",
    "START_OF_INJECTION_6",
    "TLA",
    "TOOTH_GAP_RATIO_MAX",
    "TOOTH_GAP_RATIO_MIN",
    "TOTAL_HEAT_RELEASE",
    "UPPER_PUMPING_IMEP",
    "WIEBE_A",
    "WIEBE_M",
    "FFT",
    "FFT_FREQUENCY",
    "FFT_REFERENCE",
    "FFT_REFERENCE_FREQUENCY",
    "ANGULAR_TORQUE",
    "DIGITAL_SIGNAL",
    "GAMMA",
    "GROSS_HEAT_RELEASE_RATE",
    "H",
    "KNOCKING_PRESSURE",
    "MEAN_GAS_TEMP",
    "MFB",
    "MOTORED_PRESSURE",
    "MOVING_PRESSURE_AVERAGE",
    "NET_HEAT_RELEASE_RATE",
    "POLYFIT",
    "POLYTROPIC_INDICES",
    "PRESSURE_RISE_RATE",
    "ROTATIONAL_SPEED",
    "WIEBE_MFB",
    "SQUARE_CPS",
    "CPS_CRANK_ANGLE",
};

// Works on its own copy of the list, so the column passed in stays as it was. `after` has to be in
// the list, since the iterator is stepped past the match without a check. Whatever stands behind
// the new names moves up by their number: with WIEBE_MFB put after POLYFIT (73), SQUARE_CPS goes
// from 74 in column 0 to 75 in column 1.
Numbering Inserted(Numbering list, std::string_view after, std::initializer_list<std::string_view> names) {
  const auto at = std::find(list.begin(), list.end(), after) + 1;
  list.insert(at, names.begin(), names.end());
  return list;
}

// Each numbering is the one before it with the results a release added.
std::vector<Numbering> Numberings() {
  // The index in this vector is the table column, so the order of the calls below is itself data.
  // They make 22 lists, columns 0 to 21; column 22 is not a list but comes from kRows.
  std::vector<Numbering> c;
  c.emplace_back(std::begin(kFirstNumbering), std::end(kFirstNumbering));
  c.push_back(Inserted(c[0], "POLYFIT", {"WIEBE_MFB"}));
  // Two further columns with unchanged identifiers. They keep their own places because the
  // threshold arrays count columns by position. Passing an element of the same vector to push_back
  // is allowed even when it reallocates.
  c.push_back(c[1]);
  c.push_back(c[2]);
  c.push_back(Inserted(c[3], "WIEBE_MFB", {"ANGULAR_TORQUE"}));
  c.push_back(Inserted(c[4], "ANGULAR_TORQUE", {"POLYTROPIC_INDICES"}));
  c.push_back(Inserted(c[5], "FFT", {"FFT_FREQUENCY"}));
  c.push_back(c[6]);
  // Three insertions make column 8, so the intermediate lists stay in a local; pushing each one
  // would shift every later column.
  Numbering eighth = Inserted(c[7], "EEOC",
                              {"END_OF_INJECTION_1", "END_OF_INJECTION_2", "END_OF_INJECTION_3", "END_OF_INJECTION_4",
                               "END_OF_INJECTION_5", "END_OF_INJECTION_6"});
  eighth = Inserted(eighth, "START_OF_COMBUSTION",
                    {"START_OF_INJECTION_1", "START_OF_INJECTION_2", "START_OF_INJECTION_3", "START_OF_INJECTION_4",
                     "START_OF_INJECTION_5", "START_OF_INJECTION_6"});
  c.push_back(Inserted(eighth, "POLYTROPIC_INDICES", {"DIGITAL_SIGNAL"}));
  // Columns 9 to 12 repeat column 8.
  for (int i = 9; i <= 12; ++i) c.push_back(c[8]);
  c.push_back(
      Inserted(Inserted(c[12], "BURN_DURATION_10_90", {"CENTRE_OF_GRAVITY"}), "INLET_VALVE_OPENING", {"KNOCK_FACTOR"}));
  // Inserted after the same name as KNOCK_FACTOR one column earlier, so the two boss results end
  // up in front of it: INLET_VALVE_OPENING, KNOCK_BOSS_FACTOR, KNOCK_BOSS_INTEGRAL, KNOCK_FACTOR.
  c.push_back(Inserted(c[13], "INLET_VALVE_OPENING", {"KNOCK_BOSS_FACTOR", "KNOCK_BOSS_INTEGRAL"}));
  // The chain is broken here: column 15 starts from a list of its own. That list drops
  // INJECTOR_TIMING, SPARK_TIMING, MISSING_TOOTH, GAP_TOOTH_RATIO, TOOTH_TIME and GAP_TIME, so
  // apart from INJECTOR_TIMING these have no identifier from this column on.
  c.emplace_back(std::begin(kReorderedNumbering), std::end(kReorderedNumbering));
  c.push_back(c[15]);
  // Column 17, again gathered in a local until all four groups of names are in.
  Numbering seventeenth =
      Inserted(c[16], "INJECTOR_DURATION_1",
               {"INJECTOR_DURATION_2", "INJECTOR_DURATION_3", "INJECTOR_DURATION_4", "INJECTOR_DURATION_5",
                "INJECTOR_DURATION_6", "INJECTOR_SEPARATION_1", "INJECTOR_SEPARATION_2", "INJECTOR_SEPARATION_3",
                "INJECTOR_SEPARATION_4", "INJECTOR_SEPARATION_5"});
  seventeenth = Inserted(seventeenth, "KNOCK_C_AND_D_CA", {"KNOCK_ONSET_CA", "KNOCK_ONSET_UMFB"});
  seventeenth = Inserted(seventeenth, "MAX_PRESSURE_CA", {"MAX_PRESSURE_IVO", "MAX_PRESSURE_IVO_CA"});
  c.push_back(Inserted(seventeenth, "MIN_PRESSURE_CA", {"MIN_PRESSURE_EVC", "MIN_PRESSURE_EVC_CA"}));
  c.push_back(
      Inserted(Inserted(c[17], "GROSS_IMEP", {"INDICATED_POWER"}), "INDICATED_TORQUE", {"INDICATED_TORQUE_LBFT"}));
  c.push_back(c[18]);
  // Column 20. DELTA_P comes early in the list, so nearly every identifier differs from column 19
  // by one, and by two behind TRAPPED_MASS.
  c.push_back(Inserted(Inserted(c[19], "CID_ANGLE", {"DELTA_P"}), "TOTAL_HEAT_RELEASE", {"TRAPPED_MASS"}));
  c.push_back(c[20]);
  return c;
}

// From the reordered numbering on, injector timing is stored as the start of combustion.
constexpr uint32_t kFirstReorderedColumn = 15;

// Inverts the lists: for each result and column it searches the name and stores the position
// found. The searches are linear, which is acceptable because ResultTypeTable runs this only once.
// It must not call ResultTypeTable itself, as that would re-enter the initialisation of the static
// table.
std::array<ResultTypeRow, kResultTableRows> BuildTable() {
  const std::vector<Numbering> numberings = Numberings();
  std::array<ResultTypeRow, kResultTableRows> table{};
  for (uint32_t r = 0; r < kResultTableRows; ++r) {
    ResultTypeRow& row = table[r];
    // Copies no terminator; the zeros after the name come from the value-initialised table. A name
    // has to be shorter than the field, as nothing here checks its length.
    std::memcpy(row.name, kRows[r].name.data(), kRows[r].name.size());
    for (uint32_t c = 0; c < numberings.size(); ++c) {
      // The lists from column 15 on lack INJECTOR_TIMING, so its row borrows the position of
      // START_OF_COMBUSTION. In column 15 both rows therefore hold 70, while in column 0 they hold
      // 28 and 55.
      const std::string_view name =
          kRows[r].name == "INJECTOR_TIMING" && c >= kFirstReorderedColumn ? "START_OF_COMBUSTION" : kRows[r].name;
      const Numbering& list = numberings[c];
      const auto found = std::find(list.begin(), list.end(), name);
      row.id[c] = found == list.end() ? -1 : static_cast<int32_t>(found - list.begin());
    }
    // Written after the loop because the last column follows the registry and not a list position.
    // Numberings must return exactly one list fewer than there are columns: a missing one would
    // leave zeros, which read as a valid identifier.
    row.id[kResultTableColumns - 1] = kRows[r].newest;
  }
  return table;
}

// The first version of each column's numbering, per file kind.
constexpr uint32_t kDAQThresholds[kResultTableColumns] = {29, 33, 34, 36, 36, 36,  46,  46,  57,  57,  65, 71,
                                                          75, 81, 87, 93, 96, 101, 117, 131, 136, 141, 149};
// Both arrays must be in ascending order and give a value for every column, because an omitted one
// would be 0 and match any version. Equal neighbours mean that this kind of file never uses the
// earlier of those columns: project version 21 stands at 12, 13 and 14, and column 14 is chosen.
constexpr uint32_t kProjectThresholds[kResultTableColumns] = {3,  4,  5,  6,  7,  7,  15, 15, 16, 16, 17, 17,
                                                              21, 21, 21, 23, 26, 30, 38, 46, 55, 57, 58};

// Above these versions a file stores the running program's registry identifiers.
constexpr uint32_t kLastDAQTableVersion = 141;
constexpr uint32_t kLastProjectTableVersion = 57;
// Files of version 56 numbered one result less from identifier 38 on.
constexpr uint32_t kShiftedVersion = 56;
constexpr uint32_t kMissingInShifted = 38;

// Where two rows share an identifier, the earlier one in kRows wins, so the row order matters.
// Identifier 70 of column 15 gives INJECTOR_TIMING, which stands before START_OF_COMBUSTION, and
// translated to column 0 it becomes 28. The value must not be negative: -1 would match the first
// result that the column lacks.
int32_t FirstRow(uint32_t column, int32_t value) {
  const auto& table = ResultTypeTable();
  for (uint32_t r = 0; r < kResultTableRows; ++r)
    if (table[r].id[column] == value) return static_cast<int32_t>(r);
  return -1;
}

}  // namespace

// Built on the first call; the language makes that initialisation run once even when several
// threads arrive together. The reference stays valid until the program's static objects are
// destroyed.
const std::array<ResultTypeRow, kResultTableRows>& ResultTypeTable() {
  static const std::array<ResultTypeRow, kResultTableRows> table = BuildTable();
  return table;
}

// Finds the last column whose threshold the version reaches. A .daq version 36 meets the
// thresholds of columns 3, 4 and 5 and gets 5; a version below the first threshold gets column 0.
// Any kind other than kDAQFileNumbering is read as a project file.
uint32_t ResultTableColumn(uint32_t version, uint8_t kind) {
  // Releases that wrote .daq versions 132 to 135 numbered as the one that wrote 136.
  if (kind == kDAQFileNumbering && version >= 132 && version <= 135) version = 136;
  const uint32_t* thresholds = kind == kDAQFileNumbering ? kDAQThresholds : kProjectThresholds;
  if (version >= thresholds[kResultTableColumns - 1]) return kResultTableColumns - 1;
  uint32_t column = 0;
  while (column + 1 < kResultTableColumns && version >= thresholds[column + 1]) ++column;
  return column;
}

// Returns -1 when the identifier is unknown or the wanted numbering lacks the result. For example,
// identifier 20 of a .daq version 30 is looked up in column 0, which gives the row of CID_ANGLE;
// for version 149 that row is read in column 22 and the answer is 34.
int32_t TranslateResultType(uint32_t id, uint32_t stored_version, uint32_t wanted_version, uint8_t kind) {
  // With equal versions the identifier comes back unchecked, so an unknown one is passed through
  // and does not become -1.
  if (stored_version == wanted_version) return static_cast<int32_t>(id);
  int32_t row = -1;
  const uint32_t last_table_version = kind == kDAQFileNumbering ? kLastDAQTableVersion : kLastProjectTableVersion;
  if (stored_version > last_table_version) {
    // The registry is asked for the name, and the name is then searched in the table. A registered
    // type that has no row under that name ends as -1.
    const char* name = Get_Analysis_Type_Name(id);
    if (name == nullptr) return -1;
    const auto& table = ResultTypeTable();
    for (uint32_t r = 0; r < kResultTableRows && row < 0; ++r)
      if (std::strncmp(table[r].name, name, kChannelNameSize) == 0) row = static_cast<int32_t>(r);
  } else {
    uint32_t value = id;
    // Identifiers up to 37 are unchanged, 38 has no counterpart, and 39 is read as 38, 40 as 39
    // and so on. This has to come before the range check and the lookup, which both expect the
    // column's own numbering.
    if (stored_version == kShiftedVersion) {
      if (value == kMissingInShifted) return -1;
      if (value > kMissingInShifted) --value;
    }
    // No numbering holds identifiers beyond the table's rows.
    if (value >= kResultTableRows) return -1;
    // The check above also keeps the cast from producing a negative value, which FirstRow could
    // take for a missing result.
    row = FirstRow(ResultTableColumn(stored_version, kind), static_cast<int32_t>(value));
  }
  if (row < 0) return -1;
  // The row may hold -1 in this column, which is then the answer: GAP_TIME exists in column 0 but
  // not in column 15.
  return ResultTypeTable()[row].id[ResultTableColumn(wanted_version, kind)];
}

namespace kordal::daq {

namespace {

// The registered type whose short name is `name`; -1 for none.
int64_t TypeByShortName(std::string_view name) {
  // An empty name must not match a type whose short name is empty.
  if (name.empty()) return -1;
  const uint32_t types = Number_Of_Analysis_Types();
  for (uint32_t i = 0; i < types; ++i) {
    const char* short_name = Get_Analysis_Type_Short_Name(i);
    // The short name is cut to kChannelNameSize because the callers' names are cut to that length
    // too; a longer one could otherwise never match. Case counts, and the lowest index wins when
    // short names repeat. The wider return type keeps -1 apart from every uint32_t index.
    if (short_name != nullptr && name == std::string_view(short_name).substr(0, kChannelNameSize)) return i;
  }
  return -1;
}

// Completes a match made through a fall-back: the caller's text is replaced by the type's full
// name. It returns true so that the caller can return the call directly.
bool Determined(char* type_name, const char* signal_name, uint32_t* index, uint32_t type, const char* how) {
  // Done before logging so that the message shows the full name and not the text that was passed
  // in.
  Copy_Bounded_Text(type_name, kChannelNameSize, Get_Analysis_Type_Name(type));
  *index = type;
  logmessage(LOG_NOTICE, "+++ Signal %s determined analysis type as %s%s\n", signal_name, type_name, how);
  return true;
}

}  // namespace

// Tries the type name as a full name, then as a short name, then the signal's name without its
// trailing digits; the first match ends the search. `type_name` is both input and output and must
// have room for kChannelNameSize characters. When nothing matches, neither it nor `index` is
// changed.
bool DetermineAnalysisType(char* type_name, const char* signal_name, uint32_t* index, bool fall_backs) {
  if (type_name == nullptr || index == nullptr) return false;
  // A null signal name becomes empty text, which the log calls can print and which matches no
  // short name.
  if (signal_name == nullptr) signal_name = "";
  // The length is bounded because the text may fill its field without a terminator. This is a view
  // into the caller's buffer, so it must not be used once Determined has overwritten that buffer.
  const std::string_view name(type_name, strnlen(type_name, kChannelNameSize));
  if (!name.empty()) {
    // The temporary string supplies the terminator that the view lacks. A result at or above the
    // number of types counts as not found.
    const uint32_t type = Find_Analysis_Type(std::string(name).c_str());
    if (type < Number_Of_Analysis_Types()) {
      *index = type;
      logmessage(LOG_NOTICE, "+++ Signal %s determined analysis type as %s\n", signal_name, type_name);
      return true;
    }
  }
  // Without the fall-backs only a full name is accepted.
  if (!fall_backs) return false;
  if (const int64_t type = TypeByShortName(name); type >= 0)
    return Determined(type_name, signal_name, index, static_cast<uint32_t>(type), " (from its short name)");
  // Signals are often numbered, so the digits at the end are dropped before the search: "ABC12" is
  // looked up as "ABC". A name made of digits alone becomes empty and finds nothing.
  std::string_view stem(signal_name, strnlen(signal_name, kChannelNameSize));
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  if (const int64_t type = TypeByShortName(stem); type >= 0)
    return Determined(type_name, signal_name, index, static_cast<uint32_t>(type), " (from the signal's name)");
  return false;
}

}  // namespace kordal::daq
