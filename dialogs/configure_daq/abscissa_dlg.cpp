#include "dialogs/configure_daq/abscissa_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "analysis/lookups.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/typed_numbers.h"
#include "util/gui/window_helpers.h"

namespace {

constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;
// Row r's From, To and resolution ids.
constexpr int kFromIds[3] = {AbscissaDlg::ID_ROW1_FROM, AbscissaDlg::ID_ROW2_FROM, AbscissaDlg::ID_ROW3_FROM};
constexpr int kToIds[3] = {AbscissaDlg::ID_ROW1_TO, AbscissaDlg::ID_ROW2_TO, AbscissaDlg::ID_ROW3_TO};
constexpr int kResolutionIds[3] = {AbscissaDlg::ID_ROW1_RESOLUTION, AbscissaDlg::ID_ROW2_RESOLUTION,
                                   AbscissaDlg::ID_ROW3_RESOLUTION};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(AbscissaDlg, wxDialog)
  EVT_CLOSE(AbscissaDlg::OnClose)
  EVT_BUTTON(wxID_OK, AbscissaDlg::OnOK)
  EVT_BUTTON(wxID_CANCEL, AbscissaDlg::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    AbscissaDlg::AbscissaDlg(wxWindow* parent, Abscissa* abscissa, uint32_t pulses_per_revolution,
                             const wxString& title, FileData* file, bool editable)
    : wxDialog(parent, wxID_ANY, _("Edit Abscissa"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      abscissa_(abscissa),
      editable_(editable),
      file_(file) {
  const uint32_t crank = file_ != nullptr ? Get_Crank_Resolution(file_) : 0;
  if (pulses_per_revolution != 0) minimum_step_ = crank / pulses_per_revolution;
  list_ = kordal::dialogs::PulsesPerRevolutionList(crank, pulses_per_revolution);
  SetTitle(title);
  CreateControls();
  FillRanges();
}

void AbscissaDlg::CreateControls() {
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.333, 0.333, 500, 350);
  auto* grid = new wxFlexGridSizer(4, 3, 10, 10);
  grid->SetFlexibleDirection(wxBOTH);
  for (int column = 0; column < 3; ++column) grid->AddGrowableCol(column, 1);
  grid->Add(new wxStaticText(this, 1003, _("From")), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, 1002, _("To")), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, 1001, _("Resolution (deg)")), 1, wxEXPAND);
  wxArrayString items;
  items.Add(wxEmptyString);
  for (const std::string& item : kordal::dialogs::ResolutionItems(list_)) items.Add(wxString::FromUTF8(item));
  for (int r = 0; r < 3; ++r) {
    // Every key reaches the angles: OK reads them, and names what it cannot.
    from_[r] = new wxTextCtrl(this, kFromIds[r], wxEmptyString);
    to_[r] = new wxTextCtrl(this, kToIds[r], wxEmptyString);
    resolution_[r] = new wxChoice(this, kResolutionIds[r], wxDefaultPosition, wxDefaultSize, items);
    grid->Add(from_[r], 1, wxEXPAND);
    grid->Add(to_[r], 1, wxEXPAND);
    grid->Add(resolution_[r], 1, wxEXPAND);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  buttons->Add(ok, 0);
  if (editable_) buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxLEFT, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);
  Layout();
  ok->SetDefault();
  SetFocus();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
}

void AbscissaDlg::FillRanges() {
  kordal::dialogs::AbscissaRows rows;
  if (file_ != nullptr && abscissa_ != nullptr) rows = kordal::dialogs::RowsOfAbscissa(*file_, *abscissa_, list_);
  for (int r = 0; r < 3; ++r) {
    from_[r]->SetValue(wxString::FromUTF8(rows[r].from));
    to_[r]->SetValue(wxString::FromUTF8(rows[r].to));
    resolution_[r]->SetSelection(rows[r].choice >= 0 ? rows[r].choice : wxNOT_FOUND);
    if (editable_) continue;
    from_[r]->Disable();
    to_[r]->Disable();
    resolution_[r]->Disable();
  }
}

kordal::dialogs::AbscissaRows AbscissaDlg::ReadRows() const {
  kordal::dialogs::AbscissaRows rows;
  for (int r = 0; r < 3; ++r)
    rows[r] = {from_[r]->GetValue().utf8_string(), to_[r]->GetValue().utf8_string(), resolution_[r]->GetSelection()};
  return rows;
}

void AbscissaDlg::OnOK(wxCommandEvent&) {
  if (!editable_ || file_ == nullptr || abscissa_ == nullptr) {
    EndModal(wxID_OK);
    return;
  }
  // A row OK cannot read keeps the dialog open on its field, the abscissa untouched.
  const kordal::dialogs::AbscissaReading reading =
      kordal::dialogs::ReadAbscissaRows(*file_, ReadRows(), list_, kordal::gui::TranslatedText);
  if (reading.refused) {
    kordal::gui::RefuseTypedNumber(RefusedControl(*reading.refused), reading.refused->text, this);
    return;
  }
  using kordal::dialogs::AbscissaResult;
  switch (kordal::dialogs::ApplyRanges(*file_, reading, minimum_step_, abscissa_)) {
    case AbscissaResult::kNoRange:
      ShowMessageBox(_("There must be at least one measurement range specified"), "KordalRT", wxOK | wxICON_EXCLAMATION,
                     this);
      return;
    case AbscissaResult::kNotConverted:
      ShowMessageBox("Did not convert measurement blocks into valid measurement table", "KordalRT",
                     wxOK | wxICON_EXCLAMATION, this);
      return;
    case AbscissaResult::kConverted: EndModal(wxID_OK); return;
  }
}

wxWindow* AbscissaDlg::RefusedControl(const kordal::dialogs::AbscissaReading::Refusal& refusal) const {
  switch (refusal.control) {
    case kordal::dialogs::AbscissaControl::kFrom: return from_[refusal.row];
    case kordal::dialogs::AbscissaControl::kTo: return to_[refusal.row];
    case kordal::dialogs::AbscissaControl::kResolution: break;
  }
  return resolution_[refusal.row];
}

void AbscissaDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// The opener holds the dialog on its stack: a close request ends the modal run as Cancel does.
void AbscissaDlg::OnClose(wxCloseEvent&) { EndModal(wxID_CANCEL); }
