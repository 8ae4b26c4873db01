// The state every simulated CAN library holds: its Control, the failure lookup and the
// listing of the host's SocketCAN interfaces.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/can/sim/sim_export.h"

namespace kordal::cansim {

namespace {

// The kernel's interface type of a CAN interface (ARPHRD_CAN).
constexpr const char* kCANInterfaceType = "280";

struct DriverVendor {
  const char* driver;
  uint32_t vendor;
};

constexpr DriverVendor kDriverVendors[] = {
    {"kvaser_usb", kVendorKvaser}, {"kvaser_pci", kVendorKvaser}, {"kvaser_pciefd", kVendorKvaser},
    {"peak_usb", kVendorPeak},     {"peak_pci", kVendorPeak},     {"peak_pciefd", kVendorPeak},
    {"etas_es58x", kVendorEtas},
};

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Control& TheControl() {
  static Control control;
  return control;
}

bool Failing(const char* function, int64_t channel, int64_t item, const char* text, int32_t* status) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  for (const CallFailure& failure : control.failures) {
    if (failure.function != function) continue;
    if (failure.channel != kAnyArgument && failure.channel != channel) continue;
    if (failure.item != kAnyArgument && failure.item != item) continue;
    if (!failure.text.empty() && (text == nullptr || failure.text != text)) continue;
    *status = failure.status;
    return true;
  }
  return false;
}

uint32_t SocketCANVendorOf(const std::string& driver, uint32_t others) {
  for (const DriverVendor& row : kDriverVendors)
    if (driver == row.driver) return row.vendor;
  return others;
}

std::vector<SocketCANInterface> HostInterfaces(uint32_t vendor) {
  std::string folder;
  uint32_t others = 0;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    folder = control.net_class_folder;
    others = control.socketcan_vendor;
  }
  std::vector<SocketCANInterface> found;
  if (SocketCANError() != 0) return found;  // listed interfaces could never be opened
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (FirstLine(entry.path() / "type") != kCANInterfaceType) continue;
    SocketCANInterface interface { entry.path().filename().string(), "" };
    std::error_code no_driver;
    const auto driver = std::filesystem::read_symlink(entry.path() / "device" / "driver", no_driver);
    if (!no_driver) interface.driver = driver.filename().string();
    if (SocketCANVendorOf(interface.driver, others) == vendor) found.push_back(interface);
  }
  std::sort(found.begin(), found.end(),
            [](const SocketCANInterface& a, const SocketCANInterface& b) { return a.name < b.name; });
  return found;
}

}  // namespace kordal::cansim

CANSIM_EXPORT kordal::cansim::Control* CansimControl() { return &kordal::cansim::TheControl(); }

CANSIM_EXPORT void CansimSetLog(void (*log)(const char* line)) {
  kordal::cansim::Control& control = kordal::cansim::TheControl();
  std::lock_guard lock(control.mutex);
  control.log = log;
}

CANSIM_EXPORT int CansimSocketCANError() { return kordal::cansim::SocketCANError(); }

CANSIM_EXPORT void CansimSetSocketCANVendor(uint32_t vendor) {
  kordal::cansim::Control& control = kordal::cansim::TheControl();
  std::lock_guard lock(control.mutex);
  control.socketcan_vendor = vendor;
}
