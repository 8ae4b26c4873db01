// Copies and release of the CAN output messages and their signals.
#include "daq/can_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "daq/records.h"

namespace {

CANSignal* NewSignal(const char* name, uint32_t start_bit) {
  auto* signal = kordal::daq::NewRecord<CANSignal>();
  std::snprintf(signal->name, sizeof signal->name, "%s", name);
  std::snprintf(signal->unit, sizeof signal->unit, "bar");
  signal->start_bit = start_bit;
  signal->length = 16;
  signal->factor = 0.5f;
  signal->multiplex_value = -1;
  signal->selected = 1;
  return signal;
}

CANOutputMessage* NewMessage(int32_t identifier, std::vector<const char*> signal_names) {
  auto* message = kordal::daq::NewRecord<CANOutputMessage>();
  message->identifier = static_cast<uint32_t>(identifier);
  std::snprintf(message->name, sizeof message->name, "Msg%03X", identifier);
  message->max_interval = 100.0;
  message->last_send = 1234;
  std::snprintf(message->multiplexer.name, sizeof message->multiplexer.name, "MUX");
  message->multiplexer.length = 4;
  CANSignal** tail = &message->signals;
  uint32_t bit = 0;
  for (const char* name : signal_names) {
    *tail = NewSignal(name, bit);
    bit += 16;
    tail = &(*tail)->next;
  }
  return message;
}

std::vector<std::string> SignalNames(const CANOutputMessage* message) {
  std::vector<std::string> names;
  for (const CANSignal* s = message->signals; s != nullptr; s = s->next) names.push_back(s->name);
  return names;
}

TEST(CANMessageCopy, AListCopyIsDeepAndIndependent) {
  CANOutputMessage* source = NewMessage(0x100, {"P1", "P2"});
  source->next = NewMessage(0x200, {});
  CANOutputMessage unrelated{};
  CANOutputMessage* copy = &unrelated;  // replaced, not freed
  can_copy_message_list(source, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_EQ(copy->identifier, 0x100u);
  EXPECT_STREQ(copy->name, "Msg100");
  EXPECT_EQ(copy->max_interval, 100.0);
  EXPECT_EQ(copy->last_send, 1234u);
  EXPECT_STREQ(copy->multiplexer.name, "MUX");
  EXPECT_EQ(copy->multiplexer.length, 4u);
  EXPECT_EQ(SignalNames(copy), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(copy->signals->next->start_bit, 16u);
  EXPECT_EQ(copy->signals->selected, 1);
  EXPECT_NE(copy->signals, source->signals);
  EXPECT_EQ(copy->next->signals, nullptr) << "a message without signals";

  // Changing and freeing the copy leaves the source whole (AddressSanitizer reads it after).
  std::snprintf(copy->signals->name, sizeof copy->signals->name, "changed");
  kordal::daq::FreeCANSignalList(&copy->signals->next);
  can_free_message_list(&copy);
  EXPECT_EQ(copy, nullptr);
  can_free_message_list(&copy);  // a second free does nothing
  EXPECT_EQ(SignalNames(source), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(source->next->identifier, 0x200u);

  CANOutputMessage* empty = source;
  can_copy_message_list(nullptr, &empty);
  EXPECT_EQ(empty, nullptr);
  can_copy_message_list(source, nullptr);
  can_free_message_list(&source);
  can_free_message_list(nullptr);
}

TEST(CANMessageCopy, OneMessageCopiesIntoAFreshRecordUnlinked) {
  CANOutputMessage* source = NewMessage(0x300, {"T"});
  source->next = NewMessage(0x301, {});
  CANOutputMessage copy{};
  can_copy_message(source, &copy);
  EXPECT_EQ(copy.next, nullptr) << "the copy is not linked into the source's list";
  EXPECT_EQ(SignalNames(&copy), std::vector<std::string>{"T"});
  EXPECT_NE(copy.signals, source->signals);
  kordal::daq::FreeCANSignalList(&copy.signals);
  can_copy_message(nullptr, &copy);
  can_copy_message(source, nullptr);
  EXPECT_EQ(copy.signals, nullptr);
  can_free_message_list(&source);
}

TEST(CANSignalCopy, CopiesEveryFieldUnlinkedAndTerminated) {
  CANSignal* source = NewSignal("S", 8);
  source->next = NewSignal("next", 0);
  std::memset(source->comment, 'c', sizeof source->comment);  // no terminator
  source->byte_order = 1;
  source->offset = -40.0f;
  source->statistic = 22;
  CANSignal copy{};
  can_copy_signal(source, &copy);
  EXPECT_STREQ(copy.name, "S");
  EXPECT_STREQ(copy.unit, "bar");
  EXPECT_EQ(copy.start_bit, 8u);
  EXPECT_EQ(copy.byte_order, 1);
  EXPECT_EQ(copy.offset, -40.0f);
  EXPECT_EQ(copy.statistic, 22);
  EXPECT_EQ(copy.selected, 1);
  EXPECT_EQ(copy.next, nullptr);
  EXPECT_EQ(std::strlen(copy.comment), sizeof copy.comment - 1);
  can_copy_signal(nullptr, &copy);
  can_copy_signal(source, nullptr);
  kordal::daq::FreeCANSignalList(&source);
}

}  // namespace
