/*
 * Finds the NI-DAQmx devices and fills a device list with their identity, abilities, channels,
 * trigger sources, PFI lines and timebases; it also turns voltage limits into a range mask.
 * NIDAQmx_GetInfo works under the device mutex: unless the driver's name list is unchanged, it
 * removes the old NI entries, reads identities in a first pass and builds the channel and terminal
 * lists in a second, which relies on the category, product number and timebase of the first. One
 * Queries object goes through both passes and remembers an absent device for the closing box and
 * the rescan flag. In remote operation the driver is not asked; the function requests the list and
 * waits.
 */
#include "daq/nidaqmx/ni_discovery.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daq/device_backup.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/records.h"
#include "daq/template_families.h"
#include "util/log.h"


using kordal::daq::LogEntry;

namespace {

// While set, discovery asks the remote link and not the local driver, just as it does for
// VENDOR_REMOTE.
std::atomic<bool> remote_operation{false};

// Name lists of the driver: comma-and-blank separated, up to 4097 characters.
constexpr uint32_t kNameListSize = kDeviceNamesSize;  // 4098
constexpr uint32_t kRangeValues = 512;                // 256 (minimum, maximum) pairs
constexpr uint32_t kRemoteWaitStepMs = 100;
constexpr uint32_t kRemoteWaitLimitMs = 10000;

constexpr int32_t kCategoryChassis14637 = DAQmx_Val_ChassisCategory14637;
constexpr int32_t kCategoryMSeries = DAQmx_Val_MSeriesDAQ;
constexpr int32_t kCategoryDynamicSignal = DAQmx_Val_DynamicSignalAcquisition;
constexpr int32_t kCategoryCompactDAQChassis = DAQmx_Val_CompactDAQChassis;
constexpr int32_t kCategoryCSeriesModule = DAQmx_Val_CSeriesModule;
constexpr int32_t kCategoryXSeries = DAQmx_Val_XSeriesDAQ;

const char* const kNotPresentText =
    "It was not possible to properly determine the connected National Instruments hardware.  This can occur after a "
    "device has just been plugged in or after the installation of the NI DAQmx drivers.  Even if the PC has already "
    "been restarted after the installation process please do so again.  If the problem persists please contact "
    "support@meridel.com by e-mail.";

// The outcome of one driver query of discovery: "not present" is remembered for the rescan,
// "does not apply" is silent, anything else is logged with the member's message.
class Queries {
 public:
  // DAQmx reports errors as negative and warnings as positive statuses, so a warning still counts
  // as success and the value read is used. A null message suppresses the log line only: an absent
  // device is remembered all the same.
  bool Ok(int32 status, const char* message) {
    if (status >= 0) return true;
    if (status == DAQmxErrorDevAbsentOrUnavailable)
      not_present_ = true;
    else if (status != DAQmxErrorAttrNotSupported && message != nullptr)
      LogEntry("%s (%d)", message, status);
    return false;
  }
  bool not_present() const { return not_present_; }

 private:
  bool not_present_ = false;
};

// Splits a driver name list: after each comma the blank of the ", " separator is skipped;
// a name holds at most 255 characters.
std::vector<std::string> SplitNames(const char* text) {
  std::vector<std::string> names;
  const char* at = text;
  while (*at != '\0') {
    const char* comma = std::strchr(at, ',');
    const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - at) : std::strlen(at);
    // Nothing is added for an empty name, and an overlong one is cut to leave room for the
    // terminating null in a buffer of kDeviceNameSize.
    if (length > 0) names.emplace_back(at, length < kDeviceNameSize ? length : kDeviceNameSize - 1);
    if (comma == nullptr) break;
    at = comma + 1;
    // In "Dev1, Dev2" the comma is at 4, `at` becomes 5 and this step moves it to 6, where "Dev2"
    // starts. The test keeps a list that ends with a comma from being read past its terminating
    // null.
    if (*at != '\0') ++at;
  }
  return names;
}

// Called after appending, so that a stored count follows the list itself and not the number of
// names read.
uint32_t CountEntries(const DAQChannelInfo* list) {
  uint32_t count = 0;
  for (; list != nullptr; list = list->next) ++count;
  return count;
}

bool OneOf(uint32_t value, std::initializer_list<uint32_t> values) {
  for (uint32_t v : values)
    if (v == value) return true;
  return false;
}

// A name list query of a device (physical channels, lines), logged under the query's name
// and split; empty when the query fails.
template <typename Query>
std::vector<std::string> ReadNameList(Queries& queries, Query query, const char* query_name, const char* device) {
  char text[kNameListSize] = {};
  // Whatever a failed call left in the buffer must not be taken for names. No message is passed
  // because the line below logs the query's name anyway, then with an empty list.
  if (!queries.Ok(query(device, text, kNameListSize), nullptr)) text[0] = '\0';
  text[kNameListSize - 1] = '\0';
  LogEntry("%s: %s", query_name, text);
  return SplitNames(text);
}

// ---- First pass: identity and capabilities --------------------------------------------------

void ReadIdentity(DAQDeviceInfo* device, Queries& queries) {
  const char* name = device->name;
  char type[kNIDeviceNameSize] = {};
  queries.Ok(ni_product_type_name(name, type, sizeof type), nullptr);
  std::memcpy(device->product_type, type, sizeof device->product_type);

  // From here to the simultaneous-sampling flag a field is written only after its query succeeded;
  // after a failure it keeps the value the new record came with, and the second pass works with
  // that.
  int32 category = 0;
  if (queries.Ok(DAQmxGetDevProductCategory(name, &category), "Unable to retrieve product category"))
    device->product_category = static_cast<uint32_t>(category);
  uInt32 number = 0;
  if (queries.Ok(DAQmxGetDevProductNum(name, &number), "Unable to retrieve product number"))
    device->product_number = number;
  uInt32 serial = 0;
  if (queries.Ok(DAQmxGetDevSerialNum(name, &serial), "Unable to retrieve serial number"))
    device->serial_number = serial;

  bool32 flag = 0;
  if (queries.Ok(DAQmxGetDevIsSimulated(name, &flag), "Unable to retrieve simulation status"))
    device->simulated = flag != 0 ? 1 : 0;
  flag = 0;
  if (queries.Ok(DAQmxGetDevAISimultaneousSamplingSupported(name, &flag),
                 "Unable to retrieve simultaneous sampling status"))
    device->simultaneous_sampling = flag != 0 ? 1 : 0;

  float64 rate = 0;
  // The status is looked at before Ok sees it, because "not supported" has a path of its own here.
  // Any other error goes through Ok and leaves the rate 0.
  const int32 status = DAQmxGetDevAIMaxMultiChanRate(name, &rate);
  if (status == DAQmxErrorAttrNotSupported) {
    // A device without analogue inputs: its digital input rate is its rate.
    rate = 0;
    if (!queries.Ok(DAQmxGetDevDIMaxRate(name, &rate), nullptr)) rate = 0;
  } else if (!queries.Ok(status, "Unable to retrieve maximum multiple channel rate")) {
    rate = 0;
  }
  device->max_ai_rate = rate;

  uInt32 size = 0;
  if (queries.Ok(DAQmxGetDevCIMaxSize(name, &size), "Unable to retrieve counter size")) device->counter_size = size;
  float64 timebase = 0;
  if (queries.Ok(DAQmxGetDevCIMaxTimebase(name, &timebase), "Unable to retrieve maximum counter timebase"))
    device->max_counter_timebase = timebase;

  // Has to follow the queries for the simulation flag and the serial number: on a simulated device
  // the number derived from its name replaces the driver's answer.
  if (device->simulated == 1) device->serial_number = ni_simulated_serial_number(name);

  // Filled with zeros so that the pairs the driver does not write read as (0, 0), where
  // VoltageRangeMask stops.
  float64 ranges[kRangeValues] = {};
  const int32 range_status = DAQmxGetDevAIVoltageRngs(name, ranges, kRangeValues);
  // A failed query gets a constant of its own, apart from the one VoltageRangeMask returns for a
  // list without a known range.
  if (queries.Ok(range_status, "Unable to retrieve voltage ranges"))
    device->ai_range_mask = kordal::daq::VoltageRangeMask(ranges, kRangeValues / 2);
  else
    device->ai_range_mask = kordal::daq::kRangeMaskQueryFailed;

  LogEntry("Name: %s Category: %x Prod Num: %x Serial: %x Sim: %d", device->product_type, device->product_category,
           device->product_number, device->serial_number, device->simulated);
  LogEntry("Simult: %d Max Rate: %f Cntr Size: %u Max Timebase: %f", device->simultaneous_sampling, device->max_ai_rate,
           device->counter_size, device->max_counter_timebase);
}

// ---- Second pass: channel and terminal lists ------------------------------------------------

void ReadAnalogueInputs(DAQDeviceInfo* device, Queries& queries) {
  for (const std::string& name :
       ReadNameList(queries, DAQmxGetDevAIPhysicalChans, "DAQmxGetDevAIPhysicalChans", device->name)) {
    int32 configurations = 0;
    // A channel whose terminal configurations cannot be read is still listed, with the attribute
    // 0, which ReadTriggerSources later copies to the channel's trigger entry.
    if (!queries.Ok(DAQmxGetPhysicalChanAITermCfgs(name.c_str(), &configurations), nullptr)) configurations = 0;
    kordal::daq::AppendChannelInfo(&device->ai_channels, name.c_str(), static_cast<uint32_t>(configurations));
  }
  device->ai_channel_count = CountEntries(device->ai_channels);
}

void ReadCounters(DAQDeviceInfo* device, Queries& queries) {
  for (const std::string& name :
       ReadNameList(queries, DAQmxGetDevCIPhysicalChans, "DAQmxGetDevCIPhysicalChans", device->name))
    kordal::daq::AppendChannelInfo(&device->counters, name.c_str(), 0);
  if (device->counters == nullptr && device->product_category == kCategoryCompactDAQChassis) {
    // A chassis lists no counters, yet its internal ones are usable.
    const uint32_t count = device->product_number != 0 ? 4 : 2;
    for (uint32_t n = 0; n < count; ++n) {
      char name[kDeviceNameSize + 8];
      std::snprintf(name, sizeof name, "%s/_Ctr%u", device->name, n);
      kordal::daq::AppendChannelInfo(&device->counters, name, 0);
    }
    // The added counters are taken as 32 bits wide, whatever the first pass stored.
    device->counter_size = 32;
  }
  device->counter_count = CountEntries(device->counters);
}

void ReadTriggerSources(DAQDeviceInfo* device, Queries& queries) {
  for (const std::string& line : ReadNameList(queries, DAQmxGetDevDILines, "DAQmxGetDevDILines", device->name)) {
    // A line can clock or trigger the acquisition only when it supports both; a query that
    // fails does not rule the line out.
    bool32 clock = 1;
    // On X Series devices the clock query is not made and `clock` stays 1, so change detection
    // alone decides. Elsewhere a failed query puts `clock` back to 1.
    if (device->product_category != kCategoryXSeries &&
        !queries.Ok(DAQmxGetPhysicalChanDISampClkSupported(line.c_str(), &clock), nullptr))
      clock = 1;
    bool32 change = 1;
    if (!queries.Ok(DAQmxGetPhysicalChanDIChangeDetectSupported(line.c_str(), &change), nullptr)) change = 1;
    if (clock == 0 || change == 0) continue;
    // DAQmx terminal names begin with a slash: the line "Dev1/port0/line0" is stored as
    // "/Dev1/port0/line0".
    const std::string terminal = "/" + line;
    kordal::daq::AppendChannelInfo(&device->trigger_sources, terminal.c_str(), 0);
  }
  // Walks the list that ReadAnalogueInputs built, so that function has to run first. The inputs
  // follow the digital lines in the list.
  for (const DAQChannelInfo* input = device->ai_channels; input != nullptr; input = input->next) {
    const std::string terminal = std::string("/") + input->name;
    kordal::daq::AppendChannelInfo(&device->trigger_sources, terminal.c_str(), input->attribute);
  }
  device->trigger_source_count = CountEntries(device->trigger_sources);
}

// The PFI line count by product; the chassis and module rules also set the counter timebase.
uint32_t PfiLines(DAQDeviceInfo* device, Queries& queries) {
  // The rules below are applied in turn and a later one overrides an earlier: the default of 10, a
  // product that depends on its bus, the category, and at last three product numbers that get 8
  // lines whatever their category. Moving a rule changes the result for devices that match
  // several.
  const uint32_t number = device->product_number;
  const uint32_t category = device->product_category;
  uint32_t lines = 10;
  if (number == 29073) {
    int32 bus = DAQmx_Val_Unknown;
    // A bus that cannot be read counts as unknown, so the default of 10 stays.
    if (!queries.Ok(DAQmxGetDevBusType(device->name, &bus), nullptr)) bus = DAQmx_Val_Unknown;
    if (bus == DAQmx_Val_PCI || bus == DAQmx_Val_PCIe) lines = 6;
  }
  if (category == kCategoryMSeries) lines = OneOf(number, {29295, 29296, 29297, 29298, 29694}) ? 4 : 16;
  if (category == kCategoryDynamicSignal) lines = 8;
  if (category == kCategoryCompactDAQChassis) {
    if (OneOf(number, {30521, 30522, 30654, 30655, 30772, 30774})) {
      lines = 1;
    } else if (OneOf(number, {29843, 29860, 30439, 30708})) {
      lines = 2;
    } else {
      lines = 0;
      // These numbers have no PFI line either; they are listed only so that the log line is kept
      // for a chassis found in none of the three lists.
      if (!OneOf(number, {29861, 30047, 30048, 30192, 30228, 30231, 30248, 30905, 30919, 31543, 31544}))
        LogEntry("Unknown cDAQ Chassis");
    }
    // Replaces the value of the first pass. BuildTimebases then offers 20 MHz and 80 MHz, as 80e6
    // lies above 79999992 but not above 99999992.
    device->max_counter_timebase = 80e6;
    // Adds to the count that ReadTriggerSources stored, so PfiLines has to run after it. The count
    // is then one more than the entries in `trigger_sources`.
    device->trigger_source_count += 1;  // the chassis' own trigger
  }
  if (category == kCategoryCSeriesModule) {
    if (OneOf(number,
              {29024, 29026, 29029, 29370, 29371, 29373, 29374, 29375, 29376, 29377, 29378, 29667, 29668, 29669}))
      lines = 8;
    else if (OneOf(number, {29028, 29372, 29495}))
      lines = 4;
    else if (number == 29369)
      lines = 6;
    else
      lines = 0;
    // A module without PFI lines gets 0, for which BuildTimebases adds no timebase.
    device->max_counter_timebase = lines != 0 ? 80e6 : 0;
  }
  if (category == kCategoryXSeries) lines = 16;
  if (OneOf(number, {4896, 5264, 29116})) lines = 8;
  return lines;
}

// Names count from 0: 4 lines on "Dev1" give /Dev1/PFI0 to /Dev1/PFI3, and 0 lines leave the list
// empty.
void BuildPfiLines(DAQDeviceInfo* device, uint32_t lines) {
  for (uint32_t n = 0; n < lines; ++n) {
    char name[kDeviceNameSize + 16];
    std::snprintf(name, sizeof name, "/%s/PFI%u", device->name, n);
    kordal::daq::AppendChannelInfo(&device->pfi_lines, name, 0);
  }
  device->pfi_count = lines;
}

void BuildTimebases(DAQDeviceInfo* device, Queries& queries) {
  // The timebases of a CompactDAQ module are the chassis' terminals.
  char owner[kNIDeviceNameSize];
  std::snprintf(owner, sizeof owner, "%s", device->name);
  const uint32_t category = device->product_category;
  if (category == kCategoryCSeriesModule || category == kCategoryChassis14637 ||
      category == kCategoryCompactDAQChassis) {
    char chassis[kNIDeviceNameSize] = {};
    // When the query fails or the answer is empty, the device's own name stays the owner.
    if (queries.Ok(DAQmxGetDevCompactDAQChassisDevName(device->name, chassis, sizeof chassis), nullptr) &&
        chassis[0] != '\0') {
      chassis[sizeof chassis - 1] = '\0';
      // Both arrays are kNIDeviceNameSize long, so copying the whole array stays within bounds and
      // takes the terminating null along.
      std::memcpy(owner, chassis, sizeof owner);
    }
  }
  double& timebase = device->max_counter_timebase;
  // The limits lie slightly below the nominal rates, so a value a few hertz short of 20 MHz still
  // counts. Below that, and also at 200 MHz, the rate becomes 0. `timebase` is a reference, so the
  // device's field itself changes, and LogLists reports it as adjusted.
  if (timebase < 19999990.0 || timebase > 199999984.0) timebase = 0;
  struct Timebase {
    double above;
    const char* name;
    uint32_t khz;
  };
  // Each timebase up to the device's maximum is added: 100e6 passes all three limits and gives
  // three entries, 80e6 two, 20e6 one, and 0 none.
  for (const Timebase& t : {Timebase{19999990.0, "20MHzTimebase", 20000}, Timebase{79999992.0, "80MHzTimebase", 80000},
                            Timebase{99999992.0, "100MHzTimebase", 100000}}) {
    if (timebase <= t.above) continue;
    char name[kDeviceNameSize + 20];
    std::snprintf(name, sizeof name, "/%s/%s", owner, t.name);
    kordal::daq::AppendChannelInfo(&device->timebases, name, t.khz);
  }
  device->timebase_count = CountEntries(device->timebases);
}

// The RTSI and PXI trigger counts are logged as a fixed 0. A timebase's attribute is in kHz and
// the format appends three zeros, so 20000 appears as "20000000 Hz".
void LogLists(const DAQDeviceInfo& device) {
  LogEntry("Digital Lines: PFI %u, RTSI %u, PXITrig %u", device.pfi_count, 0u, 0u);
  LogEntry("Adjusted max_counter_timebase: %f Hz", device.max_counter_timebase);
  LogEntry("Counters (%u):", device.counter_count);
  for (const DAQChannelInfo* e = device.counters; e != nullptr; e = e->next) LogEntry("%s", e->name);
  LogEntry("Digital Channels (%u):", device.pfi_count);
  for (const DAQChannelInfo* e = device.pfi_lines; e != nullptr; e = e->next) LogEntry("%s", e->name);
  LogEntry("Master Timebases (%u):", device.timebase_count);
  for (const DAQChannelInfo* e = device.timebases; e != nullptr; e = e->next)
    LogEntry("%s: %u000 Hz", e->name, e->attribute);
}

void WaitForRemoteUnit(DAQStructure* daq) {
  // The request is made by setting the flag; the wait ends early when the other side has put it
  // back to 0.
  daq->remote_config_request = 1;
  uint32_t waited = 0;
  // Without an answer the loop ends after 101 sleeps with `waited` at 10100, above the limit,
  // which the test below takes as the time-out. The request then stays set.
  while (daq->remote_config_request.load() != 0 && waited <= kRemoteWaitLimitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kRemoteWaitStepMs));
    waited += kRemoteWaitStepMs;
  }
  if (waited > kRemoteWaitLimitMs) LogEntry("Timed out waiting to download remote hardware information");
}

}  // namespace

void NIDAQmx_GetInfo(DAQStructure* daq, DAQDeviceInfo** list, bool force) {
  if (daq == nullptr || list == nullptr) return;
  if (kordal::daq::RemoteOperation() || daq->vendor == VENDOR_REMOTE) {
    // The remote link fills the list and takes the device mutex to do so: wait without it.
    WaitForRemoteUnit(daq);
    return;
  }
  if (daq->nidaqmx_loaded == 0) {
    LogEntry("NIDAQmx DLL not loaded, so not retrieving channel information");
    return;
  }
  // Held to the end, across the slow driver queries too, so whoever takes the same mutex sees the
  // old list or the finished one, not one being rebuilt.
  std::lock_guard lock(daq->device_mutex);

  // The version serves the log only; discovery goes on without it.
  uInt32 major = 0, minor = 0, update = 0;
  if (DAQmxGetSysNIDAQMajorVersion(&major) >= 0 && DAQmxGetSysNIDAQMinorVersion(&minor) >= 0 &&
      DAQmxGetSysNIDAQUpdateVersion(&update) >= 0)
    LogEntry("NI-DAQmx version %u.%u.%u", major, minor, update);
  else
    LogEntry("Unable to retrieve NI-DAQmx version numbers");

  char names[kNameListSize] = {};
  if (DAQmxGetSysDevNames(names, kNameListSize) < 0) {
    LogEntry("DAQmxGetSysDevNames failed");
    // Goes on as if there were no devices: the old NI entries are removed and the empty text is
    // remembered. The comparison with the last list is not made on this path.
    names[0] = '\0';
  } else {
    names[kNameListSize - 1] = '\0';
    LogEntry("DAQmxGetSysDevNames: %s", names);
    // Only the names are compared, so a change that leaves every device name as it was is picked
    // up only with `force`.
    if (!force && std::strncmp(names, daq->device_names, kNameListSize) == 0) {
      LogEntry("DAQmx system devices have not changed - skipping DAQ update");
      return;
    }
  }

  // Entries of other vendors stay in the list, which is why the second pass tests each device's
  // vendor.
  RemoveVendorDevices(list, DEVICE_NIDAQMX);
  Queries queries;
  const std::vector<std::string> device_names = SplitNames(names);
  if (device_names.empty()) LogEntry("No NI-DAQmx devices available");

  for (const std::string& name : device_names) {
    DAQDeviceInfo* device = kordal::daq::NewRecord<DAQDeviceInfo>();
    // Without a new record the first pass ends; the devices listed so far still go through the
    // second.
    if (device == nullptr) break;
    device->vendor = DEVICE_NIDAQMX;
    std::snprintf(device->name, sizeof device->name, "%s", name.c_str());
    kordal::daq::AppendRecord(list, device);
    ReadIdentity(device, queries);
  }
  for (DAQDeviceInfo* device = *list; device != nullptr; device = device->next) {
    if (device->vendor != DEVICE_NIDAQMX) continue;
    LogEntry("Device: %s (%s)", device->name, device->product_type);
    // The order of these steps matters. The trigger sources include the analogue inputs, PfiLines
    // raises the trigger count and may replace the counter timebase, and BuildTimebases works from
    // that corrected timebase.
    ReadAnalogueInputs(device, queries);
    ReadCounters(device, queries);
    ReadTriggerSources(device, queries);
    BuildPfiLines(device, PfiLines(device, queries));
    BuildTimebases(device, queries);
    LogLists(*device);
  }

  QRX_SetModelNames(*list);

  // One box for the whole discovery, however many queries met an absent device.
  if (queries.not_present()) kordal::log::Report(LOG_ERROR, kNotPresentText);
  // The list this discovery worked from, empty or not: the next one without force then
  // notices any change, also devices coming back after all were gone.
  std::memcpy(daq->device_names, names, kNameListSize);
  EnsureDAQDevices(daq);
  // Set or cleared by each discovery that gets this far; the early returns, such as the one for an
  // unchanged name list, leave it as it was.
  NIDeviceRescanNeeded.exchange(queries.not_present() ? 1 : 0);
}

namespace kordal::daq {

void SetRemoteOperation(bool remote) { remote_operation = remote; }
bool RemoteOperation() { return remote_operation.load(); }

namespace {

// A limit in millivolts when it lies in one of the windows of the known ranges (open
// intervals, tried in order); -1 for none.
struct Window {
  double low, high;
  int32_t millivolts;
};
// The order matters for the last row, which overlaps the one before it: -0.095 lies in both and is
// taken as -100 mV, while -0.05 fits only the last and becomes 0.
constexpr Window kMinimumWindows[] = {
    {-60.01, -59.99, -60000}, {-10.01, -9.99, -10000}, {-5.01, -4.99, -5000}, {-2.51, -2.49, -2500},
    {-2.01, -1.99, -2000},    {-1.26, -1.24, -1250},   {-1.01, -0.99, -1000}, {-0.51, -0.49, -500},
    {-0.26, -0.24, -250},     {-0.21, -0.19, -200},    {-0.11, -0.09, -100},  {-0.1, 0.01, 0},
};
// The last row makes an unwritten (0, 0) pair equal in both tables, which is how VoltageRangeMask
// finds the end.
constexpr Window kMaximumWindows[] = {
    {59.99, 60.01, 60000}, {9.99, 10.01, 10000}, {4.99, 5.01, 5000}, {2.49, 2.51, 2500},
    {1.99, 2.01, 2000},    {1.24, 1.26, 1250},   {0.99, 1.01, 1000}, {0.49, 0.51, 500},
    {0.24, 0.26, 250},     {0.19, 0.21, 200},    {0.09, 0.11, 100},  {-0.01, 0.01, 0},
};
// Not a value of either table, so it cannot be confused with a real limit, as 0 could.
constexpr int32_t kUnrecognised = INT32_MIN;

template <std::size_t n>
int32_t Classify(double volts, const Window (&windows)[n]) {
  // The comparisons are strict: a value exactly on an edge is outside that window, and a NaN fits
  // none.
  for (const Window& w : windows)
    if (volts > w.low && volts < w.high) return w.millivolts;
  return kUnrecognised;
}

// Range codes by the maximum in millivolts: (maximum, bipolar code, unipolar code).
struct RangeCode {
  int32_t millivolts;
  uint32_t bipolar, unipolar;
};
// The codes are bit positions in the mask. Each of 1 to 22 occurs once, so no two ranges share a
// bit, and bit 0 stays free for VoltageRangeMask's own use.
constexpr RangeCode kRangeCodes[] = {
    {10000, 1, 5}, {5000, 2, 6},  {2000, 3, 7},   {1000, 4, 8},  {60000, 9, 10}, {500, 11, 14},
    {200, 12, 15}, {100, 13, 16}, {2500, 18, 17}, {250, 20, 19}, {1250, 22, 21},
};

}  // namespace

// The maximum picks the row of kRangeCodes and the sign of the minimum picks the column. The pairs
// (-10, 10) and (0, 10) set bits 1 and 5, which with bit 0 makes 1 + 2 + 32 = 35. A pair that
// occurs twice sets the same bit again and changes nothing.
uint32_t VoltageRangeMask(const double* pairs, uint32_t pair_count) {
  if (pairs == nullptr) return kRangeMaskQueryFailed;
  uint32_t mask = 1;
  for (uint32_t i = 0; i < pair_count; ++i) {
    const int32_t minimum = Classify(pairs[2 * i], kMinimumWindows);
    const int32_t maximum = Classify(pairs[2 * i + 1], kMaximumWindows);
    // Minima are never above 0 and maxima never below it, so two recognised limits are equal only
    // when both are 0, the end of the list. Two unrecognised limits are equal as well; the second
    // condition lets such a pair be skipped and the pairs after it still be read.
    if (minimum == maximum && minimum != kUnrecognised) break;
    // A limit that is none of the known ranges would otherwise pass for +/- 10 V and offer a
    // range the device does not have.
    if (minimum == kUnrecognised || maximum == kUnrecognised) continue;
    for (const RangeCode& code : kRangeCodes) {
      if (code.millivolts != maximum) continue;
      mask |= 1u << (minimum < 0 ? code.bipolar : code.unipolar);
      break;
    }
  }
  // Bit 0 is set from the start, so a mask of 1 means that no pair gave a range, also when there
  // were no pairs at all.
  return mask == 1 ? kRangeMaskUnrecognised : mask;
}

}  // namespace kordal::daq
