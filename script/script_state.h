#pragma once
// What the configuration script's command handlers share: the script state that lives
// for one run of Process_Configuration_File, the report channel that also keeps errors
// for the caller, and the argument readers of the language.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "script/script.h"
#include "util/log.h"

inline constexpr int kScriptMaxTokens = 2000;
inline constexpr std::size_t kScriptTokenSize = 65536;
inline constexpr uint32_t kScriptSkipColumns = 2000;
inline constexpr uint32_t kScriptMaxChannelType = kNumberOfChannelTypes - 1;

// One channel's offline analysis (Analyse_Channel) with a task of its own.
void Script_Analyse_Channel(FileData* file, AnalysisCollection* collection, uint32_t channel, bool error_check);

struct ScriptState {
  FileData* file = nullptr;
  bool debug_level_fixed = false;
  bool stop = false;

  char* token_block = nullptr;  // kScriptMaxTokens buffers of kScriptTokenSize bytes
  char** tokens = nullptr;
  int token_count = 0;

  uint8_t* analysis_requests = nullptr;  // one byte per registered analysis type
  uint32_t number_of_requests = 0;
  uint8_t skip_columns[kScriptSkipColumns] = {};
  AnalysisConfig settings{};                       // the analysis settings template
  MeasurementTable* measurement_tables = nullptr;  // one per channel, or none
  uint32_t number_of_tables = 0;
  AnalysisCollection* collection = nullptr;  // malloc'd record, released with the state
  uint32_t analysed_channels = 0;

  char input_file_name[kFileNameSize] = "";
  char output_file_name[kFileNameSize] = "";
  uint32_t input_abscissa_type = 0;
  uint32_t resolution = 1;
  float recording_length = 0.0f;
  uint32_t header_lines = 0;
  uint32_t channel_names_line = 0;
  uint32_t channel_units_line = 0;
  uint32_t input_data = 0x22;
  uint32_t output_file_type = 2;
  uint32_t output_data = 0x20;
  uint32_t output_variable = 0xa0;
  bool error_check = false;
  uint32_t parameter_slot = 0;

  // Engine geometry changed since the derived geometry and volume tables were built.
  bool geometry_changed = false;

  std::vector<ScriptReport>* reports = nullptr;

  // The folder of the running script: "plugin" resolves relative library names there.
  std::string script_folder;
  // Analyses one channel of a run: the offline channel analysis, which tests may replace
  // to watch how a run dispatches its channels.
  void (*analyse_channel)(FileData* file, AnalysisCollection* collection, uint32_t channel,
                          bool error_check) = Script_Analyse_Channel;

  // Token i of the current line; the empty text beyond the last token.
  const char* Token(int i) const { return i >= 0 && i < kScriptMaxTokens ? tokens[i] : ""; }
};

using ScriptHandler = void (*)(ScriptState& state);

// Allocates the token table and request array and sets the defaults; false (reported)
// when an allocation fails. Release rebuilds what an unfinished geometry edit left and
// frees what the state owns.
bool Script_Create_State(ScriptState& state);
void Script_Release_State(ScriptState& state);
// Splits one line into the token table and runs its command.
void Script_Execute_Line(ScriptState& state, const char* line);

// Reports through logmessage and keeps reports of level LOG_WARNING or below for the caller.
void Script_Report(ScriptState& state, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// While acquisition runs, "plugin" is refused: registering types would change the
// registry under the running analysis. The application installs its query; none: idle.
void Script_Set_Acquisition_Query(bool (*acquisition_running)());
// The absolute folder of a script file; empty for standard input ("-...") or an unknown path.
std::string Script_Folder_Of(const char* script_path);

// Argument readers: true when the token reads in the script's number locale.
bool Script_Read_Unsigned(const char* token, uint32_t* value);  // "%6u"; a negative number does not read
bool Script_Read_Float(const char* token, float* value);        // "%20f"
bool Script_Read_Double(const char* token, double* value);      // "%20lf"
bool Script_Scan(const char* token, const char* format, void* value);
// True when `value` may be stored in the setting `key` (analysis/setting_ranges.h) on the
// file's engine; otherwise reports at LOG_WARNING that setting `keyword` to `text` is refused,
// and why, and the caller keeps the old value.
bool Script_Accept_Setting(ScriptState& state, const char* keyword, const char* text, const char* key, double value);
// Case-insensitive whole-token equality.
bool Script_Word_Is(const char* token, const char* word);

// A coded setting's name and its code.
struct ScriptCode {
  const char* name;
  uint32_t code;
};
// A number (stored unchanged) or one of `names`; false when neither.
bool Script_Read_Code(const char* token, const ScriptCode* names, std::size_t count, uint32_t* code);
// "1", "true", "yes" / "0", "false", "no"; false for any other word.
bool Script_Read_Yes_No(const char* token, uint8_t* value);

// A channel named by its name (among all channels) or by "#" and an index below the
// channel count. Reports an index beyond the channels; false when nothing is named.
bool Script_Find_Channel(ScriptState& state, const char* token, uint32_t* index);
// Sizes and codes that index tables: refused with a report when out of range.
bool Script_Valid_Channel_Type(ScriptState& state, uint32_t type);
bool Script_Valid_Calc_Interval(ScriptState& state, uint32_t calc_interval);

// Copies one measurement table: the block count and all fifteen values.
void Copy_Measurement_Table(const MeasurementTable* source, MeasurementTable* destination);
// Replaces the measurement tables by `count` empty ones (one per channel); false, with the
// old tables kept, when they cannot be allocated.
bool Script_Reset_Measurement_Tables(ScriptState& state, uint32_t count);

// Command handlers by group.
void Script_Engine(ScriptState& state);
void Script_Set(ScriptState& state);
// True when token 1 is a data-file header keyword of "set" (handled, reported).
bool Script_Set_Header(ScriptState& state);
void Script_Set_Analysis(ScriptState& state);
// Rebuilds what depends on the engine geometry once a run of "engine" lines has ended.
void Script_Apply_Geometry(ScriptState& state);

// Releases and forgets the analysis collection: its configurations name channels by index,
// so any change to the channel table makes them stale.
void Script_Forget_Analysis(ScriptState& state);

// Input: file type and layout, opening, channel selection and loading.
void Script_Input_File_Type(ScriptState& state);
void Script_Input_File(ScriptState& state);
void Script_Error_Check(ScriptState& state);
void Script_Input_Abscissa_Type(ScriptState& state);
void Script_Number_Of_Channels(ScriptState& state);
void Script_Number_Of_Cycles(ScriptState& state);
void Script_Resolution(ScriptState& state);
void Script_Header_Lines(ScriptState& state);
void Script_Channel_Names_Line(ScriptState& state);
void Script_Channel_Units_Line(ScriptState& state);
void Script_Recording_Length(ScriptState& state);
void Script_Skip_Columns(ScriptState& state);
void Script_Reset_Columns(ScriptState& state);
void Script_Input_Data(ScriptState& state);
void Script_Load_Channels(ScriptState& state);
void Script_Load_File(ScriptState& state);

// The "channel" command: the channel table, per-channel settings and processing.
void Script_Channel(ScriptState& state);

// Output and analysis runs.
void Script_Output_File_Type(ScriptState& state);
void Script_Output_File(ScriptState& state);
void Script_Output_Data(ScriptState& state);
void Script_Output_Variable(ScriptState& state);
void Script_Output(ScriptState& state);
void Script_Analyse(ScriptState& state);
void Script_Run_Offset_Correction(ScriptState& state);
void Script_Configure_Analysis(ScriptState& state);
void Script_Run_Analysis(ScriptState& state);
void Script_Threads(ScriptState& state);
void Script_Plugin(ScriptState& state);
