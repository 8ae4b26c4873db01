#include "daq/hardware_templates.h"

#include "daq/daq_structure.h"

void ApplyHardwareTemplate(DAQStructure* daq, [[maybe_unused]] int32_t number, [[maybe_unused]] std::string path) {
  if (daq == nullptr) return;
  ClearDAQLists(daq);
  ResetChannelSetup(daq);
}
