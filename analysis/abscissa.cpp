#include "analysis/abscissa.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "util/log.h"

static_assert(std::is_trivially_copyable_v<Abscissa>, "abscissas are moved field by field");

namespace {

struct AbscissaTypeName {
  uint32_t code;
  char name[256];
};

constexpr AbscissaTypeName kAbscissaTypeNames[] = {
    {ABSCISSA_UNKNOWN, "UNKNOWN"},     {ABSCISSA_CRANKANGLE, "CRANKANGLE"}, {ABSCISSA_CYCLE, "CYCLE"},
    {ABSCISSA_TIME, "TIME"},           {ABSCISSA_HERTZ, "HERTZ"},           {ABSCISSA_TOOTH, "TOOTH"},
    {ABSCISSA_FREQUENCY, "FREQUENCY"}, {ABSCISSA_ASYNC_UTC, "ASYNC_UTC"},   {ABSCISSA_EVENT, "EVENT"},
    {ABSCISSA_HISTOGRAM, "HISTOGRAM"},
};

// A valid abscissa never reaches past twice the theta table (its last sample lies inside
// the table and a step spans at most the table); this bound keeps a corrupt one from
// asking for gigabytes of lookups.
constexpr uint64_t kLookupSpanLimit = 8;  // x samples_per_cycle

// Bytes of one axis value: only float, int32, double and int64 axes exist.
uint32_t axis_value_size(uint32_t value_type) {
  switch (value_type) {
    case VALUE_FLOAT:
    case VALUE_INT32: return 4;
    case VALUE_DOUBLE:
    case VALUE_INT64: return 8;
    default: return 0;
  }
}

// Theta index of a crank angle, rounded to the nearest index; angles before the table clamp to 0.
uint32_t theta_index(uint32_t strokes, float samples_per_degree, float angle) {
  const double from_start = std::max(0.0, static_cast<double>(angle) + 180.0 * strokes);
  const double index = std::floor(from_start * samples_per_degree + 0.5);
  return index >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(index);
}

// Whole theta indices of a positive angle step, rounded to the nearest.
uint32_t theta_steps(float samples_per_degree, float degrees) {
  const double steps = std::floor(std::max(0.0, static_cast<double>(degrees) * samples_per_degree) + 0.5);
  return steps >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(steps);
}

struct Block {
  uint32_t start;
  uint32_t resolution;
  uint32_t samples;
};

// One measurement block from its angles; false when it would hold no sample.
bool block_from_angles(uint32_t strokes, float samples_per_degree, float start_angle, float finish_angle,
                       float resolution_angle, Block* block) {
  block->start = theta_index(strokes, samples_per_degree, start_angle);
  block->resolution = theta_steps(samples_per_degree, resolution_angle);
  const uint32_t finish = theta_index(strokes, samples_per_degree, finish_angle);
  if (block->resolution == 0 || finish <= block->start) return false;
  block->samples = (finish - block->start) / block->resolution;
  return block->samples != 0;
}

template <typename T>
void free_array(T*& pointer) {
  free(pointer);
  pointer = nullptr;
}

void free_blocks(Abscissa* abscissa) {
  free_array(abscissa->samples);
  free_array(abscissa->start);
  free_array(abscissa->resolution);
}

void free_lookups(Abscissa* abscissa) {
  free_array(abscissa->sample_theta_index);
  free_array(abscissa->theta_sample);
  free_array(abscissa->weight_this);
  free_array(abscissa->weight_next);
  free_array(abscissa->sample_theta);
}

// Allocates the three block arrays for `count` blocks; on failure none stays allocated.
bool allocate_blocks(Abscissa* abscissa, uint32_t count) {
  free_blocks(abscissa);
  abscissa->samples = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
  abscissa->start = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
  abscissa->resolution = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
  if (abscissa->samples != nullptr && abscissa->start != nullptr && abscissa->resolution != nullptr) return true;
  free_blocks(abscissa);
  return false;
}

bool has_blocks(const Abscissa* abscissa) {
  return abscissa->number_of_blocks != 0 && abscissa->samples != nullptr && abscissa->start != nullptr &&
         abscissa->resolution != nullptr;
}

uint32_t* duplicate(const uint32_t* source, uint32_t count) {
  auto* copy = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
  if (copy != nullptr) memcpy(copy, source, count * sizeof(uint32_t));
  return copy;
}

uint64_t last_sample_index(const Abscissa* abscissa, uint32_t block) {
  const uint64_t samples = abscissa->samples[block];
  return (samples == 0 ? 0 : samples - 1) * abscissa->resolution[block] + abscissa->start[block];
}

template <typename To, typename From>
To convert_value(From value) {
  if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
    // Truncation toward zero, held inside the target's range (NaN gives 0).
    if (!(value == value)) return 0;
    const long double v = std::trunc(static_cast<long double>(value));
    if (v <= static_cast<long double>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (v >= static_cast<long double>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(v);
  } else {
    return static_cast<To>(value);  // int64 -> int32 keeps the low 32 bits
  }
}

template <typename To, typename From>
void convert_values(const void* source, void* destination, uint64_t count) {
  const auto* in = static_cast<const From*>(source);
  auto* out = static_cast<To*>(destination);
  for (uint64_t i = 0; i < count; ++i) out[i] = convert_value<To>(in[i]);
}

template <typename To>
bool convert_from(uint32_t source_type, const void* source, void* destination, uint64_t count) {
  switch (source_type) {
    case VALUE_FLOAT: convert_values<To, float>(source, destination, count); return true;
    case VALUE_INT32: convert_values<To, int32_t>(source, destination, count); return true;
    case VALUE_DOUBLE: convert_values<To, double>(source, destination, count); return true;
    case VALUE_INT64: convert_values<To, int64_t>(source, destination, count); return true;
    default: return false;
  }
}

void log_map(const std::vector<uint32_t>& map, size_t length) {
  for (size_t j = 0; j < length; ++j) {
    if (j == 0 || map[j] != map[j - 1]) logmessage(LOG_DEBUG, "%u: %u\n", static_cast<unsigned>(j), map[j]);
  }
}

}  // namespace

void Initialise_Abscissa(Abscissa* abscissa) {
  if (abscissa == nullptr) return;
  *abscissa = Abscissa{};
  abscissa->axis_data_type = VALUE_NONE;
  abscissa->axis_scale = 1.0;
  abscissa->axis_offset = 0.0;
}

bool Set_Single_Abscissa_Block(Abscissa* abscissa, uint32_t start, uint32_t resolution, uint32_t samples,
                               const char* units) {
  if (abscissa == nullptr) return false;
  Free_Abscissa(abscissa);
  Initialise_Abscissa(abscissa);
  abscissa->samples = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  abscissa->start = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  abscissa->resolution = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  if (abscissa->samples == nullptr || abscissa->start == nullptr || abscissa->resolution == nullptr) {
    Free_Abscissa(abscissa);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  abscissa->number_of_blocks = 1;
  abscissa->samples[0] = samples;
  abscissa->start[0] = start;
  abscissa->resolution[0] = resolution;
  Copy_Bounded_Text(abscissa->units, sizeof abscissa->units, units);
  return true;
}

void Free_Abscissa_Arrays(Abscissa* abscissa) {
  if (abscissa == nullptr) return;
  free_blocks(abscissa);
  free_lookups(abscissa);
  free_array(abscissa->volume);
  free_array(abscissa->axis_data);
}

void Free_Abscissa(Abscissa* abscissa) {
  if (abscissa == nullptr) return;
  Free_Abscissa_Arrays(abscissa);
  abscissa->units[0] = '\0';
  abscissa->number_of_blocks = 0;
  abscissa->type = ABSCISSA_UNKNOWN;
}

void Detach_Abscissa_Lookups(Abscissa* abscissa) {
  if (abscissa == nullptr) return;
  abscissa->sample_theta_index = nullptr;
  abscissa->theta_sample = nullptr;
  abscissa->weight_this = nullptr;
  abscissa->weight_next = nullptr;
  abscissa->volume = nullptr;
  abscissa->sample_theta = nullptr;
  abscissa->axis_data = nullptr;
}

uint32_t Get_Abscissa_Sample_Count(const Abscissa* abscissa) {
  if (abscissa == nullptr || abscissa->samples == nullptr || abscissa->number_of_blocks > kMaxMeasurementBlocks) {
    return 0;
  }
  uint64_t total = 0;
  for (uint32_t i = 0; i < abscissa->number_of_blocks; ++i) total += abscissa->samples[i];
  return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

uint32_t Copy_Abscissa(const Abscissa* source, Abscissa* destination) {
  if (destination == nullptr) return 0;
  Free_Abscissa(destination);
  Initialise_Abscissa(destination);
  if (source == nullptr) return 0;
  destination->type = source->type;
  Copy_Bounded_Text(destination->units, sizeof destination->units, source->units);
  destination->axis_data_type = source->axis_data_type;
  destination->axis_scale = source->axis_scale;
  destination->axis_offset = source->axis_offset;
  if (!has_blocks(source) || source->number_of_blocks > kMaxMeasurementBlocks) return 0;
  const uint32_t blocks = source->number_of_blocks;
  destination->samples = duplicate(source->samples, blocks);
  destination->start = duplicate(source->start, blocks);
  destination->resolution = duplicate(source->resolution, blocks);
  if (destination->samples == nullptr || destination->start == nullptr || destination->resolution == nullptr) {
    free_blocks(destination);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return 0;
  }
  destination->number_of_blocks = blocks;
  const uint32_t total = Get_Abscissa_Sample_Count(source);
  const uint32_t width = axis_value_size(source->axis_data_type);
  if (source->axis_data != nullptr && width != 0 && total != 0) {
    destination->axis_data = malloc(static_cast<size_t>(total) * width);
    if (destination->axis_data == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_FATAL);
    } else {
      memcpy(destination->axis_data, source->axis_data, static_cast<size_t>(total) * width);
    }
  }
  return total;
}

const char* Get_Abscissa_Type_Name(uint32_t code) {
  for (const auto& row : kAbscissaTypeNames) {
    if (row.code == code) return row.name;
  }
  return kAbscissaTypeNames[0].name;
}

void Copy_Abscissa_Data(const Abscissa* abscissa, uint32_t value_type, void* destination, uint64_t count) {
  if (abscissa == nullptr || destination == nullptr || count == 0 || value_type == VALUE_NONE ||
      abscissa->axis_data_type == VALUE_NONE || abscissa->axis_data == nullptr) {
    return;
  }
  const uint32_t held = Get_Abscissa_Sample_Count(abscissa);
  if (held != 0) count = std::min<uint64_t>(count, held);  // never read past the axis data
  const uint32_t from = abscissa->axis_data_type;
  if (value_type == from) {
    memcpy(destination, abscissa->axis_data, static_cast<size_t>(count * axis_value_size(from)));
    return;
  }
  switch (value_type) {
    case VALUE_FLOAT: convert_from<float>(from, abscissa->axis_data, destination, count); break;
    case VALUE_INT32: convert_from<int32_t>(from, abscissa->axis_data, destination, count); break;
    case VALUE_DOUBLE: convert_from<double>(from, abscissa->axis_data, destination, count); break;
    case VALUE_INT64: convert_from<int64_t>(from, abscissa->axis_data, destination, count); break;
    default: break;
  }
}

bool Abscissa_From_Measurement_Table(const FileData* file, const MeasurementTable* table, Abscissa* abscissa) {
  if (file == nullptr || table == nullptr || abscissa == nullptr || table->count == 0 ||
      table->count > kMaxMeasurementBlocks) {
    return false;
  }
  Block blocks[kMaxMeasurementBlocks];
  for (uint32_t i = 0; i < table->count; ++i) {
    if (!block_from_angles(file->engine.number_of_strokes, file->samples_per_degree, table->start_angle[i],
                           table->finish_angle[i], table->resolution_angle[i], &blocks[i])) {
      logmessage(LOG_ERROR, "Measurement table %u (%g to %g deg at %g deg) holds no sample\n", i + 1,
                 table->start_angle[i], table->finish_angle[i], table->resolution_angle[i]);
      return false;
    }
  }
  Free_Abscissa(abscissa);
  abscissa->type = ABSCISSA_CRANKANGLE;
  if (!allocate_blocks(abscissa, table->count)) {
    logmessage(LOG_ERROR, "Unable to allocate memory\n");
    return false;
  }
  abscissa->number_of_blocks = table->count;
  for (uint32_t i = 0; i < table->count; ++i) {
    abscissa->start[i] = blocks[i].start;
    abscissa->resolution[i] = blocks[i].resolution;
    abscissa->samples[i] = blocks[i].samples;
  }
  return true;
}

void Set_Abscissa_Segment(Abscissa* abscissa, uint32_t number_of_strokes, uint32_t crank_resolution, uint32_t block,
                          float start_angle, float finish_angle, float resolution_angle) {
  if ((number_of_strokes != 2 && number_of_strokes != 4) || crank_resolution == 0 || abscissa == nullptr ||
      !(start_angle < finish_angle) || !(resolution_angle >= kFloatEpsilon) || block >= abscissa->number_of_blocks ||
      !has_blocks(abscissa)) {
    return;
  }
  Block b;
  if (!block_from_angles(number_of_strokes, static_cast<float>(crank_resolution) / 360.0f, start_angle, finish_angle,
                         resolution_angle, &b)) {
    return;
  }
  abscissa->start[block] = b.start;
  abscissa->resolution[block] = b.resolution;
  abscissa->samples[block] = b.samples;
}

void Set_Channel_Measurement_Tables(FileData* file, uint32_t channel, uint32_t count, const uint32_t* start,
                                    const uint32_t* resolution, const uint32_t* samples) {
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels || count == 0 ||
      count > kMaxMeasurementBlocks || start == nullptr || resolution == nullptr || samples == nullptr) {
    return;
  }
  ChannelData* c = &file->channels[channel];
  c->abscissa.number_of_blocks = 0;
  if (!allocate_blocks(&c->abscissa, count)) {
    logmessage(LOG_FATAL, "Out of memory\n");
    return;
  }
  memcpy(c->abscissa.start, start, count * sizeof(uint32_t));
  memcpy(c->abscissa.resolution, resolution, count * sizeof(uint32_t));
  memcpy(c->abscissa.samples, samples, count * sizeof(uint32_t));
  c->abscissa.number_of_blocks = count;
  c->samples_per_cycle = Get_Abscissa_Sample_Count(&c->abscissa);
}

bool abscissa_from_angles(const FileData* file, Abscissa* abscissa, uint32_t count, const float* angles) {
  if (file == nullptr || abscissa == nullptr || angles == nullptr || count < 2) return false;
  for (uint32_t j = 1; j < count; ++j) {
    if (!(angles[j] - angles[j - 1] >= kFloatEpsilon)) return false;
  }
  const uint32_t strokes = file->engine.number_of_strokes;
  const float spd = file->samples_per_degree;
  if (!(spd >= kFloatEpsilon)) return false;

  uint32_t first[kMaxMeasurementBlocks], finish[kMaxMeasurementBlocks], step[kMaxMeasurementBlocks];
  uint32_t blocks = 1;
  first[0] = theta_index(strokes, spd, angles[0]);
  step[0] = theta_steps(spd, angles[1] - angles[0]);
  for (uint32_t j = 2; j < count; ++j) {
    const uint32_t s = theta_steps(spd, angles[j] - angles[j - 1]);
    if (s == step[blocks - 1]) continue;
    if (blocks == kMaxMeasurementBlocks) return false;
    finish[blocks - 1] = theta_index(strokes, spd, angles[j - 1]);
    first[blocks] = finish[blocks - 1];
    step[blocks] = s;
    ++blocks;
  }
  finish[blocks - 1] = theta_index(strokes, spd, static_cast<float>(step[blocks - 1]) / spd + angles[count - 1]);

  MeasurementTable table{};
  table.count = blocks;
  for (uint32_t i = 0; i < blocks; ++i) {
    table.start_angle[i] = Theta_Angle(spd, strokes, first[i]);
    table.finish_angle[i] = Theta_Angle(spd, strokes, finish[i]);
    table.resolution_angle[i] = static_cast<float>(step[i]) / spd;
  }
  return Abscissa_From_Measurement_Table(file, &table, abscissa);
}

bool abscissa_equal(const Abscissa* a, const Abscissa* b) {
  if (a == nullptr || b == nullptr || a->number_of_blocks != b->number_of_blocks) return false;
  if (a->samples == nullptr || a->start == nullptr || a->resolution == nullptr || b->samples == nullptr ||
      b->start == nullptr || b->resolution == nullptr) {
    return false;
  }
  for (uint32_t i = 0; i < a->number_of_blocks; ++i) {
    if (a->start[i] != b->start[i] || a->samples[i] != b->samples[i] || a->resolution[i] != b->resolution[i]) {
      return false;
    }
  }
  return true;
}

bool Calculate_Theta_Lookups(Abscissa* abscissa, uint32_t samples_per_cycle, uint32_t number_of_strokes,
                             float samples_per_degree) {
  if (abscissa == nullptr || abscissa->type != ABSCISSA_CRANKANGLE || !has_blocks(abscissa) ||
      abscissa->number_of_blocks > kMaxMeasurementBlocks || samples_per_cycle == 0 ||
      (number_of_strokes != 2 && number_of_strokes != 4) || !(samples_per_degree >= kFloatEpsilon)) {
    return false;
  }
  const uint32_t n = Get_Abscissa_Sample_Count(abscissa);
  if (n == 0) return false;
  const uint64_t limit = kLookupSpanLimit * samples_per_cycle;
  for (uint32_t i = 0; i < abscissa->number_of_blocks; ++i) {
    const uint64_t end = static_cast<uint64_t>(abscissa->samples[i]) * abscissa->resolution[i] + abscissa->start[i];
    if (end > limit) return false;
  }
  const uint32_t last = abscissa->number_of_blocks - 1;
  const uint32_t lookup_end = abscissa->resolution[last] * abscissa->samples[last] + abscissa->start[last];
  const uint32_t length = std::max(lookup_end, 2 * samples_per_cycle);

  free_lookups(abscissa);
  abscissa->sample_theta_index = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * n));
  abscissa->theta_sample = static_cast<uint32_t*>(calloc(length, sizeof(uint32_t)));
  abscissa->weight_this = static_cast<float*>(malloc(sizeof(float) * length));
  abscissa->weight_next = static_cast<float*>(malloc(sizeof(float) * length));
  abscissa->sample_theta = static_cast<float*>(malloc(sizeof(float) * n));
  if (abscissa->sample_theta_index == nullptr || abscissa->theta_sample == nullptr ||
      abscissa->weight_this == nullptr || abscissa->weight_next == nullptr || abscissa->sample_theta == nullptr) {
    free_lookups(abscissa);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }

  uint32_t* index = abscissa->sample_theta_index;
  uint32_t j = 0;
  for (uint32_t b = 0; b <= last; ++b) {
    for (uint32_t s = 0; s < abscissa->samples[b]; ++s) index[j++] = abscissa->start[b] + s * abscissa->resolution[b];
  }
  std::fill_n(abscissa->weight_this, length, 0.5f);
  std::fill_n(abscissa->weight_next, length, 0.5f);

  const float cycle_start = 180.0f * static_cast<float>(number_of_strokes);
  bool within = true;
  for (j = 0; j < n; ++j) {
    const uint32_t c = index[j];
    const uint32_t e = j + 1 < n ? index[j + 1] : length;
    if (e > length) within = false;
    const uint32_t stop = std::min(e, length);
    const float span = static_cast<float>(e - c);
    for (uint32_t k = c; k < stop; ++k) {
      abscissa->theta_sample[k] = j;
      abscissa->weight_this[k] = static_cast<float>(e - k) / span;
      abscissa->weight_next[k] = 1.0f - abscissa->weight_this[k];
    }
    abscissa->sample_theta[j] = static_cast<float>(c) / samples_per_degree - cycle_start;
  }
  return within;
}

bool Calculate_Abscissa_Lookups(FileData* file, uint32_t channel) {
  if (file == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return false;
  ChannelData* c = &file->channels[channel];
  if (c->abscissa.type != ABSCISSA_CRANKANGLE) return false;
  if (!Calculate_Theta_Lookups(&c->abscissa, file->samples_per_cycle, file->engine.number_of_strokes,
                               file->samples_per_degree)) {
    logmessage(LOG_WARNING, "Calculate_Abscissa_Lookups: %s has excessive theta index\n", c->name);
    return false;
  }
  const Abscissa* a = &c->abscissa;
  const uint32_t n = a->number_of_blocks;
  const uint64_t maximum_theta = 2ull * file->samples_per_cycle;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t last = last_sample_index(a, i);
    if (last >= maximum_theta) {
      logmessage(LOG_WARNING,
                 "%s: Error in measurement table %u of %u: Final sample (%u) greater or equal to maximum theta "
                 "(%u)\n",
                 c->name, i, n, static_cast<unsigned>(last), static_cast<unsigned>(maximum_theta));
      return false;
    }
    if (i + 1 < n && last >= a->start[i + 1]) {
      logmessage(LOG_ERROR, "%s: Error in measurement table %u of %u: Tables overlap\n", c->name, i, n);
      return false;
    }
  }
  Calculate_Engine_Geometry(&file->engine);
  Calculate_Cylinder_Volume(file, channel, &c->abscissa.volume);
  return true;
}

uint32_t convert_abscissa_to_blocks(uint32_t half_span, const Abscissa* abscissa, uint32_t capacity, uint32_t* first,
                                    uint32_t* finish, uint32_t* resolution) {
  if (abscissa == nullptr || first == nullptr || finish == nullptr || resolution == nullptr || !has_blocks(abscissa) ||
      abscissa->number_of_blocks > kMaxMeasurementBlocks || half_span == 0) {
    return 0;
  }
  const uint32_t blocks = abscissa->number_of_blocks;
  for (uint32_t k = 0; k < blocks; ++k) {
    logmessage(LOG_DEBUG, "MT %u: start: %u finish: %u res: %u samples: %u\n", k, abscissa->start[k],
               static_cast<unsigned>(last_sample_index(abscissa, k)), abscissa->resolution[k], abscissa->samples[k]);
  }
  const uint64_t span = 2ull * half_span;
  if (span > UINT32_MAX) return 0;
  const uint32_t a = static_cast<uint32_t>(span);

  // Finest resolution covering each theta index.
  std::vector<uint32_t> map(static_cast<size_t>(a) + 1, 0);
  for (uint32_t k = 0; k < blocks; ++k) {
    const uint32_t res = abscissa->resolution[k];
    uint64_t end = last_sample_index(abscissa, k);
    if (k + 1 < blocks) {
      if (abscissa->start[k + 1] <= end + res) end = abscissa->start[k + 1] == 0 ? 0 : abscissa->start[k + 1] - 1;
    } else if (end + res >= a) {
      end = a;
    }
    const uint64_t stop = std::min<uint64_t>(end, a - 1);
    for (uint64_t j = abscissa->start[k]; j <= stop; ++j) {
      uint32_t& value = map[j];
      if (j == end && value != 0) {
        if (j % value != 0) value = res;
      } else if (value == 0 || res < value) {
        value = res;
      }
    }
  }
  log_map(map, a);

  // One block per pass; a coarse block may enclose a finer one that a later pass finds.
  uint32_t found = 0;
  for (;;) {
    bool open = false;
    uint32_t res = 0;
    for (uint32_t j = 0; j < a; ++j) {
      const uint32_t value = map[j];
      const uint32_t previous = j == 0 ? 0 : map[j - 1];
      if (!open) {
        if (value == 0 || (j != 0 && value == previous)) continue;
        bool covered = false;
        for (uint32_t b = 0; b < found && !covered; ++b) {
          covered = resolution[b] == value && first[b] <= j && j <= finish[b];
        }
        if (covered) continue;
        if (found == capacity) {
          logmessage(LOG_WARNING, "convert_abscissa_to_blocks: the abscissa needs more than %u editing blocks\n",
                     capacity);
          return 0;
        }
        first[found] = finish[found] = j;
        resolution[found] = res = value;
        open = true;
        ++found;
        continue;
      }
      uint32_t& block_finish = finish[found - 1];
      if (value == res) {
        block_finish = j == a - 1 ? a : j;
      } else if (value != previous) {
        if (value == 0) break;
        if (previous == res) block_finish = j;
        if (value > res) break;
      }
    }
    if (!open) break;
  }
  for (uint32_t b = 0; b < found; ++b) {
    logmessage(LOG_DEBUG, "Block %u: start: %u finish: %u res: %u\n", b, first[b], finish[b], resolution[b]);
  }
  return found;
}

namespace {

struct EditingBlock {
  uint32_t first;
  uint32_t finish;
  uint32_t resolution;
};

void normalise_editing_block(uint32_t index, uint32_t span, uint32_t minimum_resolution, EditingBlock* b) {
  const uint32_t theta_max = span - b->resolution;
  logmessage(LOG_DEBUG, "block: %u theta_max: %u\n", index, theta_max);
  if (b->finish < b->first) {
    std::swap(b->first, b->finish);
    logmessage(LOG_DEBUG, "Block %u: Swapping start and finish\n", index);
  }
  if (b->first != 0 && b->first <= minimum_resolution) {
    b->first = 0;
    logmessage(LOG_DEBUG, "Block %u: Rounding start to zero (original start within min resolution of zero)\n", index);
  }
  if (b->finish >= theta_max) {
    b->finish = theta_max;
    logmessage(LOG_DEBUG, "Block %u: Rounding finish to theta_max (original finish greater than theta_max)\n", index);
  } else if (theta_max - b->finish <= minimum_resolution) {
    b->finish = theta_max;
    logmessage(LOG_DEBUG,
               "Block %u: Rounding finish to theta_max (original finish within min resolution of theta_max)\n", index);
  }
  if (b->first != 0 && b->first % b->resolution != 0) {
    b->first -= b->first % b->resolution;
    logmessage(LOG_DEBUG, "Block %u: Rounding start to multiple of block resolution (%u)\n", index, b->resolution);
  }
  if (b->finish % b->resolution != 0) {
    const uint32_t old = b->finish;
    b->finish += b->resolution - b->finish % b->resolution;
    logmessage(LOG_DEBUG, "Block %u: Rounding finish to multiple of block resolution (%u %u %u)\n", index, old,
               b->finish, b->resolution);
  }
}

constexpr uint32_t kEditingBlocks = 3;

// The enabled blocks as given; false (reported) when one's resolution cannot step through the span.
bool collect_editing_blocks(uint32_t span, const uint32_t first[3], const uint32_t finish[3],
                            const uint32_t resolution[3], const uint8_t enabled[3], std::vector<EditingBlock>& blocks) {
  for (uint32_t i = 0; i < kEditingBlocks; ++i) {
    if (enabled[i] != 1) continue;
    logmessage(LOG_DEBUG, "Cont Block Orig %u: start: %u finish: %u res: %u\n", i, first[i], finish[i], resolution[i]);
    if (resolution[i] == 0 || resolution[i] > span) {
      logmessage(LOG_WARNING, "Block %u: resolution %u does not fit the span %u\n", i, resolution[i], span);
      return false;
    }
    blocks.push_back({first[i], finish[i], resolution[i]});
  }
  return true;
}

void normalise_editing_blocks(uint32_t span, uint32_t minimum_resolution, std::vector<EditingBlock>& blocks) {
  for (uint32_t i = 0; i < blocks.size(); ++i) normalise_editing_block(i, span, minimum_resolution, &blocks[i]);
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    logmessage(LOG_DEBUG, "Cont Block Mod %u: start: %u finish: %u res: %u\n", i, blocks[i].first, blocks[i].finish,
               blocks[i].resolution);
  }
}

// For each theta index below m_end, the finest resolution of the blocks over it (0 where none is).
std::vector<uint32_t> finest_resolution_map(const std::vector<EditingBlock>& blocks, uint32_t m_end) {
  std::vector<uint32_t> map(m_end, 0);
  for (const EditingBlock& b : blocks) {
    for (uint32_t m = b.first; m < std::min(b.finish, m_end); ++m) {
      if (map[m] == 0 || b.resolution < map[m]) map[m] = b.resolution;
    }
  }
  for (const EditingBlock& b : blocks) {
    if (b.finish < m_end && map[b.finish] == 0) map[b.finish] = b.resolution;
  }
  return map;
}

// An isolated finer step that does not fall on its own grid is absorbed by the current block.
void absorb_off_grid_steps(std::vector<uint32_t>& map, uint32_t m_end) {
  if (m_end == 0) return;
  uint32_t accepted = map[0];
  for (uint32_t m = 1; m < m_end; ++m) {
    if (map[m] != accepted && map[m] != 0 && m % map[m] != 0) {
      map[m] = accepted;
    } else {
      accepted = map[m];
    }
  }
}

// Cuts the map into blocks of one resolution each; false (reported) when they need more
// blocks than an abscissa holds.
bool blocks_from_map(const std::vector<uint32_t>& map, uint32_t m_end, Block out[], uint32_t& count) {
  bool open = false;
  for (uint32_t m = 0; m < m_end; ++m) {
    const uint32_t value = map[m];
    const uint32_t previous = m == 0 ? 0 : map[m - 1];
    if (value != previous) {
      if (value != 0) {
        uint32_t start = m;
        if (previous != 0 && value >= previous) {
          start = (m - 1) % value == 0 ? m - 1 : (m + value - 1) / value * value;
        }
        if (open && previous != 0) {
          Block& b = out[count - 1];
          b.samples = m % b.resolution != 0 ? (m - m % b.resolution - b.start) / b.resolution + 1
                                            : (m - b.start) / b.resolution;
        }
        if (count == kMaxMeasurementBlocks) {
          logmessage(LOG_WARNING, "round_abscissa_blocks: the blocks need more than %u measurement tables\n",
                     kMaxMeasurementBlocks);
          return false;
        }
        out[count++] = {start, value, 0};
        open = true;
      } else if (open) {
        Block& b = out[count - 1];
        b.samples = (m - b.start) / b.resolution + 1;
        open = false;
      }
    }
    if (m == m_end - 1 && value != 0 && open) {
      Block& b = out[count - 1];
      b.samples = (m_end - b.start) / b.resolution + 1;
    }
  }
  return true;
}

// Replaces the abscissa's blocks, keeping its type, and returns the samples they hold (0 for
// none or when the arrays cannot be had).
uint32_t store_rounded_blocks(Abscissa* abscissa, const Block out[], uint32_t count) {
  const uint32_t type = abscissa->type;
  Free_Abscissa(abscissa);
  abscissa->type = type;
  if (count == 0) return 0;
  if (!allocate_blocks(abscissa, count)) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    abscissa->start[i] = out[i].start;
    abscissa->samples[i] = out[i].samples;
    abscissa->resolution[i] = out[i].resolution;
    total += out[i].samples;
    logmessage(LOG_DEBUG, "Final Block %u: start: %u samples: %u res: %u\n", i, out[i].start, out[i].samples,
               out[i].resolution);
  }
  abscissa->number_of_blocks = count;
  return total;
}

}  // namespace

uint32_t build_measurement_table(uint32_t n, const Abscissa* abscissa, uint32_t* start, uint32_t* finish,
                                 uint32_t* resolution) {
  return convert_abscissa_to_blocks(n, abscissa, kMaxMeasurementRanges, start, finish, resolution);
}

uint32_t round_abscissa_blocks(uint32_t span, Abscissa* abscissa, uint32_t minimum_resolution, const uint32_t first[3],
                               const uint32_t finish[3], const uint32_t resolution[3], const uint8_t enabled[3]) {
  if (abscissa == nullptr || first == nullptr || finish == nullptr || resolution == nullptr || enabled == nullptr ||
      span < minimum_resolution) {
    return 0;
  }
  std::vector<EditingBlock> blocks;
  if (!collect_editing_blocks(span, first, finish, resolution, enabled, blocks)) return 0;
  normalise_editing_blocks(span, minimum_resolution, blocks);
  const uint32_t m_end = span - minimum_resolution;
  logmessage(LOG_DEBUG, "theta_max: %u minimum_resolution: %u\n", m_end, minimum_resolution);

  std::vector<uint32_t> map = finest_resolution_map(blocks, m_end);
  log_map(map, m_end);
  absorb_off_grid_steps(map, m_end);
  log_map(map, m_end);

  Block out[kMaxMeasurementBlocks];
  uint32_t count = 0;
  if (!blocks_from_map(map, m_end, out, count)) return 0;
  logmessage(LOG_DEBUG, "number_of_abscissas: %u\n", count);
  return store_rounded_blocks(abscissa, out, count);
}
