#pragma once
// The process-wide word that says the NI-DAQmx devices may have changed: device arrival and
// removal (the main window's device notices, the set-up dialogs) and device errors of the
// acquisition threads set it; the run start reads it and, while it is set, discovers the
// devices again; discovery stores into it, with one exchange, whether a device answered "not
// present", so a clean discovery clears it. One word under two names: the acquisition
// threads and the run start call it `daq_rebuild_needed`, discovery `NIDeviceRescanNeeded`.
// Every access is atomic, from any thread.
#include <atomic>
#include <cstdint>

// 1 = discover the NI-DAQmx devices again before the next run.
extern std::atomic<uint8_t> NIDeviceRescanNeeded;
inline std::atomic<uint8_t>& daq_rebuild_needed = NIDeviceRescanNeeded;

#include <optional>

#include "platform/devices/device_events.h"

namespace kordal::daq {

// National Instruments' two USB vendor ids (0x3923, 0x1093).
bool IsNationalInstrumentsVendor(uint16_t vendor);

// The vendor id of an arrival or removal of a National Instruments USB device, logged as
// "National Instruments device detected (Vendor ID 0x%04X)"; nothing (and no log) for other
// vendors, devices without a USB identity and other changes.
std::optional<uint16_t> NationalInstrumentsChange(const kordal::device::DeviceEvent& event);

// An arrival or a removal; other notices (bind, change, ...) say nothing of what is plugged in.
bool IsPlugChange(const kordal::device::DeviceEvent& event);

}  // namespace kordal::daq
