/*
 * Shows one alarm on a panel of controls and reads it back. The constructor takes private copies
 * of the alarm and of the alarm list, creates the controls and fills them, so what the user does
 * stays in the controls until UpdateAlarmStates stores it into the panel's own alarm.
 * UnreadableNumber checks the number fields and belongs before that call; both start from
 * ReadBack, which gathers the state of all controls. A digital output that the lists cannot show
 * is remembered in a flag, which the user's changes to the output reset. Device lists are read
 * under the DAQStructure's device mutex.
 */
#include "dialogs/alarms/alarm_config.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <mutex>

#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/device_choice_controls.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::AlarmSettingsReadBack;
using kordal::dialogs::AlarmSettingsShown;

// Numbers between 1021 and 1033 are used as plain values for the labels in CreateControls, so a
// new id should stay clear of them. Only the ids named in the event table lead to a handler.
enum ControlId {
  ID_CAN_BUTTON = 1000,
  ID_DIGITAL_VALUE = 1001,
  ID_CLEAR_ALARM = 1002,
  ID_LINE = 1003,
  ID_DEVICE = 1004,
  ID_CLEAR = 1005,
  ID_LATCH = 1006,
  ID_DIGITAL_OUTPUT = 1007,
  ID_CAN_SIGNAL = 1008,
  ID_REMOVE_MESSAGE = 1009,
  ID_SHOW_MESSAGE = 1010,
  ID_MESSAGE = 1011,
  ID_DIGITAL_TIME = 1012,
  ID_CAN_TIME = 1014,
  ID_CAN_NAME = 1015,
  ID_CAN_ALARM = 1016,
  ID_CAN_NORMAL = 1017,
  ID_WINDOW_CYCLES = 1018,
  ID_REQUIRED_CYCLES = 1019,
  ID_WHEN_SET = 1020,
};

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }
std::string ToUtf8(const wxString& text) { return text.utf8_string(); }

// Every key reaches a number field; OK refuses what does not read (UnreadableAlarmNumber).
wxTextCtrl* NumberText(wxWindow* parent, int id, int width, const wxString& initial = wxString()) {
  return new wxTextCtrl(parent, id, initial, wxDefaultPosition, wxSize(width, -1));
}

// Sets a text so that it counts as unedited.
void ShowText(wxTextCtrl* text, const std::string& value) {
  // ChangeValue sends no text event, unlike SetValue. Clearing the modified mark matters because
  // ReadBack reports IsModified for each number field, which must tell typed values from shown
  // ones.
  text->ChangeValue(FromUtf8(value));
  text->DiscardEdits();
}

std::string CurrentEntry(const wxChoice* choice) {
  // GetString needs a valid index, so an empty or unselected list is answered with an empty text.
  const int selection = choice->GetSelection();
  return selection == wxNOT_FOUND ? std::string() : ToUtf8(choice->GetString(selection));
}

// A horizontal line of the panel: the items centred vertically, each after the first with a
// 5-pixel gap on its left.
wxBoxSizer* Line(std::initializer_list<wxWindow*> items) {
  auto* line = new wxBoxSizer(wxHORIZONTAL);
  bool first = true;
  for (wxWindow* item : items) {
    line->Add(item, 0, wxALIGN_CENTER_VERTICAL | (first ? 0 : wxLEFT), 5);
    first = false;
  }
  return line;
}

// The 10-pixel border applies only to the sides named in `borders`. Lines therefore get their
// upper distance either from wxTOP or from the 5-pixel spacer. The overload below does the same
// for a single control, as wxSizer::Add takes windows and sizers separately.
void AddLine(wxBoxSizer* column, wxSizer* line, int alignment, int borders, bool spacer) {
  if (spacer) column->AddSpacer(5);
  column->Add(line, 0, alignment | borders, 10);
}

void AddLine(wxBoxSizer* column, wxWindow* item, int alignment, int borders, bool spacer) {
  if (spacer) column->AddSpacer(5);
  column->Add(item, 0, alignment | borders, 10);
}

}  // namespace

// Refills the list from the model's selection of alarms; a null control is ignored, and a negative
// selection leaves nothing selected. The number survives only inside the label, since no client
// data is attached: ReadBack hands on the entry's text.
void FillAlarmList(wxItemContainer* choice, const AlarmDefinition* alarms, uint32_t selected, uint32_t excluded) {
  if (choice == nullptr) return;
  const kordal::dialogs::AlarmChoiceList list = kordal::dialogs::ListAlarms(alarms, selected, excluded);
  choice->Clear();
  for (uint32_t number : list.numbers) choice->Append(wxString::Format(_("Alarm %u"), number));
  if (list.selection >= 0) choice->SetSelection(list.selection);
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxAlarmConfig, wxWindow)
  EVT_CHOICE(ID_DEVICE, wxAlarmConfig::OnDeviceChoice)
  EVT_CHOICE(ID_LINE, wxAlarmConfig::OnLineChoice)
  EVT_CHECKBOX(ID_CAN_SIGNAL, wxAlarmConfig::OnEnablingCheckBox)
  EVT_CHECKBOX(ID_DIGITAL_OUTPUT, wxAlarmConfig::OnDigitalOutputCheckBox)
  EVT_CHECKBOX(ID_CLEAR, wxAlarmConfig::OnEnablingCheckBox)
wxEND_EVENT_TABLE()
    // clang-format on

    wxAlarmConfig::wxAlarmConfig(wxWindow* parent, DAQStructure* daq, const AlarmDefinition* alarm,
                                 const AlarmDefinition* alarms, const wxPoint& position)
    : wxWindow(parent, wxID_ANY, position, wxDefaultSize, 0, "wxAlarmConfig"), daq_(daq) {
  CopyAlarm(alarm, &alarm_);
  // The panel's alarm stands alone, so its link must not lead into the caller's list.
  alarm_.next = nullptr;
  CopyAlarmList(alarms, &alarms_);
  // The order matters: filling needs the controls as well as both copies, and RefreshAlarms looks
  // at the list.
  CreateControls();
  FillControls();
}

// Frees what the copies own: the alarm list and the CAN signals of the single alarm. The controls
// are children of this window and wxWidgets destroys them.
wxAlarmConfig::~wxAlarmConfig() {
  FreeAlarmList(&alarms_);
  kordal::daq::FreeCANSignalList(&alarm_.can_message.signals);
}

// The old copy is freed before the new one is made, so `alarms` must not be the panel's own list.
// The "Clear" choice keeps its old entries until RefreshAlarms runs.
void wxAlarmConfig::SetAlarmList(const AlarmDefinition* alarms) {
  FreeAlarmList(&alarms_);
  CopyAlarmList(alarms, &alarms_);
}

// Controls are created in the order in which they appear, which is also the default order of the
// Tab key. Initial texts such as "100" last only until FillControls puts in the alarm's values.
void wxAlarmConfig::CreateControls() {
  cycle_labels_[0] = new wxStaticText(this, 1033, _("If triggered"));
  required_cycles_ = NumberText(this, ID_REQUIRED_CYCLES, 50);
  cycle_labels_[1] = new wxStaticText(this, 1032, _("in"));
  window_cycles_ = NumberText(this, ID_WINDOW_CYCLES, 50);
  cycle_labels_[2] = new wxStaticText(this, 1031, _("cycle(s):"));
  show_message_ = new wxCheckBox(this, ID_SHOW_MESSAGE, _("Display Message:"));
  message_ = new wxTextCtrl(this, ID_MESSAGE, _("Alarm Triggered"), wxDefaultPosition, wxSize(150, -1));
  remove_message_ = new wxCheckBox(this, ID_REMOVE_MESSAGE, _("Remove when alarm clears"));
  can_signal_ = new wxCheckBox(this, ID_CAN_SIGNAL, _("CAN Signal"));
  can_signal_name_ = new wxTextCtrl(this, ID_CAN_NAME, wxString(), wxDefaultPosition, wxSize(150, -1));
  can_button_ = new wxButton(this, ID_CAN_BUTTON, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  can_labels_[0] = new wxStaticText(this, 1030, _("Normal Value"));
  can_normal_ = NumberText(this, ID_CAN_NORMAL, -1);
  can_labels_[1] = new wxStaticText(this, 1029, _("Alarm Value"));
  can_alarm_ = NumberText(this, ID_CAN_ALARM, 50);
  can_labels_[2] = new wxStaticText(this, 1028, _("for at least"));
  can_time_ = NumberText(this, ID_CAN_TIME, 50, "100");
  can_labels_[3] = new wxStaticText(this, 1027, _("ms"));
  digital_output_ = new wxCheckBox(this, ID_DIGITAL_OUTPUT, _("Digital Output"));
  digital_labels_[0] = new wxStaticText(this, 1022, _("Device"));
  device_ = new wxChoice(this, ID_DEVICE, wxDefaultPosition, wxSize(180, -1));
  digital_labels_[1] = new wxStaticText(this, 1021, _("Channel"));
  line_ = new wxChoice(this, ID_LINE, wxDefaultPosition, wxSize(180, -1));
  digital_labels_[2] = new wxStaticText(this, 1025, _("Alarm Value"));
  // The positions carry meaning: FillControls selects 1 for high, and ReadBack takes 1 as high and
  // anything else as low.
  const wxString levels[] = {_("Low"), _("High")};
  digital_value_ = new wxChoice(this, ID_DIGITAL_VALUE, wxDefaultPosition, wxSize(100, -1), 2, levels);
  digital_value_->SetSelection(1);
  digital_labels_[3] = new wxStaticText(this, 1024, _("for at least"));
  digital_time_ = NumberText(this, ID_DIGITAL_TIME, 50);
  digital_labels_[4] = new wxStaticText(this, 1023, _("ms"));
  latch_ = new wxCheckBox(this, ID_LATCH, _("Latch Alarm Until Reset"));
  clear_ = new wxCheckBox(this, ID_CLEAR, _("Clear"));
  clear_alarm_ = new wxChoice(this, ID_CLEAR_ALARM, wxDefaultPosition, wxSize(100, -1));
  when_set_ = new wxStaticText(this, ID_WHEN_SET, _("when set"));
  // The panel shows which CAN signal an alarm drives; no control of it sets one.
  can_signal_->Disable();
  // ApplyEnablingRules does not touch the CAN check box or its name field, so both stay disabled
  // for the life of the panel.
  can_signal_name_->Disable();
  // Comes last, because the layout places controls that must already exist.
  LayOut();
}

void wxAlarmConfig::LayOut() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const int sides = wxLEFT | wxRIGHT;
  // Together with the one at the end, this keeps the lines vertically centred when the panel is
  // taller than its content.
  column->AddStretchSpacer();
  AddLine(column, Line({cycle_labels_[0], required_cycles_, cycle_labels_[1], window_cycles_, cycle_labels_[2]}),
          wxALIGN_CENTER_HORIZONTAL, sides | wxTOP, false);
  auto* message_line = new wxBoxSizer(wxHORIZONTAL);
  message_line->Add(show_message_, 0, wxALIGN_CENTER_VERTICAL);
  message_line->Add(message_, 0, wxALIGN_CENTER_VERTICAL);
  AddLine(column, message_line, wxALIGN_LEFT, sides | wxTOP, false);
  AddLine(column, remove_message_, wxALIGN_CENTER_HORIZONTAL, sides, true);
  auto* can_line = new wxBoxSizer(wxHORIZONTAL);
  can_line->Add(can_signal_, 0, wxALIGN_CENTER_VERTICAL);
  // The name field has the only nonzero proportion, so it takes up the width that wxEXPAND gives
  // this line.
  can_line->Add(can_signal_name_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
  can_line->Add(can_button_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(can_line, 0, wxEXPAND | sides | wxTOP, 10);
  AddLine(column, Line({can_labels_[0], can_normal_}), wxALIGN_CENTER_HORIZONTAL, sides, true);
  AddLine(column, Line({can_labels_[1], can_alarm_, can_labels_[2], can_time_, can_labels_[3]}),
          wxALIGN_CENTER_HORIZONTAL, sides | wxTOP, false);
  AddLine(column, digital_output_, wxALIGN_LEFT, sides, true);
  AddLine(column, Line({digital_labels_[0], device_}), wxALIGN_CENTER_HORIZONTAL, sides, true);
  AddLine(column, Line({digital_labels_[1], line_}), wxALIGN_CENTER_HORIZONTAL, sides, true);
  AddLine(column, Line({digital_labels_[2], digital_value_, digital_labels_[3], digital_time_, digital_labels_[4]}),
          wxALIGN_CENTER_HORIZONTAL, sides, true);
  AddLine(column, latch_, wxALIGN_CENTER_HORIZONTAL, sides, true);
  AddLine(column, Line({clear_, clear_alarm_, when_set_}), wxALIGN_LEFT, wxALL, false);
  column->AddStretchSpacer();
  // Sizes the panel to its content and makes that its minimum size; the constructor passed no size
  // of its own.
  SetSizerAndFit(column);
}

// Setting controls from code sends no check box or choice events, so the handlers do not run and
// the rules are applied by hand at the end. RefreshAlarms must follow the setting of clear_, which
// it may untick, and ApplyEnablingRules must follow both, since it reads the ticks.
void wxAlarmConfig::FillControls() {
  const AlarmSettingsShown shown = kordal::dialogs::ShowAlarmSettings(alarm_);
  ShowText(required_cycles_, shown.required_cycles);
  ShowText(window_cycles_, shown.window_cycles);
  show_message_->SetValue(shown.show_message);
  ShowText(message_, shown.message);
  remove_message_->SetValue(shown.remove_message);
  can_signal_->SetValue(shown.can_signal);
  ShowText(can_signal_name_, shown.can_signal_name);
  ShowText(can_normal_, shown.can_normal);
  ShowText(can_alarm_, shown.can_alarm);
  ShowText(can_time_, shown.can_time);
  digital_output_->SetValue(shown.digital_output);
  FillDigitalOutput();
  digital_value_->SetSelection(shown.digital_high ? 1 : 0);
  ShowText(digital_time_, shown.digital_time);
  latch_->SetValue(shown.latch);
  clear_->SetValue(shown.clear_other);
  RefreshAlarms();
  ApplyEnablingRules();
}

void wxAlarmConfig::FillDigitalOutput() {
  const LSChannel& output = alarm_.digital_output;
  // Either a device serial or a channel name is enough to count as a stored output.
  const bool stored = output.device_serial != 0 || output.physical_channel[0] != '\0';
  if (daq_ == nullptr) {
    // Without a DAQStructure there are no devices to list, so a stored output cannot be shown and
    // is marked to be kept.
    keep_stored_output_ = stored;
    return;
  }
  // Held to the end of the function, because `device` and its lines are used after the device list
  // has been filled.
  std::lock_guard<std::recursive_mutex> lock(daq_->device_mutex);
  const DAQDeviceInfo* device = FillDeviceChoiceFiltered(daq_, true, false, false, output.device_serial, device_);
  if (device != nullptr) FillDeviceChannelChoice(device->pfi_lines, output.physical_channel, line_);
  // Keeps the stored output when its device is not found or its line is not in the device's list,
  // for example while the device is disconnected. Without the flag, ReadBack would report only the
  // empty selection. If both are found, the controls show the output and the flag is not needed.
  keep_stored_output_ = stored && (device == nullptr || line_->GetSelection() == wxNOT_FOUND);
}

void wxAlarmConfig::RefreshAlarms() {
  // The alarm itself is excluded from the choice, so at least two are needed for there to be
  // another one to clear.
  if (kordal::dialogs::CountAlarms(alarms_) >= 2) {
    clear_->Enable();
    // Selects the alarm stored in alarm_, not the entry chosen at the moment, so a choice that
    // UpdateAlarmStates has not stored is lost on a refresh. Only clear_ is enabled or disabled
    // here; clear_alarm_ and when_set_ follow in ApplyEnablingRules.
    FillAlarmList(clear_alarm_, alarms_, static_cast<uint32_t>(alarm_.clear_alarm),
                  static_cast<uint32_t>(alarm_.number));
    return;
  }
  clear_->SetValue(false);
  clear_->Disable();
  clear_alarm_->Clear();
}

// Derives the enabled state from three check boxes: CAN signal, digital output and clear. It can
// be called repeatedly, since it only reads the ticks. The message, latch and cycle controls do
// not depend on a tick and stay usable.
void wxAlarmConfig::ApplyEnablingRules() {
  const bool can = can_signal_->GetValue();
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (wxWindow* control : {static_cast<wxWindow*>(can_normal_), static_cast<wxWindow*>(can_alarm_),
                            static_cast<wxWindow*>(can_time_), can_button_})
    control->Enable(can);
  for (wxStaticText* label : can_labels_) label->Enable(can);
  const bool digital = digital_output_->GetValue();
  for (wxWindow* control : {static_cast<wxWindow*>(digital_time_), static_cast<wxWindow*>(device_),
                            static_cast<wxWindow*>(line_), static_cast<wxWindow*>(digital_value_)})
    control->Enable(digital);
  for (wxStaticText* label : digital_labels_) label->Enable(digital);
  clear_alarm_->Enable(clear_->GetValue());
  when_set_->Enable(clear_->GetValue());
}

// Returns the text of the refusal, or nothing when all numbers read. It stores nothing, so the
// user can correct the field and try again. UpdateAlarmStates does not make this check itself, so
// call this first.
std::optional<std::string> wxAlarmConfig::UnreadableNumber() {
  const std::optional<kordal::dialogs::AlarmNumberRefusal> refused = kordal::dialogs::UnreadableAlarmNumber(
      ReadBack(), alarm_, [](const char* text) { return wxGetTranslation(text).utf8_string(); });
  if (!refused) return std::nullopt;
  // Indexed by the refused field's enum value, so the order must follow that enum. It is also the
  // order of the `edited` flags in ReadBack; a new number field has to be added in both places. A
  // wrong order would put the focus on another field than the one refused.
  wxTextCtrl* const fields[] = {required_cycles_, window_cycles_, can_normal_, can_alarm_, can_time_, digital_time_};
  wxTextCtrl* field = fields[static_cast<int>(refused->field)];
  field->SetFocus();
  field->SelectAll();
  return refused->refusal;
}

// Changes only the panel's own alarm_; the alarm given to the constructor is not written.
void wxAlarmConfig::UpdateAlarmStates() {
  const AlarmSettingsReadBack read_back = ReadBack();
  kordal::dialogs::StoreAlarmSettings(read_back, alarm_);
}

AlarmSettingsReadBack wxAlarmConfig::ReadBack() {
  AlarmSettingsReadBack read_back;
  AlarmSettingsShown& shown = read_back.shown;
  shown.required_cycles = ToUtf8(required_cycles_->GetValue());
  shown.window_cycles = ToUtf8(window_cycles_->GetValue());
  shown.show_message = show_message_->GetValue();
  shown.message = ToUtf8(message_->GetValue());
  shown.remove_message = remove_message_->GetValue();
  shown.can_signal = can_signal_->GetValue();
  shown.can_signal_name = ToUtf8(can_signal_name_->GetValue());
  shown.can_normal = ToUtf8(can_normal_->GetValue());
  shown.can_alarm = ToUtf8(can_alarm_->GetValue());
  shown.can_time = ToUtf8(can_time_->GetValue());
  shown.digital_output = digital_output_->GetValue();
  shown.digital_high = digital_value_->GetSelection() == 1;
  shown.digital_time = ToUtf8(digital_time_->GetValue());
  shown.latch = latch_->GetValue();
  shown.clear_other = clear_->GetValue();
  // Tells the model which numbers the user has typed over since ShowText last set them.
  read_back.edited = {required_cycles_->IsModified(), window_cycles_->IsModified(), can_normal_->IsModified(),
                      can_alarm_->IsModified(),       can_time_->IsModified(),      digital_time_->IsModified()};
  read_back.output.line = ToUtf8(line_->GetStringSelection());
  read_back.output.keep_stored = keep_stored_output_;
  read_back.clear_entry = CurrentEntry(clear_alarm_);
  // Created empty and locked only when there is a DAQStructure whose mutex can be taken. Declaring
  // it outside the condition keeps the lock until the function returns.
  std::unique_lock<std::recursive_mutex> lock;
  if (daq_ != nullptr) lock = std::unique_lock<std::recursive_mutex>(daq_->device_mutex);
  read_back.output.device = FillDeviceChoice(daq_, device_);
  return read_back;
}

void wxAlarmConfig::OnDeviceChoice(wxCommandEvent&) {
  // A device picked by the user replaces the stored output, so the flag falls even when no line
  // list can be built afterwards.
  keep_stored_output_ = false;
  if (daq_ == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(daq_->device_mutex);
  const DAQDeviceInfo* device = FillDeviceChoice(daq_, device_);
  if (device == nullptr) return;
  // Read before the list is refilled, which would lose the selection. The line's name is rewritten
  // for the new device, so that the same line can stay selected there if the device has it.
  const std::string line = kordal::dialogs::RetargetLineName(ToUtf8(line_->GetStringSelection()), device->name);
  FillDeviceChannelChoice(device->pfi_lines, line.c_str(), line_);
}

// A line picked by the user is a new output, so the stored one is no longer to be kept.
void wxAlarmConfig::OnLineChoice(wxCommandEvent&) { keep_stored_output_ = false; }

void wxAlarmConfig::OnEnablingCheckBox(wxCommandEvent&) { ApplyEnablingRules(); }

// Separate from OnEnablingCheckBox because ticking or unticking the output also gives up the
// stored one; the CAN and clear boxes must leave it alone. FillControls sets the tick without an
// event, so loading an alarm does not reset the flag here.
void wxAlarmConfig::OnDigitalOutputCheckBox(wxCommandEvent&) {
  keep_stored_output_ = false;
  ApplyEnablingRules();
}
