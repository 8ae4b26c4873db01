#pragma once
// The event types worker threads post to the main window, and the pure rules its handlers
// follow.
//
// Each type is a command event obtained from the widget library at static initialisation,
// handled on the GUI thread; posters use id 0 and fill at most the string, the integer and the
// extra long of the event. The run's own types (go online and offline, start and stop
// recording, the two finished events) are defined with the run controls
// (app/run/main_frame_run.cpp), the others with the worker-thread handlers
// (app/commands/main_frame_events.cpp); the three message types live with the message helpers
// (util/gui/messages.h).
#include <wx/event.h>

#include <cstdint>

struct DAQStructure;

wxDECLARE_EVENT(wxEVT_GO_OFFLINE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_GO_ONLINE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_STOP_RECORDING, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_START_RECORDING, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_DAQ_FINISHED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_DAQ_FINISHED_CLOSE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_CRASH_REPORTS_UPLOADED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_RECORDING_FINISHED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_REMOTE_STATE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_RECORDING_PROGRESS, wxCommandEvent);

namespace kordal::app {

// What a recording-progress value does to the progress indicator.
enum class ProgressAction { kIgnore, kSetValue, kPulse };
// 0 .. 100 set the value, -1 pulses, anything else is ignored.
ProgressAction RecordingProgressAction(long value);

// The run state and recording flag a remote unit's state stands for: 2 starting, 3 online,
// 4 stopping, 5 online and recording, anything else offline (not recording).
struct RemoteRunState {
  int32_t runState;
  bool recording;
};
RemoteRunState RunStateOfRemote(uint32_t remote_state);

// An accepted alarm configuration: raises the alarm-outputs-changed request (the low-speed
// output thread rebuilds its alarm lines) and the alarms-changed request (the alarm thread
// rebuilds its alarm state). Nothing for a null record.
void RaiseAlarmsChanged(DAQStructure* daq);

}  // namespace kordal::app
