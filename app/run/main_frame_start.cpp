// The main window's start of a run: StartDAQ hands app/run/run_start.h this window's progress
// field, boxes, cycle controls and views.
#include <wx/msgdlg.h>

#include <memory>

#include "app/run/acquisition_start.h"
#include "app/shared/display_update_guard.h"
#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "app/run/run_start.h"
#include "util/gui/messages.h"
#include "util/log.h"
#include "util/utilities.h"

static_assert(kordal::app::kBoxYesNo == wxYES_NO && kordal::app::kBoxOk == wxOK &&
              kordal::app::kBoxExclamation == wxICON_EXCLAMATION && kordal::app::kBoxErrorIcon == wxICON_ERROR &&
              kordal::app::kAnswerYes == wxYES && kordal::app::kAnswerNo == wxNO &&
              kordal::app::kAnswerCancel == wxCANCEL);

void MainFrame::SetRunThreadFactory(std::unique_ptr<kordal::app::RunThreadFactory> factory) {
  runThreadFactory_ = std::move(factory);
}

bool MainFrame::StartDAQ() {
  if (!runThreadFactory_) runThreadFactory_ = kordal::app::NewRunThreadFactory(GetRunEventSink());
  kordal::app::RunStartHooks hooks;
  hooks.progress = [this](const std::string& text) { Status().SetStatusField(1, wxString::FromUTF8(text)); };
  hooks.messageBox = [this](const std::string& text, int style) {
    return ShowMessageBox(wxGetTranslation(wxString::FromUTF8(text)), "KordalRT", style, this);
  };
  hooks.clearRunRequested = [this] { startRequested = false; };
  hooks.cycleCount = [this] { return cycleCount; };
  hooks.setCycleCount = [this](uint32_t count) {
    cycleCount = count;
    Status().SetCycleRange(count > 0 ? static_cast<int>(count - 1) : 0);
  };
  hooks.setCurrentCycle = [this](uint32_t cycle) { SetCurrentCycle(cycle); };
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
  hooks.prepareViewsForRun = [this] { PrepareViewsForRun(); };
  return kordal::app::StartRun(daq, &runThreads_, &residentThreads_, *runThreadFactory_, hooks);
}
