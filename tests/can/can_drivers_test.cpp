#include "can/can_drivers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daq/daq_structure.h"

namespace {

TEST(CANDriverLoaded, FollowsTheVendorsBoundFlags) {
  DAQStructure daq;
  CANChannelSelection selection;
  const struct {
    uint32_t vendor;
    bool unbound, bound;
  } cases[] = {{1, true, true},  {8, true, true},   {2, false, true},  {3, false, true}, {5, false, true},
               {6, false, true}, {4, false, false}, {0, false, false}, {9, false, false}};
  for (const auto& c : cases) {
    selection.vendor = c.vendor;
    daq.kvaser_loaded = daq.vector_loaded = daq.peak_loaded = daq.etas_loaded = 0;
    EXPECT_EQ(can_driver_loaded(&daq, &selection), c.unbound) << c.vendor;
    daq.kvaser_loaded = daq.vector_loaded = daq.peak_loaded = daq.etas_loaded = 1;
    EXPECT_EQ(can_driver_loaded(&daq, &selection), c.bound) << c.vendor;
  }
  // Each vendor reads its own flag.
  daq.kvaser_loaded = 0;
  selection.vendor = 2;
  EXPECT_FALSE(can_driver_loaded(&daq, &selection));
  selection.vendor = 3;
  EXPECT_TRUE(can_driver_loaded(&daq, &selection));
  EXPECT_FALSE(can_driver_loaded(nullptr, &selection));
  EXPECT_FALSE(can_driver_loaded(&daq, nullptr));
}

TEST(VectorErrorText, KnownStatusesGiveTheirDescriptions) {
  const struct {
    uint16_t status;
    const char* text;
  } cases[] = {
      {10, "XL_ERR_QUEUE_IS_EMPTY: The receive queue of the port is empty. The user can proceed normally."},
      {110, "The user attempted to register something that is already registered or otherwise in use."},
      {117, "XL_ERR_NOT_IMPLEMENTED: The user called a feature which is not implemented."},
      {155, "XL_ERR_INVALID_HANDLE: The user passed an invalid handle."},
      {158, "XL_ERR_INIT_ACCESS_MISSING: Function call requires init access."},
      {255, "XL_ERROR: An unspecified error occurred."},
      {513, "XL_ERR_INVALID_DLC: DLC with invalid value."},
  };
  for (const auto& c : cases) {
    char buffer[256];
    EXPECT_EQ(can_vector_error_text(c.status, buffer, sizeof buffer), 0) << c.status;
    EXPECT_STREQ(buffer, c.text);
  }
  char buffer[256];
  for (uint16_t status : {0, 1, 11, 14, 101, 147, 160, 216, 518}) {
    EXPECT_EQ(can_vector_error_text(status, buffer, sizeof buffer), 0) << status;
    EXPECT_EQ(std::string(buffer).rfind("XL_", 0), 0u) << "named after its code: " << buffer;
  }
}

TEST(VectorErrorText, UnknownStatusesAndShortBuffers) {
  char buffer[256];
  for (uint16_t status : {2, 9999, 519, 65535}) {
    EXPECT_EQ(can_vector_error_text(status, buffer, sizeof buffer), 255) << status;
    EXPECT_STREQ(buffer, "Unknown Vector error message");
  }
  // The text is cut to the buffer and stays terminated; an empty buffer is left alone.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(can_vector_error_text(155, small, sizeof small), 0);
  EXPECT_STREQ(small, "XL_ERR_");
  EXPECT_EQ(can_vector_error_text(9999, nullptr, 0), 255);
}

TEST(CANStatusText, SimulatedBusReadsOkAndUnknownVendorsNothing) {
  std::string text = "before";
  EXPECT_TRUE(kordal::can::ReadCANStatusText(kordal::can::CAN_VENDOR_SIMULATED, -5, &text));
  EXPECT_EQ(text, "OK");
  text = "before";
  EXPECT_FALSE(kordal::can::ReadCANStatusText(4, 0, &text));
  EXPECT_EQ(text, "before");
  EXPECT_FALSE(kordal::can::ReadCANStatusText(kordal::can::CAN_VENDOR_SIMULATED, 0, nullptr));
  // Vector's texts are the program's own table: no driver is called.
  EXPECT_TRUE(kordal::can::ReadCANStatusText(kordal::can::CAN_VENDOR_VECTOR, 155, &text));
  EXPECT_EQ(text, "XL_ERR_INVALID_HANDLE: The user passed an invalid handle.");
  text = "before";
  EXPECT_FALSE(kordal::can::ReadCANStatusText(kordal::can::CAN_VENDOR_VECTOR, 9999, &text));
  EXPECT_EQ(text, "before");
}

// Without a bound library the forwarding functions answer their "not bound" status, which
// reads as a failure: the status bar then shows the code.
TEST(CANStatusText, UnboundVendorsGiveNoText) {
  std::string text = "before";
  for (uint32_t vendor : {kordal::can::CAN_VENDOR_KVASER, kordal::can::CAN_VENDOR_PEAK, kordal::can::CAN_VENDOR_ETAS})
    EXPECT_FALSE(kordal::can::ReadCANStatusText(vendor, 3, &text)) << vendor;
  EXPECT_EQ(text, "before");
}

}  // namespace

namespace {

void AddEntry(DAQStructure& daq, uint32_t vendor, uint32_t channel, const char* name, const char* location = "") {
  CANHardwareChannel** tail = &daq.can_hardware;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = new CANHardwareChannel{vendor, channel, name, {}, false, nullptr};
  std::snprintf((*tail)->location, sizeof(*tail)->location, "%s", location);
}

class CANFindHardware : public ::testing::Test {
 protected:
  void SetUp() override {
    AddEntry(daq_, 2, 0, "Kvaser Leaf #1 (Channel 1)");
    AddEntry(daq_, 2, 1, "Kvaser Leaf #0 (Channel 1)");  // the same adapter after renumbering
    AddEntry(daq_, 5, 0x51, "PEAK PCAN-USB");
    AddEntry(daq_, 5, 0x52, "PEAK PCAN-USB");  // two identical adapters
    AddEntry(daq_, 6, 0, "ETAS ES581.4 Channel 1", "ETAS://USB/ES581.4:1/CAN:1");
    AddEntry(daq_, 1, 0, "Simulated CAN");
  }
  void TearDown() override { kordal::daq::FreeCANHardwareList(&daq_.can_hardware); }
  // The position of the entry found, -1 for none.
  int Find(uint32_t vendor, uint32_t channel, const char* name) const {
    const CANChannelSelection selection{vendor, channel, name};
    const CANHardwareChannel* found = can_find_hardware(&daq_, &selection);
    int position = 0;
    for (const CANHardwareChannel* e = daq_.can_hardware; e != nullptr; e = e->next, ++position)
      if (e == found) return position;
    return -1;
  }
  DAQStructure daq_;
};

TEST_F(CANFindHardware, ByVendorAndNumberOrByVendorAndName) {
  const struct {
    uint32_t vendor, channel;
    const char* name;
    int position;
  } cases[] = {
      {2, 1, "", 1},                             // no name: vendor and number
      {5, 0x52, "", 3},                          //
      {2, 7, "", -1},                            // no such number
      {2, 0, "Kvaser Leaf #0 (Channel 1)", 1},   // a name: the number is not compared
      {5, 0x99, "PEAK PCAN-USB", 2},             // equal names: the first in list order
      {3, 0, "PEAK PCAN-USB", -1},               // the right name with another vendor
      {5, 0x51, "PEAK PCAN-USB FD", -1},         // another name with the right number
      {2, 0, "kvaser leaf #1 (channel 1)", -1},  // case counts
      {1, 0, "", 5},                             //
      {1, 3, "Simulated CAN", 5},                //
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.vendor, c.channel, c.name), c.position) << c.vendor << " " << c.name;
  const CANChannelSelection any{1, 0, ""};
  EXPECT_EQ(can_find_hardware(nullptr, &any), nullptr);
  EXPECT_EQ(can_find_hardware(&daq_, nullptr), nullptr);
  DAQStructure empty;
  EXPECT_EQ(can_find_hardware(&empty, &any), nullptr);
}

// A worker's copy outlives the list it came from; the copy is taken under the mutex.
TEST_F(CANFindHardware, AWorkersCopyOutlivesARebuild) {
  CANHardwareChannel copy;
  copy.name = "untouched";
  EXPECT_FALSE(kordal::can::CopyCANHardware(&daq_, CANChannelSelection{3, 0, ""}, &copy));
  EXPECT_EQ(copy.name, "untouched");
  EXPECT_FALSE(kordal::can::CopyCANHardware(nullptr, CANChannelSelection{6, 0, ""}, &copy));
  ASSERT_TRUE(kordal::can::CopyCANHardware(&daq_, CANChannelSelection{6, 9, "ETAS ES581.4 Channel 1"}, &copy));
  BuildCANHardware(&daq_);  // frees every entry
  EXPECT_EQ(copy.vendor, 6u);
  EXPECT_EQ(copy.channel, 0u);
  EXPECT_EQ(copy.name, "ETAS ES581.4 Channel 1");
  EXPECT_STREQ(copy.location, "ETAS://USB/ES581.4:1/CAN:1");
  EXPECT_EQ(copy.next, nullptr);
}

}  // namespace
