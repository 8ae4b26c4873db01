#include "dialogs/batch_process_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "util/gui/enum_choice.h"
#include "util/gui/file_list.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

constexpr int kInputLabelId = 1000;
constexpr int kOutputLabelId = 1001;
constexpr int kTemplateLabelId = 1002;
constexpr int kOutputChoiceId = 1003;
constexpr int kTemplateChoiceId = 1004;
constexpr int kManageId = 1005;
constexpr int kFileBoxId = 1008;
const char kFolderKey[] = "Pathnames/Batch";
const char kWildcard[] =
    "All Supported (*.*)|*.*|AVL I-File (*.*)|*.*|Tamsen Data file (*.open)|*.open|NI TDMS (*.tdms)|*.tdms";

// A row of a label and a control that takes the spare width, with an optional button.
wxBoxSizer* LabelledRow(wxWindow* label, wxWindow* control, wxWindow* button = nullptr) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  if (button != nullptr) row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

}  // namespace

BatchProcess::BatchProcess(wxWindow* parent, BatchTemplateSet* settings, wxConfigBase* registry,
                           const wxString& documents, TemplateManager manager)
    : wxDialog(parent, wxID_ANY, _("Batch Process"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      settings_(settings),
      registry_(registry),
      manager_(std::move(manager)) {
  CreateControls(documents);
  FillTemplateChoice();
}

wxArrayString BatchProcess::BuiltInTemplates() {
  wxArrayString labels;
  labels.Add(_("Cycle Results & Stats"));
  labels.Add(_("Cycle Stats"));
  labels.Add(_("Resample Timebase"));
  return labels;
}

void BatchProcess::CreateControls(const wxString& documents) {
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 400, 300);

  auto* inputLabel = new wxStaticText(this, kInputLabelId, _("Input Files"));
  fileBox_ = new wxEditableFileBox(this, kFileBoxId, _("Files"), wxDefaultPosition, wxSize(-1, 300),
                                   wxEFB_ALLOW_ADD | wxEFB_ALLOW_EDIT | wxEFB_ALLOW_DELETE, "WxEditableFileBox1");
  wxString folder;
  if (registry_ == nullptr || !registry_->Read(kFolderKey, &folder))
    folder = documents + wxFileName::GetPathSeparator() + "KordalRT";
  fileBox_->default_folder = folder;
  fileBox_->wildcard = kWildcard;

  auto* templateLabel = new wxStaticText(this, kTemplateLabelId, _("Batch Template"));
  templateChoice_ = new wxChoice(this, kTemplateChoiceId);
  auto* manage = new wxButton(this, kManageId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // The manager changes the settings at once; with none to run the button has nothing to do.
  manage->Enable(static_cast<bool>(manager_));

  auto* outputLabel = new wxStaticText(this, kOutputLabelId, _("Output Format"));
  wxArrayString formats;
  formats.Add(_("Clipboard HTML"));
  formats.Add(_("CSV"));
  formats.Add(_("AVL IFile"));
  formats.Add(_("MATLAB"));
  formats.Add(_("MS Excel"));
  outputChoice_ = new wxEnumChoice(this, kOutputChoiceId, wxDefaultPosition, wxDefaultSize, formats,
                                   {kBatchClipboardHtml, kBatchCsv, kBatchAvlIFile, kBatchMatlab, kBatchExcel});
  outputChoice_->SetSelectedValue(static_cast<int>(settings_->option));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxRIGHT, 10);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(inputLabel, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(fileBox_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(LabelledRow(templateLabel, templateChoice_, manage), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(LabelledRow(outputLabel, outputChoice_), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);

  Bind(wxEVT_BUTTON, &BatchProcess::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &BatchProcess::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &BatchProcess::OnManageTemplates, this, kManageId);
  Bind(wxEVT_CHOICE, &BatchProcess::OnTemplateChoice, this, kTemplateChoiceId);
  Bind(wxEVT_CLOSE_WINDOW, &BatchProcess::OnClose, this);
  SetFocus();
  PlaceCentred(this);
}

void BatchProcess::FillTemplateChoice() {
  templateChoice_->Clear();
  templateChoice_->Append(BuiltInTemplates());
  for (const BatchTemplate* t = settings_->templates; t != nullptr; t = t->next)
    templateChoice_->Append(wxString::FromUTF8(t->name));
  if (settings_->text.empty())
    templateChoice_->SetSelection(0);
  else
    SelectTemplate(wxString::FromUTF8(settings_->text));
}

void BatchProcess::SelectTemplate(const wxString& name) {
  // FindString ignores case by default; a template is chosen by its exact name.
  templateChoice_->SetSelection(templateChoice_->FindString(name, true));
}

void BatchProcess::GetInputFiles(wxArrayString& files) const {
  files.Clear();
  fileBox_->GetItems(files);
}

void BatchProcess::GetInputFileNames(wxArrayString& names) const {
  wxArrayString files;
  GetInputFiles(files);
  names.Clear();
  for (const wxString& file : files) names.Add(wxFileName(file).GetFullName());
}

wxString BatchProcess::GetChoiceText() const {
  return templateChoice_ != nullptr ? templateChoice_->GetStringSelection() : wxString();
}

int BatchProcess::GetChoiceSelection() const {
  return outputChoice_ != nullptr ? outputChoice_->GetSelectedValue() : static_cast<int>(kBatchCsv);
}

void BatchProcess::OnOK(wxCommandEvent&) {
  if (registry_ != nullptr) {
    registry_->Write(kFolderKey, fileBox_->default_folder);
    registry_->Flush();
  }
  settings_->text = GetChoiceText().utf8_string();
  settings_->option = static_cast<uint32_t>(GetChoiceSelection());
  EndModal(wxID_OK);
}

void BatchProcess::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void BatchProcess::OnManageTemplates(wxCommandEvent&) {
  if (!manager_ || manager_(this, settings_) != wxID_OK) return;
  FillTemplateChoice();
}

void BatchProcess::OnTemplateChoice(wxCommandEvent&) {
  if (templateChoice_->GetStringSelection() == _("Resample Timebase")) outputChoice_->SetSelectedValue(kBatchAvlIFile);
}

void BatchProcess::OnClose(wxCloseEvent&) {
  // The dialog lives on its caller's stack: end the modal loop rather than destroy it.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
