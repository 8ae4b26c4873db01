// The A2L of every hardware template, written as Acquisition > Export Database writes it once the
// XCP slave has started on the template's live data source, read back by tests/comms/data/
// a2l_check.py: every MEASUREMENT it publishes is taken by WRITE_DAQ on every event, its list
// starts, and a firing of the event (a whole cycle on the crank-angle event) sends it with a
// value, never the no-value pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "comms/xcp_a2l.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_lists.h"
#include "comms/xcp_daq_sender.h"
#include "comms/xcp_events.h"
#include "comms/xcp_slave.h"
#include "daq/daq_structure.h"
#include "tests/comms/a2l_fixture.h"
#include "tests/comms/xcp_command_bytes.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

using namespace xcp_bytes;

// The templates the Configure DAQ dialog's chooser offers, the blank one among them.
const int32_t kTemplates[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// Two cycles shown and one in reserve: slot 1 is the cycle every event sends.
constexpr uint32_t kSlot = 1;

uint32_t g_now = 1000000;

class TemplateA2L : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(live_.Build());
    DAQStructure& daq = *live_.daq;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, daq.file_channel_count));
    // Both cycles 60 ms long on every channel.
    for (uint32_t c = 0; c < daq.slot_count; ++c)
      for (uint32_t slot = 0; slot < daq.cycles + daq.buffer_cycles; ++slot)
        daq.slot_cycle_times[c][slot].store(1000000 + 60000 * slot);
    std::filesystem::create_directories(folder_);
    StartSlave();
  }
  void TearDown() override {
    kordal::comms::SetXCPNetworkSettings({});
    std::filesystem::remove_all(folder_);
  }
  // The XCP slave on loopback TCP starts on the live source as the program starts it, which
  // sets the record the A2L describes; it is then left, and the commands go straight to the
  // command processor with no transport, which takes every packet in full and sends none.
  void StartSlave() {
    DAQStructure& daq = *live_.daq;
    kordal::comms::SetXCPNetworkSettings({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
    daq.xcp_transport = XCP_TRANSPORT_TCP;
    daq.xcp_port = 0;
    daq.xcp_version = kXCPVersion14;
    kordal::comms::XCPSlaveSeams seams;
    seams.clock = [] { return g_now; };
    seams.sleep = [](uint32_t) {};
    kordal::comms::XCPSlave slave(&daq, seams);
    slave.Start();
    slave.Pass(false);
    ASSERT_EQ(daq.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
    ASSERT_TRUE(kordal::comms::WriteA2LFile(&daq, &daq.xcp, a2l_.string()));
    daq.xcp.transport = 0;
  }
  Bytes Send(const Bytes& command) { return xcp_process(live_.daq.get(), uint16_t(command.size()), command.data()); }
  // The most entries one ODT of a list on `event` may have within the work budget.
  uint8_t EntriesWithinBudget(uint16_t event) {
    EXPECT_EQ(Send(FreeDaq()), kOk);
    for (const Bytes& command : {AllocDaq(1), ListMode(0x10, 0, event), AllocOdt(0, 1)}) EXPECT_EQ(Send(command), kOk);
    uint32_t low = 0, high = 255;  // `low` is taken, above `high` is not
    while (low < high) {
      const uint32_t middle = (low + high + 1) / 2;
      if (Send(AllocEntries(0, 0, uint8_t(middle))) == kOk) {
        low = middle;
        EXPECT_EQ(Send(FreeDaq()), kOk);
        for (const Bytes& command : {AllocDaq(1), ListMode(0x10, 0, event), AllocOdt(0, 1)})
          EXPECT_EQ(Send(command), kOk);
      } else {
        high = middle - 1;
      }
    }
    return uint8_t(low);
  }
  // One list on `event` of the measurements from `first` on, as many as `entries`; started and
  // fired. False after a failure was recorded.
  bool MeasureOnEvent(const std::vector<kordal::test::A2LCheck::Measurement>& measurements, size_t first,
                      uint8_t entries, uint16_t event, kordal::comms::XCPEvents& events) {
    DAQStructure& daq = *live_.daq;
    EXPECT_EQ(Send(FreeDaq()), kOk);
    for (const Bytes& command :
         {AllocDaq(1), ListMode(0x10, 0, event), AllocOdt(0, 1), AllocEntries(0, 0, entries), SetPtr(0, 0, 0)})
      if (Send(command) != kOk) return false;
    for (uint8_t e = 0; e < entries; ++e) {
      const Bytes reply = Send(Write(4, measurements[first + e].address));
      if (reply != kOk) {
        ADD_FAILURE() << "WRITE_DAQ of " << measurements[first + e].identifier << " refused on event " << event;
        return false;
      }
    }
    if (Send(StartStop(1, 0)).front() != 0xFF) {
      ADD_FAILURE() << "the list of " << measurements[first].identifier << " did not start on event " << event;
      return false;
    }
    uint32_t sent = 0;
    if (event == daq.xcp.crankAngleEvent) {
      sent = events.SampleCrankAngleEvent(daq, kSlot);
    } else {
      std::lock_guard<std::mutex> lock(daq.xcp.mutex);
      sent = xcp_send_daq(&daq.xcp, event, g_now, kSlot);
    }
    EXPECT_GE(sent, entries) << "event " << event;
    const XCPODT& odt = daq.xcp.daqLists[0].odts[0];
    for (uint8_t e = 0; e < entries; ++e) {
      uint32_t value = 0;
      std::memcpy(&value, &odt.dtoBuffer[5 + 4 * e], 4);
      EXPECT_NE(value, kXCPNoValue) << measurements[first + e].identifier << " on event " << event;
    }
    return sent >= entries;
  }

  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures live_{GetParam(), [](DAQStructure& d) {
                                          d.cycles = 2;
                                          d.buffer_cycles = 1;
                                          d.stats_cycles = 2;
                                        }};
  std::filesystem::path folder_ = kordal::test::UniqueTempPath("template_a2l");
  std::filesystem::path a2l_ = folder_ / "export.a2l";
};

TEST_P(TemplateA2L, EveryMeasurementIsTakenAndSentOnEveryEvent) {
  const kordal::test::A2LCheck check = kordal::test::CheckA2LFile(a2l_.string());
  ASSERT_EQ(check.status, 0) << (check.errors.empty() ? "" : check.errors.front());
  ASSERT_GT(check.measurements.size(), 32u) << "the engine parameters and the template's channels";
  DAQStructure& daq = *live_.daq;
  kordal::comms::XCPEvents events([] { return g_now; });
  events.StartClock();
  events.SetUp(daq);
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (uint16_t event = 0; event < daq.xcp.maxEventChannel; ++event) {
    const uint8_t most = EntriesWithinBudget(event);
    ASSERT_GT(most, 0u) << "event " << event;
    for (size_t first = 0; first < check.measurements.size(); first += most) {
      const uint8_t entries = uint8_t(std::min<size_t>(most, check.measurements.size() - first));
      ASSERT_TRUE(MeasureOnEvent(check.measurements, first, entries, event, events));
    }
  }
}

// Three templates, of 3,676, 6,271 and (the largest) 16,651 measurements.
const int32_t kThreeTemplates[] = {2, 5, 11};

class ThreeTemplateA2L : public TemplateA2L {};

// The prescaler as the A2L and DAQ_PROPERTIES both say: neither offers one, and on every event a
// list's mode with another prescaler than 1 is refused with ERR_OUT_OF_RANGE, the list keeping
// the event it had; 1 is taken.
TEST_P(ThreeTemplateA2L, APrescalerIsRefusedAsTheA2LAndDAQPropertiesSay) {
  const kordal::test::A2LCheck check = kordal::test::CheckA2LFile(a2l_.string());
  ASSERT_EQ(check.status, 0) << (check.errors.empty() ? "" : check.errors.front());
  ASSERT_EQ(Send(Connect()).size(), 8u);
  ASSERT_EQ(Send(AllocDaq(1)), kOk);
  const Bytes processor = Send({XCP_GET_DAQ_PROCESSOR_INFO});
  ASSERT_EQ(processor.size(), 8u);
  EXPECT_EQ(check.prescaler_supported, (processor[1] & 0x02) != 0) << "the A2L and DAQ_PROPERTIES agree";
  EXPECT_FALSE(check.prescaler_supported);
  const uint16_t events = live_.daq->xcp.maxEventChannel;
  for (uint16_t event = 0; event < events; ++event) {
    const uint16_t before = uint16_t(event == 0 ? events - 1 : event - 1);
    ASSERT_EQ(Send(ListMode(0x10, 0, before)), kOk);
    for (const uint8_t prescaler : {0, 2, 3, 255})
      EXPECT_EQ(Send(ListMode(0x10, 0, event, prescaler)), (Bytes{0xFE, 0x22})) << event << " " << int(prescaler);
    EXPECT_EQ(Send(GetListMode(0))[4], uint8_t(before)) << event;
    EXPECT_EQ(Send(ListMode(0x10, 0, event)), kOk) << event;
  }
}

// What WRITE_DAQ takes is what the A2L publishes. Every MEASUREMENT is taken, and of a sweep
// round them only they are: every statistic selector of each published channel, item and kind;
// every item, with the value's own selector, of each channel (and one past the last) in each
// kind; and the kinds the address model has no values for. The others, PMAX1's selector 0x80
// and item 9 of CYLPR1_CA's kind among them, are refused with ERR_ACCESS_DENIED.
TEST_P(ThreeTemplateA2L, WriteDaqTakesExactlyTheAddressesTheA2LPublishes) {
  const kordal::test::A2LCheck check = kordal::test::CheckA2LFile(a2l_.string());
  ASSERT_EQ(check.status, 0) << (check.errors.empty() ? "" : check.errors.front());
  std::set<uint32_t> published;
  std::set<std::tuple<uint32_t, uint32_t, uint32_t>> places;  // kind, channel, item
  uint32_t pmax1 = 0, cylpr1_ca = 0, channels = 0;
  for (const kordal::test::A2LCheck::Measurement& m : check.measurements) {
    published.insert(m.address);
    places.insert({m.kind, m.channel, m.item});
    channels = std::max(channels, m.channel + 1);
    if (m.identifier == "PMAX1") pmax1 = m.address;
    if (m.identifier == "CYLPR1_CA") cylpr1_ca = m.address;
  }
  ASSERT_NE(pmax1, 0u);
  ASSERT_NE(cylpr1_ca, 0u);
  std::set<uint32_t> sweep(published.begin(), published.end());
  for (const auto& [kind, channel, item] : places)
    for (int32_t selector = -1; selector < 255; ++selector) sweep.insert(xcp_encode_address(kind, channel, item, selector));
  for (uint32_t kind = 0; kind < 8; ++kind)
    for (uint32_t channel = 0; channel <= channels; ++channel)
      for (uint32_t item = 0; item < 512; ++item) sweep.insert(xcp_encode_address(kind, channel, item, -1));
  const uint32_t unpublished[] = {xcp_encode_address(2, (pmax1 >> 19) & 0x3FF, (pmax1 >> 10) & 0x1FF, 0x80),
                                  xcp_encode_address(3, (cylpr1_ca >> 19) & 0x3FF, 9, -1)};
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0)})
    ASSERT_EQ(Send(command), kOk);
  const Bytes denied{0xFE, 0x24};
  size_t taken = 0, refused = 0;
  for (const uint32_t address : sweep) {
    const Bytes reply = Send(Write(4, address));
    if (reply == kOk) {
      ++taken;
      EXPECT_EQ(published.count(address), 1u) << std::hex << "taken, not in the A2L: 0x" << address;
      ASSERT_EQ(Send(SetPtr(0, 0, 0)), kOk);
    } else {
      ++refused;
      EXPECT_EQ(published.count(address), 0u) << std::hex << "in the A2L, refused: 0x" << address;
      EXPECT_EQ(reply, denied) << std::hex << "0x" << address;
    }
    if ((taken + refused) % 4096 == 0) log_.Clear();
  }
  EXPECT_EQ(taken, published.size());
  for (const uint32_t address : unpublished) {
    EXPECT_EQ(Send(Write(4, address)), denied) << std::hex << "0x" << address;
    EXPECT_EQ(published.count(address), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateA2L, ::testing::ValuesIn(kTemplates));
INSTANTIATE_TEST_SUITE_P(Templates, ThreeTemplateA2L, ::testing::ValuesIn(kThreeTemplates));

}  // namespace
