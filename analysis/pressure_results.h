#pragma once
// Pressure trace results of one cycle of a crank-angle channel: the smoothed pressure
// trace most other calculations read, extremes, rise rate, second derivative, exhaust
// pressure, pressure near the valve overlap, polytropic coefficients and indices, motored
// pressure, pressure ratios against it and the air charge.
//
// Conventions (calc_context.h): "pressure" is the cycle's smoothed trace, "raw" the
// channel's own samples of the cycle; traces hold samples_per_cycle floats; angles are
// degrees from the channel's firing TDC; searches compare strictly, so the first sample
// reaching a peak wins. Nothing is reported or allocated; a bad file, channel or cycle
// writes nothing, any other result that cannot be computed gets its fallback value.
// Logarithms and powers come from vector_math.h (within one unit in the last place); the
// loops take no branch per sample, so a cycle costs about what moving its bytes does.
#include <cstdint>

#include "analysis/filedata.h"

// Fixed angles the callers pass.
inline constexpr float kExhaustPressureStart = 240.0f;
inline constexpr float kExhaustPressureFinish = 300.0f;
inline float Max_Pressure_IVO_Reference(uint32_t number_of_strokes) {
  return number_of_strokes == 2 ? -140.0f : 320.0f;
}
inline float Min_Pressure_EVC_Reference(uint32_t number_of_strokes) {
  return number_of_strokes == 2 ? -120.0f : -320.0f;
}

// MOVING_PRESSURE_AVERAGE: the kernel of Initialise_Pressure_Smoothing applied at every
// sample's theta index (theta indices outside the channel take its first or last one);
// a half-width of 0 copies the raw cycle. A kernel of equal weights (the moving average)
// keeps running sums in double: each sample away from the block edges is its window's
// exact weighted mean, rounded once.
void Calculate_Moving_Pressure_Average(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t half_width,
                                       uint32_t step, float divisor, const float* kernel, float* trace);

// AVERAGE_EXHAUST_ABSOLUTE_PRESSURE: mean raw pressure between two angles, kPa.
void calculate_average_exhaust_pressure(const FileData* file, uint32_t cycle, uint32_t channel, float start_angle,
                                        float finish_angle, float* result);

// MINIMUM_VALUE, MAXIMUM_VALUE, MEAN_VALUE of the raw cycle.
void Calculate_Min_Max_Mean(const FileData* file, uint32_t cycle, uint32_t channel, float* minimum, float* maximum,
                            float* mean);

// MIN_PRESSURE(_CA), MAX_PRESSURE(_CA) of the raw cycle; the central-difference rise rate
// (bar/deg) over +/- rise_range degrees between the window angles as PRESSURE_RISE_RATE
// trace and its maximum MAX_PRESSURE_RISE_RATE(_CA).
void Calculate_Min_Max_Pressure(const FileData* file, uint32_t cycle, uint32_t channel, float rise_start_angle,
                                float rise_finish_angle, float rise_range, float* min_pressure, float* min_pressure_ca,
                                float* max_pressure, float* max_pressure_ca, float* max_rise_rate,
                                float* max_rise_rate_ca, float* rise_rate_trace);

// D2P trace (bar/deg2) over +/- window degrees and its maximum MAX_D2P(_CA).
void Calculate_Max_D2P(const FileData* file, uint32_t cycle, uint32_t channel, float window, float* maximum,
                       float* maximum_ca, float* trace);

// MAX_PRESSURE_IVO(_CA) and MIN_PRESSURE_EVC(_CA): the extreme raw pressure within 45 deg
// of the reference angle, continuing into the previous cycle across the cycle boundary.
void Calculate_Max_Pressure_IVO(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                float reference_angle, float* value, float* angle);
void Calculate_Min_Pressure_EVC(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                float reference_angle, float* value, float* angle);

// POLY_COMP or POLY_EXP: the exponent n of p V^n = constant fitted by least squares to
// ln p against ln V over count samples from first; 0 for an empty window. intercept (may
// be null) receives 10 raised to the fitted intercept.
void Calculate_Polytropic_Coefficient(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t first,
                                      uint32_t count, const float* log_volume, float* scratch, const float* pressure,
                                      float* result, float* intercept);

// POLYTROPIC_INDICES trace: ln(p[j-4]/p[j+4]) / ln(V[j+4]/V[j-4]) from -180 to 180 deg,
// 500 where undefined, 0 outside.
void Calculate_Polytropic_Indices(const FileData* file, uint32_t channel, const float* volume, const float* pressure,
                                  float* trace);

// MOTORED_PRESSURE trace by the motored_pressure_method bits (MotoredPressureBits): the
// measured pressure up to the reference, the polytrope through it to EVO, then never
// above the value at EVO. Nothing is written for a null trace.
void Calculate_Motored_Pressure(const FileData* file, uint32_t channel, uint32_t method, float poly_comp_finish_angle,
                                float poly_comp, const float* pressure, const float* volume, float* trace);

// Outputs of calculate_pressure_ratio: results of the cycle and three traces.
struct PressureRatioResults {
  float* difference_pressure_integral;  // DIFFERENCE_PRESSURE_INTEGRAL, bar deg
  float* difference_pressure_10;        // DIFFERENCE_PRESSURE_10, deg
  float* normalised_difference_50;      // NORMALISED_DIFF_PR_50, deg
  float* mgmt_10;                       // PRESSURE_RATIO_MGMT_10
  float* mgmt_25;                       // PRESSURE_RATIO_MGMT_25
  float* dilpar;                        // DILPAR
  float* difference_pressure;           // DIFFERENCE_PRESSURE trace
  float* pressure_ratio;                // PRESSURE_RATIO trace
  float* pressure_ratio_fraction;       // PRESSURE_RATIO_FRACTION trace
};
// Pressure against motored pressure from -180 to 270 deg. Null outputs are skipped.
void calculate_pressure_ratio(const FileData* file, uint32_t cycle, uint32_t channel, const float* motored,
                              const float* pressure, const PressureRatioResults& results);

// DELTA_P (bar), TRAPPED_MASS (mg) and LOAD over the compression window with the gas
// constant R (J/kg K) and a charge temperature of t_ivc + 100 K.
void calculate_air_charge(const FileData* file, uint32_t channel, float poly_comp_start_angle,
                          float poly_comp_finish_angle, float t_ivc, float poly_comp, float R, const float* volume,
                          const float* pressure, float* delta_p, float* trapped_mass, float* load);
