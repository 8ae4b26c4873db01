#pragma once
// NI-DAQmx tasks of an acquisition: which task each configured DAQ channel belongs to, and
// the highest sample rate at which the configured hardware clocks all its analogue channels.
//
// A task is a group of channels on one device (for modules of a CompactDAQ chassis, the
// chassis): the device key of a channel is `ni_channel_serial_number` of its physical
// channel while NI-DAQmx is the bound back-end, else the simulated device's serial number
// (every channel then forms one task). Tasks are numbered in the order in which their first
// channels appear in `daq_channels`. Each step is logged (log entries at the "message"
// severity); missing hardware is only logged, never refused here.
//
// FindChannels takes no lock: its callers hold `device_mutex`. CalculateMaxSampleRate holds
// `device_mutex` for its whole call, also when its caller already holds it (the mutex is
// recursive).
#include <cstdint>

#include "daq/daq_structure.h"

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
