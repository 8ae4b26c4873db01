// Closing the main window: whether a close may go ahead now, later or not at all, the
// questions it asks, telling a running acquisition to finish, and the tidy-up
// (app/startup/tidy_up.h) over this window's threads, wait objects, data sources and child windows.
#include <wx/app.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/mdi/child_frame.h"
#include "app/shared/display_update_guard.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "app/startup/program_links.h"
#include "app/run/run_stop.h"
#include "app/startup/tidy_up.h"
#include "diagram/data_source.h"
#include "project/data_sources.h"
#include "util/gui/messages.h"
#include "util/utilities.h"

namespace {

using kordal::app::StoppableThread;
using kordal::app::Worker;
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

class ResidentStop : public StoppableThread {
 public:
  explicit ResidentStop(kordal::util::ResidentThread* thread) : thread_(thread) {}
  bool IsRunning() const override { return thread_->IsRunning(); }
  void RequestEnd() override { thread_->Delete(); }
  bool WaitForEnd(Deadline deadline) override {
    if (!deadline) return thread_->WaitForEnd(std::chrono::hours(24));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return thread_->WaitForEnd(std::max(left, std::chrono::milliseconds(0)));
  }

 private:
  kordal::util::ResidentThread* thread_;
};

class RunStop : public StoppableThread {
 public:
  explicit RunStop(kordal::app::RunThread* thread) : thread_(thread) {}
  bool IsRunning() const override { return thread_->IsRunning(); }
  void RequestEnd() override { thread_->Delete(); }
  // Run threads end within their own longest wait once asked: they are joined without limit.
  bool WaitForEnd(Deadline) override {
    thread_->Wait();
    return true;
  }

 private:
  kordal::app::RunThread* thread_;
};

bool IsWindowOfKind(const wxString& name) { return name.StartsWith("frame_") || name.StartsWith("dyno_"); }

}  // namespace

// The tidy-up's steps on this window's members.
class MainFrame::CloseTarget : public kordal::app::TidyUpTarget {
 public:
  explicit CloseTarget(MainFrame& frame) : frame_(frame), resident_(frame.Runs().Resident()) {}

  void ShowProgress(uint32_t percent) override {
    frame_.Status().SetStatusField(0, wxString::Format(_("Tidying up... (%u%%)"), percent));
  }
  bool HasAcquisition() const override { return frame_.daq != nullptr; }
  void SetStateText(const std::string& text) override { frame_.daq->summary_text = text; }
  void SaveAll() override { frame_.Projects().SaveSettings(); }
  void WakeResidentThreads() override {
    for (Worker worker : {Worker::kLSOutput, Worker::kDisplay, Worker::kWatchdog, Worker::kAlarm, Worker::kAK,
                          Worker::kXCP, Worker::kRemote, Worker::kHouseKeeping}) {
      auto [mutex, condition] = Pair(worker);
      if (!*condition) continue;
      // Taken so that the wake-up cannot fall between a waiter's test and its wait.
      if (*mutex) std::lock_guard<std::mutex> lock(**mutex);
      (*condition)->notify_all();
    }
  }
  void WakeRunThreads() override { kordal::app::WakeRunThreads(frame_.daq); }
  StoppableThread* Thread(Worker worker, uint32_t slot) override {
    adapter_.reset();
    if (kordal::util::ResidentThread* thread = Resident(worker))
      adapter_ = std::make_unique<ResidentStop>(thread);
    else if (std::unique_ptr<kordal::app::RunThread>* member = Run(worker, slot); member && *member)
      adapter_ = std::make_unique<RunStop>(member->get());
    return adapter_.get();
  }
  std::optional<uint32_t> AnalysisSlots() const override {
    const auto& analysis = frame_.Runs().Threads().analysis;
    if (analysis.empty()) return std::nullopt;
    return static_cast<uint32_t>(analysis.size());
  }
  void DeleteThread(Worker worker, uint32_t slot) override {
    adapter_.reset();
    if (std::unique_ptr<kordal::app::RunThread>* member = Run(worker, slot)) {
      member->reset();
      return;
    }
    ResetResident(worker, false);
  }
  void AbandonThread(Worker worker) override {
    adapter_.reset();
    ResetResident(worker, true);
    auto [mutex, condition] = Pair(worker);
    if (mutex) (void)mutex->release();
    if (condition) (void)condition->release();
  }
  void FreeAnalysisArray() override { frame_.Runs().Threads().analysis.clear(); }
  void DeleteWaitPair(Worker worker) override {
    auto [mutex, condition] = Pair(worker);
    if (!condition) return;
    if (DAQStructure* daq = frame_.daq) {
      for (std::condition_variable** kept :
           {&daq->ls_output_condition, &daq->display_condition, &daq->watchdog_condition, &daq->alarm_condition})
        if (*kept == condition->get()) *kept = nullptr;
    }
    condition->reset();
    mutex->reset();
  }
  void StopRenderers() override {
    for (kordal::app::MdiChildFrame* child : frame_.GetChildFrames())
      if (auto* frame = dynamic_cast<ChildFrame*>(child); frame && IsWindowOfKind(frame->GetName()))
        frame->StopRenderers();
  }
  void ReleaseDataSources(bool free) override { frame_.Projects().ReleaseDataSources(free); }
  void DestroyChildWindows() override {
    if (!frame_.GetClientWindow()) return;
    for (kordal::app::MdiChildFrame* child : frame_.GetChildFrames())
      if (IsWindowOfKind(child->GetName())) child->Destroy();
  }
  void ProcessPendingEvents() override {
    if (!wxTheApp) return;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  void ReleaseAcquisition(bool free) override {
    // The writers and the Diagram Defaults dialog must not reach a record or window that is gone.
    kordal::app::RemoveWindowLinks();
    DAQStructure* daq = frame_.daq;
    frame_.daq = nullptr;
    if (!free) return;
    daq->daq_source = nullptr;
    FreeDAQConfig(daq);
    delete daq;
  }
  void ExitMainLoop() override {
    if (wxTheApp) wxTheApp->ExitMainLoop();
  }
  std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }

 private:
  using MutexMember = std::unique_ptr<std::mutex>;
  using ConditionMember = std::unique_ptr<std::condition_variable>;

  std::pair<MutexMember*, ConditionMember*> Pair(Worker worker) {
    kordal::app::ResidentThreads& r = resident_;
    switch (worker) {
      case Worker::kLSOutput: return {&r.lsOutputMutex, &r.lsOutputCondition};
      case Worker::kDisplay: return {&r.displayMutex, &r.displayCondition};
      case Worker::kWatchdog: return {&r.watchdogMutex, &r.watchdogCondition};
      case Worker::kAlarm: return {&r.alarmMutex, &r.alarmCondition};
      case Worker::kAK: return {&r.akMutex, &r.akCondition};
      case Worker::kXCP: return {&r.xcpMutex, &r.xcpCondition};
      case Worker::kRemote: return {&r.remoteMutex, &r.remoteCondition};
      case Worker::kHouseKeeping: return {&r.houseKeepingMutex, &r.houseKeepingCondition};
      default: return {nullptr, nullptr};
    }
  }

  // Applies `act` to the resident member of `worker`; false when it is not a resident thread.
  template <typename Act>
  bool WithResident(Worker worker, Act act) {
    kordal::app::ResidentThreads& r = resident_;
    switch (worker) {
      case Worker::kCANInput: act(r.canInputThread); return true;
      case Worker::kLSOutput: act(r.lsOutputThread); return true;
      case Worker::kDisplay: act(r.displayThread); return true;
      case Worker::kWatchdog: act(r.watchdogThread); return true;
      case Worker::kAlarm: act(r.alarmThread); return true;
      case Worker::kAK: act(r.akThread); return true;
      case Worker::kXCP: act(r.xcpThread); return true;
      case Worker::kRemote: act(r.remoteThread); return true;
      case Worker::kHouseKeeping: act(r.houseKeepingThread); return true;
      default: return false;
    }
  }
  kordal::util::ResidentThread* Resident(Worker worker) {
    kordal::util::ResidentThread* thread = nullptr;
    WithResident(worker, [&](auto& member) { thread = member.get(); });
    return thread;
  }
  // Deletes the resident thread object, or with `abandon` lets go of it (it still runs).
  void ResetResident(Worker worker, bool abandon) {
    WithResident(worker, [abandon](auto& member) {
      if (abandon)
        (void)member.release();
      else
        member.reset();
    });
  }
  std::unique_ptr<kordal::app::RunThread>* Run(Worker worker, uint32_t slot) {
    kordal::app::RunThreads& t = frame_.Runs().Threads();
    switch (worker) {
      case Worker::kCANOutput: return &t.canOutput;
      case Worker::kRecording: return &t.recording;
      case Worker::kVision: return &t.vision;
      case Worker::kLSInput: return &t.lsInput;
      case Worker::kAnalysis: return slot < t.analysis.size() ? &t.analysis[slot] : nullptr;
      case Worker::kStatistics: return &t.statistics;
      case Worker::kAcquisition: return &t.acquisition;
      default: return nullptr;
    }
  }

  MainFrame& frame_;
  kordal::app::ResidentThreads& resident_;
  std::unique_ptr<StoppableThread> adapter_;
};

bool MainFrame::CloseMustWait() const {
  return kordal::app::RunWaitInProgress() || runs_->IsStopPending() || (daq && daq->daq_status.load() == DAQ_FINISHING);
}

void MainFrame::DeferClose(wxCloseEvent& event) {
  // Completed by the acquisition-finished event once the run threads have ended.
  if (daq) daq->close_pending.store(1);
  if (event.CanVeto()) event.Veto();
  NoteCloseOutcome(kordal::app::CloseOutcome::kDeferredUntilAcquisitionEnds);
}

bool MainFrame::OfferProjectSave(bool can_refuse) {
  Projects().SetProjectDeclinedForClose(false);
  // A named project is saved at the exit without a question, the workspace the next start
  // opens; headless, nobody answers and the project stays unnamed.
  if (!Projects().IsModified() || !Projects().GetProjectPath().empty() || kordal::gui::IsHeadless()) return true;
  const int cancel = can_refuse ? wxCANCEL : 0;
  // A close that cannot be refused has no answer that keeps everything: the buttons say what each does.
  const int answer = Projects().Ui().Ask(this, _("Do you want to save the project?"), "KordalRT",
                                         wxYES_NO | cancel | wxNO_DEFAULT | wxICON_QUESTION, true);
  if (answer == wxCANCEL) return false;
  if (answer != wxYES) {
    Projects().SetProjectDeclinedForClose(true);
    return true;
  }
  // Its name is asked now, while the close can still be taken back.
  return Projects().SaveProjectAs() || !can_refuse;
}

bool MainFrame::OfferChangedDataFiles(bool can_refuse) {
  std::vector<std::pair<const DataSource*, uint32_t>> not_saved;
  for (DataSource* source = Projects().GetDataSources(); source; source = source->next) {
    if (source->acquisition || source->saved) continue;
    const std::pair<const DataSource*, uint32_t> key{source, source->unique_id};
    if (std::find(notSavedForClose_.begin(), notSavedForClose_.end(), key) != notSavedForClose_.end()) {
      not_saved.push_back(key);
      continue;
    }
    const kordal::app::DataSaveAnswer answer = Projects().AskSaveChangedSource(source);
    // Cancel, or a save that failed, keeps the program open when the close allows it.
    if (answer == kordal::app::DataSaveAnswer::kCancel && can_refuse) {
      notSavedForClose_.clear();
      return false;
    }
    if (answer != kordal::app::DataSaveAnswer::kSaved) not_saved.push_back(key);
  }
  notSavedForClose_ = std::move(not_saved);
  return true;
}

void MainFrame::OnClose(wxCloseEvent& event) {
  // A close asked for while the close's own questions or waits run: that close goes on alone.
  if (closeInProgress_) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  if (closing) {
    Destroy();
    return;
  }
  if (CloseMustWait()) {
    DeferClose(event);
    return;
  }
  const auto online = [this] {
    const uint32_t status = daq ? daq->daq_status.load() : DAQ_OFFLINE;
    return status == DAQ_STARTING || status == DAQ_RUNNING;
  };
  closeInProgress_ = true;
  bool go_ahead = true;
  if (online() && event.CanVeto() &&
      Projects().Ui().Ask(nullptr, _("Are you sure you want to exit whilst online?"), "KordalRT",
                          wxYES_NO | wxICON_QUESTION) != wxYES) {
    go_ahead = false;
    NoteCloseOutcome(kordal::app::CloseOutcome::kDeclinedByUser);
  }
  // The files are offered while the run still goes on, so that a refusal leaves it untouched.
  if (go_ahead && !exitWithoutSaving_) go_ahead = OfferProjectSave(event.CanVeto());
  if (go_ahead && !exitWithoutSaving_) go_ahead = OfferChangedDataFiles(event.CanVeto());
  closeInProgress_ = false;
  if (!go_ahead) {
    notSavedForClose_.clear();
    Projects().SetProjectDeclinedForClose(false);
    event.Veto();
    return;
  }
  // The questions let events through: a stop may have begun in the meantime. The answers
  // stand for the close once it goes ahead.
  if (CloseMustWait()) {
    DeferClose(event);
    return;
  }
  notSavedForClose_.clear();
  closing = true;
  closeInProgress_ = true;
  if (daq) {
    daq->close_pending.store(1);
    if (online()) {
      // Run-state commands are refused from now on, and every consumer's wait ends within 1 ms.
      daq->config_busy.store(-1);
      daq->wait_timeout.store(1);
      daq->daq_status.exchange(DAQ_FINISHING);
    }
  }
  // The views stay suspended until their windows are gone.
  DisplayUpdateGuard guard;
  guard.SetResumed(true);
  guard.SetSuspended(true);
  {
    // Boxes the threads raise while the window waits for them get their headless answer.
    WorkerWait waiting;
    CloseTarget target(*this);
    kordal::app::RunTidyUp(target, exitWithoutSaving_, kThreadEndTimeout);
  }
  kordal::app::LetSystemSleep();
  closeInProgress_ = false;
  Destroy();
}

void MainFrame::ReleaseWorkersNow() {
  WorkerWait waiting;
  CloseTarget target(*this);
  kordal::app::ReleaseWorkers(target, kThreadEndTimeout);
}
