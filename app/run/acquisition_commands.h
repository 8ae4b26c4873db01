#pragma once
// The Online, Record and Clear commands of the main window without the window: what a
// toggle does for the local acquisition and for a remote unit, the flags and requests it
// raises, and what clearing the acquisition's data empties.
//
// MainFrame::ToggleOnline, ToggleRecording and ClearAcquisitionData
// (app/commands/main_frame_events.cpp) ask here and then run the window's part (the go-online and
// go-offline handlers, the run buttons, the recording start, the cycle range and redraw).
// GUI thread. The recording flags and remote request bytes are plain words shared with the
// recording and remote-unit threads, which act on them on their next pass. A command in a
// state where it does not apply does nothing and reports nothing.
#include <cstdint>

#include "daq/daq_structure.h"

namespace kordal::app {

// What the Online toggle asks of the window.
enum class OnlineToggle {
  kNothing,
  kGoOnline,    // the go-online handler
  kGoOffline,   // the go-offline handler
  kShowOnline,  // only the run buttons, to the online state (a remote unit that runs)
  kShowOffline  // only the run buttons, to the offline state (a remote unit that stopped)
};
// For a remote unit (vendor 9) by the unit's reported state against the window's run state
// (1 starting, 2 online, 3 stopping, 4 offline): a unit starting, online or recording goes
// offline from the online state and is otherwise only shown online; a unit stopped or
// stopping goes online from the offline state and is otherwise only shown offline; any other
// unit state does nothing. Locally by the DAQStatus: running goes offline, offline goes
// online, starting, finishing or ended does nothing.
OnlineToggle OnlineToggleFor(const DAQStructure& daq, int32_t run_state);

// What the Record toggle left for the window to do.
enum class RecordToggle {
  kNothing,
  kRemote,   // the request is raised: show the run buttons online
  kStopped,  // the recording flag dropped; the recording thread reports the end
  kStart     // start a recording (MainFrame::StartRecording)
};
// Remote unit: flips the recording flag and raises the matching start or stop request.
// Locally only while the DAQStatus is running: a recording under way is marked as ended by
// the user, then its flag is cleared (so that its end asks where to save it, even for one the
// test bed started); otherwise the automation-start flag is cleared before the start.
// kNothing, and nothing changed, without a DAQStructure or in any other status.
RecordToggle ToggleRecordingFlags(DAQStructure* daq);

// Empties what the acquisition gathered: the live data buffers and statistics over the whole
// cycle ring ("Cycle Buffer" + "Buffer Cycles"), which then holds no cycle, the name "Data
// Acquisition" on its source,
// the per-slot cycle counts released (the next run start allocates them), the display cycle
// and the render tick's last-seen cycle 0. Only while the DAQStatus is offline, since run
// threads read those counts; false, with nothing changed, otherwise or without a DAQStructure.
bool ClearAcquisitionData(DAQStructure* daq);

}  // namespace kordal::app
