// Routing of received frames, fed from memory: AK over CAN, XCP through the installed handler
// and the CAN input channels' decoding.
#include "can/can_input_routing.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/can/can_input_fixture.h"

namespace {

using kordal::can::CANInputRoute;
using kordal::can::RouteCANFrame;

constexpr int32_t kAKId = 0x7F0, kMasterId = 0x200, kBroadcastId = 0x100, kDataId = 0x123;

struct HandedFrame {
  std::vector<uint8_t> bytes;
  bool operator==(const HandedFrame&) const = default;
};

class CANInputRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.daq_status = DAQ_RUNNING;
    daq_.ak_protocol = 1;
    daq_.ak_can_id = kAKId;
    daq_.xcp.transport = XCP_TRANSPORT_CAN;
    daq_.xcp.masterCanId = kMasterId;
    daq_.xcp.broadcastCanId = kBroadcastId;
    route_.daq = &daq_;
    route_.xcp_shared = true;
    route_.ak = &ak_;
    kordal::can::SetXCPFrameHandler([this](DAQStructure*, CANHandle*, bool, const uint8_t* data, uint32_t length) {
      handed_.push_back({std::vector<uint8_t>(data, data + length)});
    });
  }
  void TearDown() override {
    kordal::can::SetXCPFrameHandler({});
    FreeDAQConfig(&daq_);
  }
  void Route(int32_t id, std::vector<uint8_t> bytes) {
    const uint32_t length = uint32_t(bytes.size());
    bytes.resize(64, 0);
    RouteCANFrame(route_, id, bytes.data(), length, ++stamp_);
  }
  static double Value(const CANInputChannel* channel) { return channel->signal.last_value; }

  DAQStructure daq_;
  CANInputRoute route_;
  kordal::can::AKOverCANState ak_;
  std::vector<HandedFrame> handed_;
  uint32_t stamp_ = 1000;
};

TEST_F(CANInputRoutingTest, FramesGoToXCPOrTheChannelsByIdentifier) {
  CANInputChannel* ak_channel = AddCANInput(daq_, kAKId, 0, 8);
  CANInputChannel* master_channel = AddCANInput(daq_, kMasterId, 8, 8);
  Route(kAKId, {0x02, 0x00});  // AK protocol 1: an ordinary frame
  EXPECT_EQ(Value(ak_channel), 2.0);
  Route(kMasterId, {0xFF, 0x00});
  Route(kBroadcastId, {0xFF, 0x01});
  EXPECT_EQ(handed_, (std::vector<HandedFrame>{{{0xFF, 0x00}}, {{0xFF, 0x01}}}));
  EXPECT_EQ(Value(master_channel), 0.0) << "an XCP frame is not an input channel's";
  route_.xcp_shared = false;  // the XCP CAN channel is another channel
  Route(kMasterId, {0xFF, 0x07});
  EXPECT_EQ(handed_.size(), 2u);
  EXPECT_EQ(Value(master_channel), 7.0);
  daq_.xcp.transport = XCP_TRANSPORT_UDP;
  route_.xcp_shared = true;
  Route(kMasterId, {0xFF, 0x09});
  EXPECT_EQ(handed_.size(), 2u);
  EXPECT_EQ(Value(master_channel), 9.0);
  EXPECT_EQ(daq_.can_frames_received.load(), 5u);
  EXPECT_EQ(daq_.can_frames_decoded.load(), 3u);
}

TEST_F(CANInputRoutingTest, OfflineFramesAreCountedButNoValueChanges) {
  CANInputChannel* channel = AddCANInput(daq_, kDataId, 0, 16);
  daq_.daq_status = DAQ_OFFLINE;
  Route(kDataId, {0x34, 0x12});
  Route(kMasterId, {0xFF, 0x00});
  EXPECT_EQ(Value(channel), 0.0);
  EXPECT_EQ(channel->message.last_receive, 0u);
  EXPECT_EQ(handed_.size(), 1u) << "XCP is served offline too";
  EXPECT_EQ(daq_.can_frames_received.load(), 2u);
  EXPECT_EQ(daq_.can_frames_decoded.load(), 0u);
  daq_.daq_status = DAQ_STARTING;
  Route(kDataId, {0x34, 0x12});
  EXPECT_EQ(Value(channel), double(0x1234));
  EXPECT_EQ(channel->message.last_receive, stamp_);
}

TEST_F(CANInputRoutingTest, ChannelsOfOneIdentifierAndMultiplexedChannels) {
  CANInputChannel* low = AddCANInput(daq_, kDataId, 8, 8);
  CANInputChannel* high = AddCANInput(daq_, kDataId, 16, 8);
  CANInputChannel* mux1 = AddCANInput(daq_, kDataId, 24, 8, 1);
  CANInputChannel* mux2 = AddCANInput(daq_, kDataId, 24, 8, 2);
  CANInputChannel* no_mux = AddCANInput(daq_, kDataId, 24, 8, 1, 0);  // a multiplexer of length 0
  CANInputChannel* extended = AddCANInput(daq_, kDataId | kCANExtendedIdentifier, 8, 8);
  const struct {
    std::vector<uint8_t> frame;
    double low, high, mux1, mux2;
  } cases[] = {
      {{1, 0x11, 0x22, 0x33}, 0x11, 0x22, 0x33, 0},
      {{2, 0x44, 0x55, 0x66}, 0x44, 0x55, 0x33, 0x66},
      {{3, 0x77, 0x88, 0x99}, 0x77, 0x88, 0x33, 0x66},
      {{1, 0x01}, 0x01, 0, 0, 0x66},  // a short frame decodes zeros for its missing bytes
  };
  for (const auto& c : cases) {
    Route(kDataId, c.frame);
    EXPECT_EQ(Value(low), c.low);
    EXPECT_EQ(Value(high), c.high);
    EXPECT_EQ(Value(mux1), c.mux1);
    EXPECT_EQ(Value(mux2), c.mux2);
  }
  EXPECT_EQ(Value(no_mux), 0.0);
  EXPECT_EQ(no_mux->message.last_receive, 0u);
  EXPECT_EQ(Value(extended), 0.0) << "a 29-bit identifier is another identifier";
  Route(int32_t(kDataId | kCANExtendedIdentifier), {0, 0x5A});
  EXPECT_EQ(Value(extended), double(0x5A));
  EXPECT_EQ(daq_.can_frames_decoded.load(), 5u);
  Route(0x555, {1, 2, 3});
  EXPECT_EQ(daq_.can_frames_decoded.load(), 5u) << "a frame no channel takes is not decoded";
}

TEST_F(CANInputRoutingTest, WithoutAHandlerXCPFramesAreDropped) {
  kordal::can::SetXCPFrameHandler({});
  Route(kMasterId, {0xFF, 0x00});
  EXPECT_EQ(daq_.can_frames_received.load(), 1u);
}

TEST(XCPSharesCANInput, TheSelectionsNamesDecide) {
  DAQStructure daq;
  daq.can_input.name = "Kvaser Leaf 1";
  daq.xcp_can.name = "Kvaser Leaf 1";
  EXPECT_TRUE(kordal::can::XCPSharesCANInput(daq));
  daq.xcp_can.name = "kvaser leaf 1";
  EXPECT_FALSE(kordal::can::XCPSharesCANInput(daq));
}

}  // namespace
