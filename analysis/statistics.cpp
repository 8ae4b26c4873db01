#include "analysis/statistics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "analysis/vector_math.h"
#include "util/log.h"

namespace {

constexpr float kNearZero = FLT_EPSILON;

float scale_of(int stats_type) { return stats_type == STATS_PERCENT ? 100.0f : 1.0f; }

struct Extent {
  double sum;
  float minimum;
  float maximum;
};

// Four values at a time in vector lanes: independent chains in flight. The extremes equal
// those of a sequential scan; the double sums differ from in-order ones far below float
// precision.
typedef float Floats4 __attribute__((vector_size(16)));
typedef float UnalignedFloats4 __attribute__((vector_size(16), aligned(4), may_alias));
typedef double Doubles2 __attribute__((vector_size(16)));

inline const UnalignedFloats4& floats4(const float* p) { return *reinterpret_cast<const UnalignedFloats4*>(p); }
inline Doubles2 low_half(Floats4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Doubles2); }
inline Doubles2 high_half(Floats4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Doubles2); }
inline double lane_sum(Doubles2 a, Doubles2 b) { return (a[0] + b[0]) + (a[1] + b[1]); }

// Sum, minimum and maximum of n >= 1 values.
Extent scan_values(const float* values, uint32_t n) {
  Doubles2 sum_low = {}, sum_high = {};
  Floats4 low = {values[0], values[0], values[0], values[0]}, high = low;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Floats4 v = floats4(values + i);
    sum_low += low_half(v);
    sum_high += high_half(v);
    high = v > high ? v : high;
    low = v < low ? v : low;
  }
  Extent e{lane_sum(sum_low, sum_high), values[0], values[0]};
  for (int k = 0; k < 4; ++k) {
    e.minimum = std::min(e.minimum, low[k]);
    e.maximum = std::max(e.maximum, high[k]);
  }
  for (; i < n; ++i) {
    e.sum += values[i];
    e.maximum = std::max(e.maximum, values[i]);
    e.minimum = std::min(e.minimum, values[i]);
  }
  return e;
}

// Standard deviation, skewness and excess kurtosis from the central sums of the second to
// fourth powers over a divisor (n - 1 for the sample statistics).
void set_shape(CycleStatistics* s, double s2, double s3, double s4, double divisor) {
  const double sd = std::sqrt(std::max(0.0, s2 / divisor));
  s->std_dev = static_cast<float>(sd);
  if (s->std_dev > kNearZero) {
    s->skewness = static_cast<float>(s3 / divisor / (sd * sd * sd));
    s->kurtosis = static_cast<float>(s4 / divisor / (sd * sd * sd * sd) - 3.0);
  } else {
    s->skewness = 0.0f;
    s->kurtosis = 0.0f;
  }
}

// lnv and cov relative to the mean; a mean near zero gives lnv = scale and cov = 0.
void set_normalised(CycleStatistics* s, float scale) {
  if (std::fabs(s->mean) > kNearZero) {
    s->lnv = s->minimum / s->mean * scale;
    s->cov = s->std_dev / s->mean * scale;
  } else {
    s->lnv = scale;
    s->cov = 0.0f;
  }
}

void set_extent(CycleStatistics* s, const Extent& e, uint32_t n) {
  s->sum = static_cast<float>(e.sum);
  s->mean = static_cast<float>(e.sum / n);
  s->minimum = e.minimum;
  s->maximum = e.maximum;
  s->range = e.maximum - e.minimum;
}

struct CentralSums {
  double s2 = 0, s3 = 0, s4 = 0;
  void add(double d) {
    const double d2 = d * d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
};

CentralSums central_sums(const float* values, uint32_t n, double mean) {
  Doubles2 s2[2] = {}, s3[2] = {}, s4[2] = {};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Floats4 v = floats4(values + i);
    const Doubles2 halves[2] = {low_half(v) - mean, high_half(v) - mean};
    for (int h = 0; h < 2; ++h) {
      const Doubles2 d = halves[h], d2 = d * d;
      s2[h] += d2;
      s3[h] += d2 * d;
      s4[h] += d2 * d2;
    }
  }
  CentralSums c{lane_sum(s2[0], s2[1]), lane_sum(s3[0], s3[1]), lane_sum(s4[0], s4[1])};
  for (; i < n; ++i) c.add(values[i] - mean);
  return c;
}

// Divisor of the within and pooled statistics; unscaled when it would be zero.
double pooled_divisor(uint32_t count, uint32_t window) {
  const double n = double(count) * window - 1.0;
  return n > kNearZero ? n : 1.0;
}

}  // namespace

void Calculate_Statistics(CycleStatistics* statistics, const float* values, uint32_t n, int stats_type) {
  if (!statistics || !values || n == 0) return;
  const Extent e = scan_values(values, n);
  set_extent(statistics, e, n);
  if (n > 1) {
    const CentralSums c = central_sums(values, n, e.sum / n);
    set_shape(statistics, c.s2, c.s3, c.s4, n - 1.0);
  } else {
    statistics->std_dev = statistics->skewness = statistics->kurtosis = 0.0f;
  }
  set_normalised(statistics, scale_of(stats_type));
}

void Calculate_Simple_Statistics(CycleStatistics* statistics, const float* values, uint32_t n, int stats_type) {
  if (!statistics || !values || n == 0) return;
  const Extent e = scan_values(values, n);
  set_extent(statistics, e, n);
  statistics->std_dev = 0.0f;
  if (n > 1) {
    const CentralSums c = central_sums(values, n, e.sum / n);
    statistics->std_dev = static_cast<float>(std::sqrt(c.s2 / (n - 1.0)));
  }
  statistics->lnv = scale_of(stats_type);
  statistics->cov = statistics->skewness = statistics->kurtosis = 0.0f;
}

namespace {

// Sums, sums of squares (double) and extremes of `width` adjacent columns over all cycles.
// The accumulators of the column tile stay in the cache while the cycles stream through it
// row after row, each row's part read front to back: a cycle is tens of kilobytes, so going
// down one column at a time would fetch every value from a page of its own. Each column still
// adds its cycles in cycle order.
// clang cannot clone function templates for targets; its builds take the default code.
#if defined(__clang__) || defined(KORDAL_NO_TARGET_CLONES)
#define KORDAL_TILE_CLONES
#else
#define KORDAL_TILE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

constexpr uint32_t kTileColumns = 4096;

struct ColumnTile {
  double sum[kTileColumns], squares[kTileColumns];
  float low[kTileColumns], high[kTileColumns];
};

// One cycle's samples added to the accumulators of `width` columns. A fixed width lets the
// loop vectorise without run-time checks, and the accumulators, passed apart, are known to
// share no memory with the samples.
template <uint32_t width>
KORDAL_TILE_CLONES void add_row(const float* __restrict row, double* __restrict sum, double* __restrict squares,
                                float* __restrict low, float* __restrict high) {
  for (uint32_t j = 0; j < width; ++j) {
    const float v = row[j];
    sum[j] += v;
    squares[j] += double(v) * v;
    high[j] = v > high[j] ? v : high[j];
    low[j] = v < low[j] ? v : low[j];
  }
}

template <uint32_t width>
KORDAL_TILE_CLONES void running_tile(const float* __restrict data, uint32_t samples, uint32_t cycles,
                                     double* __restrict sum, double* __restrict squares, float* __restrict low,
                                     float* __restrict high) {
  for (uint32_t j = 0; j < width; ++j) {
    sum[j] = squares[j] = 0.0;
    low[j] = high[j] = data[j];
  }
  for (uint32_t c = 0; c < cycles; ++c) add_row<width>(data + size_t(c) * samples, sum, squares, low, high);
}

template <uint32_t width>
void running_columns(StatisticsArray* a, const float* data, uint32_t samples, uint32_t cycles, uint32_t first,
                     ColumnTile& t) {
  running_tile<width>(data + first, samples, cycles, t.sum, t.squares, t.low, t.high);
  for (uint32_t j = 0; j < width; ++j) {
    const double mean = t.sum[j] / cycles;
    a->values[first + j] = static_cast<float>(t.sum[j]);
    a->mean[first + j] = static_cast<float>(mean);
    a->minimum[first + j] = t.low[j];
    a->maximum[first + j] = t.high[j];
    a->std_dev[first + j] = cycles > 1 ? static_cast<float>(std::sqrt(std::max(0.0, t.squares[j] - mean * t.sum[j]) /
                                                                      (cycles - 1.0)))
                                       : 0.0f;
  }
}

}  // namespace

void Calculate_Running_Statistics(StatisticsArray* a, const float* data, uint32_t samples, uint32_t cycles) {
  if (!a || !data || !a->values || !a->mean || !a->minimum || !a->maximum || !a->std_dev || samples == 0 || cycles == 0)
    return;
  // 96 KiB of accumulators per thread, kept: the analysis threads call this channel after
  // channel.
  thread_local std::unique_ptr<ColumnTile> tile;
  if (!tile) tile.reset(new (std::nothrow) ColumnTile);
  if (!tile) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  // Full tiles, then the rest in halving widths: each part still reads its rows in runs.
  uint32_t first = 0;
  const auto part = [&](auto width) {
    for (; first + width <= samples; first += width)
      running_columns<decltype(width)::value>(a, data, samples, cycles, first, *tile);
  };
  part(std::integral_constant<uint32_t, kTileColumns>{});
  part(std::integral_constant<uint32_t, 2048>{});
  part(std::integral_constant<uint32_t, 1024>{});
  part(std::integral_constant<uint32_t, 512>{});
  part(std::integral_constant<uint32_t, 256>{});
  part(std::integral_constant<uint32_t, 128>{});
  part(std::integral_constant<uint32_t, 64>{});
  part(std::integral_constant<uint32_t, 16>{});
  part(std::integral_constant<uint32_t, 1>{});
}

bool Start_Running_Statistics(RunningSampleStatistics* running, uint32_t samples) {
  if (!running || samples == 0) return false;
  try {
    running->sum.assign(samples, 0.0);
    running->squares.assign(samples, 0.0);
    running->low.assign(samples, 0.0f);
    running->high.assign(samples, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  running->cycles = 0;
  return true;
}

void Add_Running_Statistics(RunningSampleStatistics* running, const float* cycle) {
  const uint32_t samples = static_cast<uint32_t>(running->sum.size());
  if (running->cycles++ == 0) {
    std::copy_n(cycle, samples, running->low.data());
    std::copy_n(cycle, samples, running->high.data());
  }
  uint32_t j = 0;
  for (; j + 256 <= samples; j += 256)
    add_row<256>(cycle + j, &running->sum[j], &running->squares[j], &running->low[j], &running->high[j]);
  for (; j < samples; ++j)
    add_row<1>(cycle + j, &running->sum[j], &running->squares[j], &running->low[j], &running->high[j]);
}

void Finish_Running_Statistics(const RunningSampleStatistics& r, StatisticsArray* a) {
  if (!a || !a->values || !a->mean || !a->minimum || !a->maximum || !a->std_dev || r.cycles == 0) return;
  const uint32_t cycles = r.cycles;
  for (size_t j = 0; j < r.sum.size(); ++j) {
    const double mean = r.sum[j] / cycles;
    a->values[j] = static_cast<float>(r.sum[j]);
    a->mean[j] = static_cast<float>(mean);
    a->minimum[j] = r.low[j];
    a->maximum[j] = r.high[j];
    a->std_dev[j] =
        cycles > 1 ? static_cast<float>(std::sqrt(std::max(0.0, r.squares[j] - mean * r.sum[j]) / (cycles - 1.0))) : 0.0f;
  }
}

uint32_t Binned_Statistics_Bins(uint32_t units_class, float maximum, float resolution) {
  if (!(maximum >= kNearZero) || !(resolution >= kNearZero)) return 0;
  if (units_class == 19) {  // Hz: the grid is given in fiftieths
    maximum *= 50.0f;
    resolution *= 50.0f;
  }
  const double bins = std::floor(double(maximum) / resolution) + 1.0;
  return bins < double(UINT32_MAX) ? static_cast<uint32_t>(bins) : 0;
}

void Calculate_Binned_Statistics(StatisticsArray* a, const float* y, const float* x, uint32_t units_class,
                                 uint32_t points_per_trace, uint32_t traces, float maximum, float resolution) {
  if (!a || !y || !x || !a->mean || !a->minimum || !a->maximum || !a->std_dev || points_per_trace == 0 || traces == 0)
    return;
  const uint32_t bins = Binned_Statistics_Bins(units_class, maximum, resolution);
  if (bins == 0) return;
  const double step = units_class == 19 ? resolution * 50.0f : resolution;

  std::unique_ptr<float[]> low(new (std::nothrow) float[bins]);
  std::unique_ptr<float[]> high(new (std::nothrow) float[bins]);
  std::unique_ptr<uint32_t[]> count(new (std::nothrow) uint32_t[bins]());
  std::unique_ptr<double[]> sum(new (std::nothrow) double[bins]());
  std::unique_ptr<double[]> squares(new (std::nothrow) double[bins]());
  if (!low || !high || !count || !sum || !squares) {
    logmessage(LOG_FATAL, "Out of memory\n");
    return;
  }
  std::fill_n(low.get(), bins, FLT_MAX);
  std::fill_n(high.get(), bins, -FLT_MAX);

  for (uint32_t t = 0; t < traces; ++t) {
    const float* tx = x + size_t(t) * points_per_trace;
    const float* ty = y + size_t(t) * points_per_trace;
    for (uint32_t j = 0; j < points_per_trace; ++j) {
      const double x0 = tx[j];
      if (!(x0 >= 0.0)) continue;
      double x1 = x0, slope = 0.0;
      if (j + 1 < points_per_trace && tx[j + 1] > tx[j]) {
        x1 = tx[j + 1];
        slope = (double(ty[j + 1]) - ty[j]) / (x1 - x0);
      }
      const double first = std::floor(x0 / step);
      const double end = std::min(std::floor(x1 / step) + 1.0, double(bins));
      for (double k = first; k < end; k += 1.0) {
        const double bx = k * step;
        if (bx < x0 || bx >= x1) continue;
        const auto b = static_cast<uint32_t>(k);
        const auto v = static_cast<float>(ty[j] + (bx - x0) * slope);
        low[b] = std::min(low[b], v);
        high[b] = std::max(high[b], v);
        ++count[b];
        sum[b] += v;
        squares[b] += double(v) * v;
      }
    }
  }

  for (uint32_t b = 0; b < bins; ++b) {
    if (count[b] == 0) {
      a->mean[b] = a->minimum[b] = a->maximum[b] = a->std_dev[b] = 0.0f;
      continue;
    }
    const double mean = sum[b] / count[b];
    a->mean[b] = static_cast<float>(mean);
    a->minimum[b] = low[b];
    a->maximum[b] = high[b];
    a->std_dev[b] = count[b] == 1
                        ? 0.0f
                        : static_cast<float>(std::sqrt(std::max(0.0, squares[b] - sum[b] * mean) / (count[b] - 1.0)));
  }
}

// ---------------------------------------------------------------------------------------
// Group statistics

namespace {

void add_moment(RunningMoments* m, float value) {
  if (m->count == 0) {
    m->minimum = m->maximum = value;
  } else {
    m->minimum = std::min(m->minimum, value);
    m->maximum = std::max(m->maximum, value);
  }
  const double v = value, v2 = v * v;
  ++m->count;
  m->sum += v;
  m->sum_squares += v2;
  m->sum_cubes += v2 * v;
  m->sum_fourth += v2 * v2;
}

void rebuild_moments(RunningMoments* m, const float* values, uint32_t count) {
  *m = RunningMoments{};
  for (uint32_t i = 0; i < count; ++i) add_moment(m, values[i]);
}

void statistics_from_moments(CycleStatistics* s, const RunningMoments& m, float scale) {
  const double n = m.count, mean = m.sum / n;
  s->sum = static_cast<float>(m.sum);
  s->mean = static_cast<float>(mean);
  s->minimum = m.minimum;
  s->maximum = m.maximum;
  s->range = m.maximum - m.minimum;
  if (m.count >= 2) {
    const double s2 = m.sum_squares - n * mean * mean;
    const double s3 = m.sum_cubes - 3 * mean * m.sum_squares + 2 * n * mean * mean * mean;
    const double s4 =
        m.sum_fourth - 4 * mean * m.sum_cubes + 6 * mean * mean * m.sum_squares - 3 * n * mean * mean * mean * mean;
    set_shape(s, s2, s3, s4, n - 1);
  } else {
    s->std_dev = s->skewness = s->kurtosis = 0.0f;
  }
  set_normalised(s, scale);
}

void member_and_mean_statistics(const GroupTypeStatistics& g, const GroupMember* members, uint32_t count,
                                uint32_t cycle, int stats_type) {
  if (!g.member_statistics || !g.mean_statistics || !g.cycle_series || !g.cycle_series->values || !g.moments) return;
  std::unique_ptr<float[]> at_cycle(new (std::nothrow) float[count]);
  if (!at_cycle) return;
  for (uint32_t i = 0; i < count; ++i) at_cycle[i] = members[i].results[cycle];
  Calculate_Statistics(g.member_statistics, at_cycle.get(), count, stats_type);

  StatisticsArray& series = *g.cycle_series;
  series.values[cycle] = g.member_statistics->sum;
  if (g.moments->count != cycle) rebuild_moments(g.moments, series.values, cycle);
  add_moment(g.moments, series.values[cycle]);
  statistics_from_moments(g.mean_statistics, *g.moments, scale_of(stats_type));
  if (series.minimum) series.minimum[cycle] = g.mean_statistics->minimum;
  if (series.maximum) series.maximum[cycle] = g.mean_statistics->maximum;
  if (series.mean) series.mean[cycle] = g.mean_statistics->mean;
  if (series.std_dev) series.std_dev[cycle] = g.mean_statistics->std_dev;
}

float mean_of_member_means(const GroupMember* members, uint32_t count) {
  double sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += members[i].cycle_statistics->mean;
  return static_cast<float>(sum / count);
}

void pooled_statistics(CycleStatistics* s, const GroupMember* members, uint32_t count, uint32_t window,
                       int stats_type) {
  s->minimum = members[0].cycle_statistics->minimum;
  s->maximum = members[0].cycle_statistics->maximum;
  for (uint32_t i = 1; i < count; ++i) {
    s->minimum = std::min(s->minimum, members[i].cycle_statistics->minimum);
    s->maximum = std::max(s->maximum, members[i].cycle_statistics->maximum);
  }
  s->range = s->maximum - s->minimum;
  s->mean = mean_of_member_means(members, count);
  CentralSums c;
  for (uint32_t i = 0; i < count; ++i) {
    const CentralSums m = central_sums(members[i].results, window, s->mean);
    c.s2 += m.s2, c.s3 += m.s3, c.s4 += m.s4;
  }
  set_shape(s, c.s2, c.s3, c.s4, pooled_divisor(count, window));
  set_normalised(s, scale_of(stats_type));
}

void within_statistics(CycleStatistics* s, const GroupMember* members, uint32_t count, uint32_t window,
                       int stats_type) {
  s->mean = mean_of_member_means(members, count);
  CentralSums c;
  for (uint32_t i = 0; i < count; ++i) {
    const CentralSums m = central_sums(members[i].results, window, members[i].cycle_statistics->mean);
    c.s2 += m.s2, c.s3 += m.s3, c.s4 += m.s4;
  }
  set_shape(s, c.s2, c.s3, c.s4, pooled_divisor(count, window));
  s->cov = std::fabs(s->mean) > kNearZero ? s->std_dev / s->mean * scale_of(stats_type) : 0.0f;
}

}  // namespace

void Calculate_Group_Cycle_Statistics(const GroupTypeStatistics& group, const GroupMember* members, uint32_t count,
                                      uint32_t cycle, uint32_t window, uint32_t flags, int stats_type) {
  if (!members || count == 0 || window == 0) return;
  for (uint32_t i = 0; i < count; ++i)
    if (!members[i].results || !members[i].cycle_statistics) return;
  if (flags & kGroupMemberStatistics) member_and_mean_statistics(group, members, count, cycle, stats_type);
  if ((flags & kGroupPooledStatistics) && group.pooled_statistics)
    pooled_statistics(group.pooled_statistics, members, count, window, stats_type);
  if ((flags & kGroupWithinStatistics) && group.within_statistics)
    within_statistics(group.within_statistics, members, count, window, stats_type);
}

namespace {
// Theta indices from a member's TDC to the first member's, in whole degrees (reduced by
// whole engine cycles, which the wrap into one cycle ignores anyway).
int64_t tdc_shift(const GroupTraceMember& first, const GroupTraceMember& member, uint32_t crank_resolution,
                  uint32_t number_of_strokes) {
  const double degrees = std::fmod(std::floor(double(first.tdc_offset) - member.tdc_offset), 180.0 * number_of_strokes);
  return std::isfinite(degrees) ? static_cast<int64_t>(degrees) * crank_resolution / 360 : 0;
}
}  // namespace

void Calculate_Group_Trace_Statistics(StatisticsArray* trace, const uint32_t* sample_theta_index, uint32_t samples,
                                      const GroupTraceMember* members, uint32_t count, uint32_t crank_resolution,
                                      uint32_t number_of_strokes) {
  if (!trace || !trace->values || !trace->mean || !trace->minimum || !trace->maximum || !trace->std_dev ||
      !sample_theta_index || !members || count == 0)
    return;
  // Theta indices of one engine cycle, -90 x strokes to +90 x strokes degrees.
  const int64_t cycle = Group_Samples_Per_Cycle(crank_resolution, number_of_strokes);
  if (cycle == 0) return;
  const int64_t cycle_start = cycle / 2;
  // Each member's shift to the first member's TDC, once per call rather than per point.
  constexpr uint32_t kShiftsOnStack = 64;
  int64_t stack_shifts[kShiftsOnStack];
  std::vector<int64_t> heap_shifts(count > kShiftsOnStack ? count : 0);
  int64_t* shifts = count > kShiftsOnStack ? heap_shifts.data() : stack_shifts;
  for (uint32_t m = 0; m < count; ++m) shifts[m] = tdc_shift(members[0], members[m], crank_resolution, number_of_strokes);
  for (uint32_t i = 0; i < samples; ++i) {
    double sum = 0.0;
    float low = FLT_MAX, high = -FLT_MAX;
    uint32_t contributors = 0;
    for (uint32_t m = 0; m < count; ++m) {
      const GroupTraceMember& member = members[m];
      if (!member.statistics || !member.statistics->mean || !member.theta_sample) continue;
      const int64_t shifted = sample_theta_index[i] + shifts[m];
      const int64_t theta = cycle_start + ((shifted - cycle_start) % cycle + cycle) % cycle;
      if (theta >= member.theta_length) continue;
      const uint32_t sample = member.theta_sample[theta];
      sum += member.statistics->mean[sample];
      if (member.statistics->minimum) low = std::min(low, member.statistics->minimum[sample]);
      if (member.statistics->maximum) high = std::max(high, member.statistics->maximum[sample]);
      ++contributors;
    }
    trace->values[i] = static_cast<float>(sum);
    trace->minimum[i] = low;
    trace->maximum[i] = high;
    trace->mean[i] = contributors ? static_cast<float>(sum / contributors) : 0.0f;
    trace->std_dev[i] = 0.0f;
  }
}

uint32_t Group_Samples_Per_Cycle(uint32_t crank_resolution, uint32_t number_of_strokes) {
  return static_cast<uint32_t>(uint64_t(number_of_strokes) * 180u * crank_resolution / 360u);
}

// ---------------------------------------------------------------------------------------
// Fits and lookups

namespace {

// The four sums of a straight-line fit, four partial sums each, added in a fixed order.
struct FitSums {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
};
KORDAL_VECTOR_LOOPS FitSums fit_sums(uint32_t n, const float* __restrict x, const float* __restrict y) {
  constexpr uint32_t kLanes = 4;
  double sx[kLanes] = {}, sy[kLanes] = {}, sxx[kLanes] = {}, sxy[kLanes] = {};
  uint32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (uint32_t l = 0; l < kLanes; ++l) {
      const double u = x[i + l], v = y[i + l];
      sx[l] += u;
      sy[l] += v;
      sxx[l] += u * u;
      sxy[l] += u * v;
    }
  }
  FitSums s;
  for (uint32_t l = 0; l < kLanes; ++l) {
    s.sx += sx[l];
    s.sy += sy[l];
    s.sxx += sxx[l];
    s.sxy += sxy[l];
  }
  for (; i < n; ++i) {
    s.sx += x[i];
    s.sy += y[i];
    s.sxx += double(x[i]) * x[i];
    s.sxy += double(x[i]) * y[i];
  }
  return s;
}

}  // namespace

int Linear_Fit(uint32_t n, const float* x, const float* y, float* intercept, float* slope) {
  if (n == 0 || !x || !y || !intercept || !slope) return 0;
  const auto [sx, sy, sxx, sxy] = fit_sums(n, x, y);
  const double d = n * sxx - sx * sx;
  if (std::fabs(d) < kNearZero) {
    *intercept = *slope = 0.0f;
    return 0;
  }
  *intercept = static_cast<float>((sy * sxx - sx * sxy) / d);
  *slope = static_cast<float>((n * sxy - sy * sx) / d);
  return 1;
}

namespace {
double determinant3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
}  // namespace

int Quadratic_Fit(uint32_t n, const float* x, const float* y, float* a0, float* a1, float* a2) {
  if (n == 0 || !x || !y || !a0 || !a1 || !a2) return 0;
  double sx[5] = {};  // sums of x^0 .. x^4
  double sy[3] = {};  // sums of y, xy, x^2 y
  for (uint32_t i = 0; i < n; ++i) {
    double p = 1.0;
    for (int k = 0; k < 5; ++k, p *= x[i]) {
      sx[k] += p;
      if (k < 3) sy[k] += p * y[i];
    }
  }
  const double normal[3][3] = {{sx[0], sx[1], sx[2]}, {sx[1], sx[2], sx[3]}, {sx[2], sx[3], sx[4]}};
  const double d = determinant3(normal);
  float* out[3] = {a0, a1, a2};
  if (std::fabs(d) < kNearZero) {
    for (float* o : out) *o = 0.0f;
    return 0;
  }
  for (int column = 0; column < 3; ++column) {  // Cramer's rule
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = c == column ? sy[r] : normal[r][c];
    *out[column] = static_cast<float>(determinant3(m) / d);
  }
  return 1;
}

float Interpolate_Table(const float* x_table, const float* y_table, uint32_t n, float x) {
  if (!x_table || !y_table || n == 0) return 0.0f;
  if (x <= x_table[0]) return y_table[0];
  if (x >= x_table[n - 1]) return y_table[n - 1];
  uint32_t i = 1;
  while (x > x_table[i]) ++i;  // stops at n - 1 at the latest; x_table[i - 1] < x holds
  const float fraction = (x - x_table[i - 1]) / (x_table[i] - x_table[i - 1]);
  return y_table[i - 1] + fraction * (y_table[i] - y_table[i - 1]);
}

// ---------------------------------------------------------------------------------------
// Scans

namespace {

// Extremes of n > 0 values in eight lanes, each starting from the first value: a NaN
// after it never wins, as in a sequential scan.
KORDAL_VECTOR_LOOPS void lane_extremes(const float* values, uint32_t n, float* minimum, float* maximum) {
  using kordal::analysis::At8;
  kordal::analysis::Floats8 low, high;
  for (int l = 0; l < 8; ++l) low[l] = high[l] = values[0];
  uint32_t i = 1;
  for (; i + 8 <= n; i += 8) {
    const kordal::analysis::Floats8 v = At8(values + i).v;
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  float lowest = values[0], highest = values[0];
  for (int l = 0; l < 8; ++l) {
    lowest = low[l] < lowest ? low[l] : lowest;
    highest = high[l] > highest ? high[l] : highest;
  }
  for (; i < n; ++i) {
    lowest = values[i] < lowest ? values[i] : lowest;
    highest = values[i] > highest ? values[i] : highest;
  }
  *minimum = lowest;
  *maximum = highest;
}

}  // namespace

uint32_t Min_Max(const float* values, uint32_t n, float* minimum, float* maximum) {
  float low = 0.0f, high = 0.0f;
  if (values && n > 0) lane_extremes(values, n, &low, &high);
  if (minimum) *minimum = low;
  if (maximum) *maximum = high;
  return n;
}

float Max_Value(const float* values, uint32_t n) {
  float high;
  Min_Max(values, n, nullptr, &high);
  return high;
}

float Min_Value(const float* values, uint32_t n) {
  float low;
  Min_Max(values, n, &low, nullptr);
  return low;
}

void Min_Max_Strided(const double* values, uint32_t n, double* minimum, double* maximum, uint32_t first,
                     uint32_t stride) {
  double low = 0.0, high = 0.0;
  if (values && n > 0) {
    const double* v = values + first;
    low = high = v[0];
    for (uint32_t i = 1; i < n; ++i) {
      const double value = v[size_t(i) * stride];
      low = value < low ? value : low;
      high = value > high ? value : high;
    }
  }
  if (minimum) *minimum = low;
  if (maximum) *maximum = high;
}

float Sum_Values(const float* values, uint32_t n) {
  if (!values) return 0.0f;
  float sum = 0.0f;
  for (uint32_t i = 0; i < n; ++i) sum += values[i];
  return sum;
}

// ---------------------------------------------------------------------------------------
// Sorts

namespace {

uint32_t float_bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Stable ascending sort of items by the unsigned 32-bit key of each, then the items with
// the sign bit set (negative floats, largest magnitude last) reversed and moved to the
// front: ascending float order, -0 before +0. Byte-wise passes give the same order as a
// bit-by-bit stable sort at an eighth of the passes. `given` (n items) is the scratch space
// when not null; otherwise it is allocated, and false means that memory is short.
template <class Item, class KeyOf>
bool sort_by_float_key(Item* items, uint32_t n, KeyOf key_of, Item* given = nullptr) {
  if (n < 2) return true;
  std::unique_ptr<Item[]> owned(given ? nullptr : new (std::nothrow) Item[n]);
  Item* const scratch = given ? given : owned.get();
  if (!scratch) return false;

  uint32_t counts[4][256] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t key = key_of(items[i]);
    for (int pass = 0; pass < 4; ++pass) ++counts[pass][(key >> (8 * pass)) & 0xFF];
  }
  Item* from = items;
  Item* to = scratch;
  for (int pass = 0; pass < 4; ++pass) {
    const int shift = 8 * pass;
    if (counts[pass][(key_of(from[0]) >> shift) & 0xFF] == n) continue;  // every key shares this byte
    uint32_t offset[256];
    uint32_t total = 0;
    for (int b = 0; b < 256; ++b) {
      offset[b] = total;
      total += counts[pass][b];
    }
    for (uint32_t i = 0; i < n; ++i) to[offset[(key_of(from[i]) >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }

  uint32_t negatives = 0;
  for (int b = 0x80; b < 256; ++b) negatives += counts[3][b];
  if (from == items) {
    if (negatives == 0) return true;
    std::copy_n(items, n, scratch);
    from = scratch;
  }
  const uint32_t positives = n - negatives;
  std::reverse_copy(from + positives, from + n, items);
  std::copy_n(from, positives, items + negatives);
  return true;
}

bool sort_indices_by_value(const float* values, uint32_t* indices, uint32_t n, int order) {
  if (!sort_by_float_key(indices, n, [values](uint32_t i) { return float_bits(values[i]); })) return false;
  if (order == kSortDescending) std::reverse(indices, indices + n);
  return true;
}

}  // namespace

void Sort_Floats(float* values, uint32_t n) {
  if (!values) return;
  sort_by_float_key(values, n, float_bits);
}

float Median(float* values, uint32_t n) { return Median(values, n, nullptr); }

float Median(float* values, uint32_t n, float* scratch) {
  if (!values || n == 0) return 0.0f;
  if (n == 1) return values[0];
  sort_by_float_key(values, n, float_bits, scratch);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0f;
}

void Sort_Index(const float* values, uint32_t* indices, uint32_t n, int order) {
  if (!values || !indices || n == 0) return;
  std::unique_ptr<uint32_t[]> permutation(new (std::nothrow) uint32_t[n]);
  if (!permutation) return;
  for (uint32_t i = 0; i < n; ++i) permutation[i] = i;
  if (sort_indices_by_value(values, permutation.get(), n, order)) std::copy_n(permutation.get(), n, indices);
}

void Sort_Ring_Window_Index(const float* values, uint32_t* indices, uint32_t ring_size, uint32_t position, uint32_t n,
                            int order) {
  if (!values || !indices || n == 0 || ring_size < n) return;
  const uint32_t oldest = static_cast<uint32_t>((uint64_t(position % ring_size) + ring_size - n) % ring_size);
  for (uint32_t i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>((uint64_t(oldest) + i) % ring_size);
  sort_indices_by_value(values, indices, n, order);
}

void Sort_Values(const float* values, uint32_t* permutation, uint32_t ring_size, uint32_t display_count, uint32_t n,
                 int order) {
  Sort_Ring_Window_Index(values, permutation, ring_size, display_count, n, order);
}
