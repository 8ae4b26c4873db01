/*
 * Builds a dialog around an editable list of folders and runs a converter over each listed folder
 * in turn, on the GUI thread, so the window waits until the last one is done. The problems of all
 * runs are gathered in one list, and that list alone decides which of two summary boxes appears.
 * Each of the three button and close handlers ends the modal run with its own code, and only the
 * close handler writes to the configuration.
 */
#include "dialogs/cas_import_dlg.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "util/gui/file_list.h"
#include "util/gui/messages.h"
#include "util/gui/progress.h"
#include "util/gui/window_helpers.h"

namespace {

constexpr int kFileBoxId = 1000;
constexpr int kHelpId = 1001;
const char kFolderKey[] = "Pathnames/ImportData";
const char kCaption[] = "KordalRT";
constexpr size_t kNamedProblems = 10;

// FromUTF8 gives an empty string for bytes that are not valid UTF-8. A non-empty text that comes
// back empty is therefore converted again with the current locale's encoding, so the problem does
// not vanish from the box.
wxString Shown(const std::string& text) {
  const wxString utf8 = wxString::FromUTF8(text);
  return utf8.empty() && !text.empty() ? wxString(text) : utf8;
}

// The problems under the box's first line: the first ten, then how many more there are.
wxString ProblemLines(const kordal::project::CasProblems& problems) {
  wxString lines;
  const size_t named = std::min(problems.size(), kNamedProblems);
  for (size_t i = 0; i < named; ++i) lines += "\n" + Shown(problems[i]);
  // With 13 problems ten are named and the last line reads "and 3 more"; with exactly ten there is
  // no such line.
  if (problems.size() > named)
    lines += "\n" + wxString::Format(_("and %lu more"), static_cast<unsigned long>(problems.size() - named));
  return lines;
}

}  // namespace

CASImport::CASImport(wxWindow* parent, wxConfigBase* registry, const wxString& documents)
    : wxDialog(parent, wxID_ANY, _("CAS Import"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      registry_(registry),
      converter_(kordal::project::ConvertCasDirectory) {
  CreateControls(documents);
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 635, 500);
  SetMinSize(wxSize(635, 500));
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
  SetFocus();
}

void CASImport::CreateControls(const wxString& documents) {
  fileBox_ = new wxEditableFileBox(this, kFileBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxEFB_ALLOW_ADD | wxEFB_ALLOW_EDIT | wxEFB_ALLOW_DELETE | wxEFB_DIRECTORIES,
                                   "editableFileBox");
  wxString folder;
  // The null test must come first: without a configuration object, or without a stored folder, the
  // list starts in the KordalRT folder under the documents folder.
  if (registry_ == nullptr || !registry_->Read(kFolderKey, &folder))
    folder = documents + wxFileName::GetPathSeparator() + "KordalRT";
  fileBox_->default_folder = folder;
  auto* help = new wxTextCtrl(this, kHelpId,
                              _("Select the directories of CAS data to process.  Directories can be dragged on to the "
                                "window.\nIFiles will be located in the same directory as the CAS data"),
                              wxDefaultPosition, wxSize(-1, 53), wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, _("Import")));
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxLEFT, 10);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(fileBox_, 1, wxEXPAND | wxALL, 10);
  sizer->Add(help, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizer(sizer);
  // The handlers do not call Skip(), so wxDialog's own handling of these two buttons does not run
  // after them and the modal result is the one set here.
  Bind(wxEVT_BUTTON, &CASImport::OnImport, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CASImport::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CASImport::OnClose, this);
}

void CASImport::OnImport(wxCommandEvent&) {
  wxArrayString folders;
  fileBox_->GetItems(folders);
  // An empty list shows no progress and no box and goes straight to EndModal.
  if (!folders.empty()) {
    ProgressDialog progress(_("CAS Import"), wxEmptyString, 101);
    kordal::project::CasProblems problems;
    for (size_t i = 0; i < folders.size(); ++i) {
      // The percentage counts finished folders: with four folders it shows 0, 25, 50 and 75, so it
      // stays below 100 while a conversion is running.
      progress.Update(static_cast<int>(100 * i / folders.size()), wxString::Format(_("Converting %s"), folders[i]));
      // every directory, whatever the others gave
      const kordal::project::CasConversion converted = converter_(folders[i].utf8_string());
      problems.insert(problems.end(), converted.problems.begin(), converted.problems.end());
    }
    progress.SetValue(-1);
    if (problems.empty())
      ShowMessageBox(_("CAS conversion complete"), kCaption, wxOK | wxICON_INFORMATION, this);
    else
      ShowMessageBox(_("One or more CAS recordings failed to convert correctly") + ProblemLines(problems), kCaption,
                     wxOK | wxICON_EXCLAMATION, this);
  }
  EndModal(wxID_OK);
}

void CASImport::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void CASImport::OnClose(wxCloseEvent&) {
  if (registry_ != nullptr) {
    registry_->Write(kFolderKey, fileBox_->default_folder);
    // Flush writes the folder out now instead of leaving it until the configuration object is
    // destroyed.
    registry_->Flush();
  }
  EndModal(0);  // the opener destroys the dialog
}
