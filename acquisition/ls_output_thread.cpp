/*
 * Runs one thread that loops through Configure, which builds the driver tasks, repeated Serve
 * passes, which bring the outputs up to date, and Normalise, which puts them at rest and clears
 * the tasks. Configure gives each output its position in a task; the update methods use that
 * position to fill a value vector, and WriteLines or WriteVolts sends the whole vector in one
 * call. The built flags say which half Serve may update, and the to-write flags hold back driver
 * calls until something asks for one. Configure relies on the old tasks being gone, so Normalise
 * must come between two configurations.
 */
#include "acquisition/ls_output_thread.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "acquisition/counter_thread.h"
#include "acquisition/pacing.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_name.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr uint32_t kElementFloat = 2;
constexpr uint32_t kValuePerCycle = 3;
// No line_count_ can exceed this, so the one test of task_position against line_count_ also leaves
// out alarms that got no line.
constexpr uint32_t kNoLine = UINT32_MAX;
constexpr auto kOfflinePass = std::chrono::milliseconds(100);
constexpr uint64_t kErrorPauseMicroseconds = 1'000'000;

std::atomic<OutputSourceResolver> g_resolver{nullptr};
std::atomic<ChassisLeds*> g_application_leds{nullptr};

bool HasDigitalOutput(const AlarmDefinition& alarm) { return (alarm.flags & ALARM_DIGITAL_OUTPUT) != 0; }

}  // namespace

void SetOutputSourceResolver(OutputSourceResolver resolver) { g_resolver = resolver; }

void SetApplicationChassisLeds(ChassisLeds* leds) { g_application_leds = leds; }

// Returns an empty source, with null data, when any step fails; UpdateAnalogue then leaves that
// output at 0 V. type_index is cleared first so that an early return cannot leave the type of an
// earlier configuration behind.
OutputSource ResolveOutputSource(DAQStructure& daq, LSChannel& output, uint32_t channel) {
  OutputSource source;
  output.type_index = 0;
  FileData* file = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  if (file == nullptr || channel >= file->number_of_channels) return source;
  if (output.source_kind == CAN_SOURCE_RAW_CHANNEL) {
    const ChannelData& c = file->channels[channel];
    if (c.abscissa.type == ABSCISSA_CYCLE && c.data != nullptr) {
      source = {c.data, kElementFloat, kValuePerCycle, 1};
    }
    return source;
  }
  if (output.source_kind != CAN_SOURCE_ANALYSIS_RESULT || daq.daq_source->analysis == nullptr) return source;
  AnalysisConfig* config = Find_AnalysisConfig(daq.daq_source->analysis, channel);
  if (config == nullptr || config->results == nullptr) return source;
  // The smaller of the two counts bounds the loop, because the index serves both the global type
  // names and this configuration's own arrays.
  for (uint32_t type = 0; type < std::min(Number_Of_Analysis_Types(), config->number_of_types); ++type) {
    const char* name = Get_Analysis_Type_Name(type);
    // The comparison stops at the size of the type_name array, so a name that fills it without a
    // terminator is not read past its end.
    if (name == nullptr || std::strncmp(name, output.type_name, sizeof output.type_name) != 0) continue;
    // A type that matches but is not requested ends the search with type_index still 0; a
    // requested one sets it even when its result has no value per cycle.
    if (config->requested == nullptr || config->requested[type] == 0) return source;
    output.type_index = type;
    const ChannelData& result = config->results[type];
    if (result.abscissa.type == ABSCISSA_CYCLE && result.data != nullptr)
      source = {result.data, kElementFloat, kValuePerCycle, 1};
    return source;
  }
  return source;
}

// The division is done in single precision and only then widened and limited. With c0 = 10 and c1
// = 5, a value of 50 gives 8 V, while 100 gives 20 - 2 = 18 and is cut to 10 V. c1 must not be 0;
// ConfigureAnalogue leaves such outputs without a source, so UpdateAnalogue does not call this for
// them.
double OutputVolts(float value, float c0, float c1) {
  return std::clamp(static_cast<double>((value - c0) / c1), -10.0, 10.0);
}

// A null daq is accepted here, and Entry then returns at once. The application's LEDs are read
// once, now, so a later SetApplicationChassisLeds does not reach this object.
LSOutputThread::LSOutputThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
                               EventSink* main_frame, ChassisLeds* leds)
    : ResidentThread("LS Output", mutex, condition, daq != nullptr ? &daq->wait_timeout : nullptr),
      events_(main_frame != nullptr ? main_frame : &LoggingEventSink()),
      daq_(daq),
      condition_(condition),
      condition_mutex_(mutex),
      leds_(leds != nullptr ? leds : g_application_leds.load()) {
  if (daq_ != nullptr && daq_->daq_source != nullptr) file_ = daq_->daq_source->file;
}

LSOutputThread::~LSOutputThread() {
  Delete();
  WaitForEnd(std::chrono::hours(24));
}

void LSOutputThread::Body() {
  Entry();
  OnExit();
}

// Body calls this however Entry returned, so the state reaches THREAD_DONE even when there was no
// condition to wait on.
void LSOutputThread::OnExit() {
  if (daq_ != nullptr) daq_->state_ls_output = THREAD_DONE;
}

int32_t LSOutputThread::Entry() {
  if (daq_ == nullptr || condition_ == nullptr) return 0;
  serve_leds_ = leds_ != nullptr && leds_->LedCount() > 0;
  nidaqmx_ = daq_->nidaqmx_loaded == 1;
  SetThreadName(kCurrentThread, "LS Output Thread");
  daq_->thread_ids[7] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  daq_->state_ls_output = THREAD_RUNNING;
  // Both LEDs are set once whatever they showed before; led_applied_ then lets ServeLeds call the
  // chassis only on a change.
  for (uint32_t led = 0; led < 2; ++led) {
    led_applied_[led] = daq_->chassis_led_state[led].load();
    if (serve_leds_) leds_->SetLed(led, static_cast<int32_t>(led_applied_[led]));
  }
  // Starting from the live status lets the first pass notice a run that ends after this point.
  last_status_ = daq_->daq_status.load();

  for (;;) {
    Configure();
    // Serve ends this loop both for a stop and for a reconfiguration. Normalise runs in either
    // case and stop_ is tested only afterwards, so the outputs are also put at rest on the way
    // out.
    while (Serve()) {
    }
    Normalise();
    if (stop_) break;
  }
  if (serve_leds_)
    for (uint32_t led = 0; led < 2; ++led) leds_->SetLed(led, 0);
  daq_->state_ls_output = THREAD_FINISHING;
  LogEntry("Finishing wxLSOutputThread thread");
  return 0;
}

// Resets flags and values but not the task handles, which Normalise has already nulled.
// alarm_outputs_ready stays 0 while the digital side is being rebuilt.
void LSOutputThread::Configure() {
  daq_->alarm_outputs_ready = 0;
  digital_built_ = digital_to_write_ = false;
  analogue_built_ = analogue_to_write_ = false;
  line_count_ = 0;
  line_values_.clear();
  line_rest_.clear();
  outputs_.clear();
  volts_.clear();
  volts_rest_.clear();
  if (!nidaqmx_) {
    daq_->alarm_outputs_ready = 1;
    return;
  }
  ConfigureDigital();
  ConfigureAnalogue();
}

void LSOutputThread::ConfigureDigital() {
  LogEntry("wxLSOutputThread: Creating Alarm Outputs");
  std::lock_guard lock(daq_->config_mutex);
  for (AlarmDefinition* alarm = daq_->alarms; alarm != nullptr; alarm = alarm->next) {
    if (!HasDigitalOutput(*alarm)) continue;
    LSChannel& line = alarm->digital_output;
    // Reset before anything can fail, so that each `continue` below leaves the alarm without a
    // line and the updates skip it.
    line.task_position = kNoLine;
    int32_t status = 0;
    if (do_task_ == nullptr) {
      LogEntry("wxLSOutputThread: Creating DO task");
      if ((status = DAQmxCreateTask("KordalRT_DO", &do_task_)) < 0) {
        do_task_ = nullptr;
        ShowDAQmxError(status);
        continue;
      }
    }
    int32_t index = -1;
    if ((status = ni_find_task_channel(do_task_, line.physical_channel, &index)) < 0) {
      ShowDAQmxError(status);
      continue;
    }
    // An alarm whose line is already in the task takes over that position without adding a
    // channel. Three alarms on lines A, B and A add two channels: line_count_ ends at 2, and the
    // first and third alarms hold the same position.
    if (index == -1) {
      LogEntry("wxLSOutputThread: Adding '%s' channel", line.physical_channel);
      if ((status = DAQmxCreateDOChan(do_task_, line.physical_channel, "", DAQmx_Val_ChanForAllLines)) < 0 ||
          (status = ni_find_task_channel(do_task_, line.physical_channel, &index)) < 0 || index < 0) {
        ShowDAQmxError(status);
        continue;
      }
      ++line_count_;
    } else {
      LogEntry("wxLSOutputThread: Channel '%s' already in task as channel %d", line.physical_channel, index);
    }
    line.task_position = static_cast<uint32_t>(index);
  }
  if (do_task_ == nullptr) {
    daq_->alarm_outputs_ready = 1;
    return;
  }
  if (line_count_ > 0) {
    line_values_.assign(line_count_, 0);
    line_rest_.assign(line_count_, 0);
    // Where alarms share a line, the last of them in the list decides its rest value.
    for (AlarmDefinition* alarm = daq_->alarms; alarm != nullptr; alarm = alarm->next)
      if (HasDigitalOutput(*alarm) && alarm->digital_output.task_position < line_count_)
        line_rest_[alarm->digital_output.task_position] = static_cast<uint8_t>(alarm->digital_normal_value);
    digital_built_ = true;
  } else {
    LogEntry("LS DAQ Alarm configured but no channels in task");
  }
  LogEntry("wxLSOutputThread: Reserving task");
  // Reserving claims the device's resources ahead of the start, so a conflict over them shows up
  // here and the start is not attempted.
  int32_t status = DAQmxTaskControl(do_task_, DAQmx_Val_Task_Reserve);
  if (status >= 0) {
    LogEntry("wxLSOutputThread: Starting task");
    status = DAQmxStartTask(do_task_);
  }
  if (status < 0) {
    ShowDAQmxError(status);
    return;
  }
  // Makes the first UpdateAlarmLines write the lines even if no alarm has changed state.
  digital_to_write_ = true;
  daq_->alarm_outputs_ready = 1;
}

void LSOutputThread::ConfigureAnalogue() {
  for (LSChannel* c = daq_->ls_output_channels; c != nullptr; c = c->next) {
    if (c->type != CHANNEL_LS_DAQ) continue;
    if (c->input_kind == 2 || c->input_kind == 4 || c->input_kind == 5) {
      LogEntry("LS Channel %s: Type not supported", c->name);
      continue;
    }
    if (c->input_kind != 1) {
      LogEntry("LS Channel %s: Type invalid", c->name);
      continue;
    }
    int32_t status = 0;
    // The task is created with the first channel of the supported kind; without one there is no
    // analogue task and analogue_built_ stays false.
    if (ao_task_ == nullptr) {
      LogEntry("wxLSOutputThread: Creating AO task");
      if ((status = DAQmxCreateTask("KordalRT_AO", &ao_task_)) < 0) {
        ao_task_ = nullptr;
        ShowDAQmxError(status);
        return;
      }
    }
    double minimum = -10.0, maximum = 10.0;
    // Both limits are put back on failure, so the channel gets the full range whatever the lookup
    // left in them.
    if (!ni_range_limits(c->range, &minimum, &maximum)) {
      minimum = -10.0;
      maximum = 10.0;
    }
    int32_t index = -1;
    if ((status = DAQmxCreateAOVoltageChan(ao_task_, c->physical_channel, "", minimum, maximum, DAQmx_Val_Volts, "")) <
            0 ||
        (status = ni_find_task_channel(ao_task_, c->physical_channel, &index)) < 0 || index < 0) {
      ShowDAQmxError(status);
      continue;
    }
    c->task_position = static_cast<uint32_t>(index);
    AnalogueOutput output;
    output.channel = c;
    output.index = static_cast<uint32_t>(index);
    outputs_.push_back(output);
  }
  if (ao_task_ == nullptr) return;
  uint32_t task_channels = 0;
  // Sized by the highest task position, not by the number of outputs, because positions index
  // these vectors. Outputs at positions 0 and 2 alone need three elements, and the middle one
  // stays at 0 V.
  for (const AnalogueOutput& o : outputs_) task_channels = std::max(task_channels, o.index + 1);
  volts_.assign(task_channels, 0.0);
  volts_rest_.assign(task_channels, 0.0);
  LogEntry("wxLSOutputThread: Reserving AO task");
  int32_t status = DAQmxTaskControl(ao_task_, DAQmx_Val_Task_Reserve);
  if (status >= 0) {
    LogEntry("wxLSOutputThread: Starting AO task");
    status = DAQmxStartTask(ao_task_);
  }
  if (status < 0)
    ShowDAQmxError(status);
  else
    analogue_to_write_ = true;

  const OutputSourceResolver resolver = g_resolver.load() != nullptr ? g_resolver.load() : &ResolveOutputSource;
  for (AnalogueOutput& o : outputs_) {
    LSChannel& c = *o.channel;
    // Without exactly two coefficients the defaults c0 = 0 and c1 = 1 remain, so the source value
    // is taken directly as volts.
    if (c.coefficient_count == 2) {
      o.c0 = c.coefficients[0];
      o.c1 = c.coefficients[1];
    }
    if (o.c1 == 0.0f) {
      // A divisor of 0 has no output value; the output rests at 0 V.
      LogEntry("LS Channel %s: Scaling divisor c1 is zero, output not driven", c.name);
      continue;
    }
    uint32_t channel = 0;
    // A channel that is not found leaves the source empty, and clearing c.value drops any pointer
    // from an earlier configuration.
    if (file_ == nullptr || Find_Channel_By_Name(file_, c.source_channel_name, 0, &channel) != 1) {
      c.value = nullptr;
      continue;
    }
    c.source_channel_index = channel;
    o.source_slot = channel;
    o.source = resolver(*daq_, c, channel);
    c.value = o.source.data;
  }
  analogue_built_ = true;
}

bool LSOutputThread::Serve() {
  // Read once before the updates, so that UpdateAnalogue and the choice of wait below work from
  // the same status even if the run ends during the pass.
  const uint32_t status = daq_->daq_status.load();
  if (digital_built_) UpdateAlarmLines();
  if (analogue_built_) UpdateAnalogue(status);
  if (serve_leds_) ServeLeds();
  // Tested before the reconfigure flag, so a stop wins when both are pending.
  if (TestDestroy()) {
    stop_ = true;
    return false;
  }
  // The exchange takes the request and clears it in one step. A request that arrives during the
  // following Configure sets the flag again and leads to another round.
  if (daq_->ls_output_reconfigure.exchange(0) == 1) return false;
  if (condition_mutex_ == nullptr) {
    SleepMicroseconds(100'000);
    return true;
  }
  std::unique_lock lock(*condition_mutex_);
  if (TestDestroy()) return true;  // Delete's wake-up came before the wait
  // The waits have no predicate: a spurious wake-up merely causes an extra pass. A timeout during
  // a run is logged and the loop goes on.
  if (status == DAQ_RUNNING) {
    if (condition_->wait_for(lock, std::chrono::milliseconds(daq_->wait_timeout.load())) == std::cv_status::timeout)
      LogEntry("LS output thread timed out waiting for segment signal (DAQ Status %u)", daq_->daq_status.load());
  } else {
    condition_->wait_for(lock, kOfflinePass);
  }
  return true;
}

void LSOutputThread::UpdateAlarmLines() {
  std::unique_lock lock(daq_->config_mutex);
  const int64_t now = NowMicroseconds();
  for (AlarmDefinition* alarm = daq_->alarms; alarm != nullptr; alarm = alarm->next) {
    if (!HasDigitalOutput(*alarm) || alarm->digital_output.task_position >= line_count_) continue;
    // digital_state 2 means the line shows the alarm value. The hold starts on entering that state
    // and is not extended while the failure lasts. With a digital_hold_time of 500, a failure seen
    // at 2,000,000 microseconds sets the limit to 2,500,000; an alarm that is OK again sooner
    // keeps its alarm value until the first pass at or after that time.
    if (alarm->state == ALARM_OK && alarm->digital_state == 2 &&
        now >= static_cast<int64_t>(alarm->digital_hold_until)) {
      alarm->digital_state = 1;
      digital_to_write_ = true;
    } else if (alarm->state == ALARM_FAILED && alarm->digital_state != 2) {
      alarm->digital_state = 2;
      alarm->digital_hold_until = static_cast<uint64_t>(now + static_cast<int64_t>(alarm->digital_hold_time * 1000.0f));
      digital_to_write_ = true;
    }
  }
  if (!digital_to_write_) return;
  // Normal values first, then alarm values, so that an active alarm wins a shared line.
  for (uint32_t pass : {1u, 2u})
    for (AlarmDefinition* alarm = daq_->alarms; alarm != nullptr; alarm = alarm->next) {
      if (!HasDigitalOutput(*alarm) || alarm->digital_output.task_position >= line_count_) continue;
      const bool in_alarm = alarm->digital_state == 2;
      if ((pass == 2) != in_alarm) continue;
      line_values_[alarm->digital_output.task_position] =
          static_cast<uint8_t>(in_alarm ? alarm->digital_alarm_value : alarm->digital_normal_value);
    }
  // Released before the driver call, which can block for up to its timeout; line_values_ belongs
  // to this thread and needs no lock.
  lock.unlock();
  WriteLines(line_values_);
  LogEntry("Updating digital ports (%llu)", static_cast<unsigned long long>(NowMicroseconds()));
  digital_to_write_ = false;
}

void LSOutputThread::UpdateAnalogue(uint32_t status_before) {
  const uint32_t ring = daq_->cycles + daq_->buffer_cycles;
  const bool running = daq_->daq_status.load() == DAQ_RUNNING;
  // Starting each pass from 0 V means that an output skipped below goes to rest at the next write
  // instead of repeating its last value.
  for (double& v : volts_) v = 0.0;
  for (const AnalogueOutput& o : outputs_) {
    if (o.source.data == nullptr || o.source.element_type != kElementFloat || o.source.value_form != kValuePerCycle ||
        !running || daq_->analysed_counts == nullptr || o.source_slot >= daq_->slot_count)
      continue;
    // Counts are 1-based, so the newest value sits at n - 1 and a count of 0 means there is none
    // yet. The cap keeps the index inside the ring: with 300 cycles and 100 buffer cycles, a count
    // of 450 becomes 400 and element 399 is read.
    const uint32_t n = std::min(daq_->analysed_counts[o.source_slot].load(), ring);
    if (n == 0) continue;
    volts_[o.index] = OutputVolts(o.source.data[n - 1], o.c0, o.c1);
    analogue_to_write_ = true;
  }
  // A run that has just ended leaves the outputs at rest rather than at its last values.
  if (last_status_ == DAQ_RUNNING && status_before != DAQ_RUNNING) analogue_to_write_ = true;
  // Keeps the status from the start of the pass, not the fresh one behind `running`. If the run
  // ends between the two reads, the next pass still sees the change and writes the 0 V.
  last_status_ = status_before;
  if (!analogue_to_write_) return;
  WriteVolts(volts_);
  analogue_to_write_ = false;
}

void LSOutputThread::ServeLeds() {
  for (uint32_t led = 0; led < 2; ++led) {
    const uint32_t state = daq_->chassis_led_state[led].load();
    if (state == led_applied_[led]) continue;
    leds_->SetLed(led, static_cast<int32_t>(state));
    led_applied_[led] = state;
  }
}

// For each task the rest values go out before the stop, while the task can still drive its
// outputs. The handle is nulled after clearing because it is no longer valid, and because the
// configure methods create a task only when they find it null.
void LSOutputThread::Normalise() {
  if (do_task_ != nullptr) {
    LogEntry("wxLSOutputThread: Normalising digital outputs");
    if (!line_rest_.empty())
      DAQmxWriteDigitalLines(do_task_, 1, 1, daq_->timeout, DAQmx_Val_GroupByChannel, line_rest_.data(), nullptr,
                             nullptr);
    LogEntry("wxLSOutputThread: Stopping DO Task");
    if (int32_t status = DAQmxStopTask(do_task_); status < 0) ShowDAQmxError(status);
    LogEntry("wxLSOutputThread: Clearing DO Task");
    if (int32_t status = DAQmxClearTask(do_task_); status < 0) ShowDAQmxError(status);
    do_task_ = nullptr;
  }
  if (ao_task_ != nullptr) {
    LogEntry("wxLSOutputThread: Normalising analogue outputs");
    if (!volts_rest_.empty()) WriteVolts(volts_rest_);
    LogEntry("wxLSOutputThread: Stopping AO Task");
    if (int32_t status = DAQmxStopTask(ao_task_); status < 0) ShowDAQmxError(status);
    LogEntry("wxLSOutputThread: Clearing AO Task");
    if (int32_t status = DAQmxClearTask(ao_task_); status < 0) ShowDAQmxError(status);
    ao_task_ = nullptr;
  }
}

void LSOutputThread::WriteLines(const std::vector<uint8_t>& values) {
  if (do_task_ == nullptr || values.empty()) return;
  const int32_t status = DAQmxWriteDigitalLines(do_task_, 1, 1, daq_->timeout, DAQmx_Val_GroupByChannel,
                                                const_cast<uint8_t*>(values.data()), nullptr, nullptr);
  if (status < 0) ShowDAQmxError(status);
}

void LSOutputThread::WriteVolts(const std::vector<double>& values) {
  if (ao_task_ == nullptr || values.empty()) return;
  // One sample per channel is written, so the driver reads one element for each channel of the
  // task and `values` must be at least that long.
  const int32_t status = DAQmxWriteAnalogF64(ao_task_, 1, 1, daq_->timeout, DAQmx_Val_GroupByChannel,
                                             const_cast<double*>(values.data()), nullptr, nullptr);
  if (status < 0) ShowDAQmxError(status);
}

// A return of 0 means the driver supplied its text; otherwise the bare code is shown. The pause
// holds up the calling thread, so failures on successive passes post no more than about one
// message a second.
void LSOutputThread::ShowDAQmxError(int32_t code) {
  char text[2048] = {};
  if (DAQmxGetExtendedErrorInfo(text, sizeof text) == 0) {
    text[sizeof text - 1] = 0;
  } else {
    std::snprintf(text, sizeof text, "DAQmx Error Code %d", code);
  }
  events_->PostMessageBox(text, kIconError);
  SleepMicroseconds(kErrorPauseMicroseconds);
}

}  // namespace kordal::acquisition
