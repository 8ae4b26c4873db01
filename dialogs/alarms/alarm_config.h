#pragma once
// The settings panel of one alarm, `wxAlarmConfig`: how many tripped cycles in how many make
// the alarm fail, its message, the CAN values of the CAN signal it already drives, its
// digital-output line and levels, latching and the other alarm whose message it removes,
// over dialogs/shared/alarm_settings_model.h. The Configure Alarms dialog places one panel per alarm
// on its notebook pages; `FillAlarmList` also fills the Edit Trigger dialog's alarm choice.
//
// The panel edits its own copy of the alarm and of the alarm list; nothing reaches the alarm
// before `UpdateAlarmStates`, which the creator calls before it copies `alarm()`. A stored
// digital output whose device or line is absent now is kept until the user changes "Digital
// Output", the device or the line. The device list is read under `device_mutex`.
//
// GUI thread. Nothing is reported: a text that does not read as a number keeps the stored
// value.
#include <wx/window.h>

#include <cstdint>
#include <optional>
#include <string>

#include "daq/alarm_records.h"
#include "daq/daq_structure.h"
#include "dialogs/shared/alarm_settings_model.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxItemContainer;
class wxStaticText;
class wxTextCtrl;

// Empties `choice` and appends "Alarm %u" for each alarm of the list but the one numbered
// `excluded` (kordal::dialogs::kExcludeNoAlarm excludes none), selecting the one numbered
// `selected` or none. Nothing without a choice.
void FillAlarmList(wxItemContainer* choice, const AlarmDefinition* alarms, uint32_t selected, uint32_t excluded);

class wxAlarmConfig : public wxWindow {
 public:
  wxAlarmConfig(wxWindow* parent, DAQStructure* daq, const AlarmDefinition* alarm, const AlarmDefinition* alarms,
                const wxPoint& position = wxDefaultPosition);
  ~wxAlarmConfig() override;

  // Takes a fresh copy of the list (null gives an empty one); the controls stay as they are.
  void SetAlarmList(const AlarmDefinition* alarms);
  // "Clear" and the alarm-to-clear choice from the panel's list: offered with two alarms or
  // more, unticked, disabled and empty otherwise.
  void RefreshAlarms();
  // Writes the controls back into the panel's copy of the alarm.
  void UpdateAlarmStates();
  // The refusal of the first typed number of the panel that does not read
  // (UnreadableAlarmNumber), the field it names taking the focus; none when all read.
  std::optional<std::string> UnreadableNumber();
  const AlarmDefinition& alarm() const { return alarm_; }

 private:
  kordal::dialogs::AlarmSettingsReadBack ReadBack();
  void CreateControls();
  void LayOut();
  void FillControls();
  void FillDigitalOutput();
  void ApplyEnablingRules();
  void OnDeviceChoice(wxCommandEvent& event);
  void OnLineChoice(wxCommandEvent& event);
  void OnEnablingCheckBox(wxCommandEvent& event);
  void OnDigitalOutputCheckBox(wxCommandEvent& event);

  AlarmDefinition alarm_{};
  DAQStructure* daq_ = nullptr;
  AlarmDefinition* alarms_ = nullptr;
  // The stored digital output could not be shown (device or line absent) and the user has not
  // changed it yet: read-back keeps it.
  bool keep_stored_output_ = false;

  wxTextCtrl* required_cycles_ = nullptr;
  wxTextCtrl* window_cycles_ = nullptr;
  wxCheckBox* show_message_ = nullptr;
  wxTextCtrl* message_ = nullptr;
  wxCheckBox* remove_message_ = nullptr;
  wxCheckBox* can_signal_ = nullptr;
  wxTextCtrl* can_signal_name_ = nullptr;
  wxWindow* can_button_ = nullptr;
  wxTextCtrl* can_normal_ = nullptr;
  wxTextCtrl* can_alarm_ = nullptr;
  wxTextCtrl* can_time_ = nullptr;
  wxStaticText* can_labels_[4] = {};
  wxCheckBox* digital_output_ = nullptr;
  wxChoice* device_ = nullptr;
  wxChoice* line_ = nullptr;
  wxChoice* digital_value_ = nullptr;
  wxTextCtrl* digital_time_ = nullptr;
  wxStaticText* digital_labels_[5] = {};
  wxCheckBox* latch_ = nullptr;
  wxCheckBox* clear_ = nullptr;
  wxChoice* clear_alarm_ = nullptr;
  wxStaticText* when_set_ = nullptr;
  wxStaticText* cycle_labels_[3] = {};

  wxDECLARE_EVENT_TABLE();
};
