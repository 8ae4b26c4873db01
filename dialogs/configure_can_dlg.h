#pragma once
// The Configure CANbus dialog: the CAN output messages (the "CANbus Output" page, a list of
// their signals with Add, Delete, Edit and the identifier moves), the CAN input, CAN output
// and XCP-on-CAN channels with their bus speeds, AK over CAN and the XCP identifiers (the
// "Configuration" page, a property grid). It edits a deep copy of the message list and writes
// everything back only on OK (ShowModal gives wxID_OK, 5100); Cancel gives 5101 and a close
// request 0, and neither writes anything. A CAN hardware notice (can/can_drivers.h) while it
// is open rebuilds the hardware list and the channel choices.
//
// The logic lives in can_channel_choices.h, can_output_editor.h and configure_can_model.h;
// this window only moves values between them and its controls. GUI thread; the caller holds
// the dialog on the stack and runs it only while acquisition is offline.
#include <wx/dialog.h>

#include <memory>
#include <vector>

#include "daq/can_records.h"
#include "dialogs/can_channel_choices.h"
#include "platform/devices/device_events.h"

struct DAQStructure;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxRadioButton;

namespace kordal::gui {
class DeviceEventWatch;
}

class wxConfigureCANDlg : public wxDialog {
 public:
  enum ControlId : int {
    ID_GRID = 1000,
    ID_CONFIGURATION_PAGE = 1001,
    ID_OUTPUT_PAGE = 1002,
    ID_NOTEBOOK = 1003,
    ID_RAISE = 1009,
    ID_LOWER = 1010,
    ID_EDIT = 1008,
    ID_DELETE = 1015,
    ID_ADD = 1016,
    ID_MESSAGE_LIST = 1018,
  };

  wxConfigureCANDlg(wxWindow* parent, DAQStructure* daq);
  ~wxConfigureCANDlg() override;

  // Read by tests.
  wxPropertyGrid* Grid() const { return grid_; }
  wxListCtrl* MessageList() const { return list_; }
  wxNotebook* Notebook() const { return notebook_; }
  CANOutputMessage* WorkingList() const { return working_; }
  // Rebuilds the rows from the working list.
  void FillMessageList();
  // The page's commands, as their buttons run them.
  void LowerIds();
  void RaiseIds();
  void DeleteSelected();

 private:
  void CreateControls();
  wxWindow* CreateOutputPage();
  wxWindow* CreateConfigurationPage();
  void PopulateGrid();
  void UpdateCANChannelChoices();
  void UpdateBusSpeedChoices();
  void ShowGroup(kordal::dialogs::CANGroup group);
  std::vector<bool> SelectedRows() const;
  void EditSignal();
  void SelectChannels();

  void OnPropertyChanged(wxPropertyGridEvent& event);
  void OnAdd(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnLower(wxCommandEvent& event);
  void OnRaise(wxCommandEvent& event);
  void OnEdit(wxCommandEvent& event);
  void OnItemActivated(wxListEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnDeviceEvent(const kordal::device::DeviceEvent& event);

  DAQStructure* daq_;  // not owned
  wxWindow* parent_;
  CANOutputMessage* working_ = nullptr;  // owned until OK hands it over
  kordal::dialogs::CANChannelChoices choices_;
  wxNotebook* notebook_ = nullptr;
  wxPropertyGrid* grid_ = nullptr;
  wxListCtrl* list_ = nullptr;
  wxButton* delete_ = nullptr;
  wxButton* lower_ = nullptr;
  wxButton* raise_ = nullptr;
  wxRadioButton* signed_ = nullptr;
  wxRadioButton* float_ = nullptr;
  std::unique_ptr<kordal::device::Subscription> device_notification_;
  std::unique_ptr<kordal::gui::DeviceEventWatch> device_watch_;

  wxDECLARE_EVENT_TABLE();
};
