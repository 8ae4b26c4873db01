#include "app/run/run_start.h"

#include <atomic>
#include <cfloat>
#include <cstdio>
#include <new>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "acquisition/ls_input_thread.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/config_checks.h"
#include "analysis/engine_geometry.h"
#include "analysis/analysis_type_ids.h"
#include "app/run/acquisition_start.h"
#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "can/can_output_thread.h"
#include "comms/vision_thread.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/records.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "diagram/data_source.h"
#include "platform/power/sleep_inhibitor.h"
#include "platform/threads/process_priority.h"
#include "project/recording_thread.h"
#include "realtime/analysis_thread.h"
#include "realtime/source_data.h"
#include "realtime/stats_thread.h"
#include "util/log.h"

namespace kordal::app {
namespace {

void Log(const std::string& text) { kordal::log::Entry("MainFrame::StartDAQ: " + text); }

template <typename... Args>
void LogFormat(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  Log(text);
}

// Adapts any of the program's run threads, which share Run, Delete and Wait.
template <typename Thread>
class ThreadHandle : public RunThread {
 public:
  explicit ThreadHandle(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}
  bool Run(uint32_t priority) override { return thread_->Run(priority); }
  void Delete() override { thread_->Delete(); }
  void Wait() override { thread_->Wait(); }
  bool IsRunning() const override { return thread_->IsRunning(); }

 private:
  std::unique_ptr<Thread> thread_;
};

template <typename Thread, typename... Args>
std::unique_ptr<RunThread> MakeHandle(Args... args) {
  std::unique_ptr<Thread> thread(new (std::nothrow) Thread(args...));
  if (!thread) return nullptr;
  return std::unique_ptr<RunThread>(new (std::nothrow) ThreadHandle<Thread>(std::move(thread)));
}

// The status bar's "Acquisition Information" word, which the CAN output thread reads while it
// runs; null before start-up made the options.
const std::atomic<int32_t>* InformationChoice() {
  const AppOptions* options = GetAppOptions();
  return options ? &options->acquisitionInformation : nullptr;
}

class ProgramThreadFactory : public RunThreadFactory {
 public:
  explicit ProgramThreadFactory(kordal::acquisition::EventSink* sink) : sink_(sink) {}
  std::unique_ptr<RunThread> Make(RunThreadKind kind, DAQStructure* daq, uint32_t slot) override {
    switch (kind) {
      case RunThreadKind::kCANOutput:
        return MakeHandle<kordal::can::CANOutputThread>(
            daq, daq->can_condition, InformationChoice(),
            kordal::can::CANRingClaims{kordal::acquisition::TryClaimRead, kordal::acquisition::EndRead});
      case RunThreadKind::kVision: return MakeHandle<kordal::comms::VisionThread>(daq, daq->vision_condition);
      case RunThreadKind::kLSInput:
        return MakeHandle<kordal::acquisition::LSInputThread>(sink_, daq, daq->ls_condition);
      case RunThreadKind::kRecording:
        return MakeHandle<kordal::project::RecordingThread>(sink_, daq, daq->recording_condition);
      case RunThreadKind::kAnalysis:
        return MakeHandle<kordal::realtime::AnalysisThread>(sink_, daq, slot, daq->slot_conditions[slot]);
      case RunThreadKind::kStatistics:
        return MakeHandle<kordal::realtime::StatsThread>(sink_, daq, daq->stats_condition);
      case RunThreadKind::kAcquisition: return MakeHandle<kordal::acquisition::DAQThread>(sink_, daq);
    }
    return nullptr;
  }

 private:
  kordal::acquisition::EventSink* sink_;
};

void LowerBusyCount(DAQStructure* daq) {
  int32_t busy = daq->config_busy.load();
  while (busy > 0 && !daq->config_busy.compare_exchange_weak(busy, busy - 1)) {
  }
}

// The one run of the sequence, with its way out.
class RunStart {
 public:
  RunStart(DAQStructure* daq, RunThreads* threads, const ResidentThreads* resident, RunThreadFactory& factory,
           const RunStartHooks& hooks)
      : daq_(daq), threads_(threads), resident_(resident), factory_(factory), hooks_(hooks) {}

  bool Start();

 private:
  void Progress(const char* text) {
    if (hooks_.progress) hooks_.progress(text);
  }
  int Box(const std::string& text, int style) {
    // Without a window to ask, a question gets the headless answer: No.
    return hooks_.messageBox ? hooks_.messageBox(text, style) : 0;
  }
  void ClearRunRequested() {
    if (hooks_.clearRunRequested) hooks_.clearRunRequested();
  }
  // A refusal after the checks began: field 1 emptied, box, flag cleared.
  bool Refuse(const std::string& text, bool lower_busy) {
    Progress("");
    Box(text, kBoxWarning);
    ClearRunRequested();
    if (lower_busy) LowerBusyCount(daq_);
    return false;
  }

  bool CheckRate();
  void Rebuild();
  bool CheckFilters();
  bool PrepareAnalysis();
  void ResetLiveData();
  void EnableCANOutputResults();
  bool ReplaceWaitObjects();
  void ResetRunState();
  void ChooseReferenceChannel();
  void DeletePreviousThreads();
  void StartThread(RunThreadKind kind, uint32_t slot, uint32_t priority, const char* create_failed,
                   std::unique_ptr<RunThread>* slot_pointer);
  void StartThreads();
  bool Finish();

  DAQStructure* daq_;
  RunThreads* threads_;
  const ResidentThreads* resident_;
  RunThreadFactory& factory_;
  const RunStartHooks& hooks_;
  bool failed_ = false;
};

bool RunStart::CheckRate() {
  Progress("6%");
  if (daq_rebuild_needed.load()) {
    Progress("8%");
    NIDAQmx_GetInfo(daq_, &daq_->devices, false);
  }
  Progress("10%");
  const uint32_t hardware_maximum = CalculateMaxSampleRate(*daq_);

  Progress("15%");
  if (daq_->time_channel_count != 0 && daq_->daq_source->file) {
    const FileData* file = daq_->daq_source->file;
    // 64 bits: a high rate times a long buffer does not fit 32, and a wrapped product
    // could pass for a matching length.
    const uint64_t expected = static_cast<uint64_t>(daq_->time_sample_rate) * daq_->cold_start_time_buffer;
    const uint32_t first =
        kordal::daq::ListLength(daq_->daq_channels) + daq_->vision_count + daq_->ls_input_count + daq_->can_input_count;
    for (uint32_t c = first; c < first + daq_->time_channel_count && c < file->number_of_channels; ++c) {
      if (file->channels[c].samples_per_cycle != expected) {
        Log("Rebuilding DAQ structures due to mismatched time allocation size");
        daq_->time_sample_rate = 1;
      }
    }
  }
  if (hardware_maximum != daq_->time_sample_rate) daq_->time_sample_rate = 1;

  Progress("20%");
  if (daq_->time_sample_rate > 1 || daq_->clock_interpolate != 1) return true;
  Log("Rebuilding DAQ structures due to zero acquisition rate");
  daq_->time_sample_rate = hardware_maximum;
  LogFormat("Acquisition rate is now %u Hz", daq_->time_sample_rate);
  Progress("21%");
  if (daq_->time_sample_rate == 0) {
    Progress("");
    Box("It was not possible to go online as the acquisition rate could not be determined.  Is the hardware "
        "connected?",
        kBoxWarning);
    ClearRunRequested();
    daq_rebuild_needed.store(1);
    LowerBusyCount(daq_);
    return false;
  }
  Rebuild();
  return true;
}

void RunStart::Rebuild() {
  if (hooks_.suspendDisplay) hooks_.suspendDisplay(true);
  const bool paused = hooks_.pauseXCP && hooks_.pauseXCP();
  Progress("22%");
  // Going online starts a new run, which begins the ring anew whatever it held.
  const kordal::daq::NewBufferAgreement new_run;
  kordal::daq::BuildEmptyLiveFile(daq_);
  Progress("25%");
  ResolveCANOutputSignals(daq_);
  if (paused && hooks_.refreshXCP) hooks_.refreshXCP();
  if (hooks_.clearAllDiagrams) hooks_.clearAllDiagrams();
  Progress("28%");
  if (hooks_.suspendDisplay) hooks_.suspendDisplay(false);
}

bool RunStart::CheckFilters() {
  Progress("30%");
  bool questionable = false;
  for (const DAQChannel* channel = daq_->daq_channels; channel; channel = channel->next)
    questionable =
        questionable || FilterRatio(daq_->time_sample_rate, channel->filter.type, channel->filter.lower_frequency,
                                    channel->filter.upper_frequency) > 1000.0;
  if (!questionable) return true;
  Progress("31%");
  if (Box("One or more channel filters frequencies are too high or low relative to the data acquisition rate.  Are "
          "you sure you want to start the data acquisition?",
          kBoxQuestion) == kAnswerYes)
    return true;
  Progress("");
  ClearRunRequested();
  LowerBusyCount(daq_);
  return false;
}

bool RunStart::PrepareAnalysis() {
  AnalysisCollection* collection = daq_->daq_source->analysis;
  Progress("33%");
  for (uint32_t c = 0; collection->configs && c < collection->number_of_configs; ++c) {
    AnalysisConfig& config = collection->configs[c];
    Copy_AnalysisConfig(&daq_->analysis_config, &config.settings);
    for (uint32_t t = 0; config.requested && t < config.number_of_types; ++t)
      if (config.requested[t] >= 3) config.requested[t] = 3;
  }

  Progress("34%");
  uint32_t mismatched = 0;
  const uint32_t types = Number_Of_Analysis_Types();
  for (uint32_t c = 0; collection->configs && c < collection->number_of_configs; ++c) {
    const AnalysisConfig& config = collection->configs[c];
    for (uint32_t t = 0; config.requested && t < types && t < config.number_of_types; ++t)
      if (config.requested[t] >= 3 && (!config.results || !config.results[t].data)) ++mismatched;
  }
  if (mismatched != 0) {
    Progress("");
    char text[160];
    std::snprintf(text, sizeof text, "Analysis requests are mismatched to memory allocation %u times", mismatched);
    Box(text, kBoxWarning);
    daq_->daq_status.exchange(DAQ_OFFLINE);
    ClearRunRequested();
    LowerBusyCount(daq_);
    return false;
  }

  Progress("35%");
  // The torque sums add every cylinder's torque: one channel computes them for the engine, the
  // one the live file's build chose.
  const FileData* file = daq_->daq_source->file;
  const uint32_t keeper = kordal::daq::KeepTorqueSumsOnOneChannel(collection);
  for (uint32_t c = 0; collection->configs && c < collection->number_of_configs; ++c) {
    const AnalysisConfig& config = collection->configs[c];
    const char* name = file && config.channel < file->number_of_channels ? file->channels[config.channel].name : "";
    if (c != keeper) LogFormat("Not calculating ANGULAR_TORQUE_SUM for channel %s", name);
  }
  return true;
}

void RunStart::ResetLiveData() {
  Progress("36%");
  if (hooks_.cycleCount && hooks_.setCycleCount && daq_->cycles > hooks_.cycleCount())
    hooks_.setCycleCount(daq_->cycles);
  Progress("37%");
  Calculate_Engine_Geometry(&daq_->engine);
  FileData* file = daq_->daq_source->file;
  AnalysisCollection* collection = daq_->daq_source->analysis;
  Progress("38%");
  Validate_Channel_References(file, collection);
  Progress("39%");
  // The last run may have left fewer cycles shown than the ring's.
  kordal::daq::ClearRing(file, collection, daq_->cycles + daq_->buffer_cycles, daq_->cycles);
  // The views were built on a ring that held no cycle: they take the one the run fills.
  if (hooks_.clearAllDiagrams) hooks_.clearAllDiagrams();
  Progress("40%");
  if (hooks_.setCurrentCycle) hooks_.setCurrentCycle(0);

  if (daq_->capture_source) {
    Progress("41%");
    Log("Initialising DAQ to disc data source");
    InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_, daq_->clock_type,
                            daq_->recording_cycles, daq_->recording_cycles);
  } else {
    Box("No data source initialised for DAQ to disc", kBoxWarning);
  }
}

void RunStart::EnableCANOutputResults() {
  Progress("42%");
  // Every run binds its signals again, whether or not it rebuilt the live file: the CAN output
  // thread only reads what is bound here.
  ResolveCANOutputSignals(daq_);
  for (const CANOutputMessage* message = daq_->can_output_messages; message; message = message->next)
    for (const CANSignal* signal = message->signals; signal; signal = signal->next) {
      LogFormat("%s: %d %u %s %u", signal->name, signal->statistic, signal->type_index, signal->type_name,
                signal->source_channel_index);
      daq_->EnablePlottedResults(signal->source_kind, signal->statistic, signal->type_index,
                                 signal->source_channel_index);
    }
  Progress("43%");
  if (hooks_.prepareViewsForRun) hooks_.prepareViewsForRun();
  Progress("44%");
}

bool RunStart::ReplaceWaitObjects() {
  Progress("47%");
  if (resident_) {
    daq_->display_condition = resident_->displayCondition.get();
    daq_->watchdog_condition = resident_->watchdogCondition.get();
    daq_->ls_output_condition = resident_->lsOutputCondition.get();
    daq_->alarm_condition = resident_->alarmCondition.get();
  }
  Log("Configure stats mutex");
  // The XCP slave reads the slot time stamps while it serves: held away while they change,
  // and sent on by the refresh below.
  if (hooks_.pauseXCP) hooks_.pauseXCP();
  for (const char* text : {"48%", "50%", "52%", "54%", "56%", "58%", "60%", "62%", "64%", "66%"}) Progress(text);
  Log("Configure analysis mutexes");
  for (const char* text : {"67%", "68%", "69%", "70%"}) Progress(text);
  // The previous arrays are freed with the slot count they were made for; the watchdog
  // reads them only under the same lock.
  bool made;
  {
    std::lock_guard<std::mutex> lock(daq_->run_area_mutex);
    made = kordal::daq::CreateRunWaitObjects(daq_, daq_->file_channel_count);
  }
  for (const char* text : {"71%", "72%", "73%", "74%", "75%", "76%", "78%", "79%"}) Progress(text);
  if (hooks_.refreshXCP) hooks_.refreshXCP();
  if (!made) Log("Could not create analysis mutex");
  return made;
}

void RunStart::ResetRunState() {
  Progress("80%");
  for (std::atomic<uint32_t>* counter :
       {&daq_->run_cycle_count, &daq_->activity_count, &daq_->resync_count, &daq_->sync_error, &daq_->stop_count,
        &daq_->daq_sub_state, &daq_->display_cycle, &daq_->refreshed_display_cycle, &daq_->buffer_samples,
        &daq_->daq_errors, &daq_->recorded_cycles, &daq_->current_ring_cycle, &daq_->segment, &daq_->segment_count,
        &daq_->time_data_position, &daq_->time_samples_saved, &daq_->stats_done_cycles, &daq_->statistics_cycles,
        &daq_->recording_start_cycle})
    counter->store(0);
  for (std::atomic<float>* figure : {&daq_->time_stats, &daq_->time_vision, &daq_->time_can_output, &daq_->time_display,
                                     &daq_->time_daq, &daq_->time_recording, &daq_->time_ls_input})
    figure->store(0.0f);
  daq_->display_ring_wrapped.store(0);
  daq_->time_data_wrapped.store(0);
  daq_->recording_active.store(0);
  daq_->stop_request.store(0);
  daq_->daq_tasks_configured.store(0);
  daq_->ls_tasks_configured.store(0);
  daq_->recording_file_number.store(-1);
  // The consumers start before the acquisition thread sets this: they must not wait with
  // less, or a zero, until its set-up.
  daq_->wait_timeout.store(kordal::acquisition::RunWaitTimeout(*daq_));

  Progress("81%");
  daq_->state_stats.store(THREAD_INITIALISING);
  daq_->state_recording.store(THREAD_INITIALISING);
  if (daq_->can_output_messages) daq_->state_can_output.store(THREAD_INITIALISING);
  if (daq_->ls_input_channels || daq_->can_input_channels) daq_->state_ls_input.store(THREAD_INITIALISING);
  if (daq_->vision_channels) daq_->state_vision.store(THREAD_INITIALISING);
  for (uint32_t s = 0; s < daq_->slot_count; ++s) {
    daq_->slot_states[s].store(THREAD_INITIALISING);
    daq_->acquired_counts[s].store(0);
    daq_->analysed_counts[s].store(0);
    daq_->record_counts[s].store(0);
    daq_->slot_times[s].store(0.0f);
    daq_->slot_max_times[s].store(0.0f);
    daq_->slot_loads[s].store(0.0f);
    daq_->published_cycles[s].store(0);
    daq_->analysed_cycles[s].store(0);
    daq_->written_cycles[s].store(0);
    daq_->lost_cycles[s].store(0);
    for (uint32_t k = 0; k < daq_->ring_length; ++k) daq_->slot_cycle_times[s][k].store(0);
  }
}

void RunStart::ChooseReferenceChannel() {
  Progress("82%");
  float minimum = FLT_MAX;
  uint32_t reference = 0, index = 0;
  for (const DAQChannel* channel = daq_->daq_channels; channel; channel = channel->next, ++index)
    if (channel->tdc_offset < minimum) {
      minimum = channel->tdc_offset;
      reference = index;
    }
  daq_->reference_slot.store(reference);
  const FileData* file = daq_->daq_source->file;
  if (daq_->daq_channels && file && reference < file->number_of_channels)
    LogFormat("Reference channel: %s (%g deg)", file->channels[reference].name, static_cast<double>(minimum));
}

void RunStart::DeletePreviousThreads() {
  // Joined before the wait objects were replaced.
  const char* texts[] = {"84%", "85%", "86%", "87%", "88%", "89%"};
  std::unique_ptr<RunThread>* order[] = {&threads_->canOutput, &threads_->recording,  &threads_->vision,
                                         &threads_->lsInput,   &threads_->statistics, &threads_->acquisition};
  for (size_t k = 0; k < std::size(order); ++k) {
    Progress(texts[k]);
    order[k]->reset();
  }
  Progress("90%");
  threads_->analysis.clear();
}

void RunStart::StartThread(RunThreadKind kind, uint32_t slot, uint32_t priority, const char* create_failed,
                           std::unique_ptr<RunThread>* slot_pointer) {
  *slot_pointer = factory_.Make(kind, daq_, slot);
  if (!*slot_pointer) {
    Log(create_failed);
    failed_ = true;
    return;
  }
  if (!(*slot_pointer)->Run(priority)) failed_ = true;
}

void RunStart::StartThreads() {
  Progress("91%");
  if (daq_->clock_type == CLOCK_CRANK_ANGLE) {
    if (daq_->can_output_messages)
      StartThread(RunThreadKind::kCANOutput, 0, daq_->priority_can, "Could not create CAN Thread!",
                  &threads_->canOutput);
    else
      Log("Not starting CAN thread as can_channel_data_start is null");
    Progress("92%");
    if (daq_->vision_channels)
      StartThread(RunThreadKind::kVision, 0, daq_->priority_vision, "Could not create Vision Thread!",
                  &threads_->vision);
    else
      Log("Not starting VISION thread as vision_signal_data_start is null");
    Progress("93%");
    if (daq_->ls_input_channels || daq_->can_input_channels) {
      StartThread(RunThreadKind::kLSInput, 0, daq_->priority_ls_input, "Could not create LS DAQ Thread!",
                  &threads_->lsInput);
    } else {
      Log("Not starting LS DAQ thread as ls_input_channel_start is null");
      daq_->ls_tasks_configured.store(1);
    }
    Progress("94%");
    StartThread(RunThreadKind::kRecording, 0, daq_->priority_recording, "Could not create Recording Thread!",
                &threads_->recording);
    Progress("95%");
    threads_->analysis.resize(daq_->slot_count);
    for (uint32_t s = 0; s < daq_->slot_count; ++s)
      StartThread(RunThreadKind::kAnalysis, s, daq_->priority_analysis, "Could not create Analysis Thread!",
                  &threads_->analysis[s]);
    Progress("96%");
    Progress("97%");
    StartThread(RunThreadKind::kStatistics, 0, daq_->priority_stats, "Could not create Stats Thread!",
                &threads_->statistics);
  } else {
    // No low-speed input thread runs: the acquisition thread must not wait for one.
    daq_->ls_tasks_configured.store(1);
  }
  Progress("98%");
  StartThread(RunThreadKind::kAcquisition, 0, daq_->priority_daq, "Could not create DAQ Thread!",
              &threads_->acquisition);
}

bool RunStart::Finish() {
  Progress("99%");
  Progress("100%");
  if (failed_) {
    // The threads that did start must end before anything of the run is released.
    StopRunThreads(daq_, threads_);
    if (hooks_.finished) {
      hooks_.finished();
    } else {
      daq_->daq_status.exchange(DAQ_OFFLINE);
      ClearRunRequested();
    }
    Box("The acquisition failed to start correctly", kBoxError);
  } else {
    Log("All threads started");
  }
  LowerBusyCount(daq_);
  Progress("");
  return !failed_;
}

bool RunStart::Start() {
  if (!daq_ || !threads_ || daq_->close_pending.load() || !daq_->daq_source || !daq_->daq_source->analysis) {
    ClearRunRequested();
    return false;
  }
  Progress("0%");
  if (daq_->daq_status.load() != DAQ_OFFLINE)
    return Refuse("Cannot start DAQ because the previous acquisition has not finished correctly", false);
  Progress("2%");
  if (!daq_->daq_channels && !(daq_->standard_channels && daq_->standard_channels[kStandardChannelCount - 1] == 2))
    return Refuse("No channels configured to perform data acquisition", false);
  Progress("4%");
  if (daq_->config_busy.load() != 0) return Refuse("Cannot start DAQ because it is blocked by the GUI", false);
  daq_->config_busy.fetch_add(1);
  daq_->ls_output_reconfigure.store(1);

  if (!CheckRate()) return false;

  Progress("29%");
  if (daq_->clock_interpolate == 1 && EncoderRateTooLow(daq_->time_sample_rate, daq_->encoder_resolution)) {
    daq_rebuild_needed.store(1);
    return Refuse("The acquisition rate of the hardware is too low to suit the encoder resolution", true);
  }
  if (!CheckFilters()) return false;

  Progress("32%");
  daq_->daq_status.exchange(DAQ_STARTING);
  if (!PrepareAnalysis()) return false;
  ResetLiveData();
  EnableCANOutputResults();

  Progress("45%");
  // The XCP refresh of this step is raised once the slot arrays are replaced
  // (ReplaceWaitObjects): raised now, it would end the pause they are replaced under.
  KeepSystemAwake();
  Progress("46%");
  if (!kordal::threads::RaiseProcessPriority())
    Log("Unable to configure KordalRT for high priority operation.\n\nIt is recommended to run KordalRT from an "
        "account with administrator privileges.");

  // The previous run's threads use its wait objects and slot arrays until they have ended:
  // joined before those are replaced. A joined thread's object no longer touches them.
  JoinRunThreads(threads_);
  if (!ReplaceWaitObjects()) {
    failed_ = true;
    return Finish();
  }
  ResetRunState();
  ChooseReferenceChannel();
  Progress("83%");
  if (hooks_.timedRender) hooks_.timedRender(true);
  DeletePreviousThreads();
  StartThreads();
  return Finish();
}

}  // namespace

std::vector<RunThread*> RunThreads::All() const {
  std::vector<RunThread*> all;
  for (const auto* thread : {&canOutput, &vision, &lsInput, &recording})
    if (*thread) all.push_back(thread->get());
  for (const auto& thread : analysis)
    if (thread) all.push_back(thread.get());
  if (statistics) all.push_back(statistics.get());
  if (acquisition) all.push_back(acquisition.get());
  return all;
}

std::unique_ptr<RunThreadFactory> NewRunThreadFactory(kordal::acquisition::EventSink* sink) {
  return std::make_unique<ProgramThreadFactory>(sink);
}

double FilterRatio(uint32_t rate, int32_t filter_type, float lower, float upper) {
  float frequency;
  switch (filter_type) {
    case FILTER_FIR_LOW_PASS: frequency = lower; break;
    case FILTER_FIR_HIGH_PASS: frequency = upper; break;
    case FILTER_FIR_BAND_PASS:
    case FILTER_FIR_BAND_BARRIER: frequency = upper < lower ? upper : lower; break;
    default: return 0.0;
  }
  return static_cast<double>(rate) / static_cast<double>(frequency);
}

bool EncoderRateTooLow(uint32_t rate, uint32_t encoder_resolution) {
  // A resolution of 0 would divide to infinity and pass: nothing can be acquired with it.
  if (encoder_resolution == 0) return true;
  return static_cast<float>(rate) / static_cast<float>(encoder_resolution) < 1000.0f;
}

bool StartRun(DAQStructure* daq, RunThreads* threads, const ResidentThreads* resident, RunThreadFactory& factory,
              const RunStartHooks& hooks) {
  return RunStart(daq, threads, resident, factory, hooks).Start();
}

void StopRunThreads(DAQStructure* daq, RunThreads* threads) {
  if (!daq || !threads) return;
  uint32_t status = daq->daq_status.load();
  while ((status == DAQ_STARTING || status == DAQ_RUNNING) &&
         !daq->daq_status.compare_exchange_weak(status, DAQ_FINISHING)) {
  }
  const std::vector<RunThread*> all = threads->All();
  for (RunThread* thread : all) thread->Delete();
  // Each waiter tests the status under its mutex, so taking it orders the change before its
  // next wait.
  auto wake = [](std::mutex* mutex, std::condition_variable* condition) {
    if (!condition) return;
    if (mutex) std::lock_guard<std::mutex> lock(*mutex);
    condition->notify_all();
  };
  wake(daq->stats_mutex, daq->stats_condition);
  wake(daq->can_mutex, daq->can_condition);
  wake(daq->vision_mutex, daq->vision_condition);
  wake(daq->recording_mutex, daq->recording_condition);
  wake(daq->ls_mutex, daq->ls_condition);
  for (uint32_t s = 0; daq->slot_conditions && s < daq->slot_count; ++s)
    wake(daq->slot_mutexes ? daq->slot_mutexes[s] : nullptr, daq->slot_conditions[s]);
  JoinRunThreads(threads);

  for (std::atomic<uint32_t>* state :
       {&daq->state_can_output, &daq->state_vision, &daq->state_ls_input, &daq->state_stats, &daq->state_recording})
    state->store(THREAD_IDLE);
  for (uint32_t s = 0; daq->slot_states && s < daq->slot_count; ++s) daq->slot_states[s].store(THREAD_IDLE);
  daq->daq_status.exchange(DAQ_OFFLINE);
}

void JoinRunThreads(RunThreads* threads) {
  if (!threads) return;
  for (RunThread* thread : threads->All()) thread->Wait();
}

void DeleteRunThreads(RunThreads* threads) {
  if (threads) *threads = RunThreads{};
}

void KeepSystemAwake() {
  static std::atomic<bool> failure_logged{false};
  std::string reason;
  if (!kordal::power::HoldSleepInhibitor("KordalRT", "Acquisition running", &reason) && !failure_logged.exchange(true))
    Log("The system cannot be kept awake during the run (" + reason + ")");
}

void LetSystemSleep() {
  kordal::threads::RestoreProcessPriority();
  kordal::power::ReleaseSleepInhibitor();
}

}  // namespace kordal::app
