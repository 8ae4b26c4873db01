// The alarms over a live ring of ten cycles: trigger tests, the resolution of the triggers,
// the look-back windows with latching and the reset, the effects of each change, and the DAQ
// monitoring.
#include "project/alarm_evaluation.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cmath>
#include <mutex>
#include <limits>
#include <string>
#include <vector>

#include "acquisition/hand_over.h"
#include "tests/project/alarm_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::project;
using alarm_test::kImep;
using alarm_test::LiveRing;
using alarm_test::RecordedMessages;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class AlarmEvaluationTest : public ::testing::Test {
 protected:
  // The alarm states after evaluating up to each display cycle in turn.
  std::vector<uint32_t> StatesUpTo(AlarmDefinition* alarm, std::initializer_list<uint32_t> display_cycles) {
    std::vector<uint32_t> states;
    for (uint32_t cycle : display_cycles) {
      evaluator_.Evaluate(&ring_.daq, cycle, messages_);
      states.push_back(alarm->state);
    }
    return states;
  }
  void Trip(std::initializer_list<uint32_t> slots) {
    for (uint32_t slot : slots) ring_.Imep()[slot] = 20.0f;
  }
  // From now on the log entries and the message calls go to `order_` as they come.
  void RecordOrder() {
    kordal::log::SetEntryHook([this](int, const std::string& text) {
      std::lock_guard<std::mutex> lock(order_mutex_);
      order_.push_back(text);
    });
    messages_.also = [this](const std::string& text) {
      std::lock_guard<std::mutex> lock(order_mutex_);
      order_.push_back(text);
    };
  }
  void TearDown() override { kordal::log::SetEntryHook(nullptr); }

  LogCapture log_{LOG_SILENT};
  LiveRing ring_;
  RecordedMessages messages_;
  AlarmEvaluator evaluator_;
  std::vector<std::string> order_;
  std::mutex order_mutex_;
};

constexpr uint32_t kOk = ALARM_OK, kFailed = ALARM_FAILED;

TEST_F(AlarmEvaluationTest, TestsBandsAndNotANumber) {
  struct Case {
    uint32_t test;
    uint32_t band_mode;
    float x;
    bool trips;
  };
  // Value 10, band 2.
  const Case cases[] = {
      {3, 1, 8.0f, true},    {3, 1, 12.0f, true},    {3, 1, 9.9f, false},  {3, 1, 10.0f, false}, {4, 1, 9.9f, true},
      {4, 1, 8.0f, false},   {4, 1, 12.0f, false},   {1, 2, 11.9f, true},  {1, 2, 12.0f, false}, {2, 2, 8.1f, true},
      {2, 2, 8.0f, false},   {1, 1, 9.9f, true},     {1, 1, 10.0f, false}, {2, 1, 10.1f, true},  {2, 1, 9.0f, false},
      {5, 1, 100.0f, false}, {0, 1, -100.0f, false}, {1, 1, kNaN, false},  {2, 1, kNaN, false},  {4, 1, kNaN, false},
      {3, 1, kNaN, true},
  };
  AlarmTrigger* trigger = ring_.Trigger(1, 1, 10.0f, 2.0f);
  for (const Case& c : cases) {
    trigger->test = c.test;
    trigger->band_mode = c.band_mode;
    ring_.Imep()[4] = c.x;
    EXPECT_EQ(EvaluateTrigger(&ring_.daq, trigger, 4), c.trips ? kTriggerTripped : kTriggerNotTripped)
        << "test " << c.test << " mode " << c.band_mode << " x " << c.x;
  }
  EXPECT_EQ(EvaluateTrigger(nullptr, trigger, 4), kTriggerMissing);
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, nullptr, 4), kTriggerMissing);
  EXPECT_EQ(IsAlarmTriggered(nullptr, 1, 4), kTriggerMissing);
}

TEST_F(AlarmEvaluationTest, SourcesAbsoluteValueAndReferenceMultiplier) {
  // The channel's own per-cycle value, made absolute.
  AlarmTrigger* speed = ring_.Trigger(1, ALARM_TEST_GREATER, 5.0f, 0.0f, 1, "SPEED");
  ring_.Speed()[3] = -6.0f;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, speed, 3), kTriggerNotTripped);
  speed->absolute = 1;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, speed, 3), kTriggerTripped);
  // The buffered cycles at the ring's end are read as well; beyond the ring a value is 0.
  ring_.Speed()[9] = -6.0f;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, speed, 9), kTriggerTripped);
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, speed, 10), kTriggerNotTripped);

  // 12 below 5 times the net IMEP of the same cycle (3): the threshold is 15.
  AlarmTrigger* imep = ring_.Trigger(2, ALARM_TEST_LESS, 5.0f);
  ring_.Imep()[2] = 12.0f;
  ring_.Result(0, alarm_test::kNetImep)[2] = 3.0f;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, imep, 2), kTriggerNotTripped);
  imep->use_reference = 1;
  imep->reference_index = alarm_test::kNetImep;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, imep, 2), kTriggerTripped);
}

// A ring index that an analysis thread is rewriting (a cycle a lap on) is not judged; a
// live parameter is no ring read and is judged all the same.
TEST_F(AlarmEvaluationTest, AnIndexBeingRewrittenIsMissing) {
  AlarmTrigger* speed = ring_.Trigger(1, ALARM_TEST_GREATER, 5.0f, 0.0f, 1, "SPEED");
  AlarmTrigger* imep = ring_.Trigger(2, ALARM_TEST_LESS, 5.0f);
  AlarmTrigger* parameter = ring_.Trigger(3, ALARM_TEST_LESS, 1e30f, 0.0f, 4);
  ring_.Speed()[3] = 6.0f;
  ring_.Imep()[3] = 1.0f;
  for (AlarmTrigger* trigger : {speed, imep}) {
    kordal::acquisition::ClaimWrite(ring_.daq, trigger->channel_index, 3);
    EXPECT_EQ(EvaluateTrigger(&ring_.daq, trigger, 3), kTriggerMissing);
    EXPECT_EQ(EvaluateTrigger(&ring_.daq, parameter, 3), kTriggerTripped);
    kordal::acquisition::EndWrite(ring_.daq, trigger->channel_index, 3);
    EXPECT_EQ(EvaluateTrigger(&ring_.daq, trigger, 3), kTriggerTripped) << "written";
  }
}

TEST_F(AlarmEvaluationTest, LiveParametersAreReadAsTheirOwnType) {
  ring_.daq.engine.bore = 86.0f;            // f32: below 86.5
  ring_.daq.recording_file_number = -3;     // i32: below -2
  ring_.daq.resync_count = 3'000'000'000u;  // u32: above 2.9e9
  AlarmTrigger* trigger = ring_.Trigger(1, ALARM_TEST_LESS, 0.0f, 0.0f, 4);
  const struct {
    uint32_t number;
    uint32_t test;
    float value;
  } cases[] = {{0, ALARM_TEST_LESS, 86.5f}, {13, ALARM_TEST_LESS, -2.0f}, {15, ALARM_TEST_GREATER, 2.9e9f}};
  for (const auto& c : cases) {
    trigger->result_index = c.number;
    trigger->test = c.test;
    trigger->value = c.value;
    EXPECT_EQ(EvaluateTrigger(&ring_.daq, trigger, 0), kTriggerTripped) << c.number;
  }
  trigger->result_index = 40;  // no such parameter: 0
  trigger->test = ALARM_TEST_EQUAL;
  trigger->value = 0.0f;
  trigger->band = 0.5f;
  EXPECT_EQ(EvaluateTrigger(&ring_.daq, trigger, 0), kTriggerNotTripped);
}

TEST_F(AlarmEvaluationTest, ResolutionDisablesWhatItCannotFindAndLogsWhy) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0);
  alarm->armed = 0;
  AlarmTrigger* good = ring_.Trigger(1, 1, 0.0f, 0.0f, 2, "cyl1", "NET_IMEP");
  good->channel_index = 7;
  AlarmTrigger* no_channel = ring_.Trigger(1, 1, 0.0f, 0.0f, 2, "NOPE");
  AlarmTrigger* no_type = ring_.Trigger(1, 1, 0.0f, 0.0f, 2, "CYL1", "NO_SUCH_TYPE");
  AlarmTrigger* not_kept = ring_.Trigger(1, 1, 0.0f, 0.0f, 2, "P2", "GROSS_IMEP");
  AlarmTrigger* bad_reference = ring_.Trigger(1, 1, 0.0f);
  bad_reference->use_reference = 1;
  std::snprintf(bad_reference->reference_name, 64, "%s", "NO_REFERENCE");
  AlarmTrigger* reference_not_kept = ring_.Trigger(1, 1, 0.0f);
  reference_not_kept->use_reference = 1;
  std::snprintf(reference_not_kept->reference_name, 64, "%s", "BURN_ANGLE_50");
  AlarmTrigger* disabled = ring_.Trigger(1, 1, 0.0f, 0.0f, 1, "GONE");
  disabled->enabled = 0;
  AlarmTrigger* parameter = ring_.Trigger(1, 1, 0.0f, 0.0f, 4, "", "");
  parameter->result_index = 12;

  ResolveAlarmTriggers(&ring_.daq);

  EXPECT_EQ(alarm->armed, 1);
  EXPECT_EQ(good->enabled, 1);
  EXPECT_EQ(good->channel_index, alarm_test::kCyl1);
  EXPECT_EQ(good->result_index, alarm_test::kNetImep);
  EXPECT_EQ(no_channel->enabled, 0);
  EXPECT_EQ(no_type->enabled, 0);
  EXPECT_EQ(not_kept->enabled, 0);
  EXPECT_EQ(bad_reference->enabled, 1);
  EXPECT_EQ(bad_reference->use_reference, 0);
  EXPECT_EQ(reference_not_kept->enabled, 1);
  EXPECT_EQ(reference_not_kept->use_reference, 0);
  EXPECT_EQ(disabled->enabled, 0);
  EXPECT_EQ(parameter->enabled, 1);
  EXPECT_EQ(parameter->result_index, 12u);
  for (const char* text :
       {"Trigger config channel NOPE not found", "Trigger config analysis type NO_SUCH_TYPE not found",
        "Trigger config channel P2 not set for analysis of type GROSS_IMEP",
        "Trigger config analysis type NO_REFERENCE not found for warning multiplier",
        "Trigger config channel CYL1 not set for analysis of type BURN_ANGLE_50 for warning multiplier",
        "Trigger config channel GONE not found"})
    EXPECT_TRUE(log_.Contains(text)) << text;
}

TEST_F(AlarmEvaluationTest, ThreeOfFiveFailsOnTheThirdAndClearsWithTwo) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0, 3, 5);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0, 2, 4, 6});
  // Slot 4 holds the third of 0..4; slot 5's window 1..5 holds two; slot 6's 2..6 three;
  // slot 7's 3..7 two.
  EXPECT_EQ(StatesUpTo(alarm, {1, 2, 3, 4, 5, 6, 7, 8}),
            (std::vector<uint32_t>{kOk, kOk, kOk, kOk, kFailed, kOk, kFailed, kOk}));
  EXPECT_EQ(evaluator_.Position(), 8u);
}

// A cycle that cannot be read (its index rewritten a lap on) decides nothing: a failed alarm
// stays failed through it.
TEST_F(AlarmEvaluationTest, ACycleBeingRewrittenLeavesTheAlarmAsItWas) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0, 1, 1);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0});
  EXPECT_EQ(StatesUpTo(alarm, {1}), (std::vector<uint32_t>{kFailed}));
  kordal::acquisition::ClaimWrite(ring_.daq, alarm_test::kCyl1, 1);
  EXPECT_EQ(IsAlarmTriggered(&ring_.daq, 1, 1), kTriggerMissing);
  EXPECT_EQ(StatesUpTo(alarm, {2}), (std::vector<uint32_t>{kFailed})) << "slot 1 unread";
  kordal::acquisition::EndWrite(ring_.daq, alarm_test::kCyl1, 1);
  EXPECT_EQ(StatesUpTo(alarm, {3}), (std::vector<uint32_t>{kOk})) << "slot 2 read, not tripped";
}

TEST_F(AlarmEvaluationTest, AfterAStartTheWindowBeginsAtSlotZeroAfterAWrapItReachesAcross) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0, 3, 3);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0, 8, 9});
  EXPECT_EQ(StatesUpTo(alarm, {1, 10}), (std::vector<uint32_t>{kOk, kOk})) << "slots 8 and 9 not counted at slot 0";
  EXPECT_FALSE(evaluator_.Wrapped());
  EXPECT_EQ(StatesUpTo(alarm, {1}), (std::vector<uint32_t>{kFailed})) << "slots 8, 9 and 0";
  EXPECT_TRUE(evaluator_.Wrapped());
  // A restart (a resolution) begins at slot 0 again.
  alarm->state = kOk;
  evaluator_.Restart();
  EXPECT_EQ(StatesUpTo(alarm, {1}), (std::vector<uint32_t>{kOk}));
}

TEST_F(AlarmEvaluationTest, AWindowLongerThanTheRingCountsEachSlotOnce) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0, 11, 25);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(StatesUpTo(alarm, {10, 5, 10, 5}), (std::vector<uint32_t>{kOk, kOk, kOk, kOk}));
  alarm->required_cycles = 10;
  EXPECT_EQ(StatesUpTo(alarm, {6}), (std::vector<uint32_t>{kFailed}));
}

TEST_F(AlarmEvaluationTest, ALatchedAlarmStaysFailedUntilTheResetWhichLeavesNoEvent) {
  AlarmDefinition* alarm = ring_.Alarm(4, ALARM_LATCH | ALARM_SHOW_MESSAGE | ALARM_CAN_SIGNAL, 1, 1, "Knock");
  alarm->can_alarm_value = 7.0f;
  ring_.Trigger(4, ALARM_TEST_GREATER, 10.0f);
  Trip({1});
  EXPECT_EQ(StatesUpTo(alarm, {2, 9}), (std::vector<uint32_t>{kFailed, kFailed}));
  EXPECT_EQ(alarm->log_event, kFailed) << "no CLEAR event";
  EXPECT_TRUE(log_.Contains("Alarm 4 latched to failed state"));
  EXPECT_FALSE(log_.Contains("Alarm 4 cleared"));
  ring_.daq.monitor_flags = MONITOR_ANALYSIS_SLOW | MONITOR_POLYTROPIC_ERROR;
  AlarmDefinition* other = ring_.Alarm(5, 0);
  other->state = kFailed;

  messages_.Clear();
  ResetAlarms(&ring_.daq, messages_);
  EXPECT_EQ(alarm->state, kOk);
  EXPECT_EQ(other->state, kOk);
  EXPECT_EQ(alarm->log_event, kFailed) << "the reset leaves no event";
  EXPECT_EQ(alarm->can_message.signals->last_value, 7.0) << "the CAN value is kept";
  EXPECT_EQ(ring_.daq.monitor_flags.load(), 0u);
  EXPECT_EQ(messages_.Said(), (std::vector<std::string>{"remove -1 Knock"}));
  EXPECT_TRUE(log_.Contains("Alarms reset"));
}

TEST_F(AlarmEvaluationTest, WithoutEnabledTriggersRequiredOneStaysNormalAndZeroFailsAtOnce) {
  AlarmDefinition* one = ring_.Alarm(1, 0, 1, 1);
  AlarmDefinition* none = ring_.Alarm(2, 0, 0, 1);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f)->enabled = 0;
  Trip({0});
  evaluator_.Evaluate(&ring_.daq, 1, messages_);
  EXPECT_EQ(one->state, kOk);
  EXPECT_EQ(none->state, kFailed);
}

TEST_F(AlarmEvaluationTest, TwoTrippingTriggersCountACycleOnce) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0, 2, 2);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  ring_.Trigger(1, ALARM_TEST_GREATER, 5.0f);
  Trip({0});
  EXPECT_EQ(StatesUpTo(alarm, {1, 2}), (std::vector<uint32_t>{kOk, kOk}));
  EXPECT_EQ(IsAlarmTriggered(&ring_.daq, 1, 0), kTriggerTripped);
  EXPECT_EQ(IsAlarmTriggered(&ring_.daq, 1, 1), kTriggerNotTripped);
}

TEST_F(AlarmEvaluationTest, UnarmedAlarmsAreNotEvaluated) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0);
  alarm->armed = 0;
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0});
  EXPECT_EQ(StatesUpTo(alarm, {1}), (std::vector<uint32_t>{kOk}));
}

TEST_F(AlarmEvaluationTest, EffectsComeInTheirOrder) {
  RecordOrder();
  ring_.Alarm(2, ALARM_SHOW_MESSAGE, 1, 1, "Misfire");
  ring_.Alarm(2, ALARM_SHOW_MESSAGE, 1, 1, "Misfire, second");  // the last of that number is removed
  AlarmDefinition* alarm = ring_.Alarm(
      1, ALARM_SHOW_MESSAGE | ALARM_CLEAR_OTHER | ALARM_CAN_SIGNAL | ALARM_REMOVE_MESSAGE, 1, 1, "IMEP high");
  alarm->clear_alarm = 2;
  alarm->can_alarm_value = 3.5f;
  alarm->can_normal_value = -1.0f;
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0});
  // The other two alarms (without triggers) keep quiet.
  ring_.daq.alarms->armed = ring_.daq.alarms->next->armed = 0;

  evaluator_.Evaluate(&ring_.daq, 1, messages_);
  EXPECT_EQ(alarm->can_message.signals->last_value, 3.5);
  EXPECT_EQ(alarm->log_event, kFailed);
  evaluator_.Evaluate(&ring_.daq, 2, messages_);
  kordal::log::SetEntryHook(nullptr);
  EXPECT_EQ(alarm->can_message.signals->last_value, -1.0);
  EXPECT_EQ(alarm->log_event, kOk);
  ASSERT_EQ(order_.size(), 9u);
  EXPECT_EQ(order_[0].rfind("Setting LS output failure flag (Timestamp ", 0), 0u) << order_[0];
  const std::vector<std::string> rest(order_.begin() + 1, order_.end());
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "show " + std::to_string(wxICON_ERROR) + " IMEP high",
                      "Alarm send wxUserMessageBox",
                      "remove -1 Misfire, second",
                      "Alarm send wxUserClearMessageBox",
                      "Alarm 1 set to failed state",
                      "remove -1 IMEP high",
                      "Alarm send wxUserClearMessageBox",
                      "Alarm 1 cleared",
                  }))
      << order_.size();
}

// An alarm told to clear another that no alarm bears removes nothing, yet logs the call.
TEST_F(AlarmEvaluationTest, ClearingAnAlarmNumberThatNoAlarmBearsRemovesNothingAndLogsTheCall) {
  RecordOrder();
  AlarmDefinition* alarm = ring_.Alarm(1, ALARM_CLEAR_OTHER, 1, 1, "IMEP high");
  alarm->clear_alarm = 7;
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({0});
  evaluator_.Evaluate(&ring_.daq, 1, messages_);
  kordal::log::SetEntryHook(nullptr);
  ASSERT_EQ(order_.size(), 3u);
  EXPECT_EQ(order_[1], "Alarm send wxUserClearMessageBox");
  EXPECT_EQ(order_[2], "Alarm 1 set to failed state");
}

TEST_F(AlarmEvaluationTest, AFailAndAClearInOnePassLeaveTheClearEvent) {
  AlarmDefinition* alarm = ring_.Alarm(1, 0);
  ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
  Trip({3});
  evaluator_.Evaluate(&ring_.daq, 6, messages_);
  EXPECT_EQ(alarm->state, kOk);
  EXPECT_EQ(alarm->log_event, kOk);
  EXPECT_TRUE(log_.Contains("Alarm 1 set to failed state"));
  EXPECT_TRUE(log_.Contains("Alarm 1 cleared"));
}

TEST_F(AlarmEvaluationTest, MonitoringWordFromTheLagOfEachSlot) {
  constexpr uint32_t kBase = MONITOR_POLYTROPIC_UNSEEN | MONITOR_POLYTROPIC_UNREAD;
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> counts;  // acquired, analysed per slot
    uint32_t word;
  };
  // Ring 10: a lag above 1 fails, a lag of 1 is slow. The polytropic index is not kept.
  ring_.Keep(0, alarm_test::kPoly, ANALYSIS_DEFAULT);
  const Case cases[] = {
      {{}, kBase | MONITOR_KEEPING_UP | MONITOR_NO_CHANNELS},
      {{{4, 4}}, kBase | MONITOR_KEEPING_UP},
      {{{5, 4}}, kBase | MONITOR_ANALYSIS_SLOW},
      {{{0, 9}}, kBase | MONITOR_ANALYSIS_SLOW},
      {{{6, 4}, {5, 4}}, kBase | MONITOR_ANALYSIS_FAILING},
      {{{5, 4}, {6, 4}, {4, 4}}, kBase | MONITOR_ANALYSIS_FAILING},  // failing clears slow
  };
  for (const Case& c : cases) {
    ring_.daq.slot_count = static_cast<uint32_t>(c.counts.size());
    for (size_t s = 0; s < c.counts.size(); ++s) {
      ring_.daq.acquired_counts[s] = c.counts[s].first;
      ring_.daq.analysed_counts[s] = c.counts[s].second;
    }
    ring_.daq.monitor_flags = 0x100;  // bits above the pass's stay
    MonitorDAQ(&ring_.daq, 0, messages_);
    EXPECT_EQ(ring_.daq.monitor_flags.load(), c.word | 0x100) << c.counts.size();
  }
  ring_.daq.slot_count = 3;
  EXPECT_TRUE(messages_.Said().empty());
}

TEST_F(AlarmEvaluationTest, APolytropicIndexOutOfRangeIsKeptUntilTheReset) {
  float* poly = ring_.Result(0, alarm_test::kPoly);
  const uint32_t slots = ring_.daq.slot_count;  // the ring's arrays are freed by their count
  ring_.daq.slot_count = 1;
  ring_.daq.acquired_counts[0] = 5;
  ring_.daq.analysed_counts[0] = 5;
  poly[4] = 1.3f;
  uint32_t word = MonitorDAQ(&ring_.daq, 0, messages_);
  EXPECT_EQ(word, MONITOR_KEEPING_UP | MONITOR_POLYTROPIC_OK);
  poly[4] = 1.6f;
  word = MonitorDAQ(&ring_.daq, word, messages_);
  EXPECT_EQ(word, MONITOR_KEEPING_UP | MONITOR_POLYTROPIC_ERROR);
  poly[4] = 1.3f;
  word = MonitorDAQ(&ring_.daq, word, messages_);
  EXPECT_EQ(word, MONITOR_KEEPING_UP | MONITOR_POLYTROPIC_ERROR | MONITOR_POLYTROPIC_OK) << "kept while back in range";
  poly[4] = 0.9f;
  word = MonitorDAQ(&ring_.daq, word, messages_);
  EXPECT_EQ(messages_.Said(), (std::vector<std::string>{"show " + std::to_string(wxICON_WARNING) +
                                                        " Combustion Monitor Failure: Polytropic index out of range"}))
      << "once";
  ResetAlarms(&ring_.daq, messages_);
  EXPECT_EQ(ring_.daq.monitor_flags.load(), 0u);

  // A polytropic index not kept per cycle is not read.
  ring_.Keep(0, alarm_test::kPoly, ANALYSIS_DEFAULT);
  ring_.Result(0, alarm_test::kPoly)[4] = 1.6f;
  EXPECT_EQ(MonitorDAQ(&ring_.daq, 0, messages_),
            MONITOR_KEEPING_UP | MONITOR_POLYTROPIC_UNSEEN | MONITOR_POLYTROPIC_UNREAD);
  ring_.daq.slot_count = slots;
}

}  // namespace
