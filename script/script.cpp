// The configuration-script interpreter: lexer, command table and the script's own commands.
#include "script/script.h"

#include <clocale>
#include <locale.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/setting_ranges.h"
#include "script/script_state.h"
#include "analysis/utils.h"
#include "util/log.h"

namespace {

// The locale the running script reads its numbers in; none outside a script, when the
// thread's own locale is used. Per thread, so no other thread's text changes.
thread_local locale_t t_number_locale = static_cast<locale_t>(0);

// --- Script commands ----------------------------------------------------------------------

void command_locale(ScriptState& state) {
  const char* name = state.Token(1);
  // The new locale is built before the old one is freed, so a name the system lacks leaves the
  // number reading as it was. With a locale whose decimal sign is the comma, "1,5" then reads as
  // 1.5, where "C" would stop at the comma and give 1.
  locale_t chosen = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (chosen == static_cast<locale_t>(0)) {
    Script_Report(state, LOG_WARNING, "Locale '%s' is not available\n", name);
    return;
  }
  if (t_number_locale != static_cast<locale_t>(0)) freelocale(t_number_locale);
  // Owned by the running script from here on. It is not installed in the thread: Script_Scan does
  // that for the length of one read, so output stays in the "C" locale.
  t_number_locale = chosen;
}

struct DebugLevelName {
  const char* name;
  int level;
};
constexpr DebugLevelName kDebugLevelNames[] = {{"DEBUG", 60}, {"NOTICE", 50}, {"WARNING", 40},
                                               {"ERROR", 30}, {"FATAL", 20},  {"SILENT", 10}};

void command_debug_level(ScriptState& state) {
  const char* argument = state.Token(1);
  if (state.debug_level_fixed) {
    Script_Report(state, LOG_NOTICE,
                  "Debug level cannot be changed if it has been passed as a command line parameter\n");
  } else {
    uint32_t level = 0;
    // A number is tried first and ends the search, so "45" sets a level between two names, while
    // "warning" in any letter case gives 40.
    bool known = Script_Read_Unsigned(argument, &level);
    for (const auto& entry : kDebugLevelNames) {
      if (known) break;
      if (Script_Word_Is(argument, entry.name)) {
        level = static_cast<uint32_t>(entry.level);
        known = true;
      }
    }
    if (known)
      debug_level = static_cast<int>(level);
    else
      Script_Report(state, LOG_WARNING, "Unknown debug level '%s'\n", argument);
  }
  Script_Report(state, LOG_NOTICE, "Debug level: %s\n", argument);
}

// LOG_ERROR is below LOG_WARNING, so the text is also kept in the caller's reports. Passing it as
// an argument of "%s" keeps percent signs in the script's text from being taken as conversions.
void command_print(ScriptState& state) { Script_Report(state, LOG_ERROR, "%s\n", state.Token(1)); }

// Just raises a flag that run_lines tests before it reads the next line; buffers and locales are
// then released in the usual way.
void command_stop(ScriptState& state) { state.stop = true; }

// The retired words stay in the table because a word missing from it is skipped without a report.
void command_retired_channel_offset(ScriptState& state) {
  Script_Report(state, LOG_WARNING,
                "channel-offset parameter is depreciated.  Use channel <n> channel-offset instead\n");
}
void command_retired_ifile_output(ScriptState& state) {
  Script_Report(state, LOG_ERROR, "'ifile-output' parameter is depreciated.  Use 'output-data' instead.\n");
}
void command_retired_output_cyc(ScriptState& state) {
  Script_Report(state, LOG_ERROR, "'output-cyc' parameter is depreciated.  Use 'analyse' instead.\n");
}
void command_retired_output_ca(ScriptState& state) {
  Script_Report(state, LOG_ERROR, "'output-ca' parameter is depreciated.  Use 'analyse' instead.\n");
}

// --- Command table --------------------------------------------------------------------------
// Tested in this order; the first equal word runs. A null handler does nothing and says
// nothing, like an unknown word.
struct Command {
  const char* word;
  ScriptHandler handler;
};
constexpr Command kCommands[] = {
    {"locale", command_locale},
    {"debug-level", command_debug_level},
    {"input-file-type", Script_Input_File_Type},
    {"input-file", Script_Input_File},
    {"error-check", Script_Error_Check},
    {"input-abscissa-type", Script_Input_Abscissa_Type},
    {"number-of-channels", Script_Number_Of_Channels},
    {"number-of-cycles", Script_Number_Of_Cycles},
    {"resolution", Script_Resolution},
    {"recording-length", Script_Recording_Length},
    {"header-lines", Script_Header_Lines},
    {"skip-columns", Script_Skip_Columns},
    {"reset-columns", Script_Reset_Columns},
    {"channel-names-line", Script_Channel_Names_Line},
    {"channel-units-line", Script_Channel_Units_Line},
    {"load-channels", Script_Load_Channels},
    {"channel", Script_Channel},
    {"engine", Script_Engine},
    {"load-file", Script_Load_File},
    {"channel-offset", command_retired_channel_offset},
    {"set", Script_Set},
    {"output-file-type", Script_Output_File_Type},
    {"output-file", Script_Output_File},
    {"output-data", Script_Output_Data},
    {"input-data", Script_Input_Data},
    {"analyse", Script_Analyse},
    {"run-offset-correction", Script_Run_Offset_Correction},
    {"run-analysis", Script_Run_Analysis},
    {"configure-analysis", Script_Configure_Analysis},
    {"output-variable", Script_Output_Variable},
    {"output", Script_Output},
    {"ifile-output", command_retired_ifile_output},
    {"output-cyc", command_retired_output_cyc},
    {"output-ca", command_retired_output_ca},
    {"print", command_print},
    {"stop", command_stop},
    {"exit", command_stop},
    {"quit", command_stop},
    {"threads", Script_Threads},
    {"plugin", Script_Plugin},
};

void dispatch(ScriptState& state) {
  const char* word = state.Token(0);
  for (const Command& command : kCommands) {
    // The geometry test comes after the match, so a blank or unknown line between two "engine"
    // lines does not end the edit. Three "engine" lines followed by "set" give one rebuild, and it
    // is done before "set" runs and can use the geometry.
    if (!Case_Insensitive_Match(word, command.word, static_cast<int>(kScriptTokenSize))) continue;
    // A run of "engine" lines is one edit of the geometry: rebuild once it ends.
    if (state.geometry_changed && command.handler != Script_Engine) Script_Apply_Geometry(state);
    if (command.handler != nullptr) command.handler(state);
    return;
  }
}

void run_lines(ScriptState& state, FILE* input) {
  char* line = static_cast<char*>(malloc(kScriptTokenSize));
  // No command runs in this case, but the caller still closes the input and releases the state.
  if (line == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return;
  }
  // fgets reads a longer line in pieces of 65535 characters, each taken as a line.
  while (!state.stop && fgets(line, static_cast<int>(kScriptTokenSize), input) != nullptr)
    Script_Execute_Line(state, line);
  free(line);
}

// Runs the script with the thread in the "C" locale, so that whatever the script's
// commands write is written as files expect, and numbers read in the locale the script
// chooses; both are restored when it ends.
class ScriptLocale {
 public:
  // uselocale with a zero argument is a query and changes nothing. The script starts with a copy
  // of the thread's locale, because t_number_locale is freed by the "locale" command or by the
  // destructor, and the thread's own locale must survive that.
  ScriptLocale() : previous_number_locale_(t_number_locale) {
    const locale_t entry = uselocale(static_cast<locale_t>(0));
    t_number_locale = duplocale(entry);
    c_locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // If the "C" locale could not be made, the thread keeps its own and c_locale_ stays zero,
    // which tells the destructor that there is nothing to put back.
    if (c_locale_ != static_cast<locale_t>(0)) entry_locale_ = uselocale(c_locale_);
  }
  ~ScriptLocale() {
    if (c_locale_ != static_cast<locale_t>(0)) {
      // The thread has to leave the "C" locale before that object is freed; freeing a locale still
      // in use is undefined.
      uselocale(entry_locale_);
      freelocale(c_locale_);
    }
    if (t_number_locale != static_cast<locale_t>(0)) freelocale(t_number_locale);
    // Putting the saved handle back lets a script run inside another one on the same thread end
    // without touching the outer script's number locale.
    t_number_locale = previous_number_locale_;
  }
  // A copy would free c_locale_ a second time.
  ScriptLocale(const ScriptLocale&) = delete;
  ScriptLocale& operator=(const ScriptLocale&) = delete;

 private:
  locale_t previous_number_locale_;
  locale_t c_locale_ = static_cast<locale_t>(0);
  // Borrowed: what uselocale returned on entry, put back but not freed here.
  locale_t entry_locale_ = static_cast<locale_t>(0);
};

}  // namespace

// --- Shared helpers ---------------------------------------------------------------------------

void Script_Report(ScriptState& state, int level, const char* format, ...) {
  char text[kLogMessageBuffer];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to the buffer and stays terminated; the kept report and the log get the
  // same cut text.
  vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // The test looks at the report's own level and not at debug_level, so a warning (40) is kept
  // even when the log is set to be quieter, and a notice (50) is not kept.
  if (state.reports != nullptr && level <= LOG_WARNING) state.reports->push_back({level, text});
  logtext(level, text);
}

// The format must hold exactly one conversion, and its type must match what `value` points to:
// success is judged by a count of 1 and the compiler cannot check the pointer.
bool Script_Scan(const char* token, const char* format, void* value) {
  if (token == nullptr || value == nullptr) return false;
  locale_t previous = static_cast<locale_t>(0);
  // `previous` stays zero when no switch took place, and then nothing is restored below. Leaving
  // the script's locale installed would make later output use its decimal sign.
  if (t_number_locale != static_cast<locale_t>(0)) previous = uselocale(t_number_locale);
  // Reading stops at the first character that does not fit, so "12kg" read with "%20f" gives 12.
  const int read = sscanf(token, format, value);
  if (previous != static_cast<locale_t>(0)) uselocale(previous);
  return read == 1;
}

// `*value` is written on success alone. Callers depend on this: set_motored_pressure_method passes
// the live setting and goes on to use its old bits when the token is a word.
bool Script_Read_Unsigned(const char* token, uint32_t* value) {
  unsigned read = 0;
  if (value == nullptr || token == nullptr) return false;
  // "%u" takes "-1" as 4294967295: a count or index the script never meant.
  const char* first = token + std::strspn(token, " \t\n\v\f\r");
  // The width of six limits the result to 999999, so it cannot overflow; "1234567" gives 123456.
  // The sign is looked for after the same white space that sscanf skips, so " -1" is refused too.
  if (*first == '-' || !Script_Scan(token, "%6u", &read)) return false;
  *value = read;
  return true;
}
// The scan also takes "inf" and "nan"; Script_Accept_Setting is where such values are turned down
// for settings.
bool Script_Read_Float(const char* token, float* value) { return Script_Scan(token, "%20f", value); }
bool Script_Read_Double(const char* token, double* value) { return Script_Scan(token, "%20lf", value); }

// `key` and `value` decide the outcome, while `keyword` and `text` serve the messages, so the user
// sees the value as it was typed. The caller stores the value only after true.
bool Script_Accept_Setting(ScriptState& state, const char* keyword, const char* text, const char* key, double value) {
  // The permitted range can depend on the stroke count; without a file four strokes are assumed.
  const uint32_t strokes = state.file != nullptr ? state.file->engine.number_of_strokes : 4;
  if (Setting_Value_Valid(key, value, strokes)) return true;
  SettingRange range{};
  if (!std::isfinite(value))
    Script_Report(state, LOG_WARNING, "Setting %s to %s refused: not a finite number\n", keyword, text);
  else if (Setting_Range(key, strokes, &range))
    Script_Report(state, LOG_WARNING, "Setting %s to %s refused: the value must lie between %g and %g\n", keyword, text,
                  range.minimum, range.maximum);
  return false;
}

bool Script_Word_Is(const char* token, const char* word) {
  return Case_Insensitive_Match(token, word, static_cast<int>(kScriptTokenSize)) == 1;
}

bool Script_Read_Code(const char* token, const ScriptCode* names, std::size_t count, uint32_t* code) {
  // A number is taken as the code itself, without a look at the names: for the engine speed type
  // both "3" and "AVL_RZT" give 3. A name in such a table must therefore not begin with a digit,
  // or it would be read as a number.
  if (Script_Read_Unsigned(token, code)) return true;
  for (std::size_t i = 0; i < count; ++i) {
    if (Script_Word_Is(token, names[i].name)) {
      *code = names[i].code;
      return true;
    }
  }
  return false;
}

bool Script_Read_Yes_No(const char* token, uint8_t* value) {
  static constexpr ScriptCode kYesNo[] = {{"1", 1}, {"true", 1}, {"yes", 1}, {"0", 0}, {"false", 0}, {"no", 0}};
  // Digits are compared as words here, so "2" is refused instead of being stored as a third state,
  // and `*value` is left as it was.
  for (const ScriptCode& entry : kYesNo) {
    if (Script_Word_Is(token, entry.name)) {
      *value = static_cast<uint8_t>(entry.code);
      return true;
    }
  }
  return false;
}

bool Script_Find_Channel(ScriptState& state, const char* token, uint32_t* index) {
  char name[256] = "";
  // The name goes first, so a channel that is itself called "#2" is found before index 2 is
  // considered. The width of 255 leaves room for the terminator.
  if (Script_Scan(token, "%255s", name) && Find_Channel_By_Name(state.file, name, 0, index) == 1) return true;
  unsigned number = 0;
  if (!Script_Scan(token, "#%6u", &number)) return false;
  // With 8 channels "#7" is the last one accepted and "#8" is reported. A token that is neither a
  // name nor "#" with a number returned false above without a report, which leaves the wording to
  // the caller.
  if (number >= state.file->number_of_channels) {
    Script_Report(state, LOG_WARNING, "Channel #%u is beyond the %u channels of the file\n", number,
                  state.file->number_of_channels);
    return false;
  }
  *index = number;
  return true;
}

bool Script_Valid_Channel_Type(ScriptState& state, uint32_t type) {
  if (type <= kScriptMaxChannelType) return true;
  Script_Report(state, LOG_WARNING, "Channel type must be between 0 and %u\n", kScriptMaxChannelType);
  return false;
}

bool Script_Valid_Calc_Interval(ScriptState& state, uint32_t calc_interval) {
  // So 3 and 5 pass, while 1 and 4 are refused.
  if (calc_interval >= 3 && calc_interval % 2 == 1) return true;
  Script_Report(state, LOG_WARNING, "calc_interval must be an odd number of at least 3\n");
  return false;
}

int Parse_Keyword_Float(const char* keyword_token, const char* value_token, const char* keyword, float* value) {
  if (keyword_token == nullptr || value_token == nullptr || keyword == nullptr || value == nullptr) return 0;
  if (!Script_Word_Is(keyword_token, keyword)) return 0;
  return Script_Read_Float(value_token, value) ? 1 : 2;
}

int Parse_Keyword_Double(const char* keyword_token, const char* value_token, const char* keyword, double* value) {
  if (keyword_token == nullptr || value_token == nullptr || keyword == nullptr || value == nullptr) return 0;
  if (!Script_Word_Is(keyword_token, keyword)) return 0;
  return Script_Read_Double(value_token, value) ? 1 : 2;
}

void Copy_Measurement_Table(const MeasurementTable* source, MeasurementTable* destination) {
  if (source != nullptr && destination != nullptr) *destination = *source;
}

bool Script_Reset_Measurement_Tables(ScriptState& state, uint32_t count) {
  // calloc may answer null for zero elements, which would look like a failure, so a count of 0
  // still gets one entry. The new block is made before the old one is freed: on failure the state
  // keeps its former tables and their count.
  auto* tables = static_cast<MeasurementTable*>(calloc(count == 0 ? 1 : count, sizeof(MeasurementTable)));
  if (tables == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return false;
  }
  free(state.measurement_tables);
  state.measurement_tables = tables;
  state.number_of_tables = count;
  return true;
}

// --- Life cycle -------------------------------------------------------------------------------

bool Script_Create_State(ScriptState& state) {
  // One block holds the text of all tokens and a second one the pointers into it. If anything here
  // fails the state is left partly built, and Script_Release_State, which the caller runs in
  // either case, frees what was obtained.
  state.token_block = static_cast<char*>(calloc(kScriptMaxTokens, kScriptTokenSize));
  state.tokens = static_cast<char**>(calloc(kScriptMaxTokens, sizeof(char*)));
  if (state.token_block == nullptr || state.tokens == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return false;
  }
  // Each token has its own slot of 65536 bytes, so token 2 starts at byte 131072 of the block.
  for (int i = 0; i < kScriptMaxTokens; ++i) state.tokens[i] = state.token_block + i * kScriptTokenSize;
  state.number_of_requests = Number_Of_Analysis_Types();
  // With the extra byte the size is 1 even when there are no analysis types, so null means that
  // memory ran out.
  state.analysis_requests = static_cast<uint8_t*>(calloc(state.number_of_requests + 1, 1));
  if (state.analysis_requests == nullptr) {
    Script_Report(state, LOG_ERROR, "Out of memory\n");
    return false;
  }
  Initialise_AnalysisConfig(&state.settings.settings);
  return true;
}

void Script_Release_State(ScriptState& state) {
  // When the script ends on an "engine" line, no later command comes to end the edit, so the
  // rebuild is done here, before anything it might use is freed.
  if (state.geometry_changed) Script_Apply_Geometry(state);
  Script_Report(state, LOG_DEBUG, "Deleting argument structures\n");
  free(state.tokens);
  free(state.token_block);
  state.tokens = nullptr;
  state.token_block = nullptr;
  Free_Buffer(&state.analysis_requests);
  if (state.collection != nullptr) {
    Script_Report(state, LOG_DEBUG, "Deleting %u analysis structures\n", state.analysed_channels);
    // The contents go first, while the record that leads to them still exists.
    Release_AnalysisCollection(state.collection);
    Free_Buffer(&state.collection);  // the record is malloc'd by the analysis-run commands
  }
  Free_Buffer(&state.measurement_tables);
  state.number_of_tables = 0;
}

void Script_Execute_Line(ScriptState& state, const char* line) {
  // The same token slots are filled again for every line, so a handler that needs a token's text
  // later has to copy it.
  Split_Delimited(line, state.tokens, kScriptMaxTokens, kScriptTokenSize, &state.token_count, SPLIT_BLANK | SPLIT_TAB,
                  '\0');
  dispatch(state);
}

// --- Entry point ------------------------------------------------------------------------------

bool Process_Configuration_File(FileData* file, const char* script_path, bool debug_level_from_command_line,
                                std::vector<ScriptReport>* reports) {
  if (file == nullptr || script_path == nullptr) return false;
  ScriptState state;
  state.file = file;
  state.debug_level_fixed = debug_level_from_command_line;
  state.reports = reports;
  state.script_folder = Script_Folder_Of(script_path);

  const bool from_stdin = script_path[0] == '-';
  FILE* input = from_stdin ? stdin : fopen(script_path, "r");
  // A folder opens for reading here but yields no line: it is no script either.
  struct stat status;
  if (input != nullptr && !from_stdin && (fstat(fileno(input), &status) != 0 || S_ISDIR(status.st_mode))) {
    fclose(input);
    input = nullptr;
  }
  // Nothing has been allocated or switched yet, so this return has nothing to undo.
  if (input == nullptr) {
    Script_Report(state, LOG_ERROR, "Configuration file could not be opened\n");
    return false;
  }
  {
    // The inner scope makes the locale outlive Script_Release_State: a last geometry rebuild and
    // the closing reports still run in the "C" locale, and the thread has its own back before the
    // function returns.
    ScriptLocale locale;
    if (Script_Create_State(state)) run_lines(state, input);
    // Standard input belongs to the process and stays open.
    if (!from_stdin) fclose(input);
    Script_Report(state, LOG_NOTICE, "Config file parsed\n");
    Script_Release_State(state);
  }
  return true;
}
