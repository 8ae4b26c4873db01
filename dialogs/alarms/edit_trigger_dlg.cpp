#include "dialogs/alarms/edit_trigger_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <array>

#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "dialogs/alarms/alarm_config.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::TriggerReadBack;
using kordal::dialogs::TriggerRefusal;

enum ControlId { ID_SELECT = 1000, ID_VALUE, ID_MULTIPLIER, ID_REFERENCE };

// Mode 25: a data list of at most one channel without statistics channels; only that mode is
// allowed, over cycles, from the live acquisition alone.
constexpr int kSelectMode = 25;
constexpr int kSelectAllowedModes = 1;
constexpr int kSelectAbscissa = 2;
constexpr int kMinimumWidth = 645;
constexpr int kMinimumHeight = 150;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }
std::string ToUtf8(const wxString& text) { return text.utf8_string(); }

// "%f" as the user's locale writes it, its trailing zeros dropped, one digit after the
// decimal separator kept.
wxString FormattedNumber(float value) {
  wxString text = wxString::Format("%f", value);
  FormatNumberString(text);
  return text;
}

std::string SelectedText(const wxChoice* choice) {
  const int selection = choice->GetSelection();
  return selection == wxNOT_FOUND ? std::string() : ToUtf8(choice->GetString(selection));
}

// GTK draws a choice's arrow and frame wider than the 40 or 80 pixels that fit elsewhere: the
// choice keeps that width unless its text would not show.
void WidenToShowText(wxChoice* choice, int width) {
  const int best = choice->GetBestSize().x;
  choice->SetMinSize(wxSize(std::max(width, best), -1));
}

void Warn(wxWindow* parent, const wxString& message) {
  ShowMessageBox(message, "KordalRT", wxOK | wxICON_WARNING, parent);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(EditTrigger, wxDialog)
  EVT_BUTTON(ID_SELECT, EditTrigger::OnSelectChannel)
  EVT_BUTTON(wxID_OK, EditTrigger::OnOK)
  EVT_BUTTON(wxID_CANCEL, EditTrigger::OnCancel)
  EVT_TEXT(ID_VALUE, EditTrigger::OnValueText)
  EVT_TEXT(ID_MULTIPLIER, EditTrigger::OnMultiplierText)
  EVT_CHOICE(ID_REFERENCE, EditTrigger::OnReferenceChoice)
  EVT_CLOSE(EditTrigger::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    EditTrigger::EditTrigger(wxWindow* parent, DAQStructure* daq, const AlarmTrigger* trigger,
                             const AlarmDefinition* alarms)
    : wxDialog(parent, wxID_ANY, _("Edit Trigger"), wxDefaultPosition, wxSize(kMinimumWidth, kMinimumHeight),
               wxCAPTION | wxRESIZE_BORDER),
      parent_(parent),
      daq_(daq),
      alarms_(alarms) {
  CopyTrigger(trigger, &trigger_);
  SetIcons(kordal::gui::ProgramIcons());
  CreateControls();
  InitialiseControls();
  SetWindowSizeFromDisplay(this, 0.5, 0.333, kMinimumWidth, kMinimumHeight);
  SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
  SetFocus();
  PlaceCentred(this);
}

void EditTrigger::CreateControls() {
  auto* grid = new wxGridBagSizer(5, 5);
  const int centred = wxALIGN_CENTER_VERTICAL;
  auto put = [grid, centred](wxWindow* item, int row, int column, int span = 1) {
    grid->Add(item, wxGBPosition(row, column), wxGBSpan(1, span), centred | wxEXPAND);
  };
  put(new wxStaticText(this, wxID_ANY, _("If")), 0, 0);
  channel_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(120, -1));
  channel_text->Disable();
  put(channel_text, 0, 1);
  select_button = new wxButton(this, ID_SELECT, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  put(select_button, 0, 2);
  wxArrayString tests;
  for (const char* text : kordal::dialogs::kTriggerTestTexts) tests.Add(text);
  test_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(40, -1), tests);
  WidenToShowText(test_choice, 40);
  put(test_choice, 0, 3);
  fixed_radio = new wxRadioButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  fixed_radio->SetValue(true);
  put(fixed_radio, 0, 4);
  value_text = new wxTextCtrl(this, ID_VALUE, wxString(), wxDefaultPosition, wxSize(60, -1));
  put(value_text, 0, 5);
  value_units = new wxStaticText(this, wxID_ANY, _("units"));
  put(value_units, 0, 6, 2);
  put(new wxStaticText(this, wxID_ANY, _("then trigger")), 0, 8);
  alarm_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(80, -1));
  put(alarm_choice, 0, 9);
  absolute_check = new wxCheckBox(this, wxID_ANY, _("Absolute Value"));
  put(absolute_check, 1, 1);
  multiplied_radio = new wxRadioButton(this, wxID_ANY, wxString());
  put(multiplied_radio, 1, 4);
  multiplier_text = new wxTextCtrl(this, ID_MULTIPLIER, wxString(), wxDefaultPosition, wxSize(60, -1));
  put(multiplier_text, 1, 5);
  put(new wxStaticText(this, wxID_ANY, "*"), 1, 6);
  reference_choice = new wxChoice(this, ID_REFERENCE, wxDefaultPosition, wxSize(120, -1));
  put(reference_choice, 1, 7);
  put(new wxStaticText(this, wxID_ANY, _("Hysteresis")), 2, 3, 2);
  band_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(60, -1));
  put(band_text, 2, 5);
  band_units = new wxStaticText(this, wxID_ANY, _("units"));
  put(band_units, 2, 6);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  put(ok, 2, 8);
  put(new wxButton(this, wxID_CANCEL, _("Cancel")), 2, 9);
  grid->AddGrowableCol(1);
  grid->AddGrowableCol(7);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(grid, 1, wxEXPAND | wxALL, 10);
  SetSizer(outer);
}

FileData* EditTrigger::LiveFile() const {
  return daq_ != nullptr && daq_->daq_source != nullptr ? daq_->daq_source->file : nullptr;
}

void EditTrigger::ShowUnits(const std::string& units) {
  value_units->SetLabel(FromUtf8(units));
  band_units->SetLabel(FromUtf8(units));
}

void EditTrigger::InitialiseControls() {
  wxWindowUpdateLocker frozen(this);
  const kordal::dialogs::TriggerShown shown = kordal::dialogs::ShowTrigger(LiveFile(), trigger_);
  ShowUnits(shown.units);
  channel_text->ChangeValue(FromUtf8(shown.channel));
  absolute_check->SetValue(trigger_.absolute != 0);
  test_choice->SetStringSelection(kordal::dialogs::TriggerTestText(trigger_.test));
  const wxString value = FormattedNumber(trigger_.value);
  (shown.reference ? multiplier_text : value_text)->ChangeValue(value);
  (shown.reference ? multiplied_radio : fixed_radio)->SetValue(true);
  band_text->ChangeValue(FormattedNumber(trigger_.band));
  FillReferenceChoice(shown.reference);
  FillAlarmList(alarm_choice, alarms_, trigger_.alarm_number, kordal::dialogs::kExcludeNoAlarm);
  alarm_choice->InvalidateBestSize();
  WidenToShowText(alarm_choice, 80);
  Layout();
}

// The channel's per-cycle results with their type ids, the given one selected; the multiplied
// row is enabled only when there is a result to multiply by.
void EditTrigger::FillReferenceChoice(std::optional<uint32_t> selected) {
  reference_choice->Clear();
  for (const kordal::dialogs::ReferenceEntry& entry :
       kordal::dialogs::ReferenceEntries(LiveFile(), trigger_.channel_name))
    AppendWithClientData(reference_choice, FromUtf8(entry.name), static_cast<int32_t>(entry.type));
  if (selected) SelectByClientData(reference_choice, static_cast<int32_t>(*selected));
  const bool offered = reference_choice->GetCount() > 0;
  reference_choice->Enable(offered);
  multiplier_text->Enable(offered);
  multiplied_radio->Enable(offered);
  if (!offered) fixed_radio->SetValue(true);
}

void EditTrigger::OnSelectChannel(wxCommandEvent&) {
  std::array<const char*, kStatisticNames> names{};
  for (uint32_t n = 0; n < kStatisticNames; ++n) names[n] = daq_ != nullptr ? daq_->stats_names[n] : "";
  PlotData* plots = nullptr;
  int result = wxID_CANCEL;
  {
    SelectChannelsDlg dialog(parent_, daq_ != nullptr ? daq_->daq_source : nullptr, &plots, names.data(), kSelectMode,
                             kSelectAllowedModes, kSelectAbscissa, true);
    result = dialog.ShowModal();
  }
  if (result == wxID_OK) {
    const int32_t previous = GetSelectedClientData(reference_choice);
    kordal::dialogs::TriggerShown shown{ToUtf8(channel_text->GetValue()), ToUtf8(value_units->GetLabel()), {}};
    if (kordal::dialogs::TakeChannelChoice(plots, trigger_, shown)) {
      channel_text->ChangeValue(FromUtf8(shown.channel));
      ShowUnits(shown.units);
    }
    FillReferenceChoice(previous == kNoClientData ? std::nullopt : std::optional<uint32_t>(previous));
  }
  FreePlotList(&plots);
}

void EditTrigger::OnOK(wxCommandEvent&) {
  TriggerReadBack read_back;
  read_back.channel = ToUtf8(channel_text->GetValue());
  read_back.absolute = absolute_check->GetValue();
  read_back.test = SelectedText(test_choice);
  read_back.multiplied = multiplied_radio->GetValue();
  read_back.value = ToUtf8(value_text->GetValue());
  read_back.multiplier = ToUtf8(multiplier_text->GetValue());
  const int32_t reference = GetSelectedClientData(reference_choice);
  if (reference != kNoClientData) read_back.reference = static_cast<uint32_t>(reference);
  read_back.alarm_entry = SelectedText(alarm_choice);
  read_back.band = ToUtf8(band_text->GetValue());
  if (const std::optional<std::string> refusal = kordal::dialogs::UnreadableTriggerNumber(
          read_back, [](const char* text) { return wxGetTranslation(text).utf8_string(); })) {
    Warn(this, FromUtf8(*refusal));
    wxTextCtrl* field = read_back.multiplied ? multiplier_text : value_text;
    if (refusal->rfind(_("Hysteresis").utf8_string() + ":", 0) == 0) field = band_text;
    field->SetFocus();
    field->SelectAll();
    return;
  }
  switch (kordal::dialogs::AcceptTrigger(read_back, trigger_)) {
    case TriggerRefusal::kNoChannel: Warn(this, _("No valid channel selected")); return;
    case TriggerRefusal::kNoReference: Warn(this, _("No valid analysis channel selected")); return;
    case TriggerRefusal::kNone: EndModal(wxID_OK);
  }
}

void EditTrigger::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

// A greyed multiplier (the channel offers no result to multiply by) keeps its own stored
// value: it is no copy of what is typed beside it.
void EditTrigger::OnValueText(wxCommandEvent&) {
  fixed_radio->SetValue(true);
  if (multiplier_text->IsEnabled()) multiplier_text->ChangeValue(value_text->GetValue());
}

void EditTrigger::OnMultiplierText(wxCommandEvent&) {
  multiplied_radio->SetValue(true);
  value_text->ChangeValue(multiplier_text->GetValue());
}

void EditTrigger::OnReferenceChoice(wxCommandEvent&) { multiplied_radio->SetValue(true); }

// A close request is no confirmation: the dialog ends with 0 and the caller keeps its trigger.
void EditTrigger::OnClose(wxCloseEvent&) {
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
