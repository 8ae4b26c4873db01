// The script's "channel" command: renaming, listing, creating and copying channels, and
// the per-channel subcommands run on one channel or on all of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_copy.h"
#include "analysis/channel_generators.h"
#include "analysis/engine_speed.h"
#include "analysis/filters.h"
#include "formats/ifile_reader.h"
#include "analysis/lookups.h"
#include "script/script_state.h"
#include "analysis/utils.h"

namespace {

// One run of a subcommand on one channel.
struct ChannelCommand {
  // Held by reference: a subcommand receives the command as const, yet changes the file, the
  // measurement tables and the analysis through it.
  ScriptState& state;
  // Zero-based index into file->channels. run_on_selection checks it against the channel count
  // before the command is built, so channel() makes no check of its own.
  uint32_t n;       // the channel
  // Read by sub_abscissa, which skips an unsuitable channel silently when all channels were
  // selected and reports it when the user named one.
  bool all;         // selected with "all"
  const char* sub;  // token 2
  const char* a3;   // token 3
  const char* a4;   // token 4

  FileData* file() const { return state.file; }
  // Looks the channel up on every call instead of keeping a reference, so a call made after
  // add_channel or Remove_Channel goes through the array the file holds at that moment.
  ChannelData& channel() const { return state.file->channels[n]; }
};

// A subcommand: false when it does not take this line, so that the next one is tested.
using Subcommand = bool (*)(const ChannelCommand& c);

// Resolves a token to a channel index through the file's name lookup; only a result of exactly 1
// counts as found. The scan width of 255 leaves room for the terminator in the 256-byte buffer.
bool channel_named(ScriptState& state, const char* token, uint32_t* index) {
  char name[256] = "";
  return Script_Scan(token, "%255s", name) && Find_Channel_By_Name(state.file, name, 0, index) == 1;
}

// --- Measurement tables -------------------------------------------------------------------------

// Grows the tables by one empty entry for a channel appended to the file.
void append_measurement_table(ScriptState& state) {
  // Must run after the channel has been added, because the new size is read from the file and
  // already includes it.
  const uint32_t count = state.file->number_of_channels;
  // At least one element is requested, so a null result can only mean that memory ran out. The
  // zeroed memory gives each entry a block count of 0, which is what an empty table is.
  auto* tables = static_cast<MeasurementTable*>(calloc(count == 0 ? 1 : count, sizeof(MeasurementTable)));
  if (tables == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    // The old tables stay in place here, so table_of returns null for a channel beyond them and
    // its callers treat that as having no blocks.
    return;
  }
  // Stops one short of the new count to leave the last entry empty. With two tables and a third
  // channel just added, entries 0 and 1 are copied and entry 2 stays zeroed.
  for (uint32_t i = 0; i < state.number_of_tables && i + 1 < count; ++i)
    Copy_Measurement_Table(&state.measurement_tables[i], &tables[i]);
  // The old array goes only after its entries have been copied. Pointers obtained earlier from
  // table_of are invalid from here on.
  free(state.measurement_tables);
  state.measurement_tables = tables;
  state.number_of_tables = count;
}

// Keeps table i belonging to channel i after a channel has been removed. With four tables and n =
// 1, entry 2 moves to 1 and entry 3 to 2, and the count drops to 3; the allocation keeps its size.
void remove_measurement_table(ScriptState& state, uint32_t n) {
  if (n >= state.number_of_tables) return;
  for (uint32_t i = n; i + 1 < state.number_of_tables; ++i)
    Copy_Measurement_Table(&state.measurement_tables[i + 1], &state.measurement_tables[i]);
  if (--state.number_of_tables == 0) Free_Buffer(&state.measurement_tables);
}

// Returns null when the channel has no entry. The pointer goes into the shared array, so it must
// not be kept across append_measurement_table, which replaces that array.
MeasurementTable* table_of(ScriptState& state, uint32_t n) {
  return n < state.number_of_tables && state.measurement_tables != nullptr ? &state.measurement_tables[n] : nullptr;
}

// Adds a channel after forgetting the analysis, whose configurations name channels by index.
bool add_channel(ScriptState& state, const char* name) {
  // The analysis is dropped before the attempt, so it is gone even when the channel cannot be
  // added. Callers therefore check their arguments first.
  Script_Forget_Analysis(state);
  if (!Add_Channel(state.file, nullptr, name, false)) return false;
  // Keeps the tables parallel to the channels. A failure here is reported but does not undo the
  // new channel, and add_channel still returns true.
  append_measurement_table(state);
  return true;
}

// --- Plain settings ---------------------------------------------------------------------------

bool sub_texts(const ChannelCommand& c) {
  ChannelData& ch = c.channel();
  if (Script_Word_Is(c.sub, "name")) {
    Copy_Bounded_Text(ch.name, sizeof(ch.name), c.a3);
    // The two derived names are emptied along with the change, so neither outlives the name it was
    // set beside.
    ch.short_name[0] = '\0';
    ch.matlab_name[0] = '\0';
  } else if (Script_Word_Is(c.sub, "description")) {
    Copy_Bounded_Text(ch.description, sizeof(ch.description), c.a3);
  } else if (Script_Word_Is(c.sub, "units")) {
    Copy_Bounded_Text(ch.units, sizeof(ch.units), c.a3);
  } else {
    // The word is none of the three text settings, so run_subcommand goes on to the next function.
    return false;
  }
  return true;
}

// A numeric setting, with the retirement note of an old keyword when it has one.
struct DoubleSetting {
  const char* word;
  // A pointer to member lets one loop serve every entry; an old keyword and its replacement differ
  // only in the word and the note, and share the field and the range key.
  double ChannelData::*field;
  const char* key;  // its range (analysis/setting_ranges.h)
  const char* retired;
};
constexpr DoubleSetting kDoubleSettings[] = {
    {"offset", &ChannelData::offset, "channel.offset", nullptr},
    {"calibration_adder", &ChannelData::offset, "channel.offset",
     "'calibration_adder' parameter is depreciated.  Use 'offset' instead.\n"},
    {"slope", &ChannelData::slope, "channel.slope", nullptr},
    {"calibration_multiplier", &ChannelData::slope, "channel.slope",
     "'calibration_multiplier' parameter is depreciated.  Use 'slope' instead.\n"},
};

struct FloatSetting {
  const char* word;
  // A function instead of a pointer to member, because the filter frequencies lie inside the
  // nested filter structure, which a pointer to a ChannelData member cannot reach.
  float* (*field)(ChannelData& ch);
  const char* key;
  const char* retired;
};
constexpr FloatSetting kFloatSettings[] = {
    {"tdc_offset", [](ChannelData& ch) { return &ch.tdc_offset; }, "channel.tdc_offset",
     "'tdc_offset' parameter is depreciated.  Use 'tdc-offset' instead.\n"},
    {"tdc-offset", [](ChannelData& ch) { return &ch.tdc_offset; }, "channel.tdc_offset", nullptr},
    {"filter_upper_frequency", [](ChannelData& ch) { return &ch.filter.upper_frequency; },
     "channel.filter.upper_frequency",
     "'filtering_type' parameter is depreciated.  Use 'filter upper-frequency' instead.\n"},
    {"filter_lower_frequency", [](ChannelData& ch) { return &ch.filter.lower_frequency; },
     "channel.filter.lower_frequency",
     "'filtering_type' parameter is depreciated.  Use 'filter lower-frequency' instead.\n"},
};

bool sub_numbers(const ChannelCommand& c) {
  ChannelData& ch = c.channel();
  for (const DoubleSetting& s : kDoubleSettings) {
    double number = 0.0;
    // Any result but 1 moves on to the next entry. If no entry takes the line, the function ends
    // by returning false and run_subcommand prints its general failure message.
    if (Parse_Keyword_Double(c.sub, c.a3, s.word, &number) != 1) continue;
    if (s.retired != nullptr) Script_Report(c.state, LOG_WARNING, "%s", s.retired);
    // The member access binds tighter than the pointer-to-member operator, so s.field is read
    // first and then applied to ch.
    if (Script_Accept_Setting(c.state, s.word, c.a3, s.key, number)) ch.*s.field = number;
    // The line counts as handled even when the value was refused; returning false would add the
    // general failure message to the one about the setting.
    return true;
  }
  for (const FloatSetting& s : kFloatSettings) {
    float number = 0.0f;
    if (Parse_Keyword_Float(c.sub, c.a3, s.word, &number) != 1) continue;
    if (s.retired != nullptr) Script_Report(c.state, LOG_WARNING, "%s", s.retired);
    if (Script_Accept_Setting(c.state, s.word, c.a3, s.key, number)) *s.field(ch) = number;
    return true;
  }
  uint32_t value = 0;
  // The value is read as part of the condition, so a token that is not an unsigned number leaves
  // the line unclaimed and it ends in the general failure message.
  if (Script_Word_Is(c.sub, "filtering_type") && Script_Read_Unsigned(c.a3, &value)) {
    ch.filter.type = static_cast<int32_t>(value);
    Script_Report(c.state, LOG_WARNING, "'filtering_type' parameter is depreciated.  Use 'filter type' instead.\n");
    return true;
  }
  if (Script_Word_Is(c.sub, "cylinder") && Script_Read_Unsigned(c.a3, &value)) {
    if (Script_Accept_Setting(c.state, "cylinder", c.a3, "channel.cylinder", value)) ch.cylinder = value;
    return true;
  }
  return false;
}

bool sub_type(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "type")) return false;
  uint32_t type = 0;
  // A number is tried before a name. Once the token reads as a number the name table is not
  // consulted, and a number refused as a type leaves the channel's type as it was.
  if (Script_Read_Unsigned(c.a3, &type)) {
    if (Script_Valid_Channel_Type(c.state, type)) c.channel().type = type;
    return true;
  }
  // Names are compared in ascending code order and the first match wins; codes without a
  // definition are skipped.
  for (uint32_t code = 0; code < kNumberOfChannelTypes; ++code) {
    const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(code);
    if (definition != nullptr && Case_Insensitive_Match(c.a3, definition->name, 64) == 1) {
      c.channel().type = code;
      return true;
    }
  }
  Script_Report(c.state, LOG_WARNING, "Unknown channel type '%s'\n", c.a3);
  // An unknown type has been reported already, so the line is taken to keep the dispatcher from
  // reporting it a second time.
  return true;
}

// --- Table edits ---------------------------------------------------------------------------------

bool sub_delete(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "delete")) return false;
  // Analysis configurations refer to channels by index, and a removal moves the indices above it,
  // so the analysis is dropped before the attempt.
  Script_Forget_Analysis(c.state);
  char name[sizeof(ChannelData::name)];
  // The name is copied first because the failure message needs it after Remove_Channel has worked
  // on the channel table.
  Copy_Bounded_Text(name, sizeof(name), c.channel().name);
  // The table entry goes only when the channel really went; shifting the tables after a failed
  // removal would give every later channel its neighbour's blocks.
  if (Remove_Channel(c.file(), nullptr, c.n))
    remove_measurement_table(c.state, c.n);
  else
    Script_Report(c.state, LOG_ERROR, "Failed to delete channel '%s'\n", name);
  return true;
}

// The conversion needs data laid out by crank angle or by cycle, and needs that data to be loaded.
// Either shortfall is reported here, so callers add no message of their own.
bool time_convertible(const ChannelCommand& c) {
  const ChannelData& ch = c.channel();
  if (ch.abscissa.type != ABSCISSA_CRANKANGLE && ch.abscissa.type != ABSCISSA_CYCLE) {
    Script_Report(c.state, LOG_NOTICE,
                  "Cannot convert channel %s to time base as it is not crank angle or cycle based\n", ch.name);
    return false;
  }
  if (!ch.loaded) {
    Script_Report(c.state, LOG_NOTICE,
                  "Channel %s must be loaded before it can be converted from crank angle to time\n", ch.name);
    return false;
  }
  return true;
}

// Takes the index and the reported name separately from the command, because create-time converts
// the new copy while its message names the source channel.
void convert_to_time(const ChannelCommand& c, uint32_t n, double resolution, const char* source_name) {
  if (!Convert_Channel_To_Time(c.file(), n, resolution))
    Script_Report(c.state, LOG_WARNING, "Failed to convert channel %s from crank angle to time based abscissa\n",
                  source_name);
}

// The checks both time conversions share, and the resolution in `token`.
bool time_conversion_start(const ChannelCommand& c, const char* token, const char* syntax, double* resolution) {
  // The channel is checked before the token, so a channel that cannot be converted gets that
  // message and not the syntax line.
  if (!time_convertible(c)) return false;
  // At most ten characters are read: 0.123456789 is taken as 0.12345678.
  if (Script_Scan(token, "%10lf", resolution)) return true;
  Script_Report(c.state, LOG_WARNING, "%s", syntax);
  return false;
}

bool sub_convert_to_time(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "convert-to-time")) return false;
  double resolution = 0.0;
  if (time_conversion_start(c, c.a3, "Syntax: channel <channel-name/#channel-number> convert-to-time <resolution>\n",
                            &resolution))
    convert_to_time(c, c.n, resolution, c.channel().name);
  // Handled whatever the outcome, since each failure on the way has printed its own message.
  return true;
}

bool sub_create_time(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "create-time")) return false;
  double resolution = 0.0;
  // The resolution is token 4 here, because token 3 holds the new channel's name. It is checked
  // before add_channel, so a bad line neither drops the analysis nor leaves an extra channel
  // behind.
  if (!time_conversion_start(c, c.a4,
                             "Syntax: channel <channel-name/#channel-number> create-time <new-channel> <resolution>\n",
                             &resolution))
    return true;
  if (!add_channel(c.state, c.a3)) {
    Script_Report(c.state, LOG_WARNING, "Channel %s not converted to new time based channel\n", c.channel().name);
    return true;
  }
  // New channels are appended, so the copy is the last one. Starting from five channels the file
  // now has six, the copy is index 5, and c.n still names the source.
  const uint32_t copy = c.file()->number_of_channels - 1;
  if (!Copy_Channel(c.file(), c.n, copy)) {
    Script_Report(c.state, LOG_WARNING, "Failed to copy original channel data\n");
    return true;
  }
  // Taken after add_channel, since the addition may have moved the channel array.
  ChannelData& target = c.file()->channels[copy];
  // Copying the channel brings the source's name along, so the requested name is written again and
  // the derived names are emptied, as in sub_texts.
  Copy_Bounded_Text(target.name, sizeof(target.name), c.a3);
  target.short_name[0] = '\0';
  target.matlab_name[0] = '\0';
  convert_to_time(c, copy, resolution, c.channel().name);
  return true;
}

// --- Analysis results ---------------------------------------------------------------------------

constexpr char kRule[] = "+-------------------------------------------+\n";

bool sub_analysis_info(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "analysis-info")) return false;
  ScriptState& state = c.state;
  // A missing analysis is reported, while a channel that merely has no configuration, is not
  // loaded or has no results is passed over silently below. That keeps a run over all channels
  // short.
  if (state.collection == nullptr) {
    Script_Report(state, LOG_WARNING,
                  "Call channel <channel-name/#channel-number> analysis-info once 'configure-analysis' or "
                  "'run-analysis' has been called\n");
    return true;
  }
  const AnalysisConfig* config = Find_AnalysisConfig(state.collection, c.n);
  if (config == nullptr || !c.channel().loaded || config->requested == nullptr || config->results == nullptr)
    return true;
  Script_Report(state, LOG_ERROR, "%s", kRule);
  Script_Report(state, LOG_ERROR, "| %20s Analysis             |\n", c.channel().name);
  Script_Report(state, LOG_ERROR, "%s", kRule);
  // The requested flags and the results are parallel arrays indexed by analysis type, so the
  // number printed is the type code itself and stays the same whichever other types were
  // requested.
  for (uint32_t type = 0; type < config->number_of_types; ++type) {
    if (config->requested[type] == 0) continue;
    const ChannelData& r = config->results[type];
    Script_Report(state, LOG_ERROR, "%u: %s %s (%s) [%s] %u %s \"%s\"\n", type, r.name, Get_Analysis_Type_Name(type),
                  r.matlab_name, r.units, r.samples_per_cycle, Get_Abscissa_Type_Name(r.abscissa.type), r.description);
  }
  Script_Report(state, LOG_ERROR, "%s", kRule);
  return true;
}

bool sub_analysis(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "analysis")) return false;
  ScriptState& state = c.state;
  // Rename is the one action here; a line with another word in token 4 is taken without a message.
  if (!Script_Word_Is(state.Token(4), "rename")) return true;
  if (state.collection == nullptr) {
    Script_Report(state, LOG_WARNING, "You must call 'run-analysis' before renaming analysis channels\n");
    return true;
  }
  // The six tokens are the command, the channel, "analysis", the type, "rename" and the new name,
  // which puts the name at token 5.
  if (state.token_count != 6) {
    Script_Report(state, LOG_WARNING,
                  "Syntax: channel <channel-name/#channel-number> analysis <analysis-type> rename "
                  "<new-channel-name>\n");
    return true;
  }
  // A result at or above the number of types means that the name is unknown.
  const uint32_t type = Find_Analysis_Type(c.a3);
  if (type >= Number_Of_Analysis_Types()) {
    Script_Report(state, LOG_WARNING, "Unknown analysis type \"%s\"\n", c.a3);
    return true;
  }
  AnalysisCollection* collection = state.collection;
  // The loop does not stop at the first match, so if several configurations refer to this channel,
  // the result is renamed in each of them.
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    AnalysisConfig& config = collection->configs[i];
    // The type is checked against this configuration's own count as well, since that is the bound
    // for its results array.
    if (config.channel != c.n || config.results == nullptr || type >= config.number_of_types) continue;
    Copy_Bounded_Text(config.results[type].name, sizeof(config.results[type].name), state.Token(5));
  }
  return true;
}

// --- Processing settings ----------------------------------------------------------------------

// The keyword of a processing subcommand is token 3 and its value token 4. A value that
// reads but lies outside the range of `key` (analysis/setting_ranges.h) is reported and
// leaves the setting as it was; the keyword is taken either way.
bool keyword_float(const ChannelCommand& c, const char* keyword, const char* key, float* value) {
  // Parsed into a local first, so that a refused value never reaches the setting.
  float number = 0.0f;
  // False lets the caller try its next keyword. A known keyword whose value does not parse
  // therefore ends in the caller's message for an unhandled line.
  if (Parse_Keyword_Float(c.a3, c.a4, keyword, &number) != 1) return false;
  if (Script_Accept_Setting(c.state, keyword, c.a4, key, number)) *value = number;
  return true;
}
bool keyword_unsigned(const ChannelCommand& c, const char* keyword, const char* key, uint32_t* value) {
  uint32_t number = 0;
  if (!Script_Word_Is(c.a3, keyword) || !Script_Read_Unsigned(c.a4, &number)) return false;
  // A null key skips the range check; keyword_calc_interval uses this because it applies a rule of
  // its own afterwards.
  if (key == nullptr || Script_Accept_Setting(c.state, keyword, c.a4, key, number)) *value = number;
  return true;
}

// A coded keyword: a number or a name; an unknown value is reported with `unknown`.
template <typename T>
bool keyword_code(const ChannelCommand& c, const char* keyword, const ScriptCode* names, std::size_t count,
                  const char* unknown, T* value) {
  // False only when the keyword differs. An unknown value is still a handled line, so the caller
  // does not report the keyword as unknown too.
  if (!Script_Word_Is(c.a3, keyword)) return false;
  uint32_t code = 0;
  if (Script_Read_Code(c.a4, names, count, &code))
    *value = static_cast<T>(code);
  else
    Script_Report(c.state, LOG_WARNING, unknown, c.a4);
  return true;
}

// A yes/no keyword; an unknown word is reported as the keyword with the word.
bool keyword_yes_no(const ChannelCommand& c, const char* keyword, uint8_t* value) {
  if (!Script_Word_Is(c.a3, keyword)) return false;
  // The reader stores into the setting directly, without a local in between.
  if (!Script_Read_Yes_No(c.a4, value)) Script_Report(c.state, LOG_WARNING, "Unknown \"%s %s\"", keyword, c.a4);
  return true;
}

constexpr ScriptCode kDigitizeTypes[] = {{"NONE", 0}, {"AUTO", 1}, {"THRESHOLD", 2}};

bool sub_digitize(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "digitize")) return false;
  DigitalConfig& d = c.channel().digital;
  // The chain stops at the first function that takes the keyword, so the later ones do not run and
  // at most one setting changes per line.
  const bool handled =
      keyword_code(c, "type", kDigitizeTypes, std::size(kDigitizeTypes), "Unknown digitize type '%s'\n", &d.type) ||
      keyword_float(c, "set-high", "channel.digital.set_high", &d.set_high) ||
      keyword_float(c, "clear-low", "channel.digital.clear_low", &d.clear_low) ||
      keyword_float(c, "filter", "channel.digital.filter", &d.filter) || keyword_yes_no(c, "invert", &d.invert);
  // Reached for an unknown keyword and also for a known numeric one whose value did not parse.
  if (!handled) Script_Report(c.state, LOG_WARNING, "Unknown digitize configuration keyword '%s'\n", c.a3);
  return true;
}

// The codes jump from 0 to 5; 1 to 4 have no entry here, so no name selects them.
constexpr ScriptCode kFilterTypes[] = {{"NONE", 0},
                                       {"FIR_LOW_PASS", 5},
                                       {"FIR_HIGH_PASS", 6},
                                       {"FIR_BAND_PASS", 7},
                                       {"FIR_BAND_BARRIER", 8},
                                       {"FIR_SPECIFIED", 9},
                                       {"FIR_SPECIFIED_RATE", 10},
                                       {"MEDIAN", 11}};

bool keyword_retired_float(const ChannelCommand& c, const char* keyword, const char* key, float* value,
                           const char* note) {
  if (!keyword_float(c, keyword, key, value)) return false;
  // The note also follows a value that was out of range, because keyword_float returns true for
  // that case as well.
  Script_Report(c.state, LOG_WARNING, "%s", note);
  return true;
}

// "now" filters once; "force" filters again.
bool keyword_filter_now(const ChannelCommand& c) {
  // "force" lifts only the check for earlier filtering; an unloaded channel is refused either way.
  const bool force = Script_Word_Is(c.a3, "force");
  if (!force && !Script_Word_Is(c.a3, "now")) return false;
  ChannelData& ch = c.channel();
  // Filtering happens while the line runs, so lines that set the filter type and frequencies have
  // to come before it.
  if (!ch.loaded)
    Script_Report(c.state, LOG_WARNING, "Cannot filter channel unless it has been loaded\n");
  else if (!force && ch.filter.filtered)
    Script_Report(c.state, LOG_WARNING, "Cannot filter channel that has already been filtered\n");
  else
    Filter_Channel(c.file(), c.n, c.state.settings.settings.engine_speed);
  return true;
}

bool sub_filter(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "filter")) return false;
  FilterConfig& f = c.channel().filter;
  const bool handled =
      keyword_code(c, "type", kFilterTypes, std::size(kFilterTypes), "Unknown filter type '%s'\n", &f.type) ||
      keyword_float(c, "upper-frequency", "channel.filter.upper_frequency", &f.upper_frequency) ||
      keyword_float(c, "lower-frequency", "channel.filter.lower_frequency", &f.lower_frequency) ||
      keyword_retired_float(c, "upper_frequency", "channel.filter.upper_frequency", &f.upper_frequency,
                            "'upper_frequency' parameter is depreciated.  Use 'upper-frequency' instead.\n") ||
      keyword_retired_float(c, "lower_frequency", "channel.filter.lower_frequency", &f.lower_frequency,
                            "'lower_frequency' parameter is depreciated.  Use 'lower-frequency' instead.\n") ||
      keyword_filter_now(c);
  if (!handled) Script_Report(c.state, LOG_WARNING, "Unknown filter configuration keyword '%s'\n", c.a3);
  return true;
}

// The offset window and exponent of a loaded I-File live in its timing group too, so that a
// file written later carries what the script set.
// The block is packed: its doubles are copied in, never stored through a misaligned pointer.
void update_timing_group(const ChannelCommand& c, std::size_t field_offset, float value) {
  const FileData* file = c.file();
  // Other file types have no timing group to keep in step; for them the channel's own setting is
  // all there is.
  if (file->file_type != FILE_TYPE_IFILE) return;
  // The lookup takes a const file and hands back a const view, so constness is removed to write
  // into the groups.
  auto* groups = const_cast<std::vector<kordal::ifile::IFileGroup>*>(kordal::ifile::IFile_Groups(file));
  // Without groups, or with a group index past the end, nothing is copied and the channel's
  // setting stands alone.
  if (groups == nullptr || file->timing_group >= groups->size()) return;
  // The group field is a double and the setting a float, so the value is widened first. Copying
  // the float's own bytes would fill only part of the field.
  const double stored = value;
  // The offset comes from offsetof and counts bytes from the start of dgb, hence the arithmetic on
  // a char pointer.
  std::memcpy(reinterpret_cast<char*>(&(*groups)[file->timing_group].dgb) + field_offset, &stored, sizeof stored);
}

bool keyword_offset_window(const ChannelCommand& c) {
  using kordal::ifile::IFileDGB;
  OffsetConfig& o = c.channel().offset_config;
  // Pairs each keyword with two destinations: the channel's float and the matching double in the
  // timing group.
  struct Window {
    const char* keyword;
    const char* key;
    float* value;
    std::size_t group_field;
  };
  // Built on each call because the value pointers lead into the offset settings of this particular
  // channel.
  const Window windows[] = {
      {"start_window", "channel.offset_config.start_window", &o.start_window, offsetof(IFileDGB, angle_1)},
      {"finish_window", "channel.offset_config.finish_window", &o.finish_window, offsetof(IFileDGB, angle_2)},
      {"polytropic_index", "channel.offset_config.polytropic_value", &o.polytropic_value,
       offsetof(IFileDGB, polytropic_exponent)}};
  for (const Window& w : windows) {
    if (!keyword_float(c, w.keyword, w.key, w.value)) continue;
    // Passes on what the setting now holds, not the token. After a refused value the group thus
    // receives the unchanged old setting, and the two still agree.
    update_timing_group(c, w.group_field, *w.value);
    return true;
  }
  return false;
}

// Sets the same field as the "window_size" keyword, but from the full width. An interval of 5
// gives (5 - 1) / 2 = 2, that is two samples on either side of the centre one, so "calc_interval
// 5" equals "window_size 2".
bool keyword_calc_interval(const ChannelCommand& c) {
  uint32_t interval = 0;
  // No range key is given, because the interval has to satisfy a rule of its own and is converted
  // before it is stored.
  if (!keyword_unsigned(c, "calc_interval", nullptr, &interval)) return false;
  // The window spans `interval` samples centred on each one: an odd count of at least 3.
  if (Script_Valid_Calc_Interval(c.state, interval)) c.channel().offset_config.window_size = (interval - 1) / 2;
  return true;
}

bool keyword_truncate(const ChannelCommand& c) {
  if (!Script_Word_Is(c.a3, "truncate")) return false;
  static constexpr ScriptCode kTruncate[] = {{"1", 1}, {"on", 1}, {"yes", 1}, {"0", 0}, {"off", 0}, {"no", 0}};
  uint32_t value = 0;
  bool known = false;
  for (const ScriptCode& entry : kTruncate) {
    // After the first match the remaining entries are skipped, so the first matching word decides.
    if (!known && Script_Word_Is(c.a4, entry.name)) {
      value = entry.code;
      known = true;
    }
  }
  // An unknown word is reported and leaves the setting as it was.
  if (known)
    c.channel().offset_config.truncate = static_cast<uint8_t>(value);
  else
    Script_Report(c.state, LOG_WARNING, "Unknown \"truncate %s\"", c.a4);
  return true;
}

// Several names share a code: NOTHING and NONE are both 0, and POLYTROPIC is the two-point form,
// 2.
constexpr ScriptCode kOffsetTypes[] = {{"NOTHING", 0},        {"NONE", 0},   {"FIXED", 1}, {"POLYTROPIC", 2},
                                       {"POLYTROPIC_2PT", 2}, {"WINDOW", 3}, {"MEAN", 4},  {"WINDOW_ABS", 5},
                                       {"POLYTROPIC_3PT", 6}, {"RESULT", 7}};

bool keyword_offset_type(const ChannelCommand& c) {
  if (!Script_Word_Is(c.a3, "type")) return false;
  // Retired words are caught before the table lookup, so the user gets advice instead of an
  // unknown-type message. The offset type does not change.
  if (Script_Word_Is(c.a4, "OTHER_CHANNEL") || Script_Word_Is(c.a4, "OTHER")) {
    Script_Report(c.state, LOG_WARNING, "'%s' offset type is depreciated.  Use 'WINDOW' instead.\n", c.a4);
    return true;
  }
  if (Script_Word_Is(c.a4, "IFILE")) {
    Script_Report(c.state, LOG_WARNING,
                  "'ifile' offset type is depreciated.  Kordal will automatically use the offset correction "
                  "specified by the IFile.\n");
    return true;
  }
  // The result can be ignored because the keyword was matched at the top. An unknown name is
  // reported inside the call.
  keyword_code(c, "type", kOffsetTypes, std::size(kOffsetTypes), "Unknown offset type '%s'\n",
               &c.channel().offset_config.type);
  // The plain word has already been stored as the two-point type; this only points to the more
  // explicit names.
  if (Script_Word_Is(c.a4, "POLYTROPIC"))
    Script_Report(c.state, LOG_NOTICE,
                  "Note that you can also specify 'POLYTROPIC_2PT' or 'POLYTROPIC_3PT' offset types.\n");
  return true;
}

// "channel": the reference must name a channel of the file when the line runs.
bool keyword_reference(const ChannelCommand& c, char* reference) {
  uint32_t index = 0;
  // Unlike the other keyword functions, this one returns false for a name that is not found, which
  // leaves the report to the caller.
  if (!Script_Word_Is(c.a3, "channel") || !channel_named(c.state, c.a4, &index)) return false;
  // Stores the name as the file holds it, not the token. Because the reference is text and not an
  // index, deleting a lower channel does not turn it to another one. The destination must hold
  // kChannelNameSize bytes.
  Copy_Bounded_Text(reference, kChannelNameSize, c.file()->channels[index].name);
  return true;
}

bool sub_channel_offset(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "channel-offset")) return false;
  OffsetConfig& o = c.channel().offset_config;
  // A reference to a channel that does not exist falls through the whole chain and so shares the
  // failure message with unknown keywords.
  const bool handled = keyword_float(c, "fixed_value", "channel.offset_config.fixed_value", &o.fixed_value) ||
                       keyword_offset_window(c) || keyword_calc_interval(c) ||
                       keyword_unsigned(c, "window_size", "channel.offset_config.window_size", &o.window_size) ||
                       keyword_truncate(c) || keyword_offset_type(c) || keyword_reference(c, o.channel);
  if (!handled) Script_Report(c.state, LOG_WARNING, "Setting channel offset parameter %s to %s failed\n", c.a3, c.a4);
  return true;
}

// SPECIFY and FIXED are two names for code 1.
constexpr ScriptCode kSocTypes[] = {{"SPECIFY", 1},
                                    {"FIXED", 1},
                                    {"CA_CHANNEL_RISE_RATE", 2},
                                    {"CA_CHANNEL_FALL_RATE", 3},
                                    {"CA_CHANNEL_AVERAGE", 4},
                                    {"CYCLE_CHANNEL", 5},
                                    {"POSITIVE_HR", 6},
                                    {"DIGITAL_RISING_EDGE", 7},
                                    {"DIGITAL_FALLING_EDGE", 8}};

bool keyword_soc_type(const ChannelCommand& c) {
  if (!Script_Word_Is(c.a3, "type")) return false;
  SOCConfig& s = c.channel().soc_config;
  // No code means "none" here, so these words select the fixed type with a value of 0 and
  // overwrite any value set earlier.
  if (Script_Word_Is(c.a4, "NOTHING") || Script_Word_Is(c.a4, "NONE")) {
    s.type = SOC_FIXED;
    s.fixed_value = 0.0f;
    return true;
  }
  return keyword_code(c, "type", kSocTypes, std::size(kSocTypes), "Unknown start of combustion type '%s'\n", &s.type);
}

bool keyword_soc_analysis_type(const ChannelCommand& c) {
  if (!Script_Word_Is(c.a3, "analysis_type")) return false;
  // The keyword is taken and its value ignored, so a script that still contains it runs on with a
  // warning.
  Script_Report(c.state, LOG_WARNING,
                "'analysis_type' parameter is depreciated.  The parameter is no longer required.\n");
  return true;
}

bool sub_soc(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "soc")) return false;
  SOCConfig& s = c.channel().soc_config;
  const char* failed = "Setting channel start of combustion parameter %s to %s failed\n";
  // Handled ahead of the chain because a reference that cannot be resolved is a warning, whereas
  // the other failures below are notices.
  if (Script_Word_Is(c.a3, "channel")) {
    if (!keyword_reference(c, s.channel)) Script_Report(c.state, LOG_WARNING, failed, c.a3, c.a4);
    return true;
  }
  const bool handled = keyword_float(c, "start_window", "channel.soc_config.start_window", &s.start_window) ||
                       keyword_float(c, "finish_window", "channel.soc_config.finish_window", &s.finish_window) ||
                       keyword_float(c, "value", "channel.soc_config.fixed_value", &s.fixed_value) ||
                       keyword_yes_no(c, "aligned", &s.aligned) || keyword_yes_no(c, "invert", &s.invert) ||
                       keyword_soc_type(c) || keyword_soc_analysis_type(c);
  if (!handled) Script_Report(c.state, LOG_NOTICE, failed, c.a3, c.a4);
  return true;
}

constexpr ScriptCode kCamEdges[] = {{"FALLING", 1}, {"RISING", 2}, {"BOTH", 3}};
constexpr ScriptCode kCamTypes[] = {{"NONE", 0},         {"INLET_CID", 1},        {"EXHAUST_CID", 2},
                                    {"4_PLUS_2", 3},     {"BOSCH_QUICK_SYNC", 4}, {"4_MINUS_1", 5},
                                    {"STRATA_INLET", 6}, {"STRATA_EXHAUST", 7}};

// The camshaft pattern is chosen by name only.
bool keyword_cam_type(const ChannelCommand& c) {
  if (!Script_Word_Is(c.a3, "type")) return false;
  // Whole words are compared and no number is tried, so "4_PLUS_2" selects 3, while a bare "3"
  // matches nothing and is reported as unknown.
  for (const ScriptCode& entry : kCamTypes) {
    if (!Script_Word_Is(c.a4, entry.name)) continue;
    c.channel().camshaft.type = entry.code;
    return true;
  }
  Script_Report(c.state, LOG_WARNING, "Unknown camshaft type '%s'\n", c.a4);
  return true;
}

bool sub_camshaft(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "camshaft")) return false;
  CamConfig& cam = c.channel().camshaft;
  const bool handled =
      keyword_code(c, "edge", kCamEdges, std::size(kCamEdges), "Unknown camshaft edge '%s'\n", &cam.edge) ||
      keyword_float(c, "reference_angle", "channel.camshaft.reference_angle", &cam.reference_angle) ||
      keyword_float(c, "offset", "channel.camshaft.offset", &cam.offset) || keyword_yes_no(c, "invert", &cam.invert) ||
      keyword_cam_type(c);
  if (!handled) Script_Report(c.state, LOG_NOTICE, "Setting channel camshaft parameter %s to %s failed\n", c.a3, c.a4);
  return true;
}

// --- Dispatch ------------------------------------------------------------------------------------

// --- Abscissa, generation and sampling ----------------------------------------------------------

// Replaces the channel's abscissa by one built from its measurement table and sizes the
// channel by it; false, reported where the building fails.
bool build_channel_abscissa(ScriptState& state, uint32_t n) {
  FileData* file = state.file;
  const MeasurementTable* table = table_of(state, n);
  // These cases return without a message; callers that need one print it themselves.
  if (file == nullptr || table == nullptr || n >= file->number_of_channels || table->count == 0) return false;
  // Built in a local, so the channel keeps its present abscissa if building fails.
  Abscissa built;
  Initialise_Abscissa(&built);
  if (!Abscissa_From_Measurement_Table(file, table, &built)) {
    Script_Report(state, LOG_WARNING, "Failed to build suitable abscissa\n");
    return false;
  }
  ChannelData& ch = file->channels[n];
  // The old abscissa is released before it is overwritten. The assignment then hands the new one
  // to the channel, which is why the local is not freed afterwards.
  Free_Abscissa(&ch.abscissa);
  ch.abscissa = built;
  ch.samples_per_cycle = Get_Abscissa_Sample_Count(&ch.abscissa);
  // The lookups are calculated from the abscissa just installed, so this step comes last. If it
  // fails, the channel keeps the new abscissa and sample count although the function returns
  // false.
  if (!Calculate_Abscissa_Lookups(file, n)) {
    Script_Report(state, LOG_WARNING, "Failed to calculate theta lookups\n");
    return false;
  }
  return true;
}

void abscissa_show(const ChannelCommand& c, const MeasurementTable* table) {
  Script_Report(c.state, LOG_ERROR, "Channel %s\n", c.channel().name);
  if (table == nullptr || table->count == 0) {
    Script_Report(c.state, LOG_ERROR, "No abscissa blocks configured\n");
    return;
  }
  // The second bound keeps the loop inside the table's block arrays whatever the count says.
  for (uint32_t b = 0; b < table->count && b < kMaxMeasurementBlocks; ++b)
    Script_Report(c.state, LOG_ERROR, "Block %u: %0.3f to %0.3f degrees at %0.3f resolution\n", b,
                  static_cast<double>(table->start_angle[b]), static_cast<double>(table->finish_angle[b]),
                  static_cast<double>(table->resolution_angle[b]));
}

void abscissa_resample(const ChannelCommand& c, const MeasurementTable* table) {
  if (table == nullptr || table->count == 0) {
    Script_Report(c.state, LOG_WARNING, "No abscissa blocks exist for channel %u\n", c.n);
    return;
  }
  // A temporary that stays owned by this function and is released after the resampling, unlike the
  // one in build_channel_abscissa, which passes to the channel.
  Abscissa target;
  Initialise_Abscissa(&target);
  if (!Abscissa_From_Measurement_Table(c.file(), table, &target)) {
    Script_Report(c.state, LOG_WARNING, "Failed to build abscissa!  Out of memory?\n");
    return;
  }
  Script_Report(c.state, LOG_NOTICE, "Resampling channel %s...", c.channel().name);
  // Interpolation is on unless token 4 is "no-interpolate".
  if (!Resample_Channel(c.file(), c.n, &target, Script_Word_Is(c.a4, "no-interpolate") ? 0 : 1))
    Script_Report(c.state, LOG_WARNING, "Failed to resample channel %s\n", c.channel().name);
  Script_Report(c.state, LOG_NOTICE, "done\n");
  Free_Abscissa(&target);
}

// Reads one angle of "abscissa add"; false with a report when it does not read or lies
// outside -limit..limit.
bool read_block_angle(const ChannelCommand& c, int token, float limit, const char* invalid, const char* range,
                      float* angle) {
  // The two message texts are used as formats: the first must take the token as a string, the
  // second the angle as a number.
  const char* text = c.state.Token(token);
  if (!Script_Scan(text, "%10f", angle)) {
    Script_Report(c.state, LOG_WARNING, invalid, text);
    return false;
  }
  // Written as a negated range so that a NaN, for which every comparison is false, is rejected
  // too.
  if (!(*angle >= -limit && *angle <= limit)) {
    Script_Report(c.state, LOG_WARNING, range, static_cast<double>(*angle));
    return false;
  }
  return true;
}

void abscissa_add(const ChannelCommand& c, MeasurementTable* table) {
  ScriptState& state = c.state;
  // The seven tokens are the command, the channel, "abscissa", "add", the start, the finish and
  // the resolution; the three numbers are tokens 4 to 6.
  if (state.token_count != 7) {
    Script_Report(state, LOG_ERROR,
                  "Configure a new abscissa using 'channel %s abscissa add <start_angle> <finish_angle> "
                  "<resolution>\n",
                  c.channel().name);
    return;
  }
  // Half an engine cycle on either side of zero. Four strokes give 360, so angles from -360 to 360
  // cover 720 degrees; two strokes give 180 and cover 360 degrees.
  const float limit = static_cast<float>(c.file()->engine.number_of_strokes) * 90.0f;
  float start = 0.0f;
  float finish = 0.0f;
  bool valid = read_block_angle(c, 4, limit, "Abscissa start angle of '%s' is not valid\n",
                                "Abscissa start angle of %0.2f is out-of-range\n", &start);
  // The finish angle is read even when the start angle failed, so one run of the line can report
  // both.
  const bool finish_read = read_block_angle(c, 5, limit, "Abscissa finish angle of '%s' is not valid\n",
                                            "Abscissa finish angle of %0.2f is out-of-range\n", &finish);
  // A block needs a positive length: a start of 10 and a finish of 10 differ by 0 and are refused.
  if (finish_read && finish - start < kFloatEpsilon) {
    Script_Report(state, LOG_WARNING, "Abscissa finish angle of %0.2f is less than or equal to start angle of %0.2f\n",
                  static_cast<double>(finish), static_cast<double>(start));
    valid = false;
  }
  valid = valid && finish_read;
  float resolution = 0.0f;
  if (!Script_Scan(state.Token(6), "%10f", &resolution)) {
    Script_Report(state, LOG_WARNING, "Abscissa resolution of '%s' is not valid\n", state.Token(6));
    return;
  }
  // The finest step is one sample of the file: at 10 samples per degree the resolution must be at
  // least 0.1. As with the angles, the negated form also refuses a NaN.
  if (!(resolution >= 1.0f / c.file()->samples_per_degree && resolution <= 360.0f)) {
    Script_Report(state, LOG_WARNING, "Abscissa resolution of %0.3f is out-of-range\n",
                  static_cast<double>(resolution));
    return;
  }
  // Tested after all three numbers have been looked at, so mistakes in the line are reported even
  // for a channel without a table.
  if (!valid || table == nullptr) return;
  // The script gives at most three blocks, although a table has room for more.
  if (table->count >= 3) {
    Script_Report(state, LOG_ERROR, "Too many measurement tables\n");
    return;
  }
  // The three arrays are parallel, and the count is also the index of the next free block. It is
  // raised last, once the block is complete.
  table->start_angle[table->count] = start;
  table->finish_angle[table->count] = finish;
  table->resolution_angle[table->count] = resolution;
  ++table->count;
}

bool sub_abscissa(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "abscissa")) return false;
  // Tested before the action word, so it applies to show and clear as much as to resample and add.
  if (c.channel().abscissa.type != ABSCISSA_CRANKANGLE) {
    if (!c.all) Script_Report(c.state, LOG_ERROR, "Channel to resample must have a crank angle abscissa\n");
    return true;
  }
  MeasurementTable* table = table_of(c.state, c.n);
  if (Script_Word_Is(c.a3, "show"))
    abscissa_show(c, table);
  else if (Script_Word_Is(c.a3, "clear")) {
    // Resetting the count is enough: readers stop at it, and the next add writes from block 0
    // again.
    if (table != nullptr) table->count = 0;
  } else if (Script_Word_Is(c.a3, "resample"))
    abscissa_resample(c, table);
  else if (Script_Word_Is(c.a3, "add"))
    abscissa_add(c, table);
  else
    Script_Report(c.state, LOG_WARNING, "Unknown channel abscissa argument '%s'\n", c.a3);
  return true;
}

enum class Generation { kSin, kBlock, kCps };

// Gives the channel a zeroed buffer on the abscissa of its table, and durations, when it
// has none; false when there is no buffer to generate into.
bool prepare_generation(const ChannelCommand& c, Generation kind) {
  ChannelData& ch = c.channel();
  FileData* file = c.file();
  // A channel that already has a buffer keeps it and its abscissa; the measurement table matters
  // only when the data has to be created.
  if (ch.data == nullptr) {
    if (!build_channel_abscissa(c.state, c.n)) {
      Script_Report(c.state, LOG_WARNING, "Failed to build channel data\n");
    } else {
      // The first factor is widened to size_t so that the product of samples and cycles is not
      // computed in 32 bits.
      ch.data = static_cast<float*>(calloc(std::size_t{ch.samples_per_cycle} * file->number_of_cycles, sizeof(float)));
      if (ch.data == nullptr) Script_Report(c.state, LOG_ERROR, "Failed to allocated memory\n");
    }
  }
  if (ch.cycle_duration == nullptr) {
    // One element is requested for a file without cycles, so that null can only mean a failed
    // allocation.
    ch.cycle_duration =
        static_cast<float*>(calloc(file->number_of_cycles == 0 ? 1 : file->number_of_cycles, sizeof(float)));
    if (ch.cycle_duration == nullptr) Script_Report(c.state, LOG_ERROR, "Failed to allocated memory\n");
    const AnalysisSettings& settings = c.state.settings.settings;
    // The zeroed durations are released when no speed can be found, so they cannot be mistaken for
    // real ones later.
    if (ch.cycle_duration != nullptr &&
        !Find_Speed_Channel(file, c.n, settings.engine_speed_type, "SPEED", settings.engine_speed))
      Free_Buffer(&ch.cycle_duration);
    // Catches both the failed allocation and the release just above.
    if (ch.cycle_duration == nullptr) {
      Script_Report(c.state, LOG_WARNING, "Failed to calculate channel duration\n");
      // The sine needs durations, since it is given as a frequency. Block and CPS generation go on
      // without them.
      if (kind == Generation::kSin) return false;
    }
  }
  return ch.data != nullptr;
}

bool sub_generate(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "generate")) return false;
  const uint32_t abscissa = c.channel().abscissa.type;
  if (abscissa != ABSCISSA_CRANKANGLE && abscissa != ABSCISSA_TIME) {
    Script_Report(c.state, LOG_WARNING, "Channel generation is only for crank angle or time based channels\n");
    return true;
  }
  const char* value_2 = c.state.Token(5);
  float first = 0.0f;
  float second = 0.0f;
  uint32_t pulses = 0;
  // Left unset here: each branch below either assigns it or returns before it is used.
  Generation kind;
  if (Script_Word_Is(c.a3, "sin")) {
    kind = Generation::kSin;
    if (!Script_Scan(c.a4, "%10f", &first)) {
      Script_Report(c.state, LOG_WARNING, "Syntax: channel <channel-name/#channel-number> generate sin <frequency>\n");
      return true;
    }
  } else if (Script_Word_Is(c.a3, "block")) {
    kind = Generation::kBlock;
    if (!Script_Scan(c.a4, "%10f", &first) || !Script_Scan(value_2, "%10f", &second)) {
      Script_Report(c.state, LOG_WARNING,
                    "Syntax: channel <channel-name/#channel-number> generate block <start-angle> <finish-angle>\n");
      return true;
    }
  } else if (Script_Word_Is(c.a3, "cps")) {
    kind = Generation::kCps;
    if (!Script_Read_Unsigned(c.a4, &pulses)) {
      Script_Report(c.state, LOG_WARNING,
                    "Syntax: channel <channel-name/#channel-number> generate cps <pulses-per-rev>\n");
      return true;
    }
  } else {
    Script_Report(c.state, LOG_WARNING, "Unknown channel generation type '%s'\n", c.a3);
    return true;
  }
  // Runs only after the arguments have been read, so a line with a syntax error leaves the channel
  // untouched.
  if (!prepare_generation(c, kind)) return true;
  bool generated = false;
  // Set together with the generator call, and used as a format that takes the channel's name.
  const char* failure = nullptr;
  switch (kind) {
    case Generation::kSin:
      generated = Generate_Sin_Channel(c.file(), c.n, first);
      failure = "Failed to generate a sin channel for %s\n";
      break;
    case Generation::kBlock:
      generated = Generate_Block_Channel(c.file(), c.n, first, second);
      failure = "Failed to generate a block channel for %s\n";
      break;
    case Generation::kCps:
      generated = Generate_CPS_Channel(c.file(), c.n, pulses, 0.5f);
      failure = "Failed to generate a CPS channel for %s\n";
      break;
  }
  if (generated) {
    // Marked as loaded, the generated channel passes the checks that filtering, sampling and time
    // conversion make.
    c.channel().selected = 1;
    c.channel().loaded = 1;
  } else {
    Script_Report(c.state, LOG_WARNING, failure, c.channel().name);
  }
  return true;
}

bool sub_sample(const ChannelCommand& c) {
  if (!Script_Word_Is(c.sub, "sample")) return false;
  // The source is looked up with channel_named alone, without the "#number" form that
  // selected_range also accepts.
  uint32_t source = 0;
  if (!channel_named(c.state, c.a3, &source)) {
    Script_Report(c.state, LOG_WARNING,
                  "Syntax: channel <channel-name/#channel-number> sample <channel-name-to-sample> [align-tdc]\n");
    return true;
  }
  // The table gives the angles at which the source is sampled, so at least one block must have
  // been added first.
  const MeasurementTable* table = table_of(c.state, c.n);
  if (table == nullptr || table->count == 0) {
    Script_Report(c.state, LOG_WARNING,
                  "Before sampling a channel configure a new abscissa using 'channel %s abscissa add <start_angle> "
                  "<finish_angle> <resolution>\n",
                  c.channel().name);
    return true;
  }
  // Replaces the abscissa of the receiving channel before the source is checked, so the new
  // abscissa stays even if the source turns out not to be loaded.
  if (!build_channel_abscissa(c.state, c.n)) return true;
  const ChannelData& from = c.file()->channels[source];
  if (!from.loaded) {
    Script_Report(c.state, LOG_WARNING, "Cannot sample from channel %s as it is not loaded\n", from.name);
    return true;
  }
  if (!Sample_Channel(c.file(), c.state.collection, c.n, source, Script_Word_Is(c.a4, "align-tdc")))
    Script_Report(c.state, LOG_WARNING, "Failed to sample channel %s\n", from.name);
  return true;
}

// Tried in this order until one returns true. A new subcommand has to be listed here to be
// reached, and must return false for lines that are not its own.
constexpr Subcommand kSubcommands[] = {
    sub_texts,          sub_numbers,  sub_analysis_info, sub_convert_to_time, sub_create_time, sub_delete,
    sub_type,           sub_generate, sub_sample,        sub_abscissa,        sub_digitize,    sub_filter,
    sub_channel_offset, sub_soc,      sub_camshaft,      sub_analysis,
};

void run_subcommand(ScriptState& state, uint32_t n, bool all) {
  // The initialisers follow the member order of ChannelCommand. Subcommands with more arguments
  // fetch the later tokens from the state themselves.
  const ChannelCommand c{state, n, all, state.Token(2), state.Token(3), state.Token(4)};
  for (Subcommand sub : kSubcommands) {
    if (sub(c)) return;
  }
  // Reached for an unknown word, and also for a known setting whose function declined the line
  // because its number did not parse.
  Script_Report(state, LOG_WARNING, "Setting channel %u parameter %s to %s failed\n", n, c.sub, c.a3);
}

// The channels a selector names, as a range fixed before the first subcommand runs.
bool selected_range(ScriptState& state, const char* selector, uint32_t* first, uint32_t* last) {
  // Because the count is taken once, channels added on the way are not visited: "all create-time"
  // on three channels runs on 0 to 2, and the additions from index 3 up are left alone.
  const uint32_t count = state.file->number_of_channels;
  if (Script_Word_Is(selector, "all")) {
    *first = 0;
    *last = count == 0 ? 0 : count - 1;
    return true;
  }
  unsigned number = 0;
  // A name is tried before the "#number" form. The comma expression stores the number and yields
  // true. The number is zero-based, as "channel info" lists it, and is not checked here;
  // run_on_selection does that.
  if (channel_named(state, selector, first) || (Script_Scan(selector, "#%6u", &number) && (*first = number, true))) {
    *last = *first;
    return true;
  }
  Script_Report(state, LOG_ERROR, "Unknown channel '%s'\n", selector);
  return false;
}

void run_on_selection(ScriptState& state) {
  uint32_t first = 0;
  uint32_t last = 0;
  if (!selected_range(state, state.Token(1), &first, &last)) return;
  const bool all = Script_Word_Is(state.Token(1), "all");
  // Deleting shifts the channels above: walking down keeps every index on its channel.
  if (all && Script_Word_Is(state.Token(2), "delete")) {
    // The test compares before it decrements, so the unsigned index ends correctly at zero: with
    // first 0 and last 2 the body sees 2, 1, 0.
    for (uint32_t n = last + 1; n-- > first;) {
      if (state.file->channels != nullptr && n < state.file->number_of_channels) run_subcommand(state, n, all);
    }
    return;
  }
  for (uint32_t n = first; n <= last; ++n) {
    // Checked on each pass, since the previous subcommand may have changed the table. It also
    // catches "#number" selectors past the end, and "all" on a file without channels, whose range
    // is 0 to 0.
    if (state.file->channels == nullptr || n >= state.file->number_of_channels) {
      Script_Report(state, LOG_WARNING, "Channel number %u must be loaded before it can be specifically configured\n",
                    n);
      continue;
    }
    run_subcommand(state, n, all);
  }
}

// --- Table forms ---------------------------------------------------------------------------------

void rename_channel(ScriptState& state) {
  uint32_t index = 0;
  if (state.token_count != 4 || !channel_named(state, state.Token(1), &index)) {
    Script_Report(state, LOG_WARNING, "Syntax: channel <name> rename <new-name>\n");
    return;
  }
  uint32_t existing = 0;
  // The new name must not be found at all, so renaming a channel to the name it already has is
  // refused too.
  if (channel_named(state, state.Token(3), &existing)) {
    Script_Report(state, LOG_WARNING, "Channels can only be renamed to a unique name\n");
    return;
  }
  Rename_Channel(state.file, index, state.Token(3));
}

void list_channels(ScriptState& state) {
  const FileData* file = state.file;
  Script_Report(state, LOG_ERROR, "%s", kRule);
  Script_Report(state, LOG_ERROR, "| Channel table                             |\n");
  Script_Report(state, LOG_ERROR, "%s", kRule);
  for (uint32_t n = 0; n < file->number_of_channels && file->channels != nullptr; ++n) {
    const ChannelData& ch = file->channels[n];
    // Both formats take the same arguments and differ only in the closing mark, so they must be
    // changed together.
    Script_Report(state, LOG_ERROR,
                  ch.loaded ? "%u: %s (%s) [%s] %u %s \"%s\" (loaded)\n" : "%u: %s (%s) [%s] %u %s \"%s\"\n", n,
                  ch.name, ch.matlab_name, ch.units, ch.samples_per_cycle, Get_Abscissa_Type_Name(ch.abscissa.type),
                  ch.description);
  }
  Script_Report(state, LOG_ERROR, "%s", kRule);
}

void create_channel(ScriptState& state, bool copy) {
  uint32_t index = 0;
  uint32_t source = 0;
  // The new name must be free and, for a copy, the source must exist. The index found for the new
  // name is not used.
  const bool valid =
      !channel_named(state, state.Token(1), &index) && (!copy || channel_named(state, state.Token(3), &source));
  if (!valid) {
    Script_Report(state, LOG_WARNING,
                  copy ? "Syntax: channel <name> copy [<existing-channel>]\n" : "Syntax: channel <name> create\n");
    return;
  }
  // Scanned with the same width as in channel_named, so the name added is the very word that was
  // checked to be free.
  char name[256] = "";
  Script_Scan(state.Token(1), "%255s", name);
  if (!add_channel(state, name)) return;
  if (!copy) return;
  // The new channel is appended at the end, so the source index found before the addition still
  // refers to the same channel.
  const uint32_t added = state.file->number_of_channels - 1;
  Copy_Channel(state.file, source, added);
  // The copy keeps the name it was created with: names are unique.
  Copy_Bounded_Text(state.file->channels[added].name, sizeof(ChannelData::name), name);
}

}  // namespace

void Script_Channel(ScriptState& state) {
  // The forms below work on the channel table, so a file whose header has not been loaded is
  // refused first.
  if (!state.file->header_loaded) {
    Script_Report(state, LOG_ERROR, "Specify the file to load with 'input-file' before modifying channels\n");
    return;
  }
  const char* form = state.Token(2);
  // Tested before the other forms and without a token count, so a malformed rename gets its syntax
  // message. Create and copy need an exact count here; with another number of tokens they go to
  // the subcommands instead. "info" as token 1 is taken before selection, so "channel info units
  // bar" prints the list.
  if (Script_Word_Is(form, "rename"))
    rename_channel(state);
  else if (state.token_count >= 2 && Script_Word_Is(state.Token(1), "info"))
    list_channels(state);
  else if (state.token_count == 3 && Script_Word_Is(form, "create"))
    create_channel(state, false);
  else if (state.token_count == 4 && Script_Word_Is(form, "copy"))
    create_channel(state, true);
  else if (state.token_count >= 3)
    run_on_selection(state);
}
