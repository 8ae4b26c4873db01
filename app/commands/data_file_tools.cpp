#include "app/commands/data_file_tools.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <filesystem>
#include <system_error>

#include "project/can_log_import.h"
#include "project/ifile_survey.h"

namespace kordal::app {

namespace {

std::string FolderSetting(wxConfigBase& registry, const char* key, const std::string& documents) {
  wxString folder;
  if (registry.Read(key, &folder) && !folder.empty()) return folder.utf8_string();
  return documents + "/KordalRT";
}

void StoreFolderOf(wxConfigBase& registry, const char* key, const std::string& path) {
  registry.Write(key, wxString::FromUTF8(std::filesystem::path(path).parent_path().string()));
  registry.Flush();
}

class ProgramDataToolsUi : public DataToolsUi {
 public:
  explicit ProgramDataToolsUi(wxWindow* parent) : parent_(parent) {}

  std::optional<std::string> ChooseDatabase(const std::string& folder) override {
    wxFileDialog dialog(parent_, _("Open CAN Database"), wxString::FromUTF8(folder), wxEmptyString,
                        "CANdb Database (*.dbc)|*.dbc", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return Chosen(dialog);
  }
  std::optional<std::string> ChooseLog(const std::string& folder, int* filter) override {
    wxFileDialog dialog(parent_, _("Open"), wxString::FromUTF8(folder), wxEmptyString,
                        "CAN Log (*.asc;*.trc)|*.asc;*.trc", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    std::optional<std::string> chosen = Chosen(dialog);
    if (chosen && filter != nullptr) *filter = dialog.GetFilterIndex();
    return chosen;
  }
  std::optional<std::string> ChooseMatFile(const std::string& folder, const std::string& name) override {
    wxFileDialog dialog(parent_, _("Save As"), wxString::FromUTF8(folder), wxString::FromUTF8(name),
                        "ATIMAT (*.mat)|*.mat", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return Chosen(dialog);
  }
  std::optional<std::string> ChooseSurveyFolder(const std::string& folder) override {
    wxDirDialog dialog(parent_, _("Analyse IFiles"), wxString::FromUTF8(folder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
  }

 private:
  static std::optional<std::string> Chosen(wxFileDialog& dialog) {
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
  }
  wxWindow* parent_;
};

}  // namespace

std::unique_ptr<DataToolsUi> MakeDataToolsUi(wxWindow* parent) { return std::make_unique<ProgramDataToolsUi>(parent); }

void OpenCANLog(DataToolsUi& ui, wxConfigBase& registry, const std::string& documents) {
  const std::optional<std::string> database = ui.ChooseDatabase(FolderSetting(registry, "Pathnames/CANdb", documents));
  if (!database) return;
  StoreFolderOf(registry, "Pathnames/CANdb", *database);
  int filter = 0;
  const std::optional<std::string> log = ui.ChooseLog(FolderSetting(registry, "Pathnames/Open", documents), &filter);
  if (!log) return;
  StoreFolderOf(registry, "Pathnames/Open", *log);
  const std::filesystem::path log_path(*log);
  const std::string mat_name = log_path.stem().string() + ".mat";
  if (!ui.ChooseMatFile(log_path.parent_path().string(), mat_name)) return;
  kordal::project::LoadCANLog(*log, *database);
}

std::size_t AnalyseIFiles(DataToolsUi& ui, wxConfigBase& registry, const std::string& documents) {
  const std::optional<std::string> folder =
      ui.ChooseSurveyFolder(FolderSetting(registry, "Pathnames/ImportDataDir", documents));
  if (!folder) return 0;
  registry.Write("Pathnames/ImportDataDir", wxString::FromUTF8(*folder));
  registry.Flush();
  const std::string output_folder = documents + "/KordalRT";
  std::error_code error;
  std::filesystem::create_directories(output_folder, error);
  return kordal::project::SurveyIFiles(*folder, output_folder + "/ifile_versions.csv");
}

}  // namespace kordal::app
