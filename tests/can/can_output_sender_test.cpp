// The CAN output thread's sending passes on an injected microsecond clock: the output channel
// is a channel of the simulated Kvaser library, and a second handle on its hub bus reads what
// went out.
#include "can/can_output_sender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "can/can_drivers.h"
#include "can/can_handle.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/support/build_paths.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/kvaser_hub.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::can::CANOutputSender;

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

constexpr uint32_t kStatus = 19;
constexpr uint32_t kSlots = 2;

struct Frame {
  int32_t id = 0;
  uint32_t length = 0;
  std::vector<uint8_t> data;
};

class CANOutputSenderTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    kvaser_ = hub_.control();
    ASSERT_NE(kvaser_, nullptr);
    kordal::daq::BindCANDrivers(&daq_);
    ASSERT_TRUE(daq_.kvaser_loaded);
    BuildCANHardware(&daq_);
    daq_.can_output = {2, 0, ""};
    daq_.can_output_bit_rate = 500000;
    daq_.cycles = 10;
    daq_.buffer_cycles = 2;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, kSlots));
    CANHardwareChannel hardware;
    ASSERT_TRUE(kordal::can::CopyCANHardware(&daq_, daq_.can_output, &hardware));
    can_initialise(&hardware, &reader_, 500000, true, nullptr, nullptr);
    ASSERT_TRUE(reader_.isOpen);
    g_now = 1000000;
  }
  void TearDown() override {
    can_close(&reader_);
    FreeDAQConfig(&daq_);
  }

  CANOutputMessage* AddMessage(uint32_t identifier) {
    auto* message = kordal::daq::NewRecord<CANOutputMessage>();
    message->identifier = identifier;
    kordal::daq::AppendRecord(&daq_.can_output_messages, message);
    return message;
  }
  // A signal of `message` that reads `data` (one value, or one per cycle of a slot).
  CANSignal* AddSignal(CANOutputMessage* message, uint32_t kind, uint32_t type, const void* data,
                       uint32_t element_type, uint32_t value_form, uint32_t data_type = CAN_DATA_UINT32) {
    auto* signal = kordal::daq::NewRecord<CANSignal>();
    signal->source_kind = kind;
    signal->type_index = type;
    signal->source_data = data;
    signal->source_data_type = element_type;
    signal->value_form = value_form;
    signal->data_type = data_type;
    signal->statistic = -1;
    signal->factor = 1.0f;
    signal->length = 16;
    kordal::daq::AppendRecord(&message->signals, signal);
    return signal;
  }
  std::vector<Frame> Received() {
    std::vector<Frame> frames;
    bool pending = true;
    for (int i = 0; i < 32; ++i) {
      Frame frame;
      uint8_t data[kCANFrameBufferSize] = {};
      int32_t status = 0;
      if (!can_receive(&reader_, 0, false, &frame.id, data, &frame.length, &pending, &status)) break;
      frame.data.assign(data, data + frame.length);
      frames.push_back(frame);
    }
    return frames;
  }
  // A pass at `now` microseconds; the frames it sent.
  std::vector<Frame> PassAt(CANOutputSender& sender, uint32_t now) {
    g_now = now;
    sender.SendingPass();
    return Received();
  }

  DriverBindingScope bindings_;
  KvaserHub hub_;
  DAQStructure daq_;
  kordal::cansim::Control* kvaser_ = nullptr;
  CANHandle reader_;
};

TEST_F(CANOutputSenderTest, StatusGoesOutAfterEachMillisecondAndOnEachNewCycleOfSlotZero) {
  const uint32_t status = 3;
  AddSignal(AddMessage(0x100), CAN_SOURCE_ENGINE_PARAMETER, kStatus, &status, CAN_DATA_UINT32, 2);
  CANOutputSender sender(&daq_, nullptr, Now);
  ASSERT_TRUE(sender.OpenChannel());
  EXPECT_DOUBLE_EQ(sender.intervals()[0], 1.0);
  struct Step {
    uint32_t now;
    uint32_t slot0_count;
    size_t frames;
  };
  const Step steps[] = {
      {1000000, 0, 1},  // the first pass: never sent before
      {1000500, 0, 0},  // 0.5 ms later
      {1001000, 0, 0},  // exactly 1 ms: not more than the interval
      {1001001, 0, 1},  // just over 1 ms
      {1001200, 1, 1},  // a new cycle of slot 0
      {1001300, 1, 0},  // no new cycle, 0.1 ms
      {1001400, 2, 1},
  };
  for (const Step& step : steps) {
    daq_.analysed_counts[0].store(step.slot0_count);
    const std::vector<Frame> frames = PassAt(sender, step.now);
    ASSERT_EQ(frames.size(), step.frames) << "at " << step.now;
    if (!frames.empty()) {
      EXPECT_EQ(frames[0].id, 0x100);
      EXPECT_EQ(frames[0].data, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
    }
  }
}

TEST_F(CANOutputSenderTest, ResultsGoOutOncePerNewAnalysedCycleOfTheirSlotOnly) {
  const float peak[12] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
  CANSignal* signal = AddSignal(AddMessage(0x200), CAN_SOURCE_ANALYSIS_RESULT, 5, peak, CAN_DATA_FLOAT, 3);
  signal->source_channel_index = 1;
  CANOutputSender sender(&daq_, nullptr, Now);
  ASSERT_TRUE(sender.OpenChannel());
  EXPECT_EQ(sender.intervals()[0], kordal::can::kSendOnNewValues);
  struct Step {
    uint32_t slot0, slot1;
    int sent;  // the first byte sent, -1 none
  };
  const Step steps[] = {{0, 0, -1}, {1, 0, -1}, {1, 3, 20}, {1, 3, -1}, {2, 3, -1}, {2, 4, 30}, {2, 6, 50}};
  uint32_t now = 1000000;
  for (const Step& step : steps) {
    daq_.analysed_counts[0].store(step.slot0);
    daq_.analysed_counts[1].store(step.slot1);
    now += 500000;  // half a second between passes changes nothing
    const std::vector<Frame> frames = PassAt(sender, now);
    ASSERT_EQ(frames.size(), step.sent < 0 ? 0u : 1u) << step.slot0 << " " << step.slot1;
    if (step.sent >= 0) {
      EXPECT_EQ(frames[0].data[0], step.sent);
    }
  }
}

TEST(CANRawWord, ConversionsSaturateToTheTypeAndTheField) {
  struct Case {
    double raw;
    uint32_t data_type, length;
    uint64_t word;
  };
  const Case cases[] = {
      {-5.0, CAN_DATA_UINT32, 32, 0},
      {5e9, CAN_DATA_UINT32, 32, 0xFFFFFFFFu},
      {12.7, CAN_DATA_UINT32, 32, 12},
      {-3e9, CAN_DATA_INT32, 32, 0x80000000u},
      {3e9, CAN_DATA_INT32, 32, 0x7FFFFFFFu},
      {-12.7, CAN_DATA_INT32, 32, 0xFFFFFFF4u},
      {78642.0, CAN_DATA_UINT32, 16, 0xFFFF},       // 120 bar of a 0-100 bar field: 100 bar
      {-40000.0, CAN_DATA_INT32, 16, 0xFFFF8000u},  // the field's -32768
      {40000.0, CAN_DATA_INT32, 16, 0x7FFF},
      {1.5, CAN_DATA_FLOAT, 32, 0x3FC00000u},
      {1e39, CAN_DATA_FLOAT, 32, 0x7F7FFFFFu},
      {-1e39, CAN_DATA_FLOAT, 32, 0xFF7FFFFFu},
      {1.5, CAN_DATA_DOUBLE, 64, 0x3FF8000000000000u},
  };
  for (const Case& c : cases) {
    uint64_t word = 0x1234;
    ASSERT_TRUE(kordal::can::CANRawWord(c.raw, c.data_type, c.length, &word)) << c.raw;
    EXPECT_EQ(word, c.word) << c.raw << " as " << c.data_type << " in " << c.length << " bits";
  }
  uint64_t word = 0x1234;
  EXPECT_FALSE(kordal::can::CANRawWord(1.0, 1, 32, &word));
  EXPECT_EQ(word, 0x1234u);
}

TEST_F(CANOutputSenderTest, APressureAboveTheFieldsRangeSendsTheFieldsTop) {
  const float pressure = 120.0f;  // bar, in a 16-bit signal of 0 to 100 bar
  CANSignal* signal = AddSignal(AddMessage(0x300), CAN_SOURCE_ENGINE_PARAMETER, kStatus, &pressure, CAN_DATA_FLOAT, 2);
  signal->factor = 100.0f / 65535.0f;
  CANOutputSender sender(&daq_, nullptr, Now);
  ASSERT_TRUE(sender.OpenChannel());
  const std::vector<Frame> frames = PassAt(sender, 2000000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[0], 0xFF);
  EXPECT_EQ(frames[0].data[1], 0xFF);
}

TEST_F(CANOutputSenderTest, UnknownTypesLeaveZerosAndEveryFrameHasEightBytes) {
  const uint32_t status = 0x0102;
  CANOutputMessage* message = AddMessage(0x80012345u);
  AddSignal(message, CAN_SOURCE_ENGINE_PARAMETER, kStatus, &status, CAN_DATA_UINT32, 2, 1);  // data type 1
  AddSignal(message, CAN_SOURCE_ENGINE_PARAMETER, kStatus, &status, 0, 2)->start_bit = 16;   // element type 0
  CANSignal* sent = AddSignal(message, CAN_SOURCE_ENGINE_PARAMETER, kStatus, &status, CAN_DATA_UINT32, 2);
  sent->start_bit = 32;
  sent->length = 8;
  CANSignal* unresolved = AddSignal(message, CAN_SOURCE_RAW_CHANNEL, 0, nullptr, 0, 1);
  unresolved->start_bit = 48;
  unresolved->offset = -7.0f;  // sends (0 - -7) / 1
  CANOutputSender sender(&daq_, nullptr, Now);
  ASSERT_TRUE(sender.OpenChannel());
  const std::vector<Frame> frames = PassAt(sender, 2000000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, static_cast<int32_t>(0x80012345u));
  EXPECT_EQ(frames[0].data, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0, 7, 0}));  // 0x102 saturates in 8 bits
}

TEST_F(CANOutputSenderTest, DelaysAreMeasuredFromTheCyclesStampsAndAReopenZeroesThem) {
  std::atomic<int32_t> choice{6};
  const float values[12] = {};
  CANOutputMessage* timed = AddMessage(0x400);
  AddSignal(timed, CAN_SOURCE_ANALYSIS_RESULT, 5, values, CAN_DATA_FLOAT, 3)->source_channel_index = 0;
  AddSignal(timed, CAN_SOURCE_ANALYSIS_RESULT, 5, values, CAN_DATA_FLOAT, 3)->source_channel_index = 1;
  const uint32_t status = 3;
  AddSignal(AddMessage(0x401), CAN_SOURCE_ENGINE_PARAMETER, kStatus, &status, CAN_DATA_UINT32, 2);
  daq_.slot_cycle_times[0][4].store(1996000);
  daq_.slot_cycle_times[1][2].store(1999000);
  daq_.analysed_counts[0].store(5);
  daq_.analysed_counts[1].store(3);
  CANOutputSender sender(&daq_, &choice, Now);
  ASSERT_TRUE(sender.OpenChannel());
  // Sent at 2.000 s: 4 ms and 1 ms after the cycles' stamps; the STATUS message after it
  // has no per-cycle signal and leaves the figures.
  EXPECT_EQ(PassAt(sender, 2000000).size(), 2u);
  EXPECT_DOUBLE_EQ(daq_.can_delay_mean.load(), 2.5);
  EXPECT_DOUBLE_EQ(daq_.can_delay_max.load(), 4.0);
  // A lost Kvaser channel closes; opening it again zeroes the figures.
  {
    std::lock_guard lock(kvaser_->mutex);
    kvaser_->failures.emplace_back("canWrite", -15);
  }
  PassAt(sender, 2002000);
  EXPECT_EQ(daq_.can_output_status.load(), -15);
  EXPECT_FALSE(sender.handle().isOpen);
  {
    std::lock_guard lock(kvaser_->mutex);
    kvaser_->failures.clear();
  }
  EXPECT_TRUE(sender.OpenChannel());
  EXPECT_EQ(daq_.can_delay_mean.load(), 0.0);
  EXPECT_EQ(daq_.can_delay_max.load(), 0.0);
}

int g_claims = 0, g_releases = 0;
bool g_rewriting = false;
bool Claim(DAQStructure&, uint32_t slot, uint32_t index) {
  EXPECT_EQ(slot, 1u);
  EXPECT_EQ(index, g_rewriting ? 2u : 3u);
  if (g_rewriting) return false;
  ++g_claims;
  return true;
}
void Release(DAQStructure&, uint32_t, uint32_t) { ++g_releases; }

TEST_F(CANOutputSenderTest, ACycleBeingRewrittenALapOnIsNotSent) {
  const float values[12] = {0, 0, 42, 43};
  CANSignal* signal = AddSignal(AddMessage(0x600), CAN_SOURCE_ANALYSIS_RESULT, 5, values, CAN_DATA_FLOAT, 3);
  signal->source_channel_index = 1;
  CANOutputSender sender(&daq_, nullptr, Now, kordal::can::CANRingClaims{Claim, Release});
  ASSERT_TRUE(sender.OpenChannel());
  g_claims = g_releases = 0;
  g_rewriting = true;
  daq_.analysed_counts[1].store(3);
  EXPECT_TRUE(PassAt(sender, 2000000).empty());
  EXPECT_EQ(daq_.can_output_messages->last_send, 0u);
  g_rewriting = false;
  daq_.analysed_counts[0].store(1);  // another slot's cycle does not make it due
  EXPECT_TRUE(PassAt(sender, 2001000).empty());
  daq_.analysed_counts[1].store(4);  // the next cycle
  const std::vector<Frame> frames = PassAt(sender, 2002000);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[0], 43);
  EXPECT_EQ(g_claims, 1);
  EXPECT_EQ(g_releases, 1);
}

TEST_F(CANOutputSenderTest, TheEndClosesTheChannelAndDropsTheRunsCounters) {
  const uint32_t value = 1;
  CANOutputMessage* message = AddMessage(0x500);
  const uint32_t numbers[] = {6, 7, 12, 17, 18, 19, 31};
  for (uint32_t number : numbers)
    AddSignal(message, CAN_SOURCE_ENGINE_PARAMETER, number, &value, CAN_DATA_UINT32, 2);
  CANOutputSender sender(&daq_, nullptr, Now);
  ASSERT_TRUE(sender.OpenChannel());
  sender.Finish();
  EXPECT_FALSE(sender.handle().isOpen);
  const bool kept[] = {true, false, false, false, true, true, true};
  size_t i = 0;
  for (const CANSignal* signal = message->signals; signal; signal = signal->next, ++i)
    EXPECT_EQ(signal->source_data != nullptr, kept[i]) << "parameter " << numbers[i];
}

TEST_F(CANOutputSenderTest, IntervalsFollowTheMessagesQuickestSignal) {
  daq_.standard_channel_index[0] = 40;
  int file = 0;
  FileData* live = reinterpret_cast<FileData*>(&file);  // only compared, never read
  struct Case {
    uint32_t kind, type, channel;
    FileData* file;
    double interval;
  };
  const Case cases[] = {
      {CAN_SOURCE_ENGINE_PARAMETER, 7, 0, nullptr, 1.0},   {CAN_SOURCE_ENGINE_PARAMETER, 19, 0, nullptr, 1.0},
      {CAN_SOURCE_ENGINE_PARAMETER, 8, 0, nullptr, 10.0},  {CAN_SOURCE_ENGINE_PARAMETER, 13, 0, nullptr, 10.0},
      {CAN_SOURCE_ENGINE_PARAMETER, 18, 0, nullptr, 10.0}, {CAN_SOURCE_ENGINE_PARAMETER, 31, 0, nullptr, 10.0},
      {CAN_SOURCE_ENGINE_PARAMETER, 10, 0, nullptr, kordal::can::kSendOnNewValues},
      {CAN_SOURCE_RAW_CHANNEL, 0, 40, live, 10.0},
      {CAN_SOURCE_RAW_CHANNEL, 0, 40, nullptr, kordal::can::kSendOnNewValues},
      {CAN_SOURCE_RAW_CHANNEL, 0, 39, live, kordal::can::kSendOnNewValues},
      {CAN_SOURCE_ANALYSIS_RESULT, 0, 40, live, kordal::can::kSendOnNewValues},
  };
  for (const Case& c : cases) {
    CANOutputMessage message{};
    CANSignal signal{};
    signal.source_kind = c.kind;
    signal.type_index = c.type;
    signal.source_channel_index = c.channel;
    signal.source_file = c.file;
    message.signals = &signal;
    EXPECT_EQ(kordal::can::CANMessageInterval(message, daq_), c.interval) << c.kind << " " << c.type;
  }
}

}  // namespace
