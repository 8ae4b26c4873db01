// The script's "engine" command and the data-file header keywords of "set".
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "formats/ifile_format.h"
#include "script/script_state.h"
#include "analysis/utils.h"

namespace {

// Bounds the magnitude in both directions: 100 and -100 are accepted, 100.5 is refused.
constexpr float kMaximumPinOffset = 100.0f;  // mm; beyond this a value is a typing error
using kordal::ifile::IFileAPB;
constexpr uint32_t kParameterSlots = kordal::ifile::kParameterSlots;
constexpr std::size_t kSlotText = sizeof(kordal::ifile::IFileParameterSlot::name);

void pin_offset_usage(ScriptState& state) {
  Script_Report(state, LOG_WARNING, "New 'pin_offset' usage:  engine pin_offset <cylinder> <offset>.\n");
}

// Each failed check returns before the last statement, so a refused command leaves both the
// offsets and geometry_changed as they were.
void engine_pin_offset(ScriptState& state) {
  EngineData& engine = state.file->engine;
  float offset = 0.0f;
  if (state.token_count != 4 || !Script_Scan(state.Token(3), "%6f", &offset)) return pin_offset_usage(state);
  // Written as a negated <= so that NaN is refused too: a comparison with NaN is false and the
  // negation turns it into a rejection, whereas "> limit" would let it pass.
  if (!(std::fabs(offset) <= kMaximumPinOffset)) {
    Script_Report(state, LOG_WARNING, "Pin offset of %f looks unlikely.\n", offset);
    return;
  }
  if (Script_Word_Is(state.Token(2), "all")) {
    for (float& pin : engine.pin_offset) pin = offset;
    Script_Report(state, LOG_DEBUG, "Set all pin offsets to %f\n", offset);
  } else {
    uint32_t cylinder = 0;
    if (!Script_Read_Unsigned(state.Token(2), &cylinder)) return pin_offset_usage(state);
    // The script counts cylinders from 1, the array from 0. The bound is kMaxCylinders, not the
    // engine's current number of cylinders, so an offset can be given before the cylinder count is
    // set.
    if (cylinder < 1 || cylinder > kMaxCylinders) {
      Script_Report(state, LOG_WARNING, "Pin offset cylinder must be between 1 and the number of cylinders\n");
      return;
    }
    engine.pin_offset[cylinder - 1] = offset;
    Script_Report(state, LOG_DEBUG, "Set pin offset for cylinder %u to %f\n", cylinder, offset);
  }
  state.geometry_changed = true;
}

void engine_type(ScriptState& state) {
  static constexpr ScriptCode kTypes[] = {{"SI", ENGINE_SPARK_IGNITION},
                                          {"DISI", ENGINE_DIRECT_INJECTION_SPARK_IGNITION},
                                          {"CI_DI", ENGINE_DIRECT_INJECTION_DIESEL},
                                          {"CI_IDI", ENGINE_INDIRECT_INJECTION_DIESEL},
                                          {"SI_ROTARY", ENGINE_ROTARY}};
  if (!Script_Read_Code(state.Token(2), kTypes, std::size(kTypes), &state.file->engine.type))
    Script_Report(state, LOG_WARNING, "Unknown engine type '%s'\n", state.Token(2));
}

const char* engine_type_line(uint32_t type) {
  switch (type) {
    case ENGINE_SPARK_IGNITION: return "Type: Spark Ignition\n";
    case ENGINE_DIRECT_INJECTION_SPARK_IGNITION: return "Type: DI Spark Ignition\n";
    case ENGINE_DIRECT_INJECTION_DIESEL: return "Type: Compression Ignition Direct\n";
    case ENGINE_INDIRECT_INJECTION_DIESEL: return "Type: Compression Ignition Indirect\n";
    case ENGINE_ROTARY: return "Type: Rotary\n";
    default: return "Type: Unknown\n";
  }
}

constexpr uint32_t kListedPoints = 10;

// The table is held in mm3; it is listed in cm3 as its heading says.
void list_volume_points(ScriptState& state, const CustomVolume& table, uint32_t first, uint32_t last) {
  // The range is half open: row `last` is not printed. Callers must pass bounds within the table
  // and arrays that are not null.
  for (uint32_t i = first; i < last; ++i)
    Script_Report(state, LOG_ERROR, "  %g,%g\n", table.angle[i], table.volume[i] / 1000.0f);
}

// Prints the volume section of "engine info". The null checks name each absent array and return
// before the rows, since list_volume_points reads both arrays.
void list_volume(ScriptState& state, const EngineData& engine) {
  if (engine.volume_calculation != VOLUME_USER_DEFINED) {
    Script_Report(state, LOG_ERROR, "Volume: Kordal\n");
    return;
  }
  const CustomVolume& table = engine.custom_volume;
  Script_Report(state, LOG_ERROR, "Volume: User\n  Number of samples: %u\n", table.number_of_points);
  if (table.angle == nullptr) Script_Report(state, LOG_ERROR, "  Crank angle: NULL\n");
  if (table.volume == nullptr) Script_Report(state, LOG_ERROR, "  Volume: NULL\n");
  if (table.angle == nullptr || table.volume == nullptr) return;
  const uint32_t n = table.number_of_points;
  Script_Report(state, LOG_ERROR, "  CA (Deg),Volume (cc)\n");
  // The head is limited to the table's length, so 4 points print rows 0 to 3. With 30 points it
  // prints rows 0 to 9, and the tail below prints rows 20 to 29.
  list_volume_points(state, table, 0, n < kListedPoints ? n : kListedPoints);
  Script_Report(state, LOG_ERROR, "  ...\n");
  // The subtraction is unsigned: with n = 4 it would wrap to a huge index, so a table shorter than
  // ten points gets no tail.
  if (n >= kListedPoints) list_volume_points(state, table, n - kListedPoints, n);
}

void engine_info(ScriptState& state) {
  const EngineData& engine = state.file->engine;
  const char* rule = "+-------------------------------------------+\n";
  Script_Report(state, LOG_ERROR, "%s", rule);
  Script_Report(state, LOG_ERROR, "| Engine                                    |\n");
  Script_Report(state, LOG_ERROR, "%s", rule);
  Script_Report(state, LOG_ERROR, "Name: %s\n", engine.name);
  Script_Report(state, LOG_ERROR, "Bore: %0.3f mm\n", engine.bore);
  Script_Report(state, LOG_ERROR, "Stroke: %0.3f mm\n", engine.stroke);
  Script_Report(state, LOG_ERROR, "Condrod Length: %0.3f mm\n", engine.conrod_length);
  // The first limit gives the rows wanted; the second keeps the index in range for a count that
  // did not pass through engine_cylinders.
  for (uint32_t i = 0; i < engine.number_of_cylinders && i < kMaxCylinders; ++i)
    Script_Report(state, LOG_ERROR, "Pin Offset %u: %0.3f mm\n", i, engine.pin_offset[i]);
  Script_Report(state, LOG_ERROR, "Number of Strokes: %u\n", engine.number_of_strokes);
  Script_Report(state, LOG_ERROR, "%s", engine_type_line(engine.type));
  Script_Report(state, LOG_ERROR, "Number of Cylinders: %u\n", engine.number_of_cylinders);
  Script_Report(state, LOG_ERROR, "Intake Valve Opening: %0.1f\n", engine.ivo_ca);
  Script_Report(state, LOG_ERROR, "Intake Valve Closing: %0.1f\n", engine.ivc_ca);
  Script_Report(state, LOG_ERROR, "Exhaust Valve Opening: %0.1f\n", engine.evo_ca);
  Script_Report(state, LOG_ERROR, "Exhaust Valve Closing: %0.1f\n", engine.evc_ca);
  list_volume(state, engine);
  Script_Report(state, LOG_ERROR, "%s", rule);
}

// Moves every crank-angle channel's blocks so that each sample keeps its crank angle on
// the theta table of `strokes` (index 0 is -180 x strokes degrees). False, with nothing
// changed, when a channel would not fit that table.
bool shift_channels_to_strokes(ScriptState& state, uint32_t strokes) {
  FileData* file = state.file;
  // The table has crank_resolution steps per 360 degrees and covers 360 x strokes degrees, so its
  // start moves by half the difference in length. From 4 to 2 strokes at 3600 steps, shift is 2 x
  // 3600 / 2 = 3600, and the sample at 0 degrees moves from index 7200 to 3600. From 2 to 4
  // strokes shift is -3600 and the indices grow, hence the signed type.
  const int64_t shift = (static_cast<int64_t>(file->engine.number_of_strokes) - strokes) * file->crank_resolution / 2;
  const int64_t theta_length = int64_t{file->crank_resolution} * strokes;  // 2 cycles
  // This pass tests without writing, so a channel that does not fit is found before any start has
  // moved. Merging it with the loop below would leave earlier channels shifted and later ones not.
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    const Abscissa& a = file->channels[c].abscissa;
    if (a.type != ABSCISSA_CRANKANGLE || a.number_of_blocks == 0 || a.start == nullptr) continue;
    const uint32_t last = a.number_of_blocks - 1;
    const int64_t first = int64_t{a.start[0]} - shift;
    // One past the last sample, in table steps. A block starting at 3600 with 7200 samples at
    // resolution 1 ends at 10800; less a shift of 3600 that is 7200, which just fits a two-stroke
    // table of 3600 x 2. Testing the first start and the last end covers the whole channel as long
    // as its blocks are in ascending order.
    const int64_t end = int64_t{a.start[last]} + int64_t{a.samples[last]} * a.resolution[last] - shift;
    if (first < 0 || end > theta_length) {
      Script_Report(state, LOG_ERROR, "Channel %s does not fit a %u-stroke cycle; number of strokes unchanged\n",
                    file->channels[c].name, strokes);
      return false;
    }
  }
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    Abscissa& a = file->channels[c].abscissa;
    if (a.type != ABSCISSA_CRANKANGLE || a.start == nullptr) continue;
    for (uint32_t b = 0; b < a.number_of_blocks; ++b) a.start[b] = static_cast<uint32_t>(a.start[b] - shift);
  }
  return true;
}

// The theta table and every crank-angle channel's lookups follow the number of strokes;
// otherwise a two-stroke file would be analysed on a four-stroke table.
void engine_strokes(ScriptState& state, uint32_t strokes) {
  FileData* file = state.file;
  if (strokes != 2 && strokes != 4) {
    Script_Report(state, LOG_WARNING, "Number of strokes must be 2 or 4\n");
    return;
  }
  if (strokes == file->engine.number_of_strokes) return;
  // The shift is worked out from the old number_of_strokes, so it must come before the assignment
  // below; after it the difference would be zero and no sample would move.
  if (file->channels != nullptr && !shift_channels_to_strokes(state, strokes)) return;
  file->engine.number_of_strokes = strokes;
  if (file->crank_resolution != 0) Set_Crank_Resolution(file, file->crank_resolution);
  // The lookups need both the shifted starts and the rebuilt theta table, so they are calculated
  // last.
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    Abscissa& a = file->channels[c].abscissa;
    if (a.type != ABSCISSA_CRANKANGLE || a.number_of_blocks == 0) continue;
    Calculate_Abscissa_Lookups(file, c);  // with the volume table on the new theta indices
  }
  state.geometry_changed = true;
}

void engine_cylinders(ScriptState& state, uint32_t cylinders) {
  if (cylinders < 1 || cylinders > kMaxCylinders) {
    Script_Report(state, LOG_WARNING, "Number of cylinders must be between 1 and %u\n", kMaxCylinders);
    return;
  }
  state.file->engine.number_of_cylinders = cylinders;
}

// Float keywords of "engine"; those marked change the cylinder volume.
struct EngineFloat {
  const char* keyword;
  // A pointer to member lets the one loop in engine_float write whichever field the keyword names.
  float EngineData::*field;
  bool geometry;
};
constexpr EngineFloat kDimensions[] = {
    {"bore", &EngineData::bore, true},
    {"stroke", &EngineData::stroke, true},
    {"conrod_length", &EngineData::conrod_length, true},
    {"piston_factor", &EngineData::piston_factor, true},
};
constexpr EngineFloat kCompressionRatio[] = {{"compression_ratio", &EngineData::compression_ratio, true}};
constexpr EngineFloat kValveAngles[] = {
    {"evo_ca", &EngineData::evo_ca, false},
    {"ivc_ca", &EngineData::ivc_ca, false},
    {"evc_ca", &EngineData::evc_ca, false},
    {"ivo_ca", &EngineData::ivo_ca, false},
};

constexpr uint32_t kMaximumVolumePoints = 28800;

// Recalculates at once instead of raising geometry_changed, so the volumes follow the imported
// table before success is reported. A failed import skips both calculations.
void engine_custom_volume(ScriptState& state) {
  FileData* file = state.file;
  if (!Load_Custom_Volume(&file->engine, state.Token(2), kMaximumVolumePoints)) {
    // The loader has said why; this line also reaches a caller that fixed the debug level.
    Script_Report(state, LOG_WARNING, "Volume data not imported from file %s\n", state.Token(2));
    return;
  }
  Calculate_Engine_Geometry(&file->engine);
  Calculate_Cylinder_Volumes(file);
  Script_Report(state, LOG_NOTICE, "Volume data imported successfully from file\n");
}

// True when token 1 is one of the keywords and its value read.
template <std::size_t N>
bool engine_float(ScriptState& state, const EngineFloat (&entries)[N]) {
  // A value that cannot be read counts as no match, so "engine bore abc" passes through the tables
  // and ends in the warning of Script_Engine.
  for (const EngineFloat& entry : entries) {
    float value = 0.0f;
    if (Parse_Keyword_Float(state.Token(1), state.Token(2), entry.keyword, &value) != 1) continue;
    const std::string key = std::string("engine.") + entry.keyword;
    // A refused value still returns true, because the keyword was recognised and false would add
    // the "failed" warning of Script_Engine. The field keeps its old value. For "bore" the key is
    // "engine.bore".
    if (!Script_Accept_Setting(state, entry.keyword, state.Token(2), key.c_str(), value)) return true;
    state.file->engine.*(entry.field) = value;
    if (entry.geometry) state.geometry_changed = true;
    return true;
  }
  return false;
}

// Matches one keyword and hands its value to `apply`, which checks the range and reports. True
// means the value was read, not accepted: "engine strokes 3" returns true after the warning from
// engine_strokes, while an unreadable value returns false.
bool engine_unsigned(ScriptState& state, const char* keyword, void (*apply)(ScriptState&, uint32_t)) {
  uint32_t value = 0;
  if (!Script_Word_Is(state.Token(1), keyword) || !Script_Read_Unsigned(state.Token(2), &value)) return false;
  apply(state, value);
  return true;
}

// Tries the keywords in turn until one claims the command. The handlers return void, so "return
// handler(state), true" runs the handler and yields true whatever its outcome; a refusal has its
// own message by then.
bool engine_keyword(ScriptState& state) {
  const char* keyword = state.Token(1);
  if (Script_Word_Is(keyword, "name")) {
    Copy_Bounded_Text(state.file->engine.name, sizeof(state.file->engine.name), state.Token(2));
    return true;
  }
  if (engine_float(state, kDimensions)) return true;
  if (Script_Word_Is(keyword, "pin_offset")) return engine_pin_offset(state), true;
  if (Script_Word_Is(keyword, "pin_offset_2")) return pin_offset_usage(state), true;
  if (engine_float(state, kCompressionRatio)) return true;
  if (engine_unsigned(state, "cylinders", engine_cylinders)) return true;
  if (engine_unsigned(state, "strokes", engine_strokes)) return true;
  if (engine_float(state, kValveAngles)) return true;
  if (Script_Word_Is(keyword, "type")) return engine_type(state), true;
  if (Script_Word_Is(keyword, "info")) return engine_info(state), true;
  if (Script_Word_Is(keyword, "custom-volume")) return engine_custom_volume(state), true;
  return false;
}

// --- "set" header keywords ------------------------------------------------------------------

// The loaded I-File header, or null (reported).
IFileAPB* loaded_header(ScriptState& state) {
  const FileData* file = state.file;
  // ifile_header is an untyped pointer, so the cast is valid just for an I-File. A pointer that is
  // not null does not tell the format, hence the second test.
  if (file->ifile_header != nullptr && file->file_type == FILE_TYPE_IFILE)
    return static_cast<IFileAPB*>(file->ifile_header);
  Script_Report(state, LOG_NOTICE, "IFile block has not been initialised\n");
  return nullptr;
}

void show_parameters(ScriptState& state) {
  const char* rule = "+---------------------------------------------+\n";
  Script_Report(state, LOG_DEBUG, "Outputting parameter values\n");
  Script_Report(state, LOG_ERROR, "%s", rule);
  Script_Report(state, LOG_ERROR, "|                  Parameters                 |\n");
  Script_Report(state, LOG_ERROR, "%s", rule);
  for (const Parameter* p = state.file->parameters; p != nullptr; p = p->next) {
    if (p->value_type != VALUE_DOUBLE || p->name[0] == '\0' || p->value == nullptr) continue;
    Script_Report(state, LOG_ERROR, "| %2u | %10s | %12g | %10s |\n", p->id + 1, p->name,
                  *static_cast<double*>(p->value), p->units);
  }
  Script_Report(state, LOG_ERROR, "%s", rule);
}

// The file parameter that the writers put into header slot `slot`: the first double
// parameter of that identifier, appended when there is none.
Parameter* slot_parameter(ScriptState& state, uint32_t slot) {
  // Walks the links rather than the nodes. When the loop ends, tail points at the null link,
  // either the list head or the last node's next, so appending needs no special case for an empty
  // list.
  Parameter** tail = &state.file->parameters;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    // Type and value are tested along with the identifier, so the caller can write a double
    // through the result without further checks.
    if ((*tail)->id == slot && (*tail)->value_type == VALUE_DOUBLE && (*tail)->value != nullptr) return *tail;
  }
  auto* parameter = static_cast<Parameter*>(calloc(1, sizeof(Parameter)));
  auto* value = static_cast<double*>(calloc(1, sizeof(double)));
  if (parameter == nullptr || value == nullptr) {
    // Either allocation may have succeeded. free accepts null, and nothing has been linked into
    // the list yet.
    free(parameter);
    free(value);
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return nullptr;
  }
  parameter->id = slot;
  parameter->value_type = VALUE_DOUBLE;
  parameter->value = value;
  parameter->count = 1;
  snprintf(parameter->description, sizeof(parameter->description), "PAR'P%02u", slot + 1);
  *tail = parameter;
  return parameter;
}

// Sets the header slot and the file parameter that the writers turn into that slot.
void set_parameter(ScriptState& state) {
  // Without an I-File header the file parameter is left alone too, so the list and the header stay
  // in step.
  IFileAPB* header = loaded_header(state);
  if (header == nullptr) return;
  uint32_t slot = state.parameter_slot;
  Script_Read_Unsigned(state.Token(2), &slot);
  if (slot >= kParameterSlots) {
    Script_Report(state, LOG_NOTICE, "Parameter must be in range zero to 27\n");
    return;
  }
  state.parameter_slot = slot;
  Parameter* parameter = slot_parameter(state, slot);
  if (parameter == nullptr) return;
  // The name is cut to the header field's width first, so the parameter's names hold no more than
  // the slot can store. The extra byte is for the terminator.
  char name[kSlotText + 1];
  Copy_Bounded_Text(name, sizeof(name), state.Token(3));
  Copy_Bounded_Text(parameter->name, sizeof(parameter->name), name);
  Copy_Bounded_Text(parameter->short_name, sizeof(parameter->short_name), name);
  Copy_Bounded_Text(parameter->matlab_name, sizeof(parameter->matlab_name), name);
  Copy_Bounded_Text(parameter->units, sizeof(parameter->units), state.Token(4));
  double value = 0.0;
  // A missing or unreadable number keeps the current value, which is 0 for a parameter just
  // created.
  if (Script_Read_Double(state.Token(5), &value)) *static_cast<double*>(parameter->value) = value;
  kordal::ifile::IFileParameterSlot& header_slot = header->slots[slot];
  kordal::ifile::Set_IFile_Field_Text(header_slot.name, state.Token(3));
  kordal::ifile::Set_IFile_Field_Text(header_slot.units, state.Token(4));
  // Copied from the parameter rather than from token 5, so the two agree even when no number was
  // read.
  header_slot.value = *static_cast<double*>(parameter->value);
  state.file->modified = 1;
}

}  // namespace

// The flag is cleared first, so it is false on both exits. Before a file is loaded the new
// dimensions simply stay in the engine record.
void Script_Apply_Geometry(ScriptState& state) {
  state.geometry_changed = false;
  FileData* file = state.file;
  if (!file->header_loaded) return;  // a reader sets the geometry up when it loads a file
  Calculate_Engine_Geometry(&file->engine);
  Calculate_Cylinder_Volumes(file);
}

// Entry point of "engine". engine_keyword passes the command to a setter, which writes into the
// file's engine record. Setters that affect the cylinder volume raise geometry_changed and leave
// the work to Script_Apply_Geometry, so several settings can share one recalculation;
// "custom-volume" does its own.
void Script_Engine(ScriptState& state) {
  if (!engine_keyword(state))
    Script_Report(state, LOG_WARNING, "Setting engine parameter %s to %s failed\n", state.Token(1), state.Token(2));
}

// The result tells whether the keyword belongs to the header group, not whether the setting
// worked: "parameter-file" without an I-File header is reported by loaded_header and still returns
// true. False makes Script_Set pass the command to Script_Set_Analysis.
bool Script_Set_Header(ScriptState& state) {
  const char* keyword = state.Token(1);
  if (Script_Word_Is(keyword, "comment")) {
    Copy_Bounded_Text(state.file->comment, sizeof(state.file->comment), state.Token(2));
  } else if (Script_Word_Is(keyword, "parameter-file")) {
    IFileAPB* header = loaded_header(state);
    if (header != nullptr) kordal::ifile::Set_IFile_Field_Text(header->measurement_file, state.Token(2));
  } else if (Script_Word_Is(keyword, "date")) {
    Script_Report(state, LOG_NOTICE, "The 'set date' command is not yet implemented\n");
  } else if (Script_Word_Is(keyword, "parameter")) {
    if (Script_Word_Is(state.Token(2), "show"))
      show_parameters(state);
    else
      set_parameter(state);
  } else {
    return false;
  }
  return true;
}

void Script_Set(ScriptState& state) {
  if (!Script_Set_Header(state)) Script_Set_Analysis(state);
}
