/*
 * Writes test signals into a channel, resamples one crank-angle channel onto another's angles, and
 * cuts a file down to chosen cycles. The generators work on a channel that already has its buffer
 * and abscissa, and change only its samples. Cycle selection takes two steps: Parse_Range_List
 * turns text into one flag per cycle, and Keep_Selected_Cycles uses such flags to pack samples,
 * durations and results through the same helper, so that they stay matched cycle by cycle. The
 * cycle counts describe the old layout while data is being packed and are lowered only afterwards.
 */
#include "analysis/channel_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "analysis/lookups.h"

namespace {

bool channel_with_data(const FileData* file, uint32_t channel) {
  return file != nullptr && file->channels != nullptr && channel < file->number_of_channels &&
         file->channels[channel].data != nullptr;
}

// Writes `value(sample)` into that sample of every cycle.
template <typename Value>
void fill_every_cycle(FileData* file, uint32_t channel, Value value) {
  const uint32_t samples = file->channels[channel].samples_per_cycle;
  for (uint32_t s = 0; s < samples; ++s) {
    // The value depends on the sample alone, so it is worked out once and copied to each cycle. A
    // signal that varies between cycles, such as the sine, needs a loop of its own.
    const float v = value(s);
    for (uint32_t c = 0; c < file->number_of_cycles; ++c) Set_Channel_Sample(file, c, s, channel, v);
  }
}

// Moves the flagged cycles' runs of `width` values to the front, in order.
void compact_cycles(void* values, std::size_t element, uint32_t width, uint32_t cycles, const uint32_t* flags) {
  if (values == nullptr || width == 0) return;
  auto* bytes = static_cast<unsigned char*>(values);
  const std::size_t run = std::size_t{width} * element;
  // kept never exceeds c, so a run only moves towards the front and never over one still to be
  // read. With flags 0, 1, 1 cycle 1 moves to place 0 and cycle 2 to place 1; the buffer keeps its
  // size.
  std::size_t kept = 0;
  for (uint32_t c = 0; c < cycles; ++c) {
    if (flags[c] != 1) continue;
    if (kept != c) memmove(bytes + kept * run, bytes + std::size_t{c} * run, run);
    ++kept;
  }
}

// Values per cycle of a record laid out by its abscissa; 0 for kinds that are not per cycle.
uint32_t values_per_cycle(const ChannelData& record) {
  if (record.abscissa.type == ABSCISSA_CRANKANGLE) return record.samples_per_cycle;
  if (record.abscissa.type == ABSCISSA_CYCLE) return 1;
  // A width of 0 makes compact_cycles return at once, so such a record stays unchanged.
  return 0;
}

void compact_record(ChannelData& record, uint32_t cycles, const uint32_t* flags) {
  compact_cycles(record.data, sizeof(float), values_per_cycle(record), cycles, flags);
}

void compact_results(AnalysisConfig* config, const uint32_t* flags, uint32_t kept) {
  if (config == nullptr) return;
  if (config->results != nullptr) {
    for (uint32_t type = 0; type < config->number_of_types; ++type)
      compact_record(config->results[type], config->cycles, flags);
  }
  // Set after the packing, which still needs the old count to reach the later cycles.
  config->cycles = kept;
}

}  // namespace

// Adds to what the channel already holds, so a second call raises the block again. If the finish
// sample comes before the start sample, nothing changes and the result is still true.
bool Generate_Block_Channel(FileData* file, uint32_t channel, float start, float finish) {
  if (!channel_with_data(file, channel) || !Is_Theta_In_Abscissa(file, channel, start) ||
      !Is_Theta_In_Abscissa(file, channel, finish))
    return false;
  const ChannelData& ch = file->channels[channel];
  const uint32_t first = Theta_To_Channel_Sample(file, start, channel);
  const uint32_t last = Theta_To_Channel_Sample(file, finish, channel);
  const float value = static_cast<float>(ch.offset + ch.slope);
  for (uint32_t c = 0; c < file->number_of_cycles; ++c) {
    for (uint32_t s = first; s <= last && s < ch.samples_per_cycle; ++s)
      Set_Channel_Sample(file, c, s, channel, Get_Channel_Sample(file, c, s, channel) + value);
  }
  return true;
}

bool Generate_CPS_Channel(FileData* file, uint32_t channel, uint32_t pulses, float duty) {
  if (!channel_with_data(file, channel)) return false;
  if (duty < 0.0f || duty > 1.0f) duty = 0.5f;
  const ChannelData& ch = file->channels[channel];
  const float period = 360.0f / static_cast<float>(pulses);
  // Moves the angle -90 x strokes to 0, where the first period starts. With four strokes and 4
  // pulses, -360 gives x = 0, which is low at duty 0.5, and -300 gives 60 / 90 = 0.67, which is
  // high.
  const float shift = static_cast<float>(file->engine.number_of_strokes) * 90.0f;
  const float low = static_cast<float>(ch.offset);
  const float high = static_cast<float>(ch.offset + ch.slope);
  fill_every_cycle(file, channel, [&](uint32_t s) {
    const float x = (Get_Channel_Theta(file, s, channel) + shift) / period;
    return duty > x - std::floor(x) ? low : high;
  });
  return true;
}

bool Generate_Sin_Channel(FileData* file, uint32_t channel, float frequency) {
  if (!channel_with_data(file, channel) || frequency < kFloatEpsilon) return false;
  const ChannelData& ch = file->channels[channel];
  const uint32_t strokes = file->engine.number_of_strokes;
  if (ch.cycle_duration == nullptr || (strokes != 2 && strokes != 4)) return false;
  // Radians per degree per millisecond of cycle duration: one engine cycle spans 180 x
  // strokes degrees of the duration.
  const float k = frequency * 3.1415927f * 2.0f / 1000.0f / 360.0f * 2.0f / static_cast<float>(strokes);
  for (uint32_t c = 0; c < file->number_of_cycles; ++c) {
    // Each cycle has its own duration, so the angle step of the wave differs between cycles. With
    // four strokes, 100 ms and frequency 10, theta 360 lies 50 ms after 0 degrees and gives pi,
    // half a wave.
    const float d = ch.cycle_duration[c];
    const float m = d < kFloatEpsilon ? 1.0f : d * k;
    for (uint32_t s = 0; s < ch.samples_per_cycle; ++s)
      Set_Channel_Sample(file, c, s, channel, std::sin(Get_Channel_Theta(file, s, channel) * m) * 10.0f);
  }
  return true;
}

bool Sample_Channel(FileData* file, AnalysisCollection* /*collection*/, uint32_t destination, uint32_t source,
                    bool align_tdc) {
  if (file == nullptr || file->channels == nullptr || destination >= file->number_of_channels ||
      source >= file->number_of_channels || file->number_of_cycles == 0)
    return false;
  ChannelData& to = file->channels[destination];
  const ChannelData& from = file->channels[source];
  if (to.abscissa.type != ABSCISSA_CRANKANGLE || from.abscissa.type != ABSCISSA_CRANKANGLE ||
      to.samples_per_cycle == 0 || from.samples_per_cycle == 0 || from.data == nullptr ||
      from.abscissa.number_of_blocks == 0)
    return false;
  // Written into a new buffer, so that a channel sampled onto itself reads its old data.
  auto* values = static_cast<float*>(calloc(std::size_t{to.samples_per_cycle} * file->number_of_cycles, sizeof(float)));
  if (values == nullptr) return false;
  const float shift = align_tdc ? 0.0f : to.tdc_offset - from.tdc_offset;
  const float strokes = static_cast<float>(file->engine.number_of_strokes);
  const int64_t lookup_end = Get_Channel_Theta_End(file, source);
  for (uint32_t c = 0; c < file->number_of_cycles; ++c) {
    for (uint32_t s = 0; s < to.samples_per_cycle; ++s) {
      float theta = Get_Channel_Theta(file, s, destination) + shift;
      uint32_t cycle = c;
      // The margin lets an angle that rounding left just below the end count as the start of the
      // next cycle. With four strokes, 365 in cycle c becomes -355 in cycle c + 1.
      if (theta > strokes * 90.0f - 0.0001f) {
        cycle = c + 1;
        theta -= strokes * 180.0f;
      }
      // The source's lookups end with its last block: angles beyond read its last sample.
      int64_t index = Theta_To_Sample(file, theta);
      if (index >= lookup_end) index = lookup_end - 1;
      values[std::size_t{c} * to.samples_per_cycle + s] =
          cycle < file->number_of_cycles ? Get_Channel_Value(file, cycle, static_cast<uint32_t>(index), source) : 0.0f;
    }
  }
  Free_Buffer(&to.data);
  to.data = values;
  Copy_Bounded_Text(to.units, sizeof(to.units), from.units);
  to.loaded = 1;
  return true;
}

void Keep_Selected_Cycles(FileData* file, AnalysisCollection* collection, const uint32_t* flags) {
  if (file == nullptr || flags == nullptr || file->channels == nullptr || file->number_of_cycles == 0) return;
  uint32_t kept = 0;
  for (uint32_t c = 0; c < file->number_of_cycles; ++c) kept += flags[c];
  // With no cycle flagged the file is left as it is instead of being emptied.
  if (kept == 0) return;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    ChannelData& ch = file->channels[n];
    if (!ch.selected || !ch.loaded) continue;
    compact_record(ch, file->number_of_cycles, flags);
    // Durations belong to their cycles: times and speeds follow the samples.
    compact_cycles(ch.cycle_duration, sizeof(float), 1, file->number_of_cycles, flags);
    if (collection != nullptr) compact_results(Find_AnalysisConfig(collection, n), flags, kept);
  }
  // Lowered last, because the loop above packs each channel by the old count.
  file->number_of_cycles = kept;
}

bool Parse_Range_List(const char* text, std::size_t length, uint32_t* flags, uint32_t number_of_cycles) {
  if (text == nullptr || flags == nullptr || number_of_cycles == 0) return false;
  std::string kept;
  // Other characters, spaces included, are dropped before the list is split, so "1 - 5" reads as
  // 1-5.
  for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
    const char ch = text[i];
    if ((ch >= '0' && ch <= '9') || ch == ',' || ch == '-') kept += ch;
  }
  memset(flags, 0, sizeof(uint32_t) * number_of_cycles);
  // Both ends must lie in 1 to number_of_cycles: cycle c sets flags[c - 1], so a 0 would write
  // before the array.
  const auto set = [&](uint32_t a, uint32_t b) {
    for (uint32_t c = a; c <= b; ++c) flags[c - 1] = 1;
  };
  std::size_t at = 0;
  // An empty field matches no pattern and is passed over. An empty text therefore leaves all flags
  // cleared and still returns true.
  while (at <= kept.size()) {
    const std::size_t comma = kept.find(',', at);
    const std::size_t end = comma == std::string::npos ? kept.size() : comma;
    const std::string field = kept.substr(at, std::min<std::size_t>(end - at, 25));
    at = end + 1;
    unsigned a = 0;
    unsigned b = 0;
    if (field.find('-') != std::string::npos) {
      // "-3" yields fewer than two numbers here and goes on to the second pattern; "5-" matches
      // neither and sets nothing.
      if (sscanf(field.c_str(), "%25u-%25u", &a, &b) == 2) {
        // With 6 cycles, "8-3" becomes 3 to 8 and then 3 to 6, and "9-12" ends as cycle 6 alone. A
        // single number past the last cycle is dropped instead.
        if (a > b) std::swap(a, b);
        a = std::min(a, number_of_cycles);
        b = std::min(b, number_of_cycles);
        if (a != 0 && b != 0) set(a, b);
      } else if (sscanf(field.c_str(), "-%25u", &a) == 1) {
        a = std::min(a, number_of_cycles);
        if (a >= 1) set(1, a);
      }
    } else if (sscanf(field.c_str(), "%25u", &a) == 1 && a >= 1 && a <= number_of_cycles) {
      set(a, a);
    }
    if (comma == std::string::npos) break;
  }
  return true;
}
