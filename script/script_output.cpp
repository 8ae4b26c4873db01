// Script output commands: file type, file name, data groups, value widths and the write.
#include <cstdlib>
#include <cstring>

#include "formats/atimat_export.h"
#include "formats/csv_writer.h"
#include "formats/ifile_writer.h"
#include "analysis/channel_generators.h"
#include "formats/matlab_export.h"
#include "formats/output_flags.h"
#include "script/script_state.h"
#include "formats/sdf_writer.h"

namespace {

// Codes held in ScriptState::output_file_type and dispatched on by write_output. The state starts
// at 2, so a script that names no type writes CSV.
enum OutputFileType : uint32_t {
  OUTPUT_IFILE = 1,
  OUTPUT_CSV = 2,
  OUTPUT_MATLAB = 4,
  OUTPUT_ATIMAT = 12,
  OUTPUT_SDF = 13,
};

// Several spellings share code 1. CAS, TDMS and YOKOGAWA are accepted here although write_output
// has no case for them: such a type is stored without complaint and reported when the output is
// written.
constexpr ScriptCode kOutputFileTypes[] = {
    {"AVL_IFILE", 1}, {"AVL-IFILE", 1}, {"AVL", 1},      {"IFILE", 1},   {"CSV", 2},  {"CAS", 3},
    {"MATLAB", 4},    {"TDMS", 5},      {"YOKOGAWA", 6}, {"ATIMAT", 12}, {"SDF", 13},
};

constexpr ScriptCode kOutputDataGroups[] = {
    {"CA_RAW", OUTPUT_CA_RAW},           {"CA", OUTPUT_CA},           {"TIME", OUTPUT_TIME},
    {"RTP_RESULTS", OUTPUT_RTP_RESULTS}, {"RESULTS", OUTPUT_RESULTS}, {"ASYNC_UTC", OUTPUT_ASYNC_UTC},
    {"RESULTS_RAW", OUTPUT_RESULTS_RAW}, {"CA_MEAN", OUTPUT_CA_MEAN}, {"RESULTS_STATS", OUTPUT_RESULTS_STATS},
};
// ALL leaves out ASYNC_UTC, CA_MEAN and RESULTS_STATS; a script that wants those names them as
// well, as in "ALL CA_MEAN".
constexpr uint32_t kOutputDataAll =
    OUTPUT_CA_RAW | OUTPUT_CA | OUTPUT_TIME | OUTPUT_RTP_RESULTS | OUTPUT_RESULTS | OUTPUT_RESULTS_RAW;

// One bit per value width: set means FLOAT, clear means INTEGER. CA and CA_RAW share 0x02, and
// RESULTS and RESULTS_RAW share 0x20, so changing one of a pair changes the other. With the
// default 0xa0, results start as FLOAT while CA and TIME start as INTEGER.
constexpr ScriptCode kOutputVariableGroups[] = {
    {"CA", 0x02}, {"CA_RAW", 0x02}, {"TIME", 0x08}, {"RESULTS", 0x20}, {"RESULTS_RAW", 0x20},
};

// The result points into the table itself, so there is nothing to free; nullptr means the word is
// not in it.
const ScriptCode* find_word(const char* token, const ScriptCode* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (Script_Word_Is(token, names[i].name)) return &names[i];
  return nullptr;
}

// A name longer than the buffer is cut to fit. The report prints the stored copy, so the log shows
// the name that will really be used.
void store_output_name(ScriptState& state, const char* name) {
  snprintf(state.output_file_name, sizeof(state.output_file_name), "%s", name);
  Script_Report(state, LOG_NOTICE, "Set output filename to %s\n", state.output_file_name);
}

// One output-data word applied to `set`; false when the word is unknown.
bool apply_output_data_word(const char* word, uint32_t& set, bool& retired_word) {
  uint32_t number = 0;
  if (Script_Read_Unsigned(word, &number)) {
    // A plain number replaces the set instead of adding to it, so order matters: "CA 32" ends as
    // 32, while "32 CA" ends as 32 with the CA bit added.
    set = number;
    return true;
  }
  if (Script_Word_Is(word, "ALL")) {
    set |= kOutputDataAll;
    return true;
  }
  // The retired words count as known, so the caller does not call them unknown. They change no bit
  // and raise a flag that yields one explanation after the loop, however often they appear.
  if (Script_Word_Is(word, "CA_TO_TIME") || Script_Word_Is(word, "-CA_TO_TIME")) {
    retired_word = true;
    return true;
  }
  // A leading '-' removes the group from what earlier words have gathered: "ALL -TIME" drops TIME,
  // but "-TIME ALL" ends with it set.
  const bool clear = word[0] == '-';
  const ScriptCode* group = find_word(clear ? word + 1 : word, kOutputDataGroups, std::size(kOutputDataGroups));
  if (group == nullptr) return false;
  set = clear ? set & ~group->code : set | group->code;
  return true;
}

// Keeps only the cycles the list names; the data file and collection shrink for good.
void reduce_cycles(ScriptState& state, const char* list) {
  const uint32_t cycles = state.file->number_of_cycles;
  // One flag per cycle, nonzero to keep it. At least one element is requested, so a null result
  // means failure even when the file has no cycles.
  auto* flags = static_cast<uint32_t*>(calloc(cycles == 0 ? 1 : cycles, sizeof(uint32_t)));
  if (flags == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return;
  }
  if (!Parse_Range_List(list, strlen(list), flags, cycles)) {
    Script_Report(state, LOG_WARNING, "Could not determine cycles to output.  Outputting all cycles\n");
  } else {
    uint32_t kept = 0;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) kept += flags[cycle] != 0 ? 1 : 0;
    // A list that parses but selects no cycle leaves the data as it was, so the file is not
    // reduced to zero cycles.
    if (kept != 0) {
      Keep_Selected_Cycles(state.file, state.collection, flags);
      Script_Report(state, LOG_NOTICE, "Number of cycles reduced to %u\n", kept);
    }
  }
  free(flags);
}

// The SDF writer leaves this one refusal to its caller: it exports only loaded time channels.
bool has_loaded_time_channel(const FileData* file) {
  // The pointer is tested along with the count because a channel count can be set while the
  // channel table is still null.
  for (uint32_t i = 0; file->channels != nullptr && i < file->number_of_channels; ++i)
    if (file->channels[i].loaded && file->channels[i].abscissa.type == ABSCISSA_TIME) return true;
  return false;
}

// Expects Script_Output to have checked the name and the channel count. The collection is null
// when no analysis has been built.
void write_output(ScriptState& state) {
  FileData* file = state.file;
  const char* name = state.output_file_name;
  AnalysisCollection* collection = state.collection;
  switch (state.output_file_type) {
    case OUTPUT_IFILE:
      // The IFile writer is the one format here that receives output_variable, so FLOAT and
      // INTEGER choices have no effect on the others. SDF takes neither the data groups nor the
      // collection.
      kordal::ifile::Save_IFile(file, name, collection, state.output_data, state.output_variable, false);
      break;
    case OUTPUT_CSV: Output_CSV(file, name, collection, state.output_data, false); break;
    case OUTPUT_MATLAB: Save_Matlab_File(file, name, collection, state.output_data); break;
    case OUTPUT_ATIMAT: Export_Matlab_File(file, name, collection, state.output_data); break;
    case OUTPUT_SDF:
      if (has_loaded_time_channel(file))
        Write_SDF_File(file, name);
      else
        Script_Report(state, LOG_ERROR, "No loaded time based channels: SDF file %s not written\n", name);
      break;
    default: Script_Report(state, LOG_ERROR, "Output filetype not currently supported for output\n");
  }
}

}  // namespace

// An unknown word leaves the previous type in force. A number is stored as it stands, so an
// unsupported one shows up in write_output.
void Script_Output_File_Type(ScriptState& state) {
  const char* argument = state.Token(1);
  Script_Report(state, LOG_NOTICE, "Setting output filetype to %s\n", argument);
  uint32_t type = 0;
  if (Script_Read_Code(argument, kOutputFileTypes, std::size(kOutputFileTypes), &type))
    state.output_file_type = type;
  else
    Script_Report(state, LOG_WARNING, "Unknown output filetype '%s'\n", argument);
}

void Script_Output_File(ScriptState& state) {
  const char* name = state.Token(1);
  // The input name is accepted as output name when "force-overwrite" follows it, which protects
  // the source data from being overwritten by a slip in the script.
  if (strcmp(name, state.input_file_name) != 0 || Script_Word_Is(state.Token(2), "force-overwrite")) {
    store_output_name(state, name);
    return;
  }
  Script_Report(state, LOG_ERROR,
                "Cannot set input (%s) and output (%s) filenames the same.\n"
                "Use 'output-file <filename> force-overwrite' to force.\n",
                state.input_file_name, name);
  // Clearing the name makes a later output command stop at its empty-name check; otherwise it
  // would write to the name set before this refused one.
  state.output_file_name[0] = '\0';
}

void Script_Output_Data(ScriptState& state) {
  if (state.token_count < 2) {
    Script_Report(state, LOG_WARNING, "No output-data type specified\n");
    return;
  }
  // Gathering starts from zero, so the command replaces the earlier selection as a whole. An
  // unknown word is reported and skipped while the remaining words still apply.
  uint32_t set = 0;
  bool retired_word = false;
  for (int i = 1; i < state.token_count; ++i) {
    const char* word = state.Token(i);
    Script_Report(state, LOG_NOTICE, "Setting output-data to include %s\n", word);
    if (!apply_output_data_word(word, set, retired_word))
      Script_Report(state, LOG_WARNING, "Unknown output-data type '%s'\n", word);
  }
  state.output_data = set;
  Script_Report(state, LOG_NOTICE, "Set output-data type to %u\n", set);
  if (retired_word)
    Script_Report(state, LOG_WARNING,
                  "CA_TO_TIME no longer supported.  Use channel <channel-name/#channel-number> ca-to-time "
                  "<resolution> instead.\n");
}

// Changes the bit of one group per command and keeps the others: from 0xa0, "RESULTS INTEGER"
// clears 0x20 and leaves 0x80. An unknown group or type changes nothing.
void Script_Output_Variable(ScriptState& state) {
  const ScriptCode* group = find_word(state.Token(1), kOutputVariableGroups, std::size(kOutputVariableGroups));
  if (group == nullptr) {
    Script_Report(state, LOG_ERROR, "Unknown output-variable datagroup %s\n", state.Token(1));
    return;
  }
  const char* type = state.Token(2);
  if (Script_Word_Is(type, "FLOAT"))
    state.output_variable |= group->code;
  else if (Script_Word_Is(type, "INTEGER"))
    state.output_variable &= ~group->code;
  else
    Script_Report(state, LOG_ERROR, "Unknown output-variable type %s\n", type);
}

void Script_Output(ScriptState& state) {
  Script_Report(state, LOG_NOTICE, "Outputting data to file\n");
  if (state.output_file_name[0] == '\0') {
    Script_Report(state, LOG_ERROR, "No output filename specified\n");
    return;
  }
  if (state.file->number_of_channels == 0) {
    Script_Report(state, LOG_ERROR, "There are no channels loaded to output anything\n");
    return;
  }
  const char* cycles = state.Token(1);
  // Reduction comes before the write and outlasts it: after a command that kept 10 cycles, a later
  // one with "all" writes those 10. When the reduction fails, the write still goes ahead with the
  // cycles present.
  if (state.token_count >= 2 && !Script_Word_Is(cycles, "all")) reduce_cycles(state, cycles);
  write_output(state);
}
