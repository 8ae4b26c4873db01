// The CAN hardware list: every vendor's channels, in vendor order, then the simulated bus.
#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "can/can_drivers.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "daq/device_change.h"
#include "daq/log_entry.h"
#include "daq/records.h"

using kordal::daq::LogEntry;

namespace {

using namespace kordal::can;

// The ETAS protocol tree's node types that the search asks for.
constexpr CSI_NodeRange kEtasNodeRange{0, 0x7FFF};
// The OCI interface version the controllers are created for (1.3).
constexpr BOA_Version kEtasInterfaceVersion{1, 3, 0, 0};
constexpr int32_t kEtasNoArgument = static_cast<int32_t>(0x80000000u);
constexpr const char* kEtasRootPrefix = "ETAS:/";

// Appends entries at the tail of the list being built.
class HardwareList {
 public:
  explicit HardwareList(CANHardwareChannel** head) : tail_(head) {}

  // The new entry, named and logged; null when memory ran out (already reported).
  CANHardwareChannel* Append(uint32_t vendor, uint32_t channel, const std::string& name) {
    CANHardwareChannel* entry = kordal::daq::NewRecord<CANHardwareChannel>();
    if (entry == nullptr) return nullptr;
    entry->vendor = vendor;
    entry->channel = channel;
    entry->name = name;
    *tail_ = entry;
    tail_ = &entry->next;
    LogEntry("%s", name.c_str());
    return entry;
  }

 private:
  CANHardwareChannel** tail_;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1536];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// ---- Kvaser ---------------------------------------------------------------------------

void LogKvaserFailure(const char* function, canStatus status) {
  std::string text;
  if (ReadCANStatusText(CAN_VENDOR_KVASER, status, &text))
    LogEntry("Kvaser CAN Error: %s (%s)", function, text.c_str());
  else
    LogEntry("Kvaser CAN Error: %s (%d)", function, status);
}

// Reads a 4-byte item; on failure logs `what` with the channel index and the driver's text.
bool ReadKvaserNumber(int index, int item, const char* what, uint32_t* value) {
  const canStatus status = canGetChannelData(index, item, value, sizeof *value);
  if (status == canOK) return true;
  LogEntry(what, index);
  LogKvaserFailure("canGetChannelData", status);
  *value = 0;
  return false;
}

std::string ReadKvaserText(int index, int item) {
  char text[kCANLocationSize + 1] = {};
  const canStatus status = canGetChannelData(index, item, text, kCANLocationSize);
  if (status == canOK) return text;
  LogEntry("Kvaser CAN Error: Could not retrieve CAN channel %u name", index);
  LogKvaserFailure("canGetChannelData", status);
  return "";
}

// The channel count, or -1 when the driver cannot give one.
int KvaserChannelCount() {
  canInitializeLibrary();
  int count = 0;
  const canStatus status = canEnumHardwareEx(&count);
  if (status == canOK) {
    LogEntry("Found %d Kvaser channels", count);
    return count;
  }
  if (status != canERR_NOT_IMPLEMENTED) {
    LogKvaserFailure("canEnumHardwareEx", status);
    return -1;
  }
  const canStatus counted = canGetNumberOfChannels(&count);
  if (counted == canOK) return count;
  LogKvaserFailure("canGetNumberOfChannels", counted);
  return -1;
}

void ListKvaser(HardwareList& list) {
  const int count = KvaserChannelCount();
  for (int index = 0; index < count; ++index) {
    uint32_t number_on_card = 0, card = 0, capabilities = 0;
    if (!ReadKvaserNumber(index, canCHANNELDATA_CHAN_NO_ON_CARD,
                          "Kvaser CAN Error: Could not retrieve CAN channel %u number on card", &number_on_card))
      continue;
    ReadKvaserNumber(index, canCHANNELDATA_CARD_NUMBER,
                     "Kvaser CAN Error: Could not retrieve CAN channel %u card number", &card);
    const std::string description = ReadKvaserText(index, canCHANNELDATA_DEVDESCR_ASCII);
    ReadKvaserNumber(index, canCHANNELDATA_CHANNEL_CAP,
                     "Kvaser CAN Error: Could not retrieve CAN channel %u capabilities", &capabilities);
    const std::string name =
        !description.empty()
            ? Format("%s #%u (Channel %u)", description.c_str(), card, number_on_card + 1)
            : Format("Kvaser %s #%u (Channel %u)", ReadKvaserText(index, canCHANNELDATA_CHANNEL_NAME).c_str(), card,
                     number_on_card + 1);
    CANHardwareChannel* entry = list.Append(CAN_VENDOR_KVASER, static_cast<uint32_t>(index), name);
    if (entry == nullptr) return;
    entry->fdCapable = (capabilities & canCHANNEL_CAP_CANFD) != 0;
  }
}

// ---- Vector ---------------------------------------------------------------------------

void ListVector(HardwareList& list) {
  if (xlOpenDriver() != XL_SUCCESS) {
    LogEntry("Vector CAN Error: xlOpenDriver");
    return;
  }
  XLdriverConfig config{};
  if (xlGetDriverConfig(&config) != XL_SUCCESS) {
    LogEntry("Vector CAN Error: xlGetDriverConfig");
    return;
  }
  LogEntry("Found %d Vector channels", static_cast<int>(config.channelCount));
  // A count beyond the record's room reads no further than the record.
  const unsigned int count = std::min<unsigned int>(config.channelCount, XL_CONFIG_MAX_CHANNELS);
  for (unsigned int i = 0; i < count; ++i) {
    const XLchannelConfig& channel = config.channel[i];
    char name[sizeof channel.name + 1] = {};
    std::memcpy(name, channel.name, sizeof channel.name);
    if ((channel.channelBusCapabilities & XL_BUS_COMPATIBLE_CAN) == 0) {
      LogEntry("Ignoring Vector non-CAN channel %s", name);
      continue;
    }
    CANHardwareChannel* entry =
        list.Append(CAN_VENDOR_VECTOR, static_cast<uint32_t>(channel.channelMask), Format("Vector %s", name));
    if (entry == nullptr) return;
    entry->fdCapable = (channel.channelBusCapabilities & XL_BUS_CAPABILITY_CANFD) != 0;
  }
}

// ---- PEAK -----------------------------------------------------------------------------

struct PeakProbe {
  TPCANHandle handle;
  std::string fallback;
};

// The channel handles PCAN-Basic knows, in probing order, with the names used when the
// hardware name cannot be read.
std::vector<PeakProbe> PeakProbes() {
  std::vector<PeakProbe> probes;
  const auto add = [&probes](const char* bus, unsigned first_number, TPCANHandle first_handle, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
      probes.push_back({static_cast<TPCANHandle>(first_handle + i), Format("%s%u", bus, first_number + i)});
  };
  add("PCIBUS", 1, 0x41, 8);
  add("PCIBUS", 9, 0x409, 8);
  add("CANBUS", 1, 0x51, 8);
  add("CANBUS", 9, 0x509, 8);
  add("PCCBUS", 1, 0x61, 2);
  add("LANBUS", 1, 0x801, 16);
  return probes;
}

void LogPeakFailure(TPCANStatus status) {
  std::string text;
  if (ReadCANStatusText(CAN_VENDOR_PEAK, static_cast<int32_t>(status), &text))
    LogEntry("PEAK CAN Error: %s", text.c_str());
  else
    LogEntry("PEAK CAN Error: 0x%05X", status);
}

const char* PeakConditionFormat(uint32_t condition) {
  switch (condition) {
    case PCAN_CHANNEL_AVAILABLE: return "%s (%u): Available";
    case PCAN_CHANNEL_OCCUPIED: return "%s (%u): Occupied";
    case PCAN_CHANNEL_PCANVIEW: return "%s (%u): In use by PCAN-View";
    default: return "%s (%u): Unknown status";
  }
}

void ListPeak(HardwareList& list) {
  unsigned found = 0;
  for (const PeakProbe& probe : PeakProbes()) {
    uint32_t condition = PCAN_CHANNEL_UNAVAILABLE;
    TPCANStatus status = CAN_GetValue(probe.handle, PCAN_CHANNEL_CONDITION, &condition, sizeof condition);
    if (status != PCAN_ERROR_OK) {
      LogPeakFailure(status);
      continue;
    }
    if (condition == PCAN_CHANNEL_UNAVAILABLE) continue;
    char hardware[kCANLocationSize + 1] = {};
    status = CAN_GetValue(probe.handle, PCAN_HARDWARE_NAME, hardware, kCANLocationSize);
    if (status != PCAN_ERROR_OK) {
      LogPeakFailure(status);
      std::snprintf(hardware, sizeof hardware, "%s", probe.fallback.c_str());
    }
    CANHardwareChannel* entry = list.Append(CAN_VENDOR_PEAK, probe.handle, Format("PEAK %s", hardware));
    if (entry == nullptr) return;
    ++found;
    // The condition's formats are the fixed texts above; the driver's name goes in as "%s".
    LogEntry(PeakConditionFormat(condition), hardware, static_cast<unsigned>(probe.handle));
    uint32_t features = 0;
    status = CAN_GetValue(probe.handle, PCAN_CHANNEL_FEATURES, &features, sizeof features);
    if (status != PCAN_ERROR_OK)
      LogPeakFailure(status);
    else
      entry->fdCapable = (features & FEATURE_FD_CAPABLE) != 0;
  }
  LogEntry("Found %u PEAK channels", found);
}

// ---- ETAS -----------------------------------------------------------------------------

bool IsDecimal(std::string_view text, uint32_t* value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc{} && end == text.data() + text.size();
}

// The entry a controller URI gives ("ETAS://USB/ES581.4:1234/CAN:2": device "ES581.4", CAN 2),
// or false when the URI names no CAN controller of an ES device.
bool ParseEtasUri(std::string_view uri, std::string* device, uint32_t* can_number) {
  const size_t last_slash = uri.rfind('/');
  const std::string_view last = last_slash == std::string_view::npos ? uri : uri.substr(last_slash + 1);
  if (last.substr(0, last.find(':')) != "CAN") return false;
  const size_t last_colon = uri.rfind(':');
  if (!IsDecimal(uri.substr(last_colon + 1), can_number)) *can_number = 1;
  if (last_slash == std::string_view::npos || last_slash == 0) return false;
  const size_t device_start = uri.rfind('/', last_slash - 1);
  const std::string_view element =
      uri.substr(device_start == std::string_view::npos ? 0 : device_start + 1,
                 last_slash - (device_start == std::string_view::npos ? 0 : device_start + 1));
  const std::string_view name = element.substr(0, element.find(':'));
  if (name.substr(0, 2) != "ES") return false;
  *device = std::string(name);
  return true;
}

void ListEtas(HardwareList& list) {
  const auto uris = std::make_unique<EtasUri[]>(kEtasSearchCapacity);
  bool fd[kEtasSearchCapacity] = {};
  uint32_t count = 0;
  const int32_t status = OCI_FindCANController(uris.get(), fd, kEtasSearchCapacity, &count);
  uint32_t appended = 0;
  if (status < 0) {
    LogEntry("Error: OCI_FindCANController failed, Error Code: 0x%x", static_cast<uint32_t>(status));
  } else {
    LogEntry("ETAS driver found %u channels", count);
    for (uint32_t i = 0; i < count && i < kEtasSearchCapacity; ++i) {
      LogEntry("%u: %s", i, uris[i]);
      std::string device;
      uint32_t can_number = 1;
      if (!ParseEtasUri(uris[i], &device, &can_number)) continue;
      CANHardwareChannel* entry =
          list.Append(CAN_VENDOR_ETAS, appended, Format("ETAS %s Channel %u", device.c_str(), can_number));
      if (entry == nullptr) return;
      ++appended;
      entry->fdCapable = fd[i];
      std::snprintf(entry->location, sizeof entry->location, "%s", uris[i]);
    }
  }
  LogEntry("Found %u ETAS channels", appended);
}

}  // namespace

// ---- The search of the ETAS protocol tree ----------------------------------------------

void findCanNodes(const CSI_Tree* tree, const CSI_Tree* node, const char* prefix, kordal::can::EtasUri* uris, bool* fd,
                  uint32_t capacity, uint32_t* count) {
  for (; node != nullptr; node = node->sibling) {
    if (prefix == nullptr || uris == nullptr || fd == nullptr || count == nullptr) {
      LogEntry("ERROR: parameter is NULL");
      return;
    }
    char name[CSI_URI_NAME_SIZE + 1] = {};
    std::memcpy(name, node->uriName, CSI_URI_NAME_SIZE);
    if (std::strncmp(name, "CAN:", 4) == 0) {
      if (*count >= capacity) {
        LogEntry("ERROR: Not enough space to list all connected devices.\n");
        return;
      }
      char* uri = uris[*count];
      std::snprintf(uri, kordal::can::kEtasUriSize, "%s/%s", prefix, name);
      OCI_ControllerHandle controller = 0;
      fd[*count] = false;
      if (static_cast<int32_t>(OCI_CreateCANControllerNoSearch(uri, &kEtasInterfaceVersion, tree, &controller)) < 0) {
        LogEntry("OCI_CreateCANControllerNoSearch failed");
      } else {
        OCI_CANControllerCapabilities capabilities{};
        fd[*count] = static_cast<int32_t>(OCI_GetCANControllerCapabilities(controller, &capabilities)) >= 0 &&
                     (capabilities.canFDSupport & OCI_CANFDSUPPORT) != 0;
        OCI_DestroyCANController(controller);
      }
      ++*count;
    }
    if (node->child != nullptr) {
      char child_prefix[kordal::can::kEtasUriSize];
      std::snprintf(child_prefix, sizeof child_prefix, "%s/%s", prefix, name);
      findCanNodes(tree, node->child, child_prefix, uris, fd, capacity, count);
    }
  }
}

int32_t OCI_FindCANController(kordal::can::EtasUri* uris, bool* fd, uint32_t capacity, uint32_t* count) {
  char prefix[kordal::can::kEtasUriSize];
  std::snprintf(prefix, sizeof prefix, "%s", kEtasRootPrefix);
  if (count == nullptr) {
    LogEntry("ERROR: parameter 'found' is NULL");
    return kEtasNoArgument;
  }
  *count = 0;
  CSI_Tree* tree = nullptr;
  const int32_t created = static_cast<int32_t>(CSI_CreateProtocolTree("", kEtasNodeRange, &tree));
  if (created < 0) {
    LogEntry("CSI_CreateProtocolTree failed! Error Code: 0x%X", static_cast<uint32_t>(created));
    return created;
  }
  if (tree == nullptr) {
    LogEntry("CSI_CreateProtocolTree failed! Empty tree");
    return kEtasNoArgument;
  }
  findCanNodes(tree, tree, prefix, uris, fd, capacity, count);
  const int32_t destroyed = static_cast<int32_t>(CSI_DestroyProtocolTree(tree));
  if (destroyed < 0) LogEntry("CSI_DestroyProtocolTree failed! Error Code: 0x%X", static_cast<uint32_t>(destroyed));
  return destroyed;
}

// ---- The list --------------------------------------------------------------------------

std::atomic<uint8_t> CANDeviceRescanNeeded{0};

bool IsCANHardwareVendor(uint16_t vendor) {
  static constexpr uint16_t kVendors[] = {0x0BFD, 0x1A07, 0x1248, 0x19E2, 0x0C72, 0x001C, 0x108C};
  return std::find(std::begin(kVendors), std::end(kVendors), vendor) != std::end(kVendors);
}

std::optional<uint16_t> CANHardwareChange(const kordal::device::DeviceEvent& event) {
  if (!kordal::daq::IsPlugChange(event) || !event.product || !IsCANHardwareVendor(event.product->vendor)) return std::nullopt;
  LogEntry("CAN hardware detected (Vendor ID 0x%04X)", static_cast<unsigned>(event.product->vendor));
  return event.product->vendor;
}

bool IsCANHardwareNotice(const kordal::device::DeviceEvent& event) {
  if (CANHardwareChange(event)) return true;
  return kordal::daq::IsPlugChange(event) && event.subsystem == "net";
}

void BuildCANHardware(DAQStructure* daq) {
  if (daq == nullptr) return;
  // Recursive: under start-up's own hold of the mutex the rebuild runs on without blocking.
  std::lock_guard<std::recursive_mutex> lock(daq->device_mutex);
  CANDeviceRescanNeeded.store(0);
  kordal::daq::FreeCANHardwareList(&daq->can_hardware);
  HardwareList list(&daq->can_hardware);
  // Said once for all vendors: each of the program's own layers lists no interface then.
  if (const int error = kordal::daq::SocketCANError(); error != 0)
    LogEntry("SocketCAN: this kernel gives no CAN sockets (%s); no CAN interface of this machine is listed",
             std::strerror(error));
  if (daq->kvaser_loaded) ListKvaser(list);
  if (daq->vector_loaded) ListVector(list);
  if (daq->peak_loaded) ListPeak(list);
  if (daq->etas_loaded) ListEtas(list);
  if (CANHardwareChannel* simulated = list.Append(CAN_VENDOR_SIMULATED, 0, kSimulatedCANChannel))
    simulated->fdCapable = true;
  // No channel is offered as CAN FD capable: the dialogs then offer the classic bit rates
  // only, while a stored CAN FD bus speed still opens its channel in CAN FD mode.
  for (CANHardwareChannel* entry = daq->can_hardware; entry != nullptr; entry = entry->next) entry->fdCapable = false;
}

const CANHardwareChannel* can_find_hardware(const DAQStructure* daq, const CANChannelSelection* selection) {
  if (daq == nullptr || selection == nullptr) return nullptr;
  for (const CANHardwareChannel* entry = daq->can_hardware; entry != nullptr; entry = entry->next) {
    if (entry->vendor != selection->vendor) continue;
    if (selection->name.empty() ? entry->channel == selection->channel : entry->name == selection->name) return entry;
  }
  return nullptr;
}

namespace kordal::can {

bool CopyCANHardware(DAQStructure* daq, const CANChannelSelection& selection, CANHardwareChannel* copy) {
  if (daq == nullptr || copy == nullptr) return false;
  std::lock_guard<std::recursive_mutex> lock(daq->device_mutex);
  const CANHardwareChannel* entry = can_find_hardware(daq, &selection);
  if (entry == nullptr) return false;
  copy->vendor = entry->vendor;
  copy->channel = entry->channel;
  copy->name = entry->name;
  std::memcpy(copy->location, entry->location, sizeof copy->location);
  copy->fdCapable = entry->fdCapable;
  copy->next = nullptr;
  return true;
}

}  // namespace kordal::can
