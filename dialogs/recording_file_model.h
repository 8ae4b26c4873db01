#pragma once
// The recording-file dialog without its window (dialogs/configure_files_dlg.h is the dialog):
// the choices it shows of a configuration's recording settings, the content flags of its
// three boxes, the default file name of each format, the folder a browse starts in, the
// questions OK asks in their order, the format warning's outcome, the cycles of each mode and
// the write-back into the DAQStructure.
//
// Modes: 0 configures the recording before it runs, 1 saves one that has ended. Formats are
// the data-source format codes 1 AVL I-File, 2 ASCII CSV and 4 MATLAB (0: none selected).
//
// Plain data and functions; the questions go through the caller's `ask`. Nothing reports.
#include <cstdint>
#include <functional>
#include <string>

struct DAQStructure;

namespace kordal::dialogs {

inline constexpr int kConfigureRecordingMode = 0;
inline constexpr int kSaveRecordingMode = 1;

inline constexpr uint32_t kFormatIFile = 1;
inline constexpr uint32_t kFormatCSV = 2;
inline constexpr uint32_t kFormatMATLAB = 4;

// Content bits: raw data (bits 0, 3 and 7), cycle analysis results (5), crank-angle analysis
// results (1).
inline constexpr uint32_t kRawDataBits = 0x1 | 0x8 | 0x80;
inline constexpr uint32_t kCycleAnalysisBit = 0x20;
inline constexpr uint32_t kCrankAngleAnalysisBit = 0x2;

// The fewest cycles a recording is set to.
inline constexpr int kFewestCyclesToRecord = 10;
inline constexpr int kMostCyclesToRecord = 100000;

// What the dialog's controls hold.
struct RecordingFileChoices {
  std::string file;
  std::string comment;
  uint32_t format = kFormatIFile;
  bool raw_data = false, cycle_analysis = false, crank_angle_analysis = false;
  bool auto_increment = false, overwrite = false, auto_rearm = false;
  int cycles = 0;
};

// The choices of the configuration's settings: raw data ticked for bit 0 or 7, a format
// other than 2 and 4 shown as AVL I-File.
RecordingFileChoices ChoicesOf(DAQStructure& daq);
uint32_t ContentFlags(const RecordingFileChoices& choices);

// "0001.001" for an AVL I-File or no format, "0001_001.mat" for MATLAB, "0001_001.csv" for
// CSV.
std::string DefaultRecordingName(uint32_t format);

// The file name with the extension of `format`: ".csv" and ".mat" with the number before
// them ("data_002.csv"), an AVL I-File's number as its extension ("data.002"); a name
// without an extension gets the format's, another extension of the user's stays. The folder
// is left as it is; "" stays "".
std::string RecordingNameForFormat(const std::string& file, uint32_t format);

// Where the folder chooser starts for the text of the file box, and the file name it keeps:
// the text's name when its folder exists, else none.
struct BrowseStart {
  std::string path;
  std::string kept_name;
};
BrowseStart BrowseStartOf(const std::string& file_text, const std::function<bool(const std::string&)>& folder_exists);
// The file box's text after a folder was chosen.
std::string BrowsedFile(const std::string& folder, const BrowseStart& start, uint32_t format);

// What the file system says of the chosen file.
struct RecordingFileFacts {
  bool file_exists = false;
  bool folder_writable = true;
  bool file_writable = true;
};

inline constexpr const char* kOverwriteQuestion = "The specified file already exists!  Are you sure you want to overwrite?";
inline constexpr const char* kEmptyNameQuestion =
    "No filename is specified, no data will be saved!  Are you sure you want to leave this empty?";
inline constexpr const char* kFolderQuestion =
    "It is not possible to write to the specified directory!  Are you sure you want to use this file?";
inline constexpr const char* kFileQuestion =
    "It is not possible to write to the specified file!  Are you sure you want to use this file?";
inline constexpr const char* kSameFileQuestion =
    "Configuring no automatic increment and overwriting existing files will always save data to the same file.  "
    "Are you sure this is desired?";
inline constexpr const char* kFormatWarning =
    "This format of file cannot be reloaded into KordalRT.\n\nIt cannot therefore be used for later re-analysis or "
    "display.  Saving data in AVL IFile format is recommended.  Data can be exported as other file formats later "
    "using \"File\"->\"Import and Export...\"\n\nAre you sure you want to use this format for recording?";

// The file questions of OK in their order, each asked only while the file is still accepted;
// `ask` answers true for Yes. Whether the file is accepted.
bool AcceptRecordingFile(const RecordingFileChoices& choices, const RecordingFileFacts& facts,
                         const std::function<bool(const char* question)>& ask);

// The format warning's answer and what follows from it. The warning says the format cannot
// be reloaded, which holds for MATLAB; a recording saved as CSV is read back by the CSV import,
// so CSV is not warned about.
enum class FormatAnswer { kYes, kNo, kCancel };
struct FormatOutcome {
  bool accepted = true;         // false: the dialog stays open
  bool select_ifile = false;    // No selects "AVL IFile"
  int write_warning = -1;       // the "WarnAboutNonAVLFiles" value to write; -1 none
};
// `warning_setting` is the stored value (-1 missing, which counts as 1 and is written as 1);
// `ask` shows the warning and tells whether "Don't remind me again" was ticked.
FormatOutcome CheckFormat(uint32_t format, int warning_setting,
                          const std::function<FormatAnswer(bool* dont_remind)>& ask);

// The spin control's range in save mode after `recorded` cycles: 10 to the recorded cycles,
// or only up to them when fewer than 10 were recorded.
struct CycleRange {
  int minimum = 0;
  int maximum = kMostCyclesToRecord;
};
CycleRange SaveCycleRange(uint32_t recorded);

// Stores the choices into the configuration (cycles to record only in configure mode).
void StoreRecordingChoices(const RecordingFileChoices& choices, int mode, DAQStructure* daq);

}  // namespace kordal::dialogs
