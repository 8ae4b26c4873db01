/*
 * Scores knock for one cycle from the raw samples held in the file, and grades recent cycles
 * against limits that depend on speed. Calculate_Knock comes first in the chain: it subtracts the
 * smoothed pressure from the raw signal, and its onset angle and signed trace have the form that
 * the knock factor and signal energy take as input. The third-derivative and boss measures read
 * the raw samples directly and need no earlier result. The histogram works on a ring of peak
 * values and uses the file just for the stroke count. No state is kept between calls, and a failed
 * entry check returns with the outputs untouched.
 */
#include "analysis/knock_results.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"

namespace {

// Lower bound of the divisor in Calculate_Knock_Factor, so an empty reference window, whose sum is
// 0, does not divide by zero.
constexpr float kSmallestReference = 1.1920929e-7f;
constexpr float kSignalEnergyWindow = 7.0f;         // deg after the onset
constexpr float kSignalEnergyScale = 0.023809524f;  // 1/42: deg at n rpm to s, over 7 deg
constexpr uint32_t kDerivativeReach = 4;            // samples either side of a derivative
constexpr uint32_t kFirstDerivativeSample = 16;     // the cascade reaches 16 samples back

const float* raw_cycle(const FileData* file, uint32_t cycle, uint32_t channel) {
  const ChannelData& c = file->channels[channel];
  return c.data + size_t{cycle} * c.samples_per_cycle;
}

// First derivative per degree at k: the 9-point quartic Savitzky-Golay weights
// (86, -142, -193, -126, 0, 126, 193, 142, -86) / 1188. Applied three times it gives the
// third derivative, exact for polynomials up to the fourth degree.
float derivative(const float* y, uint32_t k, float step) {
  // The differences run from earlier to later sample, so the negative weights give a rising signal
  // a positive slope: for a ramp of 1 per sample the sum is -688 + 852 + 772 + 252 = 1188, which
  // the divisor turns into 1/step. One step serves all nine samples, so they must be evenly
  // spaced.
  const float sum = 86.0f * (y[k - 4] - y[k + 4]) - 142.0f * (y[k - 3] - y[k + 3]) - 193.0f * (y[k - 2] - y[k + 2]) -
                    126.0f * (y[k - 1] - y[k + 1]);
  return sum / (1188.0f * step);
}

// Smooths the second derivative before the last derivative: weights 2 3 4 5 5 5 4 3 2 / 33.
float smoothed(const float* y, uint32_t k) {
  // The weights add up to 33, so a constant passes through unchanged.
  return (5.0f * (y[k - 1] + y[k] + y[k + 1]) + 4.0f * (y[k - 2] + y[k + 2]) + 3.0f * (y[k - 3] + y[k + 3]) +
          2.0f * (y[k - 4] + y[k + 4])) /
         33.0f;
}

// Sums over from up to but not including to, so adjoining windows share no sample and an empty or
// reversed range gives 0.
float rectified_integral(const float* x, const float* step, uint32_t from, uint32_t to) {
  float sum = 0.0f;
  for (uint32_t i = from; i < to; ++i) sum += std::fabs(x[i]) * step[i];
  return sum;
}

// Knock histogram pressures (bar) below which a cycle always passes and above which none
// may lie, rising with engine speed.
void speed_pressures(float speed, float* lower, float* upper) {
  // The straight lines meet at the break points (5 and 15 bar at 4000 rpm, 8 and 20 at 8000), so
  // the limits do not jump with speed. At 2500 rpm they are 3.5 and 10.5 bar.
  if (speed < 1000.0f) {
    *lower = 2.0f;
    *upper = 6.0f;
  } else if (speed < 4000.0f) {
    *lower = 2.0f + (speed - 1000.0f) * 3.0f / 3000.0f;
    *upper = 6.0f + (speed - 1000.0f) * 9.0f / 3000.0f;
  } else if (speed < 8000.0f) {
    *lower = 5.0f + (speed - 4000.0f) * 3.0f / 4000.0f;
    *upper = 15.0f + (speed - 4000.0f) * 5.0f / 4000.0f;
  } else {
    *lower = 8.0f;
    *upper = 20.0f;
  }
}

// Below the lower pressure the limit is 100 percent, up to the upper one it is band_percent, and
// beyond that 0. At 1000 rpm with factor 1, 2 and 6 bar become bins 40 and 120, so bins 0 to 39
// hold 100, 40 to 119 the band and the rest 0.
void limit_curve(float lower_pressure, float upper_pressure, float pressure_factor, float band_percent, float* curve) {
  const int full = static_cast<int>(lower_pressure * pressure_factor * kKnockHistogramBinsPerBar);
  const int band = static_cast<int>(upper_pressure * pressure_factor * kKnockHistogramBinsPerBar);
  for (int k = 0; k < static_cast<int>(kKnockHistogramBins); ++k)
    curve[k] = k < full ? 100.0f : k < band ? band_percent : 0.0f;
}

}  // namespace

void Calculate_Knock(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                     const float* pressure, float start_angle, float finish_angle, int32_t integral_type,
                     float onset_threshold, float* peak, float* peak_ca, float* integral, float* onset_ca,
                     float* trace) {
  if (peak == nullptr || peak_ca == nullptr || integral == nullptr || onset_ca == nullptr || pressure == nullptr ||
      !Is_Calculation_Cycle(file, channel, cycle))
    return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  const uint32_t s = Theta_To_Channel_Sample(file, start_angle, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, finish_angle, channel);
  float rectified = 0.0f, squared = 0.0f, best = 0.0f;
  uint32_t best_index = 0;
  // Signed, with -1 for no onset yet, because sample 0 is a valid index.
  int64_t onset = -1;
  if (trace != nullptr) std::fill(trace, trace + n, 0.0f);
  // The finish sample is included here, unlike in the knock factor and signal energy sums.
  for (uint32_t k = s; k <= e; ++k) {
    const float signed_oscillation = x[k] - pressure[k];
    const float o = std::fabs(signed_oscillation);
    rectified += o * angle_step[k];
    squared += o * o * angle_step[k];
    // The strict comparison keeps the first of equal peaks. If no sample differs from the smoothed
    // pressure, the peak is 0 and its angle is that of sample 0, not of the window start.
    if (o > best) {
      best = o;
      best_index = k;
    }
    if (onset < 0 && o > onset_threshold) onset = k;
    if (trace != nullptr) trace[k] = signed_oscillation;
  }
  *peak = best;
  *peak_ca = Get_Channel_Theta(file, best_index, channel);
  *integral = integral_type == KNOCK_RECTIFIED_INTEGRAL ? rectified
              : integral_type == KNOCK_SQUARED_INTEGRAL ? squared
                                                        : 0.0f;
  *onset_ca = onset < 0 ? 0.0f : Get_Channel_Theta(file, static_cast<uint32_t>(onset), channel);
}

void Calculate_Knock_Factor(const FileData* file, uint32_t channel, float engine_speed, float max_pressure_ca,
                            const float* knocking_pressure, const KnockFactorSettings& k, float* result) {
  if (result == nullptr || knocking_pressure == nullptr || !Is_Calculation_Channel(file, channel)) return;
  float shift;
  if (engine_speed < k.lower_speed) {
    shift = k.lower_shift;
  } else if (engine_speed > k.upper_speed) {
    shift = k.upper_shift;
  } else {
    // Linear between the two speeds: with the default settings 3500 rpm gives 0 + 2500/5000 * 10 =
    // 5 deg, so a pressure maximum at 10 deg compares 5 to 35 deg with -25 to 5 deg.
    shift = k.lower_shift +
            (engine_speed - k.lower_speed) / (k.upper_speed - k.lower_speed) * (k.upper_shift - k.lower_shift);
  }
  const uint32_t r = Theta_To_Channel_Sample(file, max_pressure_ca - k.window_before - shift, channel);
  const uint32_t t = Theta_To_Channel_Sample(file, max_pressure_ca - shift, channel);
  const uint32_t u = Theta_To_Channel_Sample(file, max_pressure_ca + k.window_after - shift, channel);
  float reference = 0.0f, knock = 0.0f;
  // Values below the floor, negative swings included, count as the floor. Two quiet windows with
  // equal sample counts therefore give a factor of 1 rather than a ratio of noise. Sample t
  // belongs to the second sum alone.
  for (uint32_t i = r; i < t; ++i) reference += std::max(k.floor, knocking_pressure[i]);
  for (uint32_t i = t; i < u; ++i) knock += std::max(k.floor, knocking_pressure[i]);
  *result = knock / std::max(kSmallestReference, reference);
}

void Calculate_Knock_Signal_Energy(const FileData* file, uint32_t channel, const float* angle_step, float engine_speed,
                                   float knock_onset_ca, const float* knocking_pressure, float* result) {
  if (result == nullptr || knocking_pressure == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t s = Theta_To_Channel_Sample(file, knock_onset_ca, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, knock_onset_ca + kSignalEnergyWindow, channel);
  float energy = 0.0f;
  // A steady 2 bar over the 7 deg sums to 28 bar2 deg, which at 1000 rpm becomes 28 / 42000 =
  // 0.00067.
  for (uint32_t k = s; k < e; ++k) energy += knocking_pressure[k] * knocking_pressure[k] * angle_step[k];
  *result = engine_speed > 0.0f ? energy * kSignalEnergyScale / engine_speed : 0.0f;
}

void Calculate_Knock_C_And_D(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                             float start_angle, float finish_angle, float* d1, float* d2, float* sm, float* result,
                             float* result_ca) {
  if (result == nullptr || result_ca == nullptr || d1 == nullptr || d2 == nullptr || sm == nullptr ||
      !Is_Calculation_Cycle(file, channel, cycle))
    return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  *result = 0.0f;
  *result_ca = Get_Channel_Theta(file, 0, channel);
  // Must precede the limits below, where the unsigned n - 17 would wrap for a shorter cycle. The
  // zero result and the angle of sample 0 are already set for this and the next return.
  if (n <= kFirstDerivativeSample) return;
  const uint32_t s = std::max(kFirstDerivativeSample, Theta_To_Channel_Sample(file, start_angle, channel));
  const uint32_t e = std::min(n - kFirstDerivativeSample - 1, Theta_To_Channel_Sample(file, finish_angle, channel));
  if (s > e) return;
  const float* x = raw_cycle(file, cycle, channel);
  constexpr uint32_t r = kDerivativeReach;
  // Each pass reads four samples beyond what it writes, so the ranges shrink by four a side. With
  // s = 100, d1 starts at 88 (reading x from 84), d2 at 92, sm at 96 and the last derivative at
  // 100. The buffers are indexed by cycle sample, and entries outside these ranges are not
  // written.
  for (uint32_t k = s - 3 * r; k <= e + 3 * r; ++k) d1[k] = derivative(x, k, angle_step[k]);
  for (uint32_t k = s - 2 * r; k <= e + 2 * r; ++k) d2[k] = derivative(d1, k, angle_step[k]);
  for (uint32_t k = s - r; k <= e + r; ++k) sm[k] = smoothed(d2, k);
  float best = 0.0f;
  uint32_t best_index = 0;
  for (uint32_t k = s; k <= e; ++k) {
    const float d3 = derivative(sm, k, angle_step[k]);
    // Starting from 0, just positive third derivatives can win; without one the result stays 0.
    if (d3 > best) {
      best = d3;
      best_index = k;
    }
  }
  *result = best;
  *result_ca = Get_Channel_Theta(file, best_index, channel);
}

void Calculate_Knock_Boss_Factor(const FileData* file, uint32_t cycle, uint32_t channel, const float* angle_step,
                                 float reference_start, float reference_finish, float knock_start, float knock_finish,
                                 float* integral, float* factor) {
  if (integral == nullptr || factor == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const float* x = raw_cycle(file, cycle, channel);
  const auto sample = [&](float angle) { return Theta_To_Channel_Sample(file, angle, channel); };
  const float reference = rectified_integral(x, angle_step, sample(reference_start), sample(reference_finish));
  // Scales the reference to the knock window's width: with 20 deg of reference integrating to 10
  // and 40 deg of knock to 30, the normaliser is 20 and the factor 1.5.
  const float normaliser = reference_start < reference_finish
                               ? (knock_finish - knock_start) / (reference_finish - reference_start) * reference
                               : 0.0f;
  *integral = rectified_integral(x, angle_step, sample(knock_start), sample(knock_finish));
  *factor = normaliser > 0.0f ? *integral / normaliser : 1.0f;
}

void calculate_knock_histogram(const FileData* file, uint32_t /*channel*/, uint32_t first_cycle, uint32_t current_cycle,
                               uint32_t ring_length, float engine_speed, const KnockHistogramSettings& k,
                               const float* peaks, float* index, float* histogram, float* warning, float* alarm,
                               float* shutdown) {
  if (file == nullptr || peaks == nullptr || index == nullptr || histogram == nullptr || warning == nullptr ||
      alarm == nullptr || shutdown == nullptr || ring_length == 0 || current_cycle >= ring_length)
    return;
  const float strokes = static_cast<float>(file->engine.number_of_strokes);
  // Cycles run in time_cycle seconds: at 1500 rpm, four strokes and 10 s, 25 / 4 * 2 * 10 = 125.
  const double window = static_cast<double>(engine_speed) / 60.0 / strokes * 2.0 * k.time_cycle;
  // The cap keeps the conversion within the range of uint32_t; a zero, negative or NaN window
  // gives 0 and leaves min_cycles to decide.
  uint32_t h = window > 0.0 ? static_cast<uint32_t>(std::min(window, 1e9)) : 0;
  h = std::max(h, k.min_cycles);
  // The window is the current cycle plus h before it. Early in a run fewer cycles exist but the
  // divisor stays, so the percentages stay below 100 until the window fills.
  const float weight = 100.0f / static_cast<float>(h + 1);

  int64_t current = current_cycle, start;
  if (current_cycle < first_cycle) {
    // Unrolls the ring so the loop can count upwards: with 100 slots, current slot 20 and h = 30,
    // it runs from 90 to 120 and reads slots 90 to 99, then 0 to 20.
    current += ring_length;  // the ring has wrapped
    start = current - h;
  } else {
    start = std::max<int64_t>(first_cycle, current - h);
  }
  start = std::max<int64_t>(start, current - ring_length + 1);  // each slot once
  std::fill(histogram, histogram + kKnockHistogramBins, 0.0f);
  for (int64_t c = start; c <= current; ++c) {
    const float value = peaks[c >= ring_length ? c - ring_length : c];
    // Skipped before the conversion to a bin, which is undefined for NaN; the cycle still counts
    // in the weight.
    if (std::isnan(value)) continue;
    const float bins = std::clamp(value * kKnockHistogramBinsPerBar, 0.0f, kKnockHistogramBins - 1.0f);
    const uint32_t b = static_cast<uint32_t>(bins);
    // Filling every bin up to the peak makes the histogram cumulative: 1 bar adds to bins 0 to 20.
    // Peaks beyond the range fill all bins.
    for (uint32_t i = 0; i <= b; ++i) histogram[i] += weight;
  }

  float lower = 0.0f, upper = 0.0f;
  speed_pressures(engine_speed, &lower, &upper);
  limit_curve(lower, upper, 1.0f, k.lower_threshold, warning);
  limit_curve(lower, upper, k.alarm_pressure_factor, k.alarm_hist_factor * k.lower_threshold, alarm);
  limit_curve(lower, upper, k.shutdown_pressure_factor, k.shutdown_hist_factor * k.lower_threshold, shutdown);
  int level = 0;
  for (uint32_t i = 0; i < kKnockHistogramBins; ++i) {
    // The margin keeps rounding in the summed weights from pushing a full 100 percent over a limit
    // of 100.
    const float v = histogram[i] - 0.001f;
    // The three curves are tested independently and the highest level wins, so the result does not
    // rely on the limits being nested.
    if (v > warning[i]) level = std::max(level, 1);
    if (v > alarm[i]) level = std::max(level, 2);
    if (v > shutdown[i]) level = std::max(level, 3);
  }
  *index = static_cast<float>(level);
}
