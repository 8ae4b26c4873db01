#include "dialogs/shared/ni_device_changes.h"

#include <atomic>

#include "daq/device_change.h"

namespace kordal::dialogs {

bool NoteDeviceChange(DAQStructure* daq, const kordal::device::DeviceEvent& event) {
  if (!kordal::daq::NationalInstrumentsChange(event)) return false;
  if (daq != nullptr) daq_rebuild_needed.store(1, std::memory_order_release);
  return true;
}

}  // namespace kordal::dialogs
