/*
 * Exercises the alarm and trigger lists of a DAQ configuration: appending with defaults,
 * resetting, matching triggers to alarms, copying and freeing. An alarm is a list node that owns a
 * second list, its CAN signals, so several tests check that this inner list is rebuilt or
 * duplicated and not shared. Adding an alarm also has to get along with config_mutex, whether or
 * not the caller already holds it.
 */
#include "daq/alarm_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;

TEST_F(DaqTest, ANewAlarmGoesLastWithItsDefaults) {
  AlarmDefinition* first = AddAlarm(&daq(), 3, ALARM_SHOW_MESSAGE | ALARM_LATCH);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(daq().alarms, first);
  AddAlarm(&daq(), 4, 0);
  AddAlarm(&daq(), 5, 0);
  // The fourth alarm makes the append pass several nodes, so linking it behind the head alone
  // would not satisfy the next check.
  AlarmDefinition* fourth = AddAlarm(&daq(), 6, ALARM_CAN_SIGNAL);
  EXPECT_EQ(daq().alarms->next->next->next, fourth);
  EXPECT_EQ(fourth->next, nullptr);

  const AlarmDefinition& a = *first;
  EXPECT_EQ(a.number, 3);
  EXPECT_EQ(a.flags, ALARM_SHOW_MESSAGE | ALARM_LATCH);
  EXPECT_EQ(a.required_cycles, 1u);
  EXPECT_EQ(a.window_cycles, 1u);
  EXPECT_EQ(a.state, ALARM_OK);
  EXPECT_EQ(a.digital_state, 1u);
  EXPECT_EQ(a.log_event, 0u);
  EXPECT_EQ(a.armed, 0);
  EXPECT_EQ(a.can_hold_time, 100.0f);
  EXPECT_EQ(a.digital_hold_time, 100.0f);
  EXPECT_EQ(a.can_alarm_value, 1.0f);
  EXPECT_EQ(a.digital_normal_value, 0.0f);
  EXPECT_TRUE(a.message.empty());
  EXPECT_EQ(a.can_message.identifier, 0u);
  EXPECT_EQ(a.can_message.max_interval, 10.0);
  // A new alarm already has exactly one signal, so callers may fill in signals without allocating
  // the first.
  ASSERT_NE(a.can_message.signals, nullptr);
  const CANSignal& signal = *a.can_message.signals;
  EXPECT_EQ(signal.next, nullptr);
  EXPECT_EQ(signal.multiplex_value, -1);
  EXPECT_EQ(signal.value_form, 1u);
  EXPECT_EQ(signal.data_type, CAN_DATA_UINT32);
  EXPECT_EQ(signal.source_data_type, CAN_DATA_UINT32);
  EXPECT_EQ(signal.byte_order, 1);
  EXPECT_EQ(signal.factor, 1.0f);
  EXPECT_EQ(signal.statistic, -1);
  const LSChannel& line = a.digital_output;
  EXPECT_EQ(line.coefficient_count, 2u);
  EXPECT_EQ(line.coefficients[0], 0.0f);
  EXPECT_EQ(line.coefficients[1], 1.0f);
  EXPECT_EQ(line.input_kind, LS_DIGITAL);
  EXPECT_EQ(line.filter.lower_frequency, 500.0f);
  EXPECT_EQ(line.digital.set_high, 1.0f);
  EXPECT_EQ(line.digital.clear_low, 0.0f);
  EXPECT_EQ(line.digital.filter, 0.0f);
  EXPECT_EQ(AddAlarm(nullptr, 1, 0), nullptr);
}

TEST_F(DaqTest, AnAlarmIsAddedWhileTheResetHoldsTheLock) {
  // The calling thread already owns config_mutex here, so AddAlarm must not block on it. The check
  // from another thread then shows that the outer hold survived the call.
  std::lock_guard outer(daq().config_mutex);
  ASSERT_NE(AddAlarm(&daq(), 1, 0), nullptr);
  EXPECT_FALSE(daq_test::OtherThreadGets(daq().config_mutex));
}

TEST_F(DaqTest, AddedAlarmsAreLetGoOfByTheLock) {
  AddAlarm(&daq(), 1, 0);
  // Asked from another thread because a mutex that its owner may lock again would hide a lock left
  // behind.
  EXPECT_TRUE(daq_test::OtherThreadGets(daq().config_mutex));
}

TEST_F(DaqTest, InitialisingAnAlarmReplacesItsSignals) {
  AlarmDefinition* alarm = AddAlarm(&daq(), 1, 0);
  // Appends a second signal, so that finding a single one afterwards proves the list was rebuilt
  // and not merely kept.
  daq_test::Append(&alarm->can_message.signals);
  alarm->state = ALARM_FAILED;
  alarm->message = "Pressure too high";
  InitialiseAlarm(alarm);
  EXPECT_EQ(alarm->state, ALARM_OK);
  EXPECT_TRUE(alarm->message.empty());
  ASSERT_NE(alarm->can_message.signals, nullptr);
  EXPECT_EQ(alarm->can_message.signals->next, nullptr);
  InitialiseAlarm(nullptr);
}

TEST_F(DaqTest, TriggersWithoutAlarmsAndAlarmsWithoutTriggersAreFound) {
  AddAlarm(&daq(), 1, 0);
  AlarmTrigger* trigger = daq_test::Append(&daq().triggers);
  trigger->alarm_number = 7;
  // The result adds up two findings: 1 for an alarm without a trigger, seen alone further down,
  // and 2 for a trigger without an alarm. Here trigger 7 has no alarm and alarm 1 has no trigger,
  // giving 3. The check also changes its input: the unmatched trigger's number becomes 0.
  EXPECT_EQ(ValidateAlarmTriggers(daq().triggers, daq().alarms), 3);
  EXPECT_EQ(trigger->alarm_number, 0u);

  trigger->alarm_number = 1;
  EXPECT_EQ(ValidateAlarmTriggers(daq().triggers, daq().alarms), 0);
  AddAlarm(&daq(), 2, 0);
  EXPECT_EQ(ValidateAlarmTriggers(daq().triggers, daq().alarms), 1);
  EXPECT_EQ(trigger->alarm_number, 1u);
  EXPECT_EQ(ValidateAlarmTriggers(nullptr, nullptr), 0);
}

TEST_F(DaqTest, CopiedTriggersKeepTheirOrderButNotTheirSelection) {
  AlarmTrigger* first = daq_test::Append(&daq().triggers);
  AlarmTrigger* second = daq_test::Append(&daq().triggers);
  std::strcpy(first->channel_name, "CYLPR1");
  first->value = 80.0f;
  first->selected = 1;
  first->result_index = 103;
  std::strcpy(second->channel_name, "CYLPR2");
  AlarmTrigger* copy = nullptr;
  CopyTriggerList(daq().triggers, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_STREQ(copy->channel_name, "CYLPR1");
  EXPECT_EQ(copy->value, 80.0f);
  EXPECT_EQ(copy->result_index, 103u);
  EXPECT_EQ(copy->selected, 0);
  EXPECT_STREQ(copy->next->channel_name, "CYLPR2");
  FreeTriggerList(&copy);
  EXPECT_EQ(copy, nullptr);
  // Starts out pointing at a live node, so the null seen afterwards must have been stored by the
  // copy of an empty list.
  AlarmTrigger* none = first;
  CopyTriggerList(nullptr, &none);
  EXPECT_EQ(none, nullptr);
  FreeTriggerList(nullptr);
}

TEST_F(DaqTest, CopiedAlarmsOwnTheirSignals) {
  AlarmDefinition* alarm = AddAlarm(&daq(), 2, ALARM_DIGITAL_OUTPUT);
  // The length forces the text onto the heap, where a bytewise copy of the record would leave two
  // alarms owning one buffer.
  alarm->message = "a message longer than the small-string buffer of std::string";
  alarm->can_message.signals->start_bit = 24;
  std::strcpy(alarm->digital_output.physical_channel, "Dev1/port0/line1");
  alarm->digital_output.source_kind = 2;
  AddAlarm(&daq(), 3, 0);

  AlarmDefinition* copy = nullptr;
  CopyAlarmList(daq().alarms, &copy);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_EQ(copy->number, 2);
  EXPECT_EQ(copy->message, alarm->message);
  ASSERT_NE(copy->can_message.signals, nullptr);
  EXPECT_NE(copy->can_message.signals, alarm->can_message.signals);
  EXPECT_EQ(copy->can_message.signals->start_bit, 24u);
  EXPECT_STREQ(copy->digital_output.physical_channel, "Dev1/port0/line1");
  EXPECT_EQ(copy->digital_output.source_kind, 0u);  // the output source is not copied
  EXPECT_EQ(copy->next->number, 3);

  // Copying onto an alarm replaces the signals it held.
  CopyAlarm(alarm, copy->next);
  EXPECT_EQ(copy->next->number, 2);
  EXPECT_EQ(copy->next->next, alarm->next);
  // CopyAlarm copied the link as well, so the copy's second node now leads to alarm 3 of the
  // original list. Without this cut, FreeAlarmList would free that node through the copy, and the
  // second call below would free it again.
  copy->next->next = nullptr;

  FreeAlarmList(&copy);
  EXPECT_EQ(copy, nullptr);
  std::lock_guard lock(daq().config_mutex);
  FreeAlarmList(&daq().alarms);
  EXPECT_EQ(daq().alarms, nullptr);
}

}  // namespace
