// The kernel's device notifications as the program reads them: the PRODUCT field's USB
// identity, the notification block, and the kernel subscription that takes only the kernel's
// own messages.
#include "platform/devices/device_events.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

using kordal::device::DeviceChange;
using kordal::device::DeviceEvent;
using kordal::device::ParseUevent;
using kordal::device::ParseUsbProduct;

std::string Block(std::initializer_list<const char*> fields) {
  std::string block;
  for (const char* field : fields) {
    block += field;
    block += '\0';
  }
  return block;
}

TEST(UsbProduct, ThreeHexadecimalNumbersOfUpToFourDigits) {
  struct Case {
    const char* text;
    uint16_t vendor, product, release;
  };
  for (const Case& c : {Case{"3923/7272/100", 0x3923, 0x7272, 0x100}, Case{"1093/c4/1", 0x1093, 0xc4, 1},
                        Case{"ABCD/ef01/FfFf", 0xabcd, 0xef01, 0xffff}, Case{"0/0/0", 0, 0, 0}}) {
    const auto product = ParseUsbProduct(c.text);
    ASSERT_TRUE(product.has_value()) << c.text;
    EXPECT_EQ(product->vendor, c.vendor) << c.text;
    EXPECT_EQ(product->product, c.product) << c.text;
    EXPECT_EQ(product->release, c.release) << c.text;
  }
}

TEST(UsbProduct, AnythingElseIsRefused) {
  for (const char* text :
       {"", "3923", "3923/7272", "3923/7272/", "/7272/100", "3923//100", "3923/7272/100/1", "13923/7272/100",
        "3923/7272/10000", "3923/72 2/100", "g923/7272/100", "-1/7272/100", "3923/7272/100 ", "0x39/1/1"})
    EXPECT_FALSE(ParseUsbProduct(text).has_value()) << '"' << text << '"';
}

TEST(Uevent, AKernelBlockGivesTheChangeThePathAndTheProduct) {
  const std::string block = Block({"add@/devices/pci0000:00/0000:00:14.0/usb1/1-2", "ACTION=add",
                                   "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2", "SUBSYSTEM=usb",
                                   "DEVTYPE=usb_device", "PRODUCT=3923/7272/100", "TYPE=0/0/0", "SEQNUM=4711"});
  DeviceEvent event;
  ASSERT_TRUE(ParseUevent(block.data(), block.size(), &event));
  EXPECT_EQ(event.change, DeviceChange::kArrival);
  EXPECT_EQ(event.device_path, "/devices/pci0000:00/0000:00:14.0/usb1/1-2");
  EXPECT_EQ(event.subsystem, "usb");
  ASSERT_TRUE(event.product.has_value());
  EXPECT_EQ(event.product->vendor, 0x3923);
}

TEST(Uevent, ActionsOtherThanAddAndRemoveAreOtherChanges) {
  struct Case {
    const char* header;
    const char* action;
    DeviceChange change;
  };
  for (const Case& c : {Case{"remove@/devices/x", "ACTION=remove", DeviceChange::kRemoval},
                        Case{"bind@/devices/x", "ACTION=bind", DeviceChange::kOther},
                        Case{"change@/devices/x", "ACTION=change", DeviceChange::kOther}}) {
    const std::string block = Block({c.header, c.action, "SUBSYSTEM=block"});
    DeviceEvent event;
    ASSERT_TRUE(ParseUevent(block.data(), block.size(), &event)) << c.action;
    EXPECT_EQ(event.change, c.change) << c.action;
    EXPECT_FALSE(event.product.has_value());
  }
}

TEST(Uevent, BlocksThatAreNotKernelNotificationsAreRefusedAndLeaveTheEvent) {
  DeviceEvent event;
  event.subsystem = "kept";
  const std::string no_header = Block({"ACTION=add", "SUBSYSTEM=usb"});
  const std::string no_action = Block({"add@/devices/x", "SUBSYSTEM=usb"});
  const std::string udev = Block({"libudev", "ACTION=add"});
  for (const std::string& block : {no_header, no_action, udev, std::string()})
    EXPECT_FALSE(ParseUevent(block.data(), block.size(), &event));
  EXPECT_FALSE(ParseUevent(nullptr, 4, &event));
  EXPECT_EQ(event.subsystem, "kept");
}

TEST(Uevent, ABadProductOrAnUnterminatedLastFieldIsReadAsFarAsItGoes) {
  // The last field has no terminating NUL: it ends where the block ends.
  std::string block = Block({"add@/devices/x", "ACTION=add", "PRODUCT=zz/1/1", "garbage", "SUBSYSTEM=usb"});
  block.pop_back();
  DeviceEvent event;
  ASSERT_TRUE(ParseUevent(block.data(), block.size(), &event));
  EXPECT_FALSE(event.product.has_value());
  EXPECT_EQ(event.subsystem, "usb");
  // A size shorter than the text stops the reading there.
  const std::string whole = Block({"add@/devices/x", "ACTION=add", "PRODUCT=3923/1/1"});
  ASSERT_TRUE(ParseUevent(whole.data(), whole.size() - 9, &event));
  EXPECT_FALSE(event.product.has_value());
}

// Another socket's message reaches the subscription's socket (the kernel lets a process with
// the network administrator's right send it; the tests run as root) and is dropped there.
TEST(KernelSubscription, AMessageFromAnotherProcessIsDropped) {
  std::unique_ptr<kordal::device::Subscription> subscription(
      kordal::device::CurrentDeviceMonitor()->Subscribe(nullptr));
  ASSERT_NE(subscription, nullptr) << "no kernel device-event socket: " << std::strerror(errno);
  sockaddr_nl own{};
  socklen_t length = sizeof own;
  ASSERT_EQ(getsockname(subscription->notification_fd(), reinterpret_cast<sockaddr*>(&own), &length), 0);
  const int sender = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  ASSERT_GE(sender, 0) << std::strerror(errno);
  const std::string block =
      Block({"add@/devices/forged", "ACTION=add", "DEVPATH=/devices/forged", "PRODUCT=3923/7272/100"});
  sockaddr_nl target{};
  target.nl_family = AF_NETLINK;
  target.nl_pid = own.nl_pid;
  const ssize_t sent =
      sendto(sender, block.data(), block.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  const int send_error = errno;
  close(sender);
  ASSERT_EQ(sent, static_cast<ssize_t>(block.size()))
      << "the kernel refused the message to the subscription's socket: " << std::strerror(send_error);
  char peek[256];
  EXPECT_GT(recv(subscription->notification_fd(), peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT), 0)
      << "the forged message is waiting on the socket";
  DeviceEvent event;
  // The kernel's own notifications may arrive meanwhile; the forged one never comes out.
  while (subscription->NextEvent(&event)) EXPECT_NE(event.device_path, "/devices/forged");
}

}  // namespace
