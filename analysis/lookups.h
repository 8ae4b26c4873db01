#pragma once
// Conversions between crank angles, theta indices and channel samples, and reads of
// channel and result values at a theta index.
//
// The accessors defined inline here sit in the innermost loops of the analysis: they do
// no checking (the caller guarantees a valid file, channel, cycle, sample and theta index,
// and built lookups) and allocate nothing. The functions declared at the end search or
// average and check their inputs.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/filedata.h"

// --- File-level conversions ------------------------------------------------------------------

// The conversions below take angles from settings and files. A value that is not finite or
// lies far outside any table (a corrupt setting) saturates instead of reaching an undefined
// float-to-integer conversion: no theta table or channel span is as long as this.
inline constexpr double kThetaIndexLimit = 4294967295.0;

// Theta index of a crank angle, rounded to the nearest; angles before the table (and NaN)
// give 0, angles far past it kThetaIndexLimit.
inline int64_t Theta_To_Sample(const FileData* file, float angle) {
  const double from_start = static_cast<double>(angle) + 180.0 * file->engine.number_of_strokes;
  const double index = std::floor((from_start > 0.0 ? from_start : 0.0) * file->samples_per_degree + 0.5);
  return static_cast<int64_t>(index < kThetaIndexLimit ? index : kThetaIndexLimit);
}

// Theta indices of a duration in degrees, rounded to the nearest; negative durations (and
// NaN) give 0, durations far past any table kThetaIndexLimit.
inline uint32_t Degrees_To_Samples(const FileData* file, float degrees) {
  const double d = degrees > 0.0f ? degrees : 0.0f;
  const double n = std::floor(d * file->samples_per_degree + 0.5);
  return static_cast<uint32_t>(n < kThetaIndexLimit ? n : kThetaIndexLimit);
}

// Signed theta indices of an angle difference, halves rounded away from zero; NaN gives 0
// and differences beyond 32 bits the nearest 32-bit value.
inline int32_t Round_Degrees_To_Samples(const FileData* file, float degrees) {
  const double n = static_cast<double>(degrees) * file->samples_per_degree;
  if (!(std::fabs(n) < 2147483647.0)) return n > 0.0 ? INT32_MAX : n < 0.0 ? INT32_MIN : 0;
  return static_cast<int32_t>(std::lround(n));
}

inline float Samples_To_Degrees(const FileData* file, uint32_t n) {
  return static_cast<float>(n) / file->samples_per_degree;
}

inline float Get_Theta_Value(const FileData* file, uint32_t n) { return file->theta[n]; }
inline uint32_t Get_Theta_Table_Span(const FileData* file) { return 2 * file->samples_per_cycle; }
inline uint32_t Get_Samples_Per_Cycle(const FileData* file) { return file->samples_per_cycle; }
inline float Get_Samples_Per_Degree(const FileData* file) { return file->samples_per_degree; }
inline uint32_t Get_Crank_Resolution(const FileData* file) { return file->crank_resolution; }

// --- Channel geometry --------------------------------------------------------------------------

inline float Get_Channel_Theta(const FileData* file, uint32_t sample, uint32_t channel) {
  return file->channels[channel].abscissa.sample_theta[sample];
}
inline uint32_t Get_Channel_Sample_Theta_Index(const FileData* file, uint32_t sample, uint32_t channel) {
  return file->channels[channel].abscissa.sample_theta_index[sample];
}
inline uint32_t Get_Channel_Theta_Sample(const FileData* file, uint32_t theta_index, uint32_t channel) {
  return file->channels[channel].abscissa.theta_sample[theta_index];
}
inline uint32_t Get_Channel_First_Index(const FileData* file, uint32_t channel) {
  return file->channels[channel].abscissa.start[0];
}

// End of the last measurement block: the theta indices the channel's lookups and volume
// table cover.
inline uint32_t Abscissa_Theta_End(const Abscissa* a) {
  const uint32_t last = a->number_of_blocks - 1;
  return a->resolution[last] * a->samples[last] + a->start[last];
}
inline uint32_t Get_Channel_Theta_End(const FileData* file, uint32_t channel) {
  return Abscissa_Theta_End(&file->channels[channel].abscissa);
}

// The channel's sample at or before a crank angle; angles past the lookups give the last.
inline uint32_t Theta_To_Channel_Sample(const FileData* file, float angle, uint32_t channel) {
  const uint64_t k = static_cast<uint64_t>(Theta_To_Sample(file, angle));
  const uint32_t end = Get_Channel_Theta_End(file, channel);
  return Get_Channel_Theta_Sample(file, k < end ? static_cast<uint32_t>(k) : end - 1, channel);
}

inline void Clamp_Sample_Index(const FileData* file, uint32_t* sample, uint32_t channel) {
  const uint32_t n = file->channels[channel].samples_per_cycle;
  if (*sample >= n) *sample = n - 1;
}

// Cylinder volume (mm3) at a theta index within one cycle from the channel's first
// sample; 0 outside it and past the end of the volume table.
inline float Get_Channel_Volume(const FileData* file, uint32_t channel, uint32_t theta_index) {
  const Abscissa& a = file->channels[channel].abscissa;
  const uint64_t cycle_end = uint64_t{a.sample_theta_index[0]} + file->samples_per_cycle;
  return theta_index < cycle_end && theta_index < Abscissa_Theta_End(&a) ? a.volume[theta_index] : 0.0f;
}

// Time of a sample of a time-based channel, in the units of time_resolution.
inline float Get_Sample_Time(const FileData* file, uint32_t sample, uint32_t channel) {
  const Abscissa& a = file->channels[channel].abscissa;
  const uint32_t steps = sample * a.resolution[0];  // 32-bit product, as stored files expect
  return static_cast<float>(steps) * static_cast<float>(file->time_resolution) + static_cast<float>(a.start[0]);
}

// --- Sample access -----------------------------------------------------------------------------

inline float Get_Channel_Sample(const FileData* file, uint32_t cycle, uint32_t sample, uint32_t channel) {
  const ChannelData& c = file->channels[channel];
  return c.data[size_t{cycle} * c.samples_per_cycle + sample];
}
inline void Set_Channel_Sample(FileData* file, uint32_t cycle, uint32_t sample, uint32_t channel, float value) {
  ChannelData& c = file->channels[channel];
  c.data[size_t{cycle} * c.samples_per_cycle + sample] = value;
}
inline float Get_Channel_Raw_Value(const FileData* file, size_t n, uint32_t channel) {
  return file->channels[channel].data[n];
}

// One cycle's value at a theta index, interpolated between the neighbouring samples with
// the abscissa's weights; `limit` is the sample count the following sample must lie within.
inline float Interpolate_Cycle(const Abscissa& a, uint32_t limit, const float* cycle_values, uint32_t theta_index) {
  const uint32_t i = a.theta_sample[theta_index];
  const float here = cycle_values[i];
  if (i + 1 < limit) return cycle_values[i + 1] * a.weight_next[theta_index] + here * a.weight_this[theta_index];
  return here;
}

inline float Get_Channel_Value(const FileData* file, uint32_t cycle, uint32_t theta_index, uint32_t channel) {
  const ChannelData& c = file->channels[channel];
  return Interpolate_Cycle(c.abscissa, c.samples_per_cycle, c.data + size_t{cycle} * c.samples_per_cycle, theta_index);
}

// As Get_Channel_Value over a caller array holding one cycle of the channel.
inline float Interpolate_Channel_Values(const FileData* file, uint32_t theta_index, uint32_t channel,
                                        const float* values) {
  const ChannelData& c = file->channels[channel];
  return Interpolate_Cycle(c.abscissa, c.samples_per_cycle, values, theta_index);
}

// Where Get_Channel_Value_Wrapped reads: a cycle (possibly outside the file) and a theta index.
struct WrappedPosition {
  int64_t cycle;
  uint32_t theta_index;
};

// Wrapped_Position's path for a position that lies many cycles away or is not a number: a
// corrupt TDC offset. NaN stays at the sample's own cycle start; a finite position is
// reduced by whole cycles, the cycle count held within what the cycle arithmetic carries.
inline void Wrap_Far_Position(float position, int64_t cycle_length, int64_t* cycle, int64_t* t) {
  *t = 0;
  if (!std::isfinite(position) || cycle_length <= 0) return;
  constexpr double kMostCycles = 1099511627776.0;  // 2^40
  const double length = static_cast<double>(cycle_length);
  const double whole = std::floor(static_cast<double>(position) / length);
  const double moved = whole < -kMostCycles ? -kMostCycles : whole > kMostCycles ? kMostCycles : whole;
  const double rest = static_cast<double>(position) - moved * length;
  *cycle += static_cast<int64_t>(moved);
  *t = rest <= 0.0 ? 0 : rest >= length ? cycle_length - 1 : static_cast<int64_t>(rest);
}

// The crank position of the channel's sample seen from the reference channel's TDC, as a
// theta index within one engine cycle and the number of whole cycles it moved.
inline WrappedPosition Wrapped_Position(const FileData* file, int64_t cycle, uint32_t sample, const ChannelData& c,
                                        const ChannelData& reference) {
  const uint32_t strokes = file->engine.number_of_strokes;
  const float spd = file->samples_per_degree;
  const float angle =
      c.abscissa.sample_theta[sample] + reference.tdc_offset - c.tdc_offset + 90.0f * static_cast<float>(strokes);
  const float position = angle * spd;
  const float cycle_span = 180.0f * static_cast<float>(strokes) * spd;
  const int64_t cycle_length = static_cast<int64_t>(cycle_span);
  int64_t t = 0;
  // TDC offsets lie within a cycle or two, so stepping beats a 64-bit division here.
  if (std::fabs(position) <= 4.0f * cycle_span) {
    t = static_cast<int64_t>(position);
    if (cycle_length > 0) {
      for (; t >= cycle_length; t -= cycle_length) ++cycle;
      for (; t < 0; t += cycle_length) --cycle;
    }
  } else {
    Wrap_Far_Position(position, cycle_length, &cycle, &t);
  }
  const int64_t half_cycle = static_cast<int64_t>(90.0f * static_cast<float>(strokes) * spd);
  return {cycle, static_cast<uint32_t>(t + half_cycle)};
}

// Value at a wrapped position; cycles outside 0..cycles-1 wrap around or take the end values.
inline float Read_Wrapped(const FileData* file, uint32_t channel, WrappedPosition p, uint32_t cycles, bool wrap_before,
                          bool wrap_after) {
  const ChannelData& c = file->channels[channel];
  const int64_t n = cycles;
  if (p.cycle < 0) {
    if (!wrap_before || n == 0) return c.data[0];
    p.cycle = (p.cycle % n + n) % n;
  } else if (p.cycle >= n) {
    if (!wrap_after) return c.data[size_t{c.samples_per_cycle} * file->number_of_cycles - 1];
    p.cycle %= n;
  }
  return Get_Channel_Value(file, static_cast<uint32_t>(p.cycle), p.theta_index, channel);
}

// The channel's value at the crank position of its own sample `sample` seen from the
// reference channel's TDC, continuing into neighbouring cycles. Before the first cycle:
// with wrap, that many cycles from the end, else the first data element; at or past
// `cycles`: with wrap, from the start, else the last data element.
inline float Get_Channel_Value_Wrapped(const FileData* file, int64_t cycle, uint32_t sample, uint32_t channel,
                                       uint32_t reference_channel, uint32_t cycles, int wrap) {
  const WrappedPosition p =
      Wrapped_Position(file, cycle, sample, file->channels[channel], file->channels[reference_channel]);
  return Read_Wrapped(file, channel, p, cycles, wrap == 1, wrap != 0);
}

// --- Results -----------------------------------------------------------------------------------

inline float Get_Result_Sample(const FileData*, const AnalysisCollection* collection, uint32_t cycle, uint32_t sample,
                               uint32_t configuration, uint32_t analysis_type) {
  const ChannelData& r = collection->configs[configuration].results[analysis_type];
  return r.data[size_t{cycle} * r.samples_per_cycle + sample];
}

// A crank-angle result interpolated at a theta index. The record shares the analysed
// channel's lookups, whose sample count limits the interpolation.
inline float Get_Result_Value(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                              uint32_t theta_index, uint32_t configuration, uint32_t analysis_type) {
  const AnalysisConfig& config = collection->configs[configuration];
  const ChannelData& r = config.results[analysis_type];
  return Interpolate_Cycle(r.abscissa, file->channels[config.channel].samples_per_cycle,
                           r.data + size_t{cycle} * r.samples_per_cycle, theta_index);
}

// --- Checked lookups ---------------------------------------------------------------------------

// Mean of the channel over one cycle (crank-angle channels: read as Get_Channel_Value_Wrapped
// without wrapping, every tenth of a cycle when `decimate` is 1); a cycle channel's value of
// the cycle; 0 for anything else or bad arguments.
float Average_Channel_Over_Abscissa(const FileData* file, uint32_t channel, uint32_t cycle, uint32_t reference_channel,
                                    int decimate);

// True when the angle (within one engine cycle) lies inside one of the channel's blocks,
// ends included.
bool Is_Theta_In_Abscissa(const FileData* file, uint32_t channel, float angle);

// The first computed results record with this exact name (and abscissa kind, any for 0),
// searching configurations in order and types in registry order.
bool Find_Analysis_Result_By_Name(const FileData* file, const AnalysisCollection* collection, const char* name,
                                  uint32_t kind, uint32_t* configuration, uint32_t* analysis_type);
