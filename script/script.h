#pragma once
// The configuration script: a keyword-driven command file (".kcf") that loads, edits,
// analyses and exports a data file without a user. Each line is one command, executed
// in order on a data file that the caller owns; failures are reported and the next line
// is read.
#include <cstdint>
#include <string>
#include <vector>

struct FileData;

// A report of the script at level LOG_WARNING or below (warning, error, fatal), kept for the
// caller: a caller that fixed the debug level can still show what failed.
struct ScriptReport {
  int level;
  std::string text;
};

// Runs the script at `script_path` (UTF-8; a path starting with '-' reads standard input)
// on `file`. With `debug_level_from_command_line` the script's "debug-level" is refused.
// False when the file is null or the script cannot be opened; true once the script has
// ended, whatever its commands did. `reports`, when given, receives every report of level
// 40 or below in order.
bool Process_Configuration_File(FileData* file, const char* script_path, bool debug_level_from_command_line,
                                std::vector<ScriptReport>* reports = nullptr);

// The keyword-value rule of the script language: 0 when a token or the output is missing
// or the keyword token is not `keyword` (case-insensitive); 2 when it is but the value
// does not read ("%20f" / "%20lf"); 1 after storing the value. Numbers are read in the
// running script's number locale (set by its "locale" command), else the thread's.
int Parse_Keyword_Float(const char* keyword_token, const char* value_token, const char* keyword, float* value);
int Parse_Keyword_Double(const char* keyword_token, const char* value_token, const char* keyword, double* value);
