#pragma once
// The CAN hardware list built from the bound vendor drivers (daq/can_binding.h binds them).
//
// Until the CAN layer enumerates the vendors' channels the list holds the simulated channel
// alone. GUI thread, during start-up or while acquisition is offline.
#include "daq/can_binding.h"

struct DAQStructure;

// The simulated channel's name in the hardware list.
inline constexpr const char* kSimulatedCANChannel = "Simulated CAN";

// Rebuilds `can_hardware` under `device_mutex`: the channels of the bound vendors, then the
// simulated channel. Nothing for a null record.
void BuildCANHardware(DAQStructure* daq);
