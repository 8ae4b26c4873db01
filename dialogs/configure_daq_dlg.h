#pragma once
// The acquisition set-up dialog's entry from start-up: offering the user a hardware template
// or a configuration file to import when no DAQ configuration could be loaded.
//
// Until the set-up dialogs are built the offer is declined at once, so the caller applies
// the blank template 0 itself. GUI thread.
class wxWindow;
struct DAQStructure;

class wxConfigureDAQDlg {
 public:
  // Asks for a hardware template ("Select the hardware type") and rebuilds the configuration
  // from the choice; true when something was built, false when the user declined.
  static bool ResetDAQConfig(wxWindow* main_window, DAQStructure* daq);
};
