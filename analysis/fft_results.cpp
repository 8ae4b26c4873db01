/*
 * Turns a span of one channel's samples into a magnitude spectrum and its frequency axis. Set-up
 * finds the span and its sample rate at 1 rpm, and Configure_FFT_Samples builds the transform, the
 * window and the line spacing from them. For every cycle, Calculate_FFT then windows the samples
 * into the transform's own array, transforms them in place and scales the lines. Because the
 * spacing is kept per rpm, one set-up serves cycles of different speeds. Set-ups free what the
 * state holds first, so a state must be initialised before its first set-up.
 */
#include "analysis/fft_results.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/fft.h"
#include "analysis/filedata.h"
#include "analysis/filters.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace {

// Ten four-stroke cycles last 10 x 120 = 1200 seconds at 1 rpm, so the lines lie 1/1200 Hz per rpm
// apart, or 1 Hz at 1200 rpm. More cycles give finer lines.
constexpr uint32_t kToothPeriodCycles = 10;

// Line spacing in Hz per rpm converted to the axis unit.
float Axis_Step(double hz_per_rpm, uint32_t unit_class) {
  switch (unit_class) {
    case kFrequencyUnitKHz: return static_cast<float>(hz_per_rpm / 1000.0);
    case kFrequencyUnitEngineOrder:
      // An order is a frequency per revolution per second: Hz at 1 rpm times 60.
      return static_cast<float>(hz_per_rpm * 60.0);
    default: return static_cast<float>(hz_per_rpm);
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

// Counts the lines strictly between zero and the Nyquist frequency: 7 and 8 samples both give 3,
// because an even length leaves out its Nyquist term.
uint32_t FFT_Line_Count(uint32_t samples) {
  if (samples < 2) return 0;
  return samples % 2 ? (samples - 1) / 2 : samples / 2 - 1;
}

// One less than L, so 8 samples give L = 3 but 2 lines. Output arrays are sized by this count,
// while magnitudes are divided by L.
uint32_t FFT_Spectrum_Lines(uint32_t samples) {
  const uint32_t L = FFT_Line_Count(samples);
  return L >= 2 ? L - 1 : 0;
}

// Overwrites the pointers without freeing them, so a configured state must go through
// Free_FFT_Config first.
void Initialise_FFT_Config(FFTConfig* state) {
  if (!state) return;
  *state = FFTConfig{};
  state->line_count = 1;
  state->frequency_step = 1.0f;
}

// `input` is only nulled, since destroying the plan frees it. The sample counts keep their old
// values, which is why readers test `plan` before using them.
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
  // With 720 samples in a four-stroke cycle the rate is 720 / 120 = 6 Hz at 1 rpm, so the lines
  // are 6 / 720 = 1/120 Hz per rpm apart, which is half an engine order.
  state->frequency_step = Axis_Step(sample_rate_per_rpm / samples, unit_class);
  state->speed_independent = unit_class == kFrequencyUnitEngineOrder;
  state->plan = Create_Real_FFT(samples);
  state->window = new (std::nothrow) float[samples];
  if (!state->plan || !state->window) {
    Free_FFT_Config(state);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  state->input = Real_FFT_Data(state->plan);
  // The window function leaves windows of one sample alone; they have no lines anyway.
  std::fill_n(state->window, samples, 1.0f);
  Make_Filter_Window(state->window, samples, window_kind);
  return true;
}

uint32_t FFT_Frequency_Axis(const FFTConfig* state, float engine_speed, bool speed_free, float* frequency) {
  if (!state || !state->plan || !frequency) return 0;
  const uint32_t lines = FFT_Spectrum_Lines(state->number_of_samples);
  const bool per_rpm = speed_free || state->speed_independent;
  const float step = per_rpm ? state->frequency_step : engine_speed * state->frequency_step;
  for (uint32_t k = 1; k <= lines; ++k) frequency[k - 1] = static_cast<float>(k) * step;
  return lines;
}

uint32_t Calculate_FFT(FFTConfig* state, const float* data, float engine_speed, bool speed_free, float* frequency,
                       float* magnitude) {
  if (!state || !state->plan || !state->window || !data) return 0;
  const uint32_t lines = FFT_Spectrum_Lines(state->number_of_samples);
  if (lines == 0) return 0;

  if (magnitude) {
    // The transform overwrites this array with the spectrum, so the windowed samples are written
    // afresh for every cycle; `data` itself stays unchanged.
    float* __restrict x = state->input;
    const float* __restrict samples = data + state->first_sample;
    const float* __restrict window = state->window;
    for (uint32_t i = 0; i < state->number_of_samples; ++i) x[i] = samples[i] * window[i];
    Execute_Real_FFT(state->plan);
    Line_Magnitudes(x, lines, 1.0f / static_cast<float>(state->line_count), magnitude);
  }
  FFT_Frequency_Axis(state, engine_speed, speed_free, frequency);
  return lines;
}

namespace {

bool Has_Crank_Lookups(const Abscissa& abscissa) {
  const uint32_t blocks = abscissa.number_of_blocks;
  return blocks >= 1 && blocks <= kMaxMeasurementBlocks && abscissa.start && abscissa.resolution && abscissa.samples &&
         abscissa.theta_sample && abscissa.sample_theta && Abscissa_Theta_End(&abscissa) > 0;
}

// Samples per second at 1 rpm (6 degrees a second) over a crank-angle window, from the
// angles of its samples; a single sample takes the first block's spacing.
double Crank_Sample_Rate_Per_Rpm(const FileData& file, const Abscissa& abscissa, uint32_t first, uint32_t samples) {
  // The mean spacing over the window, which also covers blocks of different resolution. Samples
  // 0.5 degrees apart give 6 / 0.5 = 12 samples a second at 1 rpm. Angles that do not increase
  // give a rate of 0.
  const double degrees_per_sample =
      samples >= 2 ? (double{abscissa.sample_theta[first + samples - 1]} - abscissa.sample_theta[first]) / (samples - 1)
                   : abscissa.resolution[0] / double{file.samples_per_degree};
  return degrees_per_sample > 0 ? 6.0 / degrees_per_sample : 0.0;
}

}  // namespace

bool Configure_FFT(FileData* file, uint32_t channel, uint32_t unit_class, float start_angle, float finish_angle,
                   uint32_t window_kind, uint32_t cycles, FFTConfig* state) {
  if (!state) return false;
  Free_FFT_Config(state);
  if (!file || !file->channels || channel >= file->number_of_channels) return false;
  const ChannelData& data = file->channels[channel];
  const uint32_t strokes = file->engine.number_of_strokes;
  if (strokes == 0 || data.samples_per_cycle == 0) return false;

  // Counts of 0 and 1 both fall through to the crank-angle window; from 2 up, the two angles are
  // ignored.
  if (cycles >= 2) {
    const uint32_t held = std::min(cycles, file->number_of_cycles);
    const uint64_t samples = uint64_t{data.samples_per_cycle} * held;
    if (held == 0 || samples > UINT32_MAX) return false;
    // `held` cycles last held x strokes x 30 seconds at 1 rpm.
    const double rate = static_cast<double>(samples) / (30.0 * strokes * held);
    return Configure_FFT_Samples(state, 0, static_cast<uint32_t>(samples), rate, unit_class, window_kind);
  }

  const Abscissa& abscissa = data.abscissa;
  if (!Has_Crank_Lookups(abscissa)) return false;
  const uint32_t first = Theta_To_Channel_Sample(file, start_angle, channel);
  const uint32_t last = Theta_To_Channel_Sample(file, finish_angle, channel);
  // Both ends belong to the window, so equal indices give one sample. Testing the order first
  // keeps the unsigned difference from wrapping round.
  if (last < first || last - first >= data.samples_per_cycle) return false;
  const uint32_t samples = last - first + 1;
  return Configure_FFT_Samples(state, first, samples, Crank_Sample_Rate_Per_Rpm(*file, abscissa, first, samples),
                               unit_class, window_kind);
}

bool Configure_Spectrum(FileData* file, uint32_t channel, const AnalysisSettings* settings, uint32_t result_type,
                        FFTConfig* state) {
  if (!file || !settings) {
    Free_FFT_Config(state);
    return false;
  }
  // Four strokes give 360, so a whole-cycle window runs from -360 to 360 degrees.
  const float half_cycle = 90.0f * static_cast<float>(file->engine.number_of_strokes);
  // A number outside the enumeration matches no case and reaches the release at the end, so an
  // earlier set-up does not survive a failed call.
  switch (static_cast<SpectrumResult>(result_type)) {
    case SpectrumResult::FFT:
      return Configure_FFT(file, channel, kFrequencyUnitKHz, settings->fft_start_window, settings->fft_finish_window,
                           kWindowHamming, 1, state);
    case SpectrumResult::FFT_REFERENCE:
      return Configure_FFT(file, channel, kFrequencyUnitKHz, settings->fft_reference_start,
                           settings->fft_reference_finish, kWindowHamming, 1, state);
    case SpectrumResult::FFT_KNOCK_PRESSURE:
      return Configure_FFT(file, channel, kFrequencyUnitKHz, settings->pkp_start_angle, settings->pkp_finish_angle,
                           kWindowHamming, 1, state);
    case SpectrumResult::FFT_TORQUE_SUM:
      return Configure_FFT(file, channel, kFrequencyUnitEngineOrder, -half_cycle, half_cycle, kWindowHamming, 1, state);
    case SpectrumResult::FFT_TOOTH_PERIOD:
      return Configure_FFT(file, channel, kFrequencyUnitHz, -half_cycle, half_cycle, kWindowHamming, kToothPeriodCycles,
                           state);
  }
  Free_FFT_Config(state);
  return false;
}
