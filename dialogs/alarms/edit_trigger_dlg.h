#pragma once
// The modal "Edit Trigger" dialog, `EditTrigger`: one alarm trigger's channel (chosen with the
// Select Channels dialog), test, fixed or multiplied threshold, absolute value, band
// ("Hysteresis") and the alarm it triggers, over dialogs/alarms/edit_trigger_model.h. The Configure
// Alarms dialog opens it on the stack with the alarms its pages hold and copies `trigger()`
// back with CopyTrigger when ShowModal gives wxID_OK; Cancel gives wxID_CANCEL and a close
// request 0, both leaving the caller's trigger as it was.
//
// The dialog edits its own copy of the trigger; OK enables it. GUI thread; it reads the live
// data file of the DAQStructure's acquisition source and the analysis-type registry. Boxes
// go through ShowMessageBox, captioned "KordalRT".
#include <wx/dialog.h>

#include <vector>

#include "daq/alarm_records.h"
#include "daq/daq_structure.h"
#include "dialogs/alarms/edit_trigger_model.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class EditTrigger : public wxDialog {
 public:
  EditTrigger(wxWindow* parent, DAQStructure* daq, const AlarmTrigger* trigger, const AlarmDefinition* alarms);
  ~EditTrigger() override = default;

  const AlarmTrigger& trigger() const { return trigger_; }

  // The controls, for the tests.
  wxTextCtrl* channel_text = nullptr;
  wxButton* select_button = nullptr;
  wxChoice* test_choice = nullptr;
  wxRadioButton* fixed_radio = nullptr;
  wxTextCtrl* value_text = nullptr;
  wxStaticText* value_units = nullptr;
  wxChoice* alarm_choice = nullptr;
  wxCheckBox* absolute_check = nullptr;
  wxRadioButton* multiplied_radio = nullptr;
  wxTextCtrl* multiplier_text = nullptr;
  wxChoice* reference_choice = nullptr;
  wxTextCtrl* band_text = nullptr;
  wxStaticText* band_units = nullptr;

 private:
  void CreateControls();
  void InitialiseControls();
  void ShowUnits(const std::string& units);
  void FillReferenceChoice(std::optional<uint32_t> selected);
  FileData* LiveFile() const;
  void OnSelectChannel(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnValueText(wxCommandEvent& event);
  void OnMultiplierText(wxCommandEvent& event);
  void OnReferenceChoice(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxWindow* parent_ = nullptr;
  DAQStructure* daq_ = nullptr;
  const AlarmDefinition* alarms_ = nullptr;
  AlarmTrigger trigger_{};

  wxDECLARE_EVENT_TABLE();
};
