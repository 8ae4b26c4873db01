// The main window's imports: the Import and Export chooser and its jobs, the CSV import wizard
// and the raw-data CSV files (turned into I-Files by project/csv_conversion.h with the main
// window's dialogs, boxes and progress), the CAS Import dialog, the TDMS and Vobix file
// imports and the configuration-script job.
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choicdlg.h>
#include <wx/intl.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/mdi.h"

#include "analysis/filedata.h"
#include "app/shared/app_options.h"
#include "app/commands/import_export.h"
#include "app/projects/data_source_commands.h"
#include "util/gui/progress.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/shared/startup_settings.h"
#include "dialogs/cas_import_dlg.h"
#include "dialogs/csv_import_dlg.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "project/csv_conversion.h"
#include "project/data_file_loader.h"
#include "project/data_sources.h"
#include "script/script.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

// Runs the imports the user picks in the chooser: OnImportExport stores the choice and passes its
// index to RunImportExportJob, which calls back through ImportExportHost into the MainCommands
// method for the job. The CSV jobs collect their input here and leave the conversion to the
// project code, which reaches the window again through CsvHost for dialogs, boxes, progress and
// loading. The other file jobs ask the project controller for a path. Folders and the last choice
// are kept in the registry between uses.
const char kCaption[] = "KordalRT";
const char kRawWildcard[] = "ASCII CSV (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*";

// The text is the key of the translation lookup, which gives the text itself back when the
// catalogue has no entry.
wxString Translated(const std::string& text) { return wxGetTranslation(wxString::FromUTF8(text)); }

// Falls back to asking the system for its folders when there is no program state yet to read them
// from.
wxString DocumentsFolder() {
  const ProgramState* app = GetProgramState();
  return wxString::FromUTF8(app != nullptr ? app->folders.documents : kordal::app::SystemFolders().documents);
}

// Has the same parameters and result as csvFilesChooser_, so ImportRawCSVFiles can use either.
// Cancelling gives nullopt, never an empty list of paths.
std::optional<std::pair<wxArrayString, wxString>> ChooseFilesWithDialog(wxWindow* parent, const wxString& folder,
                                                                        const wxString& wildcard) {
  wxFileDialog dialog(parent, _("Open"), folder, wxEmptyString, wildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  wxArrayString paths;
  dialog.GetPaths(paths);
  return std::make_pair(paths, dialog.GetDirectory());
}

}  // namespace

// The conversions' dialogs, boxes and progress on this window. Every box goes through
// ShowMessageBox, so a headless program never waits for one.
class MainCommands::CsvHost : public kordal::project::CsvConversionHost {
 public:
  // Keeps plain pointers to the commands, their window and the progress sink, so a host must not
  // outlive them; the imports here make it a local variable.
  explicit CsvHost(MainCommands* commands)
      : commands_(commands), frame_(&commands->window_), sink_(commands->host_.ProgressSink()) {}

  const DAQStructure* Daq() override { return commands_->daq; }
  bool EditEngine(DataSource* source) override {
    AppOptions* options = GetAppOptions();
    // The import's own source, which no list holds: without the list the dialog edits it alone.
    EditEngineDlg dialog(frame_, nullptr, source, options ? &options->engineDatabase : nullptr);
    // Only OK counts as an accepted edit; closing the dialog in another way tells the conversion
    // false.
    return dialog.ShowModal() == wxID_OK;
  }
  bool EditChannel(FileData* file, uint32_t channel) override {
    // The channel is used as an index without a check, so it must be one the file has. The dialog
    // gets a pointer into the file's own channels, not a copy.
    EditChannelDlg dialog(frame_, file, &file->channels[channel], false, false, false, commands_->daq);
    return dialog.ShowModal() == wxID_OK;
  }
  void ShowError(const std::string& text, const std::string& reason) override { Show(text, reason, wxICON_ERROR); }
  void ShowWarning(const std::string& text, const std::string& reason) override { Show(text, reason, wxICON_WARNING); }
  void Progress(const std::string& title, const std::string& message, int percent) override {
    // The status bar shows the title a progress report was made with: a new title, a new report.
    if (!title.empty() || !progress_) progress_ = std::make_unique<ProgressDialog>(Translated(title), "", 101, sink_);
    // With a maximum of 101, a percent of 100 still stays one step below the end. Calls with an
    // empty title update the report already open: a title at 0 percent, then an empty title at 50,
    // move one and the same report.
    progress_->Update(percent, Translated(message));
  }
  // Ends the report by destroying it. The next Progress call then starts a new one even if its
  // title is empty.
  void ProgressDone() override { progress_.reset(); }
  void LoadWritten(const std::string& path) override {
    const wxString name = wxString::FromUTF8(path);
    commands_->projects_.LoadDataFile(name, wxFileName(name).GetFullName(), 1, false, true, false, false);
  }
  bool ConfirmReplace(const std::string& path) override {
    const wxString text =
        wxString::Format(_("The file '%s' already exists.  Do you want to replace it?"), wxString::FromUTF8(path));
    // Any answer other than Yes keeps the existing file.
    return ShowMessageBox(text, kCaption, wxYES_NO | wxICON_QUESTION, frame_) == wxYES;
  }

 private:
  // Only the text is translated; the reason is shown as it came, below a blank line. An empty
  // reason adds nothing, so the box holds the text alone.
  void Show(const std::string& text, const std::string& reason, long icon) {
    const wxString shown = reason.empty() ? Translated(text) : Translated(text) + "\n\n" + wxString::FromUTF8(reason);
    ShowMessageBox(shown, kCaption, wxOK | icon, frame_);
  }

  MainCommands* commands_;
  wxWindow* frame_;
  kordal::gui::StatusSink* sink_;
  // Null between reports; Progress creates it on demand and owns it until ProgressDone or the
  // host's end.
  std::unique_ptr<ProgressDialog> progress_;
};

void MainCommands::ImportCSVWizard(int mode) {
  // The registry object stays open for the wizard's life: its finish and close write to it.
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  // Declared after the registry, so it is destroyed first and its raw registry pointer stays valid
  // to the end.
  CSVImport wizard(&window_, mode, registry.get(), DocumentsFolder());
  if (wizard.ShowModal() != wxID_OK) return;
  // A reference into the wizard, not a copy: the abscissa callback below reads it during the
  // conversion, so the wizard must stay in scope until ImportCsvWizardFiles returns.
  const kordal::project::CsvImportModel& model = wizard.model();
  kordal::project::CsvWizardChoice choice;
  choice.mode = mode;
  wxArrayString items;
  wizard.GetFileList(items);
  for (const wxString& item : items) choice.items.push_back(item.utf8_string());
  choice.names_row = model.names_row();
  choice.units_row = model.units_row();
  choice.data_row = model.data_row();
  choice.columns = model.columns();
  choice.load_after = model.load_after();
  choice.format = model.Format();
  // Captures the model by reference and defers the abscissa import until the conversion asks for
  // it, when the strokes are known. The choice must therefore not be kept beyond this method.
  choice.abscissa = [&model](Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution, std::string* reason) {
    return model.Import(abscissa, strokes, crank_resolution, reason);
  };
  CsvHost host(this);
  kordal::project::ImportCsvWizardFiles(choice, host);
}

void MainCommands::ImportRawCSVFiles() {
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  wxString folder;
  // Read returns false when no folder has been stored yet, and only then is the default below the
  // documents folder used.
  if (!registry->Read(kordal::app::kOpenFolderKey, &folder))
    folder = DocumentsFolder() + wxFileName::GetPathSeparator() + "KordalRT";
  const auto choice = csvFilesChooser_ ? csvFilesChooser_(&window_, folder, kRawWildcard)
                                       : ChooseFilesWithDialog(&window_, folder, kRawWildcard);
  if (!choice) return;
  // Stored before the conversions start, so the folder is remembered however they turn out. A
  // cancelled dialog has already returned and leaves the old value.
  registry->Write(kordal::app::kOpenFolderKey, choice->second);
  registry->Flush();
  CsvHost host(this);
  // One host serves all the chosen files, which are converted one after another in the order of
  // the list. The busy cursor lasts for one file's conversion at a time.
  for (const wxString& path : choice->first) {
    wxBusyCursor busy;
    kordal::project::ImportRawCsvFile(path.utf8_string(), host);
  }
}

void MainCommands::ImportCAS() {
  // The registry object stays open for the dialog's life: its close writes to it.
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  CASImport dialog(&window_, registry.get(), DocumentsFolder());
  // The result is not needed: nothing is done here after the dialog closes, whether by OK or
  // Cancel.
  dialog.ShowModal();
}

// The chooser's jobs on this window.
class MainCommands::ImportExportHost : public kordal::app::ImportExportJobs {
 public:
  explicit ImportExportHost(MainCommands* commands) : commands_(commands) {}
  void ExportAcquisition(int command_id) override {
    // Without an acquisition structure the source passed on is null, so ExportDataSource is still
    // called and has to deal with that case.
    commands_->projects_.ExportDataSource(commands_->daq ? commands_->daq->daq_source : nullptr, command_id);
  }
  void ImportCAS() override { commands_->ImportCAS(); }
  void ImportRawCSVFiles() override { commands_->ImportRawCSVFiles(); }
  void ImportCSVWizard(int mode) override { commands_->ImportCSVWizard(mode); }
  void ProcessScript() override { commands_->ProcessScript(); }
  void ImportTDMS() override { commands_->ImportTDMS(); }
  void ImportOpenData() override { commands_->ImportOpenData(); }
  void Warn(const wxString& text) override {
    ShowMessageBox(text, kCaption, wxOK | wxICON_WARNING, &commands_->window_);
  }

 private:
  MainCommands* commands_;
};

void MainCommands::OnImportExport(wxCommandEvent&) {
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  int index = 0;
  {
    // The inner block destroys the chooser before the job starts, so it is gone when the job opens
    // its own dialogs. Only the index is carried out of the block.
    wxSingleChoiceDialog chooser(&window_, _("Select the type of data to process"), _("Import and Export"),
                                 kordal::app::ImportExportLabels(), nullptr, wxCHOICEDLG_STYLE);
    chooser.SetSize(600, 400);
    // Follows SetSize because centring depends on the final size.
    PlaceCentred(&chooser);
    // With nothing stored the first row is preselected. Picking the third row stores 2, which
    // selects that row again the next time.
    chooser.SetSelection(static_cast<int>(registry->ReadLong(kordal::app::kImportExportKey, 0)));
    if (chooser.ShowModal() != wxID_OK) return;
    index = chooser.GetSelection();
  }
  // Written before the job runs, so the choice is kept even if the user cancels the job's own
  // dialog.
  registry->Write(kordal::app::kImportExportKey, static_cast<long>(index));
  registry->Flush();
  ImportExportHost jobs(this);
  // The index is a position in ImportExportLabels, so the labels and the jobs must keep the same
  // order; a row inserted in one alone would start the wrong job.
  kordal::app::RunImportExportJob(index, jobs);
}

void MainCommands::ImportDataFile(const wxString& title, const wxString& wildcard, bool open_data) {
  const kordal::app::FileDialogRequest request{
      title, projects_.DataFileFolder(kordal::app::kImportDataFolderKey, "/KordalRT/Recordings"), wxString(), wildcard,
      false};
  const std::optional<kordal::app::FileChoice> choice = projects_.Ui().ChooseFile(&window_, request, nullptr);
  if (!choice) return;
  ProjectController::RememberDataFileFolder(kordal::app::kImportDataFolderKey, choice->folder);
  // For open data the filter picked in the dialog decides the format, so the order of the patterns
  // in ImportOpenData's wildcard and OpenDataFormat belong together. A TDMS import ignores the
  // filter.
  const int32_t format = open_data ? kordal::app::OpenDataFormat(choice->filter) : kSourceFormatTDMS;
  projects_.LoadDataFile(choice->path, wxFileName(choice->path).GetFullName(), format, false, true, false, false);
  // Whether or not the file loaded.
  RenumberDataSources(projects_.GetDataSources());
  projects_.SetModified();
}

void MainCommands::ImportTDMS() { ImportDataFile(_("Import TDMS Data"), "NI TDMS (*.tdms)|*.tdms", false); }

void MainCommands::ImportOpenData() {
  ImportDataFile(_("Import open Data"), "Tamsen Data file (*.open)|*.open|Tamsen Data file (*.mf4)|*.mf4", true);
}

void MainCommands::ProcessScript() {
  const kordal::app::FileDialogRequest request{_("Open"),
                                               projects_.DataFileFolder(kordal::app::kScriptFolderKey, "/KordalRT"),
                                               wxString(), "Kordal Configuration File  (*.kcf)|*.kcf", false};
  const std::optional<kordal::app::FileChoice> choice = projects_.Ui().ChooseFile(&window_, request, nullptr);
  if (!choice) return;
  ProjectController::RememberDataFileFolder(kordal::app::kScriptFolderKey, choice->folder);
  {
    // The script runs on file data made just for it and released at the end of this block, before
    // the closing message waits for the user.
    const kordal::project::OwnedFileData file(Create_FileData());
    // The debug level is locked: the script's "debug-level" leaves it as it is.
    if (file) Process_Configuration_File(file.get(), choice->path.utf8_string().c_str(), true);
  }
  ShowMessageBox(_("Script processing complete"), kCaption, wxOK | wxICON_INFORMATION, &window_);
}

}  // namespace kordal::app
