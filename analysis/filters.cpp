#include "analysis/filters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "analysis/filedata.h"
#include "util/log.h"

namespace {

constexpr float kNearZero = FLT_EPSILON;
constexpr uint32_t kMovingAverageHalfLength = 9;

bool is_moving_average(uint32_t type) {
  return type >= FILTER_MOVING_AVERAGE_FIRST && type <= FILTER_MOVING_AVERAGE_LAST;
}
bool is_fir(uint32_t type) { return type >= FILTER_FIR_LOW_PASS && type <= FILTER_FIR_BAND_BARRIER; }

// Buffers only grow: a larger need replaces the buffer by one of exactly that size. A
// failed allocation leaves the buffer null with capacity 0 and gives false.
bool reserve(float*& buffer, uint32_t& capacity, uint64_t needed) {
  if (needed <= capacity) return true;
  if (capacity != 0) delete[] buffer;
  buffer = nullptr;
  capacity = 0;
  if (needed > UINT32_MAX) return false;
  buffer = new (std::nothrow) float[needed];
  if (!buffer) return false;
  capacity = static_cast<uint32_t>(needed);
  return true;
}

void release(float*& buffer, uint32_t& capacity) {
  delete[] buffer;
  buffer = nullptr;
  capacity = 0;
}

// A corner frequency a design can use: above zero (NaN is not).
bool usable_corner(double frequency) { return frequency > 0.0; }

// Taps on each side of the centre for a ratio of sample rate to corner frequency.
uint32_t fir_half_length(double ratio) {
  if (ratio < 20.0) return 10;
  if (ratio > 1000.0) return 500;
  return static_cast<uint32_t>(std::floor(ratio / 2.0));
}

// Ideal (unwindowed) response h[0..M] of a windowed-sinc type.
void ideal_response(uint32_t type, double fl, double fu, double fs, uint32_t m, float* h) {
  const double pi = std::numbers::pi;
  const double wl = 2.0 * pi * fl / fs, wu = 2.0 * pi * fu / fs;
  switch (type) {
    case FILTER_FIR_LOW_PASS: h[0] = static_cast<float>(2.0 * fl / fs); break;
    case FILTER_FIR_HIGH_PASS: h[0] = static_cast<float>(1.0 - 2.0 * fu / fs); break;
    case FILTER_FIR_BAND_PASS: h[0] = static_cast<float>(2.0 * (fu - fl) / fs); break;
    default: h[0] = static_cast<float>(1.0 - 2.0 * (fu - fl) / fs); break;
  }
  for (uint32_t k = 1; k <= m; ++k) {
    const double kpi = k * pi;
    double value;
    switch (type) {
      case FILTER_FIR_LOW_PASS: value = std::sin(k * wl) / kpi; break;
      case FILTER_FIR_HIGH_PASS: value = -std::sin(k * wu) / kpi; break;
      case FILTER_FIR_BAND_PASS: value = (std::sin(k * wu) - std::sin(k * wl)) / kpi; break;
      default: value = (std::sin(k * wl) - std::sin(k * wu)) / kpi; break;
    }
    h[k] = static_cast<float>(value);
  }
}

bool design_fir(FilterState* s, uint32_t count, uint32_t type, double fs, uint32_t window_kind, double fl, double fu) {
  const double corner = type == FILTER_FIR_LOW_PASS ? fl : type == FILTER_FIR_HIGH_PASS ? fu : std::min(fl, fu);
  const uint32_t m = fir_half_length(fs / corner);
  if (!reserve(s->work, s->work_capacity, uint64_t(count) + 2 * m) ||
      !reserve(s->coefficients, s->coefficients_capacity, m + 1) ||
      !reserve(s->window, s->window_capacity, 2 * m + 1) || !reserve(s->taps, s->taps_capacity, m + 1))
    return false;
  ideal_response(type, fl, fu, fs, m, s->coefficients);
  Make_Filter_Window(s->window, 2 * m + 1, window_kind);  // an unsupported kind only logs
  double gain = 0.0;                                      // the response at zero frequency
  for (uint32_t j = 0; j <= m; ++j) {
    s->taps[j] = s->window[m + j] * s->coefficients[j];
    gain += j == 0 ? s->taps[j] : 2.0 * s->taps[j];
  }
  if (type == FILTER_FIR_LOW_PASS) {
    for (uint32_t j = 0; j <= m; ++j) s->taps[j] = static_cast<float>(s->taps[j] / gain);
  } else if (type == FILTER_FIR_HIGH_PASS) {
    s->taps[0] = static_cast<float>(s->taps[0] - gain);
  }
  s->half_length = m;
  return true;
}

bool design_butterworth(FilterState* s, uint32_t count, double fs, double fl) {
  if (!reserve(s->coefficients, s->coefficients_capacity, 3) || !reserve(s->window, s->window_capacity, 3) ||
      !reserve(s->work, s->work_capacity, count))
    return false;
  const double k = std::tan(std::numbers::pi * fl / fs);
  const double n = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
  const double b0 = k * k * n;
  s->coefficients[0] = static_cast<float>(b0);
  s->coefficients[1] = static_cast<float>(2.0 * b0);
  s->coefficients[2] = static_cast<float>(b0);
  s->window[0] = 0.0f;
  s->window[1] = static_cast<float>(2.0 * (k * k - 1.0) * n);
  s->window[2] = static_cast<float>((1.0 - std::numbers::sqrt2 * k + k * k) * n);
  s->half_length = 2;
  return true;
}

// work holds M replicated first samples, the n inputs and M replicated last samples.
void pad_edges(const float* data, uint32_t n, uint32_t m, float* work) {
  std::fill_n(work, m, data[0]);
  std::memcpy(work + m, data, n * sizeof(float));
  std::fill_n(work + m + n, m, data[n - 1]);
}

void moving_average(const float* work, uint32_t n, uint32_t m, float length, float* out) {
  for (uint32_t i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (uint32_t j = 0; j <= 2 * m; ++j) sum += work[i + j];
    out[i] = sum / length;
  }
}

// Symmetric FIR: each output takes c[0] x centre plus c[j] x (left + right), j = 1..M,
// added in that order. Thirty-two outputs are made at a time in four 8-float vectors that
// stay in registers across all taps; every lane does the scalar sum's operations in the
// scalar order, so the vector clones (AVX2 where the processor has it) and the scalar
// tail give the same values.
// The floats are only 4-byte aligned: vectors are read and written as the member of a
// packed record, which every compiler accesses unaligned (clang keeps a vector typedef's
// 32-byte alignment even when the typedef asks for less).
typedef float Floats8 __attribute__((vector_size(32)));
struct __attribute__((packed, may_alias)) Unaligned8 {
  Floats8 v;
};

inline const Unaligned8& floats8(const float* p) { return *reinterpret_cast<const Unaligned8*>(p); }
inline Unaligned8& floats8(float* p) { return *reinterpret_cast<Unaligned8*>(p); }

// Sanitizer builds take the default code: a clone's resolver runs before their runtime is up.
#if defined(KORDAL_NO_TARGET_CLONES)
#define KORDAL_FIR_CLONES
#else
#define KORDAL_FIR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

KORDAL_FIR_CLONES void fir_symmetric(const float* work, uint32_t n, uint32_t m, const float* taps, float* out) {
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const float* centre = work + m + i;
    Floats8 a0 = taps[0] * floats8(centre).v, a1 = taps[0] * floats8(centre + 8).v;
    Floats8 a2 = taps[0] * floats8(centre + 16).v, a3 = taps[0] * floats8(centre + 24).v;
    for (uint32_t j = 1; j <= m; ++j) {
      const float c = taps[j];
      const float* left = centre - j;
      const float* right = centre + j;
      a0 += c * (floats8(left).v + floats8(right).v);
      a1 += c * (floats8(left + 8).v + floats8(right + 8).v);
      a2 += c * (floats8(left + 16).v + floats8(right + 16).v);
      a3 += c * (floats8(left + 24).v + floats8(right + 24).v);
    }
    floats8(out + i).v = a0;
    floats8(out + i + 8).v = a1;
    floats8(out + i + 16).v = a2;
    floats8(out + i + 24).v = a3;
  }
  for (; i < n; ++i) {
    const float* centre = work + m + i;
    float sum = taps[0] * centre[0];
    for (uint32_t j = 1; j <= m; ++j) sum += taps[j] * (centre[-static_cast<int64_t>(j)] + centre[j]);
    out[i] = sum;
  }
}

float median3(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

bool median_filter(float* data, uint32_t n, float* work) {
  if (n < 3) return false;
  std::memcpy(work, data, n * sizeof(float));
  for (uint32_t i = 1; i + 1 < n; ++i) data[i] = median3(work[i - 1], work[i], work[i + 1]);
  data[0] = data[1];
  data[n - 1] = data[n - 2];
  return true;
}

// Second-order low-pass forwards, then backwards over the forward result; the first
// sample keeps its input value and the last two their forward values. The recursion
// runs in double: the poles sit close to 1 at low corner frequencies.
bool butterworth_filter(float* y, uint32_t n, const float* b, const float* a, float* work) {
  if (n < 3) return false;
  std::memcpy(work, y, n * sizeof(float));
  const double b0 = b[0], b1 = b[1], b2 = b[2], a1 = a[1], a2 = a[2];
  double y2 = work[0], y1 = work[1];
  for (uint32_t i = 2; i < n; ++i) {
    const double v = b0 * work[i] + b1 * work[i - 1] + b2 * work[i - 2] - a1 * y1 - a2 * y2;
    y[i] = static_cast<float>(v);
    y2 = y1;
    y1 = v;
  }
  std::memcpy(work, y, n * sizeof(float));
  y2 = work[n - 1];
  y1 = work[n - 2];
  for (uint32_t k = n - 3; k >= 1; --k) {
    const double v = b0 * work[k] + b1 * work[k + 1] + b2 * work[k + 2] - a1 * y1 - a2 * y2;
    y[k] = static_cast<float>(v);
    y2 = y1;
    y1 = v;
  }
  return true;
}

}  // namespace

bool Make_Filter_Window(float* values, uint32_t count, uint32_t kind) {
  if (!values || count < 2) return false;
  const double step = 2.0 * std::numbers::pi / (count - 1);
  switch (kind) {
    case kWindowHann:
      for (uint32_t i = 0; i < count; ++i) values[i] = static_cast<float>(0.5 * (1.0 - std::cos(step * i)));
      return true;
    case kWindowHamming:
      for (uint32_t i = 0; i < count; ++i) values[i] = static_cast<float>(0.54 - 0.46 * std::cos(step * i));
      return true;
    default:
      std::fill_n(values, count, 1.0f);
      if (kind >= 3 && kind <= 14) {
        logmessage(LOG_WARNING, "Filter window type not supported\n");
        return false;
      }
      return true;
  }
}

bool Initialise_Filter(FilterState* state) {
  if (!state) return false;
  *state = FilterState{};
  return true;
}

bool Free_Filter(FilterState* state) {
  if (!state) return false;
  release(state->work, state->work_capacity);
  release(state->coefficients, state->coefficients_capacity);
  release(state->window, state->window_capacity);
  release(state->taps, state->taps_capacity);
  state->half_length = 0;
  state->length_factor = 0.0f;
  state->type = 0;
  state->count = 0;
  return true;
}

bool Design_Filter(uint32_t count, uint32_t type, float sample_rate, uint32_t window_kind, float lower_frequency,
                   float upper_frequency, FilterState* state) {
  if (!state || !(sample_rate >= kNearZero)) return false;
  const double fs = sample_rate;
  const double fl = std::min(fs / 2.0, double(lower_frequency));
  const double fu = std::min(fs / 2.0, double(upper_frequency));
  const bool uses_lower = type == FILTER_FIR_LOW_PASS || type == FILTER_FIR_BAND_PASS ||
                          type == FILTER_FIR_BAND_BARRIER || type == FILTER_BUTTERWORTH_LOW_PASS;
  const bool uses_upper =
      type == FILTER_FIR_HIGH_PASS || type == FILTER_FIR_BAND_PASS || type == FILTER_FIR_BAND_BARRIER;
  if ((uses_lower && !usable_corner(fl)) || (uses_upper && !usable_corner(fu))) return false;

  bool designed = true;
  if (is_fir(type)) {
    designed = design_fir(state, count, type, fs, window_kind, fl, fu);
  } else if (is_moving_average(type)) {
    state->half_length = kMovingAverageHalfLength;
    designed = reserve(state->work, state->work_capacity, uint64_t(count) + 2 * kMovingAverageHalfLength);
  } else if (type == FILTER_MEDIAN) {
    state->half_length = 1;
    designed = reserve(state->work, state->work_capacity, count);
  } else if (type == FILTER_BUTTERWORTH_LOW_PASS) {
    designed = design_butterworth(state, count, fs, fl);
  } else {
    state->half_length = 0;
  }
  if (!designed) {  // never leave a design that points at missing buffers
    state->count = 0;
    return false;
  }
  state->length_factor = static_cast<float>(2 * state->half_length + 1);
  state->type = type;
  state->count = count;
  return true;
}

bool Apply_Filter(float* data, FilterState* state) {
  if (!data || !state || state->count == 0) return false;
  const uint32_t n = state->count, m = state->half_length, type = state->type;
  if (is_moving_average(type) || is_fir(type)) {
    if (!state->work || (is_fir(type) && !state->taps)) return false;
    pad_edges(data, n, m, state->work);
    if (is_fir(type))
      fir_symmetric(state->work, n, m, state->taps, data);
    else
      moving_average(state->work, n, m, state->length_factor, data);
    return true;
  }
  if (type == FILTER_MEDIAN) return state->work && median_filter(data, n, state->work);
  if (type == FILTER_BUTTERWORTH_LOW_PASS)
    return state->work && state->coefficients && state->window &&
           butterworth_filter(data, n, state->coefficients, state->window, state->work);
  return true;  // no filter: the data stay as they are
}

bool Filter_Block(float* data, uint32_t count, uint32_t type, float sample_rate, float lower_frequency,
                  float upper_frequency, FilterState* state) {
  if (type == FILTER_FIR_BAND_PASS) {
    return Design_Filter(count, FILTER_FIR_LOW_PASS, sample_rate, kWindowHann, upper_frequency, upper_frequency,
                         state) &&
           Apply_Filter(data, state) &&
           Design_Filter(count, FILTER_FIR_HIGH_PASS, sample_rate, kWindowHann, lower_frequency, lower_frequency,
                         state) &&
           Apply_Filter(data, state);
  }
  return Design_Filter(count, type, sample_rate, kWindowHann, lower_frequency, upper_frequency, state) &&
         Apply_Filter(data, state);
}

float Cycle_Engine_Speed(const float* cycle_duration, uint32_t cycle, uint32_t number_of_strokes, float previous_speed,
                         float default_speed) {
  if (!cycle_duration) return default_speed;
  const float duration = cycle_duration[cycle];
  if (duration > 0.0f) return static_cast<float>(number_of_strokes * 30000.0 / duration);
  return previous_speed < kNearZero ? default_speed : previous_speed;
}

bool Filter_Crank_Angle_Cycles(const CrankAngleCycles& channel, uint32_t type, float lower_frequency,
                               float upper_frequency, float default_speed, FilterState* state) {
  if (!channel.data || !state || channel.blocks == 0 || !channel.block_samples || !channel.block_resolution)
    return false;
  uint64_t block_total = 0;
  for (uint32_t j = 0; j < channel.blocks; ++j) {
    if (channel.block_resolution[j] == 0) return false;
    block_total += channel.block_samples[j];
  }
  if (block_total > channel.samples_per_cycle) return false;  // the blocks must lie inside one cycle

  bool all_filtered = true;
  float speed = 0.0f;
  for (uint32_t c = 0; c < channel.cycles; ++c) {
    speed = Cycle_Engine_Speed(channel.cycle_duration, c, channel.number_of_strokes, speed, default_speed);
    float* block = channel.data + size_t(c) * channel.samples_per_cycle;
    for (uint32_t j = 0; j < channel.blocks; ++j) {
      const float rate = float(channel.crank_resolution / channel.block_resolution[j]) * speed / 60.0f;
      if (!Filter_Block(block, channel.block_samples[j], type, rate, lower_frequency, upper_frequency, state))
        all_filtered = false;
      block += channel.block_samples[j];
    }
  }
  return all_filtered;
}

namespace {

bool filter_time_channel(const FileData* file, ChannelData* channel, FilterState* state) {
  const Abscissa& abscissa = channel->abscissa;
  const uint32_t count = abscissa.samples[0];
  if (count > channel->samples_per_cycle) return false;  // the run holds samples_per_cycle values
  const double step_ms = double(abscissa.resolution[0]) * file->time_resolution;
  if (!(step_ms > 0.0)) return false;
  const auto rate = static_cast<float>(1.0 / (step_ms * 0.001));
  const FilterConfig& filter = channel->filter;
  return Design_Filter(count, filter.type, rate, kWindowHann, filter.lower_frequency, filter.upper_frequency, state) &&
         Apply_Filter(channel->data, state);
}

}  // namespace

bool Filter_Channel(FileData* file, uint32_t n, float default_speed) {
  if (!file || !file->channels || n >= file->number_of_channels) return false;
  ChannelData* channel = &file->channels[n];
  const Abscissa& abscissa = channel->abscissa;
  if (!channel->data || !channel->loaded || channel->filter.type == FILTER_NONE) return false;
  if (abscissa.type != ABSCISSA_CRANKANGLE && abscissa.type != ABSCISSA_TIME) return false;
  if (abscissa.number_of_blocks == 0 || !abscissa.samples || !abscissa.resolution) return false;

  FilterState state;
  Initialise_Filter(&state);
  bool filtered;
  if (abscissa.type == ABSCISSA_TIME) {
    filtered = filter_time_channel(file, channel, &state);
  } else {
    const CrankAngleCycles cycles{channel->data,
                                  file->number_of_cycles,
                                  channel->samples_per_cycle,
                                  abscissa.number_of_blocks,
                                  abscissa.samples,
                                  abscissa.resolution,
                                  file->crank_resolution,
                                  channel->cycle_duration,
                                  file->engine.number_of_strokes};
    filtered = Filter_Crank_Angle_Cycles(cycles, channel->filter.type, channel->filter.lower_frequency,
                                         channel->filter.upper_frequency, default_speed, &state);
  }
  Free_Filter(&state);
  // Only data that were filtered throughout count as filtered: the offline analysis
  // skips the filter for a marked channel, so a failed run stays unmarked and is retried.
  if (filtered) channel->filter.filtered = 1;
  return filtered;
}

// ---------------------------------------------------------------------------------------
// Savitzky-Golay weights from Gram polynomials

namespace {

// a (a - 1) ... (a - b + 1): b factors, 1 when b <= 0.
double falling_factorial(int a, int b) {
  double product = 1.0;
  for (int j = 0; j < b; ++j) product *= a - j;
  return product;
}

// Gram polynomial of order k over 2m + 1 points at i, s-th derivative.
double gram(int i, int m, int k, int s) {
  if (k > 0) {
    const double scale = double(k) * (2 * m - k + 1);
    return (4.0 * k - 2.0) / scale * (i * gram(i, m, k - 1, s) + s * gram(i, m, k - 1, s - 1)) -
           (double(k - 1) * (2 * m + k)) / scale * gram(i, m, k - 2, s);
  }
  return k == 0 && s == 0 ? 1.0 : 0.0;
}

}  // namespace

void Savitzky_Golay_Weights(uint32_t count, float* weights) {
  if (!weights || count == 0) return;
  const int m = static_cast<int>((count - 1) / 2);
  if (m == 0) {  // one point: smoothing leaves it as it is
    weights[0] = 1.0f;
    return;
  }
  for (int i = 0; i <= m; ++i) {
    double weight = 0.0;
    for (int k = 0; k <= 2; ++k)
      weight += (2 * k + 1) * falling_factorial(2 * m, k) / falling_factorial(2 * m + k + 1, k + 1) * gram(i, m, k, 0) *
                gram(0, m, k, 0);
    weights[m + i] = weights[m - i] = static_cast<float>(weight);
  }
}
