#include "analysis/spectra.h"

#include <cmath>
#include <numbers>

#include "analysis/fft.h"
#include "util/log.h"

namespace {

constexpr const char* kNoMemory = "Memory could not be allocated\n";

// Line spacing in Hz per rpm converted to the axis unit.
float Axis_Step(double hz_per_rpm, uint32_t unit_class) {
  switch (unit_class) {
    case kFrequencyUnitKHz:
      return static_cast<float>(hz_per_rpm / 1000.0);
    case kFrequencyUnitEngineOrder:
      // An order is a frequency per revolution per second: Hz at 1 rpm times 60.
      return static_cast<float>(hz_per_rpm * 60.0);
    default:
      return static_cast<float>(hz_per_rpm);
  }
}

void Fill_Window(float* window, uint32_t count, uint32_t kind) {
  const bool shaped = count >= 2 && (kind == kWindowHann || kind == kWindowHamming);
  if (kind >= 3 && kind <= 14) logmessage(40, "Filter window type not supported\n");
  const double a0 = kind == kWindowHann ? 0.5 : 0.54;
  for (uint32_t i = 0; i < count; ++i) {
    window[i] = shaped ? static_cast<float>(a0 - (1.0 - a0) * std::cos(2.0 * std::numbers::pi * i / (count - 1)))
                       : 1.0f;
  }
}

// |X_k| / L of lines 1 .. lines from the packed layout.
void Line_Magnitudes(const float* __restrict packed, uint32_t lines, float scale, float* __restrict magnitude) {
  for (uint32_t k = 1; k <= lines; ++k) {
    const float re = packed[2 * k - 1], im = packed[2 * k];
    magnitude[k - 1] = std::sqrt(re * re + im * im) * scale;
  }
}

}  // namespace

uint32_t FFT_Line_Count(uint32_t samples) {
  if (samples < 2) return 0;
  return samples % 2 ? (samples - 1) / 2 : samples / 2 - 1;
}

uint32_t FFT_Spectrum_Lines(uint32_t samples) {
  const uint32_t L = FFT_Line_Count(samples);
  return L >= 2 ? L - 1 : 0;
}

void Initialise_FFT_Config(FFTConfig* state) {
  if (!state) return;
  *state = FFTConfig{};
  state->line_count = 1;
  state->frequency_step = 1.0f;
}

void Free_FFT_Config(FFTConfig* state) {
  if (!state) return;
  Destroy_Real_FFT(state->plan);
  delete[] state->window;
  state->plan = nullptr;
  state->input = nullptr;
  state->window = nullptr;
}

bool Configure_FFT_Samples(FFTConfig* state, uint32_t first_sample, uint32_t samples, double sample_rate_per_rpm,
                           uint32_t unit_class, uint32_t window_kind) {
  if (!state) return false;
  Free_FFT_Config(state);
  if (samples == 0) return false;
  state->first_sample = first_sample;
  state->number_of_samples = samples;
  state->line_count = FFT_Line_Count(samples);
  state->frequency_step = Axis_Step(sample_rate_per_rpm / samples, unit_class);
  state->speed_independent = unit_class == kFrequencyUnitEngineOrder;
  state->plan = Create_Real_FFT(samples);
  state->window = new (std::nothrow) float[samples];
  if (!state->plan || !state->window) {
    Free_FFT_Config(state);
    logmessage(20, kNoMemory);
    return false;
  }
  state->input = Real_FFT_Data(state->plan);
  Fill_Window(state->window, samples, window_kind);
  return true;
}

uint32_t Calculate_FFT(FFTConfig* state, const float* data, float engine_speed, bool speed_free, float* frequency,
                       float* magnitude) {
  if (!state || !state->plan || !state->window || !data) return 0;
  const uint32_t lines = FFT_Spectrum_Lines(state->number_of_samples);
  if (lines == 0) return 0;

  float* __restrict x = state->input;
  const float* __restrict samples = data + state->first_sample;
  const float* __restrict window = state->window;
  for (uint32_t i = 0; i < state->number_of_samples; ++i) x[i] = samples[i] * window[i];
  Execute_Real_FFT(state->plan);

  if (magnitude) Line_Magnitudes(x, lines, 1.0f / static_cast<float>(state->line_count), magnitude);
  if (frequency) {
    const bool per_rpm = speed_free || state->speed_independent;
    const float step = per_rpm ? state->frequency_step : engine_speed * state->frequency_step;
    for (uint32_t k = 1; k <= lines; ++k) frequency[k - 1] = static_cast<float>(k) * step;
  }
  return lines;
}
