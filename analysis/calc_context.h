#pragma once
// What every per-cycle calculation of a crank-angle channel shares: the built-in analysis
// type numbers, the channel check, and the work records that an analysis run sets up once
// per channel and keeps across cycles (end-of-combustion state, Checkel-Dale and loss-angle
// buffers, polytropic windows, pressure smoothing kernel, per-sample geometry arrays).
//
// Index spaces: a "sample" counts the channel's samples within one cycle; a "theta index"
// counts the file's theta table (lookups.h). The calculations never allocate: every array
// they need lives here, allocated with malloc and freed with free, and results go through
// pointers the caller supplies. Allocation failures report "Memory could not be allocated"
// at level 20.
#include <cstdint>

#include "analysis/filedata.h"

// The built-in analysis types by registry number (the registry's identifiers).
namespace AnalysisType {
enum Id : uint32_t {
  AVERAGE_EXHAUST_ABSOLUTE_PRESSURE = 0,
  BURN_ANGLE_1 = 1,
  BURN_ANGLE_2 = 2,
  BURN_ANGLE_5 = 3,
  BURN_ANGLE_10 = 4,
  BURN_ANGLE_20 = 5,
  BURN_ANGLE_25 = 6,
  BURN_ANGLE_50 = 7,
  BURN_ANGLE_75 = 8,
  BURN_ANGLE_80 = 9,
  BURN_ANGLE_90 = 10,
  BURN_ANGLE_95 = 11,
  BURN_ANGLE_98 = 12,
  BURN_ANGLE_99 = 13,
  BURN_DURATION_0_2 = 14,
  BURN_DURATION_0_5 = 15,
  BURN_DURATION_0_10 = 16,
  BURN_DURATION_0_90 = 17,
  BURN_DURATION_2_90 = 18,
  BURN_DURATION_5_90 = 19,
  BURN_DURATION_10_90 = 20,
  CENTRE_OF_GRAVITY = 21,
  CAM_ADVANCE = 22,
  CAM_ANGLE = 23,
  CAM_EDGE_1 = 24,
  CAM_EDGE_2 = 25,
  CAM_EDGE_3 = 26,
  CAM_EDGE_4 = 27,
  CAM_EDGE_5 = 28,
  CAM_EDGE_6 = 29,
  CAM_EDGE_7 = 30,
  CAM_EDGE_8 = 31,
  CHANNEL_DELTA_MAX = 32,
  CHANNEL_DELTA_MAX_CA = 33,
  CID_ANGLE = 34,
  DELTA_P = 35,
  DIFFERENCE_PRESSURE_10 = 36,
  DIFFERENCE_PRESSURE_INTEGRAL = 37,
  DILPAR = 38,
  DWELL_TIME = 39,
  EEOC = 40,
  EEVO = 41,
  EIVC = 42,
  END_OF_INJECTION_1 = 43,
  END_OF_INJECTION_2 = 44,
  END_OF_INJECTION_3 = 45,
  END_OF_INJECTION_4 = 46,
  END_OF_INJECTION_5 = 47,
  END_OF_INJECTION_6 = 48,
  END_OF_INJECTION_7 = 49,
  END_OF_INJECTION_8 = 50,
  END_OF_INJECTION_9 = 51,
  END_OF_INJECTION_10 = 52,
  ENGINE_SPEED = 53,
  EXHAUST_VALVE_CLOSING = 54,
  EXHAUST_VALVE_OPENING = 55,
  GROSS_IMEP = 56,
  INDICATED_POWER = 57,
  INDICATED_POWER_HP = 58,
  INDICATED_TORQUE = 59,
  INDICATED_TORQUE_LBFT = 60,
  INDICATED_TORQUE_NET = 61,
  INJECTOR_DURATION_1 = 62,
  INJECTOR_DURATION_2 = 63,
  INJECTOR_DURATION_3 = 64,
  INJECTOR_DURATION_4 = 65,
  INJECTOR_DURATION_5 = 66,
  INJECTOR_DURATION_6 = 67,
  INJECTOR_DURATION_7 = 68,
  INJECTOR_DURATION_8 = 69,
  INJECTOR_DURATION_9 = 70,
  INJECTOR_DURATION_10 = 71,
  INJECTOR_SEPARATION_1 = 72,
  INJECTOR_SEPARATION_2 = 73,
  INJECTOR_SEPARATION_3 = 74,
  INJECTOR_SEPARATION_4 = 75,
  INJECTOR_SEPARATION_5 = 76,
  INJECTOR_SEPARATION_6 = 77,
  INJECTOR_SEPARATION_7 = 78,
  INJECTOR_SEPARATION_8 = 79,
  INJECTOR_SEPARATION_9 = 80,
  INLET_VALVE_CLOSING = 81,
  INLET_VALVE_OPENING = 82,
  KNOCK_BOSS_FACTOR = 83,
  KNOCK_BOSS_INTEGRAL = 84,
  KNOCK_FACTOR = 85,
  KNOCK_HISTOGRAM_INDEX = 86,
  KNOCK_INTEGRAL = 87,
  KNOCK_C_AND_D = 88,
  KNOCK_C_AND_D_CA = 89,
  KNOCK_ONSET_CA = 90,
  KNOCK_ONSET_UMFB = 91,
  KNOCK_SIGNAL_ENERGY = 92,
  LOAD = 93,
  LOWER_PUMPING_IMEP = 94,
  MAXIMUM_VALUE = 95,
  MAX_BURN_RATE = 96,
  MAX_BURN_RATE_CA = 97,
  MAX_COIL_CURRENT = 98,
  MAX_HEAT_RELEASE_RATE = 99,
  MAX_HEAT_RELEASE_RATE_CA = 100,
  MAX_MEAN_GAS_TEMP = 101,
  MAX_MEAN_GAS_TEMP_CA = 102,
  MAX_PRESSURE = 103,
  MAX_PRESSURE_CA = 104,
  MAX_D2P = 105,
  MAX_D2P_CA = 106,
  MAX_PRESSURE_IVO = 107,
  MAX_PRESSURE_IVO_CA = 108,
  MAX_PRESSURE_RISE_RATE = 109,
  MAX_PRESSURE_RISE_RATE_CA = 110,
  MAX_VALVE_ACCEL = 111,
  MAX_VALVE_ACCEL_CA = 112,
  MAX_VALVE_LIFT = 113,
  MAX_VALVE_LIFT_CA = 114,
  MAX_VALVE_VELOCITY = 115,
  MAX_VALVE_VELOCITY_CA = 116,
  MEAN_VALUE = 117,
  MINIMUM_VALUE = 118,
  MIN_PRESSURE = 119,
  MIN_PRESSURE_CA = 120,
  MIN_PRESSURE_EVC = 121,
  MIN_PRESSURE_EVC_CA = 122,
  MISFIRE_F = 123,
  MISFIRE_M = 124,
  MISFIRE_S = 125,
  MISSING_TOOTH_1 = 126,
  MISSING_TOOTH_2 = 127,
  MISSING_TOOTH_RATIO_MAX = 128,
  MISSING_TOOTH_RATIO_MIN = 129,
  NET_IMEP = 130,
  NORMALISED_DIFF_PR_50 = 131,
  NUMBER_OF_INJECTIONS = 132,
  PRESSURE_OFFSET = 133,
  PRESSURE_RATIO_MGMT_10 = 134,
  PRESSURE_RATIO_MGMT_25 = 135,
  PEAK_KNOCKING_PRESSURE = 136,
  PEAK_KNOCKING_PRESSURE_CA = 137,
  POLY_COMP = 138,
  POLY_EXP = 139,
  PUMPING_IMEP = 140,
  RESTRIKE_DELAY_TIME = 141,
  RESTRIKE_DWELL_TIME = 142,
  RESTRIKE_MAX_CURRENT = 143,
  RESTRIKE_TIMING = 144,
  START_OF_COMBUSTION = 145,
  START_OF_INJECTION_1 = 146,
  START_OF_INJECTION_2 = 147,
  START_OF_INJECTION_3 = 148,
  START_OF_INJECTION_4 = 149,
  START_OF_INJECTION_5 = 150,
  START_OF_INJECTION_6 = 151,
  START_OF_INJECTION_7 = 152,
  START_OF_INJECTION_8 = 153,
  START_OF_INJECTION_9 = 154,
  START_OF_INJECTION_10 = 155,
  TLA = 156,
  TOOTH_GAP_RATIO_MAX = 157,
  TOOTH_GAP_RATIO_MIN = 158,
  TOTAL_HEAT_RELEASE = 159,
  TRAPPED_MASS = 160,
  UPPER_PUMPING_IMEP = 161,
  WIEBE_A = 162,
  WIEBE_M = 163,
  FFT = 164,
  FFT_FREQUENCY = 165,
  FFT_REFERENCE = 166,
  FFT_REFERENCE_FREQUENCY = 167,
  FFT_TORQUE_SUM = 168,
  FFT_TORQUE_SUM_FREQUENCY = 169,
  FFT_KNOCK_PRESSURE = 170,
  FFT_KNOCK_PRESSURE_FREQUENCY = 171,
  FFT_TOOTH_PERIOD = 172,
  FFT_TOOTH_PERIOD_FREQUENCY = 173,
  ANGULAR_TORQUE = 174,
  ANGULAR_TORQUE_SUM = 175,
  D2P = 176,
  CHANNEL_DELTA = 177,
  CRANK_ANGLE_IMEP = 178,
  DIFFERENCE_PRESSURE = 179,
  DIGITAL_SIGNAL = 180,
  EXTRAPOLATED_CYL_PRESSURE = 181,
  GAMMA = 182,
  GROSS_HEAT_RELEASE_RATE = 183,
  H_COEFF = 184,
  KNOCKING_PRESSURE = 185,
  MEAN_GAS_TEMP = 186,
  MFB = 187,
  MOTORED_PRESSURE = 188,
  MOVING_PRESSURE_AVERAGE = 189,
  NET_HEAT_RELEASE_RATE = 190,
  POLYFIT = 191,
  POLYTROPIC_INDICES = 192,
  PRESSURE_RATIO = 193,
  PRESSURE_RATIO_FRACTION = 194,
  PRESSURE_RISE_RATE = 195,
  TOOTH_SPEED = 196,
  VALVE_ACCEL = 197,
  VALVE_VELOCITY = 198,
  WIEBE_MFB = 199,
  SQUARE_CPS = 200,
  CPS_CRANK_ANGLE = 201,
  KNOCK_PRESSURE_HISTOGRAM = 202,
  KNOCK_PRESSURE_HIST_WARNING = 203,
  KNOCK_PRESSURE_HIST_ALARM = 204,
  KNOCK_PRESSURE_HIST_SHUTDOWN = 205,
  MOTOR_ALPHA = 206,
  MOTOR_BETA = 207,
  MOTOR_D = 208,
  MOTOR_Q = 209,
};
}  // namespace AnalysisType

// True for a crank-angle channel with built lookups and data: what every
// calculation of this family needs.
bool Is_Calculation_Channel(const FileData* file, uint32_t channel);
// ... and cycle is one of its stored cycles.
bool Is_Calculation_Cycle(const FileData* file, uint32_t channel, uint32_t cycle);

// --- End of combustion -------------------------------------------------------------------

// End-of-combustion search state of one analysed channel; theta indices and steps.
struct EEOCConfig {
  uint32_t method;    // EEOCMethod: FIXED gives every cycle default_angle, any other value searches
  uint32_t step;      // half-width of the summing window (5 deg)
  uint32_t start;     // window start
  uint32_t finish;    // window finish
  uint32_t sub_step;  // spacing of the summed points (0.2 deg, at least one theta step)
  float index;        // exponent n of p V^n
  float default_angle;
  float* work;  // p V^n per theta index, as many as the channel's lookup end
};

// Fills the state; a summing window that would leave the channel at either end makes it
// fixed. A null state does nothing.
void Initialise_EEOC_Config(const FileData* file, uint32_t channel, float start_window, float finish_window,
                            float index, float default_angle, int32_t method, EEOCConfig* state);
void Free_EEOC_Config(EEOCConfig* state);

// --- Scratch buffers -----------------------------------------------------------------------

// Frees what each pointer holds and allocates samples_per_cycle floats for each.
void Allocate_Knock_CD_Buffers(const FileData* file, uint32_t channel, float** first_derivative,
                               float** second_derivative, float** smoothed_second_derivative);
void Free_Knock_CD_Buffers(float** first_derivative, float** second_derivative, float** smoothed_second_derivative);

// Points of the loss-angle fit over +/- range degrees at 0.2 degree spacing.
uint32_t TLA_Buffer_Length(const FileData* file, float range);
// Frees and clears both; for the polynomial methods (1, 2) allocates TLA_Buffer_Length
// floats for each.
void Allocate_TLA_Buffers(const FileData* file, float range, uint32_t method, float** angles, float** pressures);
void Free_TLA_Buffers(float** angles, float** pressures);

// The channel samples from the start to the finish angle: first sample, count and a
// scratch array of count floats (the previous one freed). A window whose finish lies
// before its start is refused: false, count 0 and no array.
bool Allocate_Polytropic_Window(const FileData* file, uint32_t channel, float start_angle, float finish_angle,
                                uint32_t* count, uint32_t* first, float** buffer);

// Builds the pressure smoothing kernel for a method (2 Savitzky-Golay, else moving
// average), a range and a resolution in degrees: half-width and step in theta indices and
// the divisor of the weighted sum. A range of 0 gives no kernel and zeros: smoothing off.
// A null kernel pointer does nothing.
void Initialise_Pressure_Smoothing(const FileData* file, int32_t method, float range, float resolution,
                                   uint32_t* half_width, uint32_t* step, float* divisor, float** kernel);
// Kernel points of a half-width and step (0 for no kernel).
uint32_t Pressure_Smoothing_Count(uint32_t half_width, uint32_t step);

void Free_Pointer(void* pointer);  // free() that accepts null
void Free_Array(float** array);    // frees and nulls; a null argument does nothing

// --- The work records of one channel -------------------------------------------------------

// Everything an analysis run keeps for one crank-angle channel except the spectrum states.
struct CalculationWork {
  uint32_t samples;  // the channel's samples_per_cycle
  // Per-sample geometry (Calculate_Volume_Arrays).
  float* angle_step;
  float* volume;
  float* volume_step;
  float* heat_transfer_area;
  float* log_volume;
  float* torque_lever;
  // Checkel-Dale knock buffers.
  float* knock_first_derivative;
  float* knock_second_derivative;
  float* knock_smoothed_second_derivative;
  // Thermodynamic loss angle.
  float* tla_angles;
  float* tla_pressures;
  EEOCConfig eeoc;
  // Polytropic windows of compression and expansion.
  uint32_t poly_comp_first;
  uint32_t poly_comp_count;
  float* poly_comp_scratch;
  uint32_t poly_exp_first;
  uint32_t poly_exp_count;
  float* poly_exp_scratch;
  // Pressure smoothing kernel (half-width 0: off).
  uint32_t smoothing_half_width;
  uint32_t smoothing_step;
  float smoothing_divisor;
  float* smoothing_kernel;
};

// Sets up the geometry arrays and, in the order both analysis callers use, the work
// records of the types switched on in the configuration. False (with nothing to release
// but what was built) for a channel the calculations cannot run on or a failed allocation.
bool Prepare_Calculation_Work(const FileData* file, const AnalysisConfig* config, CalculationWork* work);
// Releases in the callers' order and zeroes the record; safe on a zeroed record.
void Release_Calculation_Work(CalculationWork* work);
