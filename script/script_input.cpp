// The script's input commands: which file to read and how, opening it, choosing its
// channels and loading their samples.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "analysis/analysis_collection.h"
#include "formats/csv_reader.h"
#include "analysis/engine_speed.h"
#include "analysis/filedata.h"
#include "formats/ifile_reader.h"
#include "script/script_state.h"
#include "util/utilities.h"

// Carries out the input side of a script in stages that share ScriptState. Setting commands store
// the file type, abscissa, line numbers and data groups. Script_Input_File then drops the previous
// file and its analysis and reads a header with those settings. Script_Load_Channels marks
// channels of the opened file; Script_Load_File adds the reference channels they need, loads the
// samples and looks up the engine speed. Order matters, as a header is read with the settings made
// before it.
constexpr ScriptCode kInputFileTypes[] = {
    {"AVL_IFILE", FILE_TYPE_IFILE}, {"AVL-IFILE", FILE_TYPE_IFILE}, {"AVL", FILE_TYPE_IFILE},
    {"IFILE", FILE_TYPE_IFILE},     {"CSV", FILE_TYPE_CSV},
};
constexpr ScriptCode kAbscissaTypes[] = {{"CRANK_ANGLE", 1}, {"CRANKANGLE", 1}, {"CYCLE", 2}, {"TIME", 3}};
// The union of the group bits below: 0x002 + 0x008 + 0x010 + 0x020 + 0x040 + 0x080 = 0x0fa. A new
// group must be added here too, or ALL would leave it out.
constexpr uint32_t kInputDataAll = 0x0fa;
constexpr ScriptCode kInputDataGroups[] = {{"CA", 0x002},      {"TIME", 0x008},      {"RTP_RESULTS", 0x010},
                                           {"RESULTS", 0x020}, {"ASYNC_UTC", 0x040}, {"RESULTS_RAW", 0x080}};

// A number is stored as given, and read_header turns down one it has no reader for. A name goes
// through the table; an unknown one leaves file_type unchanged.
void Script_Input_File_Type(ScriptState& state) {
  const char* argument = state.Token(1);
  Script_Report(state, LOG_NOTICE, "Set input filetype to %s\n", argument);
  uint32_t code = 0;
  if (Script_Read_Unsigned(argument, &code)) {
    state.file->file_type = static_cast<int32_t>(code);
    return;
  }
  if (!Script_Read_Code(argument, kInputFileTypes, std::size(kInputFileTypes), &code)) {
    Script_Report(state, LOG_WARNING, "Unknown input filetype '%s'\n", argument);
    return;
  }
  state.file->file_type = static_cast<int32_t>(code);
  // An I-File carries its own per-cycle timing: use it unless a speed source was chosen.
  if (code == FILE_TYPE_IFILE && state.settings.settings.engine_speed_type == ENGINE_SPEED_NONE)
    state.settings.settings.engine_speed_type = ENGINE_SPEED_AVL_RZT;
}

// The CSV reader signals success with 1, hence the comparison. It gets the resolution, recording
// length and header line count by address, so they may differ after the call.
static bool read_header(ScriptState& state) {
  FileData* file = state.file;
  switch (file->file_type) {
    case FILE_TYPE_IFILE: return kordal::ifile::Load_IFile_Header(file, state.input_file_name, state.input_data);
    case FILE_TYPE_CSV:
      return load_csv_file_header(file, state.input_file_name, nullptr, &state.resolution, state.input_abscissa_type,
                                  &state.recording_length, &state.header_lines, nullptr) == 1;
    default: Script_Report(state, LOG_ERROR, "Input filetype not currently supported\n"); return false;
  }
}

void Script_Input_File(ScriptState& state) {
  // Paths are UTF-8 on this platform: the name is kept as given.
  Copy_Bounded_Text(state.input_file_name, sizeof(state.input_file_name), state.Token(1));
  Script_Report(state, LOG_NOTICE, "Set input filename to %s\n", state.input_file_name);
  // The old contents are released before the new header is read into the same FileData. With
  // header_loaded at 0, Script_Load_Channels refuses to work until a header is loaded again.
  if (state.file->header_loaded) {
    Release_FileData(state.file);
    state.file->header_loaded = 0;
  }
  if (state.collection != nullptr) {
    // Reported first, because Script_Forget_Analysis resets the count to 0.
    Script_Report(state, LOG_NOTICE, "Deleting %u old analysis structures\n", state.analysed_channels);
    Script_Forget_Analysis(state);
    Script_Report(state, LOG_DEBUG, "Analysis structures deleted\n");
  }
  if (read_header(state)) Script_Reset_Measurement_Tables(state, state.file->number_of_channels);
}

void Script_Error_Check(ScriptState& state) {
  uint8_t on = 0;
  const char* argument = state.Token(1);
  if (Script_Word_Is(argument, "on"))
    on = 1;
  else if (!Script_Word_Is(argument, "off")) {
    Script_Report(state, LOG_WARNING, "Syntax: error-check <on|off>\n");
    return;
  }
  state.error_check = on != 0;
}

void Script_Input_Abscissa_Type(ScriptState& state) {
  const char* argument = state.Token(1);
  Script_Report(state, LOG_NOTICE, "Set input abscissa type to %s\n", argument);
  if (!Script_Read_Code(argument, kAbscissaTypes, std::size(kAbscissaTypes), &state.input_abscissa_type))
    Script_Report(state, LOG_WARNING, "Unknown input abscissa type '%s'\n", argument);
}

void Script_Number_Of_Channels(ScriptState& state) {
  uint32_t count = 0;
  if (!Script_Read_Unsigned(state.Token(1), &count)) {
    Script_Report(state, LOG_WARNING, "Syntax: number-of-channels <n>\n");
    return;
  }
  FileData* file = state.file;
  // The count sizes the channel records a CSV header creates; records that exist already
  // would not follow it.
  if (file->header_loaded || file->channels != nullptr) {
    Script_Report(state, LOG_WARNING, "The number of channels cannot be changed once a file has been opened\n");
    return;
  }
  // The tables come first: if they cannot be set up, number_of_channels keeps its old value and
  // does not run ahead of them.
  if (!Script_Reset_Measurement_Tables(state, count)) return;
  file->number_of_channels = count;
  Script_Report(state, LOG_NOTICE, "Set number of channels to %u\n", file->number_of_channels);
}

// The bytes the channels' cycle-based buffers take at `cycles` cycles: what a resize of a
// loaded file allocates before the analysis adds its own.
static uint64_t cycle_buffer_bytes(const FileData* file, uint64_t cycles) {
  // Summed in 64 bits, since 3600 samples x 2000000 cycles already exceeds 32 bits. At 1000 cycles
  // a crank-angle channel with 3600 samples per cycle takes 3600 x 1000 x 4 = 14400000 bytes, and
  // its cycle durations another 4000.
  uint64_t bytes = 0;
  for (uint32_t i = 0; file->channels != nullptr && i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    const uint32_t kind = c.abscissa.type;
    if (c.data != nullptr && (kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY))
      bytes += uint64_t{c.samples_per_cycle} * cycles * sizeof(float);
    else if (c.data != nullptr && kind == ABSCISSA_CYCLE)
      bytes += cycles * sizeof(float);
    if (c.cycle_duration != nullptr) bytes += cycles * sizeof(float);
  }
  return bytes;
}

void Script_Number_Of_Cycles(ScriptState& state) {
  uint32_t cycles = 0;
  double number = 0.0;
  // A negative count ("%u" would read -1 as 4294967295) is no count of cycles either.
  const bool negative = Script_Read_Double(state.Token(1), &number) && number < 0.0;
  // A negative number skips the second read and leaves cycles at 0, so it gets the "greater than
  // zero" message; text that is no number gets the syntax line.
  if (!negative && !Script_Read_Unsigned(state.Token(1), &cycles)) {
    Script_Report(state, LOG_WARNING, "Syntax: number-of-cycles <n>\n");
    return;
  }
  if (cycles == 0) {
    Script_Report(state, LOG_WARNING, "Number of cycles must be greater than zero\n");
    return;
  }
  FileData* file = state.file;
  // Tested before the resize, so a count that is too large leaves the loaded data untouched.
  // Without a loaded file the count is just stored.
  if (file->header_loaded && cycle_buffer_bytes(file, cycles) > PhysicalMemoryBytes()) {
    Script_Report(state, LOG_WARNING, "Number of cycles %u needs more memory than this computer has\n", cycles);
    return;
  }
  if (file->header_loaded)
    Set_Number_Of_Cycles(file, state.collection, cycles);
  else
    file->number_of_cycles = cycles;
  Script_Report(state, LOG_NOTICE, "Set number of cycles to %u\n", file->number_of_cycles);
}

// Shared by the commands that store one unsigned value. `success` is used as a format string and
// must hold exactly one %u; `syntax` is printed as plain text.
static void set_unsigned(ScriptState& state, uint32_t* value, const char* success, const char* syntax) {
  if (Script_Read_Unsigned(state.Token(1), value))
    Script_Report(state, LOG_NOTICE, success, *value);
  else
    Script_Report(state, LOG_NOTICE, "%s", syntax);
}

void Script_Resolution(ScriptState& state) {
  set_unsigned(state, &state.resolution, "Set resolution to %u samples per degree/second\n",
               "Syntax: resolution <n>\n");
}
void Script_Header_Lines(ScriptState& state) {
  set_unsigned(state, &state.header_lines, "Set number of lines to skip to %u\n", "Syntax: header-lines <n>\n");
}
void Script_Channel_Names_Line(ScriptState& state) {
  set_unsigned(state, &state.channel_names_line, "Set channel names line to %u\n", "Syntax: channel-names-line <n>\n");
}
void Script_Channel_Units_Line(ScriptState& state) {
  set_unsigned(state, &state.channel_units_line, "Set channel units line to %u\n", "Syntax: channel-units-line <n>\n");
}
void Script_Recording_Length(ScriptState& state) {
  float length = 0.0f;
  if (!Script_Read_Float(state.Token(1), &length)) {
    Script_Report(state, LOG_NOTICE, "Syntax: recording-length <n>\n");
    return;
  }
  if (!Script_Accept_Setting(state, "recording-length", state.Token(1), "recording_length", length)) return;
  state.recording_length = length;
  Script_Report(state, LOG_NOTICE, "Set recording length to %f seconds\n", static_cast<double>(state.recording_length));
}

// Columns count from 1 in the script and from 0 in the array, so column 3 sets skip_columns[2].
// Marks add up over repeated commands until Script_Reset_Columns; words that give no valid column
// are passed over.
void Script_Skip_Columns(ScriptState& state) {
  for (int i = 1; i < state.token_count; ++i) {
    unsigned column = 0;
    if (!Script_Scan(state.Token(i), "%u", &column) || column < 1 || column > kScriptSkipColumns) continue;
    state.skip_columns[column - 1] = 1;
    Script_Report(state, LOG_NOTICE, "Skipping column %u\n", column);
  }
}

void Script_Reset_Columns(ScriptState& state) { memset(state.skip_columns, 0, sizeof(state.skip_columns)); }

// Applies one "input-data" word to `set`; false when it is none of them.
static bool apply_input_data_word(const char* word, uint32_t* set) {
  uint32_t number = 0;
  // A plain number replaces the set built so far, while later words still change it: "CA 8" leaves
  // 0x008, and "8 CA" gives 0x008 | 0x002 = 10.
  if (Script_Read_Unsigned(word, &number)) {
    *set = number;
    return true;
  }
  if (Script_Word_Is(word, "ALL")) {
    *set |= kInputDataAll;
    return true;
  }
  // A leading minus clears the group: "ALL -TIME" gives 0x0fa & ~0x008 = 0x0f2, or 242. In the
  // order "-TIME ALL" the bit is set again.
  const bool clear = word[0] == '-';
  uint32_t bit = 0;
  for (const ScriptCode& group : kInputDataGroups) {
    if (Script_Word_Is(clear ? word + 1 : word, group.name)) bit = group.code;
  }
  // No group has the code 0, so 0 can mean "not found". "-ALL" ends here as well, as ALL is not in
  // the table.
  if (bit == 0) return false;
  if (clear)
    *set &= ~bit;
  else
    *set |= bit;
  return true;
}

void Script_Input_Data(ScriptState& state) {
  if (state.token_count < 2) {
    Script_Report(state, LOG_WARNING, "No input-data type specified\n");
    return;
  }
  // Starts empty, so each command replaces the previous choice instead of adding to it.
  uint32_t set = 0;
  for (int i = 1; i < state.token_count; ++i) {
    const char* word = state.Token(i);
    Script_Report(state, LOG_NOTICE, "Setting input-data to include %s\n", word);
    if (!apply_input_data_word(word, &set)) Script_Report(state, LOG_WARNING, "Unknown input-data type '%s'\n", word);
  }
  state.input_data = set;
  Script_Report(state, LOG_NOTICE, "Set input-data type to %u\n", state.input_data);
}

static void select_all(FileData* file, uint8_t selected) {
  for (uint32_t i = 0; i < file->number_of_channels; ++i) file->channels[i].selected = selected;
}

// Marks channels without reading samples. Selectors act from left to right on the marks already
// set, so "all -P1" selects everything but P1, while "-P1 all" selects it as well. An unknown name
// is reported and the rest still apply.
void Script_Load_Channels(ScriptState& state) {
  FileData* file = state.file;
  if (!file->header_loaded) {
    Script_Report(state, LOG_ERROR, "Specify the file to load with 'input-file' before loading channels\n");
    return;
  }
  if (file->channels == nullptr) return;
  for (int i = 1; i < state.token_count; ++i) {
    const char* selector = state.Token(i);
    if (Script_Word_Is(selector, "all")) {
      select_all(file, 1);
      continue;
    }
    if (Script_Word_Is(selector, "none")) {
      select_all(file, 0);
      continue;
    }
    const bool deselect = selector[0] == '-';
    const char* name = deselect ? selector + 1 : selector;
    uint32_t index = 0;
    if (Script_Find_Channel(state, name, &index))
      file->channels[index].selected = deselect ? 0 : 1;
    else
      Script_Report(state, LOG_ERROR, "Unknown channel '%s'\n", name);
  }
}

namespace {
// Texts of one kind of reference channel that "load-file" brings in.
struct ReferenceTexts {
  const char* already_loaded;
  // Takes the reference's name first and then the channel that needs it; already_loaded and
  // not_found take them the other way round.
  const char* loading;
  const char* not_found;
  const char* not_required;
};
constexpr ReferenceTexts kOffsetReference = {
    "%s: Offset reference channel %s already loaded\n", "Loading channel %s for use with %s offset\n",
    "%s: Offset reference channel %s not found\n", "%s: Offset type does not require reference channel\n"};
constexpr ReferenceTexts kSocReference = {
    "%s: SOC reference channel %s already loaded\n", "Loading channel %s for use with %s start of combustion\n",
    "%s: SOC reference channel %s not found\n", "%s: SOC type does not require reference channel\n"};
}  // namespace

// Marks the reference of channel n for loading when `required` is true. A reference that cannot be
// found is reported, and loading goes on without it.
static void select_reference(ScriptState& state, uint32_t n, bool required, const char* reference, uint32_t kind,
                             const ReferenceTexts& texts) {
  ChannelData* channels = state.file->channels;
  const char* name = channels[n].name;
  if (!required) {
    Script_Report(state, LOG_DEBUG, texts.not_required, name);
    return;
  }
  uint32_t found = 0;
  if (Find_Channel_By_Name(state.file, reference, kind, &found) != 1) {
    Script_Report(state, LOG_DEBUG, texts.not_found, name, reference);
  } else if (channels[found].selected) {
    Script_Report(state, LOG_DEBUG, texts.already_loaded, name, reference);
  } else {
    Script_Report(state, LOG_WARNING, texts.loading, channels[found].name, name);
    channels[found].selected = 1;
  }
}

// Visits every channel, selected or not, so a reference that needs a reference of its own is
// covered whatever the channel order.
static void select_reference_channels(ScriptState& state) {
  FileData* file = state.file;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const OffsetConfig& offset = file->channels[n].offset_config;
    select_reference(state, n, offset.type == 3 || offset.type == 5, offset.channel, ABSCISSA_CRANKANGLE,
                     kOffsetReference);
    const SOCConfig& soc = file->channels[n].soc_config;
    // The range test relies on the SOC codes that use a channel forming one unbroken run in the
    // enumeration; a code inserted between these two would be treated as needing a reference.
    select_reference(state, n, soc.type >= SOC_CA_CHANNEL_RISE && soc.type <= SOC_CYC_CHANNEL, soc.channel, 0,
                     kSocReference);
  }
}

// An I-File is read channel by channel, a CSV file in a single call. The result tells whether the
// file type has a loader.
static bool load_selected_channels(ScriptState& state) {
  FileData* file = state.file;
  switch (file->file_type) {
    case FILE_TYPE_IFILE:
      for (uint32_t n = 0; n < file->number_of_channels; ++n) {
        if (!file->channels[n].selected) continue;
        Script_Report(state, LOG_DEBUG, "Loading AVL channel %u\n", n);
        kordal::ifile::Load_IFile_Channel(file, n);
      }
      return true;
    case FILE_TYPE_CSV:
      Load_CSV_File(file, state.resolution, state.header_lines, state.channel_names_line, state.channel_units_line,
                    state.skip_columns, 0, 1, 1);
      return true;
    default: Script_Report(state, LOG_WARNING, "Filetype not currently supported\n"); return false;
  }
}

void Script_Load_File(ScriptState& state) {
  FileData* file = state.file;
  if (file->channels == nullptr) {
    Script_Report(state, LOG_ERROR, "Specify the file to load with 'input-file' before loading channels\n");
    return;
  }
  // Must come before loading, so that references marked here are read in the same pass.
  select_reference_channels(state);
  // Freshly loaded data has no changes to save. For an unsupported type the flag stays as it was.
  if (load_selected_channels(state)) file->modified = 0;
  Script_Report(state, LOG_NOTICE, "Running cycle duration analysis...");
  const AnalysisSettings& settings = state.settings.settings;
  // Runs after all loading, because the speed channel may come later in the file than a channel
  // that uses it.
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    if (file->channels[n].loaded)
      Find_Speed_Channel(file, n, settings.engine_speed_type, "SPEED", settings.engine_speed);
  }
  Script_Report(state, LOG_NOTICE, "done\n");
}

// Releases what the collection holds before the collection itself, as the reverse order would lose
// the pointers to its contents. Without a collection it returns at once.
void Script_Forget_Analysis(ScriptState& state) {
  if (state.collection == nullptr) return;
  Release_AnalysisCollection(state.collection);
  Free_Buffer(&state.collection);
  state.analysed_channels = 0;
}
