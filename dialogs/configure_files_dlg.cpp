/*
 * Shows the recording's file settings in controls and stores them in the DAQStructure once OK has
 * passed its checks. The constructor builds the controls, fills them from the settings and, in
 * save-recording mode, changes the labels and limits the cycle count. OnOK reads the controls into
 * one RecordingFileChoices, which the file questions, the format warning and the final store
 * share. The file name follows the selected format throughout, through ShowNameOfFormat and
 * ReadChoices. Cancel or a close request stores nothing.
 */
#include "dialogs/configure_files_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

#include "daq/recording_paths.h"
#include "util/file_helpers.h"
#include "util/gui/messages.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

using namespace kordal::dialogs;

// The event table binds the browse button and the three format buttons by these ids, so
// CreateControls must give the controls the same ones. The check boxes, the comment and the count
// have no handlers here; their state is read on OK.
constexpr int kFileTextId = 1019;
constexpr int kBrowseId = 1011;
constexpr int kCommentId = 1018;
constexpr int kIFileId = 1004;
constexpr int kMatlabId = 1003;
constexpr int kCsvId = 1002;
constexpr int kRawId = 1009;
constexpr int kCycleId = 1008;
constexpr int kCrankId = 1007;
constexpr int kIncrementId = 1010;
constexpr int kOverwriteId = 1005;
constexpr int kRearmId = 1006;
constexpr int kCyclesLabelId = 1014;
constexpr int kCyclesId = 1017;
constexpr int kFileLength = 4095;
constexpr int kCommentLength = 255;
// Registry entry behind the "Don't remind me again" box, read and written in FormatAccepted.
const char kWarningKey[] = "WarnAboutNonAVLFiles";

// The dialog model and file helpers take UTF-8 strings while the controls hold wxString. Text and
// Utf8 make the conversion in each direction, so names with accents survive the round trip.
wxString Text(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.utf8_string(); }

std::optional<std::string> ChooseFolder(wxWindow* parent, const std::string& start) {
  wxDirDialog dialog(parent, _("Choose destination directory"), Text(start));
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return Utf8(dialog.GetPath());
}

wxConfigureFilesDlg::FolderChooser& InstalledChooser() {
  // A function-local static is set up on first use and handed out by reference. SetFolderChooser
  // assigns through that reference, so a replacement applies to every dialog in the process until
  // it is set again.
  static wxConfigureFilesDlg::FolderChooser chooser = ChooseFolder;
  return chooser;
}

bool Ask(wxWindow* parent, const char* question) {
  // Takes the untranslated question and translates it here. Any answer other than Yes counts as a
  // refusal.
  return ShowMessageBox(wxGetTranslation(question), "KordalRT", wxYES_NO | wxICON_WARNING, parent) == wxYES;
}

// The format warning with its "Don't remind me again" box; headless, the box's answer without a user.
FormatAnswer AskFormat(wxWindow* parent, bool* dont_remind) {
  const int answer = ShowMessageBox(wxGetTranslation(kFormatWarning), "KordalRT", wxYES_NO | wxCANCEL | wxICON_WARNING,
                                    parent, BoxOptions::CheckBox(_("Don't remind me again"), dont_remind));
  // Whatever is neither Yes nor No becomes kCancel.
  return answer == wxYES ? FormatAnswer::kYes : answer == wxNO ? FormatAnswer::kNo : FormatAnswer::kCancel;
}

RecordingFileFacts FactsOf(const std::string& file) {
  RecordingFileFacts facts;
  const wxFileName name(Text(file));
  // An empty name is ruled out first and never counts as an existing file.
  facts.file_exists = !file.empty() && name.FileExists();
  // A bare name such as "0001.001" has no folder part, so the current directory is tested in its
  // place.
  facts.folder_writable = wxFileName::IsDirWritable(name.GetPath().empty() ? wxString(".") : name.GetPath());
  // A file that does not exist yet counts as writable; whether it can be created is left to
  // folder_writable.
  facts.file_writable = !facts.file_exists || name.IsFileWritable();
  return facts;
}

// The control takes the spare width; the label and the optional button keep their own size.
wxBoxSizer* Row(wxWindow* label, wxWindow* control, wxWindow* button = nullptr) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
  row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
  if (button != nullptr) row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  return row;
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(wxConfigureFilesDlg, wxDialog)
  EVT_BUTTON(wxID_OK, wxConfigureFilesDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, wxConfigureFilesDlg::OnCancel)
  EVT_BUTTON(kBrowseId, wxConfigureFilesDlg::OnBrowse)
  EVT_RADIOBUTTON(kIFileId, wxConfigureFilesDlg::OnFormat)
  EVT_RADIOBUTTON(kMatlabId, wxConfigureFilesDlg::OnFormat)
  EVT_RADIOBUTTON(kCsvId, wxConfigureFilesDlg::OnFormat)
  EVT_CLOSE(wxConfigureFilesDlg::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    void wxConfigureFilesDlg::SetFolderChooser(FolderChooser chooser) {
  // An empty function brings back the real folder dialog, so a test can undo its replacement.
  InstalledChooser() = chooser ? std::move(chooser) : FolderChooser(ChooseFolder);
}

wxConfigureFilesDlg::wxConfigureFilesDlg(wxWindow* parent, DAQStructure* daq, int mode, wxConfigBase* registry)
    : wxDialog(parent, wxID_ANY, _("Configure File"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      daq_(daq),
      mode_(mode),
      registry_(registry) {
  SetIcons(kordal::gui::ProgramIcons());
  // The controls must exist before the settings are transferred. The save mode comes last because
  // SetCyclesToRecord replaces both the range and the value that the transfer gave the cycle
  // field.
  CreateControls();
  TransferSettingsToControls();
  if (mode_ == kSaveRecordingMode) {
    SetTitle(_("Save Recording"));
    ok_button->SetLabel(_("Save"));
    cycles_label->SetLabel(_("Cycles to Save"));
    // Without a DAQStructure the save range is formed from 0 recorded cycles.
    SetCyclesToRecord(daq_ != nullptr ? daq_->recording_cycles : 0);
  }
  // The size is fixed before Layout and centring, as both work from it.
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 590, 350);
  Layout();
  PlaceCentred(this);
  comment_text->SetFocus();
}

void wxConfigureFilesDlg::CreateControls() {
  file_text = new wxTextCtrl(this, kFileTextId, "0001.001");
  file_text->SetMaxLength(kFileLength);
  browse_button = new wxButton(this, kBrowseId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  comment_text = new wxTextCtrl(this, kCommentId, _("Comment"));
  comment_text->SetMaxLength(kCommentLength);
  // wxRB_GROUP starts a new group, and the two radio buttons created next join it. Creating
  // another radio button in between, or moving the flag, would change which ones exclude each
  // other.
  ifile_radio = new wxRadioButton(this, kIFileId, _("AVL IFile"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  matlab_radio = new wxRadioButton(this, kMatlabId, _("MATLAB"));
  csv_radio = new wxRadioButton(this, kCsvId, _("ASCII CSV"));
  cycles_label = new wxStaticText(this, kCyclesLabelId, _("Cycles To Record"));
  // The recording's own limits: what the field takes is what the recording is set to.
  cycles_spin = new wxSpinCtrl(this, kCyclesId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               kFewestCyclesToRecord, kMostCyclesToRecord, kFewestCyclesToRecord);
  kordal::gui::TakeTypedNumbers(cycles_spin);
  // With the id wxID_OK and as the default button, it reaches OnOK on a click and on Enter.
  ok_button = new wxButton(this, wxID_OK, _("OK"));
  ok_button->SetDefault();

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(Row(new wxStaticText(this, 1016, _("Filename")), file_text, browse_button), 0, wxEXPAND | wxALL, 10);
  top->Add(Row(new wxStaticText(this, 1015, _("Comment")), comment_text), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* formats = new wxBoxSizer(wxHORIZONTAL);
  for (wxRadioButton* radio : {ifile_radio, matlab_radio, csv_radio}) formats->Add(radio, 0, wxRIGHT, 20);
  top->Add(formats, 0, wxALL, 10);
  // This call also creates the six check boxes, so it has to come before anything reads or sets
  // them.
  top->Add(CreateOptionRows(), 0, wxLEFT | wxRIGHT, 10);
  top->Add(Row(cycles_label, cycles_spin), 0, wxALL, 10);
  top->AddStretchSpacer(1);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer(1);
  buttons->Add(ok_button, 0, wxRIGHT, 10);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);
}

wxSizer* wxConfigureFilesDlg::CreateOptionRows() {
  raw_check = new wxCheckBox(this, kRawId, _("Raw Data"));
  cycle_check = new wxCheckBox(this, kCycleId, _("Cycle Analysis"));
  crank_check = new wxCheckBox(this, kCrankId, _("Crank Angle Analysis"));
  increment_check = new wxCheckBox(this, kIncrementId, _("Auto Increment File Number"));
  overwrite_check = new wxCheckBox(this, kOverwriteId, _("Overwrite Existing Files"));
  rearm_check = new wxCheckBox(this, kRearmId, _("Auto Rearm"));
  auto* grid = new wxFlexGridSizer(3, 2, 10, 10);
  // The grid fills row by row, so the boxes alternate: the outputs to record stand in the left
  // column, the numbering, overwriting and rearming options in the right.
  for (wxCheckBox* box : {raw_check, increment_check, cycle_check, overwrite_check, crank_check, rearm_check})
    grid->Add(box);
  return grid;
}

void wxConfigureFilesDlg::TransferSettingsToControls() {
  // Without settings the controls keep the texts and states CreateControls gave them.
  if (daq_ == nullptr) return;
  // Each control takes its value from this one reading of the settings. For the format, CSV and
  // MATLAB select their own buttons and any other code falls back to AVL IFile.
  const RecordingFileChoices choices = ChoicesOf(*daq_);
  // ChangeValue sets the text without sending a text event, as SetValue would.
  file_text->ChangeValue(Text(choices.file));
  comment_text->ChangeValue(Text(choices.comment));
  cycles_spin->SetValue(choices.cycles);
  increment_check->SetValue(choices.auto_increment);
  overwrite_check->SetValue(choices.overwrite);
  rearm_check->SetValue(choices.auto_rearm);
  raw_check->SetValue(choices.raw_data);
  cycle_check->SetValue(choices.cycle_analysis);
  crank_check->SetValue(choices.crank_angle_analysis);
  (choices.format == kFormatCSV      ? csv_radio
   : choices.format == kFormatMATLAB ? matlab_radio
                                     : ifile_radio)
      ->SetValue(true);
}

void wxConfigureFilesDlg::SetCyclesToRecord(uint32_t n) {
  // Outside save-recording mode the field keeps the recording's own limits and the configured
  // count.
  if (mode_ != kSaveRecordingMode) return;
  const CycleRange range = SaveCycleRange(n);
  // The range has to be set first, because the spin control holds a value within its current
  // range. The maximum is then preselected, so by default as many cycles as possible are saved.
  cycles_spin->SetRange(range.minimum, range.maximum);
  cycles_spin->SetValue(range.maximum);
}

uint32_t wxConfigureFilesDlg::SelectedFormat() const {
  if (ifile_radio->GetValue()) return kFormatIFile;
  if (matlab_radio->GetValue()) return kFormatMATLAB;
  if (csv_radio->GetValue()) return kFormatCSV;
  // Reached when no radio button is on; the callers then pass 0 as the format.
  return 0;
}

RecordingFileChoices wxConfigureFilesDlg::ReadChoices() const {
  RecordingFileChoices choices;
  // The name is adapted to the format here as well, so the stored name is right even if the box
  // has not been refreshed.
  choices.file = RecordingNameForFormat(Utf8(file_text->GetValue()), SelectedFormat());
  choices.comment = Utf8(comment_text->GetValue());
  choices.format = SelectedFormat();
  choices.raw_data = raw_check->GetValue();
  choices.cycle_analysis = cycle_check->GetValue();
  choices.crank_angle_analysis = crank_check->GetValue();
  choices.auto_increment = increment_check->GetValue();
  choices.overwrite = overwrite_check->GetValue();
  choices.auto_rearm = rearm_check->GetValue();
  choices.cycles = cycles_spin->GetValue();
  return choices;
}

// The format warning, whatever the file questions answered; the setting is read and written
// in the registry.
bool wxConfigureFilesDlg::FormatAccepted(uint32_t format) {
  long stored = -1;
  // A missing entry is passed to CheckFormat as -1. Without a registry the setting is 1 and the
  // answer is not kept.
  if (registry_ != nullptr && !registry_->Read(kWarningKey, &stored)) stored = -1;
  const int setting = registry_ != nullptr ? static_cast<int>(stored) : 1;
  const FormatOutcome outcome =
      CheckFormat(format, setting, [this](bool* dont_remind) { return AskFormat(this, dont_remind); });
  if (outcome.select_ifile) {
    // Setting a radio button from code sends no event, so OnFormat does not run and the name has
    // to be refreshed by hand.
    ifile_radio->SetValue(true);
    ShowNameOfFormat();
  }
  // A negative write_warning means there is nothing to store. Flush writes the answer out at once
  // instead of when the configuration object is destroyed.
  if (registry_ != nullptr && outcome.write_warning >= 0) {
    registry_->Write(kWarningKey, static_cast<long>(outcome.write_warning));
    registry_->Flush();
  }
  return outcome.accepted;
}

void wxConfigureFilesDlg::OnOK(wxCommandEvent&) {
  // A typed count that does not read keeps the dialog open on its field, storing nothing.
  if (!kordal::gui::ReadSpinField(cycles_spin, cycles_label->GetLabel(), this)) return;
  ShowNameOfFormat();
  // One snapshot serves all the checks and the store. If FormatAccepted switches the radio button
  // to AVL IFile, the controls change but these choices do not.
  const RecordingFileChoices choices = ReadChoices();
  // Has to run before FactsOf, which would report a folder that does not exist yet as not
  // writable.
  if (!choices.file.empty()) CreatePathOfFile(choices.file);
  bool accepted =
      AcceptRecordingFile(choices, FactsOf(choices.file), [this](const char* question) { return Ask(this, question); });
  // FormatAccepted stands on the left so that it runs even when the file questions were declined;
  // the other way round, && would skip the warning.
  accepted = FormatAccepted(choices.format) && accepted;
  if (!accepted) return;
  StoreRecordingChoices(choices, mode_, daq_);
  // The user chose this file: the recording may write it wherever it lies.
  if (!choices.file.empty()) kordal::daq::RememberChosenRecordingPath(choices.file);
  // Set only on the accepted path, just before the dialog ends with wxID_OK; a declined question
  // returns earlier and leaves it untouched.
  chosen_cycles_ = choices.cycles;
  EndModal(wxID_OK);
}

void wxConfigureFilesDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// The file box shows the name the recording will get: its extension follows the format.
void wxConfigureFilesDlg::ShowNameOfFormat() {
  const wxString name = Text(RecordingNameForFormat(Utf8(file_text->GetValue()), SelectedFormat()));
  // The box is left alone when the name is already right, so the cursor is not moved without need.
  if (name != file_text->GetValue()) file_text->ChangeValue(name);
}

void wxConfigureFilesDlg::OnFormat(wxCommandEvent&) { ShowNameOfFormat(); }

void wxConfigureFilesDlg::OnBrowse(wxCommandEvent&) {
  // The present text decides where the folder dialog opens; the callback lets BrowseStartOf test
  // folders without depending on wxWidgets itself.
  const BrowseStart start = BrowseStartOf(
      Utf8(file_text->GetValue()), [](const std::string& folder) { return wxFileName::DirExists(Text(folder)); });
  const std::optional<std::string> folder = InstalledChooser()(this, start.path);
  // After Cancel in the folder dialog the file box keeps its text.
  if (!folder) return;
  // The chosen folder, the start worked out above and the selected format together give the new
  // file name.
  file_text->SetValue(Text(BrowsedFile(*folder, start, SelectedFormat())));
}

// The opener holds the dialog on its stack: a close request only ends the modal run, storing
// nothing.
void wxConfigureFilesDlg::OnClose(wxCloseEvent&) {
  // EndModal may be called only during a modal run. The result 0 differs from both wxID_OK and
  // wxID_CANCEL, so the opener can tell a close request from the buttons.
  if (IsModal()) EndModal(0);
}
