#pragma once
// Playback for the simulated acquisition back-end: values of a recorded data file (the
// virtual engine) played cycle after cycle in an endless loop, and a built-in fired-engine
// pressure trace for when no virtual engine is loaded.
//
// Both value functions are called once per sample per simulated channel, so they do
// constant work, allocate nothing, report nothing and only read the file, which must not
// change while the simulator plays it. A file or channel that cannot be played gives 0
// (and the default speed) instead of a loop, a division by zero or a read out of bounds;
// Check_Virtual_Engine tells the loader why.
#include <cstdint>

#include "analysis/filedata.h"

// Built-in trace: cylinder pressure in bar, one value per 1/20 degree over 720 degrees.
inline constexpr uint32_t kSimulatedWaveformSamples = 14400;
inline constexpr float kSimulatedWaveformSamplesPerDegree = 20.0f;
// Engine speed of a played cycle whose duration the file does not hold.
inline constexpr float kVirtualEngineDefaultSpeed = 4000.0f;

// Value of `channel` of the virtual engine at `degrees` of `cycle`. `degrees` is the angle in
// the acquisition's cycle of `strokes`, counted from the cycle's start, where the acquisition
// puts it: half a cycle before firing TDC (the built-in trace keeps the same place). So the
// file's firing TDC plays at 180 degrees of a two-stroke acquisition and at 360 of a
// four-stroke one. That angle, rounded to the nearest theta index, is moved by whole periods
// into the played window (one cycle around firing TDC, at fixed indices: -180..180 degrees at
// 20 samples per degree for a two-stroke file or a four-stroke file played on a two-stroke
// acquisition, else -360..360) and the cycle moves with it, then wraps into the file's
// cycles. `rpm`, when given, receives the speed of the played cycle from the file's I-File
// timing.
float VirtualEngineValueAt(const FileData* file, uint32_t channel, float degrees, int32_t cycle, float* rpm,
                           int32_t strokes);

// The built-in trace at `degrees` - `phase` (table index 0 at 0 degrees). A two-stroke
// engine plays the middle half of the table, index 3600 at 0 degrees. `file` supplies only
// the engine's strokes; without a file the engine is a four-stroke.
float SimulatedWaveformAt(const FileData* file, float degrees, float phase);

// The built-in trace itself, kSimulatedWaveformSamples values.
const float* Simulated_Waveform_Table();

// --- The arithmetic of playback ----------------------------------------------------------

// Theta indices [first, first + period) that a file plays; see VirtualEngineValueAt.
struct PlaybackWindow {
  int32_t first;
  int32_t period;
};
PlaybackWindow Virtual_Engine_Window(uint32_t file_strokes, int32_t strokes);

// Theta indices from firing TDC to the acquisition's angle of the same place, half an
// acquisition cycle of `strokes`. Added rather than taken away (the same place a cycle on),
// so that cycle n of the acquisition plays cycle n of the file.
int64_t Virtual_Engine_Phase(const FileData* file, int32_t strokes);

struct PlaybackPosition {
  uint32_t theta_index;
  uint32_t cycle;
};
// Moves a rounded angle `theta` (theta index relative to the file's 0 degrees, firing TDC) of
// `cycle` into the window and wraps the cycle into 0 .. cycles - 1. False for no cycles.
bool Virtual_Engine_Position(PlaybackWindow window, int64_t theta, int64_t cycle, uint32_t cycles,
                             PlaybackPosition* position);

// Speed in rpm of a cycle (0 .. number_of_cycles - 1) from the cycle durations the file states,
// or kVirtualEngineDefaultSpeed without a positive duration for it.
float Virtual_Engine_Cycle_Speed(const FileData* file, uint32_t cycle);

// True when the channel of a (non-null) file can be played in the window: loaded
// crank-angle data whose lookups reach the end of the window.
bool Virtual_Engine_Channel_Playable(const FileData* file, uint32_t channel, PlaybackWindow window);

// Whether a loaded file can serve as a virtual engine: it needs channels, cycles, a
// positive angle scale and calibration slopes, and crank-angle channels that cover the
// played cycle. Reports the reason of a refusal at level LOG_WARNING and returns false.
bool Check_Virtual_Engine(const FileData* file);
