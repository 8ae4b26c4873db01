/*
 * Manages a data file's records in memory: creating and releasing them, editing the channel list,
 * and changing the cycle count and the resolutions. Records are plain structs moved by assignment,
 * so ownership of their buffers passes with the copy and only one copy may be freed. Adding or
 * removing a channel and changing the cycle count allocate first and commit afterwards, so a
 * failed allocation leaves the old state usable. Analysis configurations refer to channels by
 * index and are kept in step with the list.
 */
#include "analysis/filedata.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <type_traits>
#include <vector>

#include "analysis/offset_correction.h"
#include "util/log.h"

// Record arrays come from malloc and are released with free, so no constructor or destructor runs
// for them; a member that needed one would break every move below.
static_assert(std::is_trivially_copyable_v<FileData> && std::is_trivially_copyable_v<ChannelData> &&
                  std::is_trivially_copyable_v<EngineData> && std::is_trivially_copyable_v<Parameter>,
              "records are moved field by field");

namespace {

// The lookup indexes by position, so each row must stand at the place its first number gives.
constexpr ChannelTypeDefinition kChannelTypes[kNumberOfChannelTypes] = {
    {0, "UNKNOWN", 1, "Unknown", 0, 100, "", 0},
    {1, "ENG_SPEED", 1, "Engine Speed", 0, 8000, "RPM", 0},
    {2, "CYLPR", 1, "Cylinder Pressure", 0, 100, "bar", 3},
    {3, "INJPR", 1, "Injection Line Pressure", 0, 250, "bar", 3},
    {4, "NEEDLELIFT", 1, "Needle Lift", 0, 5, "mm", 7},
    {5, "VALVELIFT", 1, "Valve Lift", 0, 20, "mm", 3},
    {6, "INLETPR", 1, "Inlet Manifold Pressure", 0, 2, "bar", 3},
    {7, "EXHPR", 1, "Exhaust Manifold Pressure", 0, 2, "bar", 3},
    {8, "LOWT", 1, "Ignition - Low Tension Signal", 0, 20, "V", 7},
    {9, "HIGHT", 1, "Ignition - High Tension Pickup", 0, 20, "V", 7},
    {10, "SPKPRICURR", 1, "Ignition - Primary Current", 0, 20, "A", 3},
    {11, "SPKSECCURR", 1, "Ignition - Secondary Current", 0, 20, "A", 3},
    {12, "BLOCKACC", 1, "Engine Block Acceleration", 0, 20, "g", 3},
    {13, "IGNANG", 1, "Ignition - Angle Meter", -50, 50, "deg", 3},
    {14, "CPS", 1, "Crank Position Sensor", -10, 10, "V", 7},
    {15, "CID", 1, "Camshaft Position Sensor", -10, 10, "V", 7},
    {16, "INJECTOR", 1, "Injector Voltage", 0, 20, "V", 7},
    {17, "TIME", 1, "Time", 0, 2, "s", 0},
    {18, "FRP", 1, "Fuel Rail Pressure", 0, 5000, "kPa", 3},
    {19, "RESULTS", 2, "Results", 0, 10, "", 0},
    {20, "SCALAR", 2, "ATI VISION Scalar", -10, 10, "", 0},
    {21, "STATEVAR", 2, "ATI VISION State Variable", -10, 10, "", 0},
    {22, "CAN", 2, "CAN Signal", -10, 10, "", 0},
    {23, "DIGITAL", 2, "Digital Signal", -10, 10, "", 7},
    {24, "STD_RESULTS", 2, "Standard Results", 0, 10, "", 0},
    {25, "LS_DAQ", 2, "Low Speed DAQ", -10, 10, "", 7},
    {26, "TEMPERATURE", 2, "Temperature", -40, 1000, "degC", 3},
    {27, "PRESSURE", 2, "Pressure", 0, 500, "bar", 3},
    {28, "OPTRAND_DIAG", 2, "Optrand Diagnostic", 0, 5, "V", 3},
    {29, "TOOTH_PERIODS", 1, "Encoder Tooth Periods", 0, 10000, "us", 0},
    {30, "VIRTUAL", 2, "ATI VISION Virtual Scalar", -10, 10, "", 0},
    {31, "GENERIC", 1, "Generic Channel", -10, 10, "", 7},
    {32, "INJECTOR_CURR", 1, "Injector Current", 0, 20, "A", 3},
    {33, "VOLUME", 1, "Cylinder Volume", 0, 10000, "cm^3", 0},
    {34, "PHASE_VOLTAGE", 1, "Phase Voltage", -1000, 1000, "V", 3},
    {35, "PHASE_CURRENT", 1, "Phase Current", -1000, 1000, "A", 3},
};

// With four strokes the largest table index is 2 x 2^23 = 2^24, the end of the range in which a
// float holds every whole number.
constexpr uint32_t kMaxCrankResolution = 1u << 22;  // theta indices stay exact in a float
constexpr double kSmallestTimeStep = 2.22e-16;
// A quotient such as 0.01 / 0.002 may miss 5 by a rounding error, so the ratio is compared with a
// tolerance instead of exactly.
constexpr double kRatioTolerance = 1e-9;  // relative; resolutions are decimal fractions

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 sequences pass through
// untouched.
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal ignoring letter case over at most `bound` characters of each text.
bool names_match(const char* a, const char* b, size_t bound) {
  // A null text counts as empty, so null and "" match. The bounded length also copes with a name
  // that fills its field without a terminator.
  const size_t la = a == nullptr ? 0 : strnlen(a, bound);
  const size_t lb = b == nullptr ? 0 : strnlen(b, bound);
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// These kinds store samples_per_cycle values for each cycle, one cycle after another, so their
// buffers grow with the cycle count.
bool is_per_cycle_kind(uint32_t kind) { return kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY; }

template <typename T>
T* allocate_zeroed(size_t count) {
  // An empty request still asks for one element, because calloc may return null for zero bytes and
  // callers read null as a failure.
  return static_cast<T*>(calloc(count == 0 ? 1 : count, sizeof(T)));
}

// A buffer change prepared before anything is committed, so a failed allocation leaves
// every record as it was.
struct PendingBuffer {
  // Belongs to this entry until `commit` runs. An abandoned change must free it, and a committed
  // one must not.
  void* replacement;
  std::function<void()> commit;
};

template <typename T>
bool prepare_resize(std::vector<PendingBuffer>& pending, T** target, size_t old_count, size_t new_count,
                    uint32_t* samples_per_cycle = nullptr) {
  // The old buffer stays in place until the commit. Going from 100 to 150 cycles leaves the last
  // 50 zeroed; going to 60 drops the tail.
  T* resized = allocate_zeroed<T>(new_count);
  if (resized == nullptr) return false;
  if (*target != nullptr) memcpy(resized, *target, std::min(old_count, new_count) * sizeof(T));
  // The closure keeps the address of the record's pointer, so the record must not move between
  // preparing and committing.
  pending.push_back({resized, [target, resized, samples_per_cycle, new_count] {
                       free(*target);
                       *target = resized;
                       if (samples_per_cycle != nullptr) *samples_per_cycle = static_cast<uint32_t>(new_count);
                     }});
  return true;
}

bool prepare_channel_resize(std::vector<PendingBuffer>& pending, ChannelData* c, size_t old_cycles, size_t cycles) {
  if (c->data != nullptr) {
    if (is_per_cycle_kind(c->abscissa.type)) {
      if (!prepare_resize(pending, &c->data, old_cycles * c->samples_per_cycle, cycles * c->samples_per_cycle)) {
        return false;
      }
    } else if (c->abscissa.type == ABSCISSA_CYCLE) {
      // A cycle-based channel holds one value a cycle, so its samples_per_cycle is the cycle count
      // and has to change together with the buffer.
      if (!prepare_resize(pending, &c->data, c->samples_per_cycle, cycles, &c->samples_per_cycle)) return false;
    }
  }
  // Durations follow the cycle count for every kind of channel, including those whose data is left
  // alone above.
  return c->cycle_duration == nullptr || prepare_resize(pending, &c->cycle_duration, old_cycles, cycles);
}

// Results records keep every cycle only when requested (state above 2); cycle-value
// records always keep every cycle.
bool prepare_config_resize(std::vector<PendingBuffer>& pending, AnalysisConfig* config, size_t cycles) {
  if (config->results != nullptr) {
    for (uint32_t k = 0; k < config->number_of_types; ++k) {
      ChannelData* r = &config->results[k];
      if (r->data == nullptr) continue;
      const uint32_t kind = r->abscissa.type;
      const bool kept = config->requested != nullptr && config->requested[k] > ANALYSIS_DEFAULT;
      if ((is_per_cycle_kind(kind) || kind == ABSCISSA_HISTOGRAM) && kept) {
        const size_t spc = r->samples_per_cycle;
        // The old size comes from the configuration's own cycle count, so that count may only be
        // updated after every resize has been prepared.
        if (!prepare_resize(pending, &r->data, spc * config->cycles, spc * cycles)) return false;
      } else if (kind == ABSCISSA_CYCLE) {
        if (!prepare_resize(pending, &r->data, r->samples_per_cycle, cycles, &r->samples_per_cycle)) return false;
      }
    }
  }
  return config->cycle_classification == nullptr ||
         prepare_resize(pending, &config->cycle_classification, config->cycles, cycles);
}

void Min_Max_Local(const float* values, size_t count, float* minimum, float* maximum) {
  // Starts from the first value, so at least one is required; store_range makes sure of that.
  float lo = values[0], hi = values[0];
  for (size_t i = 1; i < count; ++i) {
    lo = std::min(lo, values[i]);
    hi = std::max(hi, values[i]);
  }
  *minimum = lo;
  *maximum = hi;
}

// Without data or values the stored range keeps what it had.
void store_range(ChannelData* c, size_t count) {
  if (c->data != nullptr && count != 0) Min_Max_Local(c->data, count, &c->min, &c->max);
}

// Rotates `cycles` blocks of `block` values so that block `first` comes first.
template <typename T>
void rotate_blocks(T* values, size_t block, uint32_t first, uint32_t cycles) {
  // Works in place. With blocks of 2, first = 1 and 3 cycles, a a b b c c becomes b b c c a a.
  std::rotate(values, values + block * first, values + block * cycles);
}

// The angles of Theta_Angle, built eight at a time: a 32-bit signed index converts in vector
// registers (a 64-bit one does not, at a quarter of the speed), and the division stays exact,
// so every entry equals Theta_Angle(i). Entries past the 32-bit index, which no usable crank
// resolution reaches, are counted one by one in 64 bits.
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) void fill_theta(float* theta, size_t length,
                                                                                       float samples_per_degree,
                                                                                       uint32_t strokes) {
  // Four strokes give 720, so entry 0 is -720 degrees. At 10 samples per degree, entry 7200 is 0
  // and entry 14400 is 720.
  const float cycle_start = 180.0f * static_cast<float>(strokes);
  const size_t vectorised = std::min<size_t>(length, INT32_MAX);
  const auto count = static_cast<int32_t>(vectorised);
  for (int32_t i = 0; i < count; ++i) theta[i] = static_cast<float>(i) / samples_per_degree - cycle_start;
  for (size_t i = vectorised; i < length; ++i) theta[i] = static_cast<float>(i) / samples_per_degree - cycle_start;
}

}  // namespace

// Returns 0 for an unknown type and for text, whose size depends on the value; Append_Parameter
// measures text itself.
uint32_t Value_Type_Size(uint32_t value_type) {
  switch (value_type) {
    case VALUE_FLOAT:
    case VALUE_UINT32:
    case VALUE_INT32: return 4;
    case VALUE_DOUBLE:
    case VALUE_UINT64:
    case VALUE_INT64: return 8;
    case VALUE_INT8:
    case VALUE_UINT8:
    case VALUE_BOOL: return 1;
    case VALUE_INT16:
    case VALUE_UINT16: return 2;
    default: return 0;
  }
}

// The result points into the static table and must not be freed; an unknown type gives null.
const ChannelTypeDefinition* Get_Channel_Type_Definition(uint32_t type) {
  return type < kNumberOfChannelTypes ? &kChannelTypes[type] : nullptr;
}

void Copy_Bounded_Text(char* destination, size_t size, const char* source) {
  if (destination == nullptr || size == 0) return;
  // Looks at no more than size - 1 bytes, which keeps room for the terminator.
  size_t n = source == nullptr ? 0 : strnlen(source, size - 1);
  // The byte at n is the first one cut off; if it continues a character, the cut moves back to
  // that character's start. With size 4, "abé" has bytes a, b, C3, A9: n goes from 3 to 2 and "ab"
  // remains.
  if (n == size - 1 && source[n] != '\0') {
    // Cut before a character whose UTF-8 sequence would not fit.
    while (n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80) --n;
  }
  // memmove, because the source may overlap the destination.
  if (n != 0) memmove(destination, source, n);
  destination[n] = '\0';
}

// The answer comes from a hook on the file. `timing` must not be null: it is reset first, so a
// file without the hook leaves default values behind.
bool Get_Cycle_Timing(const FileData* file, CycleTiming* timing) {
  *timing = CycleTiming{};
  return file != nullptr && file->read_cycle_timing != nullptr && file->read_cycle_timing(file, timing);
}

// --- Creation and release -------------------------------------------------------------------

FileData* Create_FileData() {
  auto* file = static_cast<FileData*>(calloc(1, sizeof(FileData)));
  if (file == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return nullptr;
  }
  file->time_resolution = 1e-5;
  // Must come before the angle table, whose length and first angle depend on the number of
  // strokes.
  Initialise_EngineData(&file->engine);
  Ensure_Theta_Table(file);
  file->number_of_threads = 2;
  return file;
}

// The custom volume pointers are overwritten, not freed, so an engine in use needs
// Release_EngineData first.
void Initialise_EngineData(EngineData* engine) {
  if (engine == nullptr) return;
  *engine = EngineData{};
  engine->piston_factor = 1.2f;
  engine->number_of_strokes = 4;
  engine->type = ENGINE_SPARK_IGNITION;
  engine->number_of_cylinders = 1;
  engine->volume_calculation = VOLUME_KORDAL;
  engine->ivo_ca = 350.0f;
  engine->ivc_ca = -140.0f;
  engine->evo_ca = 140.0f;
  engine->evc_ca = -355.0f;
}

// Also fit for raw memory from malloc, since no old value is read. For the same reason a channel
// that still owns buffers must be freed before this call.
void Initialise_Channel(ChannelData* channel) {
  if (channel == nullptr) return;
  *channel = ChannelData{};
  channel->scale_factor = 1.0f;
  channel->cylinder = 1;
  Initialise_Abscissa(&channel->abscissa);
  Initialise_Offset_Config(&channel->offset_config);
  Initialise_SOC_Config(&channel->soc_config);
  Initialise_Filter_Config(&channel->filter);
  Initialise_Digital_Config(&channel->digital);
  Initialise_Cam_Config(&channel->camshaft);
}

// `holder` is the address of the pointer, passed as void* so that one function serves every buffer
// type. Nulling the pointer makes a second call harmless, and the result tells whether anything
// was freed.
bool Free_Buffer(void* holder) {
  if (holder == nullptr) return false;
  void** pointer = static_cast<void**>(holder);
  if (*pointer == nullptr) return false;
  free(*pointer);
  *pointer = nullptr;
  return true;
}

void Free_Parameter_List(Parameter** head) {
  if (head == nullptr) return;
  Parameter* node = *head;
  while (node != nullptr) {
    // Read before the node is freed, as the link lives inside it.
    Parameter* next = node->next;
    free(node->value);
    free(node);
    node = next;
  }
  *head = nullptr;
}

void Free_ChannelData(ChannelData* channel) {
  if (channel == nullptr) return;
  channel->abscissa.number_of_blocks = 0;
  channel->analysed = 0;
  channel->loaded = 0;
  channel->filter.filtered = 0;
  // Has to run while `data` still holds the buffer's address; once freed, the same address may be
  // handed out for another buffer.
  Forget_Offset_Correction(channel->data);
  Free_Buffer(&channel->data);
  Free_Buffer(&channel->double_data);
  Free_Buffer(&channel->cycle_duration);
  Free_Abscissa_Arrays(&channel->abscissa);
  Free_Parameter_List(&channel->parameters);
}

// The slot stays in the list with its name and settings, so the indices of other channels do not
// change.
void Release_Channel(FileData* file, uint32_t n) {
  if (file == nullptr || file->channels == nullptr || n >= file->number_of_channels) return;
  Free_ChannelData(&file->channels[n]);
}

void Release_EngineData(EngineData* engine) {
  if (engine == nullptr) return;
  engine->custom_volume.number_of_points = 0;
  Free_Buffer(&engine->custom_volume.angle);
  Free_Buffer(&engine->custom_volume.volume);
}

void Free_File_Parameters(FileData* file) {
  if (file != nullptr) Free_Parameter_List(&file->parameters);
}

// A shallow copy: both records then point to the same buffers, so the source must be dropped
// without being freed. Buffers the destination already owned are not released here.
void Move_ChannelData(ChannelData* source, ChannelData* destination) {
  if (source != nullptr && destination != nullptr && source != destination) *destination = *source;
}

// Empties the record but does not free the record itself.
bool Release_FileData(FileData* file) {
  if (file == nullptr) return false;
  logmessage(LOG_DEBUG, "Cleaning up...\n");
  if (file->channels != nullptr) {
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Free_ChannelData(&file->channels[i]);
    file->number_of_channels = 0;
    Free_Buffer(&file->channels);
  }
  Free_Buffer(&file->parameter_file);
  if (file->ifile_header != nullptr || file->ifile_groups != nullptr) {
    logmessage(LOG_DEBUG, "Unloading I-File data\n");
    // Runs before the header and group blocks are freed, so the hook can still reach them.
    if (file->release_ifile_data != nullptr) file->release_ifile_data(file);
    Free_Buffer(&file->ifile_header);
    Free_Buffer(&file->ifile_groups);
    file->header_loaded = 0;
    logmessage(LOG_NOTICE, "I-File data unloaded\n");
  }
  file->release_ifile_data = nullptr;
  file->read_cycle_timing = nullptr;
  file->comment[0] = '\0';
  file->filename[0] = '\0';
  file->parameter_file_name[0] = '\0';
  file->header_loaded = 0;
  file->timing_group = 0;
  file->parameter_file_size = 0;
  file->swap_bytes = 0;
  file->modified = 0;
  // crank_resolution is kept, so Ensure_Theta_Table can rebuild the table at the same resolution.
  Free_Buffer(&file->theta);
  Free_File_Parameters(file);
  Release_EngineData(&file->engine);
  logmessage(LOG_DEBUG, "done\n");
  return true;
}

// --- Channel list ---------------------------------------------------------------------------------

bool Add_Channel(FileData* file, AnalysisCollection* collection, const char* name, bool allow_duplicate) {
  if (file == nullptr || name == nullptr) return false;
  uint32_t existing = 0;
  // Kind 0 accepts a channel on any abscissa, and letter case is ignored, so "cyl1" clashes with
  // "CYL1".
  if (!allow_duplicate && Find_Channel_By_Name(file, name, 0, &existing) == 1) {
    logmessage(LOG_NOTICE, "Cannot add channel '%s' as a channel already exists with that name\n", name);
    return false;
  }
  logmessage(LOG_NOTICE, "Adding channel %s...", name);
  const uint32_t count = file->channels == nullptr ? 0 : file->number_of_channels;
  auto* channels = static_cast<ChannelData*>(malloc(sizeof(ChannelData) * (count + 1)));
  const bool with_configs = collection != nullptr && collection->configs != nullptr;
  AnalysisConfig* configs = nullptr;
  if (with_configs)
    configs = static_cast<AnalysisConfig*>(malloc(sizeof(AnalysisConfig) * (collection->number_of_configs + 1)));
  // Both arrays must exist before either record changes. Whichever one was obtained is given back,
  // and freeing null does nothing.
  if (channels == nullptr || (with_configs && configs == nullptr)) {
    free(channels);
    free(configs);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) Move_ChannelData(&file->channels[i], &channels[i]);
  // Only the old array goes; the buffers now belong to the moved records. Pointers to channels
  // taken before this call are invalid from here on.
  free(file->channels);
  file->channels = channels;
  file->number_of_channels = count + 1;
  ChannelData* added = &channels[count];
  Initialise_Channel(added);
  Copy_Bounded_Text(added->name, sizeof added->name, name);
  added->abscissa.type = ABSCISSA_CRANKANGLE;

  if (with_configs) {
    const uint32_t n = collection->number_of_configs;
    for (uint32_t i = 0; i < n; ++i) Move_AnalysisConfig(&collection->configs[i], &configs[i]);
    free(collection->configs);
    configs[n] = AnalysisConfig{};
    configs[n].channel = count;  // the configuration belongs to the new channel
    collection->configs = configs;
    collection->number_of_configs = n + 1;
  }
  logmessage(LOG_NOTICE, "done\n");
  return true;
}

bool Remove_Channel(FileData* file, AnalysisCollection* collection, uint32_t n) {
  if (file == nullptr || file->channels == nullptr || file->number_of_channels == 0 || n >= file->number_of_channels) {
    return false;
  }
  const uint32_t remaining = file->number_of_channels - 1;
  // Stays null when the last channel goes, so an empty list has no array.
  ChannelData* channels = nullptr;
  if (remaining != 0) {
    channels = static_cast<ChannelData*>(malloc(sizeof(ChannelData) * remaining));
    if (channels == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_FATAL);
      return false;
    }
  }
  logmessage(LOG_NOTICE, "Removing channel %s...", file->channels[n].name);
  Free_ChannelData(&file->channels[n]);
  // j falls one behind i after the removed channel: taking 1 out of 0, 1, 2 moves 0 to 0 and 2 to
  // 1.
  for (uint32_t i = 0, j = 0; i < file->number_of_channels; ++i) {
    if (i != n) Move_ChannelData(&file->channels[i], &channels[j++]);
  }
  free(file->channels);
  file->channels = channels;

  if (collection != nullptr && collection->configs != nullptr) {
    // The configuration of a channel is found by its channel index, not by position.
    AnalysisConfig* configs = collection->configs;
    // Packs the array in place. With configurations for channels 0, 1 and 2, removing channel 1
    // releases the second, renumbers the third to channel 1 and moves it to slot 1. `kept` never
    // passes i, so no unread entry is overwritten.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
      if (configs[i].channel == n) {
        Release_AnalysisConfig(&configs[i]);
        continue;
      }
      if (configs[i].channel > n) --configs[i].channel;
      if (kept != i) Move_AnalysisConfig(&configs[i], &configs[kept]);
      ++kept;
    }
    collection->number_of_configs = kept;
    if (kept == 0) Free_Buffer(&collection->configs);
  }
  file->number_of_channels = remaining;
  logmessage(LOG_NOTICE, "done\n");
  return true;
}

void Rename_Channel(FileData* file, uint32_t n, const char* new_name) {
  if (file == nullptr || file->channels == nullptr || n >= file->number_of_channels || new_name == nullptr) return;
  // A copy, because the channel's own name is rewritten before the function ends while the
  // comparisons need the old one throughout.
  char old_name[kChannelNameSize];
  memcpy(old_name, file->channels[n].name, sizeof old_name);
  old_name[kChannelNameSize - 1] = '\0';
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    ChannelData* c = &file->channels[i];
    // Offset and SOC settings refer to a channel by name, so each reference to the old name
    // follows the rename, including the channel's references to itself.
    if (strncmp(c->offset_config.channel, old_name, kChannelNameSize) == 0) {
      Copy_Bounded_Text(c->offset_config.channel, kChannelNameSize, new_name);
    }
    if (strncmp(c->soc_config.channel, old_name, kChannelNameSize) == 0) {
      Copy_Bounded_Text(c->soc_config.channel, kChannelNameSize, new_name);
    }
  }
  ChannelData* c = &file->channels[n];
  Copy_Bounded_Text(c->name, sizeof c->name, new_name);
  // Both forms are cleared so that they do not go on carrying the old name.
  c->short_name[0] = '\0';
  c->matlab_name[0] = '\0';
}

// The caller sets number_of_channels beforehand. An existing array must hold at least that many
// records, since the same count drives the release. If the new array cannot be made, `channels` is
// left null.
bool Reallocate_Channels(FileData* file) {
  if (file == nullptr || file->number_of_channels == 0) return false;
  if (file->channels != nullptr) {
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Free_ChannelData(&file->channels[i]);
    Free_Buffer(&file->channels);
  }
  file->channels = static_cast<ChannelData*>(malloc(sizeof(ChannelData) * file->number_of_channels));
  if (file->channels == nullptr) return false;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    Initialise_Channel(&file->channels[i]);
    file->channels[i].offset = 0.0;
    file->channels[i].slope = 1.0;
  }
  return true;
}

// The first match wins, and kind 0 accepts any abscissa. `index` is 0 on a miss as well as for the
// first channel, so the return value has to be checked.
int Find_Channel_By_Name(const FileData* file, const char* name, uint32_t kind, uint32_t* index) {
  if (index != nullptr) *index = 0;
  if (file == nullptr || name == nullptr || name[0] == '\0' || file->channels == nullptr) return 0;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData* c = &file->channels[i];
    if (names_match(c->name, name, kChannelNameSize) && (kind == 0 || c->abscissa.type == kind)) {
      if (index != nullptr) *index = i;
      return 1;
    }
  }
  return 0;
}

// Compares addresses, not contents: a copy of a channel record gives -1.
int32_t Get_Channel_Index(const FileData* file, const ChannelData* channel) {
  if (file == nullptr || file->channels == nullptr || channel == nullptr) return -1;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    if (&file->channels[i] == channel) return static_cast<int32_t>(i);
  }
  return -1;
}

bool Get_Channel_Units(const FileData* file, const char* name, char* units_out) {
  uint32_t index = 0;
  if (Find_Channel_By_Name(file, name, 0, &index) != 1) return false;
  // Copies the whole fixed-size field, so the caller's buffer must be as large as `units` even for
  // a short text.
  if (units_out != nullptr) memcpy(units_out, file->channels[index].units, sizeof file->channels[index].units);
  return true;
}

void Add_Channel_Parameter(ChannelData* channel, const char* name, const char* units, const char* description,
                           uint32_t value_type, const void* value) {
  if (channel != nullptr) Append_Parameter(&channel->parameters, name, units, description, value_type, value);
}

void Add_File_Parameter(FileData* file, const char* name, const char* units, const char* description,
                        uint32_t value_type, const void* value) {
  if (file != nullptr) Append_Parameter(&file->parameters, name, units, description, value_type, value);
}

void Set_Type_Description(ChannelData* channel) {
  if (channel == nullptr) return;
  const ChannelTypeDefinition* type = Get_Channel_Type_Definition(channel->type);
  const std::string name = type ? type->description : "";
  // Cylinder 0 gets the bare type name; type 2 on cylinder 3 reads "Cylinder Pressure for Cylinder
  // 3".
  const std::string text = channel->cylinder == 0 ? name : name + " for Cylinder " + std::to_string(channel->cylinder);
  Copy_Bounded_Text(channel->description, sizeof channel->description, text.c_str());
}

void Append_Parameter(Parameter** list, const char* name, const char* units, const char* description,
                      uint32_t value_type, const void* value) {
  if (list == nullptr) return;
  // Zeroed memory gives a null `next`, which ends the list, and a null `value` with a count of 0
  // for a parameter without a value.
  auto* node = static_cast<Parameter*>(calloc(1, sizeof(Parameter)));
  if (node == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  // The same name goes into three fields, each cut to its own size.
  Copy_Bounded_Text(node->name, sizeof node->name, name);
  Copy_Bounded_Text(node->short_name, sizeof node->short_name, name);
  Copy_Bounded_Text(node->matlab_name, sizeof node->matlab_name, name);
  Copy_Bounded_Text(node->units, sizeof node->units, units);
  Copy_Bounded_Text(node->description, sizeof node->description, description);
  node->value_type = value_type;
  if (value != nullptr) {
    // Text is stored with its terminator, so "abc" takes 4 bytes and has a count of 4; any other
    // type holds one value. A type of unknown size stores no value, but the parameter is still
    // added.
    const size_t bytes =
        value_type == VALUE_TEXT ? strlen(static_cast<const char*>(value)) + 1 : Value_Type_Size(value_type);
    if (bytes != 0) {
      node->value = malloc(bytes);
      if (node->value == nullptr) {
        kordal::log::ReportAllocationFailure(LOG_FATAL);
      } else {
        memcpy(node->value, value, bytes);
        node->count = value_type == VALUE_TEXT ? bytes : 1;
      }
    }
  }
  // Walks the links instead of the nodes, so an empty list needs no special case and parameters
  // keep the order in which they were added.
  Parameter** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// --- Resizing and resolution --------------------------------------------------------------------

bool Set_Number_Of_Cycles(FileData* file, AnalysisCollection* collection, uint32_t cycles) {
  // With nothing to change the call counts as a success; false is kept for a lack of memory.
  if (file == nullptr || cycles == 0 || cycles == file->number_of_cycles || file->channels == nullptr) return true;
  // Every buffer sized by the cycle count follows it, whether or not the channel is
  // selected, so no reader can run past a buffer afterwards.
  std::vector<PendingBuffer> pending;
  bool prepared = true;
  for (uint32_t i = 0; i < file->number_of_channels && prepared; ++i) {
    prepared = prepare_channel_resize(pending, &file->channels[i], file->number_of_cycles, cycles);
  }
  if (collection != nullptr && collection->configs != nullptr) {
    for (uint32_t i = 0; i < collection->number_of_configs && prepared; ++i) {
      prepared = prepare_config_resize(pending, &collection->configs[i], cycles);
    }
  }
  // A count the memory cannot hold (a script may ask for any) is refused, not fatal: the
  // file stays as it was and the caller goes on.
  if (!prepared) {
    // Nothing has been committed yet, so the records still own their old buffers and only the
    // replacements are freed.
    for (PendingBuffer& p : pending) free(p.replacement);
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  // From here on only frees and assignments remain, so the change cannot stop halfway.
  for (PendingBuffer& p : pending) p.commit();
  if (collection != nullptr && collection->configs != nullptr) {
    // Comes after the commits because preparing the results used the old count as the size of the
    // existing buffers.
    for (uint32_t i = 0; i < collection->number_of_configs; ++i) collection->configs[i].cycles = cycles;
  }
  file->number_of_cycles = cycles;
  return true;
}

void Set_Crank_Resolution(FileData* file, uint32_t samples_per_revolution) {
  if (file == nullptr || samples_per_revolution == 0 || samples_per_revolution > kMaxCrankResolution) return;
  const uint32_t strokes = file->engine.number_of_strokes;
  // A cycle has strokes / 2 revolutions: 3600 samples a revolution and four strokes give 7200. The
  // product is formed in 64 bits so that it cannot wrap before the division.
  const uint32_t samples_per_cycle = static_cast<uint32_t>(uint64_t{samples_per_revolution} * strokes / 2);
  const float samples_per_degree = static_cast<float>(samples_per_revolution) / 360.0f;
  // One cycle on each side of zero plus the end point: 7200 samples a cycle give 14401 angles.
  const size_t length = 2 * static_cast<size_t>(samples_per_cycle) + 1;
  auto* theta = static_cast<float*>(malloc(sizeof(float) * length));
  // Nothing has been changed at this point, so a failure leaves the previous table and resolution
  // in agreement.
  if (theta == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  fill_theta(theta, length, samples_per_degree, strokes);
  // Pointers into the old table become invalid here. The table, resolution and sample counts are
  // replaced together because they describe one another.
  free(file->theta);
  file->theta = theta;
  file->crank_resolution = samples_per_revolution;
  file->samples_per_cycle = samples_per_cycle;
  file->samples_per_degree = samples_per_degree;
}

bool Ensure_Theta_Table(FileData* file) {
  if (file == nullptr) return false;
  // A missing table is built at the file's own resolution if it has one, otherwise at the default.
  // An existing table is kept as it is.
  if (file->theta == nullptr)
    Set_Crank_Resolution(file, file->crank_resolution != 0 ? file->crank_resolution : kDefaultCrankResolution);
  // Set_Crank_Resolution returns nothing, so the table pointer tells whether it worked.
  return file->theta != nullptr;
}

bool Set_Time_Resolution(FileData* file, double milliseconds) {
  // Written as a negated comparison so that NaN is refused along with zero, negative and tiny
  // steps.
  if (file == nullptr || file->channels == nullptr || !(milliseconds >= kSmallestTimeStep)) return false;
  const double old = file->time_resolution;
  if (milliseconds == old) return true;
  if (!(old >= kSmallestTimeStep)) return false;
  // The new step must be a whole multiple or divisor of the old one so that every time
  // channel keeps its sample spacing in whole steps.
  const bool finer = milliseconds < old;
  // Dividing the larger step by the smaller keeps the ratio at 1 or more in both directions.
  const double ratio = finer ? old / milliseconds : milliseconds / old;
  const double whole = std::round(ratio);
  // The upper limit keeps the factor within 32 bits, so multiplying it by a 32-bit spacing below
  // cannot overflow 64 bits.
  if (whole < 1.0 || whole > 4294967295.0 || std::fabs(ratio - whole) > kRatioTolerance * ratio) {
    logmessage(LOG_WARNING, "Time resolution %g ms is not a whole multiple or divisor of %g ms\n", milliseconds, old);
    return false;
  }
  const auto factor = static_cast<uint64_t>(whole);
  // Checks every time channel before any is changed, so a refusal leaves all spacings consistent
  // with the old step.
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const Abscissa* a = &file->channels[i].abscissa;
    if (a->type != ABSCISSA_TIME || a->resolution == nullptr || a->number_of_blocks == 0) continue;
    const uint64_t r = a->resolution[0];
    // A spacing of 3 steps at 0.01 ms becomes 15 steps at 0.002 ms. Going to 0.02 ms is refused,
    // because 3 steps cannot be halved into a whole number.
    if (finer ? r * factor > UINT32_MAX : r % factor != 0) {
      logmessage(LOG_WARNING, "Time resolution %g ms does not fit the sample spacing of channel %s\n", milliseconds,
                 file->channels[i].name);
      return false;
    }
  }
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    Abscissa* a = &file->channels[i].abscissa;
    if (a->type != ABSCISSA_TIME || a->resolution == nullptr || a->number_of_blocks == 0) continue;
    // The first pass has shown that the product fits 32 bits and that the division leaves no
    // remainder.
    a->resolution[0] = static_cast<uint32_t>(finer ? a->resolution[0] * factor : a->resolution[0] / factor);
  }
  file->time_resolution = milliseconds;
  return true;
}

// Zeroes the values of loaded channels but keeps their buffers, so pointers to them remain valid.
void Reset_Channel_Buffers(FileData* file) {
  if (file == nullptr || file->channels == nullptr) return;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    ChannelData* c = &file->channels[i];
    if (!c->loaded) continue;
    if (c->data != nullptr) {
      // Holds for kinds that are not laid out by cycle, such as time; the cases below replace it.
      size_t count = c->samples_per_cycle;
      if (is_per_cycle_kind(c->abscissa.type)) {
        count = size_t{c->samples_per_cycle} * file->number_of_cycles;
      } else if (c->abscissa.type == ABSCISSA_CYCLE) {
        count = file->number_of_cycles;
      }
      memset(c->data, 0, count * sizeof(float));
    }
    if (c->cycle_duration != nullptr) memset(c->cycle_duration, 0, file->number_of_cycles * sizeof(float));
  }
}

void Rotate_Cycle_Buffer(ChannelData* channel, uint32_t first_cycle, uint32_t cycles) {
  // Starting at cycle 0 would change nothing, and a first cycle at or past the count lies outside
  // the data.
  if (channel == nullptr || channel->data == nullptr || first_cycle == 0 || first_cycle >= cycles) return;
  size_t block = 0;
  switch (channel->abscissa.type) {
    case ABSCISSA_CRANKANGLE:
    case ABSCISSA_FREQUENCY: block = channel->samples_per_cycle; break;
    case ABSCISSA_CYCLE:
    case ABSCISSA_TIME: block = 1; break;
    case ABSCISSA_HISTOGRAM: block = kHistogramBins; break;
    default: return;
  }
  rotate_blocks(channel->data, block, first_cycle, cycles);
  // Durations turn with the data so that each cycle keeps its own.
  if (channel->abscissa.type == ABSCISSA_CRANKANGLE && channel->cycle_duration != nullptr) {
    rotate_blocks(channel->cycle_duration, 1, first_cycle, cycles);
  }
}

void Calculate_Channel_Range(FileData* file, uint32_t n) {
  if (file == nullptr || file->channels == nullptr || n >= file->number_of_channels) return;
  ChannelData* c = &file->channels[n];
  size_t count = c->samples_per_cycle;
  if (is_per_cycle_kind(c->abscissa.type)) {
    count = size_t{c->samples_per_cycle} * file->number_of_cycles;
  } else if (c->abscissa.type == ABSCISSA_CYCLE) {
    // Takes the smaller of the two counts, so the scan goes no further than the values both agree
    // on.
    count = std::min(c->samples_per_cycle, file->number_of_cycles);
  }
  store_range(c, count);
}

void Calculate_Data_Ranges(FileData* file, AnalysisCollection* collection) {
  if (file == nullptr || file->channels == nullptr) return;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    if (file->channels[i].loaded && file->channels[i].data != nullptr) Calculate_Channel_Range(file, i);
  }
  if (collection == nullptr || collection->configs == nullptr) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig* config = &collection->configs[i];
    if (config->channel >= file->number_of_channels || !file->channels[config->channel].loaded ||
        config->results == nullptr || config->requested == nullptr) {
      continue;
    }
    for (uint32_t k = 0; k < config->number_of_types; ++k) {
      // The same threshold as in prepare_config_resize: records at or below it do not keep every
      // cycle, so multiplying by the cycle count would read past their buffers.
      if (config->requested[k] <= ANALYSIS_DEFAULT) continue;
      ChannelData* r = &config->results[k];
      const size_t spc = r->samples_per_cycle;
      // For a result on a cycle abscissa, samples_per_cycle already is the number of cycles, so it
      // is not multiplied again.
      store_range(r, is_per_cycle_kind(r->abscissa.type) ? spc * config->cycles : spc);
    }
  }
}
