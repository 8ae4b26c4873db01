/*
 * Carries out what the main window decides about projects and data sources: it shows the dialogs,
 * writes the files and words the outcome. A file type picked in a dialog is a position in a list,
 * which the lookup functions turn into a project version, a format code or a file extension, so
 * wildcards and code lists must keep the same order. The two service classes are reached through
 * the factory functions; the file service calls back into the window for the workspace to save and
 * for loading. Writers report failure by a plain result plus errno, which the message functions
 * turn into text. A refused load takes a similar path: its error value selects the text, the
 * reason, the icon and whether the file is renamed.
 */
#include "app/projects/project_commands.h"

#include "app/projects/channel_selection.h"
#include "app/projects/export_dialog_hook.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>

#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "formats/atimat_export.h"
#include "formats/csv_writer.h"
#include "formats/ifile_writer.h"
#include "formats/matlab_export.h"
#include "formats/sdf_writer.h"
#include "plot/data_list_model.h"
#include "util/file_helpers.h"
#include "util/gui/messages.h"
#include "util/gui/name_prompt.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

// The I-File writer's data-format option 1: crank-angle data as 32-bit floats.
constexpr uint32_t kIFileFloatCrankAngle = 1;

// The file version each quarterly release from 12.3 to 26.6 writes, in order.
constexpr std::array<uint32_t, kProjectFileTypes - 1> kReleaseVersions = {
    3,   4,   5,   6,    // 12
    8,   8,   15,  15,   // 13
    16,  16,  17,  17,   // 14
    21,  21,  21,  23,   // 15
    26,  30,  38,  46,   // 16
    55,  58,  61,  62,   // 17
    66,  66,  74,  77,   // 18
    77,  77,  78,  81,   // 19
    83,  86,  88,  91,   // 20
    92,  93,  94,  95,   // 21
    96,  97,  100, 101,  // 22
    102, 103, 104, 105,  // 23
    106, 107, 115, 124,  // 24
    126, 127, 130, 131,  // 25
    132, 132,            // 26
};

}  // namespace

// Position 0 is the current format and positions from 1 on pick a release, hence the index less
// one: 1 gives the first entry, version 3, and 6 gives the sixth, version 8. Anything out of
// range, such as -1 for no filter, falls back to the current version.
uint32_t ProjectVersionForFilter(int index) {
  if (index < 1 || index >= kProjectFileTypes) return kCurrentProjectVersion;
  return kReleaseVersions[static_cast<std::size_t>(index - 1)];
}

// The first entry carries no release number, and those after it must follow the order of
// kReleaseVersions, because ProjectVersionForFilter receives just the position.
wxString ProjectSaveWildcard() {
  wxString wildcard = "KordalRT Project (*.kpj)|*.kpj";
  // Four releases a year, in months 3, 6, 9 and 12, starting with year 12. For i = 5 the year is
  // 12 + 5 / 4 = 13 and the month 3 * (1 + 1) = 6, so the entry reads 13.6 and stands at dialog
  // position 6.
  for (int i = 0; i < kProjectFileTypes - 1; ++i)
    wildcard += wxString::Format("|KordalRT Project %d.%d (*.kpj)|*.kpj", 12 + i / 4, 3 * (i % 4 + 1));
  return wildcard;
}

const std::array<const char*, 11>& StatisticShortNames() {
  static const std::array<const char*, 11> names = {"SUM", "AVG", "MIN", "MAX", "SD",  "COV",
                                                    "LNV", "KUR", "SKW", "RNG", "DIFF"};
  return names;
}

// In each list the format codes stand in the order of the wildcard's entries, since
// ExportDataSource uses the chosen filter position as an index into the codes. A format added to
// one must be added to the other at the same place. An unknown command gives nullopt, which the
// caller reports.
std::optional<ExportList> ExportListFor(int command_id) {
  static const wxString kIFile = "AVL I-File (*.*)|*.*";
  static const wxString kCsv = "ASCII CSV (*.csv;*.txt)|*.csv;*.txt";
  static const wxString kMatlab = "MATLAB 6.0 (*.mat)|*.mat";
  static const wxString kAtimat = "ATIMAT (*.mat)|*.mat";
  if (command_id == 106 || command_id == 108) return ExportList{kIFile, {kFormatIFile}, kOutputRawData, false};
  if (command_id == 114) return ExportList{kCsv + "|" + kMatlab, {kFormatCsv, kFormatMatlab}, kOutputRawData, false};
  // The range holds 100 ids, both ends included, which share one list with 624. This is the one
  // list that turns the content options on, so here the user's choice replaces the preset mask.
  if (command_id == 624 || (command_id >= 726 && command_id <= 825))
    return ExportList{kIFile + "|" + kCsv + "|" + kMatlab + "|" + kAtimat,
                      {kFormatIFile, kFormatCsv, kFormatMatlab, kFormatAtimat},
                      kOutputAnalysis,
                      true};
  if (command_id == 1225)
    return ExportList{
        kIFile + "|" + kCsv + "|" + kMatlab, {kFormatIFile, kFormatCsv, kFormatMatlab}, kOutputRawData, false};
  return std::nullopt;
}

// The argument is a position in the dialog's type list, not a format code; 1 is CSV in the list
// that has options. The values fill the struct's members in declaration order, so reordering those
// members would change both presets without an error.
ExportOptions ExportOptionsForType(int file_type) {
  if (file_type == 1) return {false, true, false, true, true};
  return {true, true, false, false, false};
}

// Builds the mask that ExportDataSource puts into output_mask before writing. Cycle and
// crank-angle analysis together give 0x20 | 0x02 = 0x22. With nothing chosen the result is 0, and
// the caller then writes no file.
uint32_t ExportOptionBits(const ExportOptions& options) {
  uint32_t bits = 0;
  if (options.rawData) bits |= kOutputRawData;
  if (options.cycleAnalysis) bits |= 0x20;
  if (options.crankAngleAnalysis) bits |= 0x02;
  // Statistics that are chosen but not enabled add nothing to the mask.
  if (options.statistics && options.statisticsEnabled) bits |= 0x200;
  return bits;
}

// The order is that of the four-type list in ExportListFor. ChooseFile falls back to it when a
// request names no formats, and ExportFileNameForType indexes it by dialog position.
const std::vector<int32_t>& ExportDataFormats() {
  static const std::vector<int32_t> formats = {kFormatIFile, kFormatCsv, kFormatMatlab, kFormatAtimat};
  return formats;
}

// Fits the extension to the format and keeps the folder and base name. CSV and MATLAB types force
// theirs, so "run.txt" becomes "run.csv" for CSV. An unknown format returns the name exactly as it
// came in.
wxString ExportFileNameForFormat(const wxString& name, int32_t format) {
  wxFileName file(name);
  // Compared as it stands: an upper-case "MAT" is not the MATLAB extension.
  const wxString ext = file.GetExt();
  switch (format) {
    case kFormatIFile:
      // An I-File may have any extension, so just the two that would pass it off as another format
      // are replaced: "run.csv" becomes "run.dat", while "run.001" stays.
      if (ext == "mat" || ext == "csv") file.SetExt("dat");
      break;
    case kFormatCsv: file.SetExt("csv"); break;
    case kFormatMatlab:
    case kFormatAtimat: file.SetExt("mat"); break;
    default: return name;
  }
  return file.GetFullPath();
}

// A position outside the list, including -1 for no selection, leaves the name unchanged.
wxString ExportFileNameForType(const wxString& name, int file_type) {
  const std::vector<int32_t>& formats = ExportDataFormats();
  if (file_type < 0 || file_type >= static_cast<int>(formats.size())) return name;
  return ExportFileNameForFormat(name, formats[static_cast<std::size_t>(file_type)]);
}

namespace {

// Answers the window's questions with real dialogs. It holds no state of its own, so calls do not
// depend on each other.
class DialogProjectUi : public ProjectUi {
 public:
  // A cancelled dialog returns nullopt and leaves the options as the caller set them. They are
  // written after OK and not read here, so the values passed in do not reach the dialog.
  std::optional<FileChoice> ChooseFile(wxWindow* parent, const FileDialogRequest& request,
                                       ExportOptions* options) override {
    const long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The hook outlives the dialog, which may still reach it while it is destroyed.
    std::optional<ExportDialogHook> hook;
    // Locals are destroyed in reverse order of declaration, so the dialog has to stay declared
    // after the hook.
    wxFileDialog dialog(parent, request.title, request.folder, request.name, request.wildcard, style);
    dialog.SetFilterIndex(request.filter);
    // Binds a reference to one of the two lists without copying; both outlive the dialog.
    const std::vector<int32_t>& formats = request.formats.empty() ? ExportDataFormats() : request.formats;
    // The hook is attached when there are content boxes to show or the request names its formats;
    // a plain project dialog gets none. SetCustomizeHook returns false where custom controls are
    // not supported, and hooked is then false as well.
    const bool hooked = (options || !request.formats.empty()) &&
                        dialog.SetCustomizeHook(hook.emplace(dialog, formats, options != nullptr));
    // A hook may be attached for the formats alone, so a hook by itself does not mean that there
    // are boxes to read.
    const bool boxes = options && hooked;
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    FileChoice choice{dialog.GetPath(), dialog.GetDirectory(), dialog.GetFilterIndex()};
    // Where the toolkit offers no custom controls the content is what the boxes would be
    // preset to for the chosen type.
    if (options) *options = boxes ? hook->Options() : ExportOptionsForType(choice.filter);
    return choice;
  }

  int Ask(wxWindow* parent, const wxString& message, const wxString& caption, int style, bool save_labels) override {
    // Without the save labels the answer is passed on unchanged, so the caller has to know which
    // buttons its style shows.
    if (!save_labels) return ShowMessageBox(message, caption, style, parent);
    const int answer =
        ShowMessageBox(message, caption, style, parent, BoxOptions::Labels(_("Save"), _("Don't Save"), _("Cancel")));
    // Whatever is neither of the first two buttons counts as Cancel, so a box closed in another
    // way does not pass for "Don't Save" and lose the changes.
    return answer == wxYES || answer == wxNO ? answer : wxCANCEL;
  }

  std::optional<wxString> AskText(wxWindow* parent, const wxString& message, const wxString& caption,
                                  const wxString& value) override;

  std::optional<ChannelSelection> SelectChannels(wxWindow* parent, const ChannelSelectionRequest& request) override;
};

// After OK the plot list belongs to the caller, who releases it with FreePlotList as
// MainFrame::NewDiagram does. On any other result the list is released here, since nobody else
// would receive the pointer.
std::optional<ChannelSelection> DialogProjectUi::SelectChannels(wxWindow* parent,
                                                                const ChannelSelectionRequest& request) {
  PlotData* plots = nullptr;
  // A separate copy, because the dialog reports its final mode through the pointer while the
  // arguments keep the requested one.
  int mode = request.mode;
  const SelectionArguments arguments{request.mode, request.pageSet, request.clockType};
  if (RunSelectChannels(parent, request.sources, request.daq, &plots, arguments, &mode) != wxID_OK) {
    FreePlotList(&plots);
    return std::nullopt;
  }
  // Just the data-list bit of the final mode decides between a data list and a diagram; the other
  // bits are dropped here.
  return ChannelSelection{plots, (mode & kordal::dialogs::kModeDataList) != 0};
}

std::optional<wxString> DialogProjectUi::AskText(wxWindow* parent, const wxString& message, const wxString& caption,
                                                 const wxString& value) {
  // Headless there is nobody to type a name: the text stays as it was.
  if (kordal::gui::IsHeadless()) return std::nullopt;
  return kordal::gui::AskName(parent, {message, caption, value});
}

// Joins the file functions to the window through two callbacks, so it needs no knowledge of the
// window class. The workspace is collected anew at each save and therefore shows the window as it
// is at that moment.
class ProgramProjectFiles : public ProjectFiles {
 public:
  ProgramProjectFiles(std::function<kordal::project::ProjectWorkspace()> workspace,
                      std::function<bool(const wxString&, bool)> load)
      : workspace_(std::move(workspace)), load_(std::move(load)) {}

  // An empty load callback counts as a failed load, without a message from here.
  bool LoadProject(const wxString& path, bool show_errors) override { return load_ && load_(path, show_errors); }

  // The workspace callback must be set, because calling an empty std::function throws. Every
  // failure returns false; show_errors decides just whether a box is shown as well.
  bool SaveProject(const wxString& path, bool show_errors, uint32_t version) override {
    using kordal::project::ProjectSaveResult;
    // Starting from this result lets an empty path take the common failure route below without
    // collecting a workspace or touching the disk.
    ProjectSaveResult result = ProjectSaveResult::kEmptyPath;
    if (!path.empty()) {
      // Lives just in this block, so the busy cursor is gone before a message box opens.
      wxBusyCursor busy;
      // Library calls do not clear errno on success, so a number left by earlier work could
      // otherwise appear as the reason for this failure.
      errno = 0;
      result = kordal::project::SaveProjectFile(path.utf8_string(), static_cast<int>(version), workspace_());
    }
    if (result == ProjectSaveResult::kSaved) return true;
    // Copied at once, since building the text and showing the box may change errno. For an empty
    // path it may hold an old number, which does no harm because ProjectSaveMessage ignores it in
    // that case.
    const int error = errno;
    if (show_errors) ShowMessageBox(ProjectSaveMessage(result, path, error), "KordalRT", wxOK | wxICON_WARNING);
    return false;
  }

  bool WriteDataSource(DataSource* source, const wxString& path, int32_t format,
                       const kordal::ifile::AcquisitionSetupView* setup) override {
    // The qualified name reaches the free function; the bare name would find this member again and
    // recurse.
    return kordal::app::WriteDataSource(source, path.utf8_string(), format, setup);
  }

 private:
  std::function<kordal::project::ProjectWorkspace()> workspace_;
  std::function<bool(const wxString&, bool)> load_;
};

}  // namespace

// The I-File text also serves any format code not named below, which matches the default branch of
// WriteDataSource. With EACCES a MATLAB failure reads "Error saving MATLAB file", a blank line,
// then the path, a colon and the system's text. An error of 0 ends the message after the path.
wxString SaveFailureMessage(int32_t format, const wxString& path, int error) {
  wxString message = _("Error saving AVL I-File");
  if (format == kFormatCsv)
    message = _("Error saving CSV file.  Is it open in another application, such as Microsoft Excel?");
  else if (format == kFormatMatlab)
    message = _("Error saving MATLAB file");
  else if (format == kFormatAtimat)
    message = _("Error saving ATIMAT file");
  else if (format == kFormatSdf)
    message = _("Error saving SDF file");
  message += "\n\n" + path;
  if (error != 0) message += ": " + wxString::FromUTF8(std::strerror(error));
  return message;
}

wxString ProjectSaveMessage(kordal::project::ProjectSaveResult result, const wxString& path, int error) {
  using kordal::project::ProjectSaveResult;
  wxString message;
  // Cases that return have a complete text, and errno would add nothing to them. Those that break
  // get the system's reason appended below when there is one.
  switch (result) {
    case ProjectSaveResult::kSaved: return wxString();
    case ProjectSaveResult::kEmptyPath: return _("Cannot save project with empty filename");
    case ProjectSaveResult::kCannotOpen:
      message = wxString::Format(_("Could not open project file for output (%s)"), path);
      break;
    case ProjectSaveResult::kNoMemory: return _("Could not allocate memory whilst saving project file");
    case ProjectSaveResult::kFrameCount: return _("Did not save the right number of frames in project");
    case ProjectSaveResult::kCheckFailed: return _("Could not re-read project file to generate checksum");
    case ProjectSaveResult::kTooManyPages:
      return wxString::Format(_("Could not save project (%s): a project holds at most %u pages"), path,
                              kordal::project::kMaxProjectPages);
    case ProjectSaveResult::kTooManyWindows:
      return wxString::Format(_("Could not save project (%s): a project holds at most %u windows"), path,
                              kordal::project::kMaxProjectFrames);
    case ProjectSaveResult::kBadVersion:
    case ProjectSaveResult::kWriteFailed:
      message = wxString::Format(_("Could not write project file (%s)"), path);
      break;
  }
  if (error != 0) message += ": " + wxString::FromUTF8(std::strerror(error));
  return message;
}

int SaveFailureIcon(int32_t format) { return format == kFormatSdf ? wxICON_WARNING : wxICON_ERROR; }

// What goes into the file comes from the source's output_mask, so a caller sets that before the
// call and restores it afterwards, as ExportDataSource does. A null source hands the writers null
// pointers and an empty mask.
bool WriteDataSource(DataSource* source, const std::string& path, int32_t format,
                     const kordal::ifile::AcquisitionSetupView* setup) {
  FileData* file = source ? source->file : nullptr;
  AnalysisCollection* analysis = source ? source->analysis : nullptr;
  const uint32_t mask = source ? source->output_mask : 0;
  const bool acquisition = source && source->acquisition != 0;
  switch (format) {
    case kFormatCsv: return Output_CSV(file, path.c_str(), analysis, mask, acquisition, setup);
    case kFormatMatlab: return Save_Matlab_File(file, path.c_str(), analysis, mask);
    // Needs its own case, as the default would write an I-File. Clearing errno keeps an unrelated
    // system error out of the caller's message.
    case kFormatNone: errno = 0; return false;
    case kFormatAtimat: return Export_Matlab_File(file, path.c_str(), analysis, mask);
    case kFormatSdf: return Write_SDF_File(file, path.c_str());
    // Any code without a case above is written as an I-File too.
    default: return kordal::ifile::Save_IFile(file, path.c_str(), analysis, mask, kIFileFloatCrankAngle, acquisition);
  }
}

std::unique_ptr<ProjectUi> MakeProjectUi() { return std::make_unique<DialogProjectUi>(); }
std::unique_ptr<ProjectFiles> MakeProjectFiles(std::function<kordal::project::ProjectWorkspace()> workspace,
                                              std::function<bool(const wxString& path, bool show_errors)> load) {
  return std::make_unique<ProgramProjectFiles>(std::move(workspace), std::move(load));
}

namespace {

// The case's own text, as the refusal's box begins.
wxString ProjectRefusalText(const kordal::project::ProjectLoadError& e, const wxString& path) {
  using kordal::project::ProjectRefusal;
  // The meaning of e.a and e.b depends on the case: a length in bytes for kTooShort, the stored
  // and the calculated checksum for kChecksum, two item counts for kHeaderItems. A kLaterVersion
  // error with 140 and 132 reads "Version: 140 (only supported to 132)".
  switch (e.what) {
    case ProjectRefusal::kNone:
    case ProjectRefusal::kEmpty: return wxString();
    case ProjectRefusal::kCannotOpen: return wxString::Format(_("Could not open project file '%s' for input"), path);
    case ProjectRefusal::kTooShort:
      return wxString::Format(_("Project file is too short to be a project file\nFile: %s\nLength: %u bytes"), path, e.a);
    case ProjectRefusal::kUnreadable: return wxString::Format(_("Could not read project file\nFile: %s"), path);
    case ProjectRefusal::kNoMemory: return _("Could not allocate memory");
    case ProjectRefusal::kFormatVersion:
      return wxString::Format("Project file format version not recognised\nFile: %s\nVersion: %u/%u", path, e.a, e.b);
    case ProjectRefusal::kLaterVersion:
      return wxString::Format(_("The project file cannot be loaded as it is for a later version of KordalRT\nFile: "
                                "%s\nVersion: %u (only supported to %u)"),
                              path, e.a, e.b);
    case ProjectRefusal::kChecksum:
      return wxString::Format(_("Project file checksum error\nFile: %s\nChecksum: 0x%08X\nCalculated Checksum: 0x%08X"),
                              path, e.a, e.b);
    case ProjectRefusal::kBadMagic: return wxString::Format(_("Invalid project file header\nFile: %s"), path);
    case ProjectRefusal::kPages:
      return wxString::Format(
          _("Project file contains invalid number of pages or checksum\nFile: %s\nPages: %u\nChecksum: 0x%08X"), path,
          e.a, e.b);
    case ProjectRefusal::kFrames:
      return wxString::Format(
          _("Project file contains invalid number of frames or checksum\nFile: %s\nPages: %u\nChecksum: 0x%08X"), path,
          e.a, e.b);
    case ProjectRefusal::kHeaderItems:
      return wxString::Format("Did not read correct number of item for project header (%u vs %u)", e.a, e.b);
    case ProjectRefusal::kSourceIndex: return wxString::Format("Data source number %u and %u do not match", e.a, e.b);
    case ProjectRefusal::kSourceItems:
      return wxString::Format("Did not read correct number of items for data source (%u vs %u)", e.a, e.b);
    case ProjectRefusal::kFrameIndex: return wxString::Format("Frame number %u and %u do not match", e.a, e.b);
    case ProjectRefusal::kDiagramItems:
      return wxString::Format("Did not read correct number of items for plot header (%u vs %u)", e.a, e.b);
    case ProjectRefusal::kFrameComplement: return _("Project file is corrupt.  Frame numbering invalid.");
  }
  return wxString();
}

}  // namespace

// Puts the plain reason below the technical text. kCannotOpen and kNoMemory have no reason and
// show their text alone; kNone and kEmpty give an empty string, so there is nothing to show.
wxString ProjectLoadMessage(const kordal::project::ProjectLoadError& e, const wxString& path) {
  const wxString text = ProjectRefusalText(e, path);
  const wxString reason = ProjectRefusalReason(e);
  return text.empty() || reason.empty() ? text : text + "\n\n" + reason;
}

wxString ProjectRefusalReason(const kordal::project::ProjectLoadError& e) {
  using kordal::project::ProjectRefusal;
  switch (e.what) {
    case ProjectRefusal::kTooShort: return _("It is too short to hold a project.");
    case ProjectRefusal::kUnreadable: return _("It could not be read from the disk.");
    case ProjectRefusal::kFormatVersion:
      return _("It does not begin as a KordalRT project does: its version and the check of it disagree.");
    case ProjectRefusal::kLaterVersion: return _("It was saved by a later release of KordalRT, which opens it.");
    case ProjectRefusal::kChecksum:
      return _("Its contents do not match the checksum it was saved with: the file was changed or damaged since it "
               "was saved.");
    case ProjectRefusal::kBadMagic: return _("It does not begin with the mark of a KordalRT project.");
    // These cases differ just in which count or index failed, a detail that ProjectRefusalText
    // gives, so they share one sentence.
    case ProjectRefusal::kPages:
    case ProjectRefusal::kFrames:
    case ProjectRefusal::kHeaderItems:
    case ProjectRefusal::kSourceIndex:
    case ProjectRefusal::kSourceItems:
    case ProjectRefusal::kFrameIndex:
    case ProjectRefusal::kDiagramItems:
    case ProjectRefusal::kFrameComplement:
      return _("It is damaged: a count or a number in it does not agree with the rest of the file.");
    default: return wxString();
  }
}

// True when the contents themselves are at fault. A file that could not be opened or read, a lack
// of memory and a later version say nothing against the file, and SetAsideRefusedProject then
// leaves it in place.
bool ProjectRefusedAsDamaged(const kordal::project::ProjectLoadError& e) {
  using kordal::project::ProjectRefusal;
  switch (e.what) {
    case ProjectRefusal::kNone:
    case ProjectRefusal::kCannotOpen:
    case ProjectRefusal::kEmpty:
    case ProjectRefusal::kUnreadable:
    case ProjectRefusal::kNoMemory:
    case ProjectRefusal::kLaterVersion: return false;
    // A refusal kind added later counts as damage unless it is listed above, and its file would be
    // renamed at startup.
    default: return true;
  }
}

// Does more than word a message: it renames a damaged file and returns the sentence that tells the
// user what became of it. LoadDefaultProject installs it just for the time of its own load, so
// projects opened by hand are not renamed through it.
wxString SetAsideRefusedProject(const kordal::project::ProjectLoadError& e, const wxString& path) {
  const wxString empty = _("KordalRT starts with an empty project.");
  if (!ProjectRefusedAsDamaged(e))
    return _("KordalRT left it where it is and starts with an empty project; open another project to start with "
             "that one instead.");
  // Has to run before the text is built, since the message shows the name it returns; an empty
  // result means that the rename failed.
  const std::string aside = MoveAside(path.utf8_string(), ".unreadable");
  if (aside.empty()) return _("KordalRT could not rename it and leaves it where it is.") + " " + empty;
  return wxString::Format(_("KordalRT kept it as '%s'."), wxString::FromUTF8(aside)) + " " + empty;
}

// A checksum or item mismatch found in the file shows a warning, the rest an error. kPages and
// kFrames count as errors although ProjectRefusalReason groups them with the item mismatches.
int ProjectLoadIcon(const kordal::project::ProjectLoadError& e) {
  using kordal::project::ProjectRefusal;
  switch (e.what) {
    case ProjectRefusal::kChecksum:
    case ProjectRefusal::kHeaderItems:
    case ProjectRefusal::kSourceIndex:
    case ProjectRefusal::kSourceItems:
    case ProjectRefusal::kFrameIndex:
    case ProjectRefusal::kDiagramItems:
    case ProjectRefusal::kFrameComplement: return wxICON_WARNING;
    default: return wxICON_ERROR;
  }
}

}  // namespace kordal::app
