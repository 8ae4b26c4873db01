// The main window's device notices, fed as the kernel's records through the platform layer's
// reader: what is logged and which device lists are marked out of date.
#include "app/run/device_notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "can/can_drivers.h"
#include "daq/daq_structure.h"
#include "daq/device_change.h"
#include "tests/support/log_capture.h"
#include "tests/support/socket_device_monitor.h"

namespace {

using kordal::testing::SocketDeviceMonitor;

class DeviceNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    subscription_.reset(monitor_.Subscribe(nullptr));
    ASSERT_NE(subscription_, nullptr);
    NIDeviceRescanNeeded = 0;
    CANDeviceRescanNeeded = 0;
  }
  void TearDown() override {
    NIDeviceRescanNeeded = 0;
    CANDeviceRescanNeeded = 0;
  }

  // Sends the record and hands every notice it gave to the main window's handling.
  int Deliver(const std::string& record, const DAQStructure* daq) {
    EXPECT_TRUE(monitor_.Send(record));
    int delivered = 0;
    kordal::device::DeviceEvent event;
    while (subscription_->NextEvent(&event)) {
      kordal::app::NoteDeviceNotice(event, daq);
      ++delivered;
    }
    return delivered;
  }

  SocketDeviceMonitor monitor_;
  std::unique_ptr<kordal::device::Subscription> subscription_;
  LogCapture log_{LOG_SILENT};
};

TEST_F(DeviceNotices, VendorsAreLoggedAndAPlugMarksBothListsOnlyWithAConfiguration) {
  struct Case {
    const char* action;
    const char* subsystem;
    const char* product;
    bool with_daq;
    const char* logged;  // null: nothing
    bool marked;
  };
  const Case cases[] = {
      {"add", "usb", "3923/7272/100", true, "National Instruments device detected (Vendor ID 0x3923)", true},
      {"add", "usb", "3923/7272/100", false, "National Instruments device detected (Vendor ID 0x3923)", false},
      {"remove", "usb", "1093/c4/1", true, "National Instruments device detected (Vendor ID 0x1093)", true},
      {"remove", "usb", "c72/c/101", true, "CAN hardware detected (Vendor ID 0x0C72)", true},
      {"add", "usb", "bfd/107/100", false, "CAN hardware detected (Vendor ID 0x0BFD)", false},
      {"add", "usb", "46d/c52b/1211", true, nullptr, true},  // every plug changes the device tree
      {"remove", "net", "", true, nullptr, true},
      {"add", "usb", "46d/c52b/1211", false, nullptr, false},
      {"bind", "usb", "3923/7272/100", true, nullptr, false},
      {"change", "usb", "c72/c/101", true, nullptr, false},
  };
  DAQStructure daq;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.product + (c.with_daq ? " with" : " without"));
    NIDeviceRescanNeeded = 0;
    CANDeviceRescanNeeded = 0;
    log_.Clear();
    ASSERT_EQ(Deliver(SocketDeviceMonitor::Record(c.action, c.subsystem, c.product), c.with_daq ? &daq : nullptr), 1);
    if (c.logged != nullptr)
      EXPECT_EQ(log_.Entries(), std::vector<std::string>{c.logged});
    else
      EXPECT_TRUE(log_.Entries().empty());
    EXPECT_EQ(NIDeviceRescanNeeded.load(), c.marked ? 1 : 0);
    EXPECT_EQ(CANDeviceRescanNeeded.load(), c.marked ? 1 : 0);
  }
}

TEST_F(DeviceNotices, RecordsThatAreNoKernelNoticeGiveNothing) {
  DAQStructure daq;
  std::string no_header = SocketDeviceMonitor::Record("add", "usb", "3923/7272/100");
  no_header.replace(0, no_header.find('\0'), "libudev");  // udev's re-broadcast starts so
  // Cut inside the PRODUCT field: the record is read within its received length only.
  const std::string record = SocketDeviceMonitor::Record("add", "usb", "3923/7272/100");
  const std::string cut = record.substr(0, record.find("PRODUCT=") + 10);
  EXPECT_EQ(Deliver(no_header, &daq), 0);
  EXPECT_EQ(Deliver(std::string(), &daq), 0);
  EXPECT_EQ(Deliver(cut, &daq), 1);  // a plug of a device whose identity is unreadable
  EXPECT_TRUE(log_.Entries().empty());
}

TEST(CANDeviceList, ARebuildClearsTheMark) {
  DAQStructure daq;
  CANDeviceRescanNeeded = 1;
  BuildCANHardware(&daq);
  EXPECT_EQ(CANDeviceRescanNeeded.load(), 0);
  kordal::daq::FreeCANHardwareList(&daq.can_hardware);
}

TEST(NIDeviceList, TheRunStartsWordAndDiscoverysAreOne) {
  EXPECT_EQ(&daq_rebuild_needed, &NIDeviceRescanNeeded);
}

}  // namespace
