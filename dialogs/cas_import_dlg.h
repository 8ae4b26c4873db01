#pragma once
// The modal "CAS Import" dialog: a list of directories of CAS recordings, each converted into
// AVL I-Files beside it by Import (project/cas_import.h), with the progress in the main
// window's status bar and one summary box. Import ends the modal run with wxID_OK (also with
// an empty list), Cancel with wxID_CANCEL, a close request with 0 after storing the list's
// start folder under "Pathnames/ImportData"; Import and Cancel store nothing. A summary box
// that says the conversion failed lists under its first line which recordings or files were
// not converted whole and why (at most ten, then how many more). The opener
// holds the dialog on its stack and destroys it. GUI thread only.
#include <wx/dialog.h>

#include <functional>
#include <string>

#include "project/cas_import.h"

class wxConfigBase;
class wxEditableFileBox;

class CASImport : public wxDialog {
 public:
  // Converts one directory; what was not converted whole.
  using Converter = std::function<kordal::project::CasConversion(const std::string& folder)>;

  // `registry` must outlive the dialog; `documents` is the user's documents folder, whose
  // "KordalRT" folder the list starts in when "Pathnames/ImportData" is not stored.
  CASImport(wxWindow* parent, wxConfigBase* registry, const wxString& documents);

  wxEditableFileBox* GetFileBox() const { return fileBox_; }
  // test seam: the default is ConvertCasDirectory.
  void SetConverter(Converter converter) { converter_ = std::move(converter); }

 private:
  void CreateControls(const wxString& documents);
  void OnImport(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxConfigBase* registry_;
  wxEditableFileBox* fileBox_ = nullptr;
  Converter converter_;
};
