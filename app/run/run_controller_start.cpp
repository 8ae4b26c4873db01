// The run controller's start of a run: StartDAQ hands app/run/run_start.h the window's
// progress field, boxes, cycle controls and views.
#include <wx/msgdlg.h>

#include <memory>

#include "app/run/acquisition_start.h"
#include "app/shared/display_update_guard.h"
#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/run/run_start.h"
#include "daq/daq_structure.h"
#include "util/gui/messages.h"
#include "util/log.h"
#include "util/utilities.h"

static_assert(kordal::app::kBoxYesNo == wxYES_NO && kordal::app::kBoxOk == wxOK &&
              kordal::app::kBoxExclamation == wxICON_EXCLAMATION && kordal::app::kBoxErrorIcon == wxICON_ERROR &&
              kordal::app::kAnswerYes == wxYES && kordal::app::kAnswerNo == wxNO &&
              kordal::app::kAnswerCancel == wxCANCEL);

namespace kordal::app {

void RunController::SetRunThreadFactory(std::unique_ptr<RunThreadFactory> factory) {
  runThreadFactory_ = std::move(factory);
}

bool RunController::StartDAQ() {
  if (!runThreadFactory_) runThreadFactory_ = NewRunThreadFactory(GetRunEventSink());
  RunStartHooks hooks;
  hooks.progress = [this](const std::string& text) { host_.SetStatusField(1, wxString::FromUTF8(text)); };
  hooks.messageBox = [this](const std::string& text, int style) {
    return ShowMessageBox(wxGetTranslation(wxString::FromUTF8(text)), "KordalRT", style, &window_);
  };
  hooks.clearRunRequested = [this] { startRequested = false; };
  hooks.cycleCount = [this] { return host_.CycleCount(); };
  hooks.setCycleCount = [this](uint32_t count) { host_.SetCycleCount(count); };
  hooks.setCurrentCycle = [this](uint32_t cycle) { host_.SetCurrentCycle(cycle); };
  hooks.pauseXCP = [this] { return PauseXCPThread(); };
  hooks.refreshXCP = [this] { daq->xcp_refresh_request.store(1); };
  hooks.timedRender = [this](bool fast) { TimedRender(fast); };
  // The start has already stopped and joined the threads it started.
  hooks.finished = [this] { DAQFinished(false); };
  // The views are held while the live data file is built again under them.
  std::unique_ptr<DisplayUpdateGuard> guard;
  hooks.suspendDisplay = [&guard](bool suspend) {
    if (suspend)
      guard = std::make_unique<DisplayUpdateGuard>();
    else
      guard.reset();
  };
  hooks.clearAllDiagrams = [this] { host_.ClearAllDiagrams(); };
  hooks.prepareViewsForRun = [this] { host_.PrepareViewsForRun(); };
  return StartRun(daq, &runThreads_, &residentThreads_, *runThreadFactory_, hooks);
}

}  // namespace kordal::app
