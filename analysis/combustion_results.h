#pragma once
// Combustion timing of one cycle of a crank-angle channel: start of combustion by the
// channel's start-of-combustion settings or estimated from the pressure trace, the
// estimated end of combustion, the mass fraction burned with its maximum burn rate, burn
// angles and durations, the centre of gravity of the burn and a Wiebe function fitted to
// the burn angles.
//
// Conventions as in pressure_results.h: angles in degrees from the channel's firing TDC,
// traces of samples_per_cycle floats, MFB in percent; nothing is allocated or reported,
// and a result that cannot be computed gets its fallback value.
#include <cstdint>

#include "analysis/calc_context.h"
#include "analysis/filedata.h"

// START_OF_COMBUSTION by SOCType: fixed, rise/fall rate or mean of a reference channel in
// a window, another channel's value for the cycle, or an edge of the channel's own
// DIGITAL_SIGNAL trace (`digital`, may be null). `invert` negates; with `limit` a result
// outside +/- 90 degrees x strokes becomes 0, without it the angle is kept as found (the
// live analysis keeps other channels' angles and tells a cylinder's missing angle from 0
// degrees). cycles is the number of stored cycles of the reference channel.
void Calculate_Start_Of_Combustion(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                                   uint32_t channel, const float* digital, uint32_t reference, uint32_t type,
                                   float start_window, float finish_window, float fixed_value, uint32_t soc_result_type,
                                   bool aligned, bool invert, uint32_t cycles, const float* angle_step, float* result,
                                   bool limit = true);

// START_OF_COMBUSTION estimated backwards from the pressure maximum: the first sample
// (walking towards IVC) whose pressure no longer exceeds the polytrope from its neighbour
// by more than `threshold` bar.
void Estimate_Start_Of_Combustion(const FileData* file, uint32_t channel, float ivc_ca, float poly_comp, float poly_exp,
                                  float max_pressure_ca, const float* volume, const float* pressure, float threshold,
                                  float* result);

// EEOC: 10 deg after the centre of the +/- 5 deg window with the largest sum of p V^index
// (Brunt); the state's default angle for the fixed method or a window outside the channel.
void Calculate_EEOC(const FileData* file, uint32_t cycle, uint32_t channel, EEOCConfig* state, float* result);

// MFB trace (percent, 100 at EEOC) by mfb_model: 1 pressure rise over the polytrope scaled
// by volume / clearance volume, 2 the same as a heat release, any other the first-law
// heat release; MAX_BURN_RATE and its angle (the increment times dV/dtheta).
void Calculate_Mass_Fraction_Burned(const FileData* file, uint32_t cycle, uint32_t channel, const float* volume,
                                    const float* volume_step, const float* angle_step, float n, uint32_t model,
                                    float soc, float eeoc, const float* pressure, float* max_burn_rate,
                                    float* max_burn_rate_ca, float* mfb);

// Outputs of Calculate_Burn_Angles; none may be null.
struct BurnAngleResults {
  float* angle_1;
  float* angle_2;
  float* angle_5;
  float* angle_10;
  float* angle_20;
  float* angle_25;
  float* angle_50;
  float* angle_75;
  float* angle_80;
  float* angle_90;
  float* angle_95;
  float* angle_98;
  float* angle_99;
  float* duration_0_2;
  float* duration_0_5;
  float* duration_0_10;
  float* duration_0_90;
  float* duration_2_90;
  float* duration_5_90;
  float* duration_10_90;
  float* knock_onset_umfb;  // unburned mass fraction at knock onset, percent
};
// Angles at which the MFB first crosses 1 ... 99 %, on samples or interpolated.
void Calculate_Burn_Angles(const FileData* file, uint32_t channel, const float* mfb, float soc, float eeoc,
                           float knock_onset_ca, bool interpolate, const BurnAngleResults& results);

// CENTRE_OF_GRAVITY: the MFB-weighted mean angle between BURN_ANGLE_10 and _90; 0 when the
// MFB does not rise there.
void Calculate_Centre_Of_Gravity(const FileData* file, uint32_t channel, float burn_angle_10, float burn_angle_90,
                                 const float* mfb, float* result);

// The Wiebe search grid, from start to finish inclusive in positive steps.
struct WiebeGrid {
  float a_start, a_finish, a_step;
  float m_start, m_finish, m_step;
};
struct BurnAngles {
  float a5, a10, a50, a90, a95;
};
// WIEBE_A, WIEBE_M: the grid point whose Wiebe function 1 - exp(-a x^(m+1)) best meets the
// burn angles 5, 10, 50, 90 and 95 %, x being the burn's progress from SOC to EEOC; and
// the WIEBE_MFB trace (percent). A burn of no duration or a grid whose steps are not
// positive is not fitted: a and m are 0.
void Calculate_Wiebe(const FileData* file, uint32_t channel, float soc, float eeoc, const BurnAngles& angles,
                     const WiebeGrid& grid, float* wiebe_a, float* wiebe_m, float* trace);
