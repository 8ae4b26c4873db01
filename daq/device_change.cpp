#include "daq/device_change.h"

#include <cstdio>

#include "util/log.h"

std::atomic<uint8_t> NIDeviceRescanNeeded{0};

namespace kordal::daq {

namespace {

constexpr uint16_t kNIVendor = 0x3923;
constexpr uint16_t kNIVendorOld = 0x1093;

}  // namespace

bool IsNationalInstrumentsVendor(uint16_t vendor) { return vendor == kNIVendor || vendor == kNIVendorOld; }

bool IsPlugChange(const kordal::device::DeviceEvent& event) {
  using kordal::device::DeviceChange;
  return event.change == DeviceChange::kArrival || event.change == DeviceChange::kRemoval;
}

std::optional<uint16_t> NationalInstrumentsChange(const kordal::device::DeviceEvent& event) {
  // Only a USB device's notification carries the three-part PRODUCT identity.
  if (!IsPlugChange(event) || !event.product || !IsNationalInstrumentsVendor(event.product->vendor))
    return std::nullopt;
  char text[80];
  std::snprintf(text, sizeof text, "National Instruments device detected (Vendor ID 0x%04X)", event.product->vendor);
  kordal::log::Entry(text);
  return event.product->vendor;
}

}  // namespace kordal::daq
