#pragma once
// What a device arrival or removal means for the set-up dialogs' NI device list: the Configure
// DAQ dialog and the channel editor both subscribe to the kernel's device events while open.
// GUI thread.
#include "daq/daq_structure.h"
#include "platform/devices/device_events.h"

namespace kordal::dialogs {

// A device arrival or removal of a National Instruments USB device is logged ("National
// Instruments device detected (Vendor ID 0x%04X)") and, with a DAQStructure, marks the NI
// device list out of date (`daq_rebuild_needed`), so the next use discovers the devices again.
// True when it was such a device; other devices and other changes do nothing.
bool NoteDeviceChange(DAQStructure* daq, const kordal::device::DeviceEvent& event);

}  // namespace kordal::dialogs
