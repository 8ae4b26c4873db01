#pragma once
// What the main window's project and export commands decide without a window: the project
// file versions of the Save Project As list, the export file-type lists by command id with
// their format codes and output-data presets, the export check boxes, and the two services
// these commands call out to (the user's answers, and the project and data-file writers).
//
// ProjectController (project_controller.cpp) runs the commands; it holds one ProjectUi and one
// ProjectFiles, which tests replace with fakes. The program's ProjectUi shows the widget
// library's file dialogs, the headless-aware message box and the Select Channels dialog
// (cancelled when headless); its ProjectFiles writes project files through the projects
// layer (project/project_file.h) and data sources through the format writers, and reads
// projects through the main window's loader. GUI thread only.
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "project/project_reader.h"

class wxWindow;
struct DAQStructure;
namespace kordal::ifile {
struct AcquisitionSetupView;
}
struct DataSource;
struct PlotData;

namespace kordal::app {

// ---- Project file versions ---------------------------------------------------------------

inline constexpr uint32_t kCurrentProjectVersion = 132;
inline constexpr int kProjectFileTypes = 59;

// The project file version that filter `index` of the Save Project As list writes; an
// index outside 0 to 58 writes the current version.
uint32_t ProjectVersionForFilter(int index);
// The 59 description and pattern pairs joined by "|"; not translated.
wxString ProjectSaveWildcard();

// The statistic short names handed to the channel selection when there is no acquisition.
const std::array<const char*, 11>& StatisticShortNames();

inline constexpr int kProjectHistorySize = 30;

// ---- Export lists ------------------------------------------------------------------------

// Format codes of the data-file writers.
inline constexpr int32_t kFormatIFile = 1;
inline constexpr int32_t kFormatCsv = 2;
inline constexpr int32_t kFormatMatlab = 4;
inline constexpr int32_t kFormatAtimat = 12;
inline constexpr int32_t kFormatSdf = 13;
inline constexpr int32_t kFormatNone = 5;  // nothing is written

// The box of a failed data-file save: what failed for the format, the file, and the
// system's reason when a system call failed (`error`, an errno value; 0 for none).
wxString SaveFailureMessage(int32_t format, const wxString& path, int error);
// The box's icon: a warning for SDF, an error for every other format.
int SaveFailureIcon(int32_t format);
// Writes a data source to `path` (UTF-8) with the writer of `format`: CSV (with the channel
// parameters of `setup` for the acquisition's sources; may be null), MATLAB, ATIMAT, SDF,
// nothing for kFormatNone (false), the AVL I-File (crank-angle data as floats) for any other
// code. Every writer goes through a temporary file beside `path` that replaces it only when
// whole, so a failure leaves the old file as it was. Each writer reports its own problems; on
// false errno names the system call that failed, or is 0.
bool WriteDataSource(DataSource* source, const std::string& path, int32_t format,
                     const kordal::ifile::AcquisitionSetupView* setup = nullptr);

inline constexpr uint32_t kOutputRawData = 0x89;   // CA_RAW, TIME, RESULTS_RAW
inline constexpr uint32_t kOutputAnalysis = 0x22;  // CA, RESULTS

struct ExportList {
  wxString wildcard;           // not translated
  std::vector<int32_t> codes;  // format code of each filter, in order
  uint32_t preset = 0;         // output-data flags the command asks for
  bool options = false;        // the dialog carries the four content check boxes
};
// The file types a command offers; none for an id that asks for no export.
std::optional<ExportList> ExportListFor(int command_id);

// The four content check boxes of an export, in the dialog's order.
struct ExportOptions {
  bool rawData = false;
  bool cycleAnalysis = false;
  bool crankAngleAnalysis = false;
  bool statistics = false;
  bool statisticsEnabled = true;
};
// The boxes as a file type presets them: type 1 (ASCII CSV) results and statistics, any
// other raw data and cycle results with statistics unavailable.
ExportOptions ExportOptionsForType(int file_type);
// The output-data flags the ticked boxes ask for (a disabled box asks for nothing).
uint32_t ExportOptionBits(const ExportOptions& options);
// The extension a proposed file name takes when the type changes to `file_type` of the Export
// Data list (AVL I-File, ASCII CSV, MATLAB, ATIMAT): "dat" for type 0 when it was "mat" or
// "csv", "csv" for type 1, "mat" for 2 and 3; else the name as it is.
wxString ExportFileNameForType(const wxString& name, int file_type);
// The same by the writer's format code: "dat" for an AVL I-File named "mat" or "csv", "csv"
// for CSV, "mat" for MATLAB and ATIMAT; any other format leaves the name as it is. Every
// export list names its files so, whatever the position of its types.
wxString ExportFileNameForFormat(const wxString& name, int32_t format);
// The format codes of the Export Data list, by type: the types the check boxes know.
const std::vector<int32_t>& ExportDataFormats();

// ---- Services -----------------------------------------------------------------------------

// A confirmed file dialog: the chosen full path, the folder it was chosen in and the filter.
struct FileChoice {
  wxString path;
  wxString folder;
  int filter = 0;
};

struct FileDialogRequest {
  wxString title;
  wxString folder;
  wxString name;
  wxString wildcard;
  bool save = true;  // save with overwrite prompt; else open an existing file
  int filter = 0;    // the filter shown first
  // An export's format code per filter: the proposed name takes the extension of each type
  // the user picks. Empty for a dialog whose names do not follow the type.
  std::vector<int32_t> formats = {};
};

// What the channel selection hands back: the chosen plots (the caller frees them with
// FreePlotList) and whether the data-list page was chosen.
struct ChannelSelection {
  PlotData* plots = nullptr;
  bool dataList = false;
};

// What the channel selection is opened with.
struct ChannelSelectionRequest {
  DataSource* sources = nullptr;
  int mode = 2;                 // the two-dimensional diagram page first
  int pageSet = 7;              // data list, 2-D and 3-D diagrams offered
  int clockType = 1;            // picks the default x axis
  DAQStructure* daq = nullptr;  // its statistic names and units; null: the built-in names
};

// What the commands ask of the user.
class ProjectUi {
 public:
  virtual ~ProjectUi() = default;
  // A file dialog on `parent`; none when cancelled. With `options` the dialog carries the
  // export check boxes, and their state when it closed is left there.
  virtual std::optional<FileChoice> ChooseFile(wxWindow* parent, const FileDialogRequest& request,
                                               ExportOptions* options) = 0;
  // A message box (wxYES_NO | wxCANCEL ... styles); wxYES, wxNO, wxOK or wxCANCEL. With
  // `save_labels` the Yes, No and Cancel buttons read "Save", "Don't Save" and "Cancel".
  virtual int Ask(wxWindow* parent, const wxString& message, const wxString& caption, int style,
                  bool save_labels = false) = 0;
  // The "Select Channels" dialog, modal; none when cancelled.
  virtual std::optional<ChannelSelection> SelectChannels(wxWindow* parent, const ChannelSelectionRequest& request) = 0;
  // A line of text, starting from `value`; none when cancelled.
  virtual std::optional<wxString> AskText(wxWindow* parent, const wxString& message, const wxString& caption,
                                          const wxString& value) = 0;
};

// The project reader and writer and the data-file writers. Each reports its own failures
// (when asked to) and says whether it worked.
class ProjectFiles {
 public:
  virtual ~ProjectFiles() = default;
  virtual bool LoadProject(const wxString& path, bool show_errors) = 0;
  // Writes the workspace in format `version` (3 to 132); true only when the whole file is in
  // place. A failure leaves the old file whole and, with `show_errors`, shows
  // ProjectSaveMessage.
  virtual bool SaveProject(const wxString& path, bool show_errors, uint32_t version) = 0;
  // Writes the source with the writer of `format` and its output-data flags
  // (WriteDataSource); true when the file is in place. Shows nothing: the caller
  // (MainFrame::SaveDataSource) marks the source saved or reports the failure.
  virtual bool WriteDataSource(DataSource* source, const wxString& path, int32_t format,
                               const kordal::ifile::AcquisitionSetupView* setup) = 0;
};

// The box of a failed project save: what failed, the path where the message names it, and
// the system's reason for a failed write (`error`, an errno value; 0 for none).
wxString ProjectSaveMessage(kordal::project::ProjectSaveResult result, const wxString& path, int error);

// The box of a refused project load: the case's text with the path and its numbers, below it
// the reason in words (ProjectRefusalReason), and its icon (a warning for the checksum and
// count checks, an error for the rest).
wxString ProjectLoadMessage(const kordal::project::ProjectLoadError& error, const wxString& path);
int ProjectLoadIcon(const kordal::project::ProjectLoadError& error);
// What was wrong with a refused project, in words; empty where the case's text says it all.
wxString ProjectRefusalReason(const kordal::project::ProjectLoadError& error);
// Whether the refusal found the file damaged: not of a later release, not unreadable from the
// disk, not missing or empty.
bool ProjectRefusedAsDamaged(const kordal::project::ProjectLoadError& error);
// Start-up's way with a refused default project, as the words its box ends with: a damaged
// one is set aside as "<path>.unreadable" (never overwritten, not met again at the next
// start); any other is left where it is. Either way the program starts with an empty project.
wxString SetAsideRefusedProject(const kordal::project::ProjectLoadError& error, const wxString& path);

std::unique_ptr<ProjectUi> MakeProjectUi();
// The program's reader and writers: projects are read by `load` (the main window's loader) and
// written as `workspace` describes the main window when saved; data sources by WriteDataSource.
std::unique_ptr<ProjectFiles> MakeProjectFiles(std::function<kordal::project::ProjectWorkspace()> workspace,
                                              std::function<bool(const wxString& path, bool show_errors)> load);

}  // namespace kordal::app
