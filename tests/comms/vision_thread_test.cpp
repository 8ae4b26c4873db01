// The VISION thread: the recorder's set-up and release against the automation facade's fake
// of ATI VISION, the values taken once per cycle into the live slots, the thread's life, and
// the strategy file built from the A2L description.
#include "comms/vision_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "comms/vision_recorder.h"
#include "tests/comms/a2l_fixture.h"
#include "tests/comms/vision_fixture.h"
#include "tests/support/temp_path.h"

namespace {

using kordal::comms::CreateVSTFile;
using kordal::comms::VisionRecorder;
using kordal::comms::VisionThread;
using kordal::test::kVisionRing;
using kordal::automation::ObjectPtr;
using kordal::automation::Variant;
using namespace std::chrono_literals;

// The two signals differ in segment, kind and rate, so that a mix-up between them shows in the
// results.
class VisionSetUpTest : public kordal::test::VisionTestBase {
 protected:
  void SetUp() override {
    VisionTestBase::SetUp();
    AddSignal("V1", "ECU", "speed", 0, 20, 4);
    AddSignal("V2", "ECU", "load", 1, 21, 6);
    CreateRun();
  }
};

TEST_F(VisionSetUpTest, WithoutVisionOnlyTheInterfaceIsAskedFor) {
  VisionRecorder recorder(&daq_);
  // Configure returns true when the recorder could not be made ready and false when it is ready to
  // acquire. Without VISION the run still goes on, with zeros as values.
  EXPECT_TRUE(recorder.Configure());
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"GetInstance(\"Vision.ProjectInterface\", true)"}));
  EXPECT_TRUE(log_.Contains("wxVisionThread: Could not find ATI VISION interface"));
  EXPECT_TRUE(log_.Contains("wxVisionThread: Running without attempting to acquire data via VISION interface"));
  recorder.Finish();
  EXPECT_EQ(fake_.Calls().size(), 1u) << "nothing to stop or close";
  // A signal without an item reads as 0.
  EXPECT_EQ(recorder.Value(recorder.signals()[0]), 0.0f);
}

TEST_F(VisionSetUpTest, OfflineVisionIsNotSearched) {
  InstallVision({{"ECU.speed", 1.0}});
  // The interface is found but says it is offline, so neither a device is searched nor a screen
  // opened.
  project_->SetProperty("Online", false);
  VisionRecorder recorder(&daq_);
  EXPECT_TRUE(recorder.Configure());
  EXPECT_TRUE(log_.Contains("wxVisionThread: VISION is offline"));
  EXPECT_TRUE(fake_.CallsStartingWith("Vision.ProjectInterface.FindDevice").empty());
  EXPECT_TRUE(fake_.CallsStartingWith("Vision.ProjectInterface.ScreenNew").empty());
}

TEST_F(VisionSetUpTest, ASegmentPastTheCycleBecomesZero) {
  // With four segments per cycle the valid ones are 0 to 3, so 4 is the first past the end. The
  // record itself is corrected, not a copy in the recorder, and this happens without VISION as
  // well.
  daq_.vision_channels->next->segment = 4;
  VisionRecorder recorder(&daq_);
  recorder.Configure();
  EXPECT_EQ(daq_.vision_channels->next->segment, 0u);
  EXPECT_TRUE(log_.Contains("wxVisionThread: VISION Signal V2 modified segment to zero as only 4 segments per cycle"));
  EXPECT_EQ(daq_.vision_channels->segment, 0u);
}

// Reading a value and recording it are separate paths. The signal of the unknown device has no
// item and reads as 0, yet its name is still added to the recorder and its channel gets its period
// of 6. One missing device does not make the set-up fail.
TEST_F(VisionSetUpTest, AnUnknownDeviceLeavesOnlyItsSignalWithoutAnItem) {
  std::snprintf(daq_.vision_channels->next->device, 1024, "%s", "NOPE");
  InstallVision({{"ECU.speed", 7.5}});
  VisionRecorder recorder(&daq_);
  EXPECT_FALSE(recorder.Configure());
  EXPECT_TRUE(log_.Contains("wxVisionThread: Could not find device NOPE"));
  EXPECT_NE(recorder.signals()[0].item, nullptr);
  EXPECT_EQ(recorder.signals()[1].item, nullptr);
  EXPECT_EQ(fake_.CallsStartingWith("recorder.AddItem2"),
            (std::vector<std::string>{"recorder.AddItem2(\"ECU.speed\")", "recorder.AddItem2(\"NOPE.load\")"}));
  EXPECT_EQ(recorder.Value(recorder.signals()[0]), 7.5f);
  EXPECT_EQ(recorder.Value(recorder.signals()[1]), 0.0f);
  // The period is the rate code of the signal's own record, 4 for V1 and 6 for V2.
  EXPECT_EQ(std::get<int64_t>(*recorder_channels_[0]->PutValue("SamplePeriod")), 4);
  EXPECT_EQ(std::get<int64_t>(*recorder_channels_[1]->PutValue("SamplePeriod")), 6);
  EXPECT_EQ(std::get<int64_t>(*recorder_->PutValue("AutoSave")), 0);
  EXPECT_EQ(std::get<std::string>(*recorder_->PutValue("Name")), "KordalRT");
  EXPECT_TRUE(log_.Contains("wxVisionThread: Thread running ready to DAQ"));
}

TEST_F(VisionSetUpTest, NothingAddedFailsAndClosesTheScreenAgain) {
  InstallVision({{"ECU.speed", 1.0}, {"ECU.load", 2.0}});
  // An empty answer from AddItem2 means that the item was not added.
  recorder_->SetMethod("AddItem2", Variant{});
  // The close is refused as well: the failure is logged, but the recorder gives up the screen all
  // the same, so Finish has none to close a second time.
  project_->SetMethod("ScreenClose", false);
  VisionRecorder recorder(&daq_);
  EXPECT_TRUE(recorder.Configure());
  EXPECT_TRUE(log_.Contains("wxVisionThread: Didn't successfully add any channels to recorder"));
  EXPECT_TRUE(log_.Contains("Failed to close screen"));
  EXPECT_EQ(recorder.screen(), nullptr);
  EXPECT_EQ(fake_.CallsStartingWith("Vision.ProjectInterface.ScreenClose").size(), 1u);
  EXPECT_TRUE(fake_.CallsStartingWith("recorder.Arm").empty());
  fake_.ClearCalls();
  recorder.Finish();
  // The recorder object was created before the set-up failed, so it is still stopped.
  EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"recorder.Stop()"})) << "no second ScreenClose";
  EXPECT_EQ(recorder.signals()[0].item, nullptr) << "released";
}

TEST_F(VisionSetUpTest, AnotherChannelCountIsLoggedAndMatchingChannelsStillGetTheirPeriod) {
  InstallVision({{"ECU.speed", 1.0}, {"ECU.load", 2.0}});
  auto stranger = fake_.NewObject("stranger");
  stranger->SetProperty("FullName", std::string("ECU.other"));
  recorder_->SetMethodAnswer("AddItem2", [this, stranger](const kordal::automation::Arguments& a) {
    auto channel = fake_.NewObject("channel");
    channel->SetProperty("FullName", std::get<std::string>(a.at(0)));
    recorder_channels_.push_back(channel);
    // The stranger goes in right after the first channel, so the list is speed, other, load.
    // Channels are matched by FullName and not by position, or load, now third, would miss its
    // period of 6.
    if (recorder_channels_.size() == 1) recorder_channels_.push_back(stranger);
    return kordal::automation::Result(Variant(ObjectPtr(fake_.NewObject("item"))));
  });
  VisionRecorder recorder(&daq_);
  EXPECT_FALSE(recorder.Configure());
  EXPECT_TRUE(log_.Contains("Failed to find same number of recorder channels as was added (2 vs 3)"));
  EXPECT_TRUE(log_.Contains("wxVisionThread: Failed to find DAQ rate for recorder channel"));
  EXPECT_EQ(std::get<int64_t>(*recorder_channels_[0]->PutValue("SamplePeriod")), 4);
  EXPECT_FALSE(stranger->PutValue("SamplePeriod"));
  EXPECT_EQ(std::get<int64_t>(*recorder_channels_[2]->PutValue("SamplePeriod")), 6);
}

// The member that is made to fail, and the exact calls Finish has to make afterwards.
struct FailedSetUp {
  const char* failing;
  std::vector<std::string> finish_calls;
};

class VisionFailedSetUpTest : public VisionSetUpTest, public ::testing::WithParamInterface<FailedSetUp> {};

TEST_P(VisionFailedSetUpTest, FinishStopsOnlyARecorderItCreated) {
  InstallVision({{"ECU.speed", 1.0}, {"ECU.load", 2.0}});
  fake_.FailMember(GetParam().failing);
  VisionRecorder recorder(&daq_);
  EXPECT_TRUE(recorder.Configure());
  // Drops the calls made by Configure, so that the comparison covers Finish alone.
  fake_.ClearCalls();
  recorder.Finish();
  EXPECT_EQ(fake_.Calls(), GetParam().finish_calls);
}

// Without a screen or a control there is no recorder to stop. When Arm fails the recorder exists
// and is stopped, but Finish closes no screen.
INSTANTIATE_TEST_SUITE_P(Steps, VisionFailedSetUpTest,
                         ::testing::Values(FailedSetUp{"screen.AddControl", {}},
                                           FailedSetUp{"recorder.Arm", {"recorder.Stop()"}},
                                           FailedSetUp{"Vision.ProjectInterface.ScreenNew", {}}));

TEST_F(VisionSetUpTest, AfterARunTheRecorderStopsAndTheScreenClosesInAutomatedMode) {
  InstallVision({{"ECU.speed", 1.0}, {"ECU.load", 2.0}});
  // The fake and its answers hold references too, so the counts are compared with those before the
  // recorder existed and not with 1.
  const long screen_uses = screen_.use_count(), item_uses = items_["ECU.speed"].use_count();
  {
    VisionRecorder recorder(&daq_);
    ASSERT_FALSE(recorder.Configure());
    EXPECT_GT(items_["ECU.speed"].use_count(), item_uses);
    fake_.ClearCalls();
    recorder.Finish();
    // Automated mode is switched on just for the closing of the screen and off again after it; the
    // recorder is stopped first.
    EXPECT_EQ(fake_.Calls(), (std::vector<std::string>{"recorder.Stop()", "Vision.ProjectInterface.FullyAutomatedMode = 1",
                                                      "Vision.ProjectInterface.ScreenClose(<object>)",
                                                      "Vision.ProjectInterface.FullyAutomatedMode = 0"}));
    EXPECT_TRUE(log_.Contains("wxVisionThread: Recorder stopped"));
    EXPECT_TRUE(log_.Contains("wxVisionThread: Screen closed"));
    // The items are given back by Finish itself, while the recorder object still exists. The
    // screen is checked after its destructor.
    EXPECT_EQ(items_["ECU.speed"].use_count(), item_uses) << "items released at the end";
  }
  EXPECT_EQ(screen_.use_count(), screen_uses) << "every object released once";
}

// The stores of the running thread, driven pass by pass.
class VisionStoreTest : public kordal::test::VisionTestBase {
 protected:
  void SetUp() override {
    VisionTestBase::SetUp();
    signal_ = AddSignal("V1", "ECU", "speed", 0);
    CreateRun();
    daq_.reference_slot = 0;
    daq_.daq_status = DAQ_RUNNING;
  }
  // The reference channel has published `count` cycles; the acquisition is in `segment`.
  void Acquire(uint32_t count, uint32_t segment = 0) {
    // A count of n means that cycles 0 to n-1 are complete and cycle n is being acquired, so a
    // value taken now belongs in slot n % kVisionRing. The signal's own count then becomes that
    // slot plus one: Acquire(3) fills slot 3 and gives 4.
    daq_.acquired_counts[0].store(count);
    daq_.segment.store(segment);
    thread_->StorePass();
  }
  // Makes the thread object and sets up its recorder but does not run it; StorePass is called from
  // the test, so the results do not depend on timing. InstallVision has to come first, because
  // Configure looks for the server.
  void Start() {
    thread_ = std::make_unique<VisionThread>(&daq_, daq_.vision_condition);
    thread_->recorder().Configure();
  }
  std::vector<float> Ring() { return {Data(0), Data(0) + kVisionRing}; }
  void SetValue(double value) { items_["ECU.speed"]->SetProperty("ActualValue", value); }

  VisionChannel* signal_ = nullptr;
  std::unique_ptr<VisionThread> thread_;
};

TEST_F(VisionStoreTest, WithoutVisionEverySlotAdvancesOncePerCycleWithZero) {
  Start();
  // Two turns of the ring: the count goes from 1 to 8 for cycles 0 to 7 and starts again at 1 for
  // cycle 8.
  for (uint32_t c = 0; c < 2 * kVisionRing; ++c) {
    Acquire(c);
    EXPECT_EQ(Count(0), c % kVisionRing + 1) << c;
  }
  EXPECT_EQ(Ring(), std::vector<float>(kVisionRing, 0.0f));
}

TEST_F(VisionStoreTest, SeveralWakeUpsInTheSegmentStoreOnce) {
  InstallVision({{"ECU.speed", 3.0}});
  Start();
  Acquire(0);
  // The value changes within the cycle. The next two passes must not take it; it is first stored
  // in slot 1, when the reference channel has moved on to cycle 1.
  SetValue(9.0);
  Acquire(0);
  Acquire(0);
  EXPECT_EQ(Count(0), 1u);
  EXPECT_EQ(Data(0)[0], 3.0f);
  Acquire(1);
  EXPECT_EQ(Data(0)[1], 9.0f);
}

TEST_F(VisionStoreTest, ASignalIsTakenOnlyInItsSegment) {
  signal_->segment = 2;
  InstallVision({{"ECU.speed", 4.0}});
  Start();
  // The cycle is right but the segment is not, so nothing is stored until the acquisition reaches
  // segment 2.
  Acquire(3, 1);
  EXPECT_EQ(Count(0), 0u);
  Acquire(3, 2);
  EXPECT_EQ(Count(0), 4u) << "the cycle being acquired: slot 3";
  EXPECT_EQ(Data(0)[3], 4.0f);
}

TEST_F(VisionStoreTest, TheRingWrapsToSlotZeroOnce) {
  InstallVision({{"ECU.speed", 1.0}});
  Start();
  for (uint32_t c = 0; c < kVisionRing; ++c) Acquire(c);
  SetValue(5.0);
  // Cycle 8 falls on slot 0. The count becomes 1 and not 9, and the other slots keep their values
  // from the first turn.
  Acquire(kVisionRing);
  Acquire(kVisionRing);
  EXPECT_EQ(Count(0), 1u);
  std::vector<float> expected(kVisionRing, 1.0f);
  expected[0] = 5.0f;
  EXPECT_EQ(Ring(), expected);
}

TEST_F(VisionStoreTest, MissedCyclesGetTheLastValueOrZero) {
  for (uint8_t zero : {uint8_t(0), uint8_t(1)}) {
    daq_.missing_vision_data = zero;
    // Puts the value back to 2 for the second round, which ended the first at 6.
    InstallVision({{"ECU.speed", 2.0}});
    Start();
    Acquire(0);
    Acquire(1);
    SetValue(6.0);
    Acquire(5);  // cycles 2, 3 and 4 missed
    // The last value is the one stored for cycle 1, which is 2, and not the 6 read after the gap.
    // Slots 6 and 7 have not been reached and stay 0.
    const float fill = zero ? 0.0f : 2.0f;
    EXPECT_EQ(Ring(), (std::vector<float>{2, 2, fill, fill, fill, 6, 0, 0})) << int(zero);
    EXPECT_EQ(Count(0), 6u);
    thread_.reset();
    // Clears the ring, so that the second round cannot pass on values left by the first.
    std::fill(Data(0), Data(0) + kVisionRing, 0.0f);
  }
}

TEST_F(VisionStoreTest, AFirstValueFillsEveryEarlierSlot) {
  InstallVision({{"ECU.speed", 8.0}});
  Start();
  // The first pass comes at cycle 5, with no earlier value to repeat, so slots 0 to 4 get the 8
  // just read.
  Acquire(5);
  EXPECT_EQ(Ring(), (std::vector<float>{8, 8, 8, 8, 8, 8, 0, 0}));
  EXPECT_EQ(Count(0), 6u);
}

TEST_F(VisionStoreTest, NothingIsStoredUnlessTheRunIsRunning) {
  Start();
  // Changed after Start, so it is the pass itself that has to look at the status.
  daq_.daq_status = DAQ_STARTING;
  Acquire(2);
  EXPECT_EQ(Count(0), 0u);
}

TEST_F(VisionStoreTest, TheThreadEndsWithTheRunStoppingAndClosingVision) {
  InstallVision({{"ECU.speed", 1.0}});
  uint32_t state_at_stop = 0;
  // Records the thread's state at the moment the recorder is stopped, which must be before the
  // thread reports that it is done.
  recorder_->SetMethodAnswer("Stop", [&](const kordal::automation::Arguments&) {
    state_at_stop = daq_.state_vision.load();
    return kordal::automation::Result(Variant(true));
  });
  const long item_uses = items_["ECU.speed"].use_count(), recorder_uses = recorder_.use_count();
  daq_.wait_timeout = 50;
  {
    VisionThread thread(&daq_, daq_.vision_condition);
    ASSERT_TRUE(thread.Run(0));
    for (int i = 0; i < 10000 && daq_.state_vision.load() != THREAD_RUNNING; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(daq_.state_vision.load(), uint32_t{THREAD_RUNNING});
    // One complete cycle means that cycle 1 is being acquired, so the count to wait for is 2.
    daq_.acquired_counts[0].store(1);
    for (int i = 0; i < 10000 && Count(0) != 2; ++i) {
      // A notification sent while the thread is not waiting is lost, so it is repeated until the
      // store shows. The loop has an end, so a thread that does not answer fails the test and does
      // not hang it.
      daq_.vision_condition->notify_all();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(Count(0), 2u);
    // The status is set before the notification, so that the woken thread finds the run finishing.
    daq_.daq_status = DAQ_FINISHING;
    daq_.vision_condition->notify_all();
    thread.Wait();
    EXPECT_EQ(daq_.state_vision.load(), uint32_t{THREAD_DONE});
    // Checked while the thread object still exists, so the release cannot be the work of its
    // destructor.
    EXPECT_EQ(recorder_.use_count(), recorder_uses) << "released on the thread, before it ended";
  }
  EXPECT_EQ(state_at_stop, uint32_t{THREAD_FINISHING});
  EXPECT_EQ(fake_.CallsStartingWith("Vision.ProjectInterface.ScreenClose").size(), 1u);
  EXPECT_EQ(items_["ECU.speed"].use_count(), item_uses) << "every object released once";
  EXPECT_EQ(recorder_.use_count(), recorder_uses);
  EXPECT_TRUE(log_.Contains("wxVisionThread: Started with id"));
}

// The strategy file from the A2L description.
class VisionStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::automation::SetServerRegistry(&fake_);
    acquisition_.Attach(daq_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    kordal::automation::SetServerRegistry(nullptr);
    daq_.daq_source = nullptr;
    std::filesystem::remove_all(folder_);
  }
  void Create(const std::string& path) {
    // The callback stands in for the message boxes; their texts are kept in order for the tests.
    CreateVSTFile(&daq_, path, [this](const std::string& text) { boxes_.push_back(text); });
  }

  LogCapture log_;
  kordal::automation::FakeAutomation fake_;
  kordal::test::A2LAcquisition acquisition_;
  DAQStructure daq_;
  std::filesystem::path folder_ = kordal::test::UniqueTempPath("vst");
  std::vector<std::string> boxes_;
};

TEST_F(VisionStrategyTest, TheA2LFileIsWrittenBesideThenImportedAndSaved) {
  auto strategy = fake_.AddServer("Vision.StrategyFileInterface");
  // An empty answer counts as success for these methods; a refusal is the answer false, as in the
  // test of refused steps below.
  for (const char* method : {"SetASAP2ImportProperties2", "Import", "SaveAs"}) strategy->SetMethod(method, Variant{});
  const struct {
    const char* chosen;
    const char* a2l;
  } cases[] = {{"engine.vst", "engine.a2l"}, {"engine", "engine.a2l"}};
  // The A2L name is the chosen one with its extension replaced, or added if there is none. SaveAs
  // gets the path exactly as chosen, so "engine" is not extended to "engine.vst".
  for (const auto& c : cases) {
    fake_.ClearCalls();
    const std::string path = (folder_ / c.chosen).string(), a2l = (folder_ / c.a2l).string();
    Create(path);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(std::filesystem::exists(a2l)) << a2l;
    EXPECT_EQ(fake_.Calls(),
              (std::vector<std::string>{"GetInstance(\"Vision.StrategyFileInterface\", true)",
                                        "Vision.StrategyFileInterface.SetASAP2ImportProperties2(\"\", 1, 0, 0, 0, 1, 0, "
                                        "0, 0, 1, 1, 0, 1, \"#\")",
                                        "Vision.StrategyFileInterface.Import(\"" + a2l + "\")",
                                        "Vision.StrategyFileInterface.SaveAs(\"" + path + "\")"}));
    // Both cases write the same A2L file, so it has to go before the second can show that it was
    // written again.
    std::filesystem::remove(a2l);
  }
  EXPECT_TRUE(log_.Contains("VST file generated successfully"));
}

TEST_F(VisionStrategyTest, WithoutVisionOnlyTheBoxAndNoA2LFile) {
  Create((folder_ / "engine.vst").string());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Could not create VISION strategy interface"}));
  // The interface is asked for before anything is written, so a machine without VISION is left
  // with no stray file.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "engine.a2l"));
}

TEST_F(VisionStrategyTest, ARefusedStepEndsTheBuildWithItsText) {
  // The number of calls includes GetInstance: a refusal of Import, the second step, gives 3, which
  // shows that SaveAs was not tried.
  const struct {
    const char* failing;
    const char* log;
    size_t calls;
  } cases[] = {{"SetASAP2ImportProperties2", "Could not set import properties", 2},
               {"Import", "Could not import A2L file", 3},
               {"SaveAs", "Could not save VST file", 4}};
  auto strategy = fake_.AddServer("Vision.StrategyFileInterface");
  for (const char* method : {"SetASAP2ImportProperties2", "Import", "SaveAs"}) strategy->SetMethod(method, Variant{});
  for (const auto& c : cases) {
    strategy->SetMethod(c.failing, false);
    fake_.ClearCalls();
    boxes_.clear();
    Create((folder_ / "engine.vst").string());
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Failed to generate VST file"})) << c.failing;
    EXPECT_TRUE(log_.Contains(c.log));
    EXPECT_EQ(fake_.Calls().size(), c.calls);
    // Makes the step succeed again, so that the next case fails at its own step.
    strategy->SetMethod(c.failing, Variant{});
  }
}

TEST_F(VisionStrategyTest, AnA2LFileThatCannotBeWrittenStopsBeforeVisionImports) {
  fake_.AddServer("Vision.StrategyFileInterface");
  // The folder does not exist, so the A2L file cannot be created there.
  Create("/nonexistent/folder/engine.vst");
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Failed to create a2l file for VST generation"}));
  EXPECT_TRUE(log_.Contains("Could not create a2l file"));
  // The one call is GetInstance; not even the import properties were set.
  EXPECT_EQ(fake_.Calls().size(), 1u);
}

}  // namespace
