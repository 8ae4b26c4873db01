// The built-in analysis types, ids 0 to 209, in registry order. Their identifiers,
// short names and units are the result vocabulary of files, displays and scripts, so
// rows are never reordered or edited; new results come from plug-ins.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "analysis/analysis_types.h"

namespace {

// Has to be negative because 0 is a real group: MAX_PRESSURE uses it. It must be tested before any
// shift, since shifting by a negative count is undefined.
constexpr int8_t kNoGroup = -1;

// One built-in type in compact form. Rows are initialised by position, so the order of these
// members is the order of the values in kBuiltinTypes, and moving or inserting a member changes
// the meaning of every row. Get_Builtin_Analysis_Type expands a row into the full shared record.
// The two abscissa values and the warning limits are not stored here; they are worked out from the
// id by the functions below the tables.
struct BuiltinType {
  // Repeats the row's position in the array. Rows are fetched by position, and check_id in
  // analysis_types.cpp compares the two when the registry is built, so a row placed out of order
  // is reported at start-up.
  int32_t id;
  // The text that Find_Analysis_Type matches. The record's field has 64 bytes, so at most 63
  // characters survive; a longer name would be cut and could no longer be found by its full
  // spelling.
  const char* name;
  // Also limited to 63 characters. A trailing underscore, as in "MFB50_", is part of the text and
  // is copied with it.
  const char* short_name;
  // The tightest text: the record's field has 10 bytes, leaving 9 characters. "bar/deg^2" and
  // "W/(m^2.K)" use all nine, so a longer unit would lose its end without any message.
  const char* units;
  // At most 255 characters reach the record.
  const char* description;
  // Cannot be derived from the units text: BURN_ANGLE_1 and BURN_DURATION_0_2 are both in "deg"
  // but have classes 1 and 2. A row therefore has to state both.
  int32_t units_class;
  // A bit number, not a mask. Several rows may share one, as ids 103 and 104 share group 0, and
  // they then get the same category.
  int8_t group;          // calculation group bit, or kNoGroup
  // Adding a letter means extending kRequirementSets, the size assertion after the tables and the
  // upper bound in rows_are_consistent together.
  char requirement_set;  // 'A' to 'X', see kRequirementSets
  // Both plot bounds are in the row's own units and go into the record unchanged. The rows write
  // them as plain int or double literals, which brace initialisation accepts here because they are
  // constants that fit a float.
  float plot_min;
  float plot_max;
};

// A sparse companion to kBuiltinTypes, joined by id, so types without limits need no entry. These
// bounds are separate from the plot range: ENGINE_SPEED plots from 0 to 7000 but has warning
// limits of 600 and 7000.
struct WarningLimits {
  // Refers to a row of kBuiltinTypes. The names beside the entries are only comments, so nothing
  // but this number ties a limit to its type.
  int32_t id;
  float minimum;
  float maximum;
};

// Builds a mask with one bit for each type from first to last, both ends included:
// channel_types(8, 11) sets bits 8, 9, 10 and 11, which is 256 + 512 + 1024 + 2048 = 3840. If
// first is greater than last the mask is 0. last must not exceed 63, the highest bit of the
// result.
constexpr uint64_t channel_types(uint32_t first, uint32_t last) {
  uint64_t mask = 0;
  // The 1 is widened to 64 bits before the shift. The sets use types up to 35, and shifting a
  // 32-bit 1 by 32 or more is undefined.
  for (uint32_t type = first; type <= last; ++type) mask |= uint64_t{1} << type;
  return mask;
}
// The one-type case, so channel_type(2) is 4. Sets are composed with |, which makes overlapping
// ranges harmless: set E is 4 | 192 = 196, that is types 2, 6 and 7.
constexpr uint64_t channel_type(uint32_t type) { return channel_types(type, type); }

// The channel types (bit = type number) that each requirement set admits.
constexpr uint64_t kRequirementSets[] = {
    /* A */ channel_type(2),
    /* B */ channel_types(3, 4) | channel_type(16) | channel_type(32),
    /* C */ channel_type(15),
    /* D */ channel_type(29),
    /* E */ channel_type(2) | channel_types(6, 7),
    /* F */ channel_type(5),
    /* G */ channel_type(12),
    /* H */ channel_types(8, 11),
    /* I */ channel_type(35),
    /* J */ channel_type(5) | channel_type(15),
    /* K */ channel_types(0, 18) | channel_type(29) | channel_types(31, 35),
    /* L */ channel_types(0, 1) | channel_type(31),
    /* M */ channel_type(2) | channel_type(17),
    /* N */ channel_type(7),
    /* O */ channel_type(6),
    /* P */ channel_types(10, 11),
    /* Q */ channel_types(0, 18) | channel_type(29) | channel_types(31, 32) | channel_types(34, 35),
    /* R */ channel_types(14, 15) | channel_type(17),
    /* S */ channel_type(2) | channel_type(7),
    /* T */ channel_types(2, 4) | channel_types(8, 11) | channel_type(13) | channel_type(16) | channel_type(18) |
        channel_type(32),
    /* U */ channel_types(3, 5) | channel_types(8, 11) | channel_types(13, 16) | channel_types(31, 32),
    /* V */ channel_type(0) | channel_type(2) | channel_types(6, 7) | channel_type(17),
    /* W */ channel_types(0, 18) | channel_types(31, 32),
    /* X */ channel_types(0, 18) | channel_type(32),
};

// clang-format off
constexpr BuiltinType kBuiltinTypes[] = {
    {0, "AVERAGE_EXHAUST_ABSOLUTE_PRESSURE", "AEAP", "kPa", "Average Exhaust Absolute Pressure", 17, 34, 'S', -360, 360},
    {1, "BURN_ANGLE_1", "MFB01_", "deg", "Mass Fraction Burned 1%", 1, 8, 'A', -360, 360},
    {2, "BURN_ANGLE_2", "MFB02_", "deg", "Mass Fraction Burned 2%", 1, 8, 'A', -360, 360},
    {3, "BURN_ANGLE_5", "MFB05_", "deg", "Mass Fraction Burned 5%", 1, 8, 'A', -360, 360},
    {4, "BURN_ANGLE_10", "MFB10_", "deg", "Mass Fraction Burned 10%", 1, 8, 'A', -360, 360},
    {5, "BURN_ANGLE_20", "MFB20_", "deg", "Mass Fraction Burned 20%", 1, 8, 'A', -360, 360},
    {6, "BURN_ANGLE_25", "MFB25_", "deg", "Mass Fraction Burned 25%", 1, 8, 'A', -360, 360},
    {7, "BURN_ANGLE_50", "MFB50_", "deg", "Mass Fraction Burned 50%", 1, 8, 'A', -360, 360},
    {8, "BURN_ANGLE_75", "MFB75_", "deg", "Mass Fraction Burned 75%", 1, 8, 'A', -360, 360},
    {9, "BURN_ANGLE_80", "MFB80_", "deg", "Mass Fraction Burned 80%", 1, 8, 'A', -360, 360},
    {10, "BURN_ANGLE_90", "MFB90_", "deg", "Mass Fraction Burned 90%", 1, 8, 'A', -360, 360},
    {11, "BURN_ANGLE_95", "MFB95_", "deg", "Mass Fraction Burned 95%", 1, 8, 'A', -360, 360},
    {12, "BURN_ANGLE_98", "MFB98_", "deg", "Mass Fraction Burned 98%", 1, 8, 'A', -360, 360},
    {13, "BURN_ANGLE_99", "MFB99_", "deg", "Mass Fraction Burned 99%", 1, 8, 'A', -360, 360},
    {14, "BURN_DURATION_0_2", "B0002_", "deg", "Burn Duration SOC to 2% MFB", 2, 8, 'A', 0, 100},
    {15, "BURN_DURATION_0_5", "B0005_", "deg", "Burn Duration SOC to 5% MFB", 2, 8, 'A', 0, 100},
    {16, "BURN_DURATION_0_10", "B0010_", "deg", "Burn Duration SOC to 10% MFB", 2, 8, 'A', 0, 100},
    {17, "BURN_DURATION_0_90", "B0090_", "deg", "Burn Duration SOC to 90% MFB", 2, 8, 'A', 0, 100},
    {18, "BURN_DURATION_2_90", "B0290_", "deg", "Burn Duration 2% to 90% MFB", 2, 8, 'A', 0, 100},
    {19, "BURN_DURATION_5_90", "B0590_", "deg", "Burn Duration 5% to 90% MFB", 2, 8, 'A', 0, 100},
    {20, "BURN_DURATION_10_90", "B1090_", "deg", "Burn Duration 10% to 90% MFB", 2, 8, 'A', 0, 100},
    {21, "CENTRE_OF_GRAVITY", "COG", "deg", "MFB Centre of Gravity", 1, 8, 'A', 0, 100},
    {22, "CAM_ADVANCE", "CAMADV", "deg", "Camshaft Advance", 2, 46, 'C', -60, 60},
    {23, "CAM_ANGLE", "CAMANG", "deg", "Camshaft Angle", 1, 46, 'C', -60, 60},
    {24, "CAM_EDGE_1", "CAM_EDGE_R1", "deg", "Camshaft 1st Rising Edge", 1, 46, 'C', -360, 360},
    {25, "CAM_EDGE_2", "CAM_EDGE_R2", "deg", "Camshaft 2nd Rising Edge", 1, 46, 'C', -360, 360},
    {26, "CAM_EDGE_3", "CAM_EDGE_R3", "deg", "Camshaft 3rd Rising Edge", 1, 46, 'C', -360, 360},
    {27, "CAM_EDGE_4", "CAM_EDGE_R4", "deg", "Camshaft 4th Rising Edge", 1, 46, 'C', -360, 360},
    {28, "CAM_EDGE_5", "CAM_EDGE_F1", "deg", "Camshaft 1st Falling Edge", 1, 46, 'C', -360, 360},
    {29, "CAM_EDGE_6", "CAM_EDGE_F2", "deg", "Camshaft 2nd Falling Edge", 1, 46, 'C', -360, 360},
    {30, "CAM_EDGE_7", "CAM_EDGE_F3", "deg", "Camshaft 3rd Falling Edge", 1, 46, 'C', -360, 360},
    {31, "CAM_EDGE_8", "CAM_EDGE_F4", "deg", "Camshaft 4th Falling Edge", 1, 46, 'C', -360, 360},
    {32, "CHANNEL_DELTA_MAX", "MAX_DIFF", "-", "Maximum Difference versus Reference Channel", 0, kNoGroup, 'K', -100, 100},
    {33, "CHANNEL_DELTA_MAX_CA", "MAX_DIFF_CA", "deg", "Maximum Differemce versus Reference Channel CA", 0, kNoGroup, 'K', -360, 360},
    {34, "CID_ANGLE", "CID", "deg", "Camshaft ID Position", 1, kNoGroup, 'C', -360, 360},
    {35, "DELTA_P", "DELTA_P", "bar", "Delta-P during compression", 8, 18, 'A', 0, 100},
    {36, "DIFFERENCE_PRESSURE_10", "DP10_", "deg", "Difference Pressure (10 bar) Crank Angle", 1, 31, 'A', 0, 100},
    {37, "DIFFERENCE_PRESSURE_INTEGRAL", "DPI", "bar*deg", "Difference Pressure Integral", 10, 31, 'A', 0, 5000},
    {38, "DILPAR", "DILPAR", "-", "Dilution Parameter", 0, 31, 'A', 0, 5},
    {39, "DWELL_TIME", "DWELL", "ms", "Coil Dwell Time", 3, 16, 'H', 0, 10},
    {40, "EEOC", "EEOC", "deg", "Estimated End Of Combustion", 1, 3, 'A', -360, 360},
    {41, "EEVO", "EEVO", "deg", "Estimated Exhaust Valve Opening", 1, 39, 'A', -360, 360},
    {42, "EIVC", "EIVC", "deg", "Estimated Inlet Valve Closing", 1, 39, 'A', -360, 360},
    {43, "END_OF_INJECTION_1", "EOI1_", "deg", "1st End of Injection", 1, 14, 'B', -360, 360},
    {44, "END_OF_INJECTION_2", "EOI2_", "deg", "2nd End of Injection", 1, 14, 'B', -360, 360},
    {45, "END_OF_INJECTION_3", "EOI3_", "deg", "3rd End of Injection", 1, 14, 'B', -360, 360},
    {46, "END_OF_INJECTION_4", "EOI4_", "deg", "4th End of Injection", 1, 14, 'B', -360, 360},
    {47, "END_OF_INJECTION_5", "EOI5_", "deg", "5th End of Injection", 1, 14, 'B', -360, 360},
    {48, "END_OF_INJECTION_6", "EOI6_", "deg", "6th End of Injection", 1, 14, 'B', -360, 360},
    {49, "END_OF_INJECTION_7", "EOI7_", "deg", "7th End of Injection", 1, 14, 'B', -360, 360},
    {50, "END_OF_INJECTION_8", "EOI8_", "deg", "8th End of Injection", 1, 14, 'B', -360, 360},
    {51, "END_OF_INJECTION_9", "EOI9_", "deg", "9th End of Injection", 1, 14, 'B', -360, 360},
    {52, "END_OF_INJECTION_10", "EOI10_", "deg", "10th End of Injection", 1, 14, 'B', -360, 360},
    {53, "ENGINE_SPEED", "N", "RPM", "Engine Speed", 5, 19, 'W', 0, 7000},
    {54, "EXHAUST_VALVE_CLOSING", "EVC", "deg", "Exhaust Valve Closing", 1, kNoGroup, 'J', -360, 360},
    {55, "EXHAUST_VALVE_OPENING", "EVO", "deg", "Exhaust Valve Opening", 1, kNoGroup, 'J', -360, 360},
    {56, "GROSS_IMEP", "GMEP", "bar", "Gross IMEP", 8, 9, 'A', 0, 25},
    {57, "INDICATED_POWER", "INDPWR", "ikW", "Indicated Power", 29, 17, 'A', 0, 200},
    {58, "INDICATED_POWER_HP", "INDHP", "ihp", "Indicated Horsepower", 24, 17, 'A', 0, 200},
    {59, "INDICATED_TORQUE", "TQIND", "Nm", "Indicated Torque (Gross)", 4, 9, 'A', 0, 200},
    {60, "INDICATED_TORQUE_LBFT", "TQLBFT", "lb.ft", "Indicated Torque", 23, 17, 'A', 0, 200},
    {61, "INDICATED_TORQUE_NET", "TQINDN", "Nm", "Indicated Torque (Net)", 4, 9, 'A', 0, 200},
    {62, "INJECTOR_DURATION_1", "INJDUR1_", "ms", "1st Injection Duration", 3, 14, 'B', 0, 1},
    {63, "INJECTOR_DURATION_2", "INJDUR2_", "ms", "2nd Injector Duration", 3, 14, 'B', 0, 1},
    {64, "INJECTOR_DURATION_3", "INJDUR3_", "ms", "3rd Injector Duration", 3, 14, 'B', 0, 1},
    {65, "INJECTOR_DURATION_4", "INJDUR4_", "ms", "4th Injector Duration", 3, 14, 'B', 0, 1},
    {66, "INJECTOR_DURATION_5", "INJDUR5_", "ms", "5th Injector Duration", 3, 14, 'B', 0, 1},
    {67, "INJECTOR_DURATION_6", "INJDUR6_", "ms", "6th Injector Duration", 3, 14, 'B', 0, 1},
    {68, "INJECTOR_DURATION_7", "INJDUR7_", "ms", "7th Injector Duration", 3, 14, 'B', 0, 1},
    {69, "INJECTOR_DURATION_8", "INJDUR8_", "ms", "8th Injector Duration", 3, 14, 'B', 0, 1},
    {70, "INJECTOR_DURATION_9", "INJDUR9_", "ms", "9th Injector Duration", 3, 14, 'B', 0, 1},
    {71, "INJECTOR_DURATION_10", "INJDUR10_", "ms", "10th Injector Duration", 3, 14, 'B', 0, 1},
    {72, "INJECTOR_SEPARATION_1", "INJSEP1_", "ms", "1st Injector Separation", 3, 14, 'B', 0, 1},
    {73, "INJECTOR_SEPARATION_2", "INJSEP2_", "ms", "2nd Injector Separation", 3, 14, 'B', 0, 1},
    {74, "INJECTOR_SEPARATION_3", "INJSEP3_", "ms", "3rd Injector Separation", 3, 14, 'B', 0, 1},
    {75, "INJECTOR_SEPARATION_4", "INJSEP4_", "ms", "4th Injector Separation", 3, 14, 'B', 0, 1},
    {76, "INJECTOR_SEPARATION_5", "INJSEP5_", "ms", "5th Injector Separation", 3, 14, 'B', 0, 1},
    {77, "INJECTOR_SEPARATION_6", "INJSEP6_", "ms", "6th Injector Separation", 3, 14, 'B', 0, 1},
    {78, "INJECTOR_SEPARATION_7", "INJSEP7_", "ms", "7th Injector Separation", 3, 14, 'B', 0, 1},
    {79, "INJECTOR_SEPARATION_8", "INJSEP8_", "ms", "8th Injector Separation", 3, 14, 'B', 0, 1},
    {80, "INJECTOR_SEPARATION_9", "INJSEP9_", "ms", "9th Injector Separation", 3, 14, 'B', 0, 1},
    {81, "INLET_VALVE_CLOSING", "IVC", "deg", "Inlet Valve Closing", 1, kNoGroup, 'J', -360, 360},
    {82, "INLET_VALVE_OPENING", "IVO", "deg", "Inlet Valve Opening", 1, kNoGroup, 'J', -360, 360},
    {83, "KNOCK_BOSS_FACTOR", "KBF", "-", "Knock Boss Factor", 0, 43, 'G', 0, 10},
    {84, "KNOCK_BOSS_INTEGRAL", "KNKBINT", "g.deg", "Knock Boss Integral", 18, 43, 'G', 0, 10},
    {85, "KNOCK_FACTOR", "KF", "-", "Knock Factor", 0, 23, 'A', 0, 10},
    {86, "KNOCK_HISTOGRAM_INDEX", "KP_KHI", "-", "Knock Histogram Index", 0, 50, 'A', 0, 4},
    {87, "KNOCK_INTEGRAL", "KNKINT", "bar*deg", "Knock Integral", 10, 1, 'A', 0, 10},
    {88, "KNOCK_C_AND_D", "CDKNK", "bar/deg^3", "Checkel & Dale Knock Intensity", 0, 23, 'A', 0, 10},
    {89, "KNOCK_C_AND_D_CA", "ACDKNK", "deg", "Maximum C&D KI Crank Angle", 1, 23, 'A', -360, 360},
    {90, "KNOCK_ONSET_CA", "AKO", "deg", "Knock Onset Angle", 1, 1, 'A', -360, 360},
    {91, "KNOCK_ONSET_UMFB", "KOUMFB", "%", "Unburnt MFB at Knock Onset", 12, 8, 'A', 0, 100},
    {92, "KNOCK_SIGNAL_ENERGY", "KISEPO", "bar^2.sec", "Knock Intensity Signal Energy of Pressure Oscillation", 31, 1, 'A', 0, 0.001},
    {93, "LOAD", "LOAD", "-", "Normalised Load", 0, 18, 'A', 0, 2},
    {94, "LOWER_PUMPING_IMEP", "LPMEP", "bar", "Lower Pumping IMEP", 8, 9, 'A', 0, 25},
    {95, "MAXIMUM_VALUE", "MAX", "", "Maximum", 26, 32, 'L', 0, 100},
    {96, "MAX_BURN_RATE", "MXBRN", "J/deg", "Maximum Burn Rate", 7, 7, 'A', 0, 10000},
    {97, "MAX_BURN_RATE_CA", "AMXBRN", "deg", "Maximum Burn Rate Crank Angle", 1, 7, 'A', -360, 360},
    {98, "MAX_COIL_CURRENT", "MXCUR", "A", "Maximum Coil Current", 22, 16, 'P', 0, 20},
    {99, "MAX_HEAT_RELEASE_RATE", "QRTMX", "J/deg", "Maximum Heat Release Rate", 6, 6, 'A', 0, 500},
    {100, "MAX_HEAT_RELEASE_RATE_CA", "AQRTMX", "deg", "Maximum Heat Release Rate Crank Angle", 1, 6, 'A', -360, 360},
    {101, "MAX_MEAN_GAS_TEMP", "MXT", "K", "Maximum Mean Gas Temperature", 11, 10, 'A', 0, 2500},
    {102, "MAX_MEAN_GAS_TEMP_CA", "ATMAX", "deg", "Maximum Mean Gas Temperature Crank Angle", 1, 10, 'A', -360, 360},
    {103, "MAX_PRESSURE", "PMAX", "bar", "Maximum Pressure", 8, 0, 'E', 0, 200},
    {104, "MAX_PRESSURE_CA", "APMAX", "deg", "Maximum Pressure Crank Angle", 1, 0, 'E', -360, 360},
    {105, "MAX_D2P", "D2PMAX", "bar/deg^2", "Maximum Second Derivative of Pressure", 30, 44, 'A', -10, 10},
    {106, "MAX_D2P_CA", "AD2PMAX", "deg", "Maximum Second Derivative of Pressure Crank Angle", 1, 44, 'A', -360, 360},
    {107, "MAX_PRESSURE_IVO", "PIVCMAX", "bar", "Maximum Pressure Around IVO", 8, 33, 'O', 0, 20},
    {108, "MAX_PRESSURE_IVO_CA", "APIVCMAX", "deg", "Maximum Pressure Around IVO Crank Angle", 1, 33, 'O', -360, 360},
    {109, "MAX_PRESSURE_RISE_RATE", "RPMAX", "bar/deg", "Maximum Pressure Rise Rate", 9, 0, 'E', 0, 50},
    {110, "MAX_PRESSURE_RISE_RATE_CA", "ARPMX", "deg", "Maximum Pressure Rise Rate Crank Angle", 1, 0, 'E', -360, 360},
    {111, "MAX_VALVE_ACCEL", "V_AMX", "mm/deg^2", "Maximum Valve Lift Acceleration", 33, 48, 'F', 0, 100},
    {112, "MAX_VALVE_ACCEL_CA", "AV_AMX", "deg", "Maximum Valve Lift Acceleration Crank Angle", 1, 48, 'F', -360, 360},
    {113, "MAX_VALVE_LIFT", "V_LMX", "mm", "Maximum Valve Lift", 14, 48, 'F', 0, 100},
    {114, "MAX_VALVE_LIFT_CA", "AV_LMX", "deg", "Maximum Valve Lift Crank Angle", 1, 48, 'F', -360, 360},
    {115, "MAX_VALVE_VELOCITY", "V_VMX", "mm/deg", "Maximum Valve Lift Velocity", 32, 48, 'F', 0, 100},
    {116, "MAX_VALVE_VELOCITY_CA", "AV_VMX", "deg", "Maximum Valve Lift Velocity Crank Angle", 1, 48, 'F', -360, 360},
    {117, "MEAN_VALUE", "MEAN", "", "Mean", 26, 32, 'L', 0, 100},
    {118, "MINIMUM_VALUE", "MIN", "", "Minimum", 26, 32, 'L', 0, 100},
    {119, "MIN_PRESSURE", "PMIN", "bar", "Minimum Pressure", 8, 0, 'E', 0, 2},
    {120, "MIN_PRESSURE_CA", "APMIN", "deg", "Minimum Pressure Crank Angle", 1, 0, 'E', -360, 360},
    {121, "MIN_PRESSURE_EVC", "PEVCMIN", "bar", "Minimum Pressure Around EVC", 8, 34, 'N', 0, 2},
    {122, "MIN_PRESSURE_EVC_CA", "APEVCMIN", "deg", "Minimum Pressure Around EVC Crank Angle", 1, 34, 'N', -360, 360},
    {123, "MISFIRE_F", "MISFIRE_F", "%", "Percentage Misfire (Fast)", 12, 47, 'A', 0, 100},
    {124, "MISFIRE_M", "MISFIRE_M", "%", "Percentage Misfire (Medium)", 12, 47, 'A', 0, 100},
    {125, "MISFIRE_S", "MISFIRE_S", "%", "Percentage Misfire (Slow)", 12, 47, 'A', 0, 100},
    {126, "MISSING_TOOTH_1", "MT1POS", "deg", "Missing Tooth 1 Position", 1, kNoGroup, 'D', -360, -360},
    {127, "MISSING_TOOTH_2", "MT2POS", "deg", "Missing Tooth 2 Position", 1, kNoGroup, 'D', -360, 360},
    {128, "MISSING_TOOTH_RATIO_MAX", "MTRMX", "-", "Maximum Missing Tooth Gap Ratio", 0, kNoGroup, 'D', 0, 5},
    {129, "MISSING_TOOTH_RATIO_MIN", "MTRMN", "-", "Minimum Missing Tooth Gap Ratio", 0, kNoGroup, 'D', 0, 5},
    {130, "NET_IMEP", "NMEP", "bar", "Net IMEP", 8, 9, 'A', 0, 25},
    {131, "NORMALISED_DIFF_PR_50", "NDP50_", "deg", "Normalised Difference Pressure 50% Crank Angle", 1, 31, 'A', 0, 100},
    {132, "NUMBER_OF_INJECTIONS", "NOI", "-", "Number of Injections", 0, 14, 'B', 0, 6},
    {133, "PRESSURE_OFFSET", "POFF", "bar", "Absolute Pressure Offset", 8, kNoGroup, 'V', -50, 50},
    {134, "PRESSURE_RATIO_MGMT_10", "PRM10_", "-", "Pressure Ratio Management 10", 0, 31, 'M', 0, 5},
    {135, "PRESSURE_RATIO_MGMT_25", "PRM25_", "-", "Pressure Ratio Management 25", 0, 31, 'M', 0, 5},
    {136, "PEAK_KNOCKING_PRESSURE", "KNKMAX", "bar", "Peak Knocking Pressure", 8, 1, 'A', 0, 8},
    {137, "PEAK_KNOCKING_PRESSURE_CA", "AKNKMX", "deg", "Peak Knocking Pressure Crank Angle", 1, 1, 'A', -360, 360},
    {138, "POLY_COMP", "NCOMP", "-", "Polytropic Coefficient of Compression", 0, 4, 'A', 1, 2},
    {139, "POLY_EXP", "NEXP", "-", "Polytropic Coefficient of Expansion", 0, 4, 'A', 1, 2},
    {140, "PUMPING_IMEP", "PMEP", "bar", "Pumping IMEP", 8, 9, 'A', 0, 20},
    {141, "RESTRIKE_DELAY_TIME", "RS_DLY", "ms", "Restrike Delay Time", 3, 16, 'H', 0, 10},
    {142, "RESTRIKE_DWELL_TIME", "RS_DWELL", "ms", "Restrike Dwell Time", 3, 16, 'H', 0, 10},
    {143, "RESTRIKE_MAX_CURRENT", "MXRCUR", "A", "Maximum Restrike Current", 22, 16, 'P', 0, 20},
    {144, "RESTRIKE_TIMING", "RESTR", "deg", "Restrike Timing", 1, 16, 'H', -60, 60},
    {145, "START_OF_COMBUSTION", "SOC", "deg", "Start of Combustion", 1, 5, 'T', -60, 60},
    {146, "START_OF_INJECTION_1", "SOI1_", "deg", "1st Start of Injection", 1, 14, 'B', -360, 360},
    {147, "START_OF_INJECTION_2", "SOI2_", "deg", "2nd Start of Injection", 1, 14, 'B', -360, 360},
    {148, "START_OF_INJECTION_3", "SOI3_", "deg", "3rd Start of Injection", 1, 14, 'B', -360, 360},
    {149, "START_OF_INJECTION_4", "SOI4_", "deg", "4th Start of Injection", 1, 14, 'B', -360, 360},
    {150, "START_OF_INJECTION_5", "SOI5_", "deg", "5th Start of Injection", 1, 14, 'B', -360, 360},
    {151, "START_OF_INJECTION_6", "SOI6_", "deg", "6th Start of Injection", 1, 14, 'B', -360, 360},
    {152, "START_OF_INJECTION_7", "SOI7_", "deg", "7th Start of Injection", 1, 14, 'B', -360, 360},
    {153, "START_OF_INJECTION_8", "SOI8_", "deg", "8th Start of Injection", 1, 14, 'B', -360, 360},
    {154, "START_OF_INJECTION_9", "SOI9_", "deg", "9th Start of Injection", 1, 14, 'B', -360, 360},
    {155, "START_OF_INJECTION_10", "SOI10_", "deg", "10th Start of Injection", 1, 14, 'B', -360, 360},
    {156, "TLA", "TLA", "deg", "Thermodynamic Loss Angle", 2, 22, 'A', -50, 50},
    {157, "TOOTH_GAP_RATIO_MAX", "GAPRMX", "-", "Maximum Tooth Gap Ratio", 0, kNoGroup, 'D', 0, 2},
    {158, "TOOTH_GAP_RATIO_MIN", "GAPRMN", "-", "Minimum Tooth Gap Ratio", 0, kNoGroup, 'D', 0, 2},
    {159, "TOTAL_HEAT_RELEASE", "QMAX", "J", "Total Heat Release", 6, 6, 'A', 0, 5000},
    {160, "TRAPPED_MASS", "T_MASS", "mg", "Trapped Gas Mass During Compression", 25, 18, 'A', 0, 1000},
    {161, "UPPER_PUMPING_IMEP", "UPMEP", "bar", "Upper Pumping IMEP", 8, 9, 'A', 0, 25},
    {162, "WIEBE_A", "WIEBEA", "-", "Wiebe A Coefficient", 0, 12, 'A', 0, 2},
    {163, "WIEBE_M", "WIEBEM", "-", "Wiebe M Coefficient", 0, 12, 'A', 0, 20},
    {164, "FFT", "FFT", "-", "Fourier Analysis", 26, 11, 'Q', 0, 1},
    {165, "FFT_FREQUENCY", "FFTFREQ", "kHz", "Fourier Analysis Frequency", 20, 11, 'Q', 0, 30},
    {166, "FFT_REFERENCE", "FFTR", "-", "Fourier Analysis (Reference Window)", 26, 36, 'G', 0, 1},
    {167, "FFT_REFERENCE_FREQUENCY", "FFTR_FQ", "kHz", "Fourier Analysis Frequency (Ref Window)", 20, 36, 'G', 0, 30},
    {168, "FFT_TORQUE_SUM", "TQSUMFFT", "-", "Torque Sum Fourier Analysis", 26, 37, 'A', 0, 1},
    {169, "FFT_TORQUE_SUM_FREQUENCY", "TQSUMFQ", "Order", "Torque Sum Fourier Analysis Frequency", 27, 37, 'A', 0, 8},
    {170, "FFT_KNOCK_PRESSURE", "KNKFFT", "-", "Knock Pressure Fourier Analysis", 26, 38, 'A', 0, 30},
    {171, "FFT_KNOCK_PRESSURE_FREQUENCY", "KNKFFTFQ", "kHz", "Knock Pressure Fourier Analysis Frequency", 20, 38, 'A', 0, 30},
    {172, "FFT_TOOTH_PERIOD", "THFFT", "-", "Tooth Period Fourier Analysis", 26, 11, 'D', 0, 30},
    {173, "FFT_TOOTH_PERIOD_FREQUENCY", "THFFTFQ", "Hz", "Tooth Period Fourier Analysis Frequency", 19, 11, 'D', 0, 30},
    {174, "ANGULAR_TORQUE", "TQANG", "Nm", "Angular Indicated Torque", 4, 28, 'A', -500, 1000},
    {175, "ANGULAR_TORQUE_SUM", "TQANGSUM", "Nm", "Angular Indicated Torque for Whole Engine", 4, 28, 'A', -500, 1000},
    {176, "D2P", "D2P", "bar/deg^2", "Second Derivative of Pressure", 30, 45, 'A', -10, 10},
    {177, "CHANNEL_DELTA", "DIFF", "-", "Maximum Difference versus Reference Channel", 0, kNoGroup, 'K', -100, 100},
    {178, "CRANK_ANGLE_IMEP", "IMEPCA", "bar", "Crank Angle IMEP", 8, 28, 'A', -10, 10},
    {179, "DIFFERENCE_PRESSURE", "DP", "bar", "Difference Pressure", 8, 35, 'A', 0, 50},
    {180, "DIGITAL_SIGNAL", "DIGI", "V", "Digitised Signal", 21, kNoGroup, 'U', 0, 1},
    {181, "EXTRAPOLATED_CYL_PRESSURE", "ECP", "bar", "Extrapolated Cylinder Pressure", 8, 40, 'A', 0, 200},
    {182, "GAMMA", "GAMMA", "-", "Ratio of Specific Heats", 0, 26, 'A', 0, 720},
    {183, "GROSS_HEAT_RELEASE_RATE", "GHR", "J/deg", "Gross Heat Release Rate", 7, 26, 'A', 0, 500},
    {184, "H_COEFF", "H", "W/(m^2.K)", "Heat Transfer Coefficient", 0, 26, 'A', 0, 720},
    {185, "KNOCKING_PRESSURE", "KNKP", "bar", "Knocking Pressure", 8, 24, 'A', 0, 8},
    {186, "MEAN_GAS_TEMP", "MGTEMP", "K", "Mean Gas Temperature", 11, 29, 'A', 0, 2500},
    {187, "MFB", "MFB", "%", "Mass Fraction Burned", 12, 27, 'A', 0, 100},
    {188, "MOTORED_PRESSURE", "MOTPR", "bar", "Motored Cylinder Pressure", 8, 2, 'A', 0, 200},
    {189, "MOVING_PRESSURE_AVERAGE", "PRAVG", "bar", "Moving Pressure Average", 8, 42, 'E', 0, 200},
    {190, "NET_HEAT_RELEASE_RATE", "NHR", "J/deg", "Net Heat Release Rate", 7, 26, 'A', 0, 500},
    {191, "POLYFIT", "POLYFIT", "bar", "Polynomial fit of Cylinder Pressure", 8, 41, 'A', 0, 200},
    {192, "POLYTROPIC_INDICES", "POLY", "-", "Polytropic Index", 4, 25, 'A', 0, 5},
    {193, "PRESSURE_RATIO", "PR", "-", "Pressure Ratio", 0, 35, 'A', 0, 5},
    {194, "PRESSURE_RATIO_FRACTION", "PRF", "-", "Pressure Ratio Fraction", 0, 35, 'A', 0, 1},
    {195, "PRESSURE_RISE_RATE", "PRR", "bar/deg", "Pressure Rise Rate", 9, 21, 'E', 0, 1000},
    {196, "TOOTH_SPEED", "THSPD", "us", "Normalised Tooth-to-Tooth Engine Speed", 28, kNoGroup, 'D', 0, 4},
    {197, "VALVE_ACCEL", "V_ACCEL", "mm/deg^2", "Valve Lift Acceleration", 33, 49, 'F', 0, 100},
    {198, "VALVE_VELOCITY", "V_VEL", "mm/deg", "Valve Lift Velocity", 32, 49, 'F', 0, 100},
    {199, "WIEBE_MFB", "WIEBE", "%", "Mass Fraction Burned from Wiebe parameters", 8, 30, 'A', 0, 100},
    {200, "SQUARE_CPS", "SQCPS", "-", "Square CPS Signal", 0, kNoGroup, 'R', 0, 1},
    {201, "CPS_CRANK_ANGLE", "CPSCA", "deg", "CPS Derived Crank Angle", 1, kNoGroup, 'X', -360, 360},
    {202, "KNOCK_PRESSURE_HISTOGRAM", "KP_HIS", "%", "Knock Pressure Histogram", 12, 50, 'A', 0, 100},
    {203, "KNOCK_PRESSURE_HIST_WARNING", "WARN_L", "%", "Knock Pressure Histogram - Warning Limit", 12, 50, 'A', 0, 100},
    {204, "KNOCK_PRESSURE_HIST_ALARM", "ALRM_L", "%", "Knock Pressure Histogram - Alarm Limit", 12, 50, 'A', 0, 100},
    {205, "KNOCK_PRESSURE_HIST_SHUTDOWN", "SHUT_L", "%", "Knock Pressure Histogram - Shutdown Limit", 12, 50, 'A', 0, 100},
    {206, "MOTOR_ALPHA", "ALPHA", "A", "Motor Alpha", 22, 51, 'I', -1000, 1000},
    {207, "MOTOR_BETA", "BETA", "A", "Motor Beta", 22, 51, 'I', -1000, 1000},
    {208, "MOTOR_D", "D", "A", "Motor D", 22, 51, 'I', -1000, 1000},
    {209, "MOTOR_Q", "Q", "A", "Motor Q", 22, 51, 'I', -1000, 1000},
};

// Bounds of the offline plausibility report; every other built-in limit is unset.
constexpr WarningLimits kWarningLimits[] = {
    {0, 0, 2},  // AVERAGE_EXHAUST_ABSOLUTE_PRESSURE
    {1, -20, 18},  // BURN_ANGLE_1
    {2, -13, 21},  // BURN_ANGLE_2
    {3, -11, 109},  // BURN_ANGLE_5
    {4, -9, 110},  // BURN_ANGLE_10
    {5, -20, 114},  // BURN_ANGLE_20
    {6, -5, 117},  // BURN_ANGLE_25
    {7, 0, 121},  // BURN_ANGLE_50
    {8, 0, 132},  // BURN_ANGLE_75
    {9, 0, 135},  // BURN_ANGLE_80
    {10, 0, 138},  // BURN_ANGLE_90
    {11, 1, 140},  // BURN_ANGLE_95
    {12, 1, 140},  // BURN_ANGLE_98
    {13, 2, 140},  // BURN_ANGLE_99
    {40, 20, 140},  // EEOC
    {53, 600, 7000},  // ENGINE_SPEED
    {56, 1.3, 30},  // GROSS_IMEP
    {85, 0, 100},  // KNOCK_FACTOR
    {86, 0, 100},  // KNOCK_HISTOGRAM_INDEX
    {87, 0, 100},  // KNOCK_INTEGRAL
    {92, 0, 8.2},  // KNOCK_SIGNAL_ENERGY
    {94, -1, 0.9},  // LOWER_PUMPING_IMEP
    {96, 540, 54000},  // MAX_BURN_RATE
    {97, -20, 116},  // MAX_BURN_RATE_CA
    {99, 2.5, 655},  // MAX_HEAT_RELEASE_RATE
    {100, -5, 135},  // MAX_HEAT_RELEASE_RATE_CA
    {101, 1000, 3000},  // MAX_MEAN_GAS_TEMP
    {102, -140, 133},  // MAX_MEAN_GAS_TEMP_CA
    {103, 5.5, 180},  // MAX_PRESSURE
    {104, -5, 40},  // MAX_PRESSURE_CA
    {109, 0.1, 52},  // MAX_PRESSURE_RISE_RATE
    {119, 0, 1.7},  // MIN_PRESSURE
    {121, 0, 1.7},  // MIN_PRESSURE_EVC
    {123, 1.3, 30},  // MISFIRE_F
    {124, 1.3, 30},  // MISFIRE_M
    {125, 1.3, 30},  // MISFIRE_S
    {133, -800, 800},  // PRESSURE_OFFSET
    {136, 0, 8.2},  // PEAK_KNOCKING_PRESSURE
    {138, 1, 1.5},  // POLY_COMP
    {139, 1, 1.5},  // POLY_EXP
    {144, -60, 40},  // RESTRIKE_TIMING
    {145, -60, 40},  // START_OF_COMBUSTION
    {156, -10, 45},  // TLA
    {159, 200, 7200},  // TOTAL_HEAT_RELEASE
    {161, -5.5, 1.8},  // UPPER_PUMPING_IMEP
};
// clang-format on

static_assert(std::size(kBuiltinTypes) == kNumberOfBuiltinAnalysisTypes);
// The letters are used as indices, 'A' being 0 and 'X' being 23, so the array must have exactly 24
// entries. One too few would make a valid letter read past the end.
static_assert(std::size(kRequirementSets) == 'X' - 'A' + 1);

// Checks what Get_Builtin_Analysis_Type relies on without testing it again: the letter must be a
// valid index into kRequirementSets and the group a valid shift count. It does not compare a row's
// id with its position; that is left to check_id when the registry is built.
constexpr bool rows_are_consistent() {
  for (const BuiltinType& type : kBuiltinTypes)
    if (type.requirement_set < 'A' || type.requirement_set > 'X' || type.group > 63) return false;
  // A limit whose id has no row would never be looked up, so a mistyped number would simply have
  // no effect. Here id 161 passes, while 210 would fail. Two entries for one id are not rejected;
  // warning_limits would then use the first.
  for (const WarningLimits& limits : kWarningLimits)
    if (limits.id < 0 || static_cast<uint32_t>(limits.id) >= std::size(kBuiltinTypes)) return false;
  return true;
}
// Evaluated by the compiler, so a bad row stops the build and nothing is checked at run time.
static_assert(rows_are_consistent());

// The rule goes by row number, not by anything in the row, so it depends on SQUARE_CPS and
// CPS_CRANK_ANGLE staying at 200 and 201. The value reaches callers through
// Get_Analysis_Type_Kind.
int32_t required_abscissa(uint32_t id) { return id == 200 || id == 201 ? 3 : 1; }  // the two CPS types

// Maps consecutive blocks of ids to the kind of axis the result is stored against. The tests run
// in ascending order and each relies on the earlier ones having returned, so they cannot be
// reordered freely. Callers read the value through Get_Analysis_Type_Data_Type.
int32_t result_abscissa(uint32_t id) {
  // Covers both ends of the table at once. The rows from 206 up must be caught here, because
  // otherwise MOTOR_ALPHA and its neighbours would fall through to the last return and be given 9.
  if (id <= 163 || id >= 206) return 2;  // one value per cycle
  // Reached only from 164 up, so this is 164 to 173, the FFT rows: the magnitudes as well as their
  // frequencies.
  if (id <= 173) return 6;               // spectrum
  // Ids 174 to 199, from ANGULAR_TORQUE to WIEBE_MFB.
  if (id <= 199) return 1;               // crank-angle trace
  // Ids 200 and 201, the same two rows that required_abscissa singles out.
  if (id <= 201) return 3;               // time
  // What remains is 202 to 205.
  return 9;                              // histogram
}

// Finds the limits of one type by a linear search, which is cheap enough because it runs once per
// type while the registry is being built. The table's order does not matter. The result points
// into a constant array, so it stays valid for the whole run; null means that the type has no
// limits, as for id 54.
const WarningLimits* warning_limits(uint32_t id) {
  // The cast cannot change the value, since rows_are_consistent has already ruled out negative
  // ids.
  for (const WarningLimits& limits : kWarningLimits)
    if (static_cast<uint32_t>(limits.id) == id) return &limits;
  return nullptr;
}

// Fills a fixed-size text field of the record, with N deduced from the array so that the bound
// cannot disagree with the field. text must not be null, which holds for the literals in
// kBuiltinTypes. A longer text is cut: with N = 10, twelve characters become nine.
template <std::size_t N>
void set_text(char (&field)[N], const char* text) {
  // strncpy also pads with zeros when the text is shorter, so no old characters remain: "kPa" in a
  // 10-byte field writes three letters and then zeros up to index 8.
  std::strncpy(field, text, N - 1);
  // strncpy adds no terminator when the text fills the space it was given. "bar/deg^2" takes
  // indices 0 to 8 of the units field, and this line guarantees the zero at index 9 whatever the
  // field held before.
  field[N - 1] = '\0';
}

}  // namespace

// Expands one compact row into a full record, joining it with its requirement set, its abscissa
// values and its warning limits. The record is reset first, so whatever the caller had in it is
// lost. Initialise_Analysis_Types calls this for index 0 to 209 and copies the results into the
// registry.
bool Get_Builtin_Analysis_Type(uint32_t index, AnalysisTypeDefinition* record) {
  // On a null record or an index of 210 and above nothing is written, so the caller's record keeps
  // its old content.
  if (!record || index >= std::size(kBuiltinTypes)) return false;
  const BuiltinType& row = kBuiltinTypes[index];
  *record = AnalysisTypeDefinition{};
  // Taken from the row and not from index, which is what gives check_id something real to compare.
  record->id = row.id;
  set_text(record->name, row.name);
  set_text(record->short_name, row.short_name);
  set_text(record->units, row.units);
  set_text(record->description, row.description);
  // Turns the bit number into a mask: BURN_ANGLE_50 has group 8 and gets 256, while MAX_PRESSURE
  // has group 0 and gets 1. Group numbers go above 31, for example 34 for MIN_PRESSURE_EVC, so the
  // shift needs the 64-bit 1. Rows without a group get 0, which matches no bit.
  record->category = row.group == kNoGroup ? 0 : uint64_t{1} << row.group;
  // This, the result abscissa and the warning limits are looked up by index, not by row.id, so
  // they belong to the right type only while the two are equal.
  record->required_abscissa = required_abscissa(index);
  record->result_abscissa = result_abscissa(index);
  record->units_class = row.units_class;
  record->plot_min = row.plot_min;
  record->plot_max = row.plot_max;
  // The letter becomes an index, so 'E' selects entry 4. No bounds check is needed, as the
  // assertions above limit it to 0 to 23.
  const uint64_t admitted = kRequirementSets[row.requirement_set - 'A'];
  // Spreads the mask into one int per channel type, each 0 or 1. For MAX_PRESSURE, with set E,
  // elements 2, 6 and 7 become 1 and the other 33 stay 0. The loop covers bits 0 to 35; a type
  // numbered 36 or higher in a set would be dropped, so kAnalysisRequirementFlags would have to
  // grow with it, and with it the shared layout.
  for (uint32_t type = 0; type < kAnalysisRequirementFlags; ++type) record->requirements[type] = (admitted >> type) & 1;
  const WarningLimits* limits = warning_limits(index);
  // An unset lower bound is -FLT_MAX, not FLT_MIN, which is the smallest positive normal float and
  // would lie above zero. The getters return the same value for a bad id, so a caller cannot tell
  // a missing type from a missing limit by this number.
  record->warning_min = limits ? limits->minimum : -FLT_MAX;
  record->warning_max = limits ? limits->maximum : FLT_MAX;
  // The table has no source for a standard deviation limit, so every built-in gets the unset
  // value, including those that have warning bounds.
  record->warning_std_dev = FLT_MAX;
  // The error limits are likewise unset for every built-in; a type with real ones has to come from
  // a plug-in.
  record->error_min = -FLT_MAX;
  record->error_max = FLT_MAX;
  record->error_std_dev = FLT_MAX;
  // The three function pointers were cleared by the reset and are not assigned, so built-ins have
  // none. Their getters return null for ids 0 to 209 just as for a bad id, and a caller has to
  // test for null before calling.
  return true;
}
