#include "realtime/ring_statistics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "analysis/statistics.h"
#include "analysis/vector_math.h"

namespace kordal::realtime {

namespace {

constexpr float kEpsilon = FLT_EPSILON;

// The window's positions: `first` to `last`, both ends included, read at position mod R.
struct Window {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t ring = 0;
  uint32_t count() const { return last - first + 1; }
  uint32_t slot(uint32_t position) const { return position < ring ? position : position - ring; }
};

Window MakeWindow(uint32_t ring, uint32_t start, uint32_t end) {
  Window w;
  w.ring = ring;
  w.first = start;
  w.last = end < start ? end + ring : end;
  return w;
}

bool Valid(const Window& w, uint32_t end) { return w.ring != 0 && end < w.ring && w.count() <= w.ring; }

float UnitsScale(int32_t units) { return units == STATS_PERCENT ? 100.0f : 1.0f; }

// LNV and CoV of a mean; a mean of 0 has LNV k and CoV 0.
void SetRatios(CycleStatistics* out, float minimum, float mean, float deviation, float k) {
  if (mean != 0.0f) {
    out->lnv = minimum / mean * k;
    out->cov = deviation / mean * k;
  } else {
    out->lnv = k;
    out->cov = 0.0f;
  }
}

// One value with no spread.
void SetSingle(CycleStatistics* out, float v, float k) {
  out->sum = out->mean = out->minimum = out->maximum = v;
  out->std_dev = out->skewness = out->kurtosis = out->range = out->cov = 0.0f;
  out->lnv = k;
}

// Sums of the second, third and fourth powers of deviations.
struct Moments {
  float s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
  void Add(float d) {
    const float d2 = d * d;
    s2 += d2;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
};

// Standard deviation, skewness and kurtosis from the moments over `divisor`; all 0 where
// they are not defined (no divisor, or a deviation not above `least`).
void SetShape(CycleStatistics* out, const Moments& m, float divisor, float least) {
  out->std_dev = out->skewness = out->kurtosis = 0.0f;
  if (!(divisor > 0.0f)) return;
  const float s = std::sqrt(m.s2 / divisor);
  out->std_dev = s;
  if (!(s > least)) return;
  out->skewness = (m.s3 / divisor) / (s * s * s);
  out->kurtosis = (m.s4 / divisor) / (s * s * s * s) - 3.0f;
}

bool HasArrays(const StatisticsArray* a) {
  return a != nullptr && a->mean != nullptr && a->minimum != nullptr && a->maximum != nullptr && a->std_dev != nullptr;
}

AnalysisConfig* ConfigOf(AnalysisCollection* collection, uint32_t channel) {
  if (channel < collection->number_of_configs && collection->configs[channel].channel == channel)
    return &collection->configs[channel];
  return Find_AnalysisConfig(collection, channel);
}

// The member's results of `type` when it stores them (state 3 or more), else null.
const float* StoredResults(const AnalysisConfig* config, uint32_t type) {
  if (config == nullptr || config->requested == nullptr || config->results == nullptr ||
      type >= config->number_of_types || config->requested[type] < ANALYSIS_REQUESTED)
    return nullptr;
  return config->results[type].data;
}

// Scratch of the statistics thread: the members of one group, kept between calls so that a
// cycle allocates nothing once the largest group has been seen.
struct GroupScratch {
  std::vector<const AnalysisConfig*> configs;
  std::vector<const float*> values;
  std::vector<const SlidingWindow*> windows;  // of each member's values, null where it has none
  std::vector<GroupTraceMember> traces;
};

// Statistics of the values in a window, as CalculateValueStatistics gives them.
void WindowValueStatistics(CycleStatistics* out, const SlidingWindow& window, float k) {
  const uint32_t n = window.count();
  const float sum = static_cast<float>(window.Sum());
  if (n <= 1) {
    SetSingle(out, sum, k);
    return;
  }
  const float mean = sum / static_cast<float>(n);
  double s2 = 0, s3 = 0, s4 = 0;
  window.CentralSums(mean, &s2, &s3, &s4);
  out->sum = sum;
  out->mean = mean;
  out->minimum = window.Minimum();
  out->maximum = window.Maximum();
  out->range = out->maximum - out->minimum;
  SetShape(out, Moments{static_cast<float>(s2), static_cast<float>(s3), static_cast<float>(s4)}, static_cast<float>(n - 1),
           0.0f);
  SetRatios(out, out->minimum, mean, out->std_dev, k);
}

// Cycle and cycle-sum statistics of a cycle-value result (STATS_CYCLE).
void CycleGroupStatistics(const DAQStructure& daq, StatisticsGroup& group, uint32_t type, const GroupScratch& s,
                          const Window& w, SlidingWindow& sums_window, float k) {
  const uint32_t c = w.slot(w.last);
  CycleStatistics* cycle = group.member_statistics ? &group.member_statistics[type] : nullptr;
  CycleStatistics* sum_statistics = group.mean_statistics ? &group.mean_statistics[type] : nullptr;
  StatisticsArray* series = group.cycle_series ? &group.cycle_series[type] : nullptr;
  if (cycle == nullptr) return;
  float sum = 0.0f, low = FLT_MAX, high = -FLT_MAX;
  uint32_t contributing = 0;
  for (const float* v : s.values) {
    if (v == nullptr) continue;
    sum += v[c];
    low = std::min(low, v[c]);
    high = std::max(high, v[c]);
    ++contributing;
  }
  if (contributing == 0) return;
  const float mean = sum / static_cast<float>(contributing);
  Moments m;
  for (const float* v : s.values)
    if (v != nullptr) m.Add(v[c] - mean);
  cycle->sum = sum;
  cycle->mean = mean;
  cycle->minimum = low;
  cycle->maximum = high;
  cycle->range = high - low;
  SetShape(cycle, m, static_cast<float>(contributing - 1), kEpsilon);
  SetRatios(cycle, low, mean, cycle->std_dev, k);

  const bool series_fits = series != nullptr && series->values != nullptr && HasArrays(series) &&
                           group.series_length >= RingSize(daq) && c < group.series_length;
  if (!series_fits) {
    if (sum_statistics != nullptr && s.values.size() == 1) *sum_statistics = *cycle;
    return;
  }
  series->values[c] = sum;
  if (sum_statistics == nullptr) return;
  if (s.values.size() == 1) {
    // One member: the sum is that member's value, with no spread of its own.
    *sum_statistics = *cycle;
  } else {
    if (!sums_window.Update(series->values, w.first, w.last, w.ring)) return;
    WindowValueStatistics(sum_statistics, sums_window, k);
  }
  series->minimum[c] = sum_statistics->minimum;
  series->maximum[c] = sum_statistics->maximum;
  series->mean[c] = sum_statistics->mean;
  series->std_dev[c] = sum_statistics->std_dev;
}

// Engine statistics about the engine mean or about each cylinder's mean, over the window of
// every contributing member.
void EngineGroupStatistics(StatisticsGroup& group, uint32_t type, const GroupScratch& s, const Window& w, float k,
                           bool about_cylinder_means) {
  CycleStatistics* out = about_cylinder_means ? (group.within_statistics ? &group.within_statistics[type] : nullptr)
                                              : (group.pooled_statistics ? &group.pooled_statistics[type] : nullptr);
  if (out == nullptr) return;
  float mean_sum = 0.0f, low = FLT_MAX, high = -FLT_MAX;
  uint32_t contributing = 0;
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (s.values[i] == nullptr) continue;
    const CycleStatistics& member = s.configs[i]->cycle_statistics[type];
    mean_sum += member.mean;
    low = std::min(low, member.minimum);
    high = std::max(high, member.maximum);
    ++contributing;
  }
  if (contributing == 0) return;
  const float mean = mean_sum / static_cast<float>(contributing);
  if (contributing == 1) {
    if (about_cylinder_means) {
      out->mean = mean;
      out->std_dev = out->skewness = out->kurtosis = out->cov = 0.0f;
      out->lnv = k;
    } else {
      SetSingle(out, mean, k);
    }
    return;
  }
  double s2 = 0, s3 = 0, s4 = 0;
  for (size_t i = 0; i < s.values.size(); ++i) {
    if (s.values[i] == nullptr || s.windows[i] == nullptr) continue;
    const float centre = about_cylinder_means ? s.configs[i]->cycle_statistics[type].mean : mean;
    double a = 0, b = 0, c = 0;
    s.windows[i]->CentralSums(centre, &a, &b, &c);
    s2 += a, s3 += b, s4 += c;
  }
  const Moments m{static_cast<float>(s2), static_cast<float>(s3), static_cast<float>(s4)};
  const float divisor = static_cast<float>(w.count()) * static_cast<float>(contributing) - 1.0f;
  out->mean = mean;
  SetShape(out, m, divisor, about_cylinder_means ? kEpsilon : 0.0f);
  if (about_cylinder_means) {
    out->cov = mean != 0.0f ? out->std_dev / mean * k : 0.0f;
    return;
  }
  out->minimum = low;
  out->maximum = high;
  out->range = high - low;
  SetRatios(out, low, mean, out->std_dev, k);
}

// Per-point statistics across the members of a crank-angle result, each member read at the
// same angle from its own firing TDC.
void TraceGroupStatistics(const FileData* file, StatisticsGroup& group, uint32_t type, GroupScratch& s) {
  if (type == AnalysisType::ANGULAR_TORQUE_SUM || group.trace_statistics == nullptr || group.trace_lengths == nullptr)
    return;
  const ChannelData& first = s.configs[0]->results[type];
  const uint32_t points = std::min(first.samples_per_cycle, group.trace_lengths[type]);
  if (points == 0 || first.abscissa.sample_theta_index == nullptr) return;
  s.traces.clear();
  for (const AnalysisConfig* config : s.configs) {
    GroupTraceMember member{};
    if (config != nullptr && config->results != nullptr && type < config->number_of_types &&
        config->statistics_arrays != nullptr) {
      const ChannelData& r = config->results[type];
      member.statistics = &config->statistics_arrays[type];
      member.theta_sample = r.abscissa.theta_sample;
      member.theta_length = r.abscissa.number_of_blocks != 0 && r.abscissa.samples != nullptr &&
                                    r.abscissa.start != nullptr && r.abscissa.resolution != nullptr
                                ? Abscissa_Theta_End(&r.abscissa)
                                : 0;
      member.tdc_offset = r.tdc_offset;
    }
    s.traces.push_back(member);
  }
  Calculate_Group_Trace_Statistics(&group.trace_statistics[type], first.abscissa.sample_theta_index, points,
                                   s.traces.data(), static_cast<uint32_t>(s.traces.size()), file->crank_resolution,
                                   file->engine.number_of_strokes);
}

// The frequency record that holds a spectrum's x values, and its units class.
uint32_t FrequencyPartner(uint32_t type, int32_t* units_class) {
  *units_class = kUnitsFrequency;
  switch (type) {
    case AnalysisType::FFT_REFERENCE: return AnalysisType::FFT_REFERENCE_FREQUENCY;
    case AnalysisType::FFT_TORQUE_SUM: return AnalysisType::FFT_TORQUE_SUM_FREQUENCY;
    case AnalysisType::FFT_KNOCK_PRESSURE: return AnalysisType::FFT_KNOCK_PRESSURE_FREQUENCY;
    case AnalysisType::FFT_TOOTH_PERIOD: *units_class = kUnitsHertz; return AnalysisType::FFT_TOOTH_PERIOD_FREQUENCY;
    default: return AnalysisType::FFT_FREQUENCY;
  }
}

// One trace into the running sums and extremes of each point.
KORDAL_VECTOR_LOOPS void AccumulateTrace(const float* __restrict v, float* __restrict sum, float* __restrict low,
                                         float* __restrict high, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    sum[i] += v[i];
    low[i] = v[i] < low[i] ? v[i] : low[i];
    high[i] = v[i] > high[i] ? v[i] : high[i];
  }
}

KORDAL_VECTOR_LOOPS void AccumulateDeviation(const float* __restrict v, const float* __restrict mean,
                                             float* __restrict squares, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const float d = v[i] - mean[i];
    squares[i] += d * d;
  }
}

// Brings each storing member's window of `type` to `w`; a member without values, or whose
// window cannot be had, gets none.
void UpdateMemberWindows(GroupStatisticsState& kept, uint32_t g, uint32_t types, uint32_t members, uint32_t type,
                         const Window& w, GroupScratch& s) {
  s.windows.clear();
  for (uint32_t i = 0; i < s.values.size(); ++i) {
    SlidingWindow* window = nullptr;
    if (s.values[i] != nullptr) {
      window = &kept.Window(g, types, members, type, i);
      if (!window->Update(s.values[i], w.first, w.last, w.ring)) window = nullptr;
    }
    s.windows.push_back(window);
  }
}

// Whether an analysis thread keeps the per-point statistics of `type` for some member (the
// cylinder statistics of a result at state 4 or more).
bool MembersMaintainTraceStatistics(const GroupScratch& s, uint32_t type, uint32_t flags) {
  if (!(flags & STATS_CYLINDER)) return false;
  for (const AnalysisConfig* config : s.configs)
    if (config != nullptr && config->requested != nullptr && type < config->number_of_types &&
        config->requested[type] >= 4)
      return true;
  return false;
}

}  // namespace

std::unique_lock<std::mutex> LockSlotStatistics(DAQStructure& daq, uint32_t slot) {
  if (daq.statistics_mutexes == nullptr || slot >= daq.slot_count) return {};
  return std::unique_lock<std::mutex>(daq.statistics_mutexes[slot]);
}

uint32_t RingSize(const DAQStructure& daq) {
  return daq.ring_length != 0 ? daq.ring_length : daq.cycles + daq.buffer_cycles;
}

uint32_t StatisticsWindow(const DAQStructure& daq) {
  const uint32_t ring = RingSize(daq);
  const uint32_t most = daq.cycles != 0 && daq.cycles < ring ? daq.cycles : ring;
  return std::clamp<uint32_t>(daq.stats_cycles, 1, std::max<uint32_t>(most, 1));
}

uint32_t WindowStart(uint32_t cycle, uint32_t window, uint32_t ring, bool wrapped) {
  const int64_t length = std::clamp<int64_t>(window, 1, std::max<uint32_t>(ring, 1));
  int64_t start = int64_t{cycle} - length + 1;
  if (start < 0) start = wrapped ? start + ring : 0;
  return static_cast<uint32_t>(std::max<int64_t>(start, 0));
}

void CalculateValueStatistics(const DAQStructure& daq, CycleStatistics* out, const float* values, uint32_t start,
                              uint32_t end, int32_t units) {
  const Window w = MakeWindow(RingSize(daq), start, end);
  if (out == nullptr || values == nullptr || !Valid(w, end)) return;
  const float k = UnitsScale(units);
  const uint32_t n = w.count();
  if (n <= 1) {
    SetSingle(out, values[w.slot(w.first)], k);
    return;
  }
  float sum = 0.0f, low = FLT_MAX, high = -FLT_MAX;
  for (uint32_t p = w.first; p <= w.last; ++p) {
    const float v = values[w.slot(p)];
    sum += v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const float mean = sum / static_cast<float>(n);
  Moments m;
  for (uint32_t p = w.first; p <= w.last; ++p) m.Add(values[w.slot(p)] - mean);
  out->sum = sum;
  out->mean = mean;
  out->minimum = low;
  out->maximum = high;
  out->range = high - low;
  SetShape(out, m, static_cast<float>(n - 1), 0.0f);
  SetRatios(out, low, mean, out->std_dev, k);
}

void CalculateCrankAngleStatistics(const DAQStructure& daq, StatisticsArray* out, const float* traces, uint32_t points,
                                   uint32_t start, uint32_t end) {
  const Window w = MakeWindow(RingSize(daq), start, end);
  if (!HasArrays(out) || traces == nullptr || points == 0 || !Valid(w, end)) return;
  float* mean = out->mean;
  float* low = out->minimum;
  float* high = out->maximum;
  float* deviation = out->std_dev;
  // Cycle by cycle over whole traces, so that every pass streams through memory.
  std::fill_n(mean, points, 0.0f);
  std::fill_n(low, points, FLT_MAX);
  std::fill_n(high, points, -FLT_MAX);
  for (uint32_t p = w.first; p <= w.last; ++p)
    AccumulateTrace(traces + size_t{w.slot(p)} * points, mean, low, high, points);
  const uint32_t n = w.count();
  const float count = static_cast<float>(n);
  for (uint32_t i = 0; i < points; ++i) mean[i] /= count;
  std::fill_n(deviation, points, 0.0f);
  if (n < 2) return;
  for (uint32_t p = w.first; p <= w.last; ++p)
    AccumulateDeviation(traces + size_t{w.slot(p)} * points, mean, deviation, points);
  const float divisor = 1.0f / static_cast<float>(n - 1);
  for (uint32_t i = 0; i < points; ++i) deviation[i] = std::sqrt(deviation[i] * divisor);
}

void CalculateBinnedStatistics(const DAQStructure& daq, StatisticsArray* out, uint32_t capacity, const float* y,
                               const float* x, int32_t units_class, uint32_t points, uint32_t start, uint32_t end) {
  const Window w = MakeWindow(RingSize(daq), start, end);
  if (!HasArrays(out) || y == nullptr || x == nullptr || points == 0 || !Valid(w, end)) return;
  float maximum = daq.analysis_config.fft_stats_maximum;
  float resolution = daq.analysis_config.fft_stats_resolution;
  if (units_class == kUnitsHertz) {
    maximum *= 50.0f;
    resolution *= 50.0f;
  }
  if (!(resolution > 0.0f) || !std::isfinite(resolution) || !(maximum >= 0.0f) || !std::isfinite(maximum)) return;
  const double grid = std::trunc(static_cast<double>(maximum) / resolution + 1.0);
  const uint32_t bins = static_cast<uint32_t>(std::min<double>(grid, capacity));
  if (bins == 0) return;

  // Visits every interpolated value of the window with its bin.
  auto for_each_value = [&](auto&& visit) {
    for (uint32_t p = w.first; p <= w.last; ++p) {
      const size_t base = size_t{w.slot(p)} * points;
      for (uint32_t i = 0; i + 1 < points; ++i) {
        const float x0 = x[base + i], x1 = x[base + i + 1];
        const float y0 = y[base + i];
        const float slope = (y[base + i + 1] - y0) / (x1 - x0);
        if (!(x0 >= 0.0f) || !(x1 > x0) || !std::isfinite(x1)) continue;
        const double last_bin = std::min<double>(std::trunc(static_cast<double>(x1) / resolution), bins - 1);
        for (uint32_t b = static_cast<uint32_t>(std::trunc(static_cast<double>(x0) / resolution)); b <= last_bin; ++b) {
          const float xb = static_cast<float>(b) * resolution;
          if (x0 <= xb && xb < x1) visit(b, y0 + (xb - x0) * slope);
        }
      }
    }
  };

  std::vector<uint32_t> counts(bins, 0);
  std::fill_n(out->mean, bins, 0.0f);
  std::fill_n(out->minimum, bins, FLT_MAX);
  std::fill_n(out->maximum, bins, -FLT_MAX);
  std::fill_n(out->std_dev, bins, 0.0f);
  for_each_value([&](uint32_t b, float v) {
    out->mean[b] += v;
    out->minimum[b] = std::min(out->minimum[b], v);
    out->maximum[b] = std::max(out->maximum[b], v);
    ++counts[b];
  });
  for (uint32_t b = 0; b < bins; ++b)
    if (counts[b] != 0) out->mean[b] /= static_cast<float>(counts[b]);
  // The second pass meets the same values again, so no bin keeps a buffer of them.
  for_each_value([&](uint32_t b, float v) {
    const float d = v - out->mean[b];
    out->std_dev[b] += d * d;
  });
  for (uint32_t b = 0; b < bins; ++b) {
    if (counts[b] == 0) {
      out->minimum[b] = out->maximum[b] = 0.0f;
    } else {
      out->std_dev[b] = counts[b] >= 2 ? std::sqrt(out->std_dev[b] / static_cast<float>(counts[b] - 1)) : 0.0f;
    }
  }
}

GroupStatisticsState::Group& GroupStatisticsState::Shape(uint32_t group, uint32_t types, uint32_t members) {
  if (group >= groups_.size()) groups_.resize(group + 1);
  Group& g = groups_[group];
  if (g.types != types || g.members != members) {
    g.types = types;
    g.members = members;
    g.windows.assign(size_t{types} * (members + 1), SlidingWindow{});
    g.traces_current.assign(types, 0);
  }
  return g;
}

SlidingWindow& GroupStatisticsState::Window(uint32_t group, uint32_t types, uint32_t members, uint32_t type,
                                            uint32_t member) {
  return Shape(group, types, members).windows[size_t{type} * (members + 1) + member];
}

uint8_t& GroupStatisticsState::TraceCurrent(uint32_t group, uint32_t types, uint32_t members, uint32_t type) {
  return Shape(group, types, members).traces_current[type];
}

void CalculateChannelStatistics(const DAQStructure& daq, FileData* file, AnalysisCollection* collection, uint32_t start,
                                uint32_t end, int32_t units, GroupStatisticsState* state) {
  const Window w = MakeWindow(RingSize(daq), start, end);
  if (file == nullptr || collection == nullptr || collection->groups == nullptr || !Valid(w, end)) return;
  GroupStatisticsState afresh;
  GroupStatisticsState& kept = state != nullptr ? *state : afresh;
  const uint32_t flags = daq.realtime_stats;
  const float k = UnitsScale(units);
  static thread_local GroupScratch scratch;
  for (uint32_t g = 0; g < collection->number_of_groups; ++g) {
    StatisticsGroup& group = collection->groups[g];
    if (group.number_of_members == 0 || group.members == nullptr) continue;
    scratch.configs.clear();
    for (uint32_t i = 0; i < group.number_of_members; ++i)
      scratch.configs.push_back(ConfigOf(collection, group.members[i]));
    const AnalysisConfig* first = scratch.configs[0];
    if (first == nullptr || first->requested == nullptr || first->results == nullptr) continue;
    const uint32_t types = std::min(first->number_of_types, group.number_of_types);
    const uint32_t members = group.number_of_members;
    for (uint32_t t = 0; t < types; ++t) {
      if (first->requested[t] < ANALYSIS_REQUESTED) continue;
      const uint32_t kind = first->results[t].abscissa.type;
      if (kind == ABSCISSA_CYCLE) {
        scratch.values.clear();
        for (const AnalysisConfig* config : scratch.configs) scratch.values.push_back(StoredResults(config, t));
        if (scratch.values[0] == nullptr) continue;
        if (flags & STATS_CYCLE)
          CycleGroupStatistics(daq, group, t, scratch, w, kept.Window(g, types, members, t, members), k);
        if (first->cycle_statistics == nullptr || !(flags & (STATS_ENGINE_MEAN | STATS_ENGINE_CYLINDER_MEANS))) continue;
        UpdateMemberWindows(kept, g, types, members, t, w, scratch);
        if (flags & STATS_ENGINE_MEAN) EngineGroupStatistics(group, t, scratch, w, k, false);
        if (flags & STATS_ENGINE_CYLINDER_MEANS) EngineGroupStatistics(group, t, scratch, w, k, true);
      } else if (kind == ABSCISSA_CRANKANGLE && (flags & STATS_CYCLE)) {
        // Members' traces that no analysis thread maintains stay as they are, and so does
        // the group trace made of them.
        uint8_t& current = kept.TraceCurrent(g, types, members, t);
        const bool maintained = MembersMaintainTraceStatistics(scratch, t, flags);
        if (maintained || current == 0) TraceGroupStatistics(file, group, t, scratch);
        current = maintained ? 0 : 1;
      }
    }
  }
}

void MarkGroupCycleMissing(const DAQStructure& daq, AnalysisCollection* collection, uint32_t slot) {
  if (collection == nullptr || collection->groups == nullptr || slot >= RingSize(daq)) return;
  for (uint32_t g = 0; g < collection->number_of_groups; ++g) {
    StatisticsGroup& group = collection->groups[g];
    if (group.cycle_series == nullptr || slot >= group.series_length) continue;
    for (uint32_t t = 0; t < group.number_of_types; ++t)
      if (group.cycle_series[t].values != nullptr)
        group.cycle_series[t].values[slot] = std::numeric_limits<float>::quiet_NaN();
  }
}

void CalculateBatchStatistics(const DAQStructure& daq, const FileData* file, AnalysisConfig* config, uint32_t channel,
                              uint32_t start, uint32_t end) {
  if (file == nullptr || config == nullptr || channel >= file->number_of_channels) return;
  const ChannelData& c = file->channels[channel];
  const int32_t units = daq.analysis_config.stats_type;
  const uint32_t flags = daq.realtime_stats;
  if (c.abscissa.type == ABSCISSA_CYCLE) {
    CalculateValueStatistics(daq, &config->channel_statistics, c.data, start, end, units);
  } else if (c.abscissa.type == ABSCISSA_CRANKANGLE && (flags & STATS_CRANK_ANGLE)) {
    CalculateCrankAngleStatistics(daq, &config->channel_sample_statistics, c.data, c.samples_per_cycle, start, end);
  }
  if (!(flags & STATS_CYLINDER) || config->requested == nullptr || config->results == nullptr) return;
  for (uint32_t t = 0; t < config->number_of_types; ++t) {
    if (config->requested[t] < 4) continue;
    const ChannelData& r = config->results[t];
    if (r.data == nullptr) continue;
    switch (r.abscissa.type) {
      case ABSCISSA_CYCLE:
        if (config->cycle_statistics != nullptr)
          CalculateValueStatistics(daq, &config->cycle_statistics[t], r.data, start, end, units);
        break;
      case ABSCISSA_CRANKANGLE:
        if (config->statistics_arrays != nullptr)
          CalculateCrankAngleStatistics(daq, &config->statistics_arrays[t], r.data, r.samples_per_cycle, start, end);
        break;
      case ABSCISSA_FREQUENCY: {
        int32_t units_class = kUnitsFrequency;
        const uint32_t partner = FrequencyPartner(t, &units_class);
        if (config->statistics_arrays == nullptr || config->statistics_lengths == nullptr ||
            partner >= config->number_of_types || config->results[partner].data == nullptr ||
            config->results[partner].samples_per_cycle != r.samples_per_cycle)
          break;
        CalculateBinnedStatistics(daq, &config->statistics_arrays[t], config->statistics_lengths[t], r.data,
                                  config->results[partner].data, units_class, r.samples_per_cycle, start, end);
        break;
      }
      default: break;
    }
  }
}

}  // namespace kordal::realtime
