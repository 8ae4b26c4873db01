#include "can/can_drivers.h"

#include <mutex>

#include "daq/daq_structure.h"

void BuildCANHardware(DAQStructure* daq) {
  if (!daq) return;
  std::lock_guard<std::recursive_mutex> lock(daq->device_mutex);
  kordal::daq::FreeCANHardwareList(&daq->can_hardware);
  daq->can_hardware = new CANHardwareChannel{kSimulatedCANChannel, nullptr};
}
