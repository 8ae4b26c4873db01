#include "daq/run_requests.h"

#include <mutex>
#include <utility>

#include "util/log.h"

namespace kordal::daq {

namespace {

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

RunRequestHooks& Hooks() {
  static RunRequestHooks hooks;
  return hooks;
}

}  // namespace

void SetRunRequestHooks(RunRequestHooks hooks) {
  std::lock_guard lock(HookMutex());
  Hooks() = std::move(hooks);
}

bool PostRunRequest(RunRequest request) {
  std::lock_guard lock(HookMutex());
  if (!Hooks().post) {
    logmessage(LOG_NOTICE, "No main window for the %s request", RunRequestName(request));
    return false;
  }
  return Hooks().post(request);
}

uint32_t MainWindowCurrentCycle() {
  std::lock_guard lock(HookMutex());
  return Hooks().current_cycle ? Hooks().current_cycle() : 0;
}

const char* RunRequestName(RunRequest request) {
  switch (request) {
    case RunRequest::kGoOnline: return "go online";
    case RunRequest::kGoOffline: return "go offline";
    case RunRequest::kStartRecording: return "start recording";
    case RunRequest::kStopRecording: return "stop recording";
  }
  return "unknown";
}

}  // namespace kordal::daq
