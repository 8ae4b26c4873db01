#pragma once
// The run requests that threads below the application (the AK command server, AK over CAN)
// make of the main window: go online or offline, start or stop a recording, and the cycle the
// main window's cycle slider shows.
//
// The main window lies above this folder; the program installs the hooks at start-up, once the
// window exists, and takes them back before the window goes. A request posts an event to the
// main window and returns at once; whether the run state then changes is decided on the GUI
// thread. Any thread may call; installing and calling are serialised by one mutex, so a hook
// must not install hooks itself, and removing the hooks waits for a request in flight.
#include <cstdint>
#include <functional>

namespace kordal::daq {

enum class RunRequest { kGoOnline, kGoOffline, kStartRecording, kStopRecording };

struct RunRequestHooks {
  // Posts the request to the main window; true when it was posted.
  std::function<bool(RunRequest)> post;
  // The cycle slider's current cycle, counted from 0.
  std::function<uint32_t()> current_cycle;
};

// Installs the hooks (empty hooks remove them).
void SetRunRequestHooks(RunRequestHooks hooks);

// Posts `request` through the hook. False, logged at LOG_NOTICE ("No main window for the %s
// request"), without a hook: nothing then happens, and the caller must not report success.
bool PostRunRequest(RunRequest request);

// The main window's current cycle; 0 without a hook.
uint32_t MainWindowCurrentCycle();

// "go online", "go offline", "start recording" or "stop recording".
const char* RunRequestName(RunRequest request);

}  // namespace kordal::daq
