#pragma once
// The modal "Configure Alarms" dialog, `wxConfigureAlarm`: a notebook whose first page lists
// every trigger ("Add", "Edit", "Delete", edited in the Edit Trigger dialog) and whose further
// pages hold the settings panel of one alarm each, over dialogs/alarms/configure_alarm_model.h.
//
// Everything is edited on copies: the dialog's own trigger list and the panels' alarms. Only
// OK replaces the DAQStructure's two lists, under `config_mutex`; the caller then raises the
// alarm flags. Cancel gives wxID_CANCEL and a close request 0, both leaving the DAQStructure
// as it was. GUI thread; `config_mutex` is taken while copying, filling, storing and freeing.
#include <wx/dialog.h>

#include <vector>

#include "daq/alarm_records.h"
#include "daq/daq_structure.h"

class wxAlarmConfig;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxImageList;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
class wxNotebook;

class wxConfigureAlarm : public wxDialog {
 public:
  wxConfigureAlarm(wxWindow* parent, DAQStructure* daq);
  ~wxConfigureAlarm() override;

  // The alarm panels in page order.
  std::vector<wxAlarmConfig*> AlarmPanels() const;
  // The rows' triggers in row order.
  std::vector<AlarmTrigger*> RowTriggers() const;

  // The controls, for the tests.
  wxNotebook* notebook = nullptr;
  wxListCtrl* trigger_list = nullptr;
  wxButton* add_alarm_button = nullptr;
  // Whether the hint at "Add Alarm" was shown.
  bool hint_shown = false;

 private:
  void CreateControls();
  wxWindow* CreateTriggerPage();
  void FillControls();
  void AddAlarmPage(const AlarmDefinition* alarm, const AlarmDefinition* alarms);
  void RemoveAlarmPages();
  AlarmDefinition* CollectAlarms() const;
  void RefreshAlarmPanels();
  void InsertTriggerRow(long index, AlarmTrigger* trigger);
  void FillTriggerRow(long index, const AlarmTrigger& trigger);
  void SelectAllTriggers();
  std::vector<long> SelectedRows() const;
  // Opens Edit Trigger on `trigger`; true, with the result copied into it, after OK.
  bool EditTriggerRecord(AlarmTrigger* trigger);
  bool ConfirmAccept(int32_t validation);
  void ShowAddAlarmHint();
  FileData* LiveFile() const;

  void OnAddTrigger(wxCommandEvent& event);
  void OnEditTriggers(wxCommandEvent& event);
  void OnRowActivated(wxListEvent& event);
  void EditSelectedTriggers();
  void OnDeleteTriggers(wxCommandEvent& event);
  void DeleteSelectedTriggers();
  void OnAddAlarm(wxCommandEvent& event);
  void OnDeleteAlarm(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_ = nullptr;
  AlarmTrigger* triggers_ = nullptr;      // the dialog's copy
  std::vector<AlarmTrigger*> added_;      // records made by "Add", owned here
  wxImageList* icons_ = nullptr;          // owned here

  wxDECLARE_EVENT_TABLE();
};
