// The rules the worker-thread event handlers follow: what a recording-progress value does,
// which run state a remote unit's state stands for and what an accepted alarm set-up raises.
#include "app/run/run_events.h"

#include <gtest/gtest.h>

#include "app/main_frame.h"

namespace {

using kordal::app::ProgressAction;

TEST(RecordingProgress, ZeroToHundredSetMinusOnePulsesTheRestIsIgnored) {
  const std::pair<long, ProgressAction> cases[] = {
      {0, ProgressAction::kSetValue},  {42, ProgressAction::kSetValue}, {100, ProgressAction::kSetValue},
      {-1, ProgressAction::kPulse},    {101, ProgressAction::kIgnore},  {-2, ProgressAction::kIgnore},
      {1000, ProgressAction::kIgnore},
  };
  for (const auto& [value, action] : cases) EXPECT_EQ(kordal::app::RecordingProgressAction(value), action) << value;
}

TEST(RemoteState, TableOfRunStatesAndRecording) {
  struct Case {
    uint32_t remote;
    int32_t run_state;
    bool recording;
  } cases[] = {{2, kRunStarting, false}, {3, kRunOnline, false},  {4, kRunStopping, false}, {5, kRunOnline, true},
               {0, kRunOffline, false},  {1, kRunOffline, false}, {6, kRunOffline, false}};
  for (const Case& c : cases) {
    const kordal::app::RemoteRunState state = kordal::app::RunStateOfRemote(c.remote);
    EXPECT_EQ(state.runState, c.run_state) << c.remote;
    EXPECT_EQ(state.recording, c.recording) << c.remote;
  }
}

TEST(AlarmsChanged, RaisesTheRequestsOfTheLowSpeedOutputAndAlarmThreads) {
  DAQStructure daq;
  kordal::app::RaiseAlarmsChanged(&daq);
  EXPECT_EQ(daq.ls_output_reconfigure.load(), 1);
  EXPECT_EQ(daq.alarm_refresh_request.load(), 1);
  kordal::app::RaiseAlarmsChanged(nullptr);
}

}  // namespace
