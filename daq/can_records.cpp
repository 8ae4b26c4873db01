#include "daq/can_records.h"

#include "daq/records.h"

namespace kordal::daq {

void FreeCANSignalList(CANSignal** head) { DeleteList(head); }

void FreeCANHardwareList(CANHardwareChannel** head) { DeleteList(head); }

}  // namespace kordal::daq

void can_free_message_list(CANOutputMessage** head) {
  kordal::daq::DeleteList(head, [](CANOutputMessage* message) { kordal::daq::FreeCANSignalList(&message->signals); });
}
