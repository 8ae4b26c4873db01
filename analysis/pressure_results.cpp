#include "analysis/pressure_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"
#include "analysis/vector_math.h"

using kordal::analysis::At4;
using kordal::analysis::At8;
using kordal::analysis::Doubles4;
using kordal::analysis::Floats4;
using kordal::analysis::Floats8;
using kordal::analysis::LogInPlace;
using kordal::analysis::Masks8;
using kordal::analysis::PowInPlace;
using kordal::analysis::SumInDouble;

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

// The largest of n values and `initial` by strict comparison: a NaN never wins.
KORDAL_VECTOR_LOOPS float largest_value(const float* values, uint32_t n, float initial) {
  Floats8 top;
  for (int l = 0; l < 8; ++l) top[l] = initial;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Floats8 v = At8(values + i).v;
    top = v > top ? v : top;
  }
  float result = initial;
  for (int l = 0; l < 8; ++l) result = top[l] > result ? top[l] : result;
  for (; i < n; ++i) result = values[i] > result ? values[i] : result;
  return result;
}

// out[i] = (ahead[i] - behind[i]) / divisor: central differences.
KORDAL_VECTOR_LOOPS void difference_quotients(const float* __restrict ahead, const float* __restrict behind, uint32_t n,
                                              float divisor, float* __restrict out) {
  for (uint32_t i = 0; i < n; ++i) out[i] = (ahead[i] - behind[i]) / divisor;
}

// out[i] = (behind[i] + ahead[i] - 2 centre[i]) / divisor: second differences.
KORDAL_VECTOR_LOOPS void second_differences(const float* __restrict behind, const float* __restrict centre,
                                            const float* __restrict ahead, uint32_t n, float divisor,
                                            float* __restrict out) {
  for (uint32_t i = 0; i < n; ++i) out[i] = (behind[i] + ahead[i] - 2.0f * centre[i]) / divisor;
}

// out[i] = p[i] where it is above 0, else 1.
KORDAL_VECTOR_LOOPS void positive_or_one(const float* __restrict p, uint32_t n, float* __restrict out) {
  for (uint32_t i = 0; i < n; ++i) out[i] = p[i] > 0.0f ? p[i] : 1.0f;
}

// Where a polytropic index is defined: both pressures above 0 and the volumes apart.
inline bool index_defined(float p0, float p1, float v0, float v1) { return p1 > 0.0f && p0 > 0.0f && v1 != v0; }

// The ratios p0/p1 and v1/v0 whose logarithms make a polytropic index; 1 where it is
// undefined. Every division is made (by 1 where undefined), so the loop has no branch.
KORDAL_VECTOR_LOOPS void index_ratios(const float* __restrict p0, const float* __restrict p1,
                                      const float* __restrict v0, const float* __restrict v1, uint32_t n,
                                      float* __restrict pressure_ratio, float* __restrict volume_ratio) {
  const Floats8 zero = {}, one = zero + 1.0f;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Floats8 a = At8(p0 + i).v, b = At8(p1 + i).v, c = At8(v0 + i).v, d = At8(v1 + i).v;
    const Masks8 defined = (b > zero) & (a > zero) & (d != c);
    const Floats8 p = a / (defined ? b : one), v = d / (defined ? c : one);
    At8(pressure_ratio + i).v = defined ? p : one;
    At8(volume_ratio + i).v = defined ? v : one;
  }
  for (; i < n; ++i) {
    const bool defined = index_defined(p0[i], p1[i], v0[i], v1[i]);
    pressure_ratio[i] = defined ? p0[i] / p1[i] : 1.0f;
    volume_ratio[i] = defined ? v1[i] / v0[i] : 1.0f;
  }
}

// out[i] = ln(p0/p1) / ln(v1/v0) from the logarithms, 500 where undefined.
KORDAL_VECTOR_LOOPS void index_quotients(const float* __restrict p0, const float* __restrict p1,
                                         const float* __restrict v0, const float* __restrict v1,
                                         const float* __restrict log_pressure_ratio,
                                         const float* __restrict log_volume_ratio, uint32_t n, float* __restrict out) {
  const Floats8 zero = {}, undefined = zero + kUndefinedIndex;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Floats8 a = At8(p0 + i).v, b = At8(p1 + i).v, c = At8(v0 + i).v, d = At8(v1 + i).v;
    const Masks8 defined = (b > zero) & (a > zero) & (d != c);
    const Floats8 index = At8(log_pressure_ratio + i).v / At8(log_volume_ratio + i).v;
    At8(out + i).v = defined ? index : undefined;
  }
  for (; i < n; ++i) {
    out[i] = index_defined(p0[i], p1[i], v0[i], v1[i]) ? log_pressure_ratio[i] / log_volume_ratio[i] : kUndefinedIndex;
  }
}

// out[i] = reference / volume[i].
KORDAL_VECTOR_LOOPS void volume_ratios(float reference, const float* __restrict volume, uint32_t n,
                                       float* __restrict out) {
  for (uint32_t i = 0; i < n; ++i) out[i] = reference / volume[i];
}

KORDAL_VECTOR_LOOPS void scale_values(float* x, uint32_t n, float factor) {
  for (uint32_t i = 0; i < n; ++i) x[i] *= factor;
}

// out[i] = min(cap, p[i]), the cap winning a tie.
KORDAL_VECTOR_LOOPS void capped_values(const float* __restrict p, uint32_t n, float cap, float* __restrict out) {
  for (uint32_t i = 0; i < n; ++i) out[i] = p[i] < cap ? p[i] : cap;
}

// The pressure ratio's three traces over a run of samples: p - m, p/m where m > 0 else 1,
// and that ratio over the normaliser.
KORDAL_VECTOR_LOOPS void ratio_window(const float* __restrict p, const float* __restrict m, uint32_t n,
                                      float normaliser, float* __restrict difference, float* __restrict ratio,
                                      float* __restrict fraction) {
  const Floats8 zero = {}, one = zero + 1.0f;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Floats8 a = At8(p + i).v, b = At8(m + i).v;
    At8(difference + i).v = a - b;
    const Masks8 motored = b > zero;
    const Floats8 r = motored ? a / (motored ? b : one) : one;
    At8(ratio + i).v = r;
    At8(fraction + i).v = r / normaliser;
  }
  for (; i < n; ++i) {
    difference[i] = p[i] - m[i];
    ratio[i] = m[i] > 0.0f ? p[i] / m[i] : 1.0f;
    fraction[i] = ratio[i] / normaliser;
  }
}

// Sum of values[i] (theta[i + 1] - theta[i]) in double, eight partial sums added in a
// fixed order; theta holds n + 1 angles.
KORDAL_VECTOR_LOOPS double angle_weighted_sum(const float* __restrict values, const float* __restrict theta,
                                              uint32_t n) {
  Doubles4 low = {}, high = {};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Floats4 step_low = At4(theta + i + 1).v - At4(theta + i).v;
    const Floats4 step_high = At4(theta + i + 5).v - At4(theta + i + 4).v;
    low += __builtin_convertvector(At4(values + i).v, Doubles4) * __builtin_convertvector(step_low, Doubles4);
    high += __builtin_convertvector(At4(values + i + 4).v, Doubles4) * __builtin_convertvector(step_high, Doubles4);
  }
  double sum = 0.0;
  for (int l = 0; l < 4; ++l) sum += low[l] + high[l];
  for (; i < n; ++i) sum += static_cast<double>(values[i]) * (theta[i + 1] - theta[i]);
  return sum;
}

// The first of n values above the threshold, n when there is none; whole blocks without
// one are passed over with one test each.
KORDAL_VECTOR_LOOPS uint32_t first_above(const float* values, uint32_t n, float threshold) {
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Masks8 above = (At8(values + i).v > threshold) | (At8(values + i + 8).v > threshold);
    uint64_t words[4];
    memcpy(words, &above, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
  }
  for (; i < n; ++i) {
    if (values[i] > threshold) return i;
  }
  return n;
}

// The first of n samples equal to value, 0 when there is none; whole blocks without one
// are passed over with one test each.
KORDAL_VECTOR_LOOPS uint32_t first_sample_equal(const float* x, uint32_t n, float value) {
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Masks8 equal = (At8(x + i).v == value) | (At8(x + i + 8).v == value);
    uint64_t words[4];
    memcpy(words, &equal, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
  }
  for (; i < n; ++i) {
    if (x[i] == value) return i;
  }
  return 0;
}

KORDAL_VECTOR_LOOPS void fill_values(float* out, uint32_t n, float value) {
  for (uint32_t i = 0; i < n; ++i) out[i] = value;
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

// The largest of values offered in sample order and the first sample holding it, by
// strict comparison from an initial value and sample (the searches' convention).
struct FirstMaximum {
  float value;
  uint32_t sample;

  void Offer(float v, uint32_t i) {
    if (v > value) {
      value = v;
      sample = i;
    }
  }
  // values[0 .. count) of the samples from `first` on: the first sample of their largest
  // value is what offering them one by one would keep.
  void Scan(const float* values, uint32_t first, uint32_t count) {
    const float top = largest_value(values, count, value);
    if (!(top > value)) return;
    const uint32_t at = first_sample_equal(values, count, top);
    value = values[at];
    sample = first + at;
  }
};

// Values of a per-sample result for the samples [from, to), in sample order: where the
// samples i - k and i + k of a block lie exactly `reach` theta indices from sample i
// (there the interpolation weights are 1 and 0, so reading the samples gives the
// interpolated value bit for bit) interior(i0, i1, k, out) fills out[0 .. i1 - i0) for a
// run of samples; elsewhere edge(i) gives one interpolated value. Each value goes into the
// trace (when given) and to the search.
template <typename Interior, typename Edge>
void per_sample_results(const Abscissa& a, uint32_t from, uint32_t to, uint32_t reach, float* trace, FirstMaximum* best,
                        Interior interior, Edge edge) {
  constexpr uint32_t kChunk = 1024;
  float chunk[kChunk];
  const auto run = [&](uint32_t i0, uint32_t i1, uint32_t k) {
    if (i0 >= i1) return;
    if (k == 0) {
      for (uint32_t i = i0; i < i1; ++i) {
        const float v = edge(i);
        if (trace != nullptr) trace[i] = v;
        best->Offer(v, i);
      }
    } else if (trace != nullptr) {
      interior(i0, i1, k, trace + i0);
      best->Scan(trace + i0, i0, i1 - i0);
    } else {
      for (uint32_t c = i0; c < i1; c += kChunk) {
        const uint32_t m = std::min(kChunk, i1 - c);
        interior(c, c + m, k, chunk);
        best->Scan(chunk, c, m);
      }
    }
  };
  uint32_t block_first = 0;
  for (uint32_t b = 0; b < a.number_of_blocks && block_first < to; ++b) {
    const uint32_t block_end = block_first + a.samples[b];
    const uint32_t lo = std::max(from, block_first), hi = std::min(to, block_end);
    const BlockInterior inner =
        reach == 0 ? BlockInterior{hi, hi, 0} : block_interior(block_first, a.samples[b], a.resolution[b], reach);
    const uint32_t inner_from = std::clamp(inner.from, lo, hi), inner_to = std::clamp(inner.to, inner_from, hi);
    run(lo, inner_from, 0);
    run(inner_from, inner_to, inner.k);
    run(std::max(inner_to, lo), hi, 0);
    block_first = block_end;
  }
}

// Samples [from, to) of one block whose kernel points all fall on the block's own samples:
// a strided sum over the samples, eight samples at a time, each added in the kernel's order
// and hence rounded as the interpolating sum would be.
void smoothed_block_interior(const float* x, uint32_t from, uint32_t to, uint32_t reach, uint32_t stride,
                             uint32_t count, const float* kernel, float* trace) {
  uint32_t i = from;
  for (; i + 8 <= to; i += 8) {
    Floats4 low = {0.0f, 0.0f, 0.0f, 0.0f}, high = low;
    const float* source = x + (i - reach);
    for (uint32_t j = 0; j < count; ++j, source += stride) {
      low += kernel[j] * At4(source).v;
      high += kernel[j] * At4(source + 4).v;
    }
    At4(trace + i).v = low;
    At4(trace + i + 4).v = high;
  }
  for (; i < to; ++i) {
    float sum = 0.0f;
    for (uint32_t j = 0; j < count; ++j) sum += kernel[j] * x[i - reach + size_t{j} * stride];
    trace[i] = sum;
  }
}

// The kernel's points of sample i, count samples `stride` apart from i - reach, summed in
// double.
double window_sum(const float* x, uint32_t i, uint32_t reach, uint32_t stride, uint32_t count) {
  const float* p = x + (i - reach);
  double sum = 0.0;
  for (uint32_t j = 0; j < count; ++j) sum += p[size_t{j} * stride];
  return sum;
}

// Samples [from, to) of one block whose kernel points all fall on the block's own samples
// and all weigh the same (the moving average): the sum of sample i + stride is that of
// sample i less the point that leaves and plus the one that enters. The sums run in
// double: the bits of a pressure trace's floats and of their sums span far fewer than its
// 53, so adding and taking away loses nothing, the sums do not drift, and each sample gets
// its exact sum times `scale` (weight / divisor), rounded once.
// Samples `stride` apart form one chain of sums; four neighbouring chains run side by side.
KORDAL_VECTOR_LOOPS void running_block_interior(const float* __restrict x, uint32_t from, uint32_t to, uint32_t reach,
                                                uint32_t stride, uint32_t count, double scale,
                                                float* __restrict trace) {
  const size_t last = size_t{count - 1} * stride;  // from a window's first point to its last
  uint32_t lane = 0;
  for (; lane + 4 <= stride && from + lane + 4 <= to; lane += 4) {
    uint32_t i = from + lane;
    Doubles4 sum = {window_sum(x, i, reach, stride, count), window_sum(x, i + 1, reach, stride, count),
                    window_sum(x, i + 2, reach, stride, count), window_sum(x, i + 3, reach, stride, count)};
    At4(trace + i).v = __builtin_convertvector(sum * scale, Floats4);
    for (i += stride; i + 4 <= to; i += stride) {
      sum += __builtin_convertvector(At4(x + (i - reach) + last).v, Doubles4) -
             __builtin_convertvector(At4(x + (i - reach - stride)).v, Doubles4);
      At4(trace + i).v = __builtin_convertvector(sum * scale, Floats4);
    }
    // The chains that end inside the block's last four samples.
    for (uint32_t l = 0; i + l < to; ++l) {
      const double next = sum[l] + (static_cast<double>(x[i + l - reach + last]) - x[i + l - reach - stride]);
      trace[i + l] = static_cast<float>(next * scale);
    }
  }
  for (; lane < stride && from + lane < to; ++lane) {
    uint32_t i = from + lane;
    double sum = window_sum(x, i, reach, stride, count);
    trace[i] = static_cast<float>(sum * scale);
    for (i += stride; i < to; i += stride) {
      sum += static_cast<double>(x[i - reach + last]) - x[i - reach - stride];
      trace[i] = static_cast<float>(sum * scale);
    }
  }
}

// The first sample from f to g (across the cycle boundary when f >= g) that `better`
// prefers to every earlier one.
template <typename Better>
void search_valve_overlap(const FileData* file, uint32_t cycle, uint32_t previous_cycle, uint32_t channel,
                          float reference_angle, float* value, float* angle, Better better) {
  if (!Is_Calculation_Cycle(file, channel, cycle) || previous_cycle >= Held_Cycles(file)) return;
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
  const float scale = divisor != 0.0f ? divisor : 1.0f;
  const auto edge = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
      trace[i] =
          smoothed_sample(a, n, x, a.sample_theta_index[i], half_width, step, count, kernel, first, last) / scale;
    }
  };
  const bool uniform = std::all_of(kernel, kernel + count, [kernel](float w) { return w == kernel[0]; });

  uint32_t block_first = 0;
  for (uint32_t b = 0; b < a.number_of_blocks; ++b) {
    const uint32_t block_end = block_first + a.samples[b];
    const uint32_t spacing = a.resolution[b];
    BlockInterior inner{block_end, block_end, 0};
    if (spacing != 0 && step % spacing == 0) inner = block_interior(block_first, a.samples[b], spacing, half_width);
    const uint32_t stride = step / std::max(spacing, 1u);
    if (uniform) {
      running_block_interior(x, inner.from, inner.to, inner.k, stride, count,
                             static_cast<double>(kernel[0]) / static_cast<double>(scale), trace);
    } else {
      smoothed_block_interior(x, inner.from, inner.to, inner.k, stride, count, kernel, trace);
      for (uint32_t i = inner.from; i < inner.to; ++i) trace[i] /= scale;
    }
    edge(block_first, inner.from);
    edge(inner.to, block_end);
    block_first = block_end;
  }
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
  if (mean != nullptr) *mean = static_cast<float>(SumInDouble(x, n) / n);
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

  FirstMaximum best{kNoRiseRate, 0};
  const float divisor = 2.0f * rise_range;
  per_sample_results(
      c.abscissa, start, end, usable ? u : 0, rise_rate_trace, &best,
      [&](uint32_t i0, uint32_t i1, uint32_t k, float* out) {
        difference_quotients(x + i0 + k, x + (i0 - k), i1 - i0, divisor, out);
      },
      [&](uint32_t j) {
        if (!usable) return 0.0f;
        const uint32_t g = theta_index[j];
        return (Get_Channel_Value(file, cycle, g + u, channel) - Get_Channel_Value(file, cycle, g - u, channel)) /
               divisor;
      });
  if (rise_rate_trace != nullptr) {
    if (start < end) {
      fill_values(rise_rate_trace, start, rise_rate_trace[start]);
      fill_values(rise_rate_trace + end, n - end, rise_rate_trace[end - 1]);
    } else {
      fill_values(rise_rate_trace, n, 0.0f);
    }
  }
  if (max_rise_rate != nullptr) *max_rise_rate = best.value;
  if (max_rise_rate_ca != nullptr) *max_rise_rate_ca = Get_Channel_Theta(file, best.sample, channel);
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

  FirstMaximum best{kNoSecondDerivative, 0};
  per_sample_results(
      c.abscissa, 0, n, a, trace, &best,
      [&](uint32_t i0, uint32_t i1, uint32_t k, float* out) {
        second_differences(x + (i0 - k), x + i0, x + i0 + k, i1 - i0, divisor, out);
      },
      [&](uint32_t i) {
        const uint32_t g = c.abscissa.sample_theta_index[i];
        if (a == 0 || g < low || g + uint64_t{a} >= end) return 0.0f;
        return (Get_Channel_Value(file, cycle, g - a, channel) + Get_Channel_Value(file, cycle, g + a, channel) -
                2.0f * x[i]) /
               divisor;
      });
  if (maximum != nullptr) *maximum = best.value;
  if (maximum_ca != nullptr) *maximum_ca = Get_Channel_Theta(file, best.sample, channel);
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
    positive_or_one(pressure + first, count, scratch);  // ln 1 = 0 for the others
    LogInPlace(scratch, count);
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
  // Both ratios of a chunk first, then their logarithms together.
  constexpr uint32_t kChunk = 512;
  float pressure_ratio[kChunk], volume_ratio[kChunk];
  for (uint32_t j = from; j <= to; j += kChunk) {
    const uint32_t m = std::min(kChunk, to + 1 - j);
    const size_t behind = j - kIndexSpan, ahead = j + kIndexSpan;
    index_ratios(pressure + behind, pressure + ahead, volume + behind, volume + ahead, m, pressure_ratio, volume_ratio);
    LogInPlace(pressure_ratio, m);
    LogInPlace(volume_ratio, m);
    index_quotients(pressure + behind, pressure + ahead, volume + behind, volume + ahead, pressure_ratio, volume_ratio,
                    m, trace + j);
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
  const uint32_t copied = std::min(c, n);
  std::copy_n(pressure, copied, trace);
  if (c <= e && e < n) {
    const uint32_t m = e - c + 1;
    volume_ratios(reference_volume, volume + c, m, trace + c);
    PowInPlace(trace + c, m, exponent);
    scale_values(trace + c, m, reference_pressure);
  }
  const uint32_t after = std::max(c, e + 1);
  if (after < n) capped_values(pressure + after, n - after, trace[e], trace + after);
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
  const auto fill = [](float* trace, uint32_t from, uint32_t to, float value) {
    if (trace != nullptr && from < to) fill_values(trace + from, to - from, value);
  };

  fill(out.difference_pressure, 0, b, 0.0f);
  fill(out.pressure_ratio, 0, b, 1.0f);
  fill(out.pressure_ratio_fraction, 0, b, 1.0f / normaliser);
  // The integral is in bar deg: each sample's difference weighs by its angle step. The
  // traces go straight into the outputs; those not wanted go through a chunk here.
  constexpr uint32_t kChunk = 1024;
  float difference_chunk[kChunk], ratio_chunk[kChunk], fraction_chunk[kChunk];
  double integral = 0.0;
  uint32_t above_difference = 0, above_fraction = 0;
  bool difference_found = false, fraction_found = false;
  for (uint32_t k = b; k <= end; k += kChunk) {
    const uint32_t m = std::min(kChunk, end + 1 - k);
    float* difference = out.difference_pressure != nullptr ? out.difference_pressure + k : difference_chunk;
    float* ratio = out.pressure_ratio != nullptr ? out.pressure_ratio + k : ratio_chunk;
    float* fraction = out.pressure_ratio_fraction != nullptr ? out.pressure_ratio_fraction + k : fraction_chunk;
    ratio_window(pressure + k, motored + k, m, normaliser, difference, ratio, fraction);
    // The last sample's angle step repeats the one before.
    const uint32_t stepped = k + m < n ? m : m - 1;
    integral += angle_weighted_sum(difference, a.sample_theta + k, stepped);
    if (stepped < m) integral += static_cast<double>(difference[stepped]) * sample_angle_step(a, n, k + stepped);
    if (!difference_found) {
      const uint32_t at = first_above(difference, m, kDifferenceThreshold);
      difference_found = at < m;
      if (difference_found) above_difference = k + at;
    }
    if (!fraction_found) {
      const uint32_t at = first_above(fraction, m, kFractionThreshold);
      fraction_found = at < m;
      if (fraction_found) above_fraction = k + at;
    }
  }
  fill(out.difference_pressure, end + 1, n, pressure[end] - motored[end]);
  fill(out.pressure_ratio, end + 1, n, ratio_at(end));
  fill(out.pressure_ratio_fraction, end + 1, n, ratio_at(end) / normaliser);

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
