#include "analysis/channel_copy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace {

constexpr double kSmallestStep = 2.220446049250313e-16;

bool valid_channel(const FileData* file, uint32_t channel) {
  return file != nullptr && file->channels != nullptr && channel < file->number_of_channels;
}

bool is_per_cycle_kind(uint32_t kind) { return kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY; }

// Values a channel's data buffer holds for its kind.
size_t values_held(uint32_t kind, uint32_t samples_per_cycle, uint32_t cycles) {
  if (is_per_cycle_kind(kind)) return size_t{samples_per_cycle} * cycles;
  if (kind == ABSCISSA_CYCLE || kind == ABSCISSA_TIME || kind == ABSCISSA_EVENT) return samples_per_cycle;
  return 0;
}

bool abscissas_identical(const Abscissa& a, const Abscissa& b) {
  if (a.type == ABSCISSA_CYCLE && b.type == ABSCISSA_CYCLE) return true;
  if (a.number_of_blocks != b.number_of_blocks) return false;
  for (uint32_t i = 0; i < a.number_of_blocks; ++i) {
    if (a.resolution[i] != b.resolution[i] || a.start[i] != b.start[i] || a.samples[i] != b.samples[i]) return false;
  }
  return true;
}

// `cycles` values of the source's durations, zero beyond the cycles it has.
void copy_durations(const float* from, uint32_t from_cycles, float* to, uint32_t cycles) {
  const uint32_t n = std::min(from_cycles, cycles);
  if (n != 0) memcpy(to, from, sizeof(float) * n);
  std::fill(to + n, to + cycles, 0.0f);
}

// Crank-angle or frequency data re-interpolated at the destination's crank angles.
bool interpolate_cycles(const FileData* S, const ChannelData& from, const FileData* D, ChannelData& to) {
  const Abscissa& a = from.abscissa;
  if (a.theta_sample == nullptr || to.abscissa.sample_theta == nullptr || a.number_of_blocks == 0) {
    logmessage(LOG_WARNING, "Channel %s has no crank angle lookups to interpolate\n", from.name);
    return false;
  }
  const int64_t end = Abscissa_Theta_End(&a);
  const uint32_t n = to.samples_per_cycle;
  for (uint32_t c = 0; c < D->number_of_cycles; ++c) {
    float* out = to.data + size_t{c} * n;
    if (c >= S->number_of_cycles) {
      std::fill(out, out + n, 0.0f);
      continue;
    }
    const float* cycle = from.data + size_t{c} * from.samples_per_cycle;
    for (uint32_t k = 0; k < n; ++k) {
      const int64_t t = std::min<int64_t>(Theta_To_Sample(S, to.abscissa.sample_theta[k]), end - 1);
      out[k] = Interpolate_Cycle(a, from.samples_per_cycle, cycle, static_cast<uint32_t>(t));
    }
  }
  return true;
}

// The data of `from` (a channel of S) into `to` (a channel of D), whose abscissas are of one kind.
bool copy_values(const FileData* S, const ChannelData& from, const FileData* D, ChannelData& to) {
  const uint32_t kind = to.abscissa.type;
  bool done = true;
  if (abscissas_identical(from.abscissa, to.abscissa)) {
    logmessage(LOG_DEBUG, "Channel abscissas are identical\n");
    const size_t have = values_held(kind, from.samples_per_cycle, S->number_of_cycles);
    const size_t want = values_held(kind, to.samples_per_cycle, D->number_of_cycles);
    if (want != 0 && to.data != nullptr) {
      logmessage(LOG_DEBUG, "Fast copying data\n");
      const size_t n = from.data != nullptr ? std::min(have, want) : 0;
      if (n != 0 && from.data != to.data) memmove(to.data, from.data, sizeof(float) * n);
      std::fill(to.data + n, to.data + want, 0.0f);
    }
  } else if (is_per_cycle_kind(kind)) {
    logmessage(LOG_DEBUG, "Channel abscissas are different\n");
    logmessage(LOG_DEBUG, "Slow copying crank angle/frequency data\n");
    done = to.data != nullptr && from.data != nullptr && interpolate_cycles(S, from, D, to);
  } else {
    logmessage(LOG_DEBUG, "Channel abscissas are different\n");
    logmessage(LOG_DEBUG, "Slow copying non-crank angle/frequency data\n");
    if (to.data != nullptr) {
      const size_t n = from.data != nullptr ? std::min(from.samples_per_cycle, to.samples_per_cycle) : 0;
      if (n != 0) memmove(to.data, from.data, sizeof(float) * n);
      std::fill(to.data + n, to.data + to.samples_per_cycle, 0.0f);
    }
  }
  if (from.cycle_duration != nullptr && to.cycle_duration != nullptr && from.cycle_duration != to.cycle_duration) {
    copy_durations(from.cycle_duration, S->number_of_cycles, to.cycle_duration, D->number_of_cycles);
  }
  return done;
}

// A record with the source's fields and buffers of its own, sized for file D (no lookups yet).
bool build_copy(const FileData* S, const ChannelData& source, const FileData* D, ChannelData& copy) {
  copy = source;
  copy.data = nullptr;
  copy.double_data = nullptr;  // its layout is its producer's; not carried over
  copy.cycle_duration = nullptr;
  copy.parameters = nullptr;
  Initialise_Abscissa(&copy.abscissa);
  copy.samples_per_cycle = Copy_Abscissa(&source.abscissa, &copy.abscissa);
  if (source.cycle_duration != nullptr && D->number_of_cycles != 0) {
    copy.cycle_duration = static_cast<float*>(malloc(sizeof(float) * D->number_of_cycles));
    if (copy.cycle_duration == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_WARNING);
      return false;
    }
    copy_durations(source.cycle_duration, S->number_of_cycles, copy.cycle_duration, D->number_of_cycles);
  }
  const size_t values = is_per_cycle_kind(copy.abscissa.type) ? size_t{copy.samples_per_cycle} * D->number_of_cycles
                                                              : copy.samples_per_cycle;
  copy.data = static_cast<float*>(calloc(std::max<size_t>(values, 1), sizeof(float)));
  if (copy.data == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return false;
  }
  Copy_Parameter_List(source.parameters, &copy.parameters);
  return true;
}

}  // namespace

bool Copy_Channel_Between(FileData* S, FileData* D, uint32_t s, uint32_t d) {
  if (!valid_channel(S, s) || !valid_channel(D, d) || !S->channels[s].loaded) return false;
  logmessage(LOG_DEBUG, "Copying channel %s to %s\n", S->channels[s].name, D->channels[d].name);
  ChannelData copy;
  if (!build_copy(S, S->channels[s], D, copy)) {
    Free_ChannelData(&copy);
    return false;
  }
  // The old record stays whole until the data are copied: for a copy onto itself it is the source.
  ChannelData old = D->channels[d];
  const ChannelData& from = (S == D && s == d) ? old : S->channels[s];
  D->channels[d] = copy;
  if (copy.abscissa.type == ABSCISSA_CRANKANGLE && !Calculate_Abscissa_Lookups(D, d)) {
    logmessage(LOG_WARNING, "Copy_Channel_Between: Could not calculate theta lookups\n");
  }
  const bool copied = copy_values(S, from, D, D->channels[d]);
  Free_ChannelData(&old);
  return copied;
}

bool Copy_Channel(FileData* file, uint32_t source_channel, uint32_t destination_channel) {
  return Copy_Channel_Between(file, file, source_channel, destination_channel);
}

bool Copy_Channel_Data(const FileData* S, FileData* D, uint32_t s, uint32_t d) {
  if (!valid_channel(S, s) || !valid_channel(D, d)) return false;
  if (S->channels[s].abscissa.type != D->channels[d].abscissa.type) return false;
  return copy_values(S, S->channels[s], D, D->channels[d]);
}

FileData* Extract_Channel(const FileData* file, uint32_t channel, uint32_t cycle, int with_original) {
  if (!valid_channel(file, channel) || cycle >= file->number_of_cycles) return nullptr;
  FileData* out = Create_FileData();
  if (out == nullptr) return nullptr;
  Copy_Bounded_Text(out->comment, sizeof out->comment, file->comment);
  Copy_Bounded_Text(out->filename, sizeof out->filename, file->filename);
  out->date = file->date;
  Release_EngineData(&out->engine);
  Copy_EngineData(&file->engine, &out->engine);
  out->file_type = file->file_type;
  out->header_loaded = file->header_loaded;
  out->timing_group = file->timing_group;
  out->swap_bytes = file->swap_bytes;
  out->modified = file->modified;
  out->number_of_threads = file->number_of_threads;
  out->time_resolution = file->time_resolution;
  out->number_of_cycles = file->number_of_cycles;
  Set_Crank_Resolution(out, file->crank_resolution);

  const ChannelData& c = file->channels[channel];
  const uint32_t offset_type = c.offset_config.type;
  uint32_t reference = 0;
  const bool with_reference =
      (offset_type == OFFSET_WINDOW || offset_type == OFFSET_WINDOW_ABSOLUTE || offset_type == OFFSET_RESULT_CHANNEL) &&
      Find_Channel_By_Name(file, c.offset_config.channel, 0, &reference) == 1 && file->channels[reference].loaded;
  const uint32_t copies = with_original == 1 ? 2 : 1;
  const uint32_t count = copies + (with_reference ? 1 : 0);
  out->channels = static_cast<ChannelData*>(calloc(count, sizeof(ChannelData)));
  if (out->channels == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    Release_FileData(out);
    free(out);
    return nullptr;
  }
  out->number_of_channels = count;
  for (uint32_t i = 0; i < count; ++i) Initialise_Channel(&out->channels[i]);
  // The source is only read; the copy takes non-const files for the destination's sake.
  FileData* source = const_cast<FileData*>(file);
  bool ok = true;
  for (uint32_t i = 0; i < copies; ++i) ok = ok && Copy_Channel_Between(source, out, channel, i);
  if (with_reference) ok = ok && Copy_Channel_Between(source, out, reference, count - 1);
  if (!ok) {
    Release_FileData(out);
    free(out);
    return nullptr;
  }
  if (with_original == 1) {
    const std::string original = std::string(out->channels[0].name) + " Original";
    Copy_Bounded_Text(out->channels[1].name, sizeof out->channels[1].name, original.c_str());
  }
  return out;
}

namespace {

// Where the value of one shifted sample comes from, the same for every cycle: a cycle that
// many cycles away (-1, 0 or 1) and, within it, the sample at or before the source position
// with the weights of it and of the sample after (Interpolate_Cycle's terms, worked out once).
struct ShiftSource {
  int32_t cycle_step;
  uint32_t sample;
  bool with_next;
  float weight_this;
  float weight_next;
};

std::vector<ShiftSource> Shift_Sources(const Abscissa& abscissa, uint32_t n, int64_t a, int64_t first, int64_t end,
                                       int64_t cycle_length) {
  std::vector<ShiftSource> sources(n);
  for (uint32_t s = 0; s < n; ++s) {
    int64_t theta = abscissa.sample_theta_index[s] - a;
    int32_t step = 0;
    if (theta >= end) {
      theta -= cycle_length;
      step = 1;
    } else if (theta < first) {
      theta += cycle_length;
      step = -1;
    }
    const auto t = static_cast<uint32_t>(std::clamp<int64_t>(theta, first, end - 1));
    const uint32_t i = abscissa.theta_sample[t];
    sources[s] = {step, i, i + 1 < n, abscissa.weight_this[t], abscissa.weight_next[t]};
  }
  return sources;
}

// Consecutive shifted samples whose sources are consecutive samples of one cycle with the
// same weights: a uniformly sampled stretch moves as one block.
struct ShiftRun {
  uint32_t first;
  uint32_t count;
  ShiftSource source;  // of the run's first sample
};

bool Continues(const ShiftSource& run_start, uint32_t length, const ShiftSource& next) {
  return next.cycle_step == run_start.cycle_step && next.sample == run_start.sample + length &&
         next.with_next == run_start.with_next && next.weight_this == run_start.weight_this &&
         next.weight_next == run_start.weight_next;
}

std::vector<ShiftRun> Shift_Runs(const std::vector<ShiftSource>& sources) {
  std::vector<ShiftRun> runs;
  for (uint32_t s = 0; s < sources.size(); ++s) {
    if (!runs.empty() && Continues(runs.back().source, runs.back().count, sources[s]))
      ++runs.back().count;
    else
      runs.push_back({s, 1, sources[s]});
  }
  return runs;
}

// One run of a cycle from the values of its source cycle, `delta` added to each: a copy
// where the weights select the sample itself, else Interpolate_Cycle's sum in its order.
void Shift_Run(const ShiftRun& run, const float* source_cycle, float delta, bool add_delta, float* out) {
  const ShiftSource& source = run.source;
  const float* in = source_cycle + source.sample;
  float* to = out + run.first;
  const bool copy = !source.with_next || (source.weight_next == 0.0f && source.weight_this == 1.0f);
  if (copy && !add_delta) {
    std::memcpy(to, in, sizeof(float) * run.count);
  } else if (copy) {
    for (uint32_t k = 0; k < run.count; ++k) to[k] = in[k] + delta;
  } else {
    const float this_weight = source.weight_this, next_weight = source.weight_next;
    if (add_delta)
      for (uint32_t k = 0; k < run.count; ++k) to[k] = in[k + 1] * next_weight + in[k] * this_weight + delta;
    else
      for (uint32_t k = 0; k < run.count; ++k) to[k] = in[k + 1] * next_weight + in[k] * this_weight;
  }
}

}  // namespace

bool Shift_ChannelData_Into(const FileData* file, uint32_t channel, float degrees, const float* cycle_offsets,
                            float* out) {
  if (!valid_channel(file, channel)) return false;
  const ChannelData& c = file->channels[channel];
  if (c.data == nullptr) return false;
  if (c.abscissa.type != ABSCISSA_CRANKANGLE) {
    logmessage(LOG_ERROR, "Offset_ChannelData() is for crank angle data only\n");
    return false;
  }
  const Abscissa& abscissa = c.abscissa;
  if (abscissa.number_of_blocks == 0 || abscissa.theta_sample == nullptr || file->number_of_cycles == 0) return false;
  // Data leaving one end of a cycle re-enter at the other: positions wrap by one engine
  // cycle of theta indices, and stay within the indices the lookups cover.
  const int64_t cycle_length = file->samples_per_cycle;
  if (cycle_length <= 0) return false;
  const int64_t first = abscissa.sample_theta_index[0];
  const int64_t end = Abscissa_Theta_End(&abscissa);
  const int64_t a = Round_Degrees_To_Samples(file, degrees) % cycle_length;
  const int64_t cycles = file->number_of_cycles;
  const uint32_t n = c.samples_per_cycle;
  if (a == 0) {
    std::memcpy(out, c.data, sizeof(float) * n * static_cast<size_t>(cycles));
    return true;
  }
  // Every value is interpolated between the neighbouring samples of its source position,
  // worked out once for all cycles.
  const std::vector<ShiftRun> runs = Shift_Runs(Shift_Sources(abscissa, n, a, first, end, cycle_length));
  const float* last_cycle = c.data + size_t{n} * static_cast<size_t>(cycles - 1);
  const float after_last = Interpolate_Cycle(abscissa, n, last_cycle, static_cast<uint32_t>(end - 1));
  const float before_first = Interpolate_Cycle(abscissa, n, c.data, static_cast<uint32_t>(first));
  for (int64_t cycle = 0; cycle < cycles; ++cycle) {
    float* cycle_out = out + size_t{n} * static_cast<size_t>(cycle);
    for (const ShiftRun& run : runs) {
      const int64_t from = cycle + run.source.cycle_step;
      if (from >= cycles || from < 0) {
        std::fill_n(cycle_out + run.first, run.count, from < 0 ? before_first : after_last);
        continue;
      }
      const bool add_delta = cycle_offsets != nullptr && run.source.cycle_step != 0;
      const float delta = add_delta ? cycle_offsets[cycle] - cycle_offsets[from] : 0.0f;
      Shift_Run(run, c.data + size_t{n} * static_cast<size_t>(from), delta, add_delta, cycle_out);
    }
  }
  return true;
}

void Offset_ChannelData(FileData* file, uint32_t channel, float degrees, const float* cycle_offsets) {
  if (!valid_channel(file, channel) || file->channels[channel].data == nullptr) return;
  ChannelData& c = file->channels[channel];
  const size_t count = size_t{c.samples_per_cycle} * file->number_of_cycles;
  std::unique_ptr<float, decltype(&free)> shifted(static_cast<float*>(malloc(sizeof(float) * count)), &free);
  if (!shifted && count > 0) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return;
  }
  if (Shift_ChannelData_Into(file, channel, degrees, cycle_offsets, shifted.get()))
    std::memcpy(c.data, shifted.get(), sizeof(float) * count);
}

bool Convert_Channel_To_Time(FileData* file, uint32_t channel, double step) {
  if (!valid_channel(file, channel)) return false;
  ChannelData& c = file->channels[channel];
  const uint32_t kind = c.abscissa.type;
  if (c.samples_per_cycle == 0 || c.data == nullptr || c.cycle_duration == nullptr || !(step >= kSmallestStep) ||
      step > 1000.0 || (kind != ABSCISSA_CRANKANGLE && kind != ABSCISSA_CYCLE) || file->number_of_cycles == 0) {
    return false;
  }
  if (kind == ABSCISSA_CRANKANGLE && (c.abscissa.theta_sample == nullptr || c.abscissa.number_of_blocks == 0))
    return false;
  logmessage(LOG_WARNING, "Converting channel %s to time base\n", c.name);
  const double resolution = file->time_resolution;
  // The allowance for rounding is a fraction of one time-base step, whatever that step is.
  const double steps = std::trunc(step / resolution + 1e-5);
  if (!(steps >= 1.0 && steps <= 4294967295.0)) return false;
  const uint32_t d = static_cast<uint32_t>(steps);
  double e = d * resolution;
  if (e < kSmallestStep) e = resolution;
  double total = 0;
  for (uint32_t i = 0; i < file->number_of_cycles; ++i) total += c.cycle_duration[i];
  const double count = std::floor(total / e);
  if (!(count >= 1.0 && count <= 4294967295.0)) return false;
  const uint32_t n = static_cast<uint32_t>(count);
  auto* values = static_cast<float*>(malloc(sizeof(float) * n));
  if (values == nullptr) {
    logmessage(LOG_WARNING, "Could not allocate memory\n");
    return false;
  }
  const float strokes = static_cast<float>(file->engine.number_of_strokes);
  const uint32_t cycles = file->number_of_cycles;
  const int64_t end = kind == ABSCISSA_CRANKANGLE ? Get_Channel_Theta_End(file, channel) : 0;
  uint32_t cycle = 0, skipped = 0;
  double start = 0, duration = c.cycle_duration[0];
  float previous = 0;
  for (uint32_t j = 0; j < n; ++j) {
    const double t = j * e;
    while (cycle < cycles && t >= start + duration) {
      start += duration;
      if (++cycle < cycles) duration = c.cycle_duration[cycle];
    }
    if (cycle >= cycles) {
      values[j] = previous;
      ++skipped;
      continue;
    }
    if (kind == ABSCISSA_CYCLE) {
      previous = c.data[cycle];
    } else {
      float angle = static_cast<float>((t - start) / duration) * 180.0f * strokes - 90.0f * strokes - c.tdc_offset;
      uint32_t at = cycle;
      if (angle < -90.0f * strokes) {
        angle += 180.0f * strokes;
        at = cycle > 0 ? cycle - 1 : 0;
      }
      const int64_t theta = std::min<int64_t>(Theta_To_Sample(file, angle), end - 1);
      previous = Get_Channel_Value(file, at, static_cast<uint32_t>(theta), channel);
    }
    values[j] = previous;
  }
  if (skipped != 0) logmessage(LOG_NOTICE, "Skipped %u samples\n", skipped);
  Free_Abscissa(&c.abscissa);
  Initialise_Abscissa(&c.abscissa);
  const uint32_t zero = 0;
  Set_Channel_Measurement_Tables(file, channel, 1, &zero, &d, &n);
  if (c.abscissa.number_of_blocks != 1) logmessage(LOG_FATAL, "Failed to allocate memory\n");
  c.abscissa.type = ABSCISSA_TIME;
  c.samples_per_cycle = n;
  free(c.data);
  c.data = values;
  c.slope = 1.0;
  c.offset = 0.0;
  return true;
}

namespace {

bool resample_crank_angle(FileData* file, uint32_t channel, Abscissa* target, int interpolate) {
  ChannelData& c = file->channels[channel];
  if (c.abscissa.theta_sample == nullptr || c.abscissa.number_of_blocks == 0) return false;
  const uint32_t n = Get_Abscissa_Sample_Count(target);
  if (n == 0) return false;
  auto* values = static_cast<float*>(malloc(sizeof(float) * n * size_t{file->number_of_cycles}));
  if (values == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  if (!Calculate_Theta_Lookups(target, file->samples_per_cycle, file->engine.number_of_strokes,
                               file->samples_per_degree)) {
    free(values);
    return false;
  }
  const int64_t end = Get_Channel_Theta_End(file, channel);
  for (uint32_t cycle = 0; cycle < file->number_of_cycles; ++cycle) {
    for (uint32_t j = 0; j < n; ++j) {
      const auto t = static_cast<uint32_t>(std::min<int64_t>(Theta_To_Sample(file, target->sample_theta[j]), end - 1));
      values[size_t{cycle} * n + j] = interpolate == 1
                                          ? Get_Channel_Value(file, cycle, t, channel)
                                          : Get_Channel_Sample(file, cycle, c.abscissa.theta_sample[t], channel);
    }
  }
  free(c.data);
  c.data = values;
  char units[sizeof c.abscissa.units];
  Copy_Bounded_Text(units, sizeof units, c.abscissa.units);
  c.samples_per_cycle = Copy_Abscissa(target, &c.abscissa);
  Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, units);
  if (!Calculate_Abscissa_Lookups(file, channel)) {
    logmessage(LOG_WARNING, "Resample_Channel: Could not calculate theta lookups\n");
  }
  return true;
}

bool resample_time(FileData* file, uint32_t channel, const Abscissa* target) {
  ChannelData& c = file->channels[channel];
  if (c.abscissa.number_of_blocks == 0 || target->number_of_blocks == 0 || c.abscissa.resolution[0] == 0) return false;
  const uint32_t q = target->resolution[0];
  const double f = static_cast<double>(q) / c.abscissa.resolution[0];
  const uint32_t m = std::min(c.abscissa.samples[0], c.samples_per_cycle);
  const double count = f > 0 ? std::trunc(m / f) : 0;
  if (!(count >= 1.0 && count <= 4294967295.0)) return false;
  const uint32_t n = static_cast<uint32_t>(count);
  auto* values = static_cast<float*>(malloc(sizeof(float) * n));
  if (values == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const double k = std::trunc(i * f);
    values[i] = c.data[k < m ? static_cast<uint32_t>(k) : m - 1];
  }
  free(c.data);
  c.data = values;
  c.abscissa.resolution[0] = q;
  c.abscissa.samples[0] = n;
  c.samples_per_cycle = n;
  logmessage(LOG_NOTICE, "Channel %s resampled to %f ms\n", c.name, q * file->time_resolution);
  return true;
}

}  // namespace

bool Resample_Channel(FileData* file, uint32_t channel, Abscissa* target, int interpolate) {
  if (target == nullptr || !valid_channel(file, channel) || file->number_of_cycles == 0) return false;
  ChannelData& c = file->channels[channel];
  if (c.data == nullptr || !c.loaded || c.abscissa.axis_data_type != VALUE_NONE || c.abscissa.type != target->type)
    return false;
  if (c.abscissa.type == ABSCISSA_CRANKANGLE) return resample_crank_angle(file, channel, target, interpolate);
  if (c.abscissa.type == ABSCISSA_TIME) return resample_time(file, channel, target);
  return false;
}

namespace {

bool near_whole(double x, double tolerance) { return std::fabs(x - std::round(x)) <= tolerance; }

// The common time base: a power of ten (milliseconds) that both the step and the current
// resolution are whole multiples of.
bool set_common_time_base(FileData* file, double step) {
  if (near_whole(step / file->time_resolution, 1e-9)) return true;
  int p = 0;
  while (p <= 8 &&
         !(near_whole(std::pow(10.0, p) * step, 1e-6) && near_whole(std::pow(10.0, p) * file->time_resolution, 1e-6)))
    ++p;
  return Set_Time_Resolution(file, std::pow(10.0, -p));
}

}  // namespace

bool resample_channels(FileData* file, double step, const ProgressCallback& progress) {
  if (file == nullptr || !(step > 0)) return false;
  if (!set_common_time_base(file, step)) return false;
  // A step that is a whole number of time-base steps may come out a hair below it.
  const double steps = std::floor(step / file->time_resolution + 1e-6);
  if (!(steps >= 1.0 && steps <= 4294967295.0)) return false;
  Abscissa target;
  Initialise_Abscissa(&target);
  target.type = ABSCISSA_TIME;
  target.samples = static_cast<uint32_t*>(calloc(1, sizeof(uint32_t)));
  target.start = static_cast<uint32_t*>(calloc(1, sizeof(uint32_t)));
  target.resolution = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  if (target.samples == nullptr || target.start == nullptr || target.resolution == nullptr) {
    Free_Abscissa(&target);
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  target.resolution[0] = static_cast<uint32_t>(steps);
  target.number_of_blocks = 1;
  bool finished = true;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    Resample_Channel(file, i, &target, 0);
    if (progress) {
      char message[128];
      snprintf(message, sizeof message, "Resampling channel %s", file->channels[i].name);
      if (!progress(static_cast<int>((i + 1) * 100ull / file->number_of_channels), message)) {
        finished = false;
        break;
      }
      // Lets the status bar show each channel.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  Free_Abscissa(&target);
  return finished;
}

float Evaluate_Polynomial(float x, const PolynomialCoefficients* coefficients) {
  if (coefficients == nullptr) return 0.0f;
  const uint32_t n = std::min(coefficients->count, kMaxPolynomialCoefficients);
  float sum = 0.0f, power = 1.0f;
  for (uint32_t i = 0; i < n; ++i) {
    sum += coefficients->coefficient[i] * power;
    power *= x;
  }
  return sum;
}
