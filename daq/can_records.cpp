#include "daq/can_records.h"

#include "daq/records.h"

namespace kordal::daq {

void FreeCANSignalList(CANSignal** head) { DeleteList(head); }

CANSignal* CopyCANSignalList(const CANSignal* from) { return CopyList(from); }

void FreeCANHardwareList(CANHardwareChannel** head) { DeleteList(head); }

}  // namespace kordal::daq

void can_free_message_list(CANOutputMessage** head) {
  kordal::daq::DeleteList(head, [](CANOutputMessage* message) { kordal::daq::FreeCANSignalList(&message->signals); });
}

void can_copy_message(const CANOutputMessage* from, CANOutputMessage* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  *to = *from;
  to->signals = kordal::daq::CopyCANSignalList(from->signals);
}
