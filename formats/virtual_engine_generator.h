#pragma once
// The recording the simulated engine ships with: a four-stroke four-cylinder engine made up
// cycle by cycle from the analysis library's cylinder volume, so that a run without hardware
// shows what a real engine shows - combustion that differs from cycle to cycle and a speed
// that wanders. The build writes it once, beside the program, as "virtual_engine.dat"; the
// simulated back-end plays it through Load_Virtual_Engine.
//
// Channels in the order the simulated back-end plays them: "CYLPR1" to "CYLPR4" (cylinder
// pressure, bar, each in its own cylinder's frame: firing TDC at 0 degrees), "SPARK1" to
// "SPARK4" (ignition coil primary current, A: a dwell ramp that falls to 0 at the spark) and
// "BLOCKACC" (block acceleration, g: a ringing after each cylinder's combustion, cylinder 1's
// frame, firing order 1-3-4-2). Every channel is sampled every 0.2 degrees from -360 to 360 on
// a 0.05-degree theta grid; each cycle's duration lies in the cycle timing the I-File keeps.
//
// Everything runs on the calling thread; the same recipe always gives the same recording.
#include <cstdint>

#include "analysis/filedata.h"

namespace kordal::ifile {

// What the recording is made of. Angles in degrees after firing TDC, spreads are standard
// deviations from one cycle to the next.
struct VirtualEngineRecipe {
  uint32_t cycles = 400;
  uint32_t seed = 20260101;
  // The recording's date, 2026-01-01 00:00 UTC, as a recording made on a test bed has one.
  int64_t date = 1767225600;
  // Speed: a slow swing around the mean plus a jitter of its own in every cycle.
  double mean_speed = 3000.0;  // rpm
  double speed_swing = 40.0;   // rpm
  double speed_swing_cycles = 120.0;
  double speed_jitter = 8.0;  // rpm
  // Charge and gas exchange.
  double intake_pressure = 0.85;   // bar, at intake valve closing (bottom dead centre)
  double exhaust_pressure = 1.1;   // bar
  double polytropic_exponent = 1.32;
  double exhaust_valve_opening = 130.0;
  // Combustion: a Wiebe burn of heat_release joules from the spark plus a delay.
  double spark = -22.0;
  double spark_spread = 0.3;
  double ignition_delay = 10.0;
  double ignition_delay_spread = 1.0;
  double burn_duration = 55.0;
  double burn_duration_spread = 4.0;
  double wiebe_a = 6.9;
  double wiebe_m = 2.0;
  double wiebe_m_spread = 0.15;
  double heat_release = 800.0;  // J
  double heat_release_spread = 0.04;  // fraction of heat_release
  // Ignition coil and block.
  double dwell_ms = 3.0;
  double peak_coil_current = 7.0;  // A
  double knock_frequency = 6500.0;  // Hz
  double knock_decay_ms = 0.6;
  double knock_amplitude = 3.0;  // g
  double knock_amplitude_spread = 0.25;  // fraction
  double block_noise = 0.1;  // g
};

// Samples per cycle of every channel of the recording.
inline constexpr uint32_t kVirtualEngineRecordingSamples = 3600;

// Fills the empty data file `file` with the recording of `recipe`: engine (86 x 86 mm, 143.5 mm
// conrod, compression ratio 10.5), channels, samples and cycle durations. False, with the file
// released, when memory runs out or the geometry is refused (both reported).
bool Make_Virtual_Engine_Recording(FileData* file, const VirtualEngineRecipe& recipe);

// Makes the recording and saves it as the AVL I-File `filename`. False when it could not be
// made or written (reported); a file written before stays as it was then.
bool Write_Virtual_Engine_Recording(const char* filename, const VirtualEngineRecipe& recipe);

}  // namespace kordal::ifile
