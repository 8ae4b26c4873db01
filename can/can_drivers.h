#pragma once
// The CAN vendor drivers (Kvaser, Vector, PEAK, ETAS) and the CAN hardware list built from
// them.
//
// The binders are the CAN driver binding's (daq/can_binding.h): each answers false while its
// vendor library is not installed (the acquisition initialisation logs "... DLL
// initialisation failed" and goes on), and the hardware list then holds the simulated channel
// alone. GUI thread, during start-up or while acquisition is offline.
#include "daq/can_binding.h"

struct DAQStructure;

// The simulated channel's name in the hardware list.
inline constexpr const char* kSimulatedCANChannel = "Simulated CAN";

// Rebuilds `can_hardware` under `device_mutex`: the channels of the bound vendors, then the
// simulated channel. Nothing for a null record.
void BuildCANHardware(DAQStructure* daq);
