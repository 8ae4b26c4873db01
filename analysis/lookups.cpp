/*
 * Answers three independent queries without changing the file data: a channel's mean over one
 * cycle, whether an angle lies in a channel's measured blocks, and where a named result is stored.
 * Each query tests its pointers and indices first, because the inline accessors it then calls
 * check nothing. Bad input yields 0 or false rather than an error, so a mean of 0 can also mean
 * that nothing could be read.
 */
#include "analysis/lookups.h"

#include <cstring>

#include "analysis/analysis_types.h"

namespace {

bool has_crank_lookups(const ChannelData& c) {
  const Abscissa& a = c.abscissa;
  return a.number_of_blocks != 0 && a.sample_theta != nullptr && a.theta_sample != nullptr &&
         a.weight_this != nullptr && a.weight_next != nullptr && a.start != nullptr && a.samples != nullptr &&
         a.resolution != nullptr;
}

float average_crank_angle_channel(const FileData* file, uint32_t channel, uint32_t cycle, uint32_t reference,
                                  int decimate) {
  const ChannelData& c = file->channels[channel];
  const uint32_t n = c.samples_per_cycle;
  // With zero cycles, Read_Wrapped would index one element before the data; with zero samples, the
  // final division would be by zero.
  if (n == 0 || file->number_of_cycles == 0 || !has_crank_lookups(c)) return 0.0f;
  // Fewer than ten samples per cycle: every sample.
  const uint32_t step = decimate == 1 && n >= 10 ? n / 10 : 1;
  double sum = 0.0;
  uint32_t taken = 0;
  for (uint32_t s = 0; s < n; s += step, ++taken) {
    const WrappedPosition p = Wrapped_Position(file, cycle, s, c, file->channels[reference]);
    // Without wrapping, positions shifted before the first cycle read the first data element, and
    // those past the last cycle read the last one.
    sum += Read_Wrapped(file, channel, p, file->number_of_cycles, false, false);
  }
  // Dividing by the count matters because decimation need not give ten reads: n = 25 gives step 2
  // and 13 samples.
  return static_cast<float>(sum / taken);
}

}  // namespace

float Average_Channel_Over_Abscissa(const FileData* file, uint32_t channel, uint32_t cycle, uint32_t reference_channel,
                                    int decimate) {
  if (file == nullptr || file->channels == nullptr || file->number_of_channels == 0 ||
      channel >= file->number_of_channels || reference_channel >= file->number_of_channels) {
    return 0.0f;
  }
  const ChannelData& c = file->channels[channel];
  if (!c.loaded || !file->channels[reference_channel].loaded || c.data == nullptr) return 0.0f;
  switch (c.abscissa.type) {
    case ABSCISSA_CRANKANGLE: return average_crank_angle_channel(file, channel, cycle, reference_channel, decimate);
    // A cycle channel holds one value per cycle, so samples_per_cycle bounds the cycle number
    // here.
    case ABSCISSA_CYCLE: return cycle < c.samples_per_cycle ? c.data[cycle] : 0.0f;
    default: return 0.0f;
  }
}

bool Is_Theta_In_Abscissa(const FileData* file, uint32_t channel, float angle) {
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return false;
  const uint32_t strokes = file->engine.number_of_strokes;
  if (strokes != 2 && strokes != 4) return false;
  const float half_cycle = 90.0f * static_cast<float>(strokes);
  // Four strokes allow -360 to 360 degrees, two allow -180 to 180; the negated test also rejects
  // NaN.
  if (!(angle >= -half_cycle && angle <= half_cycle)) return false;
  const Abscissa& a = file->channels[channel].abscissa;
  if (a.number_of_blocks == 0 || a.number_of_blocks > kMaxMeasurementBlocks || a.start == nullptr ||
      a.samples == nullptr || a.resolution == nullptr) {
    return false;
  }
  const uint64_t end = Abscissa_Theta_End(&a);
  for (uint32_t b = 0; b < a.number_of_blocks; ++b) {
    // An empty block has no last sample, and samples - 1 would wrap around.
    if (a.samples[b] == 0) continue;
    const uint64_t first = a.start[b];
    // Index of the last sample itself, not one past it: start 100, 5 samples and resolution 2 give
    // 108.
    const uint64_t last = first + uint64_t{a.samples[b] - 1} * a.resolution[b];
    if (first >= end || last >= end) continue;
    // Angles as the theta table holds them, so that a block edge compares equal.
    const float first_angle = Theta_Angle(file->samples_per_degree, strokes, static_cast<uint32_t>(first));
    const float last_angle = Theta_Angle(file->samples_per_degree, strokes, static_cast<uint32_t>(last));
    if (angle - first_angle > -kFloatEpsilon && last_angle - angle > -kFloatEpsilon) return true;
  }
  return false;
}

bool Find_Analysis_Result_By_Name(const FileData* file, const AnalysisCollection* collection, const char* name,
                                  uint32_t kind, uint32_t* configuration, uint32_t* analysis_type) {
  if (file == nullptr || collection == nullptr || name == nullptr || collection->configs == nullptr) return false;
  const uint32_t registered = Number_Of_Analysis_Types();
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    const AnalysisConfig& config = collection->configs[i];
    if (config.results == nullptr || config.requested == nullptr) continue;
    // The smaller count keeps k within both the registry and this configuration's arrays.
    const uint32_t types = registered < config.number_of_types ? registered : config.number_of_types;
    for (uint32_t k = 0; k < types; ++k) {
      const ChannelData& r = config.results[k];
      // A matching name whose analysis is off is passed over, so a later configuration can still
      // supply it.
      if ((kind == 0 || r.abscissa.type == kind) && config.requested[k] != ANALYSIS_OFF &&
          strncmp(r.name, name, kChannelNameSize) == 0) {
        // Outputs are written only on a match; after false they keep the caller's values.
        if (configuration != nullptr) *configuration = i;
        if (analysis_type != nullptr) *analysis_type = k;
        return true;
      }
    }
  }
  return false;
}
