// The batch command of the main window: the Batch Process dialog and the hand-over of its
// choices to the batch run.
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/filedlg.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/mdi.h"

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/projects/data_source_commands.h"
#include "app/commands/open_and_process.h"
#include "analysis/channel_copy.h"
#include "project/data_sources.h"
#include "util/file_helpers.h"
#include "util/gui/messages.h"
#include "util/gui/progress.h"
#include "app/shared/startup_settings.h"
#include "dialogs/batch_template_manager_dlg.h"
#include "util/log.h"

namespace kordal::app {

namespace {

// Carries the menu's open and batch commands into the open-and-process code, both through a
// BatchHost made on the stack for the call. The batch path shows the Batch Process dialog, copies
// its choices into a BatchRequest and hands that to an installed runner or to RunBatch, which
// turns the strings into UTF-8. The plain path asks for data files, remembers their folder and
// calls OpenDataFiles. Cancelling the first dialog of either path ends the command before a host
// is made.
std::optional<MainCommands::OpenChoice> ChooseDataFiles(wxWindow* parent, const wxString& folder) {
  wxFileDialog dialog(parent, _("Open"), folder, wxEmptyString, kordal::app::kDataFileWildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  MainCommands::OpenChoice choice;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& path : paths) choice.paths.push_back(path.utf8_string());
  choice.folder = dialog.GetDirectory();
  // The filter index counts from 0 in the order of kDataFileWildcard, and OpenDataFiles receives
  // it unchanged, so reordering the wildcard changes which number it gets for a filter.
  choice.filter = dialog.GetFilterIndex();
  return choice;
}

bool SystemClipboardText(const std::string& text) {
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  // SetData takes ownership of the data object, so it is not deleted here. The result is kept so
  // that the clipboard is closed whether or not the text was accepted.
  const bool set = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
  wxTheClipboard->Close();
  return set;
}

}  // namespace

// The batch run's services on this window: its loader and writers, the resampling with its
// progress, the backups, the clipboard and the headless-aware boxes.
class MainCommands::BatchHost : public kordal::app::OpenAndProcessHost {
 public:
  explicit BatchHost(MainCommands& commands) : commands_(commands) {}
  DataSource* Load(const std::string& path, const std::string& name, int32_t format, bool listed) override {
    return commands_.projects_.LoadDataFile(wxString::FromUTF8(path), wxString::FromUTF8(name), format, false, listed, false,
                               false);
  }
  void Free(DataSource* source) override { kordal::project::FreeDataSource(source); }
  bool Save(DataSource* source, const std::string& path, int32_t format) override {
    return commands_.projects_.SaveDataSource(source, wxString::FromUTF8(path), format);
  }
  // The user can stop in two ways, and the callback returns false for both. A cancelled dialog
  // also sets *aborted, while a skip ends this source's resampling and leaves *aborted as it was.
  // Nothing here resets *aborted, so the caller must pass it in as false.
  bool Resample(DataSource* source, bool* aborted) override {
    ProgressDialog progress(wxString::FromUTF8(source->display_name), wxEmptyString, 101);
    const auto report = [&](int percent, const std::string& message) {
      bool skip = false;
      if (!progress.Update(percent, wxString::FromUTF8(message), &skip)) *aborted = true;
      return !*aborted && !skip;
    };
    return resample_channels(source->file, kordal::app::kResampleStep, report) && !*aborted;
  }
  bool BackUp(const std::string& path) override { return MakeBackupCopy(path); }
  bool SetClipboardText(const std::string& text) override {
    return commands_.clipboardText_ ? commands_.clipboardText_(text) : SystemClipboardText(text);
  }
  void Message(const std::string& text, bool warning) override {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | (warning ? wxICON_WARNING : wxICON_INFORMATION));
  }
  void AfterOpen() override {
    commands_.windows_.UpdateMaxCycles();
    commands_.UpdateToolbarState();
  }

 private:
  MainCommands& commands_;
};

void MainCommands::OnBatchProcess(wxCommandEvent&) {
  AppOptions* options = GetAppOptions();
  if (options == nullptr) return;
  // Declared outside the block so that the choices outlive the dialog: the dialog and the registry
  // object are released before the run starts.
  BatchRequest request;
  {
    // The registry object stays open for the dialog's life: its OK writes the folder.
    const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
    const ProgramState* app = GetProgramState();
    const wxString documents =
        wxString::FromUTF8(app != nullptr ? app->folders.documents : kordal::app::SystemFolders().documents);
    // A local copy, so the built-in manager filled in below serves this call and the member stays
    // empty.
    BatchProcess::TemplateManager manager = batchTemplateManager_;
    if (!manager) {
      manager = [this](wxWindow* parent, BatchTemplateSet* settings) {
        BatchTemplateManager dialog(parent, settings, daq, projects_.GetDataSources());
        return dialog.ShowModal();
      };
    }
    BatchProcess dialog(&window_, &options->batchTemplates, registry.get(), documents, manager);
    if (dialog.ShowModal() != wxID_OK) return;
    dialog.GetInputFiles(request.files);
    dialog.GetInputFileNames(request.fileNames);
    request.templateText = dialog.GetChoiceText();
    request.outputFormat = dialog.GetChoiceSelection();
  }
  if (batchRunner_)
    batchRunner_(request);
  else
    RunBatch(request);
}

void MainCommands::DoOpenAndProcess(bool batch) {
  if (batch) {
    // Calls the handler directly with the id that the event table gives OnBatchProcess, so this
    // path does not go through DispatchRow or its hook.
    wxCommandEvent event(wxEVT_MENU, 1246);
    OnBatchProcess(event);
    return;
  }
  const wxString folder = projects_.DataFileFolder(kordal::app::kOpenFolderKey, "/KordalRT");
  const std::optional<OpenChoice> choice =
      openFilesChooser_ ? openFilesChooser_(folder) : ChooseDataFiles(&window_, folder);
  if (!choice) return;
  // Remembered before loading starts, so the folder is kept even when a file then fails to open.
  ProjectController::RememberDataFileFolder(kordal::app::kOpenFolderKey, choice->folder);
  BatchHost host(*this);
  kordal::app::OpenDataFiles(host, choice->paths, choice->filter);
}

void MainCommands::OnOpenDataFiles(wxCommandEvent&) { DoOpenAndProcess(false); }

void MainCommands::RunBatch(const BatchRequest& request) {
  AppOptions* options = GetAppOptions();
  kordal::app::BatchRun run;
  for (const wxString& file : request.files) run.paths.push_back(file.utf8_string());
  run.template_name = request.templateText.utf8_string();
  run.output_choice = request.outputFormat;
  BatchHost host(*this);
  // Used when there are no options, so the run can still be called with a template set, a
  // default-constructed one.
  const BatchTemplateSet none;
  kordal::app::RunBatch(host, run, options != nullptr ? options->batchTemplates : none);
}

}  // namespace kordal::app
