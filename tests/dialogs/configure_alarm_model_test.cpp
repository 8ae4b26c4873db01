// The Configure Alarms dialog without its window: the cells and icon of a trigger row, a new
// alarm's number, a new trigger, OK's questions, the rows' copy and the swap of the lists.
#include "dialogs/alarms/configure_alarm_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "daq/records.h"
#include "diagram/plot_list.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/source_fixture.h"

namespace {

using kordal::dialogs::TriggerRow;

// Gives the tests a live file with the single channel "Cyl3". A trigger naming that channel can
// have its result names resolved, while one naming any other channel exercises the fallback.
class ConfigureAlarmModel : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    source_ = sources_.Add("live", 0, {{"Cyl3", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 3}});
  }
  const FileData* file() const { return source_->file; }
  // The braces zero the whole record first, so absolute, use_reference, result_name and next are
  // off or empty unless a test sets them. snprintf cuts a long name at 63 characters and always
  // terminates it.
  static AlarmTrigger Trigger(const char* channel, uint32_t source, uint32_t test, float value, uint32_t alarm) {
    AlarmTrigger trigger{};
    std::snprintf(trigger.channel_name, 64, "%s", channel);
    trigger.source = source;
    trigger.test = test;
    trigger.value = value;
    trigger.alarm_number = alarm;
    return trigger;
  }

  select_channels_test::SourceList sources_;
  DataSource* source_ = nullptr;
};

TEST_F(ConfigureAlarmModel, ARowShowsTheFramedChannelTestValueAndAlarm) {
  struct Case {
    AlarmTrigger trigger;
    bool absolute;
    const char* channel;
    const char* test;
    const char* value;
    const char* alarm;
  };
  // An analysis trigger shows its result under the channel's own name for it: BURN_ANGLE_50 on
  // Cyl3 reads MFB50_3, and the channel name itself is not shown.
  AlarmTrigger result = Trigger("Cyl3", PLOT_ANALYSIS, ALARM_TEST_LESS, 0.5f, 1);
  std::snprintf(result.result_name, 64, "BURN_ANGLE_50");
  // "Gone" is not in the live file, so the result cannot be resolved and the row falls back to the
  // channel name. Test 7 is no known comparison and shows as "-".
  AlarmTrigger unnamed = Trigger("Gone", PLOT_ANALYSIS, 7, -2.25f, 0);
  std::snprintf(unnamed.result_name, 64, "BURN_ANGLE_50");
  // The bars around a name stand for the absolute flag. Values keep at least one decimal, so 120
  // reads "120.0" while -2.25 is shown in full.
  for (const Case& c : {Case{Trigger("CYLP1", PLOT_DATA, ALARM_TEST_GREATER, 120, 2), true, "| CYLP1 |", ">", "120.0", "2"},
                        Case{result, false, "MFB50_3", "<", "0.5", "1"},
                        Case{Trigger("Cyl3", PLOT_DATA, ALARM_TEST_EQUAL, 3, 12), false, "Cyl3", "!=", "3.0", "12"},
                        Case{Trigger("Cyl3", PLOT_DATA, ALARM_TEST_NOT_EQUAL, 0, 1), false, "Cyl3", "==", "0.0", "1"},
                        Case{unnamed, true, "| Gone |", "-", "-2.25", "0"}}) {
    AlarmTrigger trigger = c.trigger;
    trigger.absolute = c.absolute ? 1 : 0;
    const kordal::dialogs::TriggerRowCells cells = TriggerRow(file(), trigger);
    EXPECT_EQ(cells.channel, c.channel);
    EXPECT_EQ(cells.test, c.test) << c.channel;
    EXPECT_EQ(cells.value, c.value) << c.channel;
    EXPECT_EQ(cells.alarm, c.alarm) << c.channel;
  }
}

TEST_F(ConfigureAlarmModel, AReferencedValueNamesTheReferenceResultOfTheChannel) {
  AlarmTrigger trigger = Trigger("Cyl3", PLOT_DATA, ALARM_TEST_GREATER, 0.002f, 1);
  // With a reference the value is a factor, not a limit, and the cell spells out the product.
  trigger.use_reference = 1;
  std::snprintf(trigger.reference_name, 64, "BURN_ANGLE_50");
  EXPECT_EQ(TriggerRow(file(), trigger).value, "0.002 * MFB50_3");
  // Without a file, or without the channel in it, the raw reference name is shown, so the cell
  // still says what the factor applies to.
  EXPECT_EQ(TriggerRow(nullptr, trigger).value, "0.002 * BURN_ANGLE_50") << "no live file";
  std::snprintf(trigger.channel_name, 64, "Gone");
  EXPECT_EQ(TriggerRow(file(), trigger).value, "0.002 * BURN_ANGLE_50") << "no such channel";
}

TEST_F(ConfigureAlarmModel, OnlyALiveParameterShowsTheParametersIcon) {
  // The channel list icons: 1 is the parameters group's, 3 the cycle group's.
  for (uint32_t source : {0u, 1u, 2u, 3u, 4u, 5u}) {
    const AlarmTrigger trigger = Trigger("Speed", source, ALARM_TEST_GREATER, 0, 1);
    EXPECT_EQ(TriggerRow(file(), trigger).icon, source == PLOT_PARAMETER ? 1 : 3) << source;
  }
}

TEST(ConfigureAlarmNumbers, ANewAlarmTakesOneAboveTheHighest) {
  struct Case {
    std::vector<int32_t> numbers;
    int32_t next;
  };
  // The next number is the highest plus one, with no need for sorted input, and gaps stay open:
  // {1, 3} gives 4, not 2. An empty list counts as a highest of 0 and gives 1.
  for (const Case& c : {Case{{}, 1}, Case{{1}, 2}, Case{{1, 3}, 4}, Case{{5, 2}, 6}, Case{{0}, 1}})
    EXPECT_EQ(kordal::dialogs::NextAlarmNumber(c.numbers), c.next) << c.numbers.size();
}

TEST(ConfigureAlarmNewTrigger, IsEnabledGreaterThanForAlarmOneWithBandModeOne) {
  // Only enabled, test, alarm_number and band_mode are preset here; the other fields checked below
  // start out zero, empty or null.
  const AlarmTrigger trigger = kordal::dialogs::NewTrigger();
  EXPECT_EQ(trigger.enabled, 1);
  EXPECT_EQ(trigger.test, static_cast<uint32_t>(ALARM_TEST_GREATER));
  EXPECT_EQ(trigger.alarm_number, 1u);
  EXPECT_EQ(trigger.band_mode, 1u);
  EXPECT_EQ(trigger.source, 0u);
  EXPECT_EQ(trigger.value, 0.0f);
  EXPECT_EQ(trigger.use_reference, 0);
  EXPECT_EQ(trigger.absolute, 0);
  EXPECT_STREQ(trigger.channel_name, "");
  EXPECT_EQ(trigger.next, nullptr);
}

TEST(ConfigureAlarmQuestions, TheAlarmQuestionComesBeforeTheTriggerQuestion) {
  using kordal::dialogs::kAlarmWithoutTrigger;
  using kordal::dialogs::kTriggerWithoutAlarm;
  struct Case {
    int32_t validation;
    std::vector<const char*> questions;
  };
  // The validation result is a set of bits: 1 for an alarm without a trigger, 2 for a trigger
  // without an alarm. 3 holds both and yields two questions in that order.
  for (const Case& c : {Case{0, {}}, Case{1, {kAlarmWithoutTrigger}}, Case{2, {kTriggerWithoutAlarm}},
                        Case{3, {kAlarmWithoutTrigger, kTriggerWithoutAlarm}}}) {
    // The texts, not their addresses: a build need not merge equal literals.
    const std::vector<const char*> asked = kordal::dialogs::AcceptQuestions(c.validation);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.end()),
              std::vector<std::string>(c.questions.begin(), c.questions.end()))
        << c.validation;
  }
}

TEST_F(ConfigureAlarmModel, TheRowsAreCopiedInRowOrderIntoAListOfTheirOwn) {
  AlarmTrigger first = Trigger("A", PLOT_DATA, ALARM_TEST_LESS, 1, 1);
  AlarmTrigger second = Trigger("B", PLOT_DATA, ALARM_TEST_GREATER, 2, 2);
  first.next = &second;  // a link of the source list is not taken over
  // The rows are passed in the opposite order to the link set above, so a copy that followed next
  // would come out wrong. The order of the argument alone decides.
  AlarmTrigger* copies = kordal::dialogs::CopyTriggerRows({&second, &first});
  ASSERT_NE(copies, nullptr);
  EXPECT_STREQ(copies->channel_name, "B");
  ASSERT_NE(copies->next, nullptr);
  EXPECT_STREQ(copies->next->channel_name, "A");
  EXPECT_EQ(copies->next->next, nullptr);
  EXPECT_NE(copies, &second);
  // The copies form a list the caller has to free. The originals live on the stack and must never
  // end up in it.
  FreeTriggerList(&copies);
  EXPECT_EQ(kordal::dialogs::CopyTriggerRows({}), nullptr);
}

TEST_F(ConfigureAlarmModel, InstallingSwapsBothListsUnderTheConfigurationMutex) {
  // The old lists need contents of their own, so that number 7 can show below that the swap has
  // not happened yet.
  daq_test::Append(&daq().alarms)->number = 7;
  daq().triggers = kordal::daq::NewRecord<AlarmTrigger>();
  auto* alarm = kordal::daq::NewRecord<AlarmDefinition>();
  alarm->number = 1;
  auto* trigger = kordal::daq::NewRecord<AlarmTrigger>();
  trigger->alarm_number = 1;
  {
    // Another thread holding the mutex keeps the swap waiting.
    std::unique_lock<std::recursive_mutex> held(daq().config_mutex);
    std::thread installer([&] { kordal::dialogs::InstallAlarmLists(&daq(), alarm, trigger); });
    // Reading the list here is no race, as this thread holds the mutex the swap has to take.
    EXPECT_EQ(daq().alarms->number, 7);
    // The mutex must be released before the join; otherwise the installer would wait for it while
    // this thread waits for the installer.
    held.unlock();
    installer.join();
  }
  // The same pointers come back, so the records are taken over and not copied. The caller must not
  // free them afterwards.
  EXPECT_EQ(daq().alarms, alarm);
  EXPECT_EQ(daq().triggers, trigger);
  kordal::dialogs::InstallAlarmLists(nullptr, nullptr, nullptr);  // nothing, no crash
}

}  // namespace
