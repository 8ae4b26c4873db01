// The acquisition initialisation without a display: no NI library (the default), the
// simulated back-end with template 0, both acquisition sources, the resident threads with
// their wait objects, a thread that cannot start, and the close's end of the threads.
#include "app/run/acquisition_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "diagram/data_source.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

using namespace kordal::app;
using namespace std::chrono_literals;

// The record, the threads and the sources live in the fixture, and the hooks write what the start
// reports into its members, where the tests read it back.
class AcquisitionStartTest : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_Analysis_Types(); }
  // The threads are stopped before the record they work on is freed. This also runs after tests
  // that started no thread or have already stopped them, so StopResidentThreads has to accept
  // both.
  void TearDown() override {
    StopResidentThreads(&threads_, &daq_, 5s);
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
    for (DataSource* s : sources_) FreeAcquisitionDataSource(s);
    Free_Analysis_Types();
  }

  // The hooks stand in for the window. Most capture the fixture's address, so they must not be
  // called once it is gone.
  AcquisitionStartHooks Hooks() {
    AcquisitionStartHooks hooks;
    hooks.status = [this](const std::string& text) { statuses_.push_back(text); };
    // This source goes into sources_ for TearDown to free, while the one from the next hook must
    // stay out of that list, or it would be freed twice.
    hooks.createDAQDataSource = [this] { return Keep(NewAcquisitionDataSource()); };
    hooks.newDAQFileDataSource = [] { return NewAcquisitionDataSource(); };  // the record owns it
    // Counts the offers and returns false each time; the start is still expected to succeed.
    hooks.resetDialog = [this](DAQStructure*) {
      ++dialogs_;
      return false;
    };
    // The path does not exist, so each start goes through the failed load of the engine.
    hooks.loadVirtualEngine = [this] { LoadVirtualEngine(&daq_, "/nonexistent/virtual_engine.dat"); };
    hooks.setRunButtons = [this](int32_t state) { run_state_ = state; };
    return hooks;
  }
  DataSource* Keep(DataSource* s) {
    sources_.push_back(s);
    return s;
  }
  // Fetched anew on each call as plain pointers: null before a start and after a stop, so a list
  // must not be kept across either.
  std::vector<kordal::util::ResidentThread*> All() {
    return {threads_.lsOutputThread.get(), threads_.canInputThread.get(), threads_.displayThread.get(),
            threads_.watchdogThread.get(), threads_.alarmThread.get(),    threads_.akThread.get(),
            threads_.xcpThread.get(),      threads_.remoteThread.get(),   threads_.houseKeepingThread.get()};
  }

  // Declared first, so it is destroyed last and still captures while the other members are torn
  // down.
  LogCapture capture_;
  DAQStructure daq_;
  ResidentThreads threads_;
  std::vector<DataSource*> sources_;
  std::vector<std::string> statuses_;
  int dialogs_ = 0;
  // 0 is none of the run states, so a later 4 proves that the hook was called.
  int32_t run_state_ = 0;
};

TEST_F(AcquisitionStartTest, WithoutNIDAQmxRunsOnTheSimulatedBackEnd) {
  AcquisitionStartSettings settings;
  settings.daqConfigPath = "/nonexistent/config.daq";
  // The flag is already up before the start; the start has to lower it, also when a thread fails.
  ASSERT_EQ(daq_.config_busy.load(), 1);
  // Leftover values that differ from the expected ones, so the reset is seen to happen.
  daq_.ls_log_state = LS_LOG_LOGGING;  // left from before
  daq_.ls_log_comment_pending = 1;
  EXPECT_TRUE(InitialiseAcquisition(&daq_, &threads_, settings, Hooks()));
  EXPECT_EQ(daq_.ls_log_state.load(), uint32_t{LS_LOG_STOPPED});
  EXPECT_EQ(daq_.ls_log_comment_pending.load(), 0);

  EXPECT_TRUE(capture_.Contains("NIDAQmx DLL initialisation failed"));
  EXPECT_EQ(daq_.nidaqmx_loaded, 0);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(dialogs_, 1) << "no configuration file: the template is offered once";
  EXPECT_EQ(daq_.daq_status.load(), static_cast<uint32_t>(DAQ_OFFLINE));
  EXPECT_EQ(daq_.wait_timeout.load(), 2000u);
  EXPECT_EQ(daq_.hovered_cycle.load(), -1);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(run_state_, 4);
  ASSERT_FALSE(statuses_.empty());
  // The last status text is empty, which clears the progress shown during the start.
  EXPECT_EQ(statuses_.back(), "");
  // No vendor's CAN library is installed: the program's own SocketCAN layer serves each.
  for (const char* vendor : {"Kvaser", "Vector", "PEAK", "ETAS"})
    EXPECT_TRUE(capture_.Contains(std::string(vendor) + " DLL initialised OK")) << vendor;
  // Walks to the end of the linked list: the simulated channel has to be its last entry.
  const CANHardwareChannel* last = daq_.can_hardware;
  while (last != nullptr && last->next != nullptr) last = last->next;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "Simulated CAN");

  ASSERT_NE(daq_.daq_source, nullptr);
  ASSERT_NE(daq_.capture_source, nullptr);
  // Two separate objects that carry the same id, names and format, so those fields cannot tell
  // them apart.
  EXPECT_NE(daq_.daq_source, daq_.capture_source);
  for (const DataSource* s : {daq_.daq_source, daq_.capture_source}) {
    EXPECT_EQ(s->unique_id, 0x94665393u);
    EXPECT_EQ(s->file_name, "DAQ");
    EXPECT_EQ(s->display_name, "Data Acquisition");
    EXPECT_EQ(s->format, 11);
    EXPECT_EQ(s->acquisition, 1);
    EXPECT_EQ(s->analysis_state, 1);
  }
  EXPECT_TRUE(capture_.Contains("UniqueID: 94665393 (DAQ/Data Acquisition)"));

  EXPECT_TRUE(capture_.Contains("Failed to load virtual engine"));
  ASSERT_NE(daq_.virtual_engine.file, nullptr) << "an engine that failed to load stays, empty";
  EXPECT_EQ(daq_.virtual_engine.file->number_of_channels, 0u);

  for (auto* t : All()) {
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsRunning()) << t->Name();
  }
  // The record only borrows the conditions; threads_ owns them, which is why a stop has to null
  // these pointers too.
  EXPECT_EQ(daq_.display_condition, threads_.displayCondition.get());
  EXPECT_EQ(daq_.alarm_condition, threads_.alarmCondition.get());
}

TEST_F(AcquisitionStartTest, AThreadThatCannotStartFailsTheRestRun) {
  AcquisitionStartHooks hooks = Hooks();
  // Fails the mutex of the AK row alone. The start then returns false but goes on with the other
  // eight threads.
  hooks.makeMutex = [](const std::string& row) { return row == "AK" ? nullptr : new std::mutex; };
  EXPECT_FALSE(InitialiseAcquisition(&daq_, &threads_, AcquisitionStartSettings{}, hooks));
  EXPECT_TRUE(capture_.Contains("MainFrame::InitialiseDAQ: Could not create AK output mutex"));
  EXPECT_TRUE(capture_.Contains("MainFrame::InitialiseDAQ: Could not create AK Thread!"));
  ASSERT_NE(threads_.akThread, nullptr) << "the thread object stays with its owner";
  EXPECT_FALSE(threads_.akThread->IsRunning());
  for (auto* t : All()) {
    if (t != threads_.akThread.get()) {
      EXPECT_TRUE(t->IsRunning()) << t->Name();
    }
  }
  EXPECT_EQ(daq_.config_busy.load(), 0);
}

TEST_F(AcquisitionStartTest, RemoteWithoutItsFileFallsBackToLocal) {
  bool remote = true;
  AcquisitionStartSettings settings;
  // The start gets the address of the caller's flag and writes the fallback to it, so the choice
  // changes for the caller as well.
  settings.remoteDAQ = &remote;
  settings.remoteConfigPath = "/nonexistent/remote.daq";
  EXPECT_TRUE(InitialiseAcquisition(&daq_, &threads_, settings, Hooks()));
  EXPECT_FALSE(remote);
}

TEST_F(AcquisitionStartTest, ReloadWithoutLastDataIsLoggedOnly) {
  AcquisitionStartSettings settings;
  settings.reloadDataAtStart = true;
  settings.lastDataPath = "/nonexistent/last_data.dat";
  AcquisitionStartHooks hooks = Hooks();
  std::string asked;
  // Returning null stands for data that could not be reloaded; the start logs it and still
  // succeeds. The path is noted to show that the hook was asked for the configured file.
  hooks.reloadLastData = [&](const std::string& path) -> DataSource* {
    asked = path;
    return nullptr;
  };
  EXPECT_TRUE(InitialiseAcquisition(&daq_, &threads_, settings, hooks));
  EXPECT_EQ(asked, settings.lastDataPath);
  EXPECT_TRUE(capture_.Contains("Failed to reload previous acquisition"));
}

TEST_F(AcquisitionStartTest, StopEndsEveryThreadAndClearsTheConditions) {
  ASSERT_TRUE(InitialiseAcquisition(&daq_, &threads_, AcquisitionStartSettings{}, Hooks()));
  EXPECT_TRUE(StopResidentThreads(&threads_, &daq_, 5s));
  // The thread objects themselves are released, not just ended, so each owner now holds null.
  for (auto* t : All()) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(threads_.displayMutex, nullptr);
  EXPECT_EQ(daq_.display_condition, nullptr);
  EXPECT_EQ(daq_.watchdog_condition, nullptr);
}

// A stored configuration that fails its check is named in its box with the reason in words and
// where it went; it is kept aside byte for byte, so the next start does not meet it again and
// no save writes over it, and the templates are offered.
TEST_F(AcquisitionStartTest, ARefusedConfigurationIsKeptAsideAndTheBoxSaysSo) {
  const std::filesystem::path folder = kordal::test::UniqueTempPath("acquisition_start");
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "config.daq").string();
  DAQStructure saved;
  ResetDAQConfig(&saved, 5, "");
  ASSERT_TRUE(SaveDAQConfig(&saved, path, kordal::daq::kDAQFileVersion));
  FreeDAQConfig(&saved);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // XOR with 0x5A flips four bits, so the middle byte changes whatever it was (0x00 becomes 0x5A)
  // while the length stays the same. Only the checksum can reveal it.
  bytes[bytes.size() / 2] ^= 0x5A;
  // The temporary stream closes at the end of this statement, so the changed file is complete
  // before the start reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  AcquisitionStartSettings settings;
  settings.daqConfigPath = path;
  EXPECT_TRUE(InitialiseAcquisition(&daq_, &threads_, settings, Hooks()));
  EXPECT_EQ(dialogs_, 1) << "the templates are offered";
  const std::string aside = path + ".unreadable";
  ASSERT_EQ(capture_.Boxes().size(), 1u);
  EXPECT_EQ(capture_.Boxes()[0], "DAQ configuration file checksum error\n\nFile: " + path +
                                     "\nIts contents do not match the checksum it was saved with: the file was "
                                     "changed, damaged or cut short since it was saved.\n\nKordalRT kept it as '" +
                                     aside + "'. Choose a hardware template for a new set-up, or the blank one.");
  EXPECT_FALSE(std::filesystem::exists(path));
  std::ifstream kept(aside, std::ios::binary);
  // Compared with the bytes after the flip: the file set aside is the damaged one, unrepaired.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), bytes);
  std::filesystem::remove_all(folder);
}

// With no record the start returns false before its first status text.
TEST_F(AcquisitionStartTest, NullRecordDoesNothing) {
  EXPECT_FALSE(InitialiseAcquisition(nullptr, &threads_, AcquisitionStartSettings{}, Hooks()));
  EXPECT_TRUE(statuses_.empty());
}

}  // namespace
