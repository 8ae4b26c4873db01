#include "app/run/acquisition_start.h"

#include <cstdlib>
#include <filesystem>
#include <new>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "can/can_drivers.h"
#include "comms/ak_server.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/device_backup.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/simulated/simulated_backend.h"
#include "diagram/data_source.h"
#include "project/data_sources.h"
#include "project/unique_id.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::app {
namespace {

constexpr uint32_t kDisplayIntervalMs = 10;
constexpr int32_t kRunStateOffline = 4;

void Log(const std::string& text) { kordal::log::Entry("MainFrame::InitialiseDAQ: " + text); }

bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The texts of one row of the resident threads.
struct RowTexts {
  const char* row;
  const char* mutex_failed;
  const char* condition_failed;
  const char* create_failed;
  const char* start_failed;
};

// Makes a row's mutex and condition; false (logged) when either could not be made.
bool MakeWaitObjects(const RowTexts& texts, const AcquisitionStartHooks& hooks, std::unique_ptr<std::mutex>* mutex,
                     std::unique_ptr<std::condition_variable>* condition) {
  mutex->reset(hooks.makeMutex ? hooks.makeMutex(texts.row) : new (std::nothrow) std::mutex);
  if (!*mutex) {
    Log(texts.mutex_failed);
    return false;
  }
  condition->reset(new (std::nothrow) std::condition_variable);
  if (!*condition) {
    Log(texts.condition_failed);
    return false;
  }
  return true;
}

// Creates, prioritises and runs one thread; false (logged) on either failure.
bool StartThread(kordal::util::ResidentThread* thread, uint32_t priority, const RowTexts& texts) {
  if (!thread || !thread->Create()) {
    Log(texts.create_failed);
    return false;
  }
  thread->SetPriority(priority);
  if (!thread->Run()) {
    Log(texts.start_failed);
    return false;
  }
  return true;
}

// `make` builds the thread on its wait objects; the default passes only the record.
template <typename Thread, typename Make>
bool StartWaitingThread(const RowTexts& texts, const AcquisitionStartHooks& hooks, uint32_t priority,
                        std::unique_ptr<std::mutex>* mutex, std::unique_ptr<std::condition_variable>* condition,
                        std::unique_ptr<Thread>* thread, Make make) {
  MakeWaitObjects(texts, hooks, mutex, condition);
  // Built even without its wait objects, so the owner finds it; Create then refuses it.
  thread->reset(make(condition->get(), mutex->get()));
  return StartThread(thread->get(), priority, texts);
}

template <typename Thread>
bool StartWaitingThread(DAQStructure* daq, const RowTexts& texts, const AcquisitionStartHooks& hooks, uint32_t priority,
                        std::unique_ptr<std::mutex>* mutex, std::unique_ptr<std::condition_variable>* condition,
                        std::unique_ptr<Thread>* thread) {
  return StartWaitingThread(texts, hooks, priority, mutex, condition, thread,
                            [daq](std::condition_variable* c, std::mutex* m) { return new Thread(daq, c, m); });
}

void ShowStatus(const AcquisitionStartHooks& hooks, const std::string& text) {
  if (hooks.status) hooks.status(text);
}

void BindCANDriver(DAQStructure* daq, const AcquisitionStartHooks& hooks, const char* vendor, bool (*bind)(),
                   uint8_t DAQStructure::*loaded) {
  ShowStatus(hooks, std::string("Configuring DLL Interfaces... (") + vendor + ")");
  const bool ok = bind();
  daq->*loaded = ok ? 1 : 0;
  Log(std::string(vendor) + (ok ? " DLL initialised OK" : " DLL initialisation failed"));
}

// The box of a stored configuration the load refused: what was wrong, where the file is now
// and what the program starts with instead. A file refused for what it holds is set aside as
// "<name>.unreadable", so that no later save writes over it and the next start does not meet
// it again; one that could not even be opened is left where it is.
void ReportRefusedConfiguration(const std::string& path, const DAQLoadRefusal& refusal,
                                const AcquisitionStartHooks& hooks) {
  std::string outcome;
  if (refusal.content) {
    const std::string aside = MoveAside(path, ".unreadable");
    outcome = aside.empty() ? "KordalRT could not rename it and leaves it where it is; no save writes over it."
                            : "KordalRT kept it as '" + aside + "'.";
    Log("'" + path + "' refused: " + (aside.empty() ? "left where it is" : "kept as '" + aside + "'"));
  } else {
    outcome = "KordalRT leaves it as it is.";
  }
  outcome += hooks.resetDialog ? " Choose a hardware template for a new set-up, or the blank one."
                               : " KordalRT starts with the blank set-up.";
  kordal::log::ShowErrorBox(DAQRefusalText(refusal, path, outcome));
}

// Loads the stored configuration, or offers a template and falls back to the blank one.
void LoadConfiguration(DAQStructure* daq, const AcquisitionStartSettings& settings,
                       const AcquisitionStartHooks& hooks) {
  bool remote = settings.remoteDAQ && *settings.remoteDAQ;
  if (remote && !FileExists(settings.remoteConfigPath)) {
    *settings.remoteDAQ = false;
    remote = false;
  }
  bool loaded = false;
  if (remote || FileExists(settings.daqConfigPath)) {
    const std::string& path = remote ? settings.remoteConfigPath : settings.daqConfigPath;
    DAQLoadRefusal refusal;
    loaded = LoadDAQConfig(daq, path, kordal::daq::kDAQFileVersion, &refusal);
    if (loaded) EnsureDAQDevices(daq);
    if (refusal) ReportRefusedConfiguration(path, refusal, hooks);
  }
  if (!loaded && !(hooks.resetDialog && hooks.resetDialog(daq))) ResetDAQConfig(daq, 0, "");
}

// The acquisition's and the CAN vendors' driver libraries.
void BindDrivers(DAQStructure* daq, const AcquisitionStartSettings& settings, const AcquisitionStartHooks& hooks) {
  ShowStatus(hooks, "Configuring DLL Interfaces...");
  ShowStatus(hooks, "Configuring DLL Interfaces... (NI-DAQmx)");
  kordal::daq::SetSocketCANVendor(settings.socketCANVendor);
  kordal::daq::BindAcquisitionDrivers(daq);
  BindCANDriver(daq, hooks, "Kvaser", initialise_canlib32_DLL, &DAQStructure::kvaser_loaded);
  BindCANDriver(daq, hooks, "Vector", initialise_vxlapi_DLL, &DAQStructure::vector_loaded);
  BindCANDriver(daq, hooks, "PEAK", initialise_PCANBasic_DLL, &DAQStructure::peak_loaded);
  BindCANDriver(daq, hooks, "ETAS", initialise_ETAS_DLL, &DAQStructure::etas_loaded);
}

// The devices found, the acquisition's data sources and the configuration they are built for.
void PrepareDataSources(DAQStructure* daq, const AcquisitionStartSettings& settings,
                        const AcquisitionStartHooks& hooks) {
  ShowStatus(hooks, "Initialising DAQ Interfaces... (NI)");
  kordal::daq::SetRemoteOperation(settings.remoteDAQ && *settings.remoteDAQ);
  NIDAQmx_GetInfo(daq, &daq->devices, true);

  ShowStatus(hooks, "Initialising Datasources...");
  Log("Initialising DAQ Datasource...");
  daq->daq_source = hooks.createDAQDataSource ? hooks.createDAQDataSource() : nullptr;

  ShowStatus(hooks, "Loading DAQ Configuration...");
  LoadConfiguration(daq, settings, hooks);

  Log("Initialising DAQ data strucutures...");
  // Nothing is acquired yet: the ring holds no cycle.
  if (daq->daq_source) kordal::daq::BuildEmptyLiveFile(daq);

  Log("Initialising DAQ File Datasource...");
  if (!daq->capture_source && hooks.newDAQFileDataSource) daq->capture_source = hooks.newDAQFileDataSource();
}

// The CAN hardware and channels, the virtual engine and, when asked for, the last recording.
void PrepareInputs(DAQStructure* daq, const AcquisitionStartSettings& settings, const AcquisitionStartHooks& hooks) {
  ShowStatus(hooks, "Configuring CANbus...");
  Log("Verifying CAN channels...");
  BuildCANHardware(daq);
  VerifyCANChannels(daq);

  ShowStatus(hooks, "Loading Virtual Engine...");
  if (!daq->virtual_engine.file && hooks.loadVirtualEngine) hooks.loadVirtualEngine();

  if (settings.reloadDataAtStart) {
    ShowStatus(hooks, "Reloading data...");
    if (!hooks.reloadLastData || !hooks.reloadLastData(settings.lastDataPath))
      Log("Failed to reload previous acquisition");
  }
}

void PrepareInterface(ResidentThreads* threads, const AcquisitionStartHooks& hooks) {
  ShowStatus(hooks, "Initialising Interface...");
  if (hooks.updateMaxCycles) hooks.updateMaxCycles();
  *threads = ResidentThreads{};
  if (hooks.setRunButtons) hooks.setRunButtons(kRunStateOffline);
}

// The threads that follow the acquisition's cycles: low-speed output, CAN input, display,
// watchdog and alarms. Each is tried whatever became of the others; false when any failed.
bool StartCycleThreads(DAQStructure* daq, ResidentThreads* threads, const AcquisitionStartHooks& hooks) {
  bool ok = true;
  ok &= StartWaitingThread({"LS Output", "Could not create LS output mutex", "Could not create LS output condition",
                            "Could not create LS Output Thread!", "Could not start LS Output Thread!"},
                           hooks, daq->priority_ls_output, &threads->lsOutputMutex, &threads->lsOutputCondition,
                           &threads->lsOutputThread, [&](std::condition_variable* c, std::mutex* m) {
                             return new kordal::acquisition::LSOutputThread(daq, c, m, hooks.lsOutputEvents);
                           });
  threads->canInputThread = std::make_unique<kordal::can::CANInputThread>(daq);
  ok &= StartThread(threads->canInputThread.get(), daq->priority_can,
                    {"CAN Input", "", "", "Could not create CAN Input Thread!", "Could not start CAN Input Thread!"});
  ok &= StartWaitingThread({"Display", "Could not create Display mutex", "Could not create Display condition",
                            "Could not create Display Thread!", "Could not start Display Thread!"},
                           hooks, daq->priority_display, &threads->displayMutex, &threads->displayCondition,
                           &threads->displayThread, [&](std::condition_variable* c, std::mutex* m) {
                             auto* display = new kordal::acquisition::DisplayThread(daq, c, m);
                             if (hooks.connectDisplay) hooks.connectDisplay(display);
                             return display;
                           });
  ok &= StartWaitingThread(daq,
                           {"Watchdog", "Could not create Watchdog mutex", "Could not create Watchdog condition",
                            "Could not create Watchdog Thread!", "Could not start Watchdog Thread!"},
                           hooks, daq->priority_watchdog, &threads->watchdogMutex, &threads->watchdogCondition,
                           &threads->watchdogThread);
  ok &= StartWaitingThread(daq,
                           {"Alarm", "Could not create Alarm mutex", "Could not create Alarm condition",
                            "Could not create Alarm Thread!", "Could not start Alarm Thread!"},
                           hooks, daq->priority_alarm, &threads->alarmMutex, &threads->alarmCondition,
                           &threads->alarmThread);
  return ok;
}

// The threads that serve the outside: AK, XCP, the remote unit and housekeeping.
bool StartServiceThreads(DAQStructure* daq, ResidentThreads* threads, const AcquisitionStartHooks& hooks) {
  bool ok = true;
  ok &= StartWaitingThread(daq,
                           {"AK", "Could not create AK output mutex", "Could not create AK condition",
                            "Could not create AK Thread!", "Could not start AK Thread!"},
                           hooks, daq->priority_ak, &threads->akMutex, &threads->akCondition, &threads->akThread);
  ok &= StartWaitingThread(daq,
                           {"XCP", "Could not create XCP output mutex", "Could not create XCP condition",
                            "Could not create XCP Thread!", "Could not start XCP Thread!"},
                           hooks, daq->priority_xcp, &threads->xcpMutex, &threads->xcpCondition, &threads->xcpThread);
  ok &= StartWaitingThread({"Remote", "Could not create Remote mutex", "Could not create Remote condition",
                            "Could not create Remote Thread!", "Could not start Remote Thread!"},
                           hooks, daq->priority_remote, &threads->remoteMutex, &threads->remoteCondition,
                           &threads->remoteThread, [&](std::condition_variable* c, std::mutex* m) {
                             auto* thread = new kordal::comms::RemoteThread(daq, c, m);
                             if (hooks.connectRemote) hooks.connectRemote(thread);
                             return thread;
                           });
  ok &= StartWaitingThread(
      {"HouseKeeping", "Could not create HouseKeeping mutex", "Could not create HouseKeeping condition",
       "Could not create HouseKeeping Thread!", "Could not start HouseKeeping Thread!"},
      hooks, daq->priority_housekeeping, &threads->houseKeepingMutex, &threads->houseKeepingCondition,
      &threads->houseKeepingThread, [&](std::condition_variable* c, std::mutex* m) {
        auto* thread = new kordal::comms::HouseKeepingThread(daq, c, m);
        if (hooks.connectHouseKeeping) hooks.connectHouseKeeping(thread);
        return thread;
      });
  return ok;
}

// The conditions the acquisition thread broadcasts after each cycle.
void PublishCycleConditions(DAQStructure* daq, const ResidentThreads& threads) {
  daq->ls_output_condition = threads.lsOutputCondition.get();
  daq->display_condition = threads.displayCondition.get();
  daq->watchdog_condition = threads.watchdogCondition.get();
  daq->alarm_condition = threads.alarmCondition.get();
}

}  // namespace

void ResetRunTimeState(DAQStructure* daq) {
  if (!daq) return;
  daq->daq_status.exchange(DAQ_OFFLINE);
  for (std::atomic<uint32_t>* state :
       {&daq->state_can_output, &daq->state_can_input, &daq->state_display, &daq->state_vision,
        &daq->can_input_run_state, &daq->state_ls_input, &daq->state_ls_output, &daq->state_stats, &daq->state_watchdog,
        &daq->state_alarm, &daq->state_simulator, &daq->state_recording, &daq->state_xcp, &daq->state_ak,
        &daq->state_remote, &daq->state_housekeeping})
    state->store(THREAD_IDLE);
  daq->wait_timeout = kDefaultWaitTimeoutMs;
  daq->display_interval = kDisplayIntervalMs;
  daq->chassis_led_state[0] = 2;
  daq->chassis_led_state[1] = 0;
  daq->ak_server_state = 1;
  daq->ak_last_error = 0;
  daq->ak_error_status = 0;
  daq->ak_restart_request = 0;
  daq->recording_started_by_host = 0;
  kordal::comms::SetAKPeer(daq, "", 0);
  daq->hovered_cycle = -1;
  daq->recording_file_number = -1;
  daq->summary_text.clear();
  daq->startup_complete = 0;
  for (std::atomic<uint32_t>* counter :
       {&daq->run_cycle_count, &daq->activity_count, &daq->resync_count, &daq->sync_error, &daq->stop_count,
        &daq->daq_sub_state, &daq->display_cycle, &daq->buffer_samples, &daq->daq_errors, &daq->recorded_cycles,
        &daq->sync_teeth, &daq->sync_gaps, &daq->search_teeth, &daq->search_gaps, &daq->monitor_flags})
    counter->store(0);
  for (auto& loops : daq->thread_loops) loops.store(0);
  daq->recording_active = 0;
  daq->alarm_reset_request = 0;
  daq->alarm_refresh_request = 0;
  daq->close_pending = 0;
  daq->ls_log_state = LS_LOG_STOPPED;
  daq->ls_log_comment_pending = 0;
  daq->ls_log_comment.clear();
  daq->engine_speed = 0.0f;
  daq->buffer_load = 0.0f;
}

DataSource* NewAcquisitionDataSource() {
  auto* source = new (std::nothrow) DataSource;
  if (!source) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return nullptr;
  }
  source->file_name = "DAQ";
  source->display_name = "Data Acquisition";
  source->format = kSourceFormatAcquisition;
  source->analysis_state = 1;
  source->saved = 0;
  source->output_mask = 0;
  source->acquisition = 1;
  source->index = 0;
  CalcUniqueID(source);
  source->file = Create_FileData();
  if (source->file) source->file->number_of_threads = 0;
  source->analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  if (!source->analysis) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    FreeAcquisitionDataSource(source);
    return nullptr;
  }
  return source;
}

void LoadVirtualEngine(DAQStructure* daq, const std::string& path) {
  kordal::daq::LoadVirtualEngine(daq, path, "MainFrame::Load_Virtual_Engine: ");
}

void FreeAcquisitionDataSource(DataSource* source) { kordal::project::FreeDataSource(source); }

bool InitialiseAcquisition(DAQStructure* daq, ResidentThreads* threads, const AcquisitionStartSettings& settings,
                           const AcquisitionStartHooks& hooks) {
  if (!daq || !threads) return false;
  // The record's locks in their one order, the device list's first: discovery and a reset
  // inside take them again.
  std::lock_guard<std::recursive_mutex> devices(daq->device_mutex);
  std::lock_guard<std::recursive_mutex> lock(daq->config_mutex);

  ResetRunTimeState(daq);
  BindDrivers(daq, settings, hooks);
  PrepareDataSources(daq, settings, hooks);
  PrepareInputs(daq, settings, hooks);
  PrepareInterface(threads, hooks);
  bool ok = StartCycleThreads(daq, threads, hooks);
  ok &= StartServiceThreads(daq, threads, hooks);
  PublishCycleConditions(daq, *threads);

  ShowStatus(hooks, "");
  if (daq->config_busy > 0) --daq->config_busy;
  return ok;
}

bool StopResidentThreads(ResidentThreads* threads, DAQStructure* daq, std::chrono::milliseconds timeout) {
  if (!threads) return true;
  if (daq) {
    daq->ls_output_condition = nullptr;
    daq->display_condition = nullptr;
    daq->watchdog_condition = nullptr;
    daq->alarm_condition = nullptr;
  }
  std::vector<kordal::util::ResidentThread*> all = {
      threads->lsOutputThread.get(), threads->canInputThread.get(), threads->displayThread.get(),
      threads->watchdogThread.get(), threads->alarmThread.get(),    threads->akThread.get(),
      threads->xcpThread.get(),      threads->remoteThread.get(),   threads->houseKeepingThread.get()};
  for (auto* thread : all)
    if (thread) thread->Delete();

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool all_ended = true;
  auto end = [&](auto& thread, auto* mutex, auto* condition) {
    if (!thread) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!thread->WaitForEnd(std::max(left, std::chrono::milliseconds(0)))) {
      kordal::log::Entry(thread->Name() + " thread did not end");
      all_ended = false;
      // Still running on these objects: they must outlive it.
      (void)thread.release();
      if (mutex) (void)mutex->release();
      if (condition) (void)condition->release();
      return;
    }
    thread.reset();
    if (mutex) mutex->reset();
    if (condition) condition->reset();
  };
  end(threads->lsOutputThread, &threads->lsOutputMutex, &threads->lsOutputCondition);
  end(threads->canInputThread, static_cast<std::unique_ptr<std::mutex>*>(nullptr),
      static_cast<std::unique_ptr<std::condition_variable>*>(nullptr));
  end(threads->displayThread, &threads->displayMutex, &threads->displayCondition);
  end(threads->watchdogThread, &threads->watchdogMutex, &threads->watchdogCondition);
  end(threads->alarmThread, &threads->alarmMutex, &threads->alarmCondition);
  end(threads->akThread, &threads->akMutex, &threads->akCondition);
  end(threads->xcpThread, &threads->xcpMutex, &threads->xcpCondition);
  end(threads->remoteThread, &threads->remoteMutex, &threads->remoteCondition);
  end(threads->houseKeepingThread, &threads->houseKeepingMutex, &threads->houseKeepingCondition);
  return all_ended;
}

}  // namespace kordal::app
