// The main window's operations on its data sources: saving one to a file, the save question,
// closing, reloading, replacing, removing and re-opening a source, the reload of a recording
// into the acquisition's own source, and the Linked X-Axes tool. Diagrams name a source by its
// unique id, so a reload keeps the id, a replace moves the plots from the old id to the new
// one and a remove drops the plots of the id. What these decide without a window is
// app/projects/data_source_commands.h; the list itself is project/data_sources.h.
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "app/shared/display_update_guard.h"
#include "app/projects/project_controller.h"
#include "daq/acquisition_view.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "project/data_sources.h"
#include "util/log.h"

namespace kordal::app {

namespace {

wxString NameWithoutFolder(const wxString& path) { return wxFileName(path).GetFullName(); }

}  // namespace

// ---- Saving ----------------------------------------------------------------------------------

bool ProjectController::SaveDataSource(DataSource* source, const wxString& path, int32_t format) {
  if (!source || path.empty()) return false;
  wxBusyCursor busy;
  if (format == kFormatNone) return false;
  // A CSV file of the acquisition's data describes the set-up it was acquired with.
  kordal::daq::AcquisitionSetupSnapshot setup;
  if (source->acquisition) kordal::daq::TakeAcquisitionSetupSnapshot(daq, &setup);
  errno = 0;
  if (projectFiles_->WriteDataSource(source, path, format, source->acquisition ? &setup.view : nullptr)) {
    source->saved = 1;
    return true;
  }
  const int error = errno;
  projectUi_->Ask(&window_, SaveFailureMessage(format, path, error), "KordalRT", wxOK | SaveFailureIcon(format));
  return false;
}

DataSaveAnswer ProjectController::AskSaveChangedSource(DataSource* source) {
  const int answer = projectUi_->Ask(
      &window_, _("Changes have been made to this data file.  Do you want to save these?"),
      wxString::FromUTF8(source->display_name), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT, true);
  if (answer == wxNO) return DataSaveAnswer::kNotSaved;
  if (answer != wxYES) return DataSaveAnswer::kCancel;
  wxString path = wxString::FromUTF8(source->file_name);
  int32_t format = source->format;
  if (!SavesOverOwnFile(format)) {
    // Under the file's own name the save would replace data the source does not hold or the
    // loader could no longer read.
    wxFileName proposed(path);
    proposed.SetExt("dat");
    FileDialogRequest request{_("Save As"), proposed.GetPath(), proposed.GetFullName(), "AVL I-File (*.*)|*.*", true};
    const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
    if (!choice) return DataSaveAnswer::kCancel;
    path = choice->path;
    format = kFormatIFile;
  }
  // A write that failed keeps the changes: the operation that asked must not go on to lose them.
  return SaveDataSource(source, path, format) ? DataSaveAnswer::kSaved : DataSaveAnswer::kCancel;
}

// ---- Close, reload, replace ------------------------------------------------------------------

void ProjectController::CloseDataSource(int32_t n) {
  DataSource* source = FindDataSource(n);
  if (!source) return;
  if (!source->saved && AskSaveChangedSource(source) == DataSaveAnswer::kCancel) return;
  {
    DisplayUpdateGuard held;
    kordal::project::ReleaseDataSourceData(source);
    source->saved = 1;
    host_.ClearAllDiagrams();
  }
  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
  SetModified();
}

void ProjectController::ReloadDataSource(int32_t n) {
  DataSource* source = FindDataSource(n);
  if (!source) return;
  DataSource* fresh = LoadDataFile(wxString::FromUTF8(source->file_name), wxString::FromUTF8(source->display_name),
                                   source->format, false, false, false, false);
  if (!fresh) return;
  {
    DisplayUpdateGuard held;
    kordal::project::ReleaseDataSourceData(source);
    source->file = std::exchange(fresh->file, nullptr);
    source->analysis = std::exchange(fresh->analysis, nullptr);
    kordal::project::FreeDataSource(fresh);
    host_.ClearAllDiagrams();
  }
  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
}

void ProjectController::ReplaceDataFile(int32_t n) {
  DataSource* old_source = FindDataSource(n);
  if (!old_source) return;
  const FileDialogRequest request{_("Replace"), DataFileFolder(kOpenFolderKey, "/KordalRT"), wxString(),
                                  kDataFileWildcard, false};
  const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
  if (!choice) return;
  RememberDataFileFolder(kOpenFolderKey, choice->folder);
  DataSource* fresh = LoadDataFile(choice->path, NameWithoutFolder(choice->path),
                                   FormatForDataFileFilter(choice->filter), false, true, false, false);
  if (fresh) {
    DisplayUpdateGuard held;
    host_.ReplaceDataSources(old_source->unique_id, fresh->unique_id, fresh, -1);
    DeleteDataSource(old_source);
    SetModified();
  }
  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
}

// ---- Remove ------------------------------------------------------------------------------------

bool ProjectController::RemoveDataSource(int32_t n, bool without_confirmation) {
  DataSource* source = FindDataSource(n);
  if (!source) return false;
  if (!source->saved && AskSaveChangedSource(source) == DataSaveAnswer::kCancel) return false;
  if (!without_confirmation &&
      projectUi_->Ask(&window_,
                      _("Are you sure you want to close this file and remove channels from all pages and diagrams?"),
                      wxString::FromUTF8(source->display_name), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
    return false;
  {
    DisplayUpdateGuard held;
    // By id: the plots of another source with the same id go too.
    host_.ReplaceDataSources(source->unique_id, kNoSourceId, nullptr, -1);
    DeleteDataSource(source);
    host_.ClearAllDiagrams();
  }
  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
  SetModified();
  return true;
}

bool ProjectController::RemoveAllDataSources() {
  while (DataSource* first = FindDataSource(0)) {
    const std::string name = first->display_name;
    if (!RemoveDataSource(0, true) || FindDataSource(0) == first) {
      kordal::log::Entry("Removing the data sources stopped at '" + name + "': the user cancelled");
      return false;
    }
  }
  return true;
}

// ---- Re-open and the acquisition's reload --------------------------------------------------------

bool ProjectController::ReopenDataSource(const wxString& path, uint32_t unique_id, int32_t format) {
  const wxFileName file(path);
  const FileDialogRequest request{wxString::Format(_("Re-open %s"), file.GetFullName()),
                                  file.GetPath(),
                                  file.GetFullName(),
                                  kDataFileWildcard,
                                  false,
                                  DataFileFilterForFormat(format)};
  for (;;) {
    const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
    if (!choice) return false;
    RememberDataFileFolder(kOpenFolderKey, choice->folder);
    DataSource* loaded = LoadDataFile(choice->path, NameWithoutFolder(choice->path), 0, false, false, false, false);
    if (!loaded) continue;
    // The project's plots look for the id the project stored, not the one of the new names.
    loaded->unique_id = unique_id;
    kordal::project::AppendDataSource(&dataSources, loaded);
    return true;
  }
}

void ProjectController::OnReloadAcquisition(wxCommandEvent&) {
  // The menu showed the state of its last opening: the tool bar may have gone online since.
  // The load itself refuses too, for a run that started while the dialog was open.
  if (RefuseWhileAcquiring()) return;
  const FileDialogRequest request{_("Reload Acquisition"),
                                  DataFileFolder(kReloadAcquisitionFolderKey, "/KordalRT/Recordings"), wxString(),
                                  kDataFileWildcard, false};
  const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
  if (!choice) return;
  const wxString name = wxString::Format(_("Data Acquisition (%s)"), NameWithoutFolder(choice->path));
  RememberDataFileFolder(kReloadAcquisitionFolderKey, choice->folder);
  if (!LoadDataFile(choice->path, name, FormatForDataFileFilter(choice->filter), true, false, false, false))
    kordal::log::Entry("Failed to reload previous acquisition");
}

void ProjectController::OnToggleLinkedXAxes(wxCommandEvent&) {
  host_.SetLinkedXAxes(!host_.LinkedXAxes());
  host_.UpdateToolbarState();
}

}  // namespace kordal::app
