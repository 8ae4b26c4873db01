#include "can/can_drivers.h"

#include <gtest/gtest.h>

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
