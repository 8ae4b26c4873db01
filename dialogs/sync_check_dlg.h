#pragma once
// "Sync Check": five read-outs, for the clock (Hz and RPM), the trigger (Hz and RPM) and the
// CDM count (PPR), and an OK button (id 1013), at fixed positions in a 320 x 203 window.
//
// The read-outs start empty and nothing fills them: no part of the system computes them, so
// the dialog keeps the DAQStructure it is given and reads nothing from it; text typed into a
// read-out goes with the dialog. The opener (the main window's Sync Check command) makes it on
// its stack and runs ShowModal: wxID_OK after OK (or Enter, OK being the default button), 0
// after a close request. GUI thread only.
#include <wx/dialog.h>

struct DAQStructure;
class wxTextCtrl;

class SyncCheck : public wxDialog {
 public:
  enum ControlId {
    ID_CDM = 1008,
    ID_TRIGGER_RPM = 1009,
    ID_TRIGGER_HZ = 1010,
    ID_CLOCK_RPM = 1011,
    ID_CLOCK_HZ = 1012,
    ID_OK = 1013,
  };

  SyncCheck(wxWindow* parent, DAQStructure* daq);

 private:
  void CreateControls();
  void OnOK(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  DAQStructure* daq_;  // not owned, not read

  wxDECLARE_EVENT_TABLE();
};
