#include "daq/can_records.h"

#include "daq/records.h"

namespace {

template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

}  // namespace

namespace kordal::daq {

void FreeCANSignalList(CANSignal** head) { DeleteList(head); }

CANSignal* CopyCANSignalList(const CANSignal* from) {
  return CopyListWith(from, [](const CANSignal& source, CANSignal& made) { can_copy_signal(&source, &made); });
}

void FreeCANHardwareList(CANHardwareChannel** head) { DeleteList(head); }

}  // namespace kordal::daq

void can_free_message_list(CANOutputMessage** head) {
  kordal::daq::DeleteList(head, [](CANOutputMessage* message) { kordal::daq::FreeCANSignalList(&message->signals); });
}

void can_copy_signal(const CANSignal* from, CANSignal* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  *to = *from;
  // A source filled from outside may lack its terminator; the copy never does.
  Terminate(to->name);
  Terminate(to->unit);
  Terminate(to->comment);
  Terminate(to->source_channel_name);
  Terminate(to->type_name);
  to->next = nullptr;
}

void can_copy_message(const CANOutputMessage* from, CANOutputMessage* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  *to = *from;
  Terminate(to->name);
  can_copy_signal(&from->multiplexer, &to->multiplexer);
  to->signals = kordal::daq::CopyCANSignalList(from->signals);
  to->next = nullptr;
}

void can_copy_message_list(const CANOutputMessage* from, CANOutputMessage** to) {
  if (to == nullptr) return;
  *to = kordal::daq::CopyListWith(
      from, [](const CANOutputMessage& source, CANOutputMessage& made) { can_copy_message(&source, &made); });
}
