#pragma once
// The main window's device notices: the kernel's arrival and removal notifications of
// devices (platform/devices, delivered on the GUI thread by util/gui/device_watch.h) tell the
// program to look for its acquisition and CAN hardware again before the next run.
//
// A USB arrival or removal of a National Instruments device or of a CAN adapter maker's is
// logged with its vendor id; with a DAQStructure every arrival or removal marks both device
// lists out of date (the NI word of daq/device_change.h, which the run start reads, and
// CANDeviceRescanNeeded of can/can_drivers.h), as a plug changes the device tree whatever its
// vendor. Without a DAQStructure nothing is marked. Other notices (bind, change, ...) do
// nothing. GUI thread; the words are atomic.
#include "platform/devices/device_events.h"

struct DAQStructure;

namespace kordal::app {

void NoteDeviceNotice(const kordal::device::DeviceEvent& event, const DAQStructure* daq);

}  // namespace kordal::app
