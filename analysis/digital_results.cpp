#include "analysis/digital_results.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"

namespace {

constexpr float kFlatRange = 0.3f;  // AUTO: a cycle spanning less is a constant level
constexpr uint32_t kLevelBins = 10;
constexpr double kDominantShare = 0.3;  // of the samples, for a dominant histogram bin
constexpr float kMissingRatio = 1.5f;
constexpr float kToothRatio = 0.75f;
constexpr float kNoRatioMaximum = 0.0f;
constexpr float kNoRatioMinimum = 100.0f;

bool high(float d) { return d > 0.5f; }
bool low(float d) { return d < 0.5f; }

const float* raw_cycle(const FileData* file, uint32_t cycle, uint32_t channel) {
  const ChannelData& c = file->channels[channel];
  return c.data + size_t{cycle} * c.samples_per_cycle;
}

// Per sample: below the low threshold 0, above the high one 1, else the level holds; a
// sample that is not a number (infinities included) holds it too.
void hysteresis(const float* x, uint32_t n, float low_level, float high_level, float level, float* trace) {
  for (uint32_t i = 0; i < n; ++i) {
    if (std::isfinite(x[i])) {
      if (x[i] < low_level) {
        level = 0.0f;
      } else if (x[i] > high_level) {
        level = 1.0f;
      }
    }
    trace[i] = level;
  }
}

// The bin is clamped before it becomes an integer: a sample or range that is not finite
// (a corrupt sample, a NaN offset) lands in bin 0 instead of an undefined conversion.
uint32_t level_bin(float x, float minimum, float range) {
  const float bin = static_cast<float>(kLevelBins) / range * (x - minimum);
  if (!(bin > 0.0f)) return 0;
  return bin < static_cast<float>(kLevelBins - 1) ? static_cast<uint32_t>(bin) : kLevelBins - 1;
}

// AUTO digitising from the histogram of the cycle's levels.
void digitise_auto(const float* x, uint32_t n, float* trace) {
  CycleStatistics s{};
  Calculate_Simple_Statistics(&s, x, n, 0);
  // Samples that are not numbers (a corrupt file, a NaN offset) have no level: the levels
  // come from the other samples, and the hysteresis holds its level across them.
  if (!std::isfinite(s.mean) || !std::isfinite(s.std_dev)) {
    std::vector<float> finite;
    std::copy_if(x, x + n, std::back_inserter(finite), [](float v) { return std::isfinite(v); });
    if (finite.empty()) {
      std::fill(trace, trace + n, 0.0f);
      return;
    }
    Calculate_Simple_Statistics(&s, finite.data(), static_cast<uint32_t>(finite.size()), 0);
  }
  const float m0 = s.minimum, range = s.range, sigma = s.std_dev;
  if (range < kFlatRange) {
    std::fill(trace, trace + n, s.mean >= 1.0f ? 1.0f : 0.0f);
    return;
  }
  uint32_t counts[kLevelBins] = {};
  uint32_t counted = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) continue;
    ++counts[level_bin(x[i], m0, range)];
    ++counted;
  }
  const uint32_t dominant_limit = static_cast<uint32_t>(counted * kDominantShare);
  uint32_t dominant[kLevelBins];
  uint32_t c = 0;
  for (uint32_t b = 0; b < kLevelBins; ++b)
    if (counts[b] > dominant_limit) dominant[c++] = b;
  if (c == 1) {
    const uint32_t b = dominant[0];
    const float top = m0 + static_cast<float>(b + 1) / 10.0f * range;  // upper edge of the bin
    if (b > 4)
      hysteresis(x, n, top - sigma, top - sigma / 2.0f, 1.0f, trace);
    else
      hysteresis(x, n, top + sigma / 2.0f, top + sigma, 0.0f, trace);
  } else if (c == 2) {
    const uint32_t g = dominant[0], h = dominant[1];
    const float half_bin = range / 20.0f;
    const float low_level = m0 + static_cast<float>(g) / 10.0f * range + half_bin + sigma;
    const float high_level = m0 + static_cast<float>(h) / 10.0f * range + half_bin - sigma;
    const int first = static_cast<int>(level_bin(x[0], m0, range));
    const bool nearer_low = std::abs(first - static_cast<int>(g)) < std::abs(static_cast<int>(h) - first);
    const float level = nearer_low ? 0.0f : 1.0f;
    hysteresis(x, n, low_level, high_level, level, trace);
  } else if (c == 3) {
    const float maximum = s.maximum;
    for (uint32_t i = 0; i < n; ++i) {
      if (std::isfinite(x[i]))
        trace[i] = maximum - x[i] > x[i] - m0 ? 0.0f : 1.0f;
      else
        trace[i] = i > 0 ? trace[i - 1] : 0.0f;
    }
  } else {
    std::fill(trace, trace + n, 0.0f);
  }
}

// Removes runs shorter than the span (degrees): each is overwritten with the level that
// ends it.
void remove_short_runs(const float* theta, uint32_t n, float span, float* trace) {
  if (n == 0) return;
  float level = trace[0];
  uint32_t s = 0;
  for (uint32_t i = 1; i < n; ++i) {
    const float now = trace[i];
    if (now == level) continue;
    if (s < i && theta[i] - theta[s] < span) std::fill(trace + s, trace + i, now);
    if (theta[i] - theta[0] > span) s = i;
    level = now;
  }
}

float tooth_ratio_update(float value, float* maximum, float* minimum) {
  if (value > *maximum) {
    *maximum = value;
  } else if (value < *minimum) {
    *minimum = value;
  }
  return value;
}

float duration_ms(float degrees, float speed) { return degrees / speed / 6.0f * 1000.0f; }

}  // namespace

void Digitise_Channel(const FileData* file, uint32_t cycle, uint32_t channel, int32_t type, float set_high,
                      float clear_low, float filter_span, float* trace) {
  if (trace == nullptr || !Is_Calculation_Cycle(file, channel, cycle)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  if (type == DIGITAL_THRESHOLD) {
    hysteresis(x, n, clear_low, set_high, 0.0f, trace);
  } else if (type == DIGITAL_AUTO) {
    digitise_auto(x, n, trace);
    remove_short_runs(file->channels[channel].abscissa.sample_theta, n, filter_span, trace);
  } else {
    std::fill(trace, trace + n, 0.0f);
    return;
  }
  // An active-low signal becomes the active-high trace the edge results read.
  if (file->channels[channel].digital.invert != 0)
    for (uint32_t i = 0; i < n; ++i) trace[i] = 1.0f - trace[i];
}

void Calculate_Cam_Edges(const FileData* file, uint32_t channel, const float* digital, float* const edges[8]) {
  if (digital == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float last = Get_Channel_Theta(file, n - 1, channel);
  for (int k = 0; k < 8; ++k) *edges[k] = last;
  uint32_t rising = 0, falling = 0;
  bool is_high = !low(digital[0]);
  for (uint32_t i = 1; i < n; ++i) {
    if (!is_high && high(digital[i])) {
      is_high = true;
      if (rising < 4) *edges[rising++] = Get_Channel_Theta(file, i, channel);
    } else if (is_high && low(digital[i])) {
      is_high = false;
      if (falling < 4) *edges[4 + falling++] = Get_Channel_Theta(file, i, channel);
    }
  }
}

void Calculate_Cam_Angle(const FileData*, uint32_t, uint32_t edge, float reference_angle, float offset,
                         const float edges[8], float* cam_angle, float* cam_advance) {
  if (cam_angle == nullptr || cam_advance == nullptr || edges == nullptr) return;
  const bool rising = edge == CAM_EDGE_RISING || edge == CAM_EDGE_BOTH;
  const bool falling = edge == CAM_EDGE_FALLING || edge == CAM_EDGE_BOTH;
  float best_distance = 3.4028235e38f;
  float angle = 0.0f, advance = 0.0f;
  for (int k = 0; k < 8; ++k) {
    if (k < 4 ? !rising : !falling) continue;
    const float d = reference_angle - edges[k];
    if (std::fabs(d) < best_distance) {
      best_distance = std::fabs(d);
      angle = edges[k];
      advance = offset + d;
    }
  }
  *cam_angle = angle;
  *cam_advance = advance;
}

void Calculate_Missing_Tooth(const FileData* file, uint32_t channel, const float* digital,
                             const MissingToothResults& r) {
  if (digital == nullptr || !Is_Calculation_Channel(file, channel)) return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  float teeth[2] = {kNoMissingTooth, kNoMissingTooth};
  uint32_t found = 0, falling = 0;
  float missing_max = kNoRatioMaximum, missing_min = kNoRatioMinimum;
  float gap_max = kNoRatioMaximum, gap_min = kNoRatioMinimum;
  bool any_tooth = false;
  uint32_t previous_edge = 0;
  float periods[3] = {0, 0, 0};  // before the last, last, current
  bool is_high = n > 0 && !low(digital[0]);
  for (uint32_t i = 1; i < n; ++i) {
    if (!is_high && high(digital[i])) {
      is_high = true;
      continue;
    }
    if (!(is_high && low(digital[i]))) continue;
    is_high = false;
    const uint32_t g = Get_Channel_Sample_Theta_Index(file, i, channel);
    ++falling;
    if (falling >= 2) {
      periods[0] = periods[1];
      periods[1] = periods[2];
      periods[2] = static_cast<float>(g - previous_edge);
    }
    previous_edge = g;
    if (falling < 4) continue;
    const float o = periods[1] / periods[2], ratio = periods[1] / periods[0];
    if (o > kMissingRatio && ratio > kMissingRatio) {
      if (found < 2) teeth[found] = Get_Channel_Theta(file, i, channel);
      ++found;
      tooth_ratio_update(o, &missing_max, &missing_min);
      tooth_ratio_update(ratio, &missing_max, &missing_min);
    } else if (o > kToothRatio && ratio > kToothRatio) {
      any_tooth = true;
      tooth_ratio_update(o, &gap_max, &gap_min);
      tooth_ratio_update(ratio, &gap_max, &gap_min);
    }
  }
  if (found == 1) teeth[1] = teeth[0];
  *r.tooth_1 = teeth[0];
  *r.tooth_2 = teeth[1];
  const auto range_or_zero = [](bool any, float value) { return any ? value : 0.0f; };
  *r.missing_ratio_min = range_or_zero(found > 0, std::min(missing_min, missing_max));
  *r.missing_ratio_max = range_or_zero(found > 0, missing_max);
  *r.gap_ratio_min = range_or_zero(any_tooth, std::min(gap_min, gap_max));
  *r.gap_ratio_max = range_or_zero(any_tooth, gap_max);
}

void Calculate_Dwell_Time(const FileData* file, uint32_t cycle, uint32_t channel, bool primary_current,
                          const float* digital, float engine_speed, float* dwell_time, float* max_coil_current) {
  if (digital == nullptr || dwell_time == nullptr || max_coil_current == nullptr ||
      !Is_Calculation_Cycle(file, channel, cycle))
    return;
  const uint32_t n = file->channels[channel].samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  double low_sum = 0.0;
  uint32_t low_count = 0;
  float high_max = 0.0f;
  int64_t start = -1, end = -1;
  for (uint32_t i = 0; i < n; ++i) {
    if (low(digital[i])) {
      low_sum += x[i];
      ++low_count;
    } else if (high(digital[i]) && x[i] > high_max) {
      high_max = x[i];
    }
    if (i == 0) continue;
    if (start < 0 && low(digital[0]) && low(digital[i - 1]) && high(digital[i])) start = i;
    if (start >= 0 && end < 0 && high(digital[i - 1]) && low(digital[i])) end = i;
  }
  *max_coil_current = primary_current && low_count > 0 ? static_cast<float>(high_max - low_sum / low_count) : 0.0f;
  *dwell_time = 0.0f;
  if (start >= 0 && end > start && engine_speed > 0.0f) {
    const float span = Get_Channel_Theta(file, static_cast<uint32_t>(end), channel) -
                       Get_Channel_Theta(file, static_cast<uint32_t>(start), channel);
    *dwell_time = duration_ms(span, engine_speed);
  }
}

void Calculate_Injection_Timing(const FileData* file, uint32_t channel, float engine_speed, const float* digital,
                                float start_window, float finish_window, bool align_to_tdc, uint32_t max_injections,
                                const InjectionResults& r) {
  if (max_injections > kMaxInjections || digital == nullptr || !Is_Calculation_Channel(file, channel)) return;
  for (uint32_t k = 0; k < kMaxInjections; ++k) {
    *r.start[k] = 0.0f;
    *r.end[k] = 0.0f;
    *r.duration[k] = 0.0f;
    if (k + 1 < kMaxInjections) *r.separation[k] = 0.0f;
  }
  *r.number = 0.0f;
  const uint32_t s = Theta_To_Channel_Sample(file, start_window, channel);
  const uint32_t e = Theta_To_Channel_Sample(file, finish_window, channel);
  float edges[2 * kMaxInjections];
  uint32_t count = 0;
  for (uint32_t i = s + 1; i < e && count < 2 * max_injections; ++i)
    if (std::fabs(digital[i] - digital[i - 1]) > 0.5f) edges[count++] = Get_Channel_Theta(file, i, channel);
  // An injection still open at the end of the window has no duration to report.
  const uint32_t injections = count / 2;
  count = 2 * injections;
  *r.number = static_cast<float>(injections);
  for (uint32_t k = 0; k < injections; ++k) {
    if (engine_speed > 0.0f) {
      *r.duration[k] = duration_ms(edges[2 * k + 1] - edges[2 * k], engine_speed);
      if (k + 1 < injections) *r.separation[k] = duration_ms(edges[2 * k + 2] - edges[2 * k + 1], engine_speed);
    }
  }
  if (align_to_tdc && count > 0) {
    const float half_cycle = 90.0f * static_cast<float>(file->engine.number_of_strokes);
    const float tdc_offset = file->channels[channel].tdc_offset;
    for (uint32_t k = 0; k < count; ++k) {
      edges[k] += tdc_offset;
      while (edges[k] > half_cycle) edges[k] -= 2.0f * half_cycle;
    }
  }
  for (uint32_t k = 0; k < injections; ++k) {
    *r.start[k] = edges[2 * k];
    *r.end[k] = edges[2 * k + 1];
  }
}

void calculate_tooth_speed(const FileData* file, uint32_t cycle, uint32_t channel, float* trace) {
  if (trace == nullptr || file == nullptr || channel >= file->number_of_channels || cycle >= Held_Cycles(file)) return;
  const ChannelData& c = file->channels[channel];
  if (c.data == nullptr || c.samples_per_cycle == 0) return;
  const uint32_t n = c.samples_per_cycle;
  const float* x = raw_cycle(file, cycle, channel);
  float reference = x[0];
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const float ratio = x[i] / reference;
    float period = x[i];
    if (ratio > 2.5f) {
      period = x[i] / 3.0f;  // two teeth missing
    } else if (ratio > 1.5f) {
      period = x[i] / 2.0f;  // one tooth missing
    } else {
      reference = x[i];
    }
    trace[i] = period;
    sum += period;
  }
  const float mean = static_cast<float>(sum / n);
  for (uint32_t i = 0; i < n; ++i) trace[i] -= mean;
}
