#pragma once
// The CAN vendor drivers (Kvaser, Vector, PEAK, ETAS) and the CAN hardware list built from
// them.
//
// None of the vendors' libraries exists for this system yet, so each binder answers false
// (the acquisition initialisation logs "... DLL initialisation failed" and goes on) and the
// hardware list holds the simulated channel alone. GUI thread, during start-up or while
// acquisition is offline.
struct DAQStructure;

bool initialise_canlib32_DLL();
bool initialise_vxlapi_DLL();
bool initialise_PCANBasic_DLL();
bool initialise_ETAS_DLL();

// The simulated channel's name in the hardware list.
inline constexpr const char* kSimulatedCANChannel = "Simulated CAN";

// Rebuilds `can_hardware` under `device_mutex`: the channels of the bound vendors, then the
// simulated channel. Nothing for a null record.
void BuildCANHardware(DAQStructure* daq);
