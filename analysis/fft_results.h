#pragma once
// Magnitude spectra of a channel: a windowed span of samples (one crank-angle window of a
// cycle, or several whole cycles) transformed once per cycle, with its frequency axis.
//
// A spectrum state is set up once per channel and spectrum before the first cycle and
// reused for every cycle: the calculation allocates nothing. Each analysing thread owns
// its states; set-ups may run on several threads at once.
#include <cstdint>

#include "analysis/filters.h"  // window kinds

struct RealFFT;

// Units of a spectrum's frequency axis (the registry's unit classes of the axes).
inline constexpr uint32_t kFrequencyUnitHz = 19;
inline constexpr uint32_t kFrequencyUnitKHz = 20;
inline constexpr uint32_t kFrequencyUnitEngineOrder = 27;

struct FFTConfig {
  // The windowed samples, transformed in place into the packed layout r0, r1, i1, r2, i2, ...
  // This is the transform's own array: it belongs to `plan`.
  float* input;
  // The transform of `number_of_samples` points (made when the state is configured).
  RealFFT* plan;
  float* window;        // number_of_samples weights
  uint32_t line_count;  // L: (N - 1) / 2 for odd N, N / 2 - 1 for even N
  // Spacing of the lines in the axis unit: per rpm of engine speed for Hz and kHz axes,
  // per line for an engine-order axis.
  float frequency_step;
  uint32_t first_sample;       // window start within the data given to the calculation
  uint32_t number_of_samples;  // N
  bool speed_independent;      // engine orders do not scale with engine speed
};

// L of a window of `samples` points, and the lines of its spectrum (L - 1, none below L = 2).
uint32_t FFT_Line_Count(uint32_t samples);
uint32_t FFT_Spectrum_Lines(uint32_t samples);

// Arrays null, line count 1, step 1, first sample 0. A null state is ignored.
void Initialise_FFT_Config(FFTConfig* state);

// Set-up on plain numbers: the window starts at `first_sample` of the data the calculation
// is given and holds `samples` points taken at `sample_rate_per_rpm` (Hz at 1 rpm of engine
// speed), so line k lies at k * sample rate / N. Replaces whatever the state held; on
// failure the state is left without arrays and gives no lines.
bool Configure_FFT_Samples(FFTConfig* state, uint32_t first_sample, uint32_t samples, double sample_rate_per_rpm,
                           uint32_t unit_class, uint32_t window_kind);

// One spectrum of `data` (at least first_sample + N values): FFT_Spectrum_Lines(N)
// frequencies and magnitudes (sqrt(re^2 + im^2) / L of lines 1 .. L - 1). The frequencies
// are k * step, times the engine speed unless `speed_free` is set or the axis is in engine
// orders. Either output may be null; without magnitudes nothing is transformed. Returns the number of lines written:
// none for an unconfigured state or null data.
uint32_t Calculate_FFT(FFTConfig* state, const float* data, float engine_speed, bool speed_free, float* frequency,
                       float* magnitude);

// The frequency axis alone: FFT_Spectrum_Lines(N) values k * step as above. Returns the
// number written: none for an unconfigured state or a null output.
uint32_t FFT_Frequency_Axis(const FFTConfig* state, float engine_speed, bool speed_free, float* frequency);

// Frees the arrays and nulls them; a null state is ignored.
void Free_FFT_Config(FFTConfig* state);

// ---- Set-ups from a data file ----------------------------------------------------------------

struct FileData;
struct AnalysisSettings;

// The registry's numbers of the spectra (each followed by its frequency axis).
enum class SpectrumResult : uint32_t {
  FFT = 164,
  FFT_REFERENCE = 166,
  FFT_TORQUE_SUM = 168,
  FFT_KNOCK_PRESSURE = 170,
  FFT_TOOTH_PERIOD = 172,
};

// Sets up the spectrum of a channel. With `cycles` below 2 the window runs from the sample
// at `start_angle` to the one at `finish_angle` (degrees) of one cycle; with 2 or more it
// holds that many whole cycles (fewer when the file holds fewer). False, leaving the state
// without arrays, for a null file or state, a bad channel, a channel without crank-angle
// lookups, an empty window or one longer than a cycle.
bool Configure_FFT(FileData* file, uint32_t channel, uint32_t unit_class, float start_angle, float finish_angle,
                   uint32_t window_kind, uint32_t cycles, FFTConfig* state);

// The set-up of one of the spectra above on a channel, with the window, unit and cycles
// that result uses and a Hamming window. False for another result type.
bool Configure_Spectrum(FileData* file, uint32_t channel, const AnalysisSettings* settings, uint32_t result_type,
                        FFTConfig* state);
