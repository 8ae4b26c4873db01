/*
 * Gives a crank-angle channel one duration in ms per cycle and turns those durations back into
 * engine speed. Find_Speed_Channel allocates the array, tries the sources its method allows, and
 * falls back to a constant speed. Sources write straight into that array through fill_durations,
 * so a failed one leaves partial values which the next source or the fallback overwrites.
 */
#include "analysis/engine_speed.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/lookups.h"
#include "util/log.h"

namespace {

// Durations below this count as missing, both when a source is judged and when speeds are
// computed.
constexpr float kValid = 1.1920929e-7f;
constexpr float kMinimumSpeed = 10.0f;
constexpr uint32_t kCyclesPerStamp = 16;  // AZT type 1: one cumulative stamp per 16 cycles
constexpr const char* kSpeedChannels[] = {"SPEED", "DREZAHL", "RPM", "SPEED_AVG_0"};

// Speed in rpm times cycle duration in ms. Four strokes give 120000, so 1200 rpm is 100 ms; the
// same factor converts in both directions.
float cycle_factor(const FileData* file) { return static_cast<float>(file->engine.number_of_strokes) * 30000.0f; }

// Writes one duration per cycle from `duration_of(c)`; a missing or non-positive value
// repeats the previous cycle's (0 before the first). True when every cycle is valid.
template <typename Source>
bool fill_durations(const FileData* file, float* durations, Source duration_of) {
  float previous = 0.0f;
  bool complete = true;
  for (uint32_t c = 0; c < file->number_of_cycles; ++c) {
    const double d = duration_of(c);
    // Inputs 0, 50, 0, 60 become 0, 50, 50, 60. The gap in the middle is filled and counts as
    // valid, but the missing first cycle has nothing to repeat and makes the source incomplete.
    durations[c] = d > 0.0 ? static_cast<float>(d) : previous;
    previous = durations[c];
    complete = complete && durations[c] >= kValid;
  }
  return complete;
}

const ChannelData* find_channel(const FileData* file, const char* name, uint32_t* index = nullptr) {
  uint32_t n = 0;
  // Any result other than 1 is treated as no channel.
  if (Find_Channel_By_Name(file, name, 0, &n) != 1) return nullptr;
  if (index) *index = n;
  return &file->channels[n];
}

// A channel's values: samples_per_cycle of them for a cycle channel.
double value_or_missing(const ChannelData& c, uint32_t k) { return k < c.samples_per_cycle ? c.data[k] : 0.0; }

bool from_rzt(const FileData* file, float* durations) {
  CycleTiming t;
  if (!Get_Cycle_Timing(file, &t) || t.duration_count == 0) return false;
  return fill_durations(file, durations, [&](uint32_t c) {
    // Ticks times tick_ms gives ms. Cycles beyond the recorded count are missing and repeat the
    // last valid duration.
    return c < t.duration_count && t.durations[c] > 0 ? t.durations[c] * t.tick_ms : 0.0;
  });
}

bool from_loaded_channel(const FileData* file, const char* name, float* durations,
                         bool (*source)(const FileData*, const ChannelData&, float*)) {
  const ChannelData* c = find_channel(file, name);
  if (!c) return false;
  // A channel can be listed in the file without its data being in memory.
  if (!c->loaded || !c->data) {
    logmessage(LOG_NOTICE, "Found %s channel but it was not loaded so cannot use as a speed channel\n", name);
    return false;
  }
  return source(file, *c, durations);
}

bool cycle_durations(const FileData* file, const ChannelData& c, float* durations) {
  return fill_durations(file, durations, [&](uint32_t k) { return value_or_missing(c, k); });
}

// Cumulative cycle times: a cycle lasts until the next one starts; the last repeats the one
// before it.
bool cycle_times(const FileData* file, const ChannelData& c, float* durations) {
  if (file->number_of_cycles < 2) return false;
  return fill_durations(file, durations, [&](uint32_t k) {
    // The last cycle has no following start, so it is reported missing and takes the previous
    // duration: times 0, 100, 210 give 100, 110, 110.
    if (k + 1 >= file->number_of_cycles) return 0.0;
    return k + 1 < c.samples_per_cycle ? value_or_missing(c, k + 1) - value_or_missing(c, k) : 0.0;
  });
}

enum class AztResult { Complete, Incomplete, NotUnderstood };

AztResult from_azt(const FileData* file, float* durations) {
  CycleTiming t;
  if (!Get_Cycle_Timing(file, &t) || t.stamp_count == 0 || file->number_of_cycles < 2) return AztResult::Incomplete;
  const int16_t type = t.stamp_type;
  if (type != 0 && type != 1) {
    logmessage(LOG_WARNING, "Found AZT but did not understand the azttyp %d\n", type);
    return AztResult::NotUnderstood;
  }
  const uint32_t span = type == 1 ? kCyclesPerStamp : 1;
  const int32_t* stamps = t.stamps;
  const bool complete = fill_durations(file, durations, [&](uint32_t c) {
    // With type 1, cycles 0 to 15 share stamps 0 and 1. A difference of 1600 ticks at 1 ms per
    // tick gives each of them 100 ms.
    const uint64_t k = c / span;
    if (k + 1 >= t.stamp_count) return 0.0;
    // Widening to double before subtracting keeps the difference of two 32-bit stamps from
    // overflowing.
    return (static_cast<double>(stamps[k + 1]) - stamps[k]) * t.tick_ms / span;
  });
  return complete ? AztResult::Complete : AztResult::Incomplete;
}

bool search(FileData* file, uint32_t channel, const char* name, float* durations) {
  // The first source that covers all cycles wins, so the order is the priority. The speed-channel
  // steps write to the channel's own cycle_duration, so durations must be that same array, as it
  // is when Find_Speed_Channel calls this.
  if (from_rzt(file, durations)) return true;
  if (from_loaded_channel(file, "CYCDUR", durations, cycle_durations)) return true;
  uint32_t index = 0;
  if (name && name[0] && find_channel(file, name, &index) && Speed_Channel_Durations(file, channel, index)) return true;
  for (const char* candidate : kSpeedChannels)
    if (find_channel(file, candidate, &index) && Speed_Channel_Durations(file, channel, index)) return true;
  if (from_loaded_channel(file, "CYCTIME", durations, cycle_times)) return true;
  return from_azt(file, durations) == AztResult::Complete;
}

bool from_average(FileData* file, uint32_t channel, const char* name, float* durations) {
  uint32_t source = 0;
  if (!name || !name[0] || !find_channel(file, name, &source)) return false;
  const float factor = cycle_factor(file);
  return fill_durations(file, durations, [&](uint32_t k) {
    // The speed channel is averaged for each cycle separately. An average too close to zero counts
    // as missing, which avoids dividing by it.
    const double average = Average_Channel_Over_Abscissa(file, source, k, channel, 0);
    return average > kValid ? factor / average : 0.0;
  });
}

}  // namespace

bool Find_Speed_Channel(FileData* file, uint32_t channel, int32_t method, const char* speed_channel,
                        float default_speed) {
  if (!file || !file->channels || file->number_of_channels == 0 || channel >= file->number_of_channels) return false;
  ChannelData& c = file->channels[channel];
  if (c.abscissa.type != ABSCISSA_CRANKANGLE) return false;
  // The array is allocated once and reused by later calls, so it relies on the number of cycles
  // staying the same.
  if (!c.cycle_duration) {
    c.cycle_duration = static_cast<float*>(std::calloc(std::max<uint32_t>(file->number_of_cycles, 1), sizeof(float)));
    if (!c.cycle_duration) {
      logmessage(LOG_FATAL, "Failed to allocate memory\n");
      return false;
    }
  }
  // If averaging fails, the constant speed below is used; the search is not tried.
  if (method == ENGINE_SPEED_CHANNEL_AVERAGE && from_average(file, channel, speed_channel, c.cycle_duration))
    return true;
  if (method == ENGINE_SPEED_AVL_RZT) {
    if (search(file, channel, speed_channel, c.cycle_duration)) return true;
    logmessage(LOG_WARNING, "Could not find speed data for all cycles in channel %s\n", c.name);
  }
  // The lower limit avoids dividing by zero: a default of 0 rpm is taken as 10, or 12000 ms per
  // cycle with four strokes. True is returned here too, so the caller cannot tell a fallback from
  // measured data.
  const float duration = cycle_factor(file) / std::max(kMinimumSpeed, default_speed);
  std::fill_n(c.cycle_duration, file->number_of_cycles, duration);
  return true;
}

bool Speed_Channel_Durations(FileData* file, uint32_t channel, uint32_t speed_channel) {
  if (!file || !file->channels || channel >= file->number_of_channels || speed_channel >= file->number_of_channels)
    return false;
  ChannelData& c = file->channels[channel];
  const ChannelData& speed = file->channels[speed_channel];
  // The duration array must already exist, since this function does not allocate it. The speed
  // channel needs one value per cycle, not a trace over crank angle.
  if (!speed.loaded || !speed.data || speed.abscissa.type != ABSCISSA_CYCLE || !c.cycle_duration) return false;
  const float factor = cycle_factor(file);
  return fill_durations(file, c.cycle_duration, [&](uint32_t k) {
    const double v = value_or_missing(speed, k);
    return v > 0.0 ? factor / v : 0.0;
  });
}

void Fill_Engine_Speed_Results(const FileData* file, float* results, uint32_t channel) {
  if (!file || !results || !file->channels || channel >= file->number_of_channels) return;
  const ChannelData& c = file->channels[channel];
  if (c.abscissa.type != ABSCISSA_CRANKANGLE || !c.cycle_duration) return;
  // Reverses the conversion: 100 ms with four strokes gives 1200 rpm. Results need room for one
  // value per cycle, and a missing duration gives 0.
  const float factor = cycle_factor(file);
  for (uint32_t k = 0; k < file->number_of_cycles; ++k)
    results[k] = c.cycle_duration[k] >= kValid ? factor / c.cycle_duration[k] : 0.0f;
}
