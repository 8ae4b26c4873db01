#include "analysis/pressure_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"

namespace {

constexpr float kOverlapHalfWindow = 45.0f;
constexpr float kNoRiseRate = -10000.0f;
constexpr float kNoSecondDerivative = -3.4028235e38f;
constexpr uint32_t kIndexSpan = 4;  // samples either side of a polytropic index
constexpr float kUndefinedIndex = 500.0f;
constexpr float kFixedMotoredIndex = 1.3f;
constexpr float kRatioWindowStart = -180.0f;
constexpr float kRatioWindowFinish = 270.0f;
constexpr float kRatioNormaliserAngle = 90.0f;
constexpr float kRatioEarlyAngle = 10.0f;
constexpr float kRatioLateAngle = 55.0f;
constexpr float kDifferenceThreshold = 10.0f;  // bar
constexpr float kFractionThreshold = 0.5f;
constexpr float kChargeTemperatureRise = 100.0f;  // K above t_ivc
constexpr float kAirDensity = 1.2754f;            // kg/m3 at standard conditions

const float* raw_cycle(const FileData* file, uint32_t cycle, uint32_t channel) {
  const ChannelData& c = file->channels[channel];
  return c.data + size_t{cycle} * c.samples_per_cycle;
}

// Crank-angle step from a sample to the next; the last sample repeats the one before.
float sample_angle_step(const Abscissa& a, uint32_t n, uint32_t k) {
  if (n < 2) return 0.0f;
  if (k + 1 >= n) k = n - 2;
  return a.sample_theta[k + 1] - a.sample_theta[k];
}

uint32_t first_sample_equal(const float* x, uint32_t n, float value) {
  const float* found = std::find(x, x + n, value);
  return found == x + n ? 0 : static_cast<uint32_t>(found - x);
}

// One smoothed sample: the kernel over theta indices around g, clamped to the channel.
float smoothed_sample(const Abscissa& a, uint32_t n, const float* x, int64_t g, uint32_t half_width, uint32_t step,
                      uint32_t count, const float* kernel, int64_t first, int64_t last) {
  float sum = 0.0f;
  int64_t k = g - half_width;
  for (uint32_t j = 0; j < count; ++j, k += step) {
    const int64_t at = std::clamp(k, first, last);
    sum += kernel[j] * Interpolate_Cycle(a, n, x, static_cast<uint32_t>(at));
  }
  return sum;
}

// Where a block's samples i - k and i + k lie exactly `reach` theta indices from sample i
// (k = reach / spacing): the samples [from, to) of the block, empty when the spacing does
// not divide the reach or the block is too short.
struct BlockInterior {
  uint32_t from;
  uint32_t to;
  uint32_t k;
};
BlockInterior block_interior(uint32_t block_first, uint32_t samples, uint32_t spacing, uint32_t reach) {
  const uint32_t block_end = block_first + samples;
  if (spacing == 0 || reach % spacing != 0 || samples <= 2 * (reach / spacing)) return {block_end, block_end, 0};
  const uint32_t k = reach / spacing;
  return {block_first + k, block_end - k, k};
}

// Calls body(i, k) for the samples [from, to): k > 0 where the samples i - k and i + k of
// its block lie exactly `reach` theta indices away (there the interpolation weights are 1
// and 0, so reading the samples gives the interpolated value bit for bit), k = 0 where
// the value must be interpolated.
template <typename Body>
void for_each_sample(const Abscissa& a, uint32_t from, uint32_t to, uint32_t reach, Body body) {
  uint32_t block_first = 0;
  for (uint32_t b = 0; b < a.number_of_blocks && block_first < to; ++b) {
    const uint32_t block_end = block_first + a.samples[b];
    const uint32_t lo = std::max(from, block_first), hi = std::min(to, block_end);
    const BlockInterior inner =
        reach == 0 ? BlockInterior{hi, hi, 0} : block_interior(block_first, a.samples[b], a.resolution[b], reach);
    const uint32_t inner_from = std::clamp(inner.from, lo, hi), inner_to = std::clamp(inner.to, inner_from, hi);
    for (uint32_t i = lo; i < inner_from; ++i) body(i, 0u);
    for (uint32_t i = inner_from; i < inner_to; ++i) body(i, inner.k);
    for (uint32_t i = std::max(inner_to, lo); i < hi; ++i) body(i, 0u);
    block_first = block_end;
  }
}

using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float* p) {
  Float4 v;
  memcpy(&v, p, sizeof v);
  return v;
}

// Samples [from, to) of one block whose kernel points all fall on the block's own samples:
// a strided sum over the samples, eight samples at a time, each added in the kernel's order
// and hence rounded as the interpolating sum would be.
void smoothed_block_interior(const float* x, uint32_t from, uint32_t to, uint32_t reach, uint32_t stride,
                             uint32_t count, const float* kernel, float* trace) {
  uint32_t i = from;
  for (; i + 8 <= to; i += 8) {
    Float4 low = {0.0f, 0.0f, 0.0f, 0.0f}, high = low;
    const float* source = x + (i - reach);
    for (uint32_t j = 0; j < count; ++j, source += stride) {
      low += kernel[j] * load4(source);
      high += kernel[j] * load4(source + 4);
    }
    memcpy(trace + i, &low, sizeof low);
    memcpy(trace + i + 4, &high, sizeof high);
  }
  for (; i < to; ++i) {
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j) sum += kernel[j] * x[i - reach + size_t{j} * stride];
    trace[i] = sum;
  }
}

// The first sample from f to g (across the cycle boundary when f >= g) that `better`
// prefers to every earlier one.
template <typename Better>
void search_valve_overlap(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                          float reference_angle, float* value, float* angle, Better better) {
  if (!Is_Calculation_Cycle(file, channel, cycle) || previous_cycle >= file->number_of_cycles) return;
  const float half_cycle = 90.0f * static_cast<float>(file->engine.number_of_strokes);
  float a = reference_angle - kOverlapHalfWindow;
  if (a < -half_cycle) a += 2.0f * half_cycle;
  float b = reference_angle + kOverlapHalfWindow;
  if (b > half_cycle) b -= 2.0f * half_cycle;
  const uint32_t f = Theta_To_Channel_Sample(file, a, channel);
  const uint32_t g = Theta_To_Channel_Sample(file, b, channel);
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* current = raw_cycle(file, cycle, channel);
  const float* previous = raw_cycle(file, previous_cycle, channel);

  const float* first_part = f < g && a >= 0.0f ? current : previous;
  float best = first_part[f];
  uint32_t best_sample = f;
  const auto scan = [&](const float* x, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i <= to; ++i) {
      if (better(x[i], best)) {
        best = x[i];
        best_sample = i;
      }
    }
  };
  if (f < g) {
    scan(first_part, f + 1, g);
  } else {
    scan(previous, f + 1, n - 1);
    scan(current, 0, g);
  }
  if (value != nullptr) *value = best;
  if (angle != nullptr) *angle = Get_Channel_Theta(file, best_sample, channel);
}

}  // namespace

void Calculate_Moving_Pressure_Average(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t half_width,
                                       uint32_t step, float divisor, const float* kernel, float* trace) {
  if (trace == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const ChannelData& c = file->channels[channel];
  const Abscissa& a = c.abscissa;
  const uint32_t n = c.samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  const uint32_t count = Pressure_Smoothing_Count(half_width, step);
  if (count == 0 || kernel == nullptr) {
    std::copy_n(x, n, trace);
    return;
  }
  const int64_t first = Get_Channel_First_Index(file, channel);
  const int64_t last = int64_t{Get_Channel_Theta_End(file, channel)} - 1;
  const auto edge = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
      trace[i] = smoothed_sample(a, n, x, a.sample_theta_index[i], half_width, step, count, kernel, first, last);
    }
  };

  uint32_t block_first = 0;
  for (uint32_t b = 0; b < a.number_of_blocks; ++b) {
    const uint32_t block_end = block_first + a.samples[b];
    const uint32_t spacing = a.resolution[b];
    BlockInterior inner{block_end, block_end, 0};
    if (spacing != 0 && step % spacing == 0) inner = block_interior(block_first, a.samples[b], spacing, half_width);
    smoothed_block_interior(x, inner.from, inner.to, inner.k, step / std::max(spacing, 1u), count, kernel, trace);
    edge(block_first, inner.from);
    edge(inner.to, block_end);
    block_first = block_end;
  }
  const float scale = divisor != 0.0f ? divisor : 1.0f;
  for (uint32_t i = 0; i < n; ++i) trace[i] /= scale;
}

void calculate_average_exhaust_pressure(const FileData* file, uint32_t cycle, uint32_t channel, float start_angle,
                                        float finish_angle, float* result) {
  if (result == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const uint32_t from = Theta_To_Channel_Sample(file, start_angle, channel);
  const uint32_t to = Theta_To_Channel_Sample(file, finish_angle, channel);
  if (to < from) {
    *result = 0.0f;
    return;
  }
  const float* x = raw_cycle(file, cycle, channel);
  double sum = 0.0;
  for (uint32_t i = from; i <= to; ++i) sum += x[i];
  *result = static_cast<float>(sum / (to - from + 1) * 100.0);  // bar -> kPa
}

void Calculate_Min_Max_Mean(const FileData* file, uint32_t cycle, uint32_t channel, float* minimum, float* maximum,
                            float* mean) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  Min_Max(x, n, minimum, maximum);
  if (mean != nullptr) {
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) sum += x[i];
    *mean = static_cast<float>(sum / n);
  }
}

void Calculate_Min_Max_Pressure(const FileData* file, uint32_t cycle, uint32_t channel, float rise_start_angle,
                                float rise_finish_angle, float rise_range, float* min_pressure, float* min_pressure_ca,
                                float* max_pressure, float* max_pressure_ca, float* max_rise_rate,
                                float* max_rise_rate_ca, float* rise_rate_trace) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);

  // A sample above the maximum so far is never below the minimum, so the first samples
  // holding the extreme values are the winners of the sample-by-sample search.
  float lowest = 0.0f, highest = 0.0f;
  Min_Max(x, n, &lowest, &highest);
  const uint32_t low = first_sample_equal(x, n, lowest), high = first_sample_equal(x, n, highest);
  if (min_pressure != nullptr) *min_pressure = x[low];
  if (min_pressure_ca != nullptr) *min_pressure_ca = Get_Channel_Theta(file, low, channel);
  if (max_pressure != nullptr) *max_pressure = x[high];
  if (max_pressure_ca != nullptr) *max_pressure_ca = Get_Channel_Theta(file, high, channel);

  const uint32_t start = Theta_To_Channel_Sample(file, rise_start_angle, channel);
  const uint32_t end = Theta_To_Channel_Sample(file, rise_finish_angle, channel);
  const uint32_t r = Degrees_To_Samples(file, rise_range);
  const uint32_t* theta_index = c.abscissa.sample_theta_index;
  // Outside the theta range the difference collapses to a rate of 0.
  uint32_t u = r;
  if (theta_index[start] < r || uint64_t{theta_index[end]} + r >= Get_Channel_Theta_End(file, channel)) u = 0;
  const bool usable = u != 0 && rise_range > 0.0f;

  float best = kNoRiseRate;
  uint32_t best_sample = 0;
  const float divisor = 2.0f * rise_range;
  for_each_sample(c.abscissa, start, end, usable ? u : 0, [&](uint32_t j, uint32_t k) {
    float rate = 0.0f;
    if (k != 0) {
      rate = (x[j + k] - x[j - k]) / divisor;
    } else if (usable) {
      const uint32_t g = theta_index[j];
      rate =
          (Get_Channel_Value(file, cycle, g + u, channel) - Get_Channel_Value(file, cycle, g - u, channel)) / divisor;
    }
    if (rise_rate_trace != nullptr) rise_rate_trace[j] = rate;
    if (rate > best) {
      best = rate;
      best_sample = j;
    }
  });
  if (rise_rate_trace != nullptr) {
    if (start < end) {
      std::fill(rise_rate_trace, rise_rate_trace + start, rise_rate_trace[start]);
      std::fill(rise_rate_trace + end, rise_rate_trace + n, rise_rate_trace[end - 1]);
    } else {
      std::fill_n(rise_rate_trace, n, 0.0f);
    }
  }
  if (max_rise_rate != nullptr) *max_rise_rate = best;
  if (max_rise_rate_ca != nullptr) *max_rise_rate_ca = Get_Channel_Theta(file, best_sample, channel);
}

void Calculate_Max_D2P(const FileData* file, uint32_t cycle, uint32_t channel, float window, float* maximum,
                       float* maximum_ca, float* trace) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  const uint32_t a = Degrees_To_Samples(file, window);
  const uint64_t low = uint64_t{a} + Get_Channel_First_Index(file, channel);
  const uint64_t end = Get_Channel_Theta_End(file, channel);
  const float divisor = window * window;

  float best = kNoSecondDerivative;
  uint32_t best_sample = 0;
  for_each_sample(c.abscissa, 0, n, a, [&](uint32_t i, uint32_t k) {
    float d2p = 0.0f;
    if (k != 0) {
      d2p = (x[i - k] + x[i + k] - 2.0f * x[i]) / divisor;
    } else if (const uint32_t g = c.abscissa.sample_theta_index[i]; a != 0 && g >= low && g + uint64_t{a} < end) {
      d2p = (Get_Channel_Value(file, cycle, g - a, channel) + Get_Channel_Value(file, cycle, g + a, channel) -
             2.0f * x[i]) /
            divisor;
    }
    if (trace != nullptr) trace[i] = d2p;
    if (d2p > best) {
      best = d2p;
      best_sample = i;
    }
  });
  if (maximum != nullptr) *maximum = best;
  if (maximum_ca != nullptr) *maximum_ca = Get_Channel_Theta(file, best_sample, channel);
}

void Calculate_Max_Pressure_IVO(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                float reference_angle, float* value, float* angle) {
  search_valve_overlap(file, cycle, previous_cycle, channel, reference_angle, value, angle,
                       [](float candidate, float best) { return candidate > best; });
}

void Calculate_Min_Pressure_EVC(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                                float reference_angle, float* value, float* angle) {
  search_valve_overlap(file, cycle, previous_cycle, channel, reference_angle, value, angle,
                       [](float candidate, float best) { return candidate < best; });
}

void Calculate_Polytropic_Coefficient(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t first,
                                      uint32_t count, const float* log_volume, float* scratch, const float* pressure,
                                      float* result, float* intercept) {
  if (!Is_Calculation_Cycle(file, channel, cycle)) return;
  float slope = 0.0f, offset = 0.0f;
  const uint64_t n = file->channels[channel].samples_per_cycle;
  if (count != 0 && uint64_t{first} + count <= n && log_volume != nullptr && scratch != nullptr &&
      pressure != nullptr) {
    for (uint32_t k = 0; k < count; ++k) {
      const float p = pressure[first + k];
      scratch[k] = p > 0.0f ? std::log(p) : 0.0f;
    }
    Linear_Fit(count, log_volume + first, scratch, &offset, &slope);
  }
  if (result != nullptr) *result = slope != 0.0f ? -slope : 0.0f;
  if (intercept != nullptr) *intercept = std::pow(10.0f, offset);
}

void Calculate_Polytropic_Indices(const FileData* file, uint32_t channel, const float* volume, const float* pressure,
                                  float* trace) {
  if (trace == nullptr || volume == nullptr || pressure == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  if (n <= 2 * kIndexSpan) {
    std::fill_n(trace, n, 0.0f);
    return;
  }
  const uint32_t from = std::max(kIndexSpan, Theta_To_Channel_Sample(file, -180.0f, channel));
  const uint32_t to = std::min(n - kIndexSpan - 1, Theta_To_Channel_Sample(file, 180.0f, channel));
  std::fill_n(trace, std::min(from, n), 0.0f);
  for (uint32_t j = from; j <= to; ++j) {
    const float p0 = pressure[j - kIndexSpan], p1 = pressure[j + kIndexSpan];
    const float v0 = volume[j - kIndexSpan], v1 = volume[j + kIndexSpan];
    trace[j] = p1 > 0.0f && p0 > 0.0f && v1 != v0 ? std::log(p0 / p1) / std::log(v1 / v0) : kUndefinedIndex;
  }
  std::fill(trace + std::max(from, to + 1), trace + n, 0.0f);
}

void Calculate_Motored_Pressure(const FileData* file, uint32_t channel, uint32_t method, float poly_comp_finish_angle,
                                float poly_comp, const float* pressure, const float* volume, float* trace) {
  if (trace == nullptr || pressure == nullptr || volume == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float exponent = (method & MOTORED_POLY_COMP) != 0 ? poly_comp : kFixedMotoredIndex;
  const float reference_angle = (method & MOTORED_POLY_FINISH) != 0 ? poly_comp_finish_angle : file->engine.ivc_ca;
  const uint32_t b = Theta_To_Channel_Sample(file, reference_angle, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, file->engine.evo_ca, channel);
  const uint32_t c = (method & MOTORED_BDC) != 0 ? Theta_To_Channel_Sample(file, -180.0f, channel) : b;

  const float reference_volume = volume[b], reference_pressure = pressure[b];
  for (uint32_t j = 0; j < n; ++j) {
    if (j < c) {
      trace[j] = pressure[j];
    } else if (j <= e) {
      trace[j] = std::pow(reference_volume / volume[j], exponent) * reference_pressure;
    } else {
      trace[j] = std::min(trace[e], pressure[j]);
    }
  }
}

void calculate_pressure_ratio(const FileData* file, uint32_t cycle, uint32_t channel, const float* motored,
                              const float* pressure, const PressureRatioResults& out) {
  if (motored == nullptr || pressure == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const Abscissa& a = file->channels[channel].abscissa;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const uint32_t b = Theta_To_Channel_Sample(file, kRatioWindowStart, channel);
  const uint32_t end = std::max(b, Theta_To_Channel_Sample(file, kRatioWindowFinish, channel));
  const uint32_t i10 = Theta_To_Channel_Sample(file, kRatioEarlyAngle, channel);
  const uint32_t i55 = Theta_To_Channel_Sample(file, kRatioLateAngle, channel);
  const uint32_t i90 = Theta_To_Channel_Sample(file, kRatioNormaliserAngle, channel);

  float normaliser = motored[i90] > 0.0f ? pressure[i90] / motored[i90] : 1.0f;
  if (normaliser == 0.0f) normaliser = 1.0f;
  const auto ratio_at = [&](uint32_t k) {
    if (k < b) return 1.0f;
    k = std::min(k, end);
    return motored[k] > 0.0f ? pressure[k] / motored[k] : 1.0f;
  };
  const auto put = [](float* trace, uint32_t k, float value) {
    if (trace != nullptr) trace[k] = value;
  };

  for (uint32_t k = 0; k < b; ++k) {
    put(out.difference_pressure, k, 0.0f);
    put(out.pressure_ratio, k, 1.0f);
    put(out.pressure_ratio_fraction, k, 1.0f / normaliser);
  }
  // The integral is in bar deg: each sample's difference weighs by its angle step.
  double integral = 0.0;
  uint32_t above_difference = 0, above_fraction = 0;
  bool difference_found = false, fraction_found = false;
  for (uint32_t k = b; k <= end; ++k) {
    const float difference = pressure[k] - motored[k];
    const float ratio = ratio_at(k);
    const float fraction = ratio / normaliser;
    put(out.difference_pressure, k, difference);
    put(out.pressure_ratio, k, ratio);
    put(out.pressure_ratio_fraction, k, fraction);
    integral += static_cast<double>(difference) * sample_angle_step(a, n, k);
    if (!difference_found && difference > kDifferenceThreshold) {
      difference_found = true;
      above_difference = k;
    }
    if (!fraction_found && fraction > kFractionThreshold) {
      fraction_found = true;
      above_fraction = k;
    }
  }
  for (uint32_t k = end + 1; k < n; ++k) {
    put(out.difference_pressure, k, pressure[end] - motored[end]);
    put(out.pressure_ratio, k, ratio_at(end));
    put(out.pressure_ratio_fraction, k, ratio_at(end) / normaliser);
  }

  const float late = ratio_at(i55);
  const float management = late > 1.0f ? (ratio_at(i10) - 1.0f) / (late - 1.0f) : 1.0f;
  if (out.difference_pressure_integral != nullptr) *out.difference_pressure_integral = static_cast<float>(integral);
  if (out.difference_pressure_10 != nullptr)
    *out.difference_pressure_10 = Get_Channel_Theta(file, above_difference, channel);
  if (out.normalised_difference_50 != nullptr) {
    *out.normalised_difference_50 = Get_Channel_Theta(file, above_fraction, channel);
  }
  if (out.mgmt_10 != nullptr) *out.mgmt_10 = management;
  if (out.mgmt_25 != nullptr) *out.mgmt_25 = management;  // the same index under its second name
  if (out.dilpar != nullptr) *out.dilpar = 0.5f * management + late - 1.275f;
}

void calculate_air_charge(const FileData* file, uint32_t channel, float poly_comp_start_angle,
                          float poly_comp_finish_angle, float t_ivc, float poly_comp, float R, const float* volume,
                          const float* pressure, float* delta_p, float* trapped_mass, float* load) {
  if (volume == nullptr || pressure == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t f = Theta_To_Channel_Sample(file, poly_comp_start_angle, channel);
  const uint32_t t = Theta_To_Channel_Sample(file, poly_comp_finish_angle, channel);
  const float rise = pressure[t] - pressure[f];
  if (delta_p != nullptr) *delta_p = rise;

  float mass = 0.0f, charge = 0.0f;
  const double temperature = static_cast<double>(t_ivc) + kChargeTemperatureRise;
  if (rise > 0.0f && poly_comp > 0.0f && R > 0.0f && temperature > 0.0) {
    const double v1 = volume[f] * 1e-9;  // mm3 -> m3
    const double ratio = std::pow(v1 / (volume[t] * 1e-9), static_cast<double>(poly_comp));
    if (ratio > 1.0) {
      // The polytropic rise from f to t fixes the pressure at f: mass = p V / (R T), in mg.
      mass = static_cast<float>(rise * 1e5 * v1 / R / temperature / (ratio - 1.0) * 1e6);
      const EngineData& e = file->engine;
      const double full_charge = (static_cast<double>(e.swept_volume) + e.clearance_volume) * 1e-9 * kAirDensity * 1e6;
      charge = full_charge > 0.0 ? static_cast<float>(mass / full_charge) : 0.0f;
    }
  }
  if (trapped_mass != nullptr) *trapped_mass = mass;
  if (load != nullptr) *load = charge;
}
