#pragma once
// The modal "Batch Process" dialog: the data files to process, the template (three built-in
// ones, then the user's batch templates) and the output format. OK stores the chosen
// template's text and the output format in the batch settings and the file list's folder
// under "Pathnames/Batch" in the registry; Cancel and a close request store nothing (a close
// request ends the modal loop with 0). The caller reads the results after ShowModal returned
// wxID_OK, before it destroys the dialog. GUI thread only.
#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <functional>

#include "daq/batch_templates.h"

class wxChoice;
class wxConfigBase;
class wxEditableFileBox;
class wxEnumChoice;

class BatchProcess : public wxDialog {
 public:
  // Runs the batch template manager on the same settings; returns its end code.
  using TemplateManager = std::function<int(wxWindow* parent, BatchTemplateSet* settings)>;

  // `registry` and `settings` must outlive the dialog. `documents` is the user's documents
  // folder, the start's parent folder when the registry has no "Pathnames/Batch".
  BatchProcess(wxWindow* parent, BatchTemplateSet* settings, wxConfigBase* registry, const wxString& documents,
               TemplateManager manager = {});

  void GetInputFiles(wxArrayString& files) const;
  // The rows' file names with extension, without their folders.
  void GetInputFileNames(wxArrayString& names) const;
  // The template choice's text; empty when nothing is chosen.
  wxString GetChoiceText() const;
  // The output format's code; -1 when none is chosen.
  int GetChoiceSelection() const;

  wxEditableFileBox* GetFileBox() const { return fileBox_; }
  wxChoice* GetTemplateChoice() const { return templateChoice_; }
  wxEnumChoice* GetOutputChoice() const { return outputChoice_; }

  // The three built-in templates' labels, in their order, translated.
  static wxArrayString BuiltInTemplates();

 private:
  void CreateControls(const wxString& documents);
  void FillTemplateChoice();
  void SelectTemplate(const wxString& name);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnManageTemplates(wxCommandEvent& event);
  void OnTemplateChoice(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  BatchTemplateSet* settings_;
  wxConfigBase* registry_;
  TemplateManager manager_;
  wxEditableFileBox* fileBox_ = nullptr;
  wxChoice* templateChoice_ = nullptr;
  wxEnumChoice* outputChoice_ = nullptr;
};
