// The Configure CANbus dialog's models: the channel and bus-speed choices of its three groups
// and the OK that writes the page back into the DAQStructure.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "daq/daq_structure.h"
#include "daq/records.h"
#include "dialogs/can_channel_choices.h"
#include "dialogs/configure_can_model.h"

namespace {

using namespace kordal::dialogs;

class CANConfigure : public ::testing::Test {
 protected:
  void TearDown() override {
    kordal::daq::FreeCANHardwareList(&daq_.can_hardware);
    can_free_message_list(&daq_.can_output_messages);
  }
  CANHardwareChannel* Add(uint32_t vendor, uint32_t channel, const char* name, bool fd = false) {
    CANHardwareChannel** tail = &daq_.can_hardware;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = kordal::daq::NewRecord<CANHardwareChannel>();
    (*tail)->vendor = vendor;
    (*tail)->channel = channel;
    (*tail)->name = name;
    (*tail)->fdCapable = fd;
    return *tail;
  }
  static CANChannelSelection Selection(uint32_t vendor, uint32_t channel, const char* name) {
    CANChannelSelection selection;
    selection.vendor = vendor;
    selection.channel = channel;
    selection.name = name;
    return selection;
  }
  DAQStructure daq_;
};

TEST(BusSpeeds, AnFDEntryOffersSixteenWithThePairsFirstOthersTheEightClassicRates) {
  const std::vector<uint32_t> fd_codes = {7, 8, 5, 6, 3, 4, 1, 2};
  const std::vector<uint32_t> classic = {1000000, 500000, 250000, 125000, 100000, 83333, 50000, 10000};
  std::vector<uint32_t> codes;
  for (const BusSpeedChoice& c : BusSpeedChoices(false)) codes.push_back(c.code);
  EXPECT_EQ(codes, classic);
  codes.clear();
  for (const BusSpeedChoice& c : BusSpeedChoices(true)) codes.push_back(c.code);
  std::vector<uint32_t> all = fd_codes;
  all.insert(all.end(), classic.begin(), classic.end());
  EXPECT_EQ(codes, all);
  EXPECT_STREQ(BusSpeedChoices(true)[0].label, "8 Mbit/s (500 kbit/s Arb) (CAN FD)");
  EXPECT_STREQ(BusSpeedChoices(false)[5].label, "83.333 kbit/s");
}

TEST_F(CANConfigure, ConfiguredSelectionsShowTheirEntryAndAStoredOddRateStays) {
  Add(2, 0, "Kvaser Leaf #0");
  Add(2, 1, "Kvaser Leaf #1", true);
  Add(1, 0, "Simulated CAN");
  daq_.can_input = Selection(2, 1, "Kvaser Leaf #1");
  daq_.can_input_bit_rate = 20000;
  daq_.can_output = Selection(1, 0, "Simulated CAN");
  daq_.can_output_bit_rate = 250000;
  daq_.xcp_can = Selection(5, 3, "PEAK gone");
  daq_.xcp_can_bit_rate = 125000;
  CANChannelChoices choices(&daq_);
  choices.ShowConfigured();
  EXPECT_EQ(choices.ChannelLabels(), (std::vector<std::string>{"Kvaser Leaf #0", "Kvaser Leaf #1", "Simulated CAN"}));
  EXPECT_EQ(choices.view(kCANInputGroup).position, 1u);
  EXPECT_TRUE(choices.view(kCANInputGroup).fd);
  EXPECT_EQ(choices.view(kCANInputGroup).speed, 20000u) << "no choice carries it, yet it stays";
  EXPECT_EQ(choices.view(kCANOutputGroup).position, 2u);
  EXPECT_FALSE(choices.view(kXCPGroup).position.has_value());
  EXPECT_FALSE(choices.view(kXCPGroup).has_speed_choices);
  // OK: the shown values, and a channel no longer detected keeps its selection and speed.
  CANOutputMessage* working = nullptr;
  ApplyCANDialog(&daq_, &working, choices, CANDialogValuesOf(daq_));
  EXPECT_EQ(daq_.can_input_bit_rate, 20000u);
  EXPECT_EQ(daq_.xcp_can.name, "PEAK gone");
  EXPECT_EQ(daq_.xcp_can_bit_rate, 125000u);
}

TEST_F(CANConfigure, ASelectionIsShownOnTheAdapterOfItsNameNotTheOneThatTookItsNumber) {
  Add(2, 0, "Kvaser USBcan #0");
  Add(2, 1, "Kvaser Leaf #7");  // the Leaf moved from number 0 to 1
  daq_.can_input = Selection(2, 0, "Kvaser Leaf #7");
  daq_.can_input_bit_rate = 500000;
  CANChannelChoices choices(&daq_);
  choices.ShowConfigured();
  EXPECT_EQ(choices.view(kCANInputGroup).position, 1u);
  CANChannelSelection read;
  ASSERT_TRUE(choices.ReadSelection(kCANInputGroup, &read));
  EXPECT_EQ(read.channel, 1u);
  EXPECT_EQ(read.name, "Kvaser Leaf #7");
}

TEST_F(CANConfigure, ASpeedIsCopiedOnlyToGroupsOnTheSameDetectedEntry) {
  Add(2, 0, "A");
  Add(2, 1, "B");
  struct Case {
    std::optional<std::size_t> input, output, xcp;
    uint32_t output_after, xcp_after;
  };
  const Case cases[] = {
      {0, 0, 1, 250000, 1000000},                    // input and output share A
      {0, 1, 1, 125000, 1000000},                    // entries apart: nothing copied
      {std::nullopt, std::nullopt, 0, 125000, 1000000},  // none shown: never copies
  };
  for (const Case& c : cases) {
    daq_.can_input = c.input ? Selection(2, static_cast<uint32_t>(*c.input), "") : Selection(9, 9, "none");
    daq_.can_output = c.output ? Selection(2, static_cast<uint32_t>(*c.output), "") : Selection(9, 9, "none");
    daq_.xcp_can = Selection(2, static_cast<uint32_t>(*c.xcp), "");
    daq_.can_input_bit_rate = 500000;
    daq_.can_output_bit_rate = 125000;
    daq_.xcp_can_bit_rate = 1000000;
    CANChannelChoices choices(&daq_);
    choices.ShowConfigured();
    choices.ChooseSpeed(kCANInputGroup, 250000);
    EXPECT_EQ(choices.BusSpeed(kCANOutputGroup, 125000), c.output_after);
    EXPECT_EQ(choices.BusSpeed(kXCPGroup, 1000000), c.xcp_after);
  }
}

TEST_F(CANConfigure, MovingAChannelOntoAnotherGroupsEntryKeepsItsOwnCode) {
  Add(2, 0, "A", true);
  Add(2, 1, "B");
  daq_.can_input = Selection(2, 0, "A");
  daq_.can_input_bit_rate = 250000;
  daq_.can_output = Selection(2, 1, "B");
  daq_.can_output_bit_rate = 125000;
  CANChannelChoices choices(&daq_);
  choices.ShowConfigured();
  choices.ChooseChannel(kCANOutputGroup, 0);
  EXPECT_EQ(choices.view(kCANOutputGroup).speed, 125000u);
  EXPECT_TRUE(choices.view(kCANOutputGroup).fd);
  EXPECT_EQ(choices.view(kCANInputGroup).speed, 250000u);
}

TEST_F(CANConfigure, TwoEqualNamesTakeTheFirstsFlagWhileOkReadsTheChosenPosition) {
  Add(2, 0, "Twin", true);
  Add(3, 4, "Twin", false);
  CANChannelChoices choices(&daq_);
  choices.ChooseChannel(kCANOutputGroup, 1);
  EXPECT_TRUE(choices.view(kCANOutputGroup).fd);
  EXPECT_EQ(choices.view(kCANOutputGroup).speed, 500000u) << "no code before: the default";
  CANChannelSelection read;
  ASSERT_TRUE(choices.ReadSelection(kCANOutputGroup, &read));
  EXPECT_EQ(read.vendor, 3u);
  EXPECT_EQ(read.channel, 4u);
}

TEST_F(CANConfigure, OkSwapsTheListsAndWritesTheModesAsTheBoxesSay) {
  struct Case {
    int32_t ak_before;
    bool ak_ticked;
    int32_t ak_after;
    uint32_t xcp_before;
    bool xcp_ticked;
    uint32_t xcp_after;
  };
  const Case cases[] = {{5, false, 1, 3, false, 0}, {2, false, 2, 1, false, 1}, {4, false, 4, 2, false, 2},
                        {3, true, 5, 1, true, 3},   {1, true, 5, 0, true, 3}};
  for (const Case& c : cases) {
    daq_.ak_protocol = c.ak_before;
    daq_.xcp_transport = c.xcp_before;
    CANChannelChoices choices(&daq_);
    CANDialogValues values = CANDialogValuesOf(daq_);
    values.ak_enabled = c.ak_ticked;
    values.xcp_enabled = c.xcp_ticked;
    values.ak_can_id = 0x123;
    values.xcp_master_id = 0x7FF;
    CANOutputMessage* working = kordal::daq::NewRecord<CANOutputMessage>();
    working->identifier = 0x42;
    ApplyCANDialog(&daq_, &working, choices, values);
    EXPECT_EQ(working, nullptr);
    ASSERT_NE(daq_.can_output_messages, nullptr);
    EXPECT_EQ(daq_.can_output_messages->identifier, 0x42u);
    EXPECT_EQ(daq_.ak_protocol, c.ak_after);
    EXPECT_EQ(daq_.xcp_transport, c.xcp_after);
    EXPECT_EQ(daq_.ak_can_id, 0x123u);
    EXPECT_EQ(daq_.xcp_can_master_id, 0x7FFu);
  }
}

TEST_F(CANConfigure, AStoredFormatOtherThanSignedShowsFloatAndStoresTwo) {
  for (const auto& [stored, shown_signed, written] : {std::tuple{4u, true, 4u}, std::tuple{7u, false, 2u},
                                                      std::tuple{2u, false, 2u}}) {
    daq_.can_default_data_type = stored;
    const CANDialogValues values = CANDialogValuesOf(daq_);
    EXPECT_EQ(values.signed_format, shown_signed) << stored;
    CANChannelChoices choices(&daq_);
    CANOutputMessage* working = nullptr;
    ApplyCANDialog(&daq_, &working, choices, values);
    EXPECT_EQ(daq_.can_default_data_type, written) << stored;
  }
}

TEST_F(CANConfigure, AnyCANFDCodeWrittenAsksForTheOneWarning) {
  Add(2, 0, "A", true);
  Add(2, 1, "B", true);
  daq_.can_input = Selection(2, 0, "A");
  daq_.can_output = Selection(2, 1, "B");
  daq_.xcp_can = Selection(2, 1, "B");
  struct Case {
    uint32_t input, output;
    bool warned;
  };
  for (const Case& c : {Case{5, 7, true}, Case{500000, 8, true}, Case{500000, 9, false}, Case{500000, 0, false}}) {
    daq_.can_input_bit_rate = c.input;
    daq_.can_output_bit_rate = c.output;
    daq_.xcp_can_bit_rate = c.output;
    CANChannelChoices choices(&daq_);
    choices.ShowConfigured();
    CANOutputMessage* working = nullptr;
    EXPECT_EQ(ApplyCANDialog(&daq_, &working, choices, CANDialogValuesOf(daq_)), c.warned) << c.input;
  }
}

TEST(CANIdentifiers, OnlyStandardIdentifiersAreTaken) {
  EXPECT_TRUE(IsStandardCANIdentifier(0));
  EXPECT_TRUE(IsStandardCANIdentifier(0x7FF));
  EXPECT_FALSE(IsStandardCANIdentifier(0x800));
  EXPECT_FALSE(IsStandardCANIdentifier(0x80000123u));
}

}  // namespace
