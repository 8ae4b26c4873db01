#include "can/can_drivers.h"

#include <mutex>

#include "daq/daq_structure.h"

bool initialise_canlib32_DLL() { return false; }
bool initialise_vxlapi_DLL() { return false; }
bool initialise_PCANBasic_DLL() { return false; }
bool initialise_ETAS_DLL() { return false; }

void BuildCANHardware(DAQStructure* daq) {
  if (!daq) return;
  std::lock_guard<std::recursive_mutex> lock(daq->device_mutex);
  kordal::daq::FreeCANHardwareList(&daq->can_hardware);
  daq->can_hardware = new CANHardwareChannel{kSimulatedCANChannel, nullptr};
}
