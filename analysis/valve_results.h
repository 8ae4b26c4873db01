#pragma once
// Valve events, valve lift, loss angle and channel difference of one cycle of a
// crank-angle channel: where the measured pressure leaves the compression and expansion
// polytropes (estimated inlet closing and exhaust opening), the velocity, acceleration and
// maxima of a valve-lift channel, the thermodynamic loss angle (how far the pressure peak
// of a motored cycle precedes TDC) and the difference of a channel from a reference.
//
// Conventions as in pressure_results.h: "pressure" is the cycle's smoothed trace, "raw"
// the channel's own samples; pressures bar, volumes mm3, lifts mm, angles degrees from the
// channel's firing TDC; traces hold samples_per_cycle floats. Nothing is allocated or
// reported; a bad file, channel or cycle writes nothing, and null outputs are skipped.
#include <cstdint>

#include "analysis/filedata.h"

// EIVC and EEVO with the EXTRAPOLATED_CYL_PRESSURE trace: the pressure with the compression
// polytrope through the sample of poly_comp_start_angle back to -180 deg, and the expansion
// polytrope through the sample of poly_exp_finish_angle on to 180 deg. EIVC is the last
// sample before the compression window where the polytrope departs from the pressure by
// more than 0.05 bar (-180 deg when none); EEVO the first after the expansion window where
// the pressure falls 0.35 bar below the polytrope (180 deg when none).
void estimate_valve_events(const FileData* file, uint32_t channel, const float* volume, float poly_comp_start_angle,
                           float poly_exp_finish_angle, float poly_comp, float poly_exp, const float* pressure,
                           float* eivc, float* eevo, float* trace);

// Outputs of calculate_valve_lift_maxima; any may be null.
struct ValveLiftResults {
  float* max_lift;             // MAX_VALVE_LIFT, mm
  float* max_lift_ca;          // MAX_VALVE_LIFT_CA
  float* max_velocity;         // MAX_VALVE_VELOCITY, mm/deg
  float* max_velocity_ca;      // MAX_VALVE_VELOCITY_CA
  float* max_acceleration;     // MAX_VALVE_ACCEL, mm/deg2
  float* max_acceleration_ca;  // MAX_VALVE_ACCEL_CA
  float* velocity;             // VALVE_VELOCITY trace
  float* acceleration;         // VALVE_ACCEL trace
};

// Central differences over +/- 2 deg of the raw lift, and of the velocity for the
// acceleration. Lift before the channel's first theta index is read from the previous
// cycle (the caller passes the cycle itself for the first one). The acceleration needs the
// velocity trace: without one only the lift maximum is written.
void calculate_valve_lift_maxima(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                 const ValveLiftResults& results);

// TLA (deg) by tla_method (TLAMethod) and the POLYFIT trace. The polynomial methods fit a
// parabola to the raw (1) or smoothed (2) pressure over +/- tla_range deg around the
// pressure peak, at 0.2 deg spacing, into the caller's buffers of TLA_Buffer_Length
// points; TLA = -(peak angle + vertex offset). The slice method (3) averages how far the
// expansion side crosses the compression pressures of -40 ... -5 deg before +40 ... +5 deg.
// Other methods write nothing.
void Calculate_TLA(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t tla_method, float tla_range,
                   float* angles, float* pressures, float max_pressure_ca, const float* pressure, float* tla,
                   float* polyfit);

// CHANNEL_DELTA trace: the raw cycle less the reference channel of the reference file at
// the same crank angle, with the largest magnitude CHANNEL_DELTA_MAX and its angle
// CHANNEL_DELTA_MAX_CA. A cycle the reference does not hold, or a reference channel the
// calculations cannot read, gives a zero trace and maximum at the first sample.
void calculate_channel_delta(const FileData* file, uint32_t cycle, uint32_t channel, const FileData* reference,
                             uint32_t reference_channel, float* maximum, float* maximum_ca, float* trace);
