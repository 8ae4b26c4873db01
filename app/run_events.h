#pragma once
// The main window's own event types that move the run: worker threads (the AK server, the
// CAN input thread, the display thread's chassis switch, the watchdog) queue them through
// MainFrame's posting operations, and the acquisition thread's end posts one of the two
// finished events. Each is a command event with id 0 and no payload, handled on the GUI
// thread.
#include <wx/event.h>

wxDECLARE_EVENT(wxEVT_GO_OFFLINE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_GO_ONLINE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_STOP_RECORDING, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_START_RECORDING, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_DAQ_FINISHED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_DAQ_FINISHED_CLOSE, wxCommandEvent);
