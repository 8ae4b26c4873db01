#pragma once
// The device backup list and the configuration's consistency repairs.
//
// A configuration names its inputs by terminal path ("/Dev1/ai0") and remembers each
// channel's device by serial number. Besides the current device list `devices` (filled by
// discovery), the DAQStructure keeps `backup_devices`: copies of the devices the
// configuration uses, stored with it, which stand in for the hardware when none of it is
// present. The routines here build that list, add its devices when all are absent, refresh
// the stored serial numbers, remove a vendor's devices, re-resolve the CAN output signals'
// sources and follow a channel rename.
//
// Every routine does nothing for null arguments and shows no message; their log lines are
// diagnostics (log entries at the "message" severity). RebuildDeviceBackup holds
// `device_mutex`; discovery holds it around EnsureDAQDevices; the other routines run on the
// GUI thread while no run is active (their callers hold the mutex where a rebuild may race).
#include <cstdint>

#include "daq/daq_structure.h"

// Adds the device named by the terminal path, when it is in `devices`, to `backup_devices`
// unless a backup device already has its name.
void CheckDevice(DAQStructure* daq, const char* physical_channel);

// Rebuilds `backup_devices` from the devices that the configuration's channels, clock and
// trigger terminals name. A device that the configuration names but that is absent now
// keeps the backup entry it had, so a configuration saved while its hardware is unplugged
// does not forget that hardware.
void RebuildDeviceBackup(DAQStructure* daq);

// Adds every backup device to `devices` (marked `from_backup`) when none of them is present;
// as soon as one is present (same serial number or name, and same product category and
// number) the list stays as discovered.
void EnsureDAQDevices(DAQStructure* daq);

// True when a device of `devices` carries *serial (left as it is), or else when a device has
// the name that the terminal path names (*serial becomes its serial number).
bool LookupDeviceSerial(DAQStructure* daq, const char* physical_channel, uint32_t* serial);

// LookupDeviceSerial for every DAQ channel, the trigger, the clock and every low-speed input;
// a channel whose device is not found keeps its stored serial number.
void UpdateDeviceSerials(DAQStructure* daq);

// Unlinks and frees every device of `list` whose vendor is `vendor`.
void RemoveVendorDevices(DAQDeviceInfo** list, uint32_t vendor);

// Deep copies: every member and the five lists; `next` is left as it is.
void CopyDeviceInfo(const DAQDeviceInfo* from, DAQDeviceInfo* to);
// *to becomes a new list with the names and attributes of `from`, in order (the old *to is
// not freed: the caller passes an empty head).
void CopyChannelInfoList(const DAQChannelInfo* from, DAQChannelInfo** to);

// Re-resolves the source of every CAN output signal (logged), through the realtime layer's
// name resolution that the program installs (SetCANSourceResolver). A signal without a
// source file (one just read from a configuration file) takes the live data file of
// `daq_source` as its source file. A raw-channel signal whose channel is not found gets
// channel index 0. Nothing without a `daq_source`.
void VerifyCANChannels(DAQStructure* daq);

// Every offset and start-of-combustion reference of the list to channel `old_name` is
// changed to `new_name` (cut to 63 characters).
void RenameChannelReferences(DAQChannel* list, const char* old_name, const char* new_name);

namespace kordal::daq {

// How CAN output signals find their sources. Resolving names to file channels, analysis
// types and engine parameters belongs to the realtime layer above this one, which installs
// these lookups at start-up. Each answers whether it found the source and stores what it
// found in the signal: `source_channel_index` (file channel, from `source_channel_name` in
// `source_file`) or `type_index` (analysis type or engine parameter, from `type_name`, which
// it may rewrite to the type's identifier). Without a resolver nothing is found.
struct CANSourceResolver {
  bool (*file_channel)(CANSignal* signal) = nullptr;
  bool (*analysis_type)(CANSignal* signal) = nullptr;
  bool (*parameter_type)(CANSignal* signal) = nullptr;
};
void SetCANSourceResolver(const CANSourceResolver& resolver);

}  // namespace kordal::daq
