#pragma once
// The modal "CSV Import" wizard: up to six steps in one window over the wx-free model of
// project/csv_import.h (the file list, the preview grid with its row and column choices, the
// delimiter, decimal separator and fixed-resolution options). Finishing step 6 ends the modal run with wxID_OK
// and stores the five "Import/" values; Cancel, Escape and a close request end it with
// wxID_CANCEL; closing the window (however it ends) stores the file list's folder under
// "Pathnames/ImportData". The caller reads the model after wxID_OK, before it destroys the
// dialog. GUI thread only.
#include <wx/dialog.h>

#include <memory>

#include "project/csv_import.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxConfigBase;
class wxEditableFileBox;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

class CSVImport : public wxDialog {
 public:
  // `registry` must outlive the dialog; `documents` is the user's documents folder, whose
  // "KordalRT" folder the file list starts in when "Pathnames/ImportData" is not stored.
  CSVImport(wxWindow* parent, int32_t layout, wxConfigBase* registry, const wxString& documents);
  ~CSVImport() override;

  const kordal::project::CsvImportModel& model() const { return *model_; }
  // Entries of the file list, in list order.
  void GetFileList(wxArrayString& files) const;
  wxEditableFileBox* GetFileBox() const { return fileBox_; }
  wxGrid* GetGrid() const { return grid_; }
  // How often the fixed-resolution hint was shown.
  int HintsShown() const { return hints_shown_; }

 private:
  void CreateControls(const wxString& documents);
  wxSizer* CreateOptionsRow();
  wxSizer* CreateButtonRow();
  void CreateGrid();
  void ShowStep();
  void ShowOptions();
  void ShowDecimal();
  void ShowPreview();
  void Preselect(const kordal::project::CsvStepView& view);
  kordal::project::CsvStepInput StepInput() const;
  void Report(const std::string& message, int icon);
  void ShowHint();
  void StoreSettings();
  void OnNext(wxCommandEvent& event);
  void OnBack(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnDelimiter(wxCommandEvent& event);
  void OnOtherDelimiter(wxCommandEvent& event);
  void OnDecimal(wxCommandEvent& event);
  void OnFixedResolution(wxCommandEvent& event);
  void OnGridSelectCell(wxGridEvent& event);

  wxConfigBase* registry_;
  std::shared_ptr<kordal::project::CsvImportModel> model_;  // shared with the grid's table
  wxEditableFileBox* fileBox_ = nullptr;
  wxGrid* grid_ = nullptr;
  wxStaticText* delimiterLabel_ = nullptr;
  wxChoice* delimiterChoice_ = nullptr;
  wxStaticText* otherLabel_ = nullptr;
  wxTextCtrl* otherText_ = nullptr;
  wxStaticText* decimalLabel_ = nullptr;
  wxChoice* decimalChoice_ = nullptr;
  wxCheckBox* fixedCheck_ = nullptr;
  wxTextCtrl* resolutionText_ = nullptr;
  wxStaticText* pprLabel_ = nullptr;
  wxCheckBox* loadAfterCheck_ = nullptr;
  wxSizer* optionsRow_ = nullptr;  // one line, which the dialog is never narrower than
  wxTextCtrl* instruction_ = nullptr;
  wxButton* backButton_ = nullptr;
  int hints_shown_ = 0;
};
