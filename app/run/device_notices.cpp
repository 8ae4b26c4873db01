#include "app/run/device_notices.h"

#include "can/can_drivers.h"
#include "daq/device_change.h"

namespace kordal::app {

void NoteDeviceNotice(const kordal::device::DeviceEvent& event, const DAQStructure* daq) {
  if (!kordal::daq::IsPlugChange(event)) return;
  kordal::daq::NationalInstrumentsChange(event);
  CANHardwareChange(event);
  if (daq == nullptr) return;
  NIDeviceRescanNeeded.exchange(1);
  CANDeviceRescanNeeded.exchange(1);
}

}  // namespace kordal::app
