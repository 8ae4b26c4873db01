// The channel editor's device-dependent choices without their windows: the clock and trigger
// terminals with the channels that use them, the clock filter's position and the input filter
// times of a low-speed frequency channel.
#include "dialogs/daq_channel/device_dependent_choices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "dialogs/daq_channel/clock_page_model.h"
#include "tests/daq/daq_fixture.h"

namespace {

using namespace kordal::dialogs;

class DeviceDependentChoices : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    device_ = daq_test::AddDevice(&daq().devices, "Dev1", 0x11);
    kordal::daq::FreeChannelInfoList(&device_->pfi_lines);
    kordal::daq::FreeChannelInfoList(&device_->trigger_sources);
    for (const char* name : {"/Dev1/PFI0", "/Dev1/PFI1", "/Dev1/PFI2"})
      kordal::daq::AppendChannelInfo(&device_->pfi_lines, name, 0);
    kordal::daq::AppendChannelInfo(&device_->trigger_sources, "/Dev1/port0/line0", 0);
    kordal::daq::AppendChannelInfo(&device_->trigger_sources, "/Dev1/port0/line1", 1);  // reserved
    kordal::daq::AppendChannelInfo(&device_->trigger_sources, "/Dev1/ai0", 5);          // an input, marked
  }
  void AddChannel(const char* name, const char* terminal, uint32_t type) {
    DAQChannel* channel = daq_test::Append(&daq().daq_channels);
    std::snprintf(channel->name, sizeof channel->name, "%s", name);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", terminal);
    channel->type = type;
  }
  DAQDeviceInfo* device_ = nullptr;
};

TEST_F(DeviceDependentChoices, AChannelIsFoundByItsTerminalAndType) {
  AddChannel("CAM", "/Dev1/PFI1", CHANNEL_CID);
  AddChannel("CPS", "/Dev1/PFI1", CHANNEL_CPS);
  AddChannel("CPS2", "/Dev1/PFI1", CHANNEL_CPS);
  std::string name = "left over";
  EXPECT_TRUE(FindChannelUsingTerminal(daq(), "/Dev1/PFI1", CHANNEL_CPS, &name));
  EXPECT_EQ(name, "CPS") << "the first in list order";
  EXPECT_TRUE(FindChannelUsingTerminal(daq(), "/Dev1/PFI1", CHANNEL_CID, nullptr));
  name = "left over";
  EXPECT_FALSE(FindChannelUsingTerminal(daq(), "/Dev1/PFI0", CHANNEL_CPS, &name));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(FindChannelUsingTerminal(daq(), nullptr, CHANNEL_CPS, &name));
  EXPECT_EQ(TerminalUseType(5), 14u);
  EXPECT_EQ(TerminalUseType(6), 15u);
  for (int mode : {1, 2, 7, 8, 10}) EXPECT_EQ(TerminalUseType(mode), 0u) << mode;
}

TEST_F(DeviceDependentChoices, TerminalListsNameTheirUsersAndOfferAReservedLineOnlyToIt) {
  struct Case {
    const char* what;
    bool cps_on_line1;
    TerminalList list;
    bool include_used;
    uint32_t use_type;
    const char* select;
    std::vector<std::string> labels;
    int selection;
  };
  const std::vector<std::string> pfi = {"/Dev1/PFI0", "/Dev1/PFI1 (CPS)", "/Dev1/PFI2"};
  const std::vector<std::string> pfi_plain = {"/Dev1/PFI0", "/Dev1/PFI1", "/Dev1/PFI2"};
  AddChannel("CPS", "", CHANNEL_CPS);
  DAQChannel* cps = daq().daq_channels;
  for (const Case& c : {
           Case{"clock, encoder: the CPS named", false, TerminalList::kPfiTerminals, false, CHANNEL_CPS, "/Dev1/PFI1",
                pfi, 1},
           Case{"trigger: no annotation for a CPS", false, TerminalList::kPfiTerminals, false, CHANNEL_CID,
                "/Dev1/PFI2", pfi_plain, 2},
           Case{"another mode names nobody", false, TerminalList::kPfiTerminals, false, 0, "", pfi_plain, -1},
           Case{"trigger wheel, reserved line unused: left out", false, TerminalList::kDigitalLines, true,
                CHANNEL_CPS, "/Dev1/port0/line1", {"/Dev1/port0/line0"}, -1},
           Case{"trigger wheel, reserved line a CPS uses: offered", true, TerminalList::kDigitalLines, true,
                CHANNEL_CPS, "/Dev1/port0/line1", {"/Dev1/port0/line0", "/Dev1/port0/line1 (CPS)"}, 1},
           Case{"used but include-used off: left out", true, TerminalList::kDigitalLines, false, CHANNEL_CPS,
                "/Dev1/port0/line0", {"/Dev1/port0/line0"}, 0},
           Case{"a terminal not offered selects nothing", false, TerminalList::kPfiTerminals, false, CHANNEL_CPS,
                "/Dev1/PFI9", pfi, -1},
       }) {
    std::snprintf(cps->physical_channel, sizeof cps->physical_channel, "%s",
                  c.cps_on_line1 ? "/Dev1/port0/line1" : "/Dev1/PFI1");
    const TerminalChoiceList list = TerminalChoiceEntries(daq(), device_, c.list, c.select, c.include_used, c.use_type);
    EXPECT_EQ(list.labels, c.labels) << c.what;
    EXPECT_EQ(list.selection, c.selection) << c.what;
  }
  EXPECT_TRUE(TerminalChoiceEntries(daq(), nullptr, TerminalList::kPfiTerminals, "", false, CHANNEL_CPS).labels.empty());
}

TEST(DeviceDependentChoicesText, AnEntrysTerminalEndsAtItsFirstBlank) {
  EXPECT_EQ(TerminalOfEntry("/Dev1/PFI1 (CPS)"), "/Dev1/PFI1");
  EXPECT_EQ(TerminalOfEntry("/Dev1/PFI1"), "/Dev1/PFI1");
  EXPECT_EQ(TerminalOfEntry(""), "");
  EXPECT_EQ(TerminalOfEntry(std::string(300, 'x')).size(), 255u);
}

TEST_F(DeviceDependentChoices, ClockFilterEntriesAndPositionsPerCategory) {
  kordal::daq::FreeChannelInfoList(&device_->counters);
  kordal::daq::AppendChannelInfo(&device_->counters, "Dev1/ctr0", 0);
  kordal::daq::AppendChannelInfo(&device_->counters, "Dev1/ctr1", 0);
  std::snprintf(daq().clock_filter, sizeof daq().clock_filter, "%s", "Dev1/ctr1");
  daq().clock_filter_enabled = 1;
  struct Case {
    uint32_t category;
    int clock_index;
    std::vector<std::string> entries;
    int stored;  // the selection of position -1
  };
  const std::vector<std::string> enabled = {"Disabled", "Enabled"};
  const std::vector<std::string> counters = {"Disabled", "Dev1/ctr0", "Dev1/ctr1"};
  for (const Case& c : {
           Case{15858, kEncoderClock, enabled, 1},       // X Series
           Case{15858, kInternalClock, enabled, 1},      // X Series, even on the time base
           Case{14643, kTriggerWheelClock, enabled, 1},  // any trigger wheel
           Case{14643, kEncoderClock, counters, 2},      // M Series encoder: the counters
           Case{14659, kEncoderClock, counters, 2},
           Case{14643, kInternalClock, {"Disabled"}, 0},
           Case{12345, kEncoderClock, {"Disabled"}, 0},
       }) {
    device_->product_category = c.category;
    const std::vector<std::string> entries = ClockFilterEntries(device_, c.clock_index);
    EXPECT_EQ(entries, c.entries) << c.category << " " << c.clock_index;
    EXPECT_EQ(ClockFilterSelection(daq(), entries, -1), c.stored) << c.category << " " << c.clock_index;
    EXPECT_EQ(ClockFilterSelection(daq(), entries, 1), entries.size() > 1 ? 1 : 0);
    EXPECT_EQ(ClockFilterSelection(daq(), entries, 7), 0) << "beyond the entries";
  }
  EXPECT_EQ(ClockFilterEntries(nullptr, kEncoderClock), (std::vector<std::string>{"Disabled"}));
  EXPECT_EQ(ClockFilterEntries(nullptr, kTriggerWheelClock), enabled);
}

TEST(DeviceDependentChoicesFilters, FrequencyFilterTimesByProductCategory) {
  DAQDeviceInfo device{};
  struct Case {
    uint32_t category;
    std::vector<std::string> entries;
  };
  for (const Case& c : {
           Case{14659, {"None", "112.5 ns", "6.4 µs", "2.56 ms"}},
           Case{14658, {"None", "112.5 ns", "6.4 µs", "2.56 ms"}},
           Case{14637, {"None", "112.5 ns", "6.4 µs", "2.56 ms"}},
           Case{14643, {"None", "125 ns", "6.425 µs", "2.56 ms"}},
           Case{15858, {"None", "90 ns", "5.12 µs", "2.56 ms"}},
           Case{14600, {"None"}},
       }) {
    device.product_category = c.category;
    EXPECT_EQ(FrequencyFilterEntries(&device), c.entries) << c.category;
  }
  EXPECT_EQ(FrequencyFilterEntries(nullptr), (std::vector<std::string>{"None"}));
  for (uint32_t stored : {0u, 3u}) EXPECT_EQ(FrequencyFilterSelection(stored, 4), static_cast<int>(stored));
  EXPECT_EQ(FrequencyFilterSelection(4, 4), 0);
  EXPECT_EQ(FrequencyFilterSelection(5, 4), 0) << "a stored 5 selects \"None\"";
}

}  // namespace
