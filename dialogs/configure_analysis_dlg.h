#pragma once
// "Configure Analysis": the analysis settings on one property grid (the rows of
// dialogs/analysis_settings_table.h), with OK, Cancel and "Reset Settings".
//
// The opener makes the dialog on its stack with a working copy of the settings and the live
// FileData, whose engine's volume-calculation method the dialog writes directly, runs
// ShowModal and decides what becomes of the two records afterwards. ShowModal answers
// wxID_OK after OK, when every property has been stored into its field; wxID_CANCEL after
// Cancel or Escape and 0 after a close request, both having read nothing from the grid.
// "Reset Settings" writes a built-in default set into both records at once (Cancel does not
// undo it) and rebuilds the grid, dropping every edit. A stored choice code that the row's
// list lacks is shown without a label and kept by OK unless the user picks an entry. GUI
// thread only; the two records must outlive the dialog.
#include <wx/dialog.h>

#include <functional>

#include "dialogs/analysis_settings_table.h"

struct AnalysisSettings;
struct FileData;
class wxButton;
class wxPropertyGrid;
class wxSingleChoiceDialog;

namespace kordal::dialogs {
inline constexpr int kAnalysisGridId = 1000;
inline constexpr int kResetSettingsId = 1003;
}  // namespace kordal::dialogs

class wxConfigureAnalysisDlg : public wxDialog {
 public:
  wxConfigureAnalysisDlg(wxWindow* parent, AnalysisSettings* config, FileData* fileData);

  wxPropertyGrid* Grid() const { return grid_; }
  // Clears the grid and builds every category and property from the records as they are now.
  void CreatePropertyGrid();

  // Shows the default-set choice and returns its modal result.
  using ChoiceRunner = std::function<int(wxSingleChoiceDialog& choice)>;
  // test seam: the default shows the choice modally; an empty function restores it.
  void SetChoiceRunner(ChoiceRunner runner);

 private:
  void CreateControls();

  void OnClose(wxCloseEvent& event);
  void TransferDataFromGrid(wxCommandEvent& event);
  void OnResetSettings(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  AnalysisSettings* config_;  // not owned
  FileData* fileData_;        // not owned
  wxPropertyGrid* grid_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxButton* resetButton_ = nullptr;
  wxButton* okButton_ = nullptr;
  ChoiceRunner choiceRunner_;

  wxDECLARE_EVENT_TABLE();
};
