// The CAN hardware list built through the vendors' bound libraries: the simulated libraries
// of platform/can, set up through their controls, bound process-wide for each test.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "can/can_drivers.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/support/build_paths.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/fake_socketcan.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using kordal::cansim::CallFailure;
using kordal::cansim::Control;
using kordal::cansim::EtasNode;
using kordal::cansim::KvaserChannel;
using kordal::cansim::PeakChannel;
using kordal::cansim::VectorChannel;
using kordal::daq::CANLibrary;

// One list entry as the tests compare it: vendor, channel and name. The list's location and
// fdCapable are left out; the tests that care read location from the list itself.
struct Entry {
  uint32_t vendor;
  uint32_t channel;
  std::string name;
  bool operator==(const Entry&) const = default;
};

// gtest calls this to print an Entry when a comparison fails. The channel is in hex, as the PEAK
// tests write it, and std::dec is restored so the numbers printed after it stay decimal.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.vendor << ", 0x" << std::hex << e.channel << std::dec << ", \"" << e.name << "\"}";
}

// Closes each list the tests expect, so a size check is the number of vendor channels plus one.
const Entry kSimulated{1, 0, "Simulated CAN"};

class CANHardware : public LogCaptureTest {
 protected:
  // The order matters: library paths first, then the controls, the fake sockets and the SocketCAN
  // vendor, with BindCANDrivers last so that it works on all of these. A test that changes the
  // vendor later binds again.
  void SetUp() override {
    kordal::daq::SetCANLibrary(CANLibrary::kKvaser, CANSIM_KVASER_PATH);
    kordal::daq::SetCANLibrary(CANLibrary::kVector, CANSIM_VECTOR_PATH);
    kordal::daq::SetCANLibrary(CANLibrary::kPeak, CANSIM_PEAK_PATH);
    kordal::daq::SetCANLibrary(CANLibrary::kEtasOci, CANSIM_OCD_PATH);
    kordal::daq::SetCANLibrary(CANLibrary::kEtasCsi, CANSIM_CSI_PATH);
    // The order of these paths fixes the indices used below to name the controls; a path added in
    // the middle would shift kvaser_ to csi_.
    for (const char* path :
         {CANSIM_KVASER_PATH, CANSIM_VECTOR_PATH, CANSIM_PEAK_PATH, CANSIM_OCD_PATH, CANSIM_CSI_PATH}) {
      Control* control = kordal::cansim::LoadControl(path);
      // A failure here ends SetUp and skips the test body, but TearDown still runs. It loops over
      // controls_, which then holds just the controls loaded so far, and does not touch the named
      // pointers.
      ASSERT_NE(control, nullptr) << path;
      control->Clear();
      // The host's own interfaces stay out of these lists.
      control->net_class_folder = (net_ / "class" / "net").string();
      controls_.push_back(control);
    }
    kvaser_ = controls_[0], vector_ = controls_[1], peak_ = controls_[2], oci_ = controls_[3], csi_ = controls_[4];
    sockets_.emplace(controls_);  // a kernel with CAN sockets, whatever this one has
    kordal::daq::SetSocketCANVendor(2);
    kordal::daq::BindCANDrivers(&daq_);
    // Five libraries but four flags: the two ETAS libraries, OCI and CSI, share etas_loaded.
    ASSERT_TRUE(daq_.kvaser_loaded && daq_.vector_loaded && daq_.peak_loaded && daq_.etas_loaded);
  }
  // The controls belong to libraries bound for the whole process, so what a test sets in them
  // would reach the next test if it were not cleared here. The list hangs on a raw pointer and is
  // freed by hand.
  void TearDown() override {
    kordal::daq::FreeCANHardwareList(&daq_.can_hardware);
    for (Control* control : controls_) {
      control->Clear();
      control->net_class_folder = "/sys/class/net";
    }
    // Does nothing when the folder was never made, which is the case for tests that add no
    // interface. Links inside it are removed, not followed.
    fs::remove_all(net_);
  }

  // Builds the list with only `vendor`'s library counted as loaded (0: every one).
  std::vector<Entry> Build(uint32_t vendor = 0) {
    // The flags stay narrowed after the call. After Build(2), a plain Build() in the same test
    // would still see Kvaser alone, because 0 leaves the flags as they are.
    if (vendor != 0) {
      daq_.kvaser_loaded = vendor == 2;
      daq_.vector_loaded = vendor == 3;
      daq_.peak_loaded = vendor == 5;
      daq_.etas_loaded = vendor == 6;
    }
    // Cleared before the build, so log checks after a call see the lines of that build and none
    // from binding or an earlier build.
    log_.Clear();
    BuildCANHardware(&daq_);
    std::vector<Entry> entries;
    // Names are copied into strings, so the result of one Build can still be compared after the
    // next one has replaced the list.
    for (const CANHardwareChannel* e = daq_.can_hardware; e != nullptr; e = e->next) {
      entries.push_back({e->vendor, e->channel, e->name});
      // Checked for each entry of each build, also where a test gives the simulated channel an FD
      // capability: the list is expected to report fdCapable as false regardless.
      EXPECT_FALSE(e->fdCapable) << e->name;
    }
    return entries;
  }
  // Compares whole entries, not parts of them. A line logged with a trailing newline must be given
  // with it, as the ETAS overflow line is.
  bool Entries(const std::string& text) const {
    for (const std::string& entry : log_.Entries())
      if (entry == text) return true;
    return false;
  }

  // Declared first and so destroyed last: the bindings outlive sockets_ and daq_.
  DriverBindingScope bindings_;
  // Optional so that SetUp can build it once the controls are known, and a test can drop it to
  // reach the kernel's own sockets.
  std::optional<FakeSocketCAN> sockets_;
  // The process id keeps test processes that run at the same time out of each other's folders.
  // AddInterface fills it.
  fs::path net_ = fs::temp_directory_path() / ("kordal_can_net_" + std::to_string(::getpid()));
  DAQStructure daq_;
  std::vector<Control*> controls_;
  Control *kvaser_ = nullptr, *vector_ = nullptr, *peak_ = nullptr, *oci_ = nullptr, *csi_ = nullptr;
};

TEST_F(CANHardware, WithoutAnyLibraryOnlyTheSimulatedBus) {
  daq_.kvaser_loaded = daq_.vector_loaded = daq_.peak_loaded = daq_.etas_loaded = 0;
  kvaser_->kvaser = {{"Kvaser Leaf", "", 0, 0, 0}};  // not asked: the library counts as not loaded
  log_.Clear();
  BuildCANHardware(&daq_);
  ASSERT_NE(daq_.can_hardware, nullptr);
  // The outer parentheses are needed: the preprocessor would take the commas inside the braces as
  // separators of macro arguments.
  EXPECT_EQ((Entry{daq_.can_hardware->vendor, daq_.can_hardware->channel, daq_.can_hardware->name}), kSimulated);
  EXPECT_STREQ(daq_.can_hardware->location, "");
  EXPECT_FALSE(daq_.can_hardware->fdCapable);
  EXPECT_EQ(daq_.can_hardware->next, nullptr);
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"Simulated CAN"});
  // A null structure must be accepted; returning without a crash is the whole check.
  BuildCANHardware(nullptr);
}

TEST_F(CANHardware, KvaserChannelsAreNamedFromTheirItemsAndFailedNumbersDropOrZero) {
  // The third number field gives the card after '#', the fourth the channel counted from 0: 3 and
  // 0 become "#3 (Channel 1)". An empty first text falls back on the second, and "Virtual A" gets
  // "Kvaser " in front, while names that already start with it do not get it twice.
  kvaser_->kvaser = {
      {"Kvaser Leaf Light v2", "ignored", 3, 0, canCHANNEL_CAP_CANFD},
      {"", "Virtual A", 0, 1, 0},
      {"Kvaser dropped", "", 1, 0, 0},
      {"Kvaser USBcan", "", 7, 1, 0},
  };
  // Each failure gives function, status, channel and item. Channel 2 loses its number on the card
  // and is dropped; channel 3 loses its card number and is listed with 0 in place of 7. The
  // survivors keep their library index, so the list goes 0, 1, 3.
  kvaser_->failures = {{"canGetChannelData", -3, 2, canCHANNELDATA_CHAN_NO_ON_CARD},
                       {"canGetChannelData", -4, 3, canCHANNELDATA_CARD_NUMBER}};
  EXPECT_EQ(Build(2), (std::vector<Entry>{{2, 0, "Kvaser Leaf Light v2 #3 (Channel 1)"},
                                          {2, 1, "Kvaser Virtual A #0 (Channel 2)"},
                                          {2, 3, "Kvaser USBcan #0 (Channel 2)"},
                                          kSimulated}));
  // Counts what the library reports, including the channel dropped later: 4 found, 3 listed.
  EXPECT_TRUE(Entries("Found 4 Kvaser channels"));
  EXPECT_TRUE(Entries("Kvaser CAN Error: Could not retrieve CAN channel 2 number on card"));
  EXPECT_TRUE(Entries("Kvaser CAN Error: canGetChannelData (Simulated status -3)"));
  EXPECT_TRUE(Entries("Kvaser CAN Error: Could not retrieve CAN channel 3 card number"));
  EXPECT_TRUE(Entries("Kvaser CAN Error: canGetChannelData (Simulated status -4)"));
  EXPECT_TRUE(Entries("Kvaser Leaf Light v2 #3 (Channel 1)")) << "each entry's name is logged";
}

// canEnumHardwareEx's -32 (also a library without it) falls back on canGetNumberOfChannels.
TEST_F(CANHardware, KvaserCountsThroughEitherFunction) {
  // Only -32 leads to the fallback; -7 ends the search with nothing listed. In the last case the
  // error text cannot be read either, and the line carries the bare number.
  const struct {
    std::vector<CallFailure> failures;
    size_t listed;
    const char* line;  // logged, or empty
  } cases[] = {
      {{}, 1, "Found 1 Kvaser channels"},
      {{{"canEnumHardwareEx", -32}}, 1, ""},
      {{{"canEnumHardwareEx", -32}, {"canGetNumberOfChannels", -2}},
       0,
       "Kvaser CAN Error: canGetNumberOfChannels (Simulated status -2)"},
      {{{"canEnumHardwareEx", -7}}, 0, "Kvaser CAN Error: canEnumHardwareEx (Simulated status -7)"},
      {{{"canEnumHardwareEx", -7}, {"canGetErrorText", -1}}, 0, "Kvaser CAN Error: canEnumHardwareEx (-7)"},
  };
  for (const auto& c : cases) {
    kvaser_->kvaser = {{"Kvaser Leaf", "", 0, 0, 0}};
    kvaser_->failures = c.failures;
    // The extra one is the simulated bus, present even when the count fails.
    EXPECT_EQ(Build(2).size(), c.listed + 1) << c.line;
    if (*c.line) {
      EXPECT_TRUE(Entries(c.line)) << c.line;
    } else {
      EXPECT_FALSE(log_.StartsWith("Found")) << "no count line after the fallback";
    }
  }
}

TEST_F(CANHardware, VectorListsCANChannelsByMaskAndCountsTheOthers) {
  // The channel is the low 32 bits of the mask: 0x100000004 is listed as 4. The LIN channel lacks
  // the CAN bus flag, so it is skipped with a log line but still counted among the 3 found.
  vector_->vector = {{"VN1630A Channel 1", 0x1, XL_BUS_COMPATIBLE_CAN},
                     {"VN1630A Channel 2 LIN", 0x2, 0},
                     {"VN1640A Channel 1", 0x100000004ull, XL_BUS_COMPATIBLE_CAN | XL_BUS_CAPABILITY_CANFD}};
  EXPECT_EQ(Build(3),
            (std::vector<Entry>{{3, 1, "Vector VN1630A Channel 1"}, {3, 4, "Vector VN1640A Channel 1"}, kSimulated}));
  EXPECT_TRUE(Entries("Found 3 Vector channels"));
  EXPECT_TRUE(Entries("Ignoring Vector non-CAN channel VN1630A Channel 2 LIN"));

  // The three channels are still set up, so the empty result comes from the failing call alone.
  // Assigning failures anew makes one function fail per round.
  for (const char* function : {"xlOpenDriver", "xlGetDriverConfig"}) {
    vector_->failures = {{function, 118}};
    EXPECT_EQ(Build(3), std::vector<Entry>{kSimulated}) << function;
    EXPECT_TRUE(Entries(std::string("Vector CAN Error: ") + function));
  }
}

TEST_F(CANHardware, PeakListsEveryChannelButTheUnavailableInProbeOrder) {
  // 0x41 is set up last but listed first, as the order comes from the probing and not from this
  // table. Occupied, PCAN-View and the unknown condition 7 are all listed; only unavailable keeps
  // a channel out.
  peak_->peak = {{0x51, PCAN_CHANNEL_AVAILABLE, "PCAN-USB", 0},
                 {0x52, PCAN_CHANNEL_PCANVIEW, "PCAN-USB FD", FEATURE_FD_CAPABLE},
                 {0x53, PCAN_CHANNEL_UNAVAILABLE, "PCAN-USB gone", 0},
                 {0x801, 7, "PCAN-LAN", 0},
                 {0x41, PCAN_CHANNEL_OCCUPIED, "not read", 0}};
  // Three failures with different results: without a hardware name 0x41 is called PCIBUS1, without
  // features 0x801 is still listed, and without a condition 0x409 is not.
  peak_->failures = {{"CAN_GetValue", 0x1400, 0x41, PCAN_HARDWARE_NAME},
                     {"CAN_GetValue", 0x8000, 0x801, PCAN_CHANNEL_FEATURES},
                     {"CAN_GetValue", 0x1400, 0x409, PCAN_CHANNEL_CONDITION}};
  EXPECT_EQ(Build(5), (std::vector<Entry>{{5, 0x41, "PEAK PCIBUS1"},
                                          {5, 0x51, "PEAK PCAN-USB"},
                                          {5, 0x52, "PEAK PCAN-USB FD"},
                                          {5, 0x801, "PEAK PCAN-LAN"},
                                          kSimulated}));
  // The log gives the channel in decimal: 0x41 is 65, 0x51 is 81 and 0x801 is 2049.
  for (const char* line :
       {"PCIBUS1 (65): Occupied", "PCAN-USB (81): Available", "PCAN-USB FD (82): In use by PCAN-View",
        "PCAN-LAN (2049): Unknown status", "PEAK CAN Error: Simulated status 0x01400",
        "PEAK CAN Error: Simulated status 0x08000", "Found 4 PEAK channels"})
    EXPECT_TRUE(Entries(line)) << line;
  EXPECT_FALSE(log_.Contains("PCAN-USB gone"));
}

// USB/ES581.4:1234/{CAN:1, CAN:x, CAN:2/ETH:1 (last element not CAN)}, USB/XX600:9/CAN:1 (not ES...).
std::vector<EtasNode> EtasTree() {
  return {EtasNode{"USB",
                   {EtasNode{"ES581.4:1234", {{"CAN:1", {}}, {"CAN:x", {}}, {"CAN:2/ETH:1", {}}, {"LIN:1", {}}}},
                    EtasNode{"XX600:9", {{"CAN:1", {}}}}}}};
}

TEST_F(CANHardware, EtasListsCANControllersOfESDevicesFromTheirURIs) {
  csi_->etas_tree = EtasTree();
  const std::vector<Entry> entries = Build(6);
  // Two of the four found remain: CAN:2/ETH:1 and the XX600 device are filtered out. CAN:x has no
  // number to show and is named Channel 1 like its neighbour, so only channel and location tell
  // the two apart.
  EXPECT_EQ(entries,
            (std::vector<Entry>{{6, 0, "ETAS ES581.4 Channel 1"}, {6, 1, "ETAS ES581.4 Channel 1"}, kSimulated}));
  EXPECT_STREQ(daq_.can_hardware->location, "ETAS://USB/ES581.4:1234/CAN:1");
  EXPECT_STREQ(daq_.can_hardware->next->location, "ETAS://USB/ES581.4:1234/CAN:x");
  for (const char* line :
       {"ETAS driver found 4 channels", "0: ETAS://USB/ES581.4:1234/CAN:1", "2: ETAS://USB/ES581.4:1234/CAN:2/ETH:1",
        "3: ETAS://USB/XX600:9/CAN:1", "Found 2 ETAS channels"})
    EXPECT_TRUE(Entries(line)) << line;
}

TEST_F(CANHardware, EtasSearchGivesFdFlagsAndStopsAtItsCapacity) {
  csi_->etas_tree = EtasTree();
  oci_->etas_fd_controllers = {"ETAS://USB/ES581.4:1234/CAN:x"};
  // The last field aims the failure at one URI, so the other three controllers are still created.
  oci_->failures = {
      {"OCI_CreateCANControllerNoSearch", static_cast<int32_t>(0x80000010), -1, -1, "ETAS://USB/XX600:9/CAN:1"}};
  kordal::can::EtasUri uris[8];
  bool fd[8];
  uint32_t count = 99;
  EXPECT_GE(OCI_FindCANController(uris, fd, 8, &count), 0);
  ASSERT_EQ(count, 4u) << "a controller that cannot be created still counts";
  // The flags run parallel to the URIs: index 1 is CAN:x, the one FD controller, and index 3,
  // which could not be created, reads false.
  EXPECT_EQ((std::vector<bool>{fd[0], fd[1], fd[2], fd[3]}), (std::vector<bool>{false, true, false, false}));
  EXPECT_TRUE(Entries("OCI_CreateCANControllerNoSearch failed"));
  EXPECT_EQ(OCI_FindCANController(uris, fd, 8, nullptr), static_cast<int32_t>(0x80000000));
  EXPECT_TRUE(Entries("ERROR: parameter 'found' is NULL"));

  // 65 controllers: the first 64 are listed, the 65th gives the overflow line.
  EtasNode device{"ES582.1:77", {}};
  for (int i = 1; i <= 65; ++i) device.children.push_back({"CAN:" + std::to_string(i), {}});
  csi_->etas_tree = {EtasNode{"USB", {device}}};
  oci_->failures.clear();
  const std::vector<Entry> entries = Build(6);
  // 64 controllers and the simulated bus. Channels count from 0 while names use the number in the
  // URI, so the last controller is channel 63 and "Channel 64".
  ASSERT_EQ(entries.size(), 65u);
  EXPECT_EQ(entries[63], (Entry{6, 63, "ETAS ES582.1 Channel 64"}));
  EXPECT_TRUE(Entries("ERROR: Not enough space to list all connected devices.\n"));
  EXPECT_TRUE(Entries("Found 64 ETAS channels"));
}

TEST_F(CANHardware, EtasTreeFailuresListNothing) {
  const struct {
    std::vector<CallFailure> failures;
    bool tree;
    const char* line;
  } cases[] = {
      {{{"CSI_CreateProtocolTree", static_cast<int32_t>(0x80000001)}},
       true,
       "CSI_CreateProtocolTree failed! Error Code: 0x80000001"},
      {{}, false, "CSI_CreateProtocolTree failed! Empty tree"},
      {{{"CSI_DestroyProtocolTree", static_cast<int32_t>(0x80000002)}},
       true,
       "CSI_DestroyProtocolTree failed! Error Code: 0x80000002"},
  };
  for (const auto& c : cases) {
    csi_->etas_tree = EtasTree();
    csi_->etas_tree_missing = !c.tree;
    csi_->failures = c.failures;
    EXPECT_EQ(Build(6), std::vector<Entry>{kSimulated}) << c.line;
    EXPECT_TRUE(Entries(c.line)) << c.line;
    // The prefix stops before the last two digits of the code, because the code is not the same in
    // each case.
    EXPECT_TRUE(log_.StartsWith("Error: OCI_FindCANController failed, Error Code: 0x800000")) << c.line;
    EXPECT_TRUE(Entries("Found 0 ETAS channels")) << c.line;
  }
}

TEST_F(CANHardware, VendorsFollowInOrderAndARebuildReplacesTheList) {
  kvaser_->kvaser = {{"Kvaser Leaf", "", 0, 0, canCHANNEL_CAP_CANFD}};
  vector_->vector = {{"VN1610 Channel 1", 0x1, XL_BUS_COMPATIBLE_CAN | XL_BUS_CAPABILITY_CANFD}};
  peak_->peak = {{0x51, PCAN_CHANNEL_AVAILABLE, "PCAN-USB", FEATURE_FD_CAPABLE}};
  csi_->etas_tree = EtasTree();
  oci_->etas_fd_controllers = {"ETAS://USB/ES581.4:1234/CAN:1"};
  // Vendors come in ascending number, 2, 3, 5, 6, and the simulated bus closes the list although
  // its vendor number is 1.
  const std::vector<Entry> all{{2, 0, "Kvaser Leaf #0 (Channel 1)"}, {3, 1, "Vector VN1610 Channel 1"},
                               {5, 0x51, "PEAK PCAN-USB"},           {6, 0, "ETAS ES581.4 Channel 1"},
                               {6, 1, "ETAS ES581.4 Channel 1"},     kSimulated};
  EXPECT_EQ(Build(), all);
  kvaser_->kvaser.clear();
  EXPECT_EQ(Build(), std::vector<Entry>(all.begin() + 1, all.end())) << "the earlier entries are gone";
}

// Start-up rebuilds the list while it holds the structure's mutexes itself.
TEST_F(CANHardware, ARebuildUnderTheCallersHoldDoesNotBlock) {
  kvaser_->kvaser = {{"Kvaser Leaf", "", 0, 0, 0}};
  // Both guards are held by this thread until the test body ends, so a build that waited for
  // either mutex would hang here instead of failing a check.
  std::lock_guard device(daq_.device_mutex);
  std::lock_guard config(daq_.config_mutex);
  EXPECT_EQ(Build(2).size(), 2u);
}

// ---- SocketCAN ------------------------------------------------------------------------

void AddInterface(const fs::path& net, const std::string& name, const char* type, const std::string& driver) {
  // Mirrors the layout of /sys/class/net: a type file for each interface, and device/driver as a
  // link whose target folder bears the driver's name.
  const fs::path folder = net / "class" / "net" / name;
  fs::create_directories(folder);
  std::ofstream(folder / "type") << type << "\n";
  // An interface without a driver, such as vcan0, gets no device folder at all.
  if (driver.empty()) return;
  const fs::path driver_folder = net / "bus" / "drivers" / driver;
  fs::create_directories(driver_folder);
  fs::create_directories(folder / "device");
  fs::create_directory_symlink(driver_folder, folder / "device" / "driver");
}

// The host's interfaces as the kernel shows them: each vendor lists those of its drivers,
// and the setting's vendor those of any other driver.
TEST_F(CANHardware, HostInterfacesAreListedByTheVendorOfTheirDriver) {
  // Type 280 marks a CAN interface. eth0 has type 1, and that alone keeps it out: its driver
  // belongs to no vendor here, so as a CAN interface it would go to the setting's vendor.
  AddInterface(net_, "can0", "280", "kvaser_usb");
  AddInterface(net_, "can1", "280", "peak_usb");
  AddInterface(net_, "can2", "280", "peak_pciefd");
  AddInterface(net_, "can3", "280", "etas_es58x");
  AddInterface(net_, "vcan0", "280", "");
  AddInterface(net_, "slcan0", "280", "slcan");
  AddInterface(net_, "eth0", "1", "e1000e");
  // SetUp chose vendor 2, so slcan0 and vcan0 go to Kvaser, after its own can0 and in name order,
  // not in the order added. For PEAK the peak_pciefd interface is numbered from 0x41 and the USB
  // one from 0x51.
  EXPECT_EQ(Build(), (std::vector<Entry>{{2, 0, "Kvaser can0 #0 (Channel 1)"},
                                         {2, 1, "Kvaser slcan0 #0 (Channel 1)"},
                                         {2, 2, "Kvaser vcan0 #0 (Channel 1)"},
                                         {5, 0x41, "PEAK can2"},
                                         {5, 0x51, "PEAK can1"},
                                         {6, 0, "ETAS ES-can3 Channel 1"},
                                         kSimulated}));
  // Five steps from the head reach the sixth entry, the ETAS one.
  EXPECT_STREQ(daq_.can_hardware->next->next->next->next->next->location, "ETAS://SocketCAN/ES-can3:0/CAN:1");

  // can0 to can3 stay with the vendors of their drivers; only slcan0 and vcan0 move, taking the
  // next PEAK USB numbers, 0x52 and 0x53.
  kordal::daq::SetSocketCANVendor(5);
  kordal::daq::BindCANDrivers(&daq_);
  EXPECT_EQ(Build(), (std::vector<Entry>{{2, 0, "Kvaser can0 #0 (Channel 1)"},
                                         {5, 0x41, "PEAK can2"},
                                         {5, 0x51, "PEAK can1"},
                                         {5, 0x52, "PEAK slcan0"},
                                         {5, 0x53, "PEAK vcan0"},
                                         {6, 0, "ETAS ES-can3 Channel 1"},
                                         kSimulated}));
  kordal::daq::SetSocketCANVendor(3);
  kordal::daq::BindCANDrivers(&daq_);
  const std::vector<Entry> entries = Build(3);
  EXPECT_EQ(entries, (std::vector<Entry>{{3, 1, "Vector slcan0"}, {3, 2, "Vector vcan0"}, kSimulated}));
}

// A kernel without CAN sockets: one line says so in the listing, whatever the number of
// vendors, and no interface is offered, only what the vendors describe and the simulated bus.
TEST_F(CANHardware, AKernelWithoutCANSocketsIsLoggedOnceAndListsNoInterface) {
  AddInterface(net_, "can0", "280", "kvaser_usb");
  AddInterface(net_, "can1", "280", "peak_usb");
  AddInterface(net_, "vcan0", "280", "");
  kvaser_->kvaser = {{"Kvaser Leaf", "", 0, 0, 0}};
  // The probe for CAN sockets now fails as it does on a kernel without that address family.
  sockets_->probe_error = EAFNOSUPPORT;
  EXPECT_EQ(Build(), (std::vector<Entry>{{2, 0, "Kvaser Leaf #0 (Channel 1)"}, kSimulated}));
  const std::string line =
      "SocketCAN: this kernel gives no CAN sockets (Address family not supported by protocol); no CAN interface of "
      "this machine is listed";
  std::vector<std::string> entries = log_.Entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), line), 1);
  // The searches that find nothing say so, not as failures.
  for (const std::string& entry : entries) {
    EXPECT_EQ(entry.find("failed"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("Error"), std::string::npos) << entry;
  }
  EXPECT_TRUE(Entries("Found 0 ETAS channels"));
  // No new bind is needed: the next build probes again and lists the interfaces, with the
  // described Kvaser channel still first at 0 and can0 after it at 1.
  sockets_->probe_error = 0;
  EXPECT_EQ(Build(), (std::vector<Entry>{{2, 0, "Kvaser Leaf #0 (Channel 1)"},
                                         {2, 1, "Kvaser can0 #0 (Channel 1)"},
                                         {2, 2, "Kvaser vcan0 #0 (Channel 1)"},
                                         {5, 0x51, "PEAK can1"},
                                         kSimulated}));
  entries = log_.Entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), line), 0);
}

bool KernelHasCAN() {
  const int probe = ::socket(PF_CAN, SOCK_RAW, 1 /* CAN_RAW */);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

// Needs a kernel with SocketCAN and the right to add interfaces (label vcan, which the test run
// takes only where the kernel gives CAN sockets): a vcan interface is found again
// by its name after the kernel numbers it anew.
TEST_F(CANHardware, AVirtualInterfaceIsFoundByNameAfterItIsCreatedAgain) {
  ASSERT_TRUE(KernelHasCAN()) << "no SocketCAN in this kernel";
  // Linux allows 15 characters in an interface name: 10 for the prefix, up to 4 digits, and the
  // "x" added below for the second interface.
  const std::string name = "kordalvcan" + std::to_string(::getpid() % 10000);
  const std::string add = "ip link add dev " + name + " type vcan 2>/dev/null";
  const std::string remove = "ip link delete " + name + " 2>/dev/null";
  ASSERT_EQ(std::system(add.c_str()), 0) << "vcan interfaces cannot be added here";
  sockets_.reset();  // the kernel's own sockets
  // SetUp pointed the libraries at the test's own folder, where the new interface would not
  // appear.
  for (Control* control : controls_) control->net_class_folder = "/sys/class/net";
  const unsigned first_index = ::if_nametoindex(name.c_str());
  BuildCANHardware(&daq_);
  // Channel 99 is deliberately off, so the match has to come from the name.
  CANChannelSelection selection{2, 99, "Kvaser " + name + " #0 (Channel 1)"};
  const CANHardwareChannel* found = can_find_hardware(&daq_, &selection);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->vendor, 2u);

  // Another interface takes the old index; the test's one comes back with a new one.
  ASSERT_EQ(std::system(remove.c_str()), 0);
  const std::string other = "ip link add dev " + name + "x type vcan 2>/dev/null";
  ASSERT_EQ(std::system(other.c_str()), 0);
  ASSERT_EQ(std::system(add.c_str()), 0);
  // Makes sure the kernel did renumber the interface; with the same index the second search would
  // prove nothing.
  EXPECT_NE(::if_nametoindex(name.c_str()), first_index);
  BuildCANHardware(&daq_);
  // Searched again because the rebuild replaced the list that the earlier pointer led into.
  found = can_find_hardware(&daq_, &selection);
  EXPECT_NE(found, nullptr);
  std::system(remove.c_str());
  std::system(("ip link delete " + name + "x 2>/dev/null").c_str());
}

}  // namespace
