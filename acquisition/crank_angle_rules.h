#pragma once
// The arithmetic of the crank-angle acquisition that does not touch a device: the DAQ
// resolution of the simulated back-end, the trigger's offset and the CDM check's window, the
// compression and exhaust TDC angles of the 720-degree check and its majority decision, and
// the engine-speed constants of the timebase counter. Pure functions of their arguments.
#include <cstdint>
#include <vector>

namespace kordal::acquisition {

// The divisor m by which the simulated back-end, when it interpolates, divides the file
// resolution into its DAQ pulses per revolution: 2 up to 3500, else the first of 2 .. 99 that
// divides the resolution, 100 when none does.
uint32_t SimulatedResolutionDivisor(uint32_t file_resolution);

// Missing teeth that the simulated interpolating back-end shows for a trigger type: 3 for
// three missing teeth, 2 for two (and the Bosch quick-start wheel), 1 for one, else 0.
uint32_t SimulatedMissingTeeth(uint32_t trigger_type);

// Degrees from the trigger to the start of the acquisition's cycle: the configured offset on
// the 360 / DAQ PPR grid, plus 180 on a two-stroke engine, in [0, 360); plus 360 with the CDM
// check on a second-revolution camshaft trigger.
float EffectiveTriggerOffset(float trigger_tdc_offset, uint32_t pulses_per_revolution, uint32_t strokes, bool cdm_check,
                             uint32_t trigger_type);

// The window of CDM counts (encoder pulses between two triggers) that pass the check.
struct CDMWindow {
  bool on = false;  // false: the trigger type allows no check
  uint32_t expected = 0, minimum = 0, maximum = 0;
};
CDMWindow MakeCDMWindow(uint32_t trigger_type, uint32_t pulses_per_revolution, float tolerance);

// Compression and exhaust TDC of a channel with TDC offset t: t and t - 360 brought into
// [-360, 360) by steps of 720.
float CompressionAngle(float tdc_offset);
float ExhaustAngle(float tdc_offset);

// One cylinder's pressures at its compression and exhaust TDC.
struct TdcPressures {
  float compression = 0.0f;
  float exhaust = 0.0f;
};
struct SyncVerdict {
  uint32_t valid = 0;   // cylinders whose pressures differ by more than the threshold
  uint32_t out = 0;     // of those, cylinders with the higher pressure at the exhaust TDC
  bool in_sync = true;  // false when more than half of the valid cylinders are out
};
SyncVerdict DecideSync(const std::vector<TdcPressures>& cylinders, float delta_p);

// Timebase ticks of one segment from its first and last counter sample (a counter that
// wrapped once in between counts on from counter_max).
uint32_t SegmentTicks(uint32_t first, uint32_t last, uint32_t counter_max);

// Engine-speed constants of a timebase of f ticks per second, S samples and G segments per
// cycle. The window of G segment tick counts spans S - G pulse periods, which K allows for;
// the cycle factor turns such a window into the cycle's duration, and a tooth period is the
// tick difference of one pulse period at the timebase rate.
struct SpeedConstants {
  double timebase = 0;        // f, ticks per second
  double k = 0;               // rpm = k / cycle ticks
  double k_segment = 0;       // rpm = k_segment / ticks of one segment
  double pulse_constant = 0;  // rpm = pulse_constant / ticks of one pulse period
  double cycle_factor = 0;    // ms per cycle tick
  double tooth_factor = 0;    // microseconds per tick of one pulse period
  uint32_t fixed_ticks = 0;   // cycle ticks at the fixed engine speed
};
SpeedConstants MakeSpeedConstants(double timebase, uint32_t samples_per_cycle, uint32_t segments_per_cycle,
                                  uint32_t strokes, float fixed_engine_speed);

}  // namespace kordal::acquisition
