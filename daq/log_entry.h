#pragma once
// The acquisition side's diagnostic log lines: printf-formatted texts written as log entries
// at the "message" severity whatever the analysis library's debug level (kordal::log::Entry),
// the channel through which the binding, discovery and task set-up describe each step.
// Texts from outside (device and channel names) go in as "%s" arguments, never as formats.
namespace kordal::daq {

// Formats and writes one entry; a text of any length is written whole.
void LogEntry(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kordal::daq
