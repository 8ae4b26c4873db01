#pragma once
// Two main-window operations on data files that no menu reaches yet: decoding a CAN log with a
// DBC database into the program's log (project/can_log_import.h), and surveying a folder tree
// of AVL I-Files into a CSV of their header versions (project/ifile_survey.h).
//
// The dialogs come through a DataToolsUi (the program's file dialogs, a fake in tests); each
// dialog's folder is remembered in the registry once the user confirms it ("Pathnames/CANdb",
// "Pathnames/Open", "Pathnames/ImportDataDir", each the documents folder's "KordalRT" while
// missing), and a cancel ends the operation there. The survey writes the user's own
// documents/KordalRT/ifile_versions.csv. GUI thread.
#include <wx/confbase.h>

#include <memory>
#include <optional>
#include <string>

class wxWindow;

namespace kordal::app {

class DataToolsUi {
 public:
  virtual ~DataToolsUi() = default;
  // "Open CAN Database" (*.dbc): the chosen file, or nothing on cancel.
  virtual std::optional<std::string> ChooseDatabase(const std::string& folder) = 0;
  // "Open" (*.asc, *.trc): the chosen log and the filter shown.
  virtual std::optional<std::string> ChooseLog(const std::string& folder, int* filter) = 0;
  // "Save As" (*.mat), starting with `name` in `folder`.
  virtual std::optional<std::string> ChooseMatFile(const std::string& folder, const std::string& name) = 0;
  // "Analyse IFiles": an existing folder.
  virtual std::optional<std::string> ChooseSurveyFolder(const std::string& folder) = 0;
};

// The program's file and folder dialogs on `parent`.
std::unique_ptr<DataToolsUi> MakeDataToolsUi(wxWindow* parent);

// The three dialogs, then the log decoded with the database. The ATIMAT name asked for is not
// used (nothing is written to it).
void OpenCANLog(DataToolsUi& ui, wxConfigBase& registry, const std::string& documents);

// The folder dialog, then the survey of the tree into documents/KordalRT/ifile_versions.csv;
// the number of lines written.
std::size_t AnalyseIFiles(DataToolsUi& ui, wxConfigBase& registry, const std::string& documents);

}  // namespace kordal::app
