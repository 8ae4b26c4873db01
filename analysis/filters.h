#pragma once
// Digital filters and windows: design a filter for arrays of a given length into a
// reusable FilterState, apply it in place with replicated edge samples, filter crank-angle
// data cycle by cycle at each cycle's engine speed, and the Savitzky-Golay weights.
//
// Calling order: Initialise_Filter once, any number of Design_Filter / Apply_Filter
// pairs (a design may change type and length; buffers grow only), then Free_Filter.
#include <cstdint>

#include "analysis/analysis_settings.h"

// Filter types are those of FilterConfig (FilterType). A low-pass takes its corner from
// the lower frequency, a high-pass from the upper; FIR_SPECIFIED and FIR_SPECIFIED_RATE
// design nothing and leave the data unchanged. The types without a keyword:
inline constexpr uint32_t FILTER_MOVING_AVERAGE_FIRST = 1;  // 1 to 4: 19-sample moving average
inline constexpr uint32_t FILTER_MOVING_AVERAGE_LAST = 4;
inline constexpr uint32_t FILTER_BUTTERWORTH_LOW_PASS = 12;  // second order, forwards then backwards

// Window kinds; 3 to 14 are not supported, 0 and anything above 14 are rectangular.
enum WindowKind : uint32_t {
  kWindowRectangular = 0,
  kWindowHann = 1,
  kWindowHamming = 2,
};

// One designed filter and its buffers. The caller owns the record and keeps it across
// designs so that the buffers are reused.
struct FilterState {
  float* work;  // padded copy of the input while a filter is applied
  uint32_t work_capacity;
  float* coefficients;  // ideal FIR response h[0..M]; b0, b1, b2 of the Butterworth
  uint32_t coefficients_capacity;
  float* window;  // the 2M+1 FIR window values; a0, a1, a2 of the Butterworth
  uint32_t window_capacity;
  float* taps;  // windowed FIR taps c[0..M], tap -j equal to tap j
  uint32_t taps_capacity;
  uint32_t half_length;  // M
  float length_factor;   // 2M+1
  uint32_t type;         // filter type of the last design
  uint32_t count;        // samples the design is for; 0 while undesigned
};

// Fills values[0 .. count-1] with a window of the kind (symmetric, count - 1 intervals).
// False with nothing written for a null array or count < 2; kinds 3 to 14 fill ones, log
// and give false.
bool Make_Filter_Window(float* values, uint32_t count, uint32_t kind);

bool Initialise_Filter(FilterState* state);
// Designs a filter of a type for arrays of count samples at a sample rate (Hz) with corner
// frequencies (Hz, clamped to half the sample rate). False for a sample rate near zero, a
// corner the type uses that is not above zero, or a buffer that cannot be allocated (the
// state is then undesigned).
bool Design_Filter(uint32_t count, uint32_t type, float sample_rate, uint32_t window_kind, float lower_frequency,
                   float upper_frequency, FilterState* state);
// Filters the first state->count samples of data in place.
bool Apply_Filter(float* data, FilterState* state);
bool Free_Filter(FilterState* state);

// Designs and applies one filter to count samples; a band-pass runs as a low-pass at the
// upper frequency followed by a high-pass at the lower frequency.
bool Filter_Block(float* data, uint32_t count, uint32_t type, float sample_rate, float lower_frequency,
                  float upper_frequency, FilterState* state);

// Engine speed (rpm) of a cycle from its duration in ms; a cycle without a positive
// duration keeps the previous speed, or takes the default while there is none.
float Cycle_Engine_Speed(const float* cycle_duration, uint32_t cycle, uint32_t number_of_strokes, float previous_speed,
                         float default_speed);

// Crank-angle data of one channel, cycle after cycle, with its measurement blocks.
struct CrankAngleCycles {
  float* data;  // cycles x samples_per_cycle values
  uint32_t cycles;
  uint32_t samples_per_cycle;
  uint32_t blocks;
  const uint32_t* block_samples;
  const uint32_t* block_resolution;  // theta indices between two samples of each block
  uint32_t crank_resolution;         // theta indices per revolution
  const float* cycle_duration;       // ms per cycle, or null
  uint32_t number_of_strokes;
};

// Filters every block of every cycle at the cycle's engine speed (Hann window for FIR
// types). True only when every block was filtered.
bool Filter_Crank_Angle_Cycles(const CrankAngleCycles& channel, uint32_t type, float lower_frequency,
                               float upper_frequency, float default_speed, FilterState* state);

struct FileData;

// Filters channel n of a file in place with the channel's filter settings: a TIME channel
// in one run, a CRANKANGLE channel cycle by cycle (see Filter_Crank_Angle_Cycles) at
// each cycle's speed from its duration, else default_speed (rpm). Marks the channel
// filtered when every part was filtered; false, with nothing changed, for a null file, a
// bad index, a channel without loaded data, filter type NONE or another abscissa kind.
bool Filter_Channel(FileData* file, uint32_t n, float default_speed);

// Quadratic Savitzky-Golay smoothing weights of a window of count points (the first
// count - 1 positions for an even count; a single weight 1 for count 1 or 2).
void Savitzky_Golay_Weights(uint32_t count, float* weights);
