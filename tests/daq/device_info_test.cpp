#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daq/device_info.h"
#include "daq_fixture.h"

namespace {

using kordal::daq::kChannelInfoImageSize;
using kordal::daq::kDeviceInfoImageSize;

uint32_t U32At(const uint8_t* image, std::size_t at) {
  return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
         uint32_t(image[at + 3]) << 24;
}

bool ZeroBytes(const uint8_t* image, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (image[i] != 0) return false;
  return true;
}

// A device whose every member, filler-adjacent ones included, holds a distinctive value
// and whose links point somewhere, as a sender's record does.
DAQDeviceInfo* SampleDevice() {
  DAQDeviceInfo* list = nullptr;
  DAQDeviceInfo* device = daq_test::AddDevice(&list, "cDAQ1Mod1", 0x01A2B3C4);
  std::memset(device->product_type, 'T', sizeof device->product_type);  // no terminator in the field
  device->product_number = 0x7402;
  device->product_category = 14643;
  device->simulated = 1;
  device->simultaneous_sampling = 1;
  device->max_ai_rate = 250000.0;
  device->max_counter_timebase = 80e6;
  device->counter_size = 32;
  device->ai_channel_count = 2;
  device->counter_count = 1;
  device->pfi_count = 1;
  device->timebase_count = 1;
  device->trigger_source_count = 3;  // a chassis: one more than its list
  device->ai_range_mask = 0x7;
  device->from_backup = 1;
  device->remote = 1;
  device->next = device;  // a link the image must not carry
  return device;
}

void FreeSample(DAQDeviceInfo* device) {
  device->next = nullptr;
  FreeDeviceList(&device);
}

TEST(DeviceImage, HasTheFixedLayoutWithZeroLinksAndFillers) {
  DAQDeviceInfo* device = SampleDevice();
  uint8_t image[kDeviceInfoImageSize];
  std::memset(image, 0xEE, sizeof image);
  kordal::daq::WriteDeviceInfoImage(*device, image);

  EXPECT_EQ(U32At(image, 0), 7u);
  EXPECT_STREQ(reinterpret_cast<char*>(image + 4), "cDAQ1Mod1");
  EXPECT_TRUE(ZeroBytes(image, 4 + 9, 260));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image + 260)), std::string(255, 'T'));
  EXPECT_EQ(image[515], 0);
  EXPECT_EQ(U32At(image, 516), 0x01A2B3C4u);
  EXPECT_EQ(U32At(image, 520), 0x7402u);
  EXPECT_EQ(U32At(image, 524), 14643u);
  EXPECT_EQ(image[528], 1);
  EXPECT_EQ(image[529], 1);
  EXPECT_TRUE(ZeroBytes(image, 530, 536));
  double rate, timebase;
  std::memcpy(&rate, image + 536, 8);  // little-endian IEEE on this machine
  std::memcpy(&timebase, image + 544, 8);
  EXPECT_EQ(rate, 250000.0);
  EXPECT_EQ(timebase, 80e6);
  const uint32_t words[] = {32, 2, 1, 1, 1, 3, 0x7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(U32At(image, 552 + 4 * i), words[i]) << i;
  EXPECT_TRUE(ZeroBytes(image, 580, 624));  // filler and the five list links
  EXPECT_EQ(image[624], 1);
  EXPECT_EQ(image[625], 1);
  EXPECT_TRUE(ZeroBytes(image, 626, 640));  // filler and the next link
  FreeSample(device);
}

TEST(DeviceImage, EntryImageHasTheFixedLayout) {
  DAQChannelInfo entry{};
  std::memset(entry.name, 'n', sizeof entry.name);
  entry.attribute = 80000;
  entry.next = &entry;
  uint8_t image[kChannelInfoImageSize];
  std::memset(image, 0xEE, sizeof image);
  kordal::daq::WriteChannelInfoImage(entry, image);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image)), std::string(255, 'n'));
  EXPECT_EQ(U32At(image, 256), 80000u);
  EXPECT_TRUE(ZeroBytes(image, 260, 272));
}

TEST(DeviceImage, ARoundTripKeepsTheRecordAndItsLists) {
  DAQDeviceInfo* device = SampleDevice();
  std::vector<uint8_t> bytes;
  kordal::daq::AppendDeviceImages(*device, &bytes);
  // Five counted lists: 2 + 1 + 1 + 2 + 1 entries.
  ASSERT_EQ(bytes.size(), kDeviceInfoImageSize + 5 * 4 + 7 * kChannelInfoImageSize);
  // The wire order puts the trigger sources before the timebases.
  const std::size_t trigger_count_at = kDeviceInfoImageSize + 3 * 4 + 4 * kChannelInfoImageSize;
  EXPECT_EQ(U32At(bytes.data(), trigger_count_at), 2u);

  std::size_t consumed = 0;
  DAQDeviceInfo* copy = kordal::daq::ReadDeviceImages(bytes.data(), bytes.size(), &consumed);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_STREQ(copy->name, "cDAQ1Mod1");
  EXPECT_EQ(std::string(copy->product_type), std::string(255, 'T'));
  EXPECT_EQ(copy->serial_number, 0x01A2B3C4u);
  EXPECT_EQ(copy->max_counter_timebase, 80e6);
  EXPECT_EQ(copy->trigger_source_count, 3u);
  EXPECT_EQ(copy->remote, 1);
  EXPECT_EQ(copy->next, nullptr);
  auto names = [](const DAQChannelInfo* list) {
    std::vector<std::string> result;
    for (; list != nullptr; list = list->next)
      result.push_back(std::string(list->name) + "/" + std::to_string(list->attribute));
    return result;
  };
  EXPECT_EQ(names(copy->ai_channels), (std::vector<std::string>{"Dev1/ai0/5", "Dev1/ai1/5"}));
  EXPECT_EQ(names(copy->counters), (std::vector<std::string>{"Dev1/ctr0/0"}));
  EXPECT_EQ(names(copy->pfi_lines), (std::vector<std::string>{"/Dev1/PFI0/0"}));
  EXPECT_EQ(names(copy->timebases), (std::vector<std::string>{"/Dev1/80MHzTimebase/80000"}));
  EXPECT_EQ(names(copy->trigger_sources), (std::vector<std::string>{"/Dev1/port0/line0/0", "/Dev1/ai0/0"}));
  FreeDeviceList(&copy);
  FreeSample(device);
}

TEST(DeviceImage, AReceiverIgnoresLinksAndFillersThatArrive) {
  DAQDeviceInfo* device = SampleDevice();
  std::vector<uint8_t> bytes;
  kordal::daq::AppendDeviceImages(*device, &bytes);
  FreeSample(device);
  // A sender that puts its memory into the links, the fillers and past a name's end.
  for (std::size_t i = 580; i < 624; ++i) bytes[i] = 0xC3;
  for (std::size_t i = 626; i < 640; ++i) bytes[i] = 0xC3;
  for (std::size_t i = 530; i < 536; ++i) bytes[i] = 0xC3;
  std::memset(bytes.data() + 4, 'N', 256);  // a name without a terminator
  const std::size_t first_entry = kDeviceInfoImageSize + 4;
  for (std::size_t i = first_entry + 260; i < first_entry + 272; ++i) bytes[i] = 0xC3;

  std::size_t consumed = 0;
  DAQDeviceInfo* copy = kordal::daq::ReadDeviceImages(bytes.data(), bytes.size(), &consumed);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy->name), std::string(255, 'N'));
  EXPECT_EQ(copy->next, nullptr);
  ASSERT_NE(copy->ai_channels, nullptr);
  ASSERT_NE(copy->ai_channels->next, nullptr);
  EXPECT_EQ(copy->ai_channels->next->next, nullptr);
  EXPECT_EQ(copy->timebases->next, nullptr);
  FreeDeviceList(&copy);
}

TEST(DeviceImage, ShortOrOverCountedInputGivesNothing) {
  DAQDeviceInfo* device = SampleDevice();
  std::vector<uint8_t> bytes;
  kordal::daq::AppendDeviceImages(*device, &bytes);
  FreeSample(device);
  std::size_t consumed = 77;
  for (std::size_t size : {std::size_t(0), std::size_t(639), std::size_t(640), std::size_t(643), bytes.size() - 1}) {
    EXPECT_EQ(kordal::daq::ReadDeviceImages(bytes.data(), size, &consumed), nullptr) << size;
    EXPECT_EQ(consumed, 77u);
  }
  // A count far beyond the bytes left allocates nothing and reads nothing past the end.
  std::vector<uint8_t> huge(bytes.begin(), bytes.begin() + kDeviceInfoImageSize + 4);
  huge[kDeviceInfoImageSize] = huge[kDeviceInfoImageSize + 1] = huge[kDeviceInfoImageSize + 2] = 0xFF;
  huge[kDeviceInfoImageSize + 3] = 0xFF;
  EXPECT_EQ(kordal::daq::ReadDeviceImages(huge.data(), huge.size(), &consumed), nullptr);
  EXPECT_EQ(kordal::daq::ReadDeviceImages(nullptr, 1000, &consumed), nullptr);
}

TEST(DeviceImage, DevicesFollowEachOtherInOneStream) {
  DAQDeviceInfo* first = SampleDevice();
  DAQDeviceInfo* list = nullptr;
  DAQDeviceInfo* second = daq_test::AddDevice(&list, "Dev2", 2);
  std::vector<uint8_t> bytes;
  kordal::daq::AppendDeviceImages(*first, &bytes);
  kordal::daq::AppendDeviceImages(*second, &bytes);
  std::size_t used = 0, consumed = 0;
  DAQDeviceInfo* a = kordal::daq::ReadDeviceImages(bytes.data(), bytes.size(), &consumed);
  used += consumed;
  DAQDeviceInfo* b = kordal::daq::ReadDeviceImages(bytes.data() + used, bytes.size() - used, &consumed);
  used += consumed;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(used, bytes.size());
  EXPECT_STREQ(b->name, "Dev2");
  FreeDeviceList(&a);
  FreeDeviceList(&b);
  FreeDeviceList(&list);
  FreeSample(first);
}

TEST(FreeDeviceList, ReleasesDevicesWithTheirListsAndEmptiesTheHead) {
  DAQDeviceInfo* list = nullptr;
  daq_test::AddDevice(&list, "Dev1", 1);
  daq_test::AddDevice(&list, "Dev2", 2);
  FreeDeviceList(&list);
  EXPECT_EQ(list, nullptr);
  FreeDeviceList(&list);
  FreeDeviceList(nullptr);
}

}  // namespace
