#include "analysis/offset_correction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "analysis/lookups.h"
#include "analysis/analysis_type_ids.h"
#include "util/log.h"

namespace {

constexpr const char* kOutOfRange = "Offset correction: Reference or polytropic windows out of range\n";
constexpr float kMaximumPolytropicIndex = 10.0f;
// Below this, (Vs / Vf)^k - 1 is too close to 0 to tell an offset: the windows' pressure
// difference is divided by it, and float noise would become bars (an index near 0, or
// windows of nearly equal volume).
constexpr double kMinimumVolumeTerm = 1e-3;
// Below this share of the pressures, the rise between the 3-point windows is noise.
constexpr double kMinimumRelativeRise = 1e-5;

// The fixed parts of the polytropic methods: window tables of file theta indices and the
// volume terms of the start (s), middle (m) and finish (f) angles.
struct Polytropic {
  uint32_t n = 0;               // theta indices per window, one degree apart
  uint32_t* indices = nullptr;  // start, middle and finish tables, n each
  double k = 0.0;
  double log_sf = 0.0;  // ln(Vs / Vf)
  double A = 0.0;       // (Vs / Vf)^k - 1
  double C = 0.0;       // (Pm - Ps) / (Pf - Ps) on the k-polytrope
  double D = 0.0;       // change of k per change of that ratio
};

// Sample ranges, both ends included, of the reference-channel methods.
struct Windows {
  uint32_t first = 0, last = 0;
  uint32_t reference = 0;
  uint32_t reference_first = 0, reference_last = 0;
};

struct Setup {
  uint32_t type = OFFSET_NONE;  // the method applied in this call
  Polytropic poly;
  Windows windows;
};

bool within(float angle, float half_cycle) { return angle >= -half_cycle && angle <= half_cycle; }

bool has_crank_lookups(const ChannelData& c) {
  const Abscissa& a = c.abscissa;
  return a.number_of_blocks != 0 && a.number_of_blocks <= kMaxMeasurementBlocks && a.start != nullptr &&
         a.samples != nullptr && a.resolution != nullptr && a.sample_theta_index != nullptr &&
         a.theta_sample != nullptr && a.weight_this != nullptr && a.weight_next != nullptr &&
         Abscissa_Theta_End(&a) != 0;
}

// A usable reference channel by name, or false after the report.
bool find_reference(const FileData* file, const char* name, uint32_t* reference) {
  if (Find_Channel_By_Name(file, name, 0, reference) != 1) {
    logmessage(LOG_WARNING, "Offset correction: Cannot find reference channel %s\n", name);
    return false;
  }
  const ChannelData& r = file->channels[*reference];
  if (!r.loaded || r.data == nullptr) {
    logmessage(LOG_WARNING, "Offset correction: Reference channel %s is not loaded\n", name);
    return false;
  }
  return true;
}

// ---- Polytropic set-up -------------------------------------------------------------------

// Fills a table of n theta indices one degree apart from `first_angle`; false when one
// falls outside the channel's measured samples.
bool fill_window(const FileData* file, uint32_t channel, float first_angle, uint32_t n, uint32_t* table) {
  const uint32_t begin = Get_Channel_First_Index(file, channel);
  const uint32_t end = Get_Channel_Theta_End(file, channel);
  for (uint32_t i = 0; i < n; ++i) {
    const int64_t t = Theta_To_Sample(file, first_angle + static_cast<float>(i));
    if (t < begin || t >= end) return false;
    table[i] = static_cast<uint32_t>(t);
  }
  return true;
}

// The volume terms; false for settings whose offset would not be finite: a volume of 0,
// equal start and finish terms (an index near 0 or equal volumes) or, for 3 points, a
// ratio that does not change with the index.
bool volume_terms(const FileData* file, uint32_t channel, float s, float f, bool three_point, Polytropic* p) {
  const double vs = Get_Channel_Volume(file, channel, static_cast<uint32_t>(Theta_To_Sample(file, s)));
  const double vm = Get_Channel_Volume(file, channel, static_cast<uint32_t>(Theta_To_Sample(file, (s + f) / 2.0f)));
  const double vf = Get_Channel_Volume(file, channel, static_cast<uint32_t>(Theta_To_Sample(file, f)));
  if (!(vs > 0.0 && vm > 0.0 && vf > 0.0)) return false;
  p->log_sf = std::log(vs / vf);
  const double R = std::exp(p->k * p->log_sf);
  p->A = R - 1.0;
  if (!(std::fabs(p->A) >= kMinimumVolumeTerm)) return false;
  if (!three_point) return true;
  const double log_sm = std::log(vs / vm);
  const double Q = std::exp(p->k * log_sm);
  p->C = (Q - 1.0) / p->A;
  const double slope = log_sm * Q - p->C * p->log_sf * R;
  if (!(std::fabs(slope) >= kFloatEpsilon)) return false;
  p->D = p->A / slope;
  return std::isfinite(p->D);
}

// The windows span s - w .. f + w: both edges must lie in the engine cycle.
uint32_t prepare_polytropic(const FileData* file, uint32_t channel, uint32_t type, Polytropic* p) {
  const ChannelData& c = file->channels[channel];
  const OffsetConfig& o = c.offset_config;
  logmessage(LOG_DEBUG, "%s: offset_window_size %0.3f\n", c.name, static_cast<double>(o.window_size));
  const float s = o.start_window, f = o.finish_window, w = static_cast<float>(o.window_size);
  const float k = o.polytropic_value;
  const float half_cycle = 90.0f * static_cast<float>(file->engine.number_of_strokes);
  if (!within(s - w, half_cycle) || !within(f + w, half_cycle) || !(k >= 0.0f && k <= kMaximumPolytropicIndex) ||
      !(f - s >= kFloatEpsilon) || !has_crank_lookups(c) || c.abscissa.volume == nullptr) {
    logmessage(LOG_WARNING, kOutOfRange);
    return OFFSET_NONE;
  }
  p->n = 2 * o.window_size + 1;
  p->indices = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * 3 * p->n));
  if (p->indices == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return OFFSET_NONE;
  }
  p->k = k;
  const bool fits = fill_window(file, channel, s - w, p->n, p->indices) &&
                    fill_window(file, channel, (s + f) / 2.0f - w, p->n, p->indices + p->n) &&
                    fill_window(file, channel, f - w, p->n, p->indices + 2 * p->n) &&
                    volume_terms(file, channel, s, f, type == OFFSET_POLYTROPIC_3PT, p);
  if (!fits) {
    logmessage(LOG_WARNING, kOutOfRange);
    return OFFSET_NONE;
  }
  return type;
}

// ---- Reference-window set-up ----------------------------------------------------------

uint32_t prepare_windows(const FileData* file, uint32_t channel, uint32_t type, Windows* w) {
  const ChannelData& c = file->channels[channel];
  const OffsetConfig& o = c.offset_config;
  if (!find_reference(file, o.channel, &w->reference)) return OFFSET_NONE;
  const ChannelData& r = file->channels[w->reference];
  if (r.abscissa.type != ABSCISSA_CRANKANGLE || !has_crank_lookups(r)) {
    logmessage(LOG_WARNING, "Channel %s offset channel %s not crank angle based\n", c.name, o.channel);
    return OFFSET_NONE;
  }
  const float shift = type == OFFSET_WINDOW ? c.tdc_offset - r.tdc_offset : 0.0f;
  w->first = Theta_To_Channel_Sample(file, o.start_window, channel);
  w->last = Theta_To_Channel_Sample(file, o.finish_window, channel);
  w->reference_first = Theta_To_Channel_Sample(file, o.start_window + shift, w->reference);
  w->reference_last = Theta_To_Channel_Sample(file, o.finish_window + shift, w->reference);
  return w->last < w->first || w->reference_last < w->reference_first ? OFFSET_NONE : type;
}

uint32_t prepare_mean(const FileData* file, uint32_t channel, Windows* w) {
  const OffsetConfig& o = file->channels[channel].offset_config;
  w->first = Theta_To_Channel_Sample(file, o.start_window, channel);
  w->last = Theta_To_Channel_Sample(file, o.finish_window, channel);
  return w->last < w->first ? OFFSET_NONE : OFFSET_MEAN;
}

// The method this call applies: the stored one, or NONE when its settings are unusable.
uint32_t prepare(const FileData* file, uint32_t channel, Setup* setup) {
  const ChannelData& c = file->channels[channel];
  const uint32_t type = c.offset_config.type;
  if (c.data == nullptr || c.samples_per_cycle == 0) return OFFSET_NONE;
  const bool sample_windows = type == OFFSET_WINDOW || type == OFFSET_WINDOW_ABSOLUTE || type == OFFSET_MEAN;
  if (sample_windows && !has_crank_lookups(c)) return OFFSET_NONE;
  switch (type) {
    case OFFSET_FIXED: return type;
    case OFFSET_POLYTROPIC_2PT:
    case OFFSET_POLYTROPIC_3PT: return prepare_polytropic(file, channel, type, &setup->poly);
    case OFFSET_WINDOW:
    case OFFSET_WINDOW_ABSOLUTE: return prepare_windows(file, channel, type, &setup->windows);
    case OFFSET_MEAN: return prepare_mean(file, channel, &setup->windows);
    case OFFSET_RESULT_CHANNEL:
      return find_reference(file, c.offset_config.channel, &setup->windows.reference) ? type : OFFSET_NONE;
    default: return OFFSET_NONE;
  }
}

// ---- Offsets of one cycle ------------------------------------------------------------------

// Mean of one cycle's values interpolated at n theta indices, in single precision.
float window_mean(const FileData* file, uint32_t channel, uint32_t cycle, const uint32_t* table, uint32_t n) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < n; ++i) sum += Get_Channel_Value(file, cycle, table[i], channel);
  return sum / static_cast<float>(n);
}

double raw_mean(const ChannelData& c, uint32_t cycle, uint32_t first, uint32_t last) {
  const float* values = c.data + size_t{cycle} * c.samples_per_cycle;
  double sum = 0.0;
  for (uint32_t i = first; i <= last; ++i) sum += values[i];
  return sum / (last - first + 1);
}

// The offset that puts the start and finish means on one polytrope (p + v) V^k; for 3
// points the index is first moved so that the middle mean lies on it too. False when
// this cycle's index cannot be solved.
bool polytropic_offset(const FileData* file, uint32_t channel, uint32_t cycle, const Setup& setup, float* offset) {
  const Polytropic& p = setup.poly;
  const double ps = window_mean(file, channel, cycle, p.indices, p.n);
  const double pf = window_mean(file, channel, cycle, p.indices + 2 * p.n, p.n);
  double A = p.A;
  if (setup.type == OFFSET_POLYTROPIC_3PT) {
    const double rise = pf - ps;
    if (!(std::fabs(rise) >= kMinimumRelativeRise * std::max({1.0, std::fabs(ps), std::fabs(pf)}))) return false;
    const double pm = window_mean(file, channel, cycle, p.indices + p.n, p.n);
    const double k = ((pm - ps) / rise - p.C) * p.D + p.k;
    A = std::exp(k * p.log_sf) - 1.0;
    if (!(std::fabs(A) >= kMinimumVolumeTerm)) return false;
  }
  const double v = (pf - ps) / A - ps;
  if (!std::isfinite(v)) return false;
  *offset = static_cast<float>(v);
  return true;
}

// One value per cycle of the reference channel; cycles it does not hold get 0.
float result_channel_offset(const FileData* file, const Windows& w, uint32_t cycle, bool* missing) {
  const ChannelData& r = file->channels[w.reference];
  if (cycle < r.samples_per_cycle) return r.data[cycle];
  *missing = true;
  return 0.0f;
}

class CycleOffsets {
 public:
  CycleOffsets(const FileData* file, uint32_t channel, const Setup& setup)
      : file_(file), channel_(channel), setup_(setup), c_(file->channels[channel]) {}

  float operator()(uint32_t cycle) {
    const OffsetConfig& o = c_.offset_config;
    const Windows& w = setup_.windows;
    switch (setup_.type) {
      case OFFSET_FIXED: return o.fixed_value;
      case OFFSET_POLYTROPIC_2PT:
      case OFFSET_POLYTROPIC_3PT: return polytropic(cycle);
      case OFFSET_WINDOW:
      case OFFSET_WINDOW_ABSOLUTE: {
        const ChannelData& r = file_->channels[w.reference];
        return static_cast<float>(r.scale_factor * raw_mean(r, cycle, w.reference_first, w.reference_last) -
                                  raw_mean(c_, cycle, w.first, w.last));
      }
      case OFFSET_MEAN: return static_cast<float>(o.fixed_value - raw_mean(c_, cycle, w.first, w.last));
      case OFFSET_RESULT_CHANNEL: return result_channel_offset(file_, w, cycle, &missing_values_);
      default: return 0.0f;
    }
  }

  // Reports what went wrong on the way, once for the whole call.
  void report() const {
    if (refused_) logmessage(LOG_WARNING, kOutOfRange);
    if (missing_values_) {
      logmessage(LOG_WARNING, "Offset correction: Reference channel %s has no value for some cycles\n",
                 c_.offset_config.channel);
    }
  }

 private:
  float polytropic(uint32_t cycle) {
    float v = 0.0f;
    if (!polytropic_offset(file_, channel_, cycle, setup_, &v)) {
      refused_ = true;
      v = 0.0f;
    }
    if (cycle == 0) logmessage(LOG_DEBUG, "Cycle 0: %0.6f bar offset\n", static_cast<double>(v));
    return v;
  }

  const FileData* file_;
  uint32_t channel_;
  const Setup& setup_;
  const ChannelData& c_;
  bool refused_ = false;
  bool missing_values_ = false;
};

void add_to_cycle(ChannelData& c, uint32_t cycle, float offset) {
  float* values = c.data + size_t{cycle} * c.samples_per_cycle;
  for (uint32_t i = 0; i < c.samples_per_cycle; ++i) values[i] += offset;
}

// Where PRESSURE_OFFSET goes, one value per cycle, or null when it is not computed.
float* offset_results(AnalysisConfig* config, uint32_t* count) {
  constexpr uint32_t kPressureOffset = AnalysisType::PRESSURE_OFFSET;
  if (config == nullptr || config->requested == nullptr || config->results == nullptr ||
      config->number_of_types <= kPressureOffset || config->requested[kPressureOffset] == ANALYSIS_OFF) {
    return nullptr;
  }
  *count = config->results[kPressureOffset].samples_per_cycle;
  return config->results[kPressureOffset].data;
}

// Records one offset per cycle as PRESSURE_OFFSET when that result is computed.
void report_offsets(AnalysisConfig* config, const float* per_cycle, uint32_t cycles) {
  uint32_t kept = 0;
  float* results = offset_results(config, &kept);
  if (results == nullptr) return;
  std::copy_n(per_cycle, std::min(cycles, kept), results);
}

// Adds each cycle's offset to its samples; `added` (one per cycle, may be null) receives
// what was added.
void apply_offsets(FileData* file, AnalysisConfig* config, uint32_t channel, const Setup& setup, float* added) {
  ChannelData& c = file->channels[channel];
  uint32_t kept = 0;
  float* results = offset_results(config, &kept);
  CycleOffsets offsets(file, channel, setup);
  for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) {
    const float v = setup.type == OFFSET_NONE ? 0.0f : offsets(cycle);
    if (setup.type != OFFSET_NONE) add_to_cycle(c, cycle, v);
    if (results != nullptr && cycle < kept) results[cycle] = v;
    if (added != nullptr) added[cycle] = v;
  }
  offsets.report();
}

void clip_negative(const FileData* file, ChannelData& c) {
  if (c.data == nullptr) return;
  const size_t total = size_t{file->number_of_cycles} * c.samples_per_cycle;
  for (size_t i = 0; i < total; ++i)
    if (c.data[i] < 0.0f) c.data[i] = 0.0f;
}

bool correctable(const FileData* file, uint32_t channel) {
  return file != nullptr && file->channels != nullptr && file->number_of_channels != 0 &&
         channel < file->number_of_channels && file->channels[channel].abscissa.type == ABSCISSA_CRANKANGLE;
}

bool correct(FileData* file, AnalysisConfig* config, uint32_t channel, float* added) {
  if (!correctable(file, channel)) return false;
  ChannelData& c = file->channels[channel];
  const uint32_t stored = c.offset_config.type;
  Setup setup;
  setup.type = prepare(file, channel, &setup);
  logmessage(LOG_DEBUG, "Performing offset correction on channel %u type %u (originally %u)\n", channel, setup.type,
             stored);
  apply_offsets(file, config, channel, setup, added);
  // The reference values are absolute: adding them again on the next run would be wrong.
  if (setup.type == OFFSET_RESULT_CHANNEL) c.offset_config.type = OFFSET_NONE;
  if (c.offset_config.truncate == 1) clip_negative(file, c);
  free(setup.poly.indices);
  c.analysed = 1;
  return true;
}

// What the last correction added to a channel's samples, and with which settings, by the
// sample buffer it was added to (channel records move when channels are added; buffers
// do not).
struct AppliedOffsets {
  OffsetConfig settings;
  uint32_t samples_per_cycle;
  std::vector<float> per_cycle;
};

std::mutex applied_mutex;
std::map<const float*, AppliedOffsets> applied_offsets;

bool same_settings(const OffsetConfig& a, const OffsetConfig& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool Offset_Correction(FileData* file, AnalysisConfig* config, uint32_t channel) {
  return correct(file, config, channel, nullptr);
}

bool Offset_Correction_Once(FileData* file, AnalysisConfig* config, uint32_t channel) {
  if (!correctable(file, channel)) return false;
  ChannelData& c = file->channels[channel];
  AppliedOffsets last;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(applied_mutex);
    const auto it = applied_offsets.find(c.data);
    // A channel loaded again is no longer marked corrected; its old record does not apply.
    if (c.analysed == 1 && it != applied_offsets.end() && it->second.samples_per_cycle == c.samples_per_cycle &&
        it->second.per_cycle.size() == file->number_of_cycles) {
      last = it->second;
      known = true;
    }
  }
  if (known && same_settings(last.settings, c.offset_config)) {
    // Nothing is added again, but the data still carry the earlier offsets: a fresh result
    // set (a second analysis) reports those, not zeros.
    report_offsets(config, last.per_cycle.data(), file->number_of_cycles);
    return true;
  }
  if (known) {
    for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) add_to_cycle(c, cycle, -last.per_cycle[cycle]);
  } else if (c.analysed == 1) {
    logmessage(LOG_WARNING,
               "Channel %s: offsets of an earlier correction are unknown; the new ones are added to them\n", c.name);
  }
  std::vector<float> added(file->number_of_cycles, 0.0f);
  if (!correct(file, config, channel, added.data())) return false;
  std::lock_guard<std::mutex> lock(applied_mutex);
  applied_offsets[c.data] = AppliedOffsets{c.offset_config, c.samples_per_cycle, std::move(added)};
  return true;
}

void Forget_Offset_Correction(const float* data) {
  if (data == nullptr) return;
  std::lock_guard<std::mutex> lock(applied_mutex);
  applied_offsets.erase(data);
}
