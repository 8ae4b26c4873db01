#pragma once
// Knock results of one cycle: the knocking pressure (the oscillation left after smoothing)
// with its peak, integral and onset, the knock factor and signal energy of that
// oscillation, the Checkel-Dale intensity from the third derivative of pressure, the Boss
// factor of a vibration channel, and over the recent cycles the knock pressure exceedance
// histogram with its speed-dependent warning, alarm and shutdown limits.
//
// Conventions as in pressure_results.h; nothing is allocated or reported.
#include <cstdint>

#include "analysis/filedata.h"

// Knock-factor windows and limits both callers pass.
struct KnockFactorSettings {
  float window_after = 30.0f;   // deg
  float window_before = 30.0f;  // deg
  float lower_speed = 1000.0f;  // rpm
  float upper_speed = 6000.0f;
  float lower_shift = 0.0f;  // deg earlier at and below the lower speed
  float upper_shift = 10.0f;
  float floor = 0.1f;  // bar
};

inline constexpr uint32_t kKnockHistogramBins = 800;  // 0.05 bar each
inline constexpr float kKnockHistogramBinsPerBar = 20.0f;

// Classification bits of a cycle (AnalysisConfig::cycle_classification).
inline constexpr uint8_t kCycleKnock = 0x04;
inline constexpr uint8_t kCycleMegaKnock = 0x08;

// PEAK_KNOCKING_PRESSURE(_CA), KNOCK_INTEGRAL (KnockIntegralType: rectified or squared,
// bar deg or bar2 deg), KNOCK_ONSET_CA (0 when no sample exceeds the threshold) and the
// KNOCKING_PRESSURE trace (raw - pressure within the window, 0 elsewhere).
void Calculate_Knock(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                     const float* pressure, float start_angle, float finish_angle, int32_t integral_type,
                     float onset_threshold, float* peak, float* peak_ca, float* integral, float* onset_ca,
                     float* trace);

// KNOCK_FACTOR: the floored knocking pressure summed over the window after the pressure
// maximum against the window before it, both shifted earlier with engine speed.
void Calculate_Knock_Factor(const FileData* file, uint32_t channel, float engine_speed, float max_pressure_ca,
                            const float* knocking_pressure, const KnockFactorSettings& settings, float* result);

// KNOCK_SIGNAL_ENERGY (bar2 s): the knocking pressure squared over 7 deg from the onset,
// divided by 42 n; 0 for a speed that is not positive.
void Calculate_Knock_Signal_Energy(const FileData* file, uint32_t channel, const float* angle_step, float engine_speed,
                                   float knock_onset_ca, const float* knocking_pressure, float* result);

// KNOCK_C_AND_D (bar/deg3) and its angle: the largest third derivative of the raw pressure
// in the window, from three 9-point Savitzky-Golay derivatives with the second derivative
// smoothed; the three buffers are the Checkel-Dale work buffers.
void Calculate_Knock_C_And_D(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                             float start_angle, float finish_angle, float* first_derivative, float* second_derivative,
                             float* smoothed_second_derivative, float* result, float* result_ca);

// KNOCK_BOSS_INTEGRAL (rectified signal over the knock window) and KNOCK_BOSS_FACTOR (that
// against the reference window scaled to the same width; 1 without a reference).
void Calculate_Knock_Boss_Factor(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                                 float reference_start, float reference_finish, float knock_start, float knock_finish,
                                 float* integral, float* factor);

struct KnockHistogramSettings {
  float alarm_pressure_factor;
  float alarm_hist_factor;
  float shutdown_pressure_factor;
  float shutdown_hist_factor;
  float lower_threshold;  // percent allowed between the two speed pressures
  float time_cycle;       // s of engine running in the window
  uint32_t min_cycles;
};
// KNOCK_PRESSURE_HISTOGRAM: percent of the window's cycles whose peak knocking pressure
// reaches each bin, its three limit curves and KNOCK_HISTOGRAM_INDEX (0 to 3, the highest
// limit exceeded). peaks is the ring of PEAK_KNOCKING_PRESSURE of ring_length cycles.
void calculate_knock_histogram(const FileData* file, uint32_t channel, uint32_t first_cycle, uint32_t current_cycle,
                               uint32_t ring_length, float engine_speed, const KnockHistogramSettings& settings,
                               const float* peaks, float* index, float* histogram, float* warning, float* alarm,
                               float* shutdown);
