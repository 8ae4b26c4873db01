/*
 * Turns the channel grouping from FindChannels into NI-DAQmx analogue-input tasks and later takes
 * them down again. ConfigureTasks locks the devices, retries leftover tasks and runs a
 * TaskConfiguration, whose first pass creates the tasks with their channels and whose second pass
 * sets clocks, buffers and wait modes, using the timing engine of task 0. Results go straight into
 * the caller's NITaskSet, so a stop halfway leaves a partial set that ReleaseTasks can still take
 * apart. Handles the driver refuses to clear move to a mutex-guarded list that outlives the set.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "daq/log_entry.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "util/log.h"

using kordal::daq::LogEntry;

namespace kordal::daq {

// A null pattern gives an empty terminal, and a null engine inserts nothing. Pattern
// "/cDAQ1/%s/SampleClock" with engine "te0" becomes "/cDAQ1/te0/SampleClock".
void FillClockPattern(const char* pattern, const char* engine, char* terminal, std::size_t size) {
  if (terminal == nullptr || size == 0) return;
  // Configuration text is never a format: only "%s" and "%%" are replaced.
  std::string text;
  bool filled = false;
  for (const char* at = pattern != nullptr ? pattern : ""; *at != '\0'; ++at) {
    // Reading `at[1]` stays inside the string because `at[0]` is not the terminator. The first
    // "%s" is filled; a second one, or a percent sign before some other character, is copied as it
    // stands. "%%s" comes out as "%s" because the pair is consumed together.
    if (at[0] == '%' && at[1] == 's' && !filled) {
      text += engine != nullptr ? engine : "";
      filled = true;
      ++at;
    } else if (at[0] == '%' && at[1] == '%') {
      text += '%';
      ++at;
    } else {
      text += *at;
    }
  }
  std::snprintf(terminal, size, "%s", text.c_str());
}

}  // namespace kordal::daq

namespace {

constexpr uint32_t kTerminalSize = 256;
constexpr float kRateWithoutChannels = 1000000.0f;
// Samples per channel of a task's driver buffer, per channel of the task.
constexpr uint64_t kInterpolatedBufferFactor = 1000000;
constexpr uint64_t kBufferFactor = 100000;
// NI-DAQmx's own status for memory that could not be allocated.
constexpr int32_t kStatusMemoryFull = -50352;

// `value` goes to the driver and `text` is logged just before that call, so the two must name the
// same setting.
struct Setting {
  int32 value;
  const char* text;
};

// The advanced settings by their stored codes 1, 2, ...; 0 and other codes leave the driver's
// default and make no call.
constexpr Setting kTransferMechanisms[] = {
    {DAQmx_Val_DMA, "DAQmxSetAIDataXferMech: DAQmx_Val_DMA"},
    {DAQmx_Val_Interrupts, "DAQmxSetAIDataXferMech: DAQmx_Val_Interrupts"},
    {DAQmx_Val_ProgrammedIO, "DAQmxSetAIDataXferMech: DAQmx_Val_ProgrammedIO"},
    {DAQmx_Val_USBbulk, "DAQmxSetAIDataXferMech: DAQmx_Val_USBbulk"},
};
constexpr Setting kTimingTypes[] = {
    {DAQmx_Val_SampClk, "DAQmxSetSampTimingType: DAQmx_Val_SampClk"},
    {DAQmx_Val_OnDemand, "DAQmxSetSampTimingType: DAQmx_Val_OnDemand"},
    {DAQmx_Val_PipelinedSampClk, "DAQmxSetSampTimingType: DAQmx_Val_PipelinedSampClk"},
};
constexpr Setting kWaitModes[] = {
    {DAQmx_Val_WaitForInterrupt, "DAQmxSetReadWaitMode: DAQmx_Val_WaitForInterrupt"},
    {DAQmx_Val_Poll, "DAQmxSetReadWaitMode: DAQmx_Val_Poll"},
    {DAQmx_Val_Yield, "DAQmxSetReadWaitMode: DAQmx_Val_Yield"},
    {DAQmx_Val_Sleep, "DAQmxSetReadWaitMode: DAQmx_Val_Sleep"},
};
// The position of the sleep row in kWaitModes, counted from 1; it must move with that row, since
// SecondPass sends a sleep time for this code alone.
constexpr uint32_t kWaitModeSleep = 4;

// The 64-bit code holds signed and unsigned 32-bit settings alike, so a negative or huge value
// fails the range test instead of wrapping to a valid row. Code 4 gives the fourth wait mode, but
// null for the three timing types.
template <std::size_t n>
const Setting* Choose(const Setting (&settings)[n], int64_t code) {
  return code >= 1 && code <= static_cast<int64_t>(n) ? &settings[code - 1] : nullptr;
}

struct RangeLimits {
  double minimum, maximum;
};
// The row index is the stored range code minus one, so moving or inserting rows changes what saved
// codes mean: code 6 is {0, 5} and code 17 is {0, 2.5}.
constexpr RangeLimits kRanges[] = {
    {-10, 10}, {-5, 5},     {-2, 2},     {-1, 1},       {0, 10},     {0, 5},        {0, 2},   {0, 1},
    {-60, 60}, {0, 60},     {-0.5, 0.5}, {-0.2, 0.2},   {-0.1, 0.1}, {0, 0.5},      {0, 0.2}, {0, 0.1},
    {0, 2.5},  {-2.5, 2.5}, {0, 0.25},   {-0.25, 0.25}, {0, 1.25},   {-1.25, 1.25},
};

// The zeros from calloc matter: a null task or read buffer marks one not made yet, which
// ReleaseTasks relies on after a partial run, and `channels_per_task` is counted up from 0.
template <typename T>
bool Allocate(T** array, uint32_t count) {
  *array = static_cast<T*>(std::calloc(count, sizeof(T)));
  return *array != nullptr;
}

class TaskConfiguration {
 public:
  TaskConfiguration(DAQStructure& daq, NITaskSet& set) : daq_(daq), set_(set) {}

  // The order is fixed: FindChannels writes the `task_index` values that the counting loop reads,
  // and the scan widths must be complete before FirstPass sizes buffers from them. Array pointers
  // in the set are overwritten without being freed, so the set must own none on entry.
  int32_t Run() {
    set_.task_count = FindChannels(daq_);
    if (set_.task_count == 0) {
      set_.sample_rate = kRateWithoutChannels;
      return 0;
    }
    const uint32_t n = set_.task_count;
    if (!Allocate(&set_.tasks, n) || !Allocate(&set_.channels_per_task, n) || !Allocate(&set_.read_buffers, n) ||
        !Allocate(&set_.buffer_sizes, n) || !Allocate(&set_.available_samples, n))
      return Finish(OutOfMemory());
    for (const DAQChannel* c = daq_.daq_channels; c != nullptr; c = c->next)
      keys_.push_back(kordal::daq::DeviceKey(daq_, *c));
    // Each task reads the inputs it was given, once each: the scan width of its reads.
    for (const DAQChannel* c = daq_.daq_channels; c != nullptr; c = c->next)
      if (c->task_index < n && Added(*c)) ++set_.channels_per_task[c->task_index];

    set_.sample_rate = static_cast<float>(CalculateMaxSampleRate(daq_));
    const uint64_t factor =
        daq_.clock_type == CLOCK_CRANK_ANGLE && daq_.clock_interpolate == 1 ? kInterpolatedBufferFactor : kBufferFactor;

    int32_t status = 0;
    uint32_t position = 0;
    // A positive status is a driver warning and lets the loop go on; a negative one ends it.
    // `position` runs on across tasks: with 3 and 2 added channels, task 1 starts at position 3
    // and the total is 5.
    for (uint32_t k = 0; k < n && status >= 0; ++k) status = FirstPass(k, factor, &position);
    if (status >= 0) status = SecondPass();
    set_.total_channels = position;
    return Finish(status);
  }

 private:
  // Only the first channel on a physical analogue input is added to its task.
  bool Added(const DAQChannel& channel) const {
    return channel.input_type == INPUT_ANALOGUE && ni_first_channel_of_name(daq_.daq_channels, &channel);
  }

  static int32_t OutOfMemory() {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return kStatusMemoryFull;
  }

  static int32_t Finish(int32_t status) {
    if (status != 0) LogEntry("ConfigureTasks(): Error %d", status);
    return status;
  }

  int32_t FirstPass(uint32_t k, uint64_t factor, uint32_t* position) {
    char name[30];
    std::snprintf(name, sizeof name, "KordalRT_daq_%u", k);
    LogEntry("Task %u: %s", k, name);
    const uint64_t channels = set_.channels_per_task[k];
    // Sizes in 64 bits: a long ring of many channels must not wrap round to a small buffer.
    const uint64_t values = channels * uint64_t{daq_.samples_per_cycle};
    // This test keeps the multiplication by the size of a double from overflowing `size_t`, which
    // would allocate too little memory.
    if (values > std::numeric_limits<std::size_t>::max() / sizeof(double)) return OutOfMemory();
    // A task without added channels asks for 1 byte, because malloc(0) may return null and would
    // then look like a failure.
    set_.read_buffers[k] = static_cast<double*>(std::malloc(values > 0 ? values * sizeof(double) : 1));
    if (set_.read_buffers[k] == nullptr) return OutOfMemory();
    // Eight channels give 800000, or 8000000 with interpolation. The cap keeps the value within
    // int32_t; at the larger factor it takes effect from 2148 channels.
    set_.buffer_sizes[k] = static_cast<int32_t>(std::min<uint64_t>(factor * channels, INT32_MAX));

    if (k == 0) set_.first_device[0] = '\0';
    for (const DAQDeviceInfo* device = daq_.devices; device != nullptr; device = device->next) {
      bool belongs = false;
      std::size_t i = 0;
      for (const DAQChannel* c = daq_.daq_channels; c != nullptr; c = c->next) {
        const uint32_t key = keys_[i++];
        // Either number is enough: for a CompactDAQ module the key is the chassis number, while
        // `device_serial` may be the module's own, so both devices can belong to the task.
        if (c->task_index == k && (c->device_serial == device->serial_number || key == device->serial_number))
          belongs = true;
        if (k == 0 && key == device->serial_number)
          std::snprintf(set_.first_device, sizeof set_.first_device, "%s", device->name);
      }
      if (!belongs) continue;
      // A reset aborts the tasks on a device, so it has to come before DAQmxCreateTask below.
      if (daq_.reset_devices_before_daq == 1) {
        LogEntry("Resetting device '%s'", device->name);
        const int32_t status = DAQmxResetDevice(device->name);
        if (status < 0) return status;
      }
      LogEntry("Running self test on '%s'", device->name);
      const int32_t status = DAQmxSelfTestDevice(device->name);
      if (status == DAQmxErrorFunctionNotInLibrary)
        LogEntry("This version of NI-DAQmx does not support DAQmxSelfTestDevice");
      else if (status < 0)
        return status;
    }

    LogEntry("Task 0 device: %s", set_.first_device);
    LogEntry("Creating task '%s'", name);
    int32_t status = DAQmxCreateTask(name, &set_.tasks[k]);
    if (status < 0) return status;

    const Setting* mechanism = Choose(kTransferMechanisms, daq_.ai_data_transfer_mechanism);
    for (DAQChannel* c = daq_.daq_channels; c != nullptr; c = c->next) {
      if (c->task_index != k || c->input_type != INPUT_ANALOGUE) continue;
      // An input listed again is skipped here: for ai0, ai1, ai0 the positions are 0, 1, 0 and
      // `position` advances by 2. The repeated entry got its position from
      // ni_share_task_channel_index when the first one was added.
      if (!ni_first_channel_of_name(daq_.daq_channels, c)) {
        LogEntry("Channel '%s' is already in position %u", c->physical_channel, c->daq_position);
        continue;
      }
      LogEntry("Adding channel '%s' to task %u, position %u, channel %u", c->physical_channel, k, *position, *position);
      double minimum = -10, maximum = 10;  // for a code outside the table
      ni_range_limits(static_cast<uint32_t>(c->range), &minimum, &maximum);
      status = DAQmxCreateAIVoltageChan(set_.tasks[k], c->physical_channel, "", ni_terminal_config(c->terminal_config),
                                        minimum, maximum, DAQmx_Val_Volts, nullptr);
      if (status < 0) return status;
      if (mechanism != nullptr) {
        LogEntry("%s", mechanism->text);
        status = DAQmxSetAIDataXferMech(set_.tasks[k], c->physical_channel, mechanism->value);
        if (status < 0) return status;
      }
      c->daq_position = *position;
      ni_share_task_channel_index(daq_.daq_channels, c);
      ++*position;
    }
    return status;
  }

  // Needs the tasks and channels of FirstPass, because the timing engine is read from task 0.
  // Later tasks are clocked from the terminal built with that engine, so that all tasks sample in
  // step.
  int32_t SecondPass() {
    char engine[4];
    ni_get_timing_engine(set_.tasks[0], engine);
    LogEntry("Timing engine: %s", engine);
    char slave_clock[kTerminalSize];
    kordal::daq::FillClockPattern(daq_.sample_clock_pattern, engine, slave_clock, sizeof slave_clock);

    const Setting* timing = Choose(kTimingTypes, daq_.ai_sample_timing);
    const Setting* wait = Choose(kWaitModes, daq_.ai_wait_mode);
    const bool single_point = daq_.ai_sample_clock_timing == 1;
    int32_t status = 0;
    for (uint32_t k = 0; k < set_.task_count; ++k) {
      char name[30];
      std::snprintf(name, sizeof name, "KordalRT_daq_%u", k);
      LogEntry("Configuring task '%s'", name);
      TaskHandle task = set_.tasks[k];
      if (timing != nullptr) {
        LogEntry("%s", timing->text);
        if ((status = DAQmxSetSampTimingType(task, timing->value)) < 0) return status;
      }
      LogEntry("Sample Rate: %f Hz", set_.sample_rate);
      const char* source = k == 0 ? daq_.clock_channel : slave_clock;
      LogEntry(single_point ? "Clock: %s (DAQmx_Val_HWTimedSinglePoint)" : "Clock: %s (DAQmx_Val_ContSamps)", source);
      // Widening the first operand makes the whole product 64-bit. With 10 cycles, 2 buffer
      // cycles, 3600 samples per cycle and 4 channels the driver is given 172800.
      const uint64_t samples =
          (uint64_t{daq_.cycles} + daq_.buffer_cycles) * daq_.samples_per_cycle * set_.channels_per_task[k];
      status = DAQmxCfgSampClkTiming(task, source, set_.sample_rate, static_cast<int32>(daq_.clock_edge),
                                     single_point ? DAQmx_Val_HWTimedSinglePoint : DAQmx_Val_ContSamps, samples);
      if (status < 0) return status;
      LogEntry("Buffer size: %u", static_cast<uint32_t>(set_.buffer_sizes[k]));
      // This explicit size replaces the one NI-DAQmx would choose by itself from the timing
      // settings.
      if ((status = DAQmxCfgInputBuffer(task, static_cast<uInt32>(set_.buffer_sizes[k]))) < 0) return status;
      if (wait != nullptr) {
        LogEntry("%s", wait->text);
        if ((status = DAQmxSetReadWaitMode(task, wait->value)) < 0) return status;
        if (static_cast<uint32_t>(daq_.ai_wait_mode) == kWaitModeSleep) {
          LogEntry("DAQmxSetReadSleepTime: %u ms", daq_.ai_sleep_time);
          // Stored in milliseconds but sent in seconds: 5 becomes 0.005.
          const float seconds = static_cast<float>(daq_.ai_sleep_time) / 1000.0f;
          if ((status = DAQmxSetReadSleepTime(task, seconds)) < 0) return status;
        }
      }
    }
    return status;
  }

  DAQStructure& daq_;
  NITaskSet& set_;
  std::vector<uint32_t> keys_;  // the device key of each DAQ channel, in list order
};

}  // namespace

namespace {

// Tasks the driver would not clear at the end of their run, tried again before the next.
std::mutex leftover_mutex;
std::vector<TaskHandle> leftover_tasks;

// Clears `task`, once more after an abort when the first clear fails; a task that stays is
// kept for ClearLeftoverTasks. Returns the first failing status, or 0.
int32_t ClearOrKeep(TaskHandle task) {
  const int32_t status = DAQmxClearTask(task);
  if (status >= 0) return 0;
  LogEntry("DAQmxClearTask failed with %d", static_cast<int>(status));
  DAQmxTaskControl(task, DAQmx_Val_Task_Abort);
  // The first failure is still returned when this second attempt works, so a nonzero result does
  // not prove that the task is left over.
  if (DAQmxClearTask(task) >= 0) return status;
  std::lock_guard lock(leftover_mutex);
  leftover_tasks.push_back(task);
  return status;
}

}  // namespace

uint32_t ClearLeftoverTasks() {
  std::lock_guard lock(leftover_mutex);
  std::vector<TaskHandle> still;
  for (TaskHandle task : leftover_tasks) {
    // The driver is called directly because ClearOrKeep may lock `leftover_mutex`, which is
    // already held here and is not recursive.
    if (DAQmxClearTask(task) >= 0) {
      LogEntry("Cleared a task an earlier run left in the driver");
    } else {
      still.push_back(task);
    }
  }
  leftover_tasks.swap(still);
  return static_cast<uint32_t>(leftover_tasks.size());
}

int32_t StopAndClearTask(TaskHandle* task) {
  if (task == nullptr || *task == nullptr) return 0;
  const int32_t stopped = DAQmxStopTask(*task);
  if (stopped < 0) LogEntry("DAQmxStopTask failed with %d", static_cast<int>(stopped));
  // From here the caller no longer owns the handle, whether it was cleared or moved to the
  // leftover list. An entry of a set nulled this way is passed over by ReleaseTasks.
  const int32_t cleared = ClearOrKeep(*task);
  *task = nullptr;
  return cleared;
}

// Locks are taken in the order `device_mutex`, then `leftover_mutex`; keep that order in new code.
// A null set gives -1 without a log entry. After a negative status the caller still owns the
// partial set and has to release it.
int32_t ConfigureTasks(DAQStructure& daq, NITaskSet* set) {
  if (set == nullptr) return -1;
  std::lock_guard lock(daq.device_mutex);
  ClearLeftoverTasks();
  return TaskConfiguration(daq, *set).Run();
}

int32_t ReleaseTasks(NITaskSet* set) {
  if (set == nullptr) return 0;
  int32_t status = 0;
  // `task_count` is stored before the arrays are allocated, so the loops test the array pointers
  // as well. A task that fails to clear does not stop the rest; the first failing status is kept
  // for the result.
  for (uint32_t k = 0; set->tasks != nullptr && k < set->task_count; ++k) {
    if (set->tasks[k] == nullptr) continue;
    const int32_t cleared = ClearOrKeep(set->tasks[k]);
    if (status == 0) status = cleared;
  }
  for (uint32_t k = 0; set->read_buffers != nullptr && k < set->task_count; ++k) std::free(set->read_buffers[k]);
  std::free(set->tasks);
  std::free(set->read_buffers);
  std::free(set->buffer_sizes);
  std::free(set->channels_per_task);
  std::free(set->available_samples);
  *set = NITaskSet{};
  return status;
}

bool ni_range_limits(uint32_t range, double* minimum, double* maximum) {
  if (minimum == nullptr || maximum == nullptr || range < 1 || range > std::size(kRanges)) return false;
  *minimum = kRanges[range - 1].minimum;
  *maximum = kRanges[range - 1].maximum;
  return true;
}

int32_t ni_terminal_config(int32_t bit) {
  switch (bit) {
    case DAQmx_Val_Bit_TermCfg_RSE: return DAQmx_Val_RSE;
    case DAQmx_Val_Bit_TermCfg_NRSE: return DAQmx_Val_NRSE;
    case DAQmx_Val_Bit_TermCfg_Diff: return DAQmx_Val_Diff;
    case DAQmx_Val_Bit_TermCfg_PseudoDIFF: return DAQmx_Val_PseudoDiff;
    default: return DAQmx_Val_Cfg_Default;
  }
}

int32_t ni_find_task_channel(TaskHandle task, const char* name, int32_t* index) {
  uInt32 count = 0;
  int32 status = DAQmxGetTaskNumChans(task, &count);
  if (status < 0) return status;
  int32_t found = -1;
  for (uInt32 i = 0; i < count; ++i) {
    // Names are compared with a leading slash: the driver writes "Dev1/ai0" behind the preset "/",
    // giving "/Dev1/ai0", hence the shifted pointer and the reduced size. The driver counts
    // channels from 1, hence `i + 1`.
    char channel[kTerminalSize] = "/";
    status = DAQmxGetNthTaskChannel(task, i + 1, channel + 1, kTerminalSize - 1);
    if (status < 0) return status;
    if (name != nullptr && std::strncmp(channel, name, kTerminalSize) == 0) found = static_cast<int32_t>(i);
  }
  if (index != nullptr) *index = found;
  return 0;
}
