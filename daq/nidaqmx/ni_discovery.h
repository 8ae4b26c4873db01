#pragma once
// NI device discovery: the DAQStructure's device list rebuilt from what NI-DAQmx reports.
//
// NIDAQmx_GetInfo gives one DAQDeviceInfo (vendor 7) per device of the driver's device-name
// list, with its identity, capabilities and five lists of channels and terminals; devices of
// other vendors (the virtual engine's) stay in the list, NI devices added earlier (backup
// stand-ins included) are rebuilt, and at the end the absent backup devices are added
// (EnsureDAQDevices). It runs on the GUI thread or the channel editor's refresh thread and
// holds `device_mutex` from the device-name query to the end, so no reader sees a half-built
// list; it may be called by a thread that already holds that mutex. Each step is logged
// (log entries at the "message" severity); a device that answered "not present" (-88705)
// raises a warning box (a LOG_ERROR report, shown from any thread) and leaves
// `NIDeviceRescanNeeded` set, so the next run start discovers again.
//
// Without force, discovery does nothing when the driver's device-name list equals the one
// stored by the previous discovery (`device_names`). Every discovery stores the list it
// worked from, the empty list too, so that unplugging every device and plugging them in
// again is noticed without force.
#include <atomic>
#include <cstdint>

#include "daq/daq_structure.h"
#include "daq/device_change.h"


// Rebuilds `list` (the DAQStructure's own `devices`) from NI-DAQmx; see above. Returns at once
// for a null argument. On a unit that controls a remote acquisition unit (the remote option,
// or `vendor` 9) it does not ask NI-DAQmx: it raises `remote_config_request` and waits, at
// most 10 s, for the remote link to clear it (after its download of the unit's configuration); without
// `nidaqmx_loaded` it logs and leaves the list.
void NIDAQmx_GetInfo(DAQStructure* daq, DAQDeviceInfo** list, bool force);

namespace kordal::daq {

// The application's remote-operation option (the program controls a remote acquisition
// unit), set by the program from its options; off by default.
void SetRemoteOperation(bool remote);
bool RemoteOperation();

// The input-range mask of a device from its voltage ranges, `pairs` (minimum, maximum) in
// volts, walked in order up to the first pair whose limits read alike (the zero pairs after
// the last range): bit 0, and the bit of the range code of every recognised range. A pair
// with a limit that is none of the known ranges is skipped. When no range is recognised the
// mask offers codes 1 to 20 (0x1FFFFE).
uint32_t VoltageRangeMask(const double* pairs, uint32_t pair_count);
// The mask of a device whose range query failed: codes 1 to 16.
inline constexpr uint32_t kRangeMaskQueryFailed = 0x1FFFE;
inline constexpr uint32_t kRangeMaskUnrecognised = 0x1FFFFE;

}  // namespace kordal::daq
