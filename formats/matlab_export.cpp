/*
 * Saves a data file, its engine, parameters and channels, and selected analysis results as one
 * MATLAB file. Save_Matlab_File checks the request and has the MATLAB names prepared, then
 * Save_Matlab_Output supplies a stream on which write_matlab_file writes one top-level variable
 * after another. Channels, results and the computed volumes all become structures through
 * Matlab_Write_Channel, framed by Matlab_Write_Struct. The names must be ready before the first
 * write, because the writers take them from the records. Having nothing to export counts as
 * success; a failed write makes the whole save fail, though the remaining pieces are still
 * attempted.
 */
#include "formats/matlab_export.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/engine_geometry.h"
#include "formats/matfile.h"
#include "formats/matlab_names.h"
#include "analysis/utils.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace {

// UTF-16 code units of at most `bytes` bytes of UTF-8 text, cut to `maximum` units
// without leaving half a surrogate pair; an empty text becomes "-".
std::u16string text_units(const char* text, std::size_t bytes, std::size_t maximum) {
  std::u16string units = kordal::text::Utf8ToUtf16(std::string_view(text, strnlen(text, bytes)));
  if (units.size() > maximum) {
    units.resize(maximum);
    // A high surrogate at the cut has lost its partner. With a maximum of 10 and a pair in places
    // 10 and 11, nine units remain.
    if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00) units.pop_back();
  }
  // Tested after the cut, so a text of which nothing is left also becomes "-".
  if (units.empty()) units.assign(1, u'-');
  return units;
}

bool write_units(std::FILE* stream, const std::u16string& units) {
  return Matlab_Write_Wide_String(stream, units.data(), static_cast<uint32_t>(units.size()));
}

// A fixed-size text field of a record, never read past its end.
template <std::size_t N>
bool write_field(std::FILE* stream, const char (&field)[N], std::size_t maximum) {
  // N comes from the array type and bounds the read, while maximum bounds the characters written.
  // The field need not be terminated.
  return write_units(stream, text_units(field, N, maximum));
}

// T must be as wide as data_type says, because Matlab_Write_Matrix reads that many bytes from the
// value's address.
template <typename T>
bool write_scalar(std::FILE* stream, int32_t data_type, T value) {
  const uint32_t dimensions[2] = {1, 1};
  return Matlab_Write_Matrix(stream, data_type, 2, dimensions, &value);
}
bool write_single(std::FILE* stream, float value) { return write_scalar(stream, miSINGLE, value); }
bool write_uint32(std::FILE* stream, uint32_t value) { return write_scalar(stream, miUINT32, value); }

// The pin offsets of the engine's cylinders, the one matrix that carries an array name.
bool write_pin_offsets(std::FILE* stream, const EngineData& engine) {
  // Limits how many values are read from pin_offset, whatever cylinder count the engine holds.
  const uint32_t cylinders = std::min(engine.number_of_cylinders, kMaxCylinders);
  const uint32_t bytes = cylinders * 4;
  // Must match the form Matlab_Write_Element picks: one cylinder is 4 bytes and fits an 8-byte
  // short element, four cylinders are 16 bytes and take 24.
  const uint32_t real_part = bytes <= 4 ? 8 : 8 + bytes + Matlab_Padding(bytes);
  // Matlab_Write_Matrix always writes an empty name, so the frame is built by hand. The 56 is
  // flags 16, dimensions 16 and a name element of 8 + 16; four cylinders give 56 + 24 = 80.
  const uint32_t words[] = {miMATRIX, 56 + real_part, 6, 8, mxSINGLE, 0, miINT32, 8, cylinders, 1, miINT8, 16};
  // The ten letters are followed by zeros up to 16 bytes, a multiple of 8, so the name needs no
  // padding.
  const char name[16] = "pin_offset";
  bool ok = std::fwrite(words, sizeof words, 1, stream) == 1;
  ok = std::fwrite(name, sizeof name, 1, stream) == 1 && ok;
  return Matlab_Write_Element(stream, miSINGLE, engine.pin_offset, bytes) && ok;
}

// The x values of a record: single precision unless the kind keeps double.
struct ChannelAxis {
  const char* type_name;
  bool as_double;
  std::vector<float> single;
  std::vector<double> wide;
};

// Fills the axis with plain sample numbers first and then replaces them where the record has real
// positions, so that every one of the n entries has a value.
ChannelAxis channel_axis(const FileData* file, const ChannelData* record, uint32_t n) {
  const Abscissa& a = record->abscissa;
  ChannelAxis axis{"UNKNOWN", false, {}, {}};
  switch (a.type) {
    case ABSCISSA_CRANKANGLE: axis.type_name = "CRANKANGLE"; break;
    case ABSCISSA_CYCLE: axis.type_name = "CYCLE"; break;
    case ABSCISSA_TIME: axis = {"TIME", true, {}, {}}; break;
    case ABSCISSA_FREQUENCY: axis.type_name = "FREQUENCY"; break;
    case ABSCISSA_EVENT: axis = {"EVENT", true, {}, {}}; break;
    default: break;
  }
  if (axis.as_double) {
    axis.wide.resize(n);
    // Times in double: a float index product loses whole steps after a few million samples.
    const double step = a.type == ABSCISSA_TIME ? Time_Step(file, record) : 1.0;
    for (uint32_t i = 0; i < n; ++i) axis.wide[i] = i * step;
    // Called after the index values are in place, so whatever it stores takes precedence over
    // them.
    Copy_Abscissa_Data(&a, VALUE_DOUBLE, axis.wide.data(), n);
    return axis;
  }
  axis.single.resize(n);
  // Cycles are numbered from 1, as the results, the CSV export and the views number them,
  // whatever sample the record's block starts at.
  const float first = a.type == ABSCISSA_CYCLE ? 1.0f : 0.0f;
  for (uint32_t i = 0; i < n; ++i) axis.single[i] = first + static_cast<float>(i);
  if (a.type == ABSCISSA_CRANKANGLE) {
    // Explicit axis data wins over the sample angles. With neither, the axis stays the sample
    // index from 0.
    if (a.axis_data) {
      Copy_Abscissa_Data(&a, VALUE_FLOAT, axis.single.data(), n);
    } else if (a.sample_theta) {
      // The record may hold fewer angles than n; the entries beyond them keep their index values.
      const uint32_t held = std::min(n, Get_Abscissa_Sample_Count(&a));
      std::copy(a.sample_theta, a.sample_theta + held, axis.single.begin());
    }
  }
  return axis;
}

bool write_axis(std::FILE* stream, const ChannelAxis& axis) {
  // The axis is a column vector, n x 1, so it lines up with the rows of the channel's data.
  const uint32_t n = static_cast<uint32_t>(axis.as_double ? axis.wide.size() : axis.single.size());
  const uint32_t dimensions[2] = {n, 1};
  return axis.as_double ? Matlab_Write_Matrix(stream, miDOUBLE, 2, dimensions, axis.wide.data())
                        : Matlab_Write_Matrix(stream, miSINGLE, 2, dimensions, axis.single.data());
}

bool is_loaded_crank_angle(const ChannelData& c) { return c.loaded && c.abscissa.type == ABSCISSA_CRANKANGLE; }

// V_ABS (cm3) and V (per swept volume) at every sample of the first loaded crank-angle
// channel, on that channel's own angles.
bool write_cylinder_volume(std::FILE* stream, const FileData* file) {
  const ChannelData* end = file->channels + file->number_of_channels;
  // The cast gives both iterators the same type, which find_if requires.
  const ChannelData* source = std::find_if(static_cast<const ChannelData*>(file->channels), end, is_loaded_crank_angle);
  if (source == end) return true;
  const uint32_t n = source->samples_per_cycle;
  // These arrays belong to the abscissa and are needed for the volume and its axis; without them
  // the export goes on without the two variables.
  if (n == 0 || !source->abscissa.volume || !source->abscissa.sample_theta_index || !source->abscissa.sample_theta) {
    logmessage(LOG_WARNING, "%s: No cylinder volume to export\n", source->name);
    return true;
  }
  std::vector<float> volume(n), values(n);
  // The channel is passed by its index, and of the output arrays only the volume is asked for.
  Calculate_Volume_Arrays(file, static_cast<uint32_t>(source - file->channels), nullptr, volume.data(), nullptr,
                          nullptr, nullptr, nullptr);

  // Starts zeroed, so double_data is null and Matlab_Write_Channel takes the single-precision
  // data. The offset and start configurations are written with type 0.
  ChannelData record{};
  record.abscissa = source->abscissa;  // borrowed: the record is never released
  // With no axis data, channel_axis falls through to sample_theta and the axis shows the channel's
  // own angles.
  record.abscissa.axis_data = nullptr;
  Copy_Bounded_Text(record.abscissa.units, sizeof record.abscissa.units, "deg");
  Copy_Bounded_Text(record.name, sizeof record.name, "V_ABS");
  Copy_Bounded_Text(record.short_name, sizeof record.short_name, "V_ABS");
  Copy_Bounded_Text(record.matlab_name, sizeof record.matlab_name, "V_ABS");
  Copy_Bounded_Text(record.units, sizeof record.units, "cm3");
  Copy_Bounded_Text(record.description, sizeof record.description, "Cylinder Volume");
  record.type = CHANNEL_VOLUME;
  record.cylinder = 1;
  record.slope = 1.0;
  record.samples_per_cycle = n;
  record.data = values.data();
  // Divides by 1000 for cm3: a volume of 500000 is written as 500.
  std::transform(volume.begin(), volume.end(), values.begin(), [](float v) { return v * 0.001f; });
  // One cycle gives a single column. V_ABS must be written before the values are replaced below,
  // because record.data points at the same buffer.
  bool ok = Matlab_Write_Channel(stream, file, 1, &record);

  Copy_Bounded_Text(record.name, sizeof record.name, "V");
  Copy_Bounded_Text(record.matlab_name, sizeof record.matlab_name, "V");
  // Empty units come out as "-" in the file.
  record.units[0] = '\0';
  const float swept = file->engine.swept_volume;
  std::transform(volume.begin(), volume.end(), values.begin(), [swept](float v) { return v / swept; });
  return Matlab_Write_Channel(stream, file, 1, &record) && ok;
}

bool write_raw_channels(std::FILE* stream, const FileData* file) {
  bool ok = true;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    // Channels that are not loaded are passed over silently.
    if (c.loaded) ok = Matlab_Write_Channel(stream, file, file->number_of_cycles, &c) && ok;
  }
  return ok;
}

// Picks the output flag that governs a result by its kind of axis. Kinds not listed, event axes
// among them, are not exported as results.
bool result_wanted(uint32_t abscissa, uint32_t output_data) {
  switch (abscissa) {
    case ABSCISSA_CRANKANGLE: return (output_data & OUTPUT_CA) != 0;
    case ABSCISSA_CYCLE:
    case ABSCISSA_TIME:
    case ABSCISSA_FREQUENCY: return (output_data & OUTPUT_RESULTS) != 0;
    default: return false;
  }
}

bool write_results(std::FILE* stream, const FileData* file, const AnalysisCollection* collection,
                   uint32_t output_data) {
  bool ok = true;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    const AnalysisConfig& config = collection->configs[i];
    // Skips a configuration that refers to a channel the file does not have, or that has no result
    // or request arrays, since the loop below reads both.
    if (config.channel >= file->number_of_channels || !config.results || !config.requested) continue;
    // Result traces hold the cycles the configuration was sized for.
    const uint32_t cycles = std::min(config.cycles, file->number_of_cycles);
    for (uint32_t k = 0; k < config.number_of_types; ++k) {
      const ChannelData& r = config.results[k];
      if (config.requested[k] >= ANALYSIS_REQUESTED && result_wanted(r.abscissa.type, output_data))
        ok = Matlab_Write_Channel(stream, file, cycles, &r) && ok;
    }
  }
  return ok;
}

// The header, engine, parameters and cylinder volume do not depend on output_data; the flags only
// select raw channels and results. The stream is left open for the caller to close.
bool write_matlab_file(std::FILE* stream, const FileData* file, const AnalysisCollection* collection,
                       uint32_t output_data) {
  const bool raw_output = (output_data & (OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW | OUTPUT_TIME)) != 0;
  const bool result_output = collection && collection->configs && collection->number_of_configs > 0 &&
                             (output_data & (OUTPUT_CA | OUTPUT_RESULTS)) != 0;
  bool ok = Matlab_Write_Header(stream);
  logmessage(LOG_DEBUG, "Outputting header\n");
  // The top-level names used here are also in Matlab_Reserved_Variable_Names, which keeps channels
  // from taking them. A new variable needs an entry there as well.
  ok = Matlab_Write_Header_Struct(stream, file, "header") && ok;
  logmessage(LOG_DEBUG, "Outputting engine information\n");
  ok = Matlab_Write_Engine(stream, &file->engine, "engine") && ok;
  logmessage(LOG_DEBUG, "Outputting parameter values\n");
  ok = Matlab_Write_Parameters(stream, file->parameters, "parameters") && ok;
  logmessage(LOG_DEBUG, "Outputting cylinder volume information\n");
  if (file->channels) ok = write_cylinder_volume(stream, file) && ok;
  if (raw_output && file->channels) {
    logmessage(LOG_DEBUG, "Outputting raw channels\n");
    ok = write_raw_channels(stream, file) && ok;
  }
  if (result_output) {
    logmessage(LOG_DEBUG, "Outputting analysis\n");
    ok = write_results(stream, file, collection, output_data) && ok;
  }
  logmessage(LOG_DEBUG, "Closing matfile\n");
  // The stream's error flag stays set once a write has failed, so it backs up the results
  // collected above.
  return ok && std::ferror(stream) == 0;
}

}  // namespace

const char* Offset_Type_Name(uint32_t type) {
  // The position in the table is the type's number, so the order must not change: 5 gives
  // "WINDOW_ABSOLUTE", and 8 or more gives "UNKNOWN".
  static constexpr const char* kNames[] = {"NONE", "FIXED",           "POLYTROPIC_2PT", "WINDOW",
                                           "MEAN", "WINDOW_ABSOLUTE", "POLYTROPIC_3PT", "RESULT_CHANNEL"};
  return type < std::size(kNames) ? kNames[type] : "UNKNOWN";
}

const char* SOC_Type_Name(uint32_t type) {
  // Indexed by the type's number. The "UNKNOWN" in place 6 holds its slot, so that 7 and 8 reach
  // the two digital edges.
  static constexpr const char* kNames[] = {
      "INVALID",     "FIXED",   "CA_CHANNEL_RISE",     "CA_CHANNEL_FALL",     "CA_CHANNEL_AVG",
      "CYC_CHANNEL", "UNKNOWN", "DIGITAL_RISING_EDGE", "DIGITAL_FALLING_EDGE"};
  return type < std::size(kNames) ? kNames[type] : "UNKNOWN";
}

// write_fields must write exactly one element for each name, in the order of field_names, because
// a reader matches them by position. It may call this function again for a nested structure: the
// inner count is patched before the outer one, which then covers the inner structure too.
bool Matlab_Write_Struct(std::FILE* stream, const char* name, uint32_t field_name_length,
                         const std::vector<const char*>& field_names, const std::function<bool()>& write_fields) {
  const long count_position = Matlab_Begin_Struct(stream, name, field_name_length, field_names.data(),
                                                  static_cast<uint32_t>(field_names.size()));
  if (count_position < 0) return false;
  const bool fields_written = write_fields();
  // End runs even when a field failed, so the count is still patched where the stream allows it.
  return Matlab_End_Struct(stream, count_position) && fields_written;
}

bool Matlab_Write_Text(std::FILE* stream, const char* text, std::size_t maximum_characters) {
  // A null text becomes an empty array, while an empty text becomes "-" in text_units.
  if (!text) return Matlab_Write_Wide_String(stream, nullptr, 0);
  // One UTF-16 unit takes at most 3 bytes of UTF-8, so this many bytes always cover the maximum.
  // For 24 characters up to 100 bytes are read, and a character split at that limit lies beyond
  // the cut.
  return write_units(stream, text_units(text, 4 * maximum_characters + 4, maximum_characters));
}

double Time_Step(const FileData* file, const ChannelData* record) {
  const Abscissa& a = record->abscissa;
  const bool has_blocks = a.number_of_blocks > 0 && a.resolution;
  // Only the first block's resolution is used, and 1 stands in when there are no blocks. A
  // resolution of 2 and a time resolution of 0.001 give a step of 0.002.
  return (has_blocks ? a.resolution[0] : 1.0) * file->time_resolution;
}

bool Matlab_Write_Header_Struct(std::FILE* stream, const FileData* file, const char* name) {
  if (!stream || !file) return false;
  return Matlab_Write_Struct(stream, name, 24, {"filename", "comment", "date"}, [&] {
    std::u16string path =
        kordal::text::Utf8ToUtf16(std::string_view(file->filename, strnlen(file->filename, kFileNameSize)));
    path.resize(kFileNameSize, u'\0');  // the whole field, zero code units after the path
    bool ok = Matlab_Write_Wide_String(stream, path.data(), static_cast<uint32_t>(kFileNameSize));
    // The left operand runs first, so the elements follow the order of the field names above.
    // Swapping two of these lines would put values under the wrong names.
    ok = write_field(stream, file->comment, 256) && ok;
    char date[kTimeStampBuffer] = "";
    Format_Time_Stamp(&file->date, date);  // empty for a file without a date or one with no local time
    return Matlab_Write_Text(stream, date, 24) && ok;
  });
}

bool Matlab_Write_Engine(std::FILE* stream, const EngineData* engine, const char* name) {
  if (!stream || !engine) return false;
  // The slot length counts the terminator: "number_of_cylinders" has 19 characters and just fits
  // 20. A longer field name needs a larger number here, or it is cut.
  return Matlab_Write_Struct(stream, name, 20,
                             {"name", "bore", "stroke", "conrod_length", "compression_ratio", "number_of_cylinders",
                              "number_of_strokes", "pin_offset"},
                             [&] {
                               bool ok = write_field(stream, engine->name, 18);
                               ok = write_single(stream, engine->bore) && ok;
                               ok = write_single(stream, engine->stroke) && ok;
                               ok = write_single(stream, engine->conrod_length) && ok;
                               ok = write_single(stream, engine->compression_ratio) && ok;
                               ok = write_uint32(stream, engine->number_of_cylinders) && ok;
                               ok = write_uint32(stream, engine->number_of_strokes) && ok;
                               return write_pin_offsets(stream, *engine) && ok;
                             });
}

namespace {

// Only named parameters of type double are exported. Whether a value is present is not asked here;
// Matlab_Write_Parameter writes 0 when there is none.
bool exported_parameter(const Parameter* p) { return p->value_type == VALUE_DOUBLE && p->matlab_name[0] != '\0'; }

}  // namespace

bool Matlab_Write_Parameters(std::FILE* stream, const Parameter* parameters, const char* name) {
  if (!stream) return false;
  // Holds the characters that the pointers in fields refer to, so it has to outlive the call to
  // Matlab_Write_Struct.
  std::vector<std::string> field_names;
  std::vector<const Parameter*> exported;
  for (const Parameter* p = parameters; p; p = p->next) {
    if (!exported_parameter(p)) continue;
    field_names.push_back(
        Make_Matlab_Name(std::string(p->matlab_name, strnlen(p->matlab_name, sizeof p->matlab_name))));
    exported.push_back(p);
  }
  // With nothing to export the variable is left out altogether, rather than written as a structure
  // without fields.
  if (exported.empty()) return true;
  std::vector<const char*> fields;
  // Done only once field_names is complete: adding a string can move the others and leave earlier
  // pointers dangling.
  for (const std::string& f : field_names) fields.push_back(f.c_str());
  // A slot of 64 bytes holds the longest name, 63 characters, and its terminator.
  return Matlab_Write_Struct(stream, name, 64, fields, [&] {
    bool ok = true;
    // Each field is itself a structure, written in the same order as the names, since both vectors
    // were filled in one pass.
    for (const Parameter* p : exported) ok = Matlab_Write_Parameter(stream, p, p->matlab_name) && ok;
    return ok;
  });
}

bool Matlab_Write_Parameter(std::FILE* stream, const Parameter* parameter, const char* name) {
  if (!stream || !parameter) return false;
  return Matlab_Write_Struct(stream, name, 20, {"name", "value", "description", "units"}, [&] {
    // All four fields are written even without a value, because the structure has announced them;
    // the value is then 0.0.
    const bool has_value = parameter->value_type == VALUE_DOUBLE && parameter->value && parameter->count > 0;
    double value = 0.0;
    // Takes the first element only, even if count is larger. Copying the bytes works for any
    // alignment of the stored value.
    if (has_value) std::memcpy(&value, parameter->value, sizeof value);
    bool ok = write_field(stream, parameter->matlab_name, 64);
    ok = Matlab_Write_Double(stream, value) && ok;
    ok = write_field(stream, parameter->description, 256) && ok;
    return write_field(stream, parameter->units, 10) && ok;
  });
}

bool Matlab_Write_Offset_Config(std::FILE* stream, const OffsetConfig* config, const char* name) {
  if (!stream || !config) return false;
  return Matlab_Write_Struct(stream, name, 24,
                             {"type", "polytropic_value", "start_window", "finish_window", "fixed_value", "channel",
                              "calc_interval", "window_size", "truncate"},
                             [&] {
                               bool ok = Matlab_Write_Text(stream, Offset_Type_Name(config->type), 20);
                               ok = write_single(stream, config->polytropic_value) && ok;
                               ok = write_single(stream, config->start_window) && ok;
                               ok = write_single(stream, config->finish_window) && ok;
                               ok = write_single(stream, config->fixed_value) && ok;
                               ok = write_field(stream, config->channel, 64) && ok;
                               // Derived from window_size rather than stored: a window size of 5
                               // gives an interval of 11.
                               ok = write_uint32(stream, 2 * config->window_size + 1) && ok;
                               ok = write_uint32(stream, config->window_size) && ok;
                               return Matlab_Write_UInt8(stream, config->truncate ? 1 : 0) && ok;
                             });
}

bool Matlab_Write_SOC_Config(std::FILE* stream, const SOCConfig* config, const char* name) {
  if (!stream || !config) return false;
  return Matlab_Write_Struct(
      stream, name, 24, {"type", "start_window", "finish_window", "fixed_value", "channel", "aligned", "invert"}, [&] {
        bool ok = Matlab_Write_Text(stream, SOC_Type_Name(config->type), 64);
        ok = write_single(stream, config->start_window) && ok;
        ok = write_single(stream, config->finish_window) && ok;
        ok = write_single(stream, config->fixed_value) && ok;
        ok = write_field(stream, config->channel, 64) && ok;
        // Flags are written as 0 or 1 in a 1x1 uint8 matrix, not as a MATLAB logical.
        ok = Matlab_Write_UInt8(stream, config->aligned ? 1 : 0) && ok;
        return Matlab_Write_UInt8(stream, config->invert ? 1 : 0) && ok;
      });
}

// Writes a record as one structure: data of n rows, its axis and the descriptive fields. Records
// without samples or data are left out and still return true, so one empty channel does not fail
// the save.
bool Matlab_Write_Channel(std::FILE* stream, const FileData* file, uint32_t cycles, const ChannelData* record) {
  if (!stream || !file || !record) return false;
  const uint32_t kind = record->abscissa.type;
  // A per-cycle record may hold more slots than the file's cycles (a recording stopped early
  // leaves the rest of its buffer from before): only the file's cycles are its values.
  const uint32_t n = kind == ABSCISSA_CYCLE ? std::min(record->samples_per_cycle, cycles) : record->samples_per_cycle;
  if (n == 0) return true;
  if (!record->data && !record->double_data) {
    logmessage(LOG_WARNING, "%s: No data to export\n", record->name);
    return true;
  }
  // Crank-angle and frequency records have one column per cycle, others a single column. MATLAB
  // stores columns one after another, so the buffer must hold cycle after cycle: 720 samples and
  // 100 cycles are read as 72000 consecutive values.
  const uint32_t columns = kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY ? cycles : 1;
  // Built before the structure is begun, so no bytes of this channel are out if the axis cannot be
  // allocated.
  const ChannelAxis axis = channel_axis(file, record, n);
  const ChannelTypeDefinition* type = Get_Channel_Type_Definition(record->type);
  return Matlab_Write_Struct(stream, record->matlab_name, 32,
                             {"data", "axis", "units", "description", "tdc_offset", "axis_units", "axis_type",
                              "original_name", "type", "cylinder", "offset_config", "soc_config"},
                             [&] {
                               const uint32_t dimensions[2] = {n, columns};
                               // Double data is preferred when the record has both kinds.
                               bool ok = record->double_data
                                             ? Matlab_Write_Matrix(stream, miDOUBLE, 2, dimensions, record->double_data)
                                             : Matlab_Write_Matrix(stream, miSINGLE, 2, dimensions, record->data);
                               ok = write_axis(stream, axis) && ok;
                               ok = write_field(stream, record->units, 10) && ok;
                               ok = write_field(stream, record->description, 256) && ok;
                               ok = write_single(stream, record->tdc_offset) && ok;
                               ok = write_field(stream, record->abscissa.units, 10) && ok;
                               ok = Matlab_Write_Text(stream, axis.type_name, 20) && ok;
                               ok = write_field(stream, record->name, 256) && ok;
                               ok = Matlab_Write_Text(stream, type ? type->name : "UNKNOWN", 64) && ok;
                               ok = write_uint32(stream, record->cylinder) && ok;
                               // The last two fields are nested structures, and each patches its
                               // own count before this one is closed.
                               ok = Matlab_Write_Offset_Config(stream, &record->offset_config, "offset_config") && ok;
                               return Matlab_Write_SOC_Config(stream, &record->soc_config, "soc_config") && ok;
                             });
}

// Runs before a file is opened, so a refused request leaves whatever is at path untouched. It
// changes the records it names, which is why file is not const.
bool Prepare_Matlab_Export(FileData* file, const char* path, AnalysisCollection* collection) {
  if (!file || !path || path[0] == '\0') {
    logmessage(LOG_ERROR, "MATLAB output file could not be opened\n");
    return false;
  }
  if (file->number_of_channels > 0 && !file->channels) {
    logmessage(LOG_ERROR, "Channels are configured but no data is present\n");
    return false;
  }
  logmessage(LOG_DEBUG, "Generating MATLAB compatible channels names\n");
  Make_Matlab_Names(file, collection);
  return true;
}

bool Save_Matlab_File(FileData* file, const char* path, AnalysisCollection* collection, uint32_t output_data) {
  if (!Prepare_Matlab_Export(file, path, collection)) return false;
  return Save_Matlab_Output(
      path, [&](std::FILE* stream) { return write_matlab_file(stream, file, collection, output_data); });
}

// Runs write on the stream that SaveThroughTemporaryFile supplies and turns any failure into a log
// message and false.
bool Save_Matlab_Output(const char* path, const std::function<bool(std::FILE*)>& write) {
  bool opened = false, out_of_memory = false;
  const bool saved = SaveThroughTemporaryFile(path, DefaultFileMode(), true, [&](std::FILE* stream) {
    // Set as soon as the callback runs, which shows that a stream was obtained; the messages below
    // use it to tell a failed open from a failed write.
    opened = true;
    try {
      return write(stream);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return false;
    }
  });
  // Reported in addition to the general message below, which then names the path.
  if (out_of_memory) kordal::log::ReportAllocationFailure(LOG_ERROR);
  if (saved) return true;
  if (opened) {
    logmessage(LOG_ERROR, "MATLAB output file %s could not be written\n", path);
  } else {
    logmessage(LOG_ERROR, "MATLAB output file could not be opened\n");
  }
  return false;
}
