#include "realtime/pressure_offset.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace kordal::realtime {

namespace {

constexpr const char* kOutOfRange = "Offset correction: Reference or polytropic windows out of range\n";
constexpr float kMaximumIndex = 10.0f;

// The crank-angle lookups that the window reads need.
bool HasLookups(const ChannelData& c) {
  const Abscissa& a = c.abscissa;
  return a.type == ABSCISSA_CRANKANGLE && a.number_of_blocks != 0 && a.number_of_blocks <= kMaxMeasurementBlocks &&
         a.samples != nullptr && a.start != nullptr && a.resolution != nullptr && a.sample_theta_index != nullptr &&
         a.theta_sample != nullptr && a.weight_this != nullptr && a.weight_next != nullptr &&
         a.sample_theta != nullptr && c.data != nullptr && c.samples_per_cycle != 0;
}

// Theta indices of n angles one degree apart from `first`; false when one lies outside the
// channel's measured samples.
bool FillList(const FileData* file, uint32_t channel, float first, std::vector<uint32_t>& list) {
  const int64_t begin = Get_Channel_First_Index(file, channel);
  const int64_t end = Get_Channel_Theta_End(file, channel);
  for (size_t i = 0; i < list.size(); ++i) {
    const int64_t t = Theta_To_Sample(file, first + static_cast<float>(i));
    if (t < begin || t >= end) return false;
    list[i] = static_cast<uint32_t>(t);
  }
  return true;
}

float ListMean(const FileData* file, uint32_t cycle, uint32_t channel, const std::vector<uint32_t>& list) {
  float sum = 0.0f;
  for (uint32_t index : list) sum += Get_Channel_Value(file, cycle, index, channel);
  return sum / static_cast<float>(list.size());
}

float SampleMean(const FileData* file, uint32_t cycle, uint32_t channel, uint32_t first, uint32_t last) {
  float sum = 0.0f;
  for (uint32_t j = first; j <= last; ++j) sum += Get_Channel_Sample(file, cycle, j, channel);
  return sum / static_cast<float>(last - first + 1);
}

// Where PRESSURE_OFFSET of a ring slot goes, or null when it is not computed. Results hold
// the whole ring, though `cycles` counts only the cycles shown.
float* OffsetResult(AnalysisConfig* config, uint32_t cycle) {
  constexpr uint32_t kType = AnalysisType::PRESSURE_OFFSET;
  if (config == nullptr || config->requested == nullptr || config->results == nullptr ||
      kType >= config->number_of_types || config->requested[kType] == ANALYSIS_OFF)
    return nullptr;
  const ChannelData& r = config->results[kType];
  if (r.data == nullptr || r.abscissa.type != ABSCISSA_CYCLE) return nullptr;
  return r.data + cycle;
}

}  // namespace

bool PressureOffset::SetupPolytropic(const FileData* file) {
  const ChannelData& c = file->channels[channel_];
  const OffsetConfig& o = c.offset_config;
  const float strokes = static_cast<float>(file->engine.number_of_strokes);
  const float limit = 90.0f * strokes;
  const float hw = static_cast<float>(o.window_size);
  const float a = o.start_window - hw, b = o.finish_window - hw;
  k_ = o.polytropic_value;
  const bool in_range = a >= -limit && a <= limit && b >= -limit && b <= limit && k_ >= 0.0f && k_ <= kMaximumIndex &&
                        b - a >= kFloatEpsilon && hw <= 2.0f * limit;
  if (!in_range || !HasLookups(c) || c.abscissa.volume == nullptr) return false;
  const size_t n = 2 * size_t{o.window_size} + 1;
  start_list_.assign(n, 0);
  middle_list_.assign(n, 0);
  finish_list_.assign(n, 0);
  const float middle = (o.start_window + o.finish_window) / 2.0f;
  if (!FillList(file, channel_, a, start_list_) || !FillList(file, channel_, middle - hw, middle_list_) ||
      !FillList(file, channel_, b, finish_list_))
    return false;
  auto volume = [&](float angle) {
    return Get_Channel_Volume(file, channel_, static_cast<uint32_t>(Theta_To_Sample(file, angle)));
  };
  v1_ = volume(o.start_window);
  const float vm = volume(middle);
  v2_ = volume(o.finish_window);
  if (!(v1_ > 0.0f && vm > 0.0f && v2_ > 0.0f)) return false;
  const float r = std::pow(v1_ / v2_, k_);
  g_ = r - 1.0f;
  // An index of 0 or windows of equal volume put both windows on every polytrope: the
  // offset would be a division by 0.
  if (!(std::fabs(g_) >= kFloatEpsilon)) return false;
  if (type_ != OFFSET_POLYTROPIC_3PT) return true;
  const float q = std::pow(v1_ / vm, k_);
  e_ = (q - 1.0f) / g_;
  const float slope = std::log(v1_ / vm) * q - std::log(v1_ / v2_) * e_ * r;
  if (!(std::fabs(slope) >= kFloatEpsilon)) return false;
  d_ = g_ / slope;
  return std::isfinite(d_) && std::isfinite(e_);
}

bool PressureOffset::SetupWindows(const FileData* file) {
  const ChannelData& c = file->channels[channel_];
  const OffsetConfig& o = c.offset_config;
  if (!HasLookups(c)) return false;
  s1_ = Theta_To_Channel_Sample(file, o.start_window, channel_);
  s2_ = Theta_To_Channel_Sample(file, o.finish_window, channel_);
  if (type_ == OFFSET_MEAN) return s2_ >= s1_;
  if (Find_Channel_By_Name(file, o.channel, 0, &reference_) != 1) {
    logmessage(LOG_WARNING, "Offset correction: Cannot find reference channel %s\n", o.channel);
    return false;
  }
  const ChannelData& r = file->channels[reference_];
  if (!r.loaded) {
    logmessage(LOG_WARNING, "Offset correction: Reference channel %s is not loaded\n", o.channel);
    return false;
  }
  // The reference is read sample by sample within the cycle, so it must be on a crank-angle
  // grid of its own.
  if (!HasLookups(r)) return false;
  r1_ = Theta_To_Channel_Sample(file, o.start_window, reference_);
  r2_ = Theta_To_Channel_Sample(file, o.finish_window, reference_);
  next_cycle_ = o.finish_window + c.tdc_offset > 0.0f ? 1 : 0;
  if (s2_ < s1_ || r2_ < r1_) return false;
  FindReferenceCycles(file);
  return true;
}

void PressureOffset::FindReferenceCycles(const FileData* file) {
  reference_first_ = 0;
  reference_cycles_ = 1;
  if (type_ != OFFSET_WINDOW) return;
  // The wrapped reading moves each sample by the same whole cycles in every cycle.
  int64_t first = 0, last = 0;
  for (uint32_t j = r1_; j <= r2_; ++j) {
    const int64_t moved = Wrapped_Position(file, 0, j, file->channels[reference_], file->channels[channel_]).cycle;
    first = j == r1_ ? moved : std::min(first, moved);
    last = j == r1_ ? moved : std::max(last, moved);
  }
  reference_first_ = static_cast<int32_t>(first);
  reference_cycles_ = static_cast<uint32_t>(last - first + 1);
  // The wait covers the last of them too.
  if (last > static_cast<int64_t>(next_cycle_)) next_cycle_ = static_cast<uint32_t>(last);
}

void PressureOffset::Setup(FileData* file, uint32_t channel, uint32_t ring) {
  ready_ = false;
  type_ = OFFSET_NONE;
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return;
  channel_ = channel;
  ring_ = ring;
  ChannelData& c = file->channels[channel];
  type_ = c.offset_config.type;
  try {
    switch (type_) {
      case OFFSET_POLYTROPIC_2PT:
      case OFFSET_POLYTROPIC_3PT:
        if (!SetupPolytropic(file)) {
          logmessage(LOG_WARNING, kOutOfRange);
          type_ = OFFSET_NONE;
        }
        break;
      case OFFSET_WINDOW:
      case OFFSET_WINDOW_ABSOLUTE:
      case OFFSET_MEAN:
        if (!SetupWindows(file)) type_ = OFFSET_NONE;
        break;
      default: break;
    }
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    type_ = OFFSET_NONE;
  }
  if (type_ != OFFSET_POLYTROPIC_2PT && type_ != OFFSET_POLYTROPIC_3PT) {
    start_list_ = middle_list_ = finish_list_ = {};
  }
  c.analysed = 1;
  ready_ = c.data != nullptr && c.samples_per_cycle != 0;
}

bool PressureOffset::ReadsOtherChannel() const {
  return (type_ == OFFSET_WINDOW || type_ == OFFSET_WINDOW_ABSOLUTE) && reference_ != channel_;
}

void PressureOffset::AwaitReference(uint32_t cycle, OtherChannelWait* wait) const {
  if (ready_ && wait != nullptr && ReadsOtherChannel() && cycle < ring_)
    wait->WaitForChannelAnalysed(cycle + next_cycle_, reference_);
}

float PressureOffset::ReferenceMean(const FileData* file, uint32_t cycle) const {
  float sum = 0.0f;
  for (uint32_t j = r1_; j <= r2_; ++j) {
    sum += type_ == OFFSET_WINDOW ? Get_Channel_Value_Wrapped(file, cycle, j, reference_, channel_, ring_, 1)
                                  : Get_Channel_Sample(file, cycle, j, reference_);
  }
  return sum / static_cast<float>(r2_ - r1_ + 1);
}

std::optional<float> PressureOffset::Offset(const FileData* file, uint32_t cycle, OtherChannelWait* wait) const {
  const OffsetConfig& o = file->channels[channel_].offset_config;
  switch (type_) {
    case OFFSET_FIXED: return o.fixed_value;
    case OFFSET_POLYTROPIC_2PT: {
      const float p1 = ListMean(file, cycle, channel_, start_list_);
      const float p2 = ListMean(file, cycle, channel_, finish_list_);
      return (p2 - p1) / g_ - p1;
    }
    case OFFSET_POLYTROPIC_3PT: {
      const float p1 = ListMean(file, cycle, channel_, start_list_);
      const float pm = ListMean(file, cycle, channel_, middle_list_);
      const float p2 = ListMean(file, cycle, channel_, finish_list_);
      const float k = ((pm - p1) / (p2 - p1) - e_) * d_ + k_;
      const float g = std::pow(v1_ / v2_, k) - 1.0f;
      const float h = (p2 - p1) / g - p1;
      // A cycle whose three windows fit no polytrope (a flat trace) keeps its level.
      return std::isfinite(h) ? h : 0.0f;
    }
    case OFFSET_WINDOW:
    case OFFSET_WINDOW_ABSOLUTE: {
      const float own = SampleMean(file, cycle, channel_, s1_, s2_);
      if (wait == nullptr || !ReadsOtherChannel()) return ReferenceMean(file, cycle) - own;
      // The reference corrects its own samples in place: read them once it has, and while
      // nothing rewrites them.
      const int64_t first = (int64_t{cycle} + reference_first_) % ring_;
      if (!wait->WaitForChannelAnalysed(cycle + next_cycle_, reference_) ||
          !wait->HoldOtherCycles(reference_, static_cast<uint32_t>(first < 0 ? first + ring_ : first),
                                 reference_cycles_))
        return std::nullopt;
      const float reference = ReferenceMean(file, cycle);
      wait->ReleaseOtherCycles();
      return reference - own;
    }
    case OFFSET_MEAN: return o.fixed_value - SampleMean(file, cycle, channel_, s1_, s2_);
    default: return 0.0f;
  }
}

void PressureOffset::Correct(FileData* file, AnalysisConfig* config, uint32_t cycle, OtherChannelWait* wait) {
  if (!ready_ || file == nullptr || channel_ >= file->number_of_channels || cycle >= ring_) return;
  ChannelData& c = file->channels[channel_];
  const std::optional<float> offset = Offset(file, cycle, wait);
  const float h = offset.value_or(0.0f);
  if (!offset && config != nullptr && config->cycle_classification != nullptr)
    config->cycle_classification[cycle] |= kClassificationMissingValue;
  float* samples = c.data + size_t{cycle} * c.samples_per_cycle;
  const uint32_t n = c.samples_per_cycle;
  for (uint32_t i = 0; i < n; ++i) samples[i] += h;
  if (c.offset_config.truncate == 1) {
    for (uint32_t i = 0; i < n; ++i)
      if (samples[i] < 0.0f) samples[i] = 0.0f;
  }
  last_offset_ = h;
  if (float* result = OffsetResult(config, cycle)) *result = h;
}

}  // namespace kordal::realtime
