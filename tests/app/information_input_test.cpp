// The information field end to end: the words the acquisition, CAN, XCP, watchdog and upload
// sides publish in the DAQStructure, read as the status bar reads them, give the item texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/status/information_field.h"
#include "can/can_drivers.h"
#include "comms/crash_dumps.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "tests/support/log_capture.h"
#include "tests/support/build_paths.h"

namespace kordal::app {
namespace {

constexpr std::time_t kNoon = 1'700'000'400;  // a whole minute: rotation would show item 0

struct DAQRecord {
  DAQStructure daq;
  DAQRecord() {
    daq.daq_status = DAQ_RUNNING;
    daq.vendor = VENDOR_NIDAQMX;
    daq.engine.number_of_strokes = 4;
    daq.segments_per_cycle = 4;
  }
  ~DAQRecord() {
    daq.can_output_messages = nullptr;  // borrowed by a case, never owned
    FreeDAQConfig(&daq);
  }
};

std::string Show(DAQStructure& daq, int32_t item, const std::string& dump_folder = "",
                 const CanStatusText& can_text = {}) {
  InformationField field;
  return field.Next(ReadInformationInput(daq, item, kNoon, DAQ_RUNNING, 0, 0, dump_folder), {}, can_text);
}

// A socket the XCP slave would hold; only its presence is read.
const int kSocket = 1;
CANOutputMessage kMessage{};

TEST(InformationInput, PublishedWordsGiveTheItemTexts) {
  const struct Case {
    const char* name;
    int32_t item;
    std::function<void(DAQStructure&)> publish;
    const char* text;
  } cases[] = {
      {"CAN delay", 6,
       [](DAQStructure& d) {
         d.can_output_messages = &kMessage;
         d.can_delay_max = 12.7;
         d.can_delay_mean = 3.2;
       },
       "CAN Delay Max: 12ms Mean: 3ms"},
      {"CAN delay without messages", 6, [](DAQStructure& d) { d.can_delay_max = 12.7; },
       "CAN Delay Max: -ms Mean: -ms"},
      {"frames decoded", 8,
       [](DAQStructure& d) {
         d.can_input_count = 2;
         d.can_frames_received = 9;
         d.can_frames_decoded = 5;
       },
       "CAN RX: Decoding"},
      {"frames received", 8,
       [](DAQStructure& d) {
         d.can_input_count = 2;
         d.can_frames_received = 9;
       },
       "CAN RX: Receiving"},
      {"no frames", 8, [](DAQStructure& d) { d.can_input_count = 2; }, "CAN RX: None"},
      {"XCP off", 9, [](DAQStructure& d) { d.xcp.tcpServer = &kSocket; }, "XCP Disabled"},
      {"XCP on TCP", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_TCP;
         d.xcp.tcpServer = &kSocket;
       },
       "XCP Running TCP"},
      {"XCP on UDP", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_UDP;
         d.xcp.udpSocket = &kSocket;
       },
       "XCP Running UDP"},
      {"XCP on CAN", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_CAN;
         d.xcp_state = 2;  // running
         d.xcp.canOpen = 1;
       },
       "XCP Running CANbus"},
      {"XCP on CAN without a channel", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_CAN;
         d.xcp_state = 2;  // running
       },
       "XCP on CAN Not Running"},
      {"XCP on CAN starting", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_CAN;
         d.xcp_state = 1;  // starting
       },
       "XCP Starting Server"},
      {"XCP port in use", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_TCP;
         d.xcp_state = 2;  // running
         d.xcp.unboundPort = 5555;
       },
       "XCP Cannot Bind Port 5555"},
      {"AK port in use", 11,
       [](DAQStructure& d) {
         d.ak_server_state = 1;
         d.ak_unbound_port = 19000;
       },
       "AK Cannot Bind Port 19000"},
      {"AK off", 11, [](DAQStructure& d) { d.ak_server_state = 1; }, "AK Offline"},
      {"XCP connected", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_TCP;
         d.xcp.tcpServer = &kSocket;
         d.xcp.connected = 1;
       },
       "XCP Connected"},
      {"XCP DAQ", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_UDP;
         d.xcp.connected = 1;
         d.xcp.daqRunning = 1;
         d.xcp_daq_count = 3;
         d.xcp_daq_period = 2.5f;
       },
       "XCP DAQ 3 @ 2.50 ms"},
      {"XCP paused", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_TCP;
         d.xcp_state = XCP_STATE_PAUSED;
       },
       "XCP Paused"},
      // The slave's own state counts, not its thread's life-cycle word.
      {"XCP slave not started", 9,
       [](DAQStructure& d) {
         d.xcp.transport = XCP_TRANSPORT_TCP;
         d.state_xcp = THREAD_RUNNING;
       },
       "XCP Thread Not Running"},
      {"XCP delay", 12,
       [](DAQStructure& d) {
         d.xcp.daqRunning = 1;
         d.xcp_delay_max = 7.9;
         d.xcp_delay_mean = 2.1;
       },
       "XCP Delay Max: 7ms Mean: 2ms"},
      {"XCP delay idle", 12, [](DAQStructure& d) { d.xcp_delay_max = 7.9; }, "XCP Delay Max: -ms Mean: -ms"},
      {"simulated CAN output", 15,
       [](DAQStructure& d) {
         d.can_output.vendor = kordal::can::CAN_VENDOR_SIMULATED;
         d.can_output_status = -3;
       },
       "OK"},
      {"ETAS output code", 15,
       [](DAQStructure& d) {
         d.can_output.vendor = kordal::can::CAN_VENDOR_ETAS;
         d.etas_loaded = 1;
         d.can_output_status = 0x21;
       },
       "OK (0x21)"},
      {"ETAS input warning", 16,
       [](DAQStructure& d) {
         d.can_output.vendor = kordal::can::CAN_VENDOR_ETAS;
         d.etas_loaded = 1;
         d.can_input_status = 0x40000005;
       },
       "Warning (0x40000005)"},
      {"ETAS XCP error", 17,
       [](DAQStructure& d) {
         d.can_output.vendor = kordal::can::CAN_VENDOR_ETAS;
         d.etas_loaded = 1;
         d.xcp_can_status = static_cast<int32_t>(0x80005001u);
       },
       "Error (0x80005001)"},
      {"PEAK unbound", 16,
       [](DAQStructure& d) {
         d.can_output.vendor = kordal::can::CAN_VENDOR_PEAK;
         d.can_input_status = 4;
       },
       "PEAK DLL Not Loaded"},
      {"DAQ jitter", 25, [](DAQStructure& d) { d.daq_jitter = 3; }, "DAQ Jitter: 3 cycles"},
      {"analysis jitter", 26, [](DAQStructure& d) { d.analysis_jitter = 5; }, "Analysis Jitter: 5 cycles"},
      {"resync reason", 32, [](DAQStructure& d) { d.sync_error = 12; }, "MT not found at expected tooth"},
      {"no gap found", 32, [](DAQStructure& d) { d.sync_error = 7; }, "Too many teeth without a MT"},
      {"in sync", 32, [](DAQStructure& d) { d.daq_sub_state = ACQUIRING; }, "Sync OK"},
      {"searching", 32, [](DAQStructure& d) { d.daq_sub_state = SEARCHING_FOR_MISSING_TOOTH; }, "Waiting for Sync"},
      {"offline", 32,
       [](DAQStructure& d) {
         d.sync_error = 12;
         d.daq_status = DAQ_OFFLINE;
       },
       ""},
  };
  for (const Case& c : cases) {
    DAQRecord record;
    c.publish(record.daq);
    // The ETAS texts here are the codes' own: the vendor's text function is not reached.
    const CanStatusText unreadable = [](uint32_t, int32_t, std::string*) { return false; };
    EXPECT_EQ(Show(record.daq, c.item, "", unreadable), c.text) << c.name;
  }
}

class CrashDumpFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / ("information_dumps_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    UploadStep = 0;
  }
  void Write(const std::string& name) { std::ofstream(folder_ / name) << "dump"; }

  std::filesystem::path folder_;
};

TEST_F(CrashDumpFolder, TheUploadItemCountsTheWaitingReports) {
  DAQRecord record;
  Write("KordalRT64_MiniDump_20261218_023000_26-9-0-133.dmp.gz");
  Write(".KordalRT64.exe.1234.dmp.gz");  // hidden, and not named as a report
  Write("KordalRT32_FullDump_20261218_023000_26-9-0-133.dmp.gz");
  Write("KordalRT64_MiniDump_20261218_023500_26-9-0-133.dmp");  // not compressed yet
  Write("other.dmp.gz");
  EXPECT_EQ(Show(record.daq, 27, folder_.string()), "2 (Initialising)\n");
  UploadStep = 12;
  EXPECT_EQ(Show(record.daq, 27, folder_.string()), "2 (Uploaded)\n");
  EXPECT_EQ(Show(record.daq, 27, (folder_ / "missing").string()), "Nothing to Upload\n");
  // Other items leave the folder alone.
  EXPECT_EQ(ReadInformationInput(record.daq, 0, kNoon, DAQ_RUNNING, 0, 0, folder_.string()).crash_dumps, 0);
  EXPECT_EQ(ReadInformationInput(record.daq, 27, kNoon, DAQ_RUNNING, 0, 0, folder_.string()).crash_dumps, 2);
}

// The vendors' own texts, through the simulated driver libraries bound as at start-up. Binding
// happens once per process, so each run binds in a child process of its own.
class BoundCANDrivers : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Binds the simulated libraries and shows items 15 to 17 for each vendor; the number of texts
// that differ from the vendor's.
int ShowBoundVendorTexts() {
  using kordal::daq::CANLibrary;
  LogCapture log;  // the binders log each library they load
  kordal::daq::SetCANLibrary(CANLibrary::kKvaser, CANSIM_KVASER_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kVector, CANSIM_VECTOR_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kPeak, CANSIM_PEAK_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kEtasOci, CANSIM_OCD_PATH);
  kordal::daq::SetCANLibrary(CANLibrary::kEtasCsi, CANSIM_CSI_PATH);
  DAQRecord record;
  DAQStructure& daq = record.daq;
  kordal::daq::BindCANDrivers(&daq);
  if (!daq.kvaser_loaded || !daq.vector_loaded || !daq.peak_loaded || !daq.etas_loaded) return 100;
  const std::string unterminated_kvaser(255, 'K'), unterminated_peak(255, 'P');
  const struct {
    uint32_t vendor;
    int32_t item;
    int32_t code;
    std::string text;
  } cases[] = {
      {kordal::can::CAN_VENDOR_KVASER, 15, -3, "Simulated status -3"},
      {kordal::can::CAN_VENDOR_KVASER, 16, 0x7EADBEEF, unterminated_kvaser},
      {kordal::can::CAN_VENDOR_VECTOR, 15, 155, "XL_ERR_INVALID_HANDLE: The user passed an invalid handle."},
      // 0x10000 + 10: only the low 16 bits are a Vector status.
      {kordal::can::CAN_VENDOR_VECTOR, 16, 0x1000A,
       "XL_ERR_QUEUE_IS_EMPTY: The receive queue of the port is empty. The user can proceed normally."},
      {kordal::can::CAN_VENDOR_VECTOR, 17, 9999, "Error 9999"},
      {kordal::can::CAN_VENDOR_PEAK, 16, 4, "Simulated status 0x00004"},
      {kordal::can::CAN_VENDOR_PEAK, 17, 0x7EADBEEF, unterminated_peak},
      {kordal::can::CAN_VENDOR_ETAS, 17, 0x40000005, "Simulated error 0x40000005"},
      {kordal::can::CAN_VENDOR_SIMULATED, 15, 7, "OK"},
  };
  int failures = 0;
  for (const auto& c : cases) {
    daq.can_output.vendor = c.vendor;
    daq.can_output_status = daq.can_input_status = daq.xcp_can_status = 0;
    (c.item == 15 ? daq.can_output_status : c.item == 16 ? daq.can_input_status : daq.xcp_can_status) = c.code;
    const std::string text = Show(daq, c.item, "", kordal::can::ReadCANStatusText);
    if (text != c.text) {
      std::fprintf(stderr, "vendor %u item %d: \"%s\"\n", c.vendor, c.item, text.c_str());
      ++failures;
    }
  }
  return failures;
}

TEST_F(BoundCANDrivers, ItemsShowTheVendorsTexts) {
  EXPECT_EXIT(std::exit(ShowBoundVendorTexts()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kordal::app
