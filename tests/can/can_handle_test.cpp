// The CAN channel handle through the vendors' bound libraries: the simulated libraries of
// platform/can carry frames between handles on their in-process hub, record the settings the
// handle makes and fail where a test asks.
#include "can/can_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
using kordal::cansim::Control;
using kordal::daq::CANLibrary;

constexpr const char* kEtasA = "ETAS://USB1/ES581.4:0/CAN:1";
constexpr const char* kEtasB = "ETAS://USB2/ES581.4:0/CAN:1";

std::vector<uint32_t> g_sleeps;
void RecordSleep(uint32_t milliseconds) { g_sleeps.push_back(milliseconds); }

CANHardwareChannel Hardware(uint32_t vendor, uint32_t channel, const char* location = "") {
  CANHardwareChannel hardware;
  hardware.vendor = vendor;
  hardware.channel = channel;
  std::snprintf(hardware.location, sizeof hardware.location, "%s", location);
  return hardware;
}

struct Received {
  int32_t id = 0;
  uint32_t length = 0;
  std::vector<uint8_t> data;
};

class CANHandleTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    const char* paths[] = {CANSIM_KVASER_PATH, CANSIM_VECTOR_PATH, CANSIM_PEAK_PATH, CANSIM_OCD_PATH, CANSIM_CSI_PATH};
    const CANLibrary libraries[] = {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak, CANLibrary::kEtasOci,
                                    CANLibrary::kEtasCsi};
    fs::create_directories(net_);
    for (int i = 0; i < 5; ++i) {
      kordal::daq::SetCANLibrary(libraries[i], paths[i]);
      Control* control = kordal::cansim::LoadControl(paths[i]);
      ASSERT_NE(control, nullptr) << paths[i];
      control->Clear();
      control->net_class_folder = net_.string();  // the host's own interfaces stay out
      controls_.push_back(control);
    }
    kvaser_ = controls_[0], vector_ = controls_[1], peak_ = controls_[2], oci_ = controls_[3];
    Describe();
    kordal::daq::BindCANDrivers(&daq_);
    ASSERT_TRUE(daq_.kvaser_loaded && daq_.vector_loaded && daq_.peak_loaded && daq_.etas_loaded);
    g_sleeps.clear();
    kordal::can::SetCANSleep(RecordSleep);
  }
  void TearDown() override {
    kordal::can::SetCANSleep(nullptr);
    for (Control* control : controls_) {
      control->Clear();
      control->net_class_folder = "/sys/class/net";
    }
    fs::remove_all(net_);
  }

  // Every library back to its channels, with no handle open, failure or call recorded: two
  // Kvaser and two Vector channels, and two PEAK channels and two ETAS controllers on one cable.
  void Describe() {
    for (Control* control : controls_) control->Clear();
    kvaser_->kvaser = {{"Leaf", "", 0, 0, 0}, {"Leaf", "", 0, 1, 0}};
    vector_->vector = {{"VN1630 Channel 1", 0x1}, {"VN1630 Channel 2", 0x2}};
    peak_->peak = {{0x51, PCAN_CHANNEL_AVAILABLE, "PCAN-USB", 0}, {0x52, PCAN_CHANNEL_AVAILABLE, "PCAN-USB", 0}};
    peak_->hub_buses = {{std::to_string(0x51), "cable"}, {std::to_string(0x52), "cable"}};
    oci_->hub_buses = {{kEtasA, "cable"}, {kEtasB, "cable"}};
  }

  // Two hardware channels of one hub bus for `vendor`.
  std::pair<CANHardwareChannel, CANHardwareChannel> Pair(uint32_t vendor) const {
    switch (vendor) {
      case 2: return {Hardware(2, 0), Hardware(2, 0)};
      case 3: return {Hardware(3, 0x1), Hardware(3, 0x1)};
      case 5: return {Hardware(5, 0x51), Hardware(5, 0x52)};
      case 6: return {Hardware(6, 0, kEtasA), Hardware(6, 1, kEtasB)};
      default: return {Hardware(1, 0), Hardware(1, 0)};
    }
  }

  std::vector<Received> ReceiveAll(CANHandle* handle, bool fd) {
    std::vector<Received> frames;
    bool pending = true;
    for (int i = 0; i < 16; ++i) {
      Received frame;
      uint8_t data[kCANFrameBufferSize] = {};
      int32_t status = -99;
      if (!can_receive(handle, 0, fd, &frame.id, data, &frame.length, &pending, &status)) {
        EXPECT_EQ(status, 0);
        break;
      }
      frame.data.assign(data, data + frame.length);
      frames.push_back(frame);
    }
    return frames;
  }

  // A receive on a handle whose interface is gone fails as a lost channel, which closes it.
  void ExpectLostAtTheNextReceive(CANHandle* handle) {
    int32_t id = 0, status = 0;
    uint32_t length = 0;
    uint8_t data[kCANFrameBufferSize];
    bool pending = false;
    EXPECT_FALSE(can_receive(handle, 5000, false, &id, data, &length, &pending, &status));
    EXPECT_EQ(status, canERR_HARDWARE);
    EXPECT_TRUE(kordal::can::CloseLostCANChannel(handle, status));
    EXPECT_FALSE(handle->isOpen);
  }
  bool Called(Control* control, const std::string& call) const {
    std::lock_guard lock(control->mutex);
    return std::find(control->calls.begin(), control->calls.end(), call) != control->calls.end();
  }
  bool Entries(const std::string& text) const {
    for (const std::string& entry : log_.Entries())
      if (entry == text) return true;
    return false;
  }

  DriverBindingScope bindings_;
  fs::path net_ = fs::temp_directory_path() / ("kordal_can_handle_net_" + std::to_string(::getpid()));
  DAQStructure daq_;
  std::vector<Control*> controls_;
  Control *kvaser_ = nullptr, *vector_ = nullptr, *peak_ = nullptr, *oci_ = nullptr;
};

TEST(CANBitRates, CANFDCodesGiveTheirPairsAndEveryOtherCodeItself) {
  const struct {
    uint32_t code, arbitration, data;
    bool fd;
  } cases[] = {{1, 500000, 1000000, true},  {2, 1000000, 1000000, true}, {3, 500000, 2000000, true},
               {4, 1000000, 2000000, true}, {5, 500000, 4000000, true},  {6, 1000000, 4000000, true},
               {7, 500000, 8000000, true},  {8, 1000000, 8000000, true}, {0, 0, 0, false},
               {9, 9, 9, false},            {500000, 500000, 500000, false}};
  for (const auto& c : cases) {
    uint32_t arbitration = 7, data = 7;
    EXPECT_EQ(can_fd_bit_rates(c.code, &arbitration, &data), c.fd) << c.code;
    EXPECT_EQ(arbitration, c.arbitration) << c.code;
    EXPECT_EQ(data, c.data) << c.code;
  }
  EXPECT_TRUE(can_fd_bit_rates(3, nullptr, nullptr));
}

TEST(CANBitRates, PeakStringsAndRegistersAndKvaserConstants) {
  char text[kPeakBitRateStringSize];
  uint16_t btr = 1;
  ASSERT_TRUE(can_peak_bit_rate(1, &btr, text));
  EXPECT_STREQ(text,
               "f_clock_mhz=80,nom_brp=2,nom_tseg1=63,nom_tseg2=16,nom_sjw=2,data_brp=2,data_tseg1=31,data_tseg2=8,"
               "data_sjw=2");
  EXPECT_EQ(btr, 0);
  ASSERT_TRUE(can_peak_bit_rate(8, &btr, text));
  EXPECT_STREQ(text,
               "f_clock_mhz=80,nom_brp=2,nom_tseg1=29,nom_tseg2=10,nom_sjw=2,data_brp=2,data_tseg1=2,data_tseg2=2,"
               "data_sjw=2");
  // Code, Kvaser's constant (0: no setting), PEAK's BTR0BTR1 (0: no setting).
  const struct {
    uint32_t code;
    long kvaser;
    uint16_t peak;
  } rates[] = {{5000, 0, 0x7F7F},         {10000, -9, 0x672F},  {20000, 0, 0x532F},   {33000, 0, 0x8B2F},
               {47000, 0, 0x1414},        {50000, -7, 0x472F},  {62000, -6, 0},        {83000, -8, 0x852B},
               {83333, -8, 0x852B},       {95000, 0, 0xC34E},   {100000, -5, 0x432F},  {125000, -4, 0x031C},
               {250000, -3, 0x011C},      {500000, -2, 0x001C}, {800000, 0, 0x0016},   {1000000, -1, 0x0014},
               {12345, 0, 0}};
  for (const auto& r : rates) {
    EXPECT_FALSE(can_peak_bit_rate(r.code, &btr, text)) << r.code;
    EXPECT_EQ(btr, r.peak) << r.code;
    EXPECT_STREQ(text, "") << r.code;
    long arbitration = 0, data = 1;
    EXPECT_EQ(kordal::can::KvaserBitRates(r.code, &arbitration, &data), r.kvaser != 0) << r.code;
    if (r.kvaser != 0) {
      EXPECT_EQ(arbitration, r.kvaser) << r.code;
    }
  }
  long arbitration = 0, data = 0;
  ASSERT_TRUE(kordal::can::KvaserBitRates(5, &arbitration, &data));
  EXPECT_EQ(arbitration, -1000);
  EXPECT_EQ(data, -1003);
}

TEST_F(CANHandleTest, OpenedChannelsAreSetToTheirVendorsRates) {
  const struct {
    CANHardwareChannel hardware;
    uint32_t code;
    Control* control;
    std::vector<std::string> calls;
    bool fd;
  } cases[] = {
      {Hardware(2, 1), 83000, kvaser_, {"canOpenChannel 1 0x20", "canSetBusParams -8", "canBusOn 1"}, false},
      {Hardware(2, 1), 83333, kvaser_, {"canOpenChannel 1 0x20", "canSetBusParams -8", "canBusOn 1"}, false},
      {Hardware(2, 0), 4, kvaser_, {"canOpenChannel 0 0x420", "canSetBusParams -1001", "canSetBusParamsFd -1002",
                                    "canBusOn 1"}, true},
      {Hardware(5, 0x51), 83333, peak_, {"CAN_Initialize 0x51 0x852B"}, false},
      {Hardware(5, 0x51), 83000, peak_, {"CAN_Initialize 0x51 0x852B"}, false},
      {Hardware(5, 0x51), 1, peak_,
       {"CAN_InitializeFD 0x51 f_clock_mhz=80,nom_brp=2,nom_tseg1=63,nom_tseg2=16,nom_sjw=2,data_brp=2,"
        "data_tseg1=31,data_tseg2=8,data_sjw=2"}, true},
      {Hardware(3, 0x2), 250000, vector_, {"xlOpenDriver", "xlOpenPort 0x2 4096 3", "xlCanSetChannelBitrate 250000",
                                           "xlActivateChannel 1"}, false},
      {Hardware(3, 0x2), 3, vector_, {"xlOpenDriver", "xlOpenPort 0x2 16384 4", "xlCanFdSetConfiguration 500000 2000000",
                                      "xlActivateChannel 1"}, true},
      {Hardware(6, 0, kEtasA), 125000, oci_, {"OCI_OpenCANController 125000 0 0"}, false},
      {Hardware(6, 0, kEtasA), 6, oci_, {"OCI_OpenCANController 1000000 1 4000000"}, true},
  };
  for (const auto& c : cases) {
    CANHandle handle;
    bool fd = !c.fd;
    int32_t status = -99;
    Describe();
    can_initialise(&c.hardware, &handle, c.code, true, &fd, &status);
    EXPECT_TRUE(handle.isOpen) << c.calls.front();
    EXPECT_EQ(handle.vendor, c.hardware.vendor);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fd, c.fd) << c.calls.front();
    for (const std::string& call : c.calls) EXPECT_TRUE(Called(c.control, call)) << call;
    can_close(&handle);
    EXPECT_FALSE(handle.isOpen);
    EXPECT_EQ(handle.vendor, 1u);
  }
  EXPECT_TRUE(Entries("Kvaser: Initialised OK"));
  EXPECT_TRUE(Entries("PEAK: Initialised OK"));
  EXPECT_TRUE(Entries("Vector: Initialised OK"));
  EXPECT_TRUE(Entries("ETAS TX: Initialised OK"));
  EXPECT_TRUE(Entries("ETAS RX: Initialised OK"));
}

TEST_F(CANHandleTest, ClassicRatesWithoutAVendorSettingAreRefusedNotOpenedAtAnother) {
  const struct {
    uint32_t vendor, code;
    const char* text;
  } cases[] = {{2, 5000, "Kvaser: no bit rate setting for 5000 bit/s"},
               {2, 20000, "Kvaser: no bit rate setting for 20000 bit/s"},
               {2, 33000, "Kvaser: no bit rate setting for 33000 bit/s"},
               {2, 47000, "Kvaser: no bit rate setting for 47000 bit/s"},
               {2, 95000, "Kvaser: no bit rate setting for 95000 bit/s"},
               {2, 800000, "Kvaser: no bit rate setting for 800000 bit/s"},
               {2, 12345, "Kvaser: no bit rate setting for 12345 bit/s"},
               {5, 62000, "PEAK: no bit rate setting for 62000 bit/s"},
               {5, 12345, "PEAK: no bit rate setting for 12345 bit/s"}};
  for (const auto& c : cases) {
    kvaser_->calls.clear();
    peak_->calls.clear();
    log_.Clear();
    const CANHardwareChannel hardware = Hardware(c.vendor, c.vendor == 2 ? 0 : 0x51);
    CANHandle handle;
    int32_t status = 0;
    can_initialise(&hardware, &handle, c.code, false, nullptr, &status);
    EXPECT_FALSE(handle.isOpen) << c.text;
    EXPECT_NE(status, 0) << c.text;
    EXPECT_TRUE(Entries(c.text)) << c.text;
    EXPECT_TRUE(kvaser_->calls.empty() && peak_->calls.empty()) << c.text;
    EXPECT_EQ(handle.channelMask, 0xFFFF);
  }
}

TEST_F(CANHandleTest, WithoutHardwareTheHandleIsResetAndTheOutputsUntouched) {
  CANHandle handle{1, 2, 7, 8, 9, 10, 11, 12, 13, 14};
  bool fd = true;
  int32_t status = 1234;
  can_initialise(nullptr, &handle, 500000, true, &fd, &status);
  EXPECT_FALSE(handle.isOpen);
  EXPECT_EQ(handle.vendor, 1u);
  EXPECT_EQ(handle.kvaserHandle, -1);
  EXPECT_EQ(handle.vectorPort, -1);
  EXPECT_EQ(handle.channelMask, 0xFFFF);
  EXPECT_EQ(handle.rxEvent, -1);
  EXPECT_EQ(handle.etasTxController, -1);
  EXPECT_EQ(handle.etasRxQueue, -1);
  EXPECT_TRUE(fd);
  EXPECT_EQ(status, 1234);
  can_initialise(nullptr, nullptr, 500000, true, &fd, &status);
}

TEST_F(CANHandleTest, UnknownVendorsStayClosedWithTheStatusUntouched) {
  for (uint32_t vendor : {4u, 7u, 8u, 99u}) {
    log_.Clear();
    const CANHardwareChannel hardware = Hardware(vendor, 0);
    CANHandle handle;
    bool fd = true;
    int32_t status = 1234;
    can_initialise(&hardware, &handle, 1, true, &fd, &status);
    EXPECT_FALSE(handle.isOpen) << vendor;
    EXPECT_FALSE(fd) << vendor;
    EXPECT_EQ(status, 1234) << vendor;
    EXPECT_TRUE(Entries("can_initialise: Unknown CAN driver vendor")) << vendor;
  }
}

// A failed open stays closed with the failure's status and log line, and gives back what the
// attempt obtained.
TEST_F(CANHandleTest, FailedOpensAreLoggedAndPartlyOpenedChannelsGiveBackWhatTheyGot) {
  const struct {
    CANHardwareChannel hardware;
    Control* control;
    kordal::cansim::CallFailure failure;
    std::vector<std::string> released;
    const char* logged;
  } cases[] = {
      {Hardware(2, 0), kvaser_, {"canOpenChannel", -3}, {}, "Kvaser: canOpenChannel (-3)"},
      {Hardware(3, 0x1), vector_, {"xlOpenDriver", 201}, {},
       "Vector: xlOpenDriver (XL_ERR_CANNOT_OPEN_DRIVER: The driver cannot be opened.)"},
      {Hardware(3, 0x1), vector_, {"xlOpenDriver", 999}, {}, "Vector: xlOpenDriver(999)"},
      {Hardware(3, 0x1), vector_, {"xlOpenPort", 999}, {"xlCloseDriver"}, "Vector: xlOpenPort (999)"},
      {Hardware(5, 0x51), peak_, {"CAN_Initialize", 0x4}, {}, "PEAK: CAN_Initialize(FD) (Simulated status 0x00004)"},
      {Hardware(6, 0, kEtasA), oci_, {"OCI_CreateCANControllerVersion", static_cast<int32_t>(0x80000103)}, {},
       "Error: OCI_CreateCANControllerVersion TX failed, Error Code: 0x80000103"},
      {Hardware(6, 0, kEtasA), oci_, {"OCI_OpenCANController", static_cast<int32_t>(0x80000104)},
       {"OCI_DestroyCANController"}, "Error: OCI_OpenCANController TX failed, Error Code: 0x80000104"},
      {Hardware(2, 0), kvaser_, {"canBusOn", -7}, {"canClose 1"}, "Kvaser: canBusOn (Simulated status -7)"},
      {Hardware(2, 0), kvaser_, {"canSetBusParams", -1}, {"canClose 1"}, "Kvaser: canSetBusParams (Simulated status -1)"},
      {Hardware(3, 0x1), vector_, {"xlActivateChannel", 112}, {"xlClosePort 1", "xlCloseDriver"},
       "Vector: xlActivateChannel (XL_ERR_INVALID_ACCESS: The user has no access to the channel.)"},
      {Hardware(6, 0, kEtasA), oci_, {"OCI_CreateCANTxQueue", static_cast<int32_t>(0x80000101)},
       {"OCI_CloseCANController", "OCI_DestroyCANController", "OCI_DestroyCANRxQueue"},
       "Error: OCI_CreateCANTxQueue TX failed, Error Code: 0x80000101"},
      {Hardware(6, 0, kEtasA), oci_, {"OCI_AddCANFrameFilter", static_cast<int32_t>(0x80000102)},
       {"OCI_DestroyCANTxQueue", "OCI_DestroyCANRxQueue", "OCI_DestroyCANController"},
       "Error: OCI_AddCANFrameFilter RX failed, Error Code: 0x80000102"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    Describe();
    c.control->failures = {c.failure};
    CANHandle handle;
    int32_t status = 0;
    can_initialise(&c.hardware, &handle, 500000, false, nullptr, &status);
    EXPECT_FALSE(handle.isOpen) << c.failure.function;
    EXPECT_EQ(handle.vendor, 1u);
    EXPECT_EQ(handle.channelMask, 0xFFFF) << c.failure.function;
    EXPECT_EQ(status, c.failure.status) << c.failure.function;
    for (const std::string& call : c.released) EXPECT_TRUE(Called(c.control, call)) << c.failure.function << ": " << call;
    EXPECT_TRUE(Entries(c.logged)) << c.logged;
    EXPECT_EQ(handle.kvaserHandle, -1);
    EXPECT_EQ(handle.vectorPort, -1);
    EXPECT_EQ(handle.etasTxController, -1);
    EXPECT_EQ(handle.etasTxQueue, -1);
    EXPECT_EQ(handle.etasRxController, -1);
    EXPECT_EQ(handle.etasRxQueue, -1);
    c.control->failures.clear();
    std::lock_guard lock(c.control->mutex);
    EXPECT_TRUE(c.control->endpoints.empty()) << c.failure.function;
  }
}

TEST_F(CANHandleTest, FramesSentOnOneHandleReachAnotherOfTheChannel) {
  for (uint32_t vendor : {2u, 3u, 5u, 6u}) {
    for (bool fd : {false, true}) {
      const auto [first, second] = Pair(vendor);
      CANHandle sender, receiver;
      can_initialise(&first, &sender, fd ? 1 : 500000, false, nullptr, nullptr);
      can_initialise(&second, &receiver, fd ? 1 : 500000, true, nullptr, nullptr);
      ASSERT_TRUE(sender.isOpen && receiver.isOpen) << vendor;
      ASSERT_TRUE(can_configure_events(&receiver));
      const uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      int32_t status = -1;
      EXPECT_TRUE(can_transmit(&sender, 0x123, fd, fd ? 12 : 8, payload, &status)) << vendor;
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(can_transmit(&sender, static_cast<int32_t>(0x80012345u), fd, 3, payload, &status)) << vendor;
      const std::vector<Received> frames = ReceiveAll(&receiver, fd);
      ASSERT_EQ(frames.size(), 2u) << vendor << (fd ? " FD" : "");
      EXPECT_EQ(frames[0].id, 0x123);
      EXPECT_EQ(frames[0].data, std::vector<uint8_t>(payload, payload + (fd ? 12 : 8))) << vendor;
      EXPECT_EQ(frames[1].id, static_cast<int32_t>(0x80012345u)) << vendor;
      EXPECT_EQ(frames[1].data, std::vector<uint8_t>(payload, payload + 3));
      EXPECT_TRUE(ReceiveAll(&sender, fd).empty()) << "a sender does not hear itself, vendor " << vendor;
      can_close(&sender);
      can_close(&receiver);
    }
  }
}

TEST_F(CANHandleTest, PayloadsAreSplitIntoFramesAndCANFDLengthsPadded) {
  const auto [first, second] = Pair(2);
  CANHandle sender, receiver, closed;
  can_initialise(&first, &sender, 500000, false, nullptr, nullptr);
  can_initialise(&second, &receiver, 500000, true, nullptr, nullptr);
  std::vector<uint8_t> payload(140);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
  const struct {
    bool fd;
    uint32_t length;
    bool sent;
    std::vector<uint32_t> lengths;
  } cases[] = {{false, 20, true, {8, 8, 4}},  {false, 8, true, {8}},        {false, 0, false, {}},
               {true, 10, true, {12}},        {true, 13, true, {16}},       {true, 49, true, {64}},
               {true, 70, true, {64, 6}},     {true, 140, true, {64, 64, 12}}, {true, 0, false, {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(can_transmit(&sender, 0x7FF, c.fd, c.length, payload.data(), nullptr), c.sent) << c.length;
    const std::vector<Received> frames = ReceiveAll(&receiver, true);
    ASSERT_EQ(frames.size(), c.lengths.size()) << c.length;
    uint32_t offset = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].id, 0x7FF);
      ASSERT_EQ(frames[i].length, c.lengths[i]) << c.length;
      const uint32_t carried = std::min(c.lengths[i], c.length - offset);
      for (uint32_t b = 0; b < frames[i].length; ++b)
        EXPECT_EQ(frames[i].data[b], b < carried ? payload[offset + b] : 0) << c.length << " byte " << b;
      offset += carried;
    }
  }
  EXPECT_FALSE(can_transmit(&closed, 1, false, 8, payload.data(), nullptr)) << "closed";
  EXPECT_FALSE(can_transmit_single_message(2, 0xFFFF, &sender, 1, false, 0, payload.data(), nullptr));
  can_close(&sender);
  can_close(&receiver);
}

TEST(CANReopenRule, LostChannelsByVendorAndStatus) {
  const struct {
    uint32_t vendor;
    int32_t status;
    bool lost;
  } cases[] = {{2, -15, true},  {2, -2, false}, {2, 155, false},
               {3, 155, true},  {3, 117, true}, {3, 118, false}, {3, -15, false},
               {6, static_cast<int32_t>(0x80005001u), true}, {6, static_cast<int32_t>(0x80005002u), false},
               {5, -15, false}, {5, 155, false}, {5, 117, false}, {5, static_cast<int32_t>(0x80005001u), false},
               {5, 0x1000, false}, {1, -15, false}};
  for (const auto& c : cases)
    EXPECT_EQ(kordal::can::CANChannelLost(c.vendor, c.status), c.lost) << c.vendor << " " << c.status;
}

TEST_F(CANHandleTest, AReceiveFaultOfALostChannelClosesIt) {
  const CANHardwareChannel hardware = Hardware(2, 0);
  CANHandle handle;
  can_initialise(&hardware, &handle, 500000, true, nullptr, nullptr);
  ASSERT_TRUE(handle.isOpen);
  kvaser_->failures = {{"canReadWait", canERR_HARDWARE, handle.kvaserHandle}};
  int32_t id = 0, status = 0;
  uint32_t length = 0;
  uint8_t data[kCANFrameBufferSize];
  bool pending = true;
  EXPECT_FALSE(can_receive(&handle, 40, false, &id, data, &length, &pending, &status));
  EXPECT_EQ(status, -15);
  EXPECT_FALSE(pending);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{40});
  kvaser_->failures.clear();
  EXPECT_TRUE(kordal::can::CloseLostCANChannel(&handle, status));
  EXPECT_FALSE(handle.isOpen);
  EXPECT_TRUE(Called(kvaser_, "canBusOff 1"));
  EXPECT_TRUE(Called(kvaser_, "canClose 1"));
  EXPECT_FALSE(kordal::can::CloseLostCANChannel(&handle, status)) << "already closed";
}

TEST_F(CANHandleTest, TheSimulatedBusOpensReceivesNothingAndAcceptsEveryFrame) {
  const CANHardwareChannel hardware = Hardware(1, 0);
  CANHandle handle;
  bool fd = true;
  int32_t status = 5;
  can_initialise(&hardware, &handle, 1, true, &fd, &status);
  EXPECT_TRUE(handle.isOpen);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fd);
  EXPECT_TRUE(Entries("Simulated CAN: Initialised OK"));
  EXPECT_TRUE(can_configure_events(&handle));
  int32_t id = 0;
  uint32_t length = 0;
  uint8_t data[kCANFrameBufferSize];
  bool pending = true;
  status = 5;
  EXPECT_FALSE(can_receive(&handle, 25, false, &id, data, &length, &pending, &status));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(pending);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{25});
  for (uint32_t size : {1u, 8u, 20u, 64u}) EXPECT_TRUE(can_transmit(&handle, 0x100, false, size, data, &status));
  can_close(&handle);
  EXPECT_FALSE(handle.isOpen);
  g_sleeps.clear();
  pending = true;
  EXPECT_FALSE(can_receive(&handle, 25, false, &id, data, &length, &pending, &status));
  EXPECT_FALSE(pending);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1000}) << "a closed handle sleeps a second";
  EXPECT_FALSE(can_receive(&handle, 25, false, nullptr, data, &length, nullptr, &status));
}

TEST_F(CANHandleTest, EachPeakHandleHasItsOwnReceiveEventThatAFrameWakes) {
  const auto [first, second] = Pair(5);
  CANHandle a, b;
  can_initialise(&first, &a, 500000, true, nullptr, nullptr);
  can_initialise(&second, &b, 500000, true, nullptr, nullptr);
  ASSERT_TRUE(can_configure_events(&a));
  ASSERT_TRUE(can_configure_events(&b));
  EXPECT_GE(a.rxEvent, 0);
  EXPECT_GE(b.rxEvent, 0);
  EXPECT_NE(a.rxEvent, b.rxEvent);
  const uint8_t payload[2] = {0xAB, 0xCD};
  ASSERT_TRUE(can_transmit(&a, 0x42, false, 2, payload, nullptr));
  int32_t id = 0, status = -1;
  uint32_t length = 0;
  uint8_t data[kCANFrameBufferSize];
  bool pending = false;
  // The frame waits already, so the event is signalled and the wait ends at once.
  EXPECT_TRUE(can_receive(&b, 60000, false, &id, data, &length, &pending, &status));
  EXPECT_EQ(id, 0x42);
  EXPECT_EQ(length, 2u);
  EXPECT_TRUE(pending);
  const int event = b.rxEvent;
  can_close(&b);
  EXPECT_EQ(b.rxEvent, -1);
  EXPECT_EQ(::fcntl(event, F_GETFD), -1) << "the event is closed with its handle";
  can_close(&a);
}

TEST_F(CANHandleTest, AVectorPortWithoutInitAccessKeepsTheChannelsRate) {
  const CANHardwareChannel hardware = Hardware(3, 0x2);
  CANHandle owner, guest;
  can_initialise(&hardware, &owner, 500000, true, nullptr, nullptr);
  vector_->calls.clear();
  can_initialise(&hardware, &guest, 125000, false, nullptr, nullptr);
  EXPECT_TRUE(guest.isOpen);
  EXPECT_TRUE(Entries(
      "Vector: xlOpenPort opening without init access (Channel mask and permission mask differ: 02 00)"));
  EXPECT_FALSE(Called(vector_, "xlCanSetChannelBitrate 125000"));
  ASSERT_TRUE(can_configure_events(&guest));
  EXPECT_GE(guest.rxEvent, 0);
  vector_->calls.clear();
  can_close(&guest);
  EXPECT_EQ(vector_->calls, (std::vector<std::string>{"xlDeactivateChannel 2", "xlClosePort 2", "xlCloseDriver"}));
  can_close(&owner);
}

TEST_F(CANHandleTest, CloseFailuresAreLoggedAndTheNextStepStillTaken) {
  const CANHardwareChannel hardware = Hardware(2, 0);
  CANHandle handle;
  can_initialise(&hardware, &handle, 500000, true, nullptr, nullptr);
  kvaser_->failures = {{"canBusOff", -3}};
  can_close(&handle);
  EXPECT_TRUE(Entries("Kvaser CAN Error: canBusOff (Simulated status -3)"));
  EXPECT_TRUE(Called(kvaser_, "canClose 1"));
  EXPECT_FALSE(handle.isOpen);
  EXPECT_EQ(handle.kvaserHandle, -1);
}

}  // namespace

namespace {

// Needs a kernel with SocketCAN and the right to add interfaces (label vcan, which the test run
// takes only where the kernel gives CAN sockets): handles of a vcan interface,
// listed by the Kvaser library, exchange frames through raw CAN sockets.
class CANHandleSocketCAN : public CANHandleTest {
 protected:
  void SetUp() override {
    if (!kordal::cansim::SocketCANAvailable()) GTEST_FAIL() << "no SocketCAN in this kernel";
    name_ = "kordalcan" + std::to_string(::getpid() % 10000);
    if (std::system(("ip link add dev " + name_ + " type vcan 2>/dev/null").c_str()) != 0)
      GTEST_FAIL() << "vcan interfaces cannot be added here";
    added_ = true;
    ASSERT_EQ(std::system(("ip link set " + name_ + " mtu 72 up").c_str()), 0);
    CANHandleTest::SetUp();
    for (Control* control : controls_) control->net_class_folder = "/sys/class/net";
    BuildCANHardware(&daq_);
    const std::string wanted = "Kvaser " + name_ + " #0 (Channel 1)";
    for (const CANHardwareChannel* e = daq_.can_hardware; e != nullptr; e = e->next)
      if (e->name == wanted) hardware_ = *e, hardware_.next = nullptr;
    ASSERT_EQ(hardware_.vendor, 2u) << wanted;
  }
  void TearDown() override {
    if (added_) std::system(("ip link delete " + name_ + " 2>/dev/null").c_str());
    if (!controls_.empty()) CANHandleTest::TearDown();
  }

  std::string name_;
  bool added_ = false;
  CANHardwareChannel hardware_;
};

TEST_F(CANHandleSocketCAN, TwoHandlesExchangeAClassicAndACANFDFrame) {
  CANHandle a, b;
  can_initialise(&hardware_, &a, 1, false, nullptr, nullptr);
  can_initialise(&hardware_, &b, 1, true, nullptr, nullptr);
  ASSERT_TRUE(a.isOpen && b.isOpen);
  const uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(can_transmit(&a, 0x321, false, 8, payload, nullptr));
  ASSERT_TRUE(can_transmit(&a, static_cast<int32_t>(0x80054321u), true, 12, payload, nullptr));
  int32_t id = 0, status = -1;
  uint32_t length = 0;
  uint8_t data[kCANFrameBufferSize];
  bool pending = false;
  ASSERT_TRUE(can_receive(&b, 5000, true, &id, data, &length, &pending, &status));
  EXPECT_EQ(id, 0x321);
  EXPECT_EQ(std::vector<uint8_t>(data, data + length), std::vector<uint8_t>(payload, payload + 8));
  ASSERT_TRUE(can_receive(&b, 5000, true, &id, data, &length, &pending, &status));
  EXPECT_EQ(id, static_cast<int32_t>(0x80054321u));
  EXPECT_EQ(std::vector<uint8_t>(data, data + length), std::vector<uint8_t>(payload, payload + 12));
  can_close(&a);
  can_close(&b);
}

TEST_F(CANHandleSocketCAN, ARateTheInterfaceCannotTakeIsLoggedAndItsOwnKept) {
  CANHandle handle;
  can_initialise(&hardware_, &handle, 500000, true, nullptr, nullptr);
  EXPECT_TRUE(handle.isOpen);
  EXPECT_TRUE(Called(kvaser_, "SocketCAN " + name_ + " keeps 0 bit/s, asked 500000 bit/s"));
  can_close(&handle);
}

TEST_F(CANHandleSocketCAN, AnInterfaceRemovedWhileOpenFailsTheReceiveAndTheChannelIsClosed) {
  CANHandle handle;
  can_initialise(&hardware_, &handle, 500000, true, nullptr, nullptr);
  ASSERT_TRUE(handle.isOpen);
  ASSERT_EQ(std::system(("ip link delete " + name_).c_str()), 0);
  added_ = false;
  ExpectLostAtTheNextReceive(&handle);
}

}  // namespace

namespace {

// The SocketCAN transport of the Kvaser layer against the kernel's side played through the
// layer's seam: a host interface "can0" of the kvaser_usb driver, its raw CAN socket one end
// of a datagram pair whose other end is the bus.
class CANHandleSocketSeam : public CANHandleTest {
 protected:
  void SetUp() override {
    CANHandleTest::SetUp();
    sockets_.emplace(controls_);
    const fs::path folder = net_ / "can0";
    fs::create_directories(folder / "device");
    std::ofstream(folder / "type") << "280\n";
    fs::create_directories(drivers_ / "kvaser_usb");
    fs::create_directory_symlink(drivers_ / "kvaser_usb", folder / "device" / "driver");
    BuildCANHardware(&daq_);
    for (const CANHardwareChannel* e = daq_.can_hardware; e != nullptr; e = e->next)
      if (e->name == "Kvaser can0 #0 (Channel 1)") hardware_ = *e, hardware_.next = nullptr;
    ASSERT_EQ(hardware_.vendor, 2u);
    ASSERT_EQ(hardware_.channel, 2u) << "after the two described channels";
  }
  void TearDown() override {
    sockets_.reset();
    kordal::daq::FreeCANHardwareList(&daq_.can_hardware);
    fs::remove_all(drivers_);
    CANHandleTest::TearDown();
  }
  // Puts one kernel frame record of `size` bytes on the bus.
  void Put(int bus, const canfd_frame& frame, size_t size) {
    ASSERT_EQ(::send(bus, &frame, size, 0), static_cast<ssize_t>(size));
  }

  std::optional<FakeSocketCAN> sockets_;
  fs::path drivers_ = fs::temp_directory_path() / ("kordal_can_drivers_" + std::to_string(::getpid()));
  CANHardwareChannel hardware_;
};

TEST_F(CANHandleSocketSeam, FramesBecomeTheKernelsRecordsAndBack) {
  CANHandle handle;
  bool fd = false;
  can_initialise(&hardware_, &handle, 3, true, &fd, nullptr);  // CAN FD, 500 kbit/s and 2 Mbit/s
  ASSERT_TRUE(handle.isOpen);
  ASSERT_TRUE(fd);
  const int bus = sockets_->Bus("can0");
  ASSERT_GE(bus, 0);
  const uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(can_transmit(&handle, 0x321, false, 8, payload, nullptr));
  ASSERT_TRUE(can_transmit(&handle, static_cast<int32_t>(0x80054321u), true, 12, payload, nullptr));
  // What the kernel gets: a classic record for the 11-bit frame, a CAN FD one (bit-rate switch)
  // for the 29-bit frame, the identifier marked extended by CAN_EFF_FLAG.
  canfd_frame sent{};
  ASSERT_EQ(::recv(bus, &sent, sizeof sent, 0), static_cast<ssize_t>(CAN_MTU));
  EXPECT_EQ(sent.can_id, 0x321u);
  EXPECT_EQ(sent.len, 8u);
  EXPECT_EQ(std::vector<uint8_t>(sent.data, sent.data + 8), std::vector<uint8_t>(payload, payload + 8));
  ASSERT_EQ(::recv(bus, &sent, sizeof sent, 0), static_cast<ssize_t>(CANFD_MTU));
  EXPECT_EQ(sent.can_id, 0x54321u | CAN_EFF_FLAG);
  EXPECT_EQ(sent.len, 12u);
  EXPECT_EQ(sent.flags & CANFD_BRS, CANFD_BRS);
  EXPECT_EQ(std::vector<uint8_t>(sent.data, sent.data + 12), std::vector<uint8_t>(payload, payload + 12));

  // What the kernel delivers: remote and error frames and a record of no known size are not
  // frames of the bus's data; the rest arrive with their identifiers and bytes.
  canfd_frame frame{};
  frame.can_id = 0x7FF;
  frame.len = 2;
  frame.data[0] = 0xAB, frame.data[1] = 0xCD;
  Put(bus, frame, CAN_MTU);
  frame.can_id = 0x123 | CAN_RTR_FLAG;
  Put(bus, frame, CAN_MTU);
  frame.can_id = CAN_ERR_FLAG | 0x4;
  Put(bus, frame, CAN_MTU);
  frame.can_id = 0x555;
  Put(bus, frame, 5);
  frame.can_id = 0x1ABCDE | CAN_EFF_FLAG;
  frame.len = 20;
  for (uint8_t i = 0; i < 20; ++i) frame.data[i] = uint8_t(100 + i);
  Put(bus, frame, CANFD_MTU);
  std::vector<Received> got;
  for (int attempt = 0; attempt < 200 && got.size() < 2; ++attempt) {
    Received one;
    uint8_t data[kCANFrameBufferSize] = {};
    int32_t status = 0;
    bool pending = false;
    if (can_receive(&handle, 20, true, &one.id, data, &one.length, &pending, &status)) {
      one.data.assign(data, data + one.length);
      got.push_back(one);
    }
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 0x7FF);
  EXPECT_EQ(got[0].data, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(got[1].id, static_cast<int32_t>(0x801ABCDEu));
  ASSERT_EQ(got[1].length, 20u);
  EXPECT_EQ(got[1].data[19], 119);
  can_close(&handle);
}

TEST_F(CANHandleSocketSeam, AnInterfaceThatCannotBeOpenedIsLoggedAndLeavesTheHandleClosed) {
  sockets_->open_errors["can0"] = ENODEV;
  CANHandle handle;
  can_initialise(&hardware_, &handle, 500000, true, nullptr, nullptr);
  EXPECT_FALSE(handle.isOpen);
  EXPECT_TRUE(Entries("SocketCAN: can0 cannot be opened (No such device)"));
}

TEST_F(CANHandleSocketSeam, ARemovedInterfaceFailsTheReceiveAndTheChannelIsClosed) {
  CANHandle handle;
  can_initialise(&hardware_, &handle, 500000, true, nullptr, nullptr);
  ASSERT_TRUE(handle.isOpen);
  sockets_->Remove("can0");
  ExpectLostAtTheNextReceive(&handle);
}

// The bit rate goes through rtnetlink: the interface is taken down, timed and brought up when
// the kernel lets the process; otherwise it keeps its own rate and the program's log says so.
TEST_F(CANHandleSocketSeam, TheBitRateIsSetThroughRtnetlinkWherePermittedElseLogged) {
  sockets_->bitrate = 250000;
  sockets_->set_error = EPERM;
  CANHandle refused;
  can_initialise(&hardware_, &refused, 500000, true, nullptr, nullptr);
  EXPECT_TRUE(refused.isOpen) << "the channel opens at the interface's own rate";
  EXPECT_TRUE(Entries("SocketCAN: can0 keeps its bit rate of 250000 bit/s instead of 500000 bit/s (Operation not "
                      "permitted)"));
  can_close(&refused);
  sockets_->set_error = 0;
  CANHandle set;
  can_initialise(&hardware_, &set, 500000, true, nullptr, nullptr);
  EXPECT_TRUE(set.isOpen);
  EXPECT_TRUE(Called(kvaser_, "SocketCAN can0 bit rate 500000"));
  // The last open asked for the rate, then took the link down, timed it and brought it up.
  const std::vector<uint16_t> requests = sockets_->Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(std::vector<uint16_t>(requests.end() - 4, requests.end()),
            (std::vector<uint16_t>{RTM_GETLINK, RTM_NEWLINK, RTM_NEWLINK, RTM_NEWLINK}));
  can_close(&set);
}

}  // namespace
