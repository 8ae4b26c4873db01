#include "daq/nidaqmx/ni_naming.h"

#include <cstdio>
#include <cstring>

#include "daq/daq_structure.h"
#include "util/digest.h"

namespace {

// NI-DAQmx product categories of modules whose terminals live on their carrier.
constexpr int32 kCSeriesModule = DAQmx_Val_CSeriesModule;
constexpr int32 kSCXIModule = DAQmx_Val_SCXIModule;

// Copies `text` into a buffer of `capacity` bytes, cut and terminated.
void CopyCut(char* destination, uint32_t capacity, const char* text) {
  std::snprintf(destination, capacity, "%s", text);
}

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kNIDeviceNameSize) == 0; }

}  // namespace

int32_t ni_product_type_name(const char* device, char* destination, uint32_t capacity) {
  if (device == nullptr || destination == nullptr || capacity == 0) return -1;
  char type[kNIDeviceNameSize] = {};
  const int32 status = DAQmxGetDevProductType(device, type, sizeof type);
  if (status < 0) {
    destination[0] = '\0';
    return status;
  }
  type[sizeof type - 1] = '\0';
  if (std::strncmp(type, "NI", 2) == 0)
    CopyCut(destination, capacity, type);
  else
    std::snprintf(destination, capacity, "NI %s", type);
  return status;
}

bool ni_channel_product_type(const char* path, char* destination, uint32_t capacity) {
  char device[kNIDeviceNameSize];
  if (!ni_device_from_channel(path, device)) return false;
  return ni_product_type_name(device, destination, capacity) >= 0;
}

bool ni_device_from_channel(const char* path, char* destination) {
  if (path == nullptr || destination == nullptr || path[0] != '/' || std::strlen(path) <= 2) return false;
  const char* name = path + 1;
  const char* end = std::strchr(name, '/');
  if (end == nullptr) return false;
  const std::size_t length = static_cast<std::size_t>(end - name);
  // An empty device part ("//ai0") names no device.
  if (length == 0 || length >= kNIDeviceNameSize) return false;
  std::memcpy(destination, name, length);
  destination[length] = '\0';
  return true;
}

bool ni_device_name_from_serial(const DAQStructure* daq, char* destination, uint32_t serial) {
  if (daq == nullptr || destination == nullptr) return false;
  for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next) {
    if (device->serial_number != serial) continue;
    CopyCut(destination, kNIDeviceNameSize, device->name);
    return true;
  }
  return false;
}

bool ni_rename_terminal_device(const DAQStructure* daq, char* path, uint32_t capacity, uint32_t serial) {
  if (daq == nullptr || path == nullptr || capacity == 0) return false;
  char device[kNIDeviceNameSize];
  if (!ni_device_name_from_serial(daq, device, serial)) return false;
  char copy[kNIDeviceNameSize];
  CopyCut(copy, sizeof copy, path);
  const char* first = std::strchr(copy, '/');
  if (first == nullptr) return false;
  const char* second = std::strchr(first + 1, '/');
  if (second == nullptr) return false;
  const int written = std::snprintf(path, capacity, "/%s%s", device, second);
  if (written < 0 || static_cast<uint32_t>(written) >= capacity) {
    path[0] = '\0';
    return false;
  }
  return true;
}

uint32_t ni_simulated_serial_number(const char* device) {
  if (device == nullptr) return 0;
  int32 category = 0;
  if (DAQmxGetDevProductCategory(device, &category) < 0) category = 0;
  uInt32 number = 0;
  if (DAQmxGetDevProductNum(device, &number) < 0) number = 0;
  char type[kNIDeviceNameSize] = {};
  ni_product_type_name(device, type, sizeof type);

  char text[1025];
  int length = std::snprintf(text, sizeof text, "%08X_%s_%08X_%s", static_cast<unsigned>(number), type,
                             static_cast<unsigned>(category), device);
  if (length < 0) return 0;
  if (static_cast<std::size_t>(length) >= sizeof text) length = sizeof text - 1;
  const kordal::digest::Md5Value digest = kordal::digest::Md5::Of(text, static_cast<std::size_t>(length));
  return uint32_t(digest[0]) | uint32_t(digest[2]) << 8 | uint32_t(digest[4]) << 16 | uint32_t(digest[6]) << 24;
}

bool ni_chassis_name(const char* device, char* destination) {
  if (destination == nullptr) return false;
  destination[0] = '\0';
  if (device == nullptr || device[0] == '\0') return false;
  char chassis[kNIDeviceNameSize] = {};
  const bool found = DAQmxGetDevCompactDAQChassisDevName(device, chassis, sizeof chassis) >= 0 && chassis[0] != '\0';
  std::snprintf(destination, kNIDeviceNameSize, "%s", found ? chassis : device);
  return true;
}

uint32_t ni_channel_serial_number(const char* path) {
  char device[kNIDeviceNameSize];
  if (!ni_device_from_channel(path, device)) return 0;
  // Every module of a CompactDAQ chassis is known by the chassis' serial number.
  char chassis[kNIDeviceNameSize] = {};
  if (DAQmxGetDevCompactDAQChassisDevName(device, chassis, sizeof chassis) >= 0 && chassis[0] != '\0') {
    chassis[sizeof chassis - 1] = '\0';
    std::memcpy(device, chassis, sizeof device);
  }
  bool32 simulated = 0;
  if (DAQmxGetDevIsSimulated(device, &simulated) >= 0 && simulated != 0) return ni_simulated_serial_number(device);
  uInt32 serial = 0;
  if (DAQmxGetDevSerialNum(device, &serial) < 0) return 0;
  return serial;
}

int32_t ni_find_device_in_task(TaskHandle task, const char* terminal, char* destination, uint32_t capacity) {
  if (task == nullptr || terminal == nullptr || destination == nullptr || capacity == 0) return -1;
  uInt32 count = 0;
  int32 status = DAQmxGetTaskNumDevices(task, &count);
  if (status < 0) return status;
  for (uInt32 n = 1; n <= count; ++n) {
    char device[kNIDeviceNameSize] = {};
    status = DAQmxGetNthTaskDevice(task, n, device, sizeof device);
    if (status < 0) return status;
    device[sizeof device - 1] = '\0';
    int32 category = 0;
    status = DAQmxGetDevProductCategory(device, &category);
    if (status < 0) return status;
    if (category == kCSeriesModule || category == kSCXIModule) continue;
    const int written = std::snprintf(destination, capacity, "/%s/%s", device, terminal);
    if (written < 0 || static_cast<uint32_t>(written) >= capacity) {
      destination[0] = '\0';
      return -1;
    }
    break;
  }
  return status;
}

int32_t ni_get_timing_engine(TaskHandle task, char* destination) {
  if (task == nullptr || destination == nullptr) return -1;
  uInt32 engine = 2;
  const int32 status = DAQmxGetSampTimingEngine(task, &engine);
  if (status < 0 || engine > 2) engine = 2;
  static constexpr const char* kPrefixes[] = {"te0", "te1", "ai"};
  std::memcpy(destination, kPrefixes[engine], std::strlen(kPrefixes[engine]) + 1);
  return status;
}

bool ni_first_channel_of_name(const DAQChannel* list, const DAQChannel* channel) {
  if (list == nullptr || channel == nullptr) return false;
  for (const DAQChannel* other = list; other != nullptr; other = other->next) {
    if (SameName(other->physical_channel, channel->physical_channel)) return other == channel;
  }
  return true;
}

void ni_share_task_channel_index(DAQChannel* list, const DAQChannel* channel) {
  if (channel == nullptr) return;
  for (DAQChannel* other = list; other != nullptr; other = other->next) {
    if (other != channel && other->task_index == channel->task_index &&
        SameName(other->physical_channel, channel->physical_channel))
      other->daq_position = channel->daq_position;
  }
}
