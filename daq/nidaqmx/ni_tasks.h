#pragma once
// NI-DAQmx tasks of an acquisition: which task each configured DAQ channel belongs to, the
// highest sample rate at which the configured hardware clocks all its analogue channels, and
// the analogue-input tasks themselves, created and configured for the acquisition thread.
//
// A task is a group of channels on one device (for modules of a CompactDAQ chassis, the
// chassis): the device key of a channel is `ni_channel_serial_number` of its physical
// channel while NI-DAQmx is the bound back-end, else the simulated device's serial number
// (every channel then forms one task). Tasks are numbered in the order in which their first
// channels appear in `daq_channels`. Each step is logged (log entries at the "message"
// severity); missing hardware is only logged, never refused here.
//
// FindChannels takes no lock: its callers hold `device_mutex`. CalculateMaxSampleRate and
// ConfigureTasks hold `device_mutex` for their whole call, also when the caller already holds
// it (the mutex is recursive), so no dialog or discovery changes the devices meanwhile.
#include <cstddef>
#include <cstdint>

#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"

namespace kordal::daq {
// The device key of a channel, by which channels are grouped into tasks (see above).
uint32_t DeviceKey(const DAQStructure& daq, const DAQChannel& channel);
}  // namespace kordal::daq

// Groups the DAQ channels into tasks and returns the number of tasks (0 for no channel, and
// then nothing else is touched). Recounts `analogue_count` and `digital_count`, writes each
// channel's `task_index`, brings the clock and trigger terminals to the current names of
// their devices (found by stored serial number, or else by the terminal path in a device's
// lists, whose serial number is then taken over), and in a one-task configuration whose
// device is missing takes over the serial number of the device that lists each channel.
uint32_t FindChannels(DAQStructure& daq);

// The highest sample rate in Hz for all tasks: per task the device's maximum analogue input
// rate, shared among the task's channels unless the device samples simultaneously; the least
// over the tasks, at most 50 kHz when the interchannel delay is to be maximised, and at most
// `max_sample_rate`. Without NI-DAQmx, or for the simulated back-end, `max_sample_rate`.
// When no channel's device is listed, the clock device's rate while the encoder tooth
// periods are configured (their standard-channel state 2), else 0.
uint32_t CalculateMaxSampleRate(DAQStructure& daq);

// What ConfigureTasks hands the acquisition thread. Every array has `task_count` entries
// and is owned by the caller, who clears the tasks and frees the arrays (ReleaseTasks).
struct NITaskSet {
  uint32_t task_count = 0;
  TaskHandle* tasks = nullptr;              // null until created
  double** read_buffers = nullptr;          // per task: channels_per_task x samples_per_cycle values
  int32_t* buffer_sizes = nullptr;          // the driver's input buffer, samples per channel
  uint32_t* channels_per_task = nullptr;    // the channels added to each task: its scan width
  uint32_t total_channels = 0;              // the channels added to all tasks: the combined scan
  char first_device[kDeviceNameSize] = {};  // whose master timebase the caller routes
  float sample_rate = 0;                    // Hz, given to every sample clock
  uint32_t* available_samples = nullptr;    // zeroed; the acquisition thread's counters
};

// Creates one analogue-input task "KordalRT_daq_<k>" per device group (FindChannels), resets
// (when configured) and self-tests the group's devices, adds each physical input once (the
// channels that share it share its `daq_position`, the place of its value in the combined
// scan), applies the configured transfer mechanism, timing type, wait mode and sleep time
// (settings of 0 make no driver call), and clocks task 0 from `clock_channel` at the maximum
// sample rate and every later task from task 0's sample clock. The tasks are not started.
// Returns the status of the last driver call: 0, a positive warning, or the first negative
// status, at which the configuration stops (logged "ConfigureTasks(): Error %d"); the outputs
// then describe what was made so far. A driver without DAQmxSelfTestDevice is no failure.
// Without DAQ channels only `sample_rate` (1000000) is written and the result is 0.
int32_t ConfigureTasks(DAQStructure& daq, NITaskSet* set);

namespace kordal::daq {
// A sample-clock terminal from the configured pattern ("/cDAQ1/%s/SampleClock") with the
// timing engine ("te0") in place of its "%s"; "%%" becomes "%". The pattern is configuration
// text and is never used as a format. The result is cut to `size` bytes with the terminator;
// nothing for a null or empty destination.
void FillClockPattern(const char* pattern, const char* engine, char* terminal, std::size_t size);
}  // namespace kordal::daq

// Clears the tasks of a set and frees its arrays, leaving an empty set; nothing for null.
// Returns 0, or the first failing DAQmxClearTask status (logged); a task the driver would
// not clear, even after an abort, is kept for ClearLeftoverTasks.
int32_t ReleaseTasks(NITaskSet* set);

// Stops and clears `*task` and nulls it (nothing for null). A failing DAQmxStopTask (a task
// whose device is gone) is only logged ("DAQmxStopTask failed with %d"): the task is cleared
// all the same. Returns 0, or the failing DAQmxClearTask status (logged) of a task the driver
// kept, even after an abort, for ClearLeftoverTasks.
int32_t StopAndClearTask(TaskHandle* task);

// Clears the tasks that earlier runs could not (ReleaseTasks, StopAndClearTask), so that
// tasks of the same names can be made again; returns how many are still left. ConfigureTasks
// calls it first.
uint32_t ClearLeftoverTasks();

// The limits in volts of an input-range code (1 "+/- 10V" to 22 "+/- 1.25V"); false, storing
// nothing, for another code or a null output.
bool ni_range_limits(uint32_t range, double* minimum, double* maximum);

// The NI-DAQmx terminal configuration of one terminal bit (1 RSE, 2 NRSE, 4 differential,
// 8 pseudo-differential); DAQmx_Val_Cfg_Default for anything else, combinations included.
int32_t ni_terminal_config(int32_t bit);

// The position (from 0) of the channel named `name` ("/Dev1/port0/line0") in the task, the
// last one when several have the name, or -1 when none has; stored when `index` is not null.
// Answers the status of a failing driver call (the index then untouched), else 0.
int32_t ni_find_task_channel(TaskHandle task, const char* name, int32_t* index);
