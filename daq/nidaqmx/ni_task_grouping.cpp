/*
 * Decides which task each DAQ channel belongs to and how fast all tasks together may sample.
 * FindChannels numbers the device keys in order of appearance, then brings stored serial numbers
 * and terminal names into line with the device list. CalculateMaxSampleRate regroups first when it
 * has to work out a rate, then matches devices by `device_serial`, so it profits from serial
 * numbers FindChannels has just updated. Both write to the shared DAQStructure, which is why
 * `device_mutex` must be held throughout.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "daq/device_backup.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/nidaqmx/ni_tasks.h"

using kordal::daq::LogEntry;

namespace {

constexpr uint32_t kTerminalSize = 256;
// The element of `standard_channels` for the encoder tooth periods, and the state for which
// the clock device's rate stands in when no channel's device is listed.
constexpr uint32_t kToothPeriodsChannel = 5;
constexpr uint8_t kToothPeriodsState = 2;
constexpr uint32_t kMaximiseInterchannelDelay = 2;
constexpr float kMaximisedDelayRate = 50000.0f;

// Compares whole terminal paths, leading slash and letter case included, up to the 256 characters
// that the clock and trigger terminals are given.
bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kTerminalSize) == 0; }

// Calls `visit` for every entry of the lists in which a device offers inputs and terminals.
template <typename Visit>
void ForEachTerminal(const DAQDeviceInfo& device, Visit visit) {
  // A null list counts as empty. A terminal that stands in two lists is visited twice, so a
  // visitor must tolerate repeats; those below use a found flag or write the same value again.
  for (const DAQChannelInfo* list : {device.ai_channels, device.pfi_lines, device.trigger_sources})
    for (const DAQChannelInfo* entry = list; entry != nullptr; entry = entry->next) visit(*entry);
}

bool Listed(const DAQStructure& daq, uint32_t serial) {
  for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next)
    if (device->serial_number == serial) return true;
  return false;
}

}  // namespace

uint32_t kordal::daq::DeviceKey(const DAQStructure& daq, const DAQChannel& channel) {
  if (daq.vendor == VENDOR_NIDAQMX && daq.nidaqmx_loaded != 0)
    return ni_channel_serial_number(channel.physical_channel);
  return kSimulatedSerialNumber;
}

uint32_t FindChannels(DAQStructure& daq) {
  kordal::daq::CountDAQChannels(daq.daq_channels, &daq.analogue_count, &daq.digital_count);
  if (daq.analogue_count + daq.digital_count == 0) return 0;

  std::vector<uint32_t> keys;
  for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
    const uint32_t key = kordal::daq::DeviceKey(daq, *channel);
    const auto found = std::find(keys.begin(), keys.end(), key);
    // For keys A, B, A the tasks are 0, 1, 0. A new key is not found, so the distance equals the
    // current size, which is the index it gets from push_back. The index must be taken first,
    // because push_back may invalidate `found`.
    channel->task_index = static_cast<uint32_t>(found - keys.begin());
    if (found == keys.end()) keys.push_back(key);
    LogEntry("%s: Task %u", channel->physical_channel, channel->task_index);
  }
  const uint32_t task_count = static_cast<uint32_t>(keys.size());
  LogEntry("Found %u unique devices", task_count);

  // Clock and trigger by their stored serial numbers, renamed to the devices' current names.
  const bool trigger_used = daq.trigger_type > 1;
  bool clock_found = false, trigger_found = false;
  for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
    if (device->serial_number == daq.clock_device_serial) {
      clock_found = true;
      // The serial number is the firm link here: the terminal text is rewritten to suit the
      // device's present name, so a renamed device keeps its clock.
      ni_rename_terminal_device(&daq, daq.clock_channel, kTerminalSize, device->serial_number);
    }
    if (trigger_used && device->serial_number == daq.trigger_device_serial) {
      trigger_found = true;
      ni_rename_terminal_device(&daq, daq.trigger_channel, kTerminalSize, device->serial_number);
    }
  }
  if (!clock_found) LogEntry("Could not find clock hardware");
  if (trigger_used && !trigger_found) LogEntry("Could not find trigger hardware");

  // A replaced unit that lists the same terminal takes over: its serial number is stored.
  if (!clock_found || !trigger_found) {
    for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
      ForEachTerminal(*device, [&](const DAQChannelInfo& entry) {
        // The flag is set at the first match, so the first device in the list that offers the
        // terminal is taken and later ones leave the serial number alone.
        if (!clock_found && SameName(daq.clock_channel, entry.name)) {
          LogEntry("Modified clock serial number from %08X to %08X (%s)", daq.clock_device_serial,
                   device->serial_number, device->name);
          daq.clock_device_serial = device->serial_number;
          clock_found = true;
        }
        if (trigger_used && !trigger_found && SameName(daq.trigger_channel, entry.name)) {
          LogEntry("Modified trigger serial number from %08X to %08X (%s)", daq.trigger_device_serial,
                   device->serial_number, device->name);
          daq.trigger_device_serial = device->serial_number;
          trigger_found = true;
        }
      });
    }
    if (!clock_found) LogEntry("After searching it was still not possible to find the clock hardware");
    if (trigger_used && !trigger_found)
      LogEntry("After searching it was still not possible to find the trigger hardware");
  }

  bool missing = false;
  for (uint32_t task = 0; task < task_count; ++task) {
    // `keys` is indexed by task number, so a gap is reported per task. The task still counts in
    // the returned total.
    if (Listed(daq, keys[task])) continue;
    LogEntry("Task %u: Could not find hardware serial %08X", task, keys[task]);
    missing = true;
  }
  if (missing) {
    LogEntry("Some hardware has not been found!");
    if (task_count == 1) {
      // One device in all: whichever device now lists a channel's input carries it.
      for (DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
        for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
          ForEachTerminal(*device, [&](const DAQChannelInfo& entry) {
            if (!SameName(entry.name, channel->physical_channel)) return;
            LogEntry("Modified channel %s serial number from %08X to %08X (%s)", channel->name, channel->device_serial,
                     device->serial_number, device->name);
            // The grouping stays as it is, since the task comes from the physical channel name.
            // What changes is the device that CalculateMaxSampleRate and ConfigureTasks match to
            // this channel.
            channel->device_serial = device->serial_number;
          });
        }
      }
    }
  }
  return task_count;
}

uint32_t CalculateMaxSampleRate(DAQStructure& daq) {
  std::lock_guard lock(daq.device_mutex);
  // This early return leaves the channels' `task_index` values untouched, so a caller that needs
  // the grouping must call FindChannels itself, as ConfigureTasks does.
  if (daq.nidaqmx_loaded == 0 || daq.vendor == VENDOR_SIMULATED) return daq.max_sample_rate;

  const uint32_t task_count = FindChannels(daq);
  // FLT_MAX stands for "no limit known": a task whose devices are not listed keeps it and so does
  // not lower the minimum over the tasks.
  std::vector<float> rates(task_count, FLT_MAX);
  std::vector<uint32_t> channels(task_count, 0);
  for (const DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next)
    if (channel->task_index < task_count) ++channels[channel->task_index];

  bool matched = false;
  for (uint32_t task = 0; task < task_count; ++task) {
    for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
      for (const DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
        if (channel->task_index != task || channel->device_serial != device->serial_number) continue;
        matched = true;
        // A device rate of 250000 Hz shared by 3 channels gives 83333, while simultaneous sampling
        // keeps 250000. The divisor is at least 1, because the channel being looked at was itself
        // counted.
        const float candidate = device->simultaneous_sampling == 1
                                    ? static_cast<float>(device->max_ai_rate)
                                    : static_cast<float>(std::floor(device->max_ai_rate / double(channels[task])));
        // A device that reports a rate of 0 is passed over instead of pulling the whole task down
        // to 0.
        if (rates[task] > candidate && candidate > 0) {
          rates[task] = candidate;
          LogEntry("Task %u (%s) max sample rate %f", task, device->name, candidate);
        }
      }
    }
  }

  float rate = 0;
  // A match implies at least one task, so min_element has an element to point to.
  if (matched) {
    rate = *std::min_element(rates.begin(), rates.end());
  } else if (daq.standard_channels != nullptr && daq.standard_channels[kToothPeriodsChannel] == kToothPeriodsState) {
    // The lookup may write `clock_device_serial`, so it has to run before the loop that compares
    // with it.
    LookupDeviceSerial(&daq, daq.clock_channel, &daq.clock_device_serial);
    for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
      if (device->serial_number != daq.clock_device_serial) continue;
      rate = static_cast<float>(device->max_ai_rate);
      LogEntry("Found clock (%s) serial number (%08X) max sample rate %f Hz", daq.clock_channel,
               daq.clock_device_serial, rate);
    }
  }
  if (daq.ai_convert_rate == kMaximiseInterchannelDelay && rate > kMaximisedDelayRate) rate = kMaximisedDelayRate;
  // Besides applying the configured limit, this brings down an FLT_MAX left when the matched
  // devices reported no rate; converting a value that large to an integer below would be
  // undefined.
  if (rate > static_cast<float>(daq.max_sample_rate)) rate = static_cast<float>(daq.max_sample_rate);
  LogEntry("Maximum sample rate: %f Hz", rate);
  return static_cast<uint32_t>(rate);
}
