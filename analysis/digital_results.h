#pragma once
// Results of channels carrying switching signals: the digitised signal (0 or 1 per
// sample), camshaft edges and angle, missing-tooth positions and tooth-gap ratios of a
// crank wheel, ignition dwell time and coil current, up to ten injections, and the
// normalised tooth-to-tooth speed of a tooth-period channel.
//
// Conventions as in pressure_results.h: a digitised sample is high above 0.5 and low below
// it; angles in degrees from the channel's firing TDC; durations in ms; nothing is
// allocated or reported; results that cannot be found keep their fallback values.
#include <cstdint>

#include "analysis/filedata.h"

inline constexpr uint32_t kMaxInjections = 10;
inline constexpr float kNoMissingTooth = -360.0f;

// DIGITAL_SIGNAL trace by DigitalType: THRESHOLD with hysteresis between the two levels;
// AUTO from the cycle's own level histogram, then runs shorter than filter_span degrees
// removed; anything else all 0. A channel whose digitise settings say invert gets the
// levels of a thresholded or AUTO trace swapped.
void Digitise_Channel(const FileData* file, uint32_t cycle, uint32_t channel, int32_t type, float set_high,
                      float clear_low, float filter_span, float* trace);

// CAM_EDGE_1..4: the first four rising edges, CAM_EDGE_5..8 the first four falling ones;
// edges not found hold the angle of the last sample. edges[0..7].
void Calculate_Cam_Edges(const FileData* file, uint32_t channel, const float* digital, float* const edges[8]);

// CAM_ANGLE: of the edges chosen by CamEdge, the one nearest the reference angle;
// CAM_ADVANCE = offset + reference - that edge. Both 0 without candidates.
void Calculate_Cam_Angle(const FileData* file, uint32_t channel, uint32_t edge, float reference_angle, float offset,
                         const float edges[8], float* cam_angle, float* cam_advance);

struct MissingToothResults {
  float* tooth_1;            // MISSING_TOOTH_1, deg
  float* tooth_2;            // MISSING_TOOTH_2
  float* missing_ratio_min;  // MISSING_TOOTH_RATIO_MIN
  float* missing_ratio_max;  // MISSING_TOOTH_RATIO_MAX
  float* gap_ratio_min;      // TOOTH_GAP_RATIO_MIN
  float* gap_ratio_max;      // TOOTH_GAP_RATIO_MAX
};
// Gaps of a crank wheel found from the periods between falling edges: the first edge after
// each of the first two gaps, and the ranges of the period ratios at gaps and at teeth.
void Calculate_Missing_Tooth(const FileData* file, uint32_t channel, const float* digital,
                             const MissingToothResults& results);

// DWELL_TIME (ms) from the first rising to the next falling edge at the engine speed (rpm);
// MAX_COIL_CURRENT = highest high sample above the mean low level, for a primary current.
void Calculate_Dwell_Time(const FileData* file, uint32_t cycle, uint32_t channel, bool primary_current,
                          const float* digital, float engine_speed, float* dwell_time, float* max_coil_current);

struct InjectionResults {
  float* start[kMaxInjections];           // START_OF_INJECTION_k, deg
  float* end[kMaxInjections];             // END_OF_INJECTION_k, deg
  float* number;                          // NUMBER_OF_INJECTIONS
  float* duration[kMaxInjections];        // INJECTOR_DURATION_k, ms
  float* separation[kMaxInjections - 1];  // INJECTOR_SEPARATION_k, ms
};
// Injections between the window angles: each pair of edges is one injection. An injection
// still open at the end of the window is not counted. With align_to_tdc the angles are
// given from the engine's TDC (durations are not affected). A maximum above 10 writes
// nothing.
void Calculate_Injection_Timing(const FileData* file, uint32_t channel, float engine_speed, const float* digital,
                                float start_window, float finish_window, bool align_to_tdc, uint32_t max_injections,
                                const InjectionResults& results);

// TOOTH_SPEED trace: tooth periods with missing-tooth gaps divided back to one tooth, less
// their mean over the cycle.
void calculate_tooth_speed(const FileData* file, uint32_t cycle, uint32_t channel, float* trace);
