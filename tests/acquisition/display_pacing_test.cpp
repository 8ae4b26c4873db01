// The display pacing: interval, display cycle, ring-full flag, switch debounce and LEDs.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "acquisition/display_thread.h"
#include "acquisition/pacing_rules.h"

namespace {

using kordal::acquisition::ChooseDisplayCycle;
using kordal::acquisition::DisplayIntervalMs;
using kordal::acquisition::DisplayThread;
using kordal::acquisition::LedBlinker;
using kordal::acquisition::SwitchDebounce;

// The expected interval is the length of one engine cycle in milliseconds, strokes / 2 * 60000 /
// rpm, held between the minimum and 10000. Four strokes at 1000 rpm give 2 * 60 = 120 and two
// strokes give 60, while 2 rpm would give 60000 and is cut to 10000. A speed of zero or below has
// no cycle length, so the minimum is used, and 10 when that is 0.
TEST(DisplayPacingRules, DisplayInterval) {
  struct Case {
    uint32_t strokes;
    float rpm;
    uint32_t minimum;
    uint32_t expected;
  };
  for (const Case& c : {Case{4, 1000.0f, 10, 120}, Case{4, 6000.0f, 10, 20}, Case{4, 6000.0f, 50, 50},
                        Case{4, 2.0f, 10, 10000}, Case{4, 0.0f, 30, 30}, Case{4, 0.0f, 0, 10}, Case{4, -5.0f, 0, 10},
                        Case{2, 1000.0f, 0, 60}, Case{4, 1e-9f, 0, 10000}}) {
    EXPECT_EQ(DisplayIntervalMs(c.strokes, c.rpm, c.minimum), c.expected) << c.rpm << " rpm, minimum " << c.minimum;
  }
}

// Counts wrap on a ring of 100, so the slot furthest behind is not the smallest number but the one
// the fewest steps ahead of the last shown cycle. From 98, count 99 is one step ahead, 100 is two
// and 2 is four, which makes 99 the answer. Counts still at 0 leave the last cycle as it was, and
// a count beyond the ring, 150, is held to 100.
TEST(DisplayPacingRules, DisplayCycleSelection) {
  struct Case {
    uint32_t last;
    std::vector<uint32_t> counts;
    uint32_t expected;
  };
  for (const Case& c : {Case{98, {2, 100, 99}, 99}, Case{98, {1, 2, 3}, 1}, Case{100, {0, 0, 0}, 100},
                        Case{0, {0, 0}, 0}, Case{5, {7, 6, 9}, 6}, Case{5, {150}, 100}}) {
    EXPECT_EQ(ChooseDisplayCycle(c.last, c.counts.data(), static_cast<uint32_t>(c.counts.size()), 100), c.expected)
        << "last " << c.last;
  }
}

TEST(DisplayPacingRules, SwitchDebounce) {
  SwitchDebounce s;
  using A = SwitchDebounce::Action;
  EXPECT_EQ(s.Update(true, 1.0, false), A::kStartRecording);
  EXPECT_EQ(s.Update(true, 1.1, false), A::kNone);  // holding posts nothing more
  EXPECT_EQ(s.Update(true, 2.0, true), A::kNone);
  EXPECT_EQ(s.Update(false, 2.1, true), A::kNone);  // release: 0.25 s from here
  EXPECT_EQ(s.Update(true, 2.2, true), A::kNone);   // inside the window: not seen
  // The press is taken now because 0.3 s have passed since the release at 2.1. With a recording
  // running it asks for a stop, where the press at 1.0 asked for a start.
  EXPECT_EQ(s.Update(true, 2.4, true), A::kStopRecording);

  // The release at 1.1 falls inside the window opened by the press at 1.0, so the changes up to
  // 1.24 are bounce and yield no second request.
  SwitchDebounce quick;
  EXPECT_EQ(quick.Update(true, 1.0, false), A::kStartRecording);
  EXPECT_EQ(quick.Update(false, 1.1, false), A::kNone);
  EXPECT_EQ(quick.Update(true, 1.2, false), A::kNone);
  EXPECT_EQ(quick.Update(false, 1.24, false), A::kNone);  // press and release within 0.25 s
  EXPECT_EQ(quick.Update(false, 1.3, false), A::kNone);
}

TEST(DisplayPacingRules, BlinkingLed) {
  LedBlinker led;
  EXPECT_EQ(led.Next(4, 1.0), 1u);
  EXPECT_EQ(led.Next(4, 1.3), 1u);
  // The values fit a half period of 0.5 s taken from the last change: 0.6 s after 1.0 the light
  // goes out, 0.4 s later it is still dark, and at 2.2 it is lit again.
  EXPECT_EQ(led.Next(4, 1.6), 0u);
  EXPECT_EQ(led.Next(4, 2.0), 0u);
  EXPECT_EQ(led.Next(4, 2.2), 1u);
  EXPECT_EQ(led.Next(1, 2.3), 1u);  // recording stopped: solid at once
  EXPECT_EQ(kordal::acquisition::RequestedAcquisitionLed(DAQ_RUNNING, ACQUIRING, true), 4u);
  EXPECT_EQ(kordal::acquisition::RequestedAcquisitionLed(DAQ_RUNNING, WAITING_FOR_TRIGGER, true), 8u);
  EXPECT_EQ(kordal::acquisition::RequestedAcquisitionLed(DAQ_RUNNING, WAITING_FOR_TRIGGER, false), 2u);
  // The offline status outranks the sub-state and the recording flag, both of which still ask for
  // a blinking light here.
  EXPECT_EQ(kordal::acquisition::RequestedAcquisitionLed(DAQ_OFFLINE, ACQUIRING, true), 0u);
}

// A run of three slots on a ring of 100 cycles, driven pass by pass without the thread.
class DisplayPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_ = std::make_unique<DAQStructure>();
    daq_->cycles = 90;
    daq_->buffer_cycles = 10;
    daq_->slot_count = 3;
    // The record only points at the fixture's array, so whatever SetCounts stores is what the next
    // pass reads.
    daq_->analysed_counts = counts_;
    daq_->engine.number_of_strokes = 4;
    daq_->engine_speed = 1000.0f;
    daq_->daq_status = DAQ_RUNNING;
    thread_ = std::make_unique<DisplayThread>(daq_.get(), &condition_, &mutex_);
    thread_->SetRecordingRequest([this](bool start) { requests_.push_back(start); });
  }
  void SetCounts(uint32_t a, uint32_t b, uint32_t c) {
    counts_[0] = a;
    counts_[1] = b;
    counts_[2] = c;
  }

  std::unique_ptr<DAQStructure> daq_;
  std::atomic<uint32_t> counts_[3] = {};
  std::condition_variable condition_;
  std::mutex mutex_;
  // Declared after the record, the condition and the mutex whose addresses it is given, so it is
  // destroyed before them.
  std::unique_ptr<DisplayThread> thread_;
  std::vector<bool> requests_;
};

TEST_F(DisplayPassTest, DisplayValuesFollowTheSlowestSlot) {
  SetCounts(2, 100, 99);
  thread_->Pass(1.0, -1);
  EXPECT_EQ(daq_->display_cycle.load(), 2u);
  EXPECT_EQ(daq_->display_interval.load(), 120u);
  EXPECT_FALSE(thread_->CycleRingFull());
  // Moving the last shown cycle to 98 by hand makes the same three counts give 99 instead of 2,
  // and 99 is past the 90 cycles that mark the ring as full.
  daq_->display_cycle = 98;
  thread_->Pass(1.1, -1);
  EXPECT_EQ(daq_->display_cycle.load(), 99u);
  EXPECT_TRUE(thread_->CycleRingFull());  // at least the ring's shown cycles
  EXPECT_FLOAT_EQ(daq_->time_display.load(), 100.0f);
  // The cycle at 1000 rpm lasts 120 ms, so a minimum of 200 takes over.
  thread_->SetMinimumDisplayUpdate(200);
  thread_->Pass(1.2, -1);
  EXPECT_EQ(daq_->display_interval.load(), 200u);
}

TEST_F(DisplayPassTest, SwitchPressPostsOneRequestAndLedBlinksWhileRecording) {
  SetCounts(1, 1, 1);
  thread_->Pass(1.0, 1);
  thread_->Pass(1.1, 1);
  // The switch is still held a full second after the press, long past the debounce window, and the
  // request list must still hold a single start.
  thread_->Pass(2.0, 1);
  EXPECT_EQ(requests_, std::vector<bool>{true});
  daq_->daq_sub_state = ACQUIRING;
  daq_->recording_active = 1;
  thread_->Pass(3.0, -1);
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 0u);  // it showed 2: the blink starts dark
  thread_->Pass(3.3, -1);
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 0u);
  thread_->Pass(3.6, -1);
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 1u);
  thread_->Pass(4.2, -1);
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 0u);
  daq_->recording_active = 0;
  thread_->Pass(4.3, -1);
  // The light turns solid only 0.1 s after the last change, so leaving the blink does not wait for
  // the half period to end.
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 1u);
  daq_->daq_status = DAQ_OFFLINE;
  thread_->Pass(4.4, -1);
  EXPECT_EQ(daq_->chassis_led_state[1].load(), 0u);
}

}  // namespace
