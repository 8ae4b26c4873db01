#pragma once
// The DAQ hardware report: a plain-text description of the acquisition hardware and of the
// acquisition set-up held in a DAQStructure, for the maker's support staff.
//
// The report is written through the widget library's logging: for its duration a log
// target on the file is the process's active target, so every line is a log record with
// the default time stamp, and every message that the GUI thread logs meanwhile (the forced
// NI device enumeration and the CAN hardware rebuild, whose messages belong in the report)
// lands in the file too. Lines end in CR LF and each is flushed as it is written, so a
// report cut short keeps every line before the cut. Numbers are formatted in the "C" form.
//
// GUI thread only: the log-target swap is process-wide. The DAQStructure is read without
// its mutexes; the NI device list and the CAN hardware list are rebuilt (under
// `device_mutex`, which those rebuilds take themselves).
#include <wx/string.h>

struct DAQStructure;

namespace kordal::app {

// Writes the report to `path`, replacing an earlier file. Returns true when every line was
// written and the file closed cleanly. False, writing and showing nothing, without a
// DAQStructure; false after the box "Could not open DAQ log file for output" (through
// ShowMessageBox, so a headless program does not wait) when the file cannot be opened, with
// the log target and the logging state untouched; false when a write failed (the lines
// before the failure stay in the file). Logging that was switched off is switched off again
// afterwards, and the previous log target is active again.
bool SaveDAQHardwareLog(DAQStructure* daq, const wxString& path);

}  // namespace kordal::app
