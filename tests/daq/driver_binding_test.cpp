// The NI driver binding against the simulated driver libraries (real shared objects loaded by
// absolute path). The binder's internals are exercised on tables of the test's own; the
// process-wide binding, which binds once per process, is exercised in fresh processes.
#include "daq/nidaqmx/driver_binding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "platform/nidaqmx/nisim_control.h"
#include "tests/support/log_capture.h"
#include "binding_checks.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using daq_test::Checks;
using daq_test::Poison;
using daq_test::Unbound;
using kordal::daq::BindNIDAQmx;
using kordal::daq::BindNISysCfg;
using kordal::daq::BoundFunction;
using kordal::daq::kNIDAQmxEntryPoints;
using kordal::daq::kNISysCfgEntryPoints;
using kordal::daq::NIDAQmxEntryPointName;

constexpr const char* kAbsentLibrary = "/nonexistent/folder/libnidaqmx.so";

class DriverBinding : public LogCaptureTest {
 protected:
  // A file that exists but is no library of this machine.
  std::string NotALibrary() {
    const fs::path path = fs::temp_directory_path() / ("kordal_not_a_library_" + std::to_string(::getpid()) + ".so");
    std::ofstream(path) << "MZ this is not an ELF shared object\n";
    files_.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (const auto& path : files_) fs::remove(path);
  }
  std::vector<fs::path> files_;
};

TEST_F(DriverBinding, EntryPointsFollowTheResolveOrder) {
  EXPECT_STREQ(NIDAQmxEntryPointName(0), "DAQmxCfgSampClkTiming");
  EXPECT_STREQ(NIDAQmxEntryPointName(53), "DAQmxReadAnalogF64");
  EXPECT_STREQ(NIDAQmxEntryPointName(88), "DAQmxSelfTestDevice");
  EXPECT_EQ(NIDAQmxEntryPointName(89), nullptr);
  EXPECT_STREQ(kordal::daq::NISysCfgEntryPointName(0), "NISysCfgCloseHandle");
  EXPECT_STREQ(kordal::daq::NISysCfgEntryPointName(7), "NISysCfgSetResourceProperty");
}

TEST_F(DriverBinding, ACompleteDriverBindsEveryEntryPointSilently) {
  BoundFunction table[kNIDAQmxEntryPoints] = {};
  EXPECT_TRUE(BindNIDAQmx(NISIM_DAQMX_PATH, table));
  EXPECT_TRUE(Unbound(table, NIDAQmxEntryPointName).empty());
  EXPECT_TRUE(log_.reports.empty());
}

TEST_F(DriverBinding, AnAbsentDriverIsLoggedOnceWithoutABox) {
  for (const char* library : {kAbsentLibrary, "libkordal_no_such_nidaqmx.so"}) {
    log_.Clear();
    BoundFunction table[kNIDAQmxEntryPoints];
    Poison(table);
    EXPECT_FALSE(BindNIDAQmx(library, table)) << library;
    EXPECT_EQ(Unbound(table, NIDAQmxEntryPointName).size(), kNIDAQmxEntryPoints);
    ASSERT_EQ(log_.reports.size(), 1u);
    EXPECT_EQ(log_.reports[0].second, "nicaiu.dll: Could not load DLL (0x0000007E)");
    EXPECT_TRUE(log_.Boxes().empty());
  }
}

TEST_F(DriverBinding, ADriverThatDoesNotLoadRaisesTheBoxWithItsCode) {
  BoundFunction table[kNIDAQmxEntryPoints];
  Poison(table);
  EXPECT_FALSE(BindNIDAQmx(NotALibrary(), table));
  EXPECT_EQ(Unbound(table, NIDAQmxEntryPointName).size(), kNIDAQmxEntryPoints);
  EXPECT_TRUE(log_.Entries().empty());
  ASSERT_EQ(log_.Boxes().size(), 1u);
  EXPECT_EQ(log_.Boxes()[0],
            "Unable to load National Instruments DAQmx driver library\n\nIf you have recently installed the drivers "
            "try restarting the PC.  Otherwise, try updating or re-installing the latest drivers from the ni.com "
            "website.  (Errorcode 0x000000C1)");
}

TEST_F(DriverBinding, TwoMissingEntryPointsAreLoggedAndListedInOneBox) {
  BoundFunction table[kNIDAQmxEntryPoints] = {};
  EXPECT_FALSE(BindNIDAQmx(NISIM_DAQMX_PARTIAL_PATH, table));
  EXPECT_EQ(log_.Entries(), (std::vector<std::string>{"Could not load DLL function DAQmxGetCalDevTemp",
                                                      "Could not load DLL function DAQmxSetSyncPulseSrc"}));
  EXPECT_EQ(log_.Boxes(),
            (std::vector<std::string>{
                "nicaiu.dll: Could not load 2 required functions\nDAQmxGetCalDevTemp\nDAQmxSetSyncPulseSrc\n"}));
  // The entry points that were found stay bound.
  EXPECT_EQ(Unbound(table, NIDAQmxEntryPointName),
            (std::vector<std::string>{"DAQmxGetCalDevTemp", "DAQmxSetSyncPulseSrc"}));
  // The box comes after the log lines.
  EXPECT_EQ(log_.reports.back().first, LOG_ERROR);
}

TEST_F(DriverBinding, OnlyTheSelfTestMissingIsLoggedAndStillBinds) {
  BoundFunction table[kNIDAQmxEntryPoints] = {};
  EXPECT_TRUE(BindNIDAQmx(NISIM_DAQMX_NOSELFTEST_PATH, table));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"Could not load DLL function DAQmxSelfTestDevice"});
  EXPECT_TRUE(log_.Boxes().empty());
  EXPECT_EQ(Unbound(table, NIDAQmxEntryPointName), std::vector<std::string>{"DAQmxSelfTestDevice"});
}

TEST_F(DriverBinding, SystemConfigurationFailuresAreOnlyLogged) {
  BoundFunction table[kNISysCfgEntryPoints];
  for (const std::string& library : {std::string(kAbsentLibrary), NotALibrary()}) {
    log_.Clear();
    Poison(table);
    EXPECT_FALSE(BindNISysCfg(library, table));
    EXPECT_EQ(Unbound(table, kordal::daq::NISysCfgEntryPointName).size(), kNISysCfgEntryPoints);
    EXPECT_TRUE(log_.Boxes().empty());
    ASSERT_EQ(log_.Entries().size(), 1u);
  }
  EXPECT_EQ(log_.Entries()[0], "Could not load nisyscfg.dll (0x000000C1)");
  log_.Clear();
  Poison(table);
  EXPECT_FALSE(BindNISysCfg(kAbsentLibrary, table));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"Could not load nisyscfg.dll (0x0000007E)"});
}

TEST_F(DriverBinding, SystemConfigurationWithAMissingEntryPoint) {
  BoundFunction table[kNISysCfgEntryPoints] = {};
  EXPECT_FALSE(BindNISysCfg(NISIM_SYSCFG_PARTIAL_PATH, table));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"Could not load DLL function NISysCfgSaveResourceChanges"});
  EXPECT_EQ(log_.Boxes(), std::vector<std::string>{
                              "nisyscfg.dll: Could not load 1 required functions\nNISysCfgSaveResourceChanges\n"});
  EXPECT_TRUE(BindNISysCfg(NISIM_SYSCFG_PATH, table));
}

// ---- The process-wide binding, each case in a fresh process --------------------------------

class ProcessBinding : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessBinding, WithoutTheDriverEveryForwardingFunctionAnswersNotBound) {
  EXPECT_EXIT(
      {
        Checks check;
        LogCapture log;
        kordal::daq::SetNIDAQmxLibrary(kAbsentLibrary);
        // Before the binder runs nothing is bound either.
        float64 ranges[4] = {};
        check(DAQmxGetDevAIVoltageRngs("Dev1", ranges, 4) == -200091, "DAQmxGetDevAIVoltageRngs before binding");
        DAQStructure daq;
        check(!kordal::daq::BindAcquisitionDrivers(&daq), "the binder answers false");
        check(daq.nidaqmx_loaded == 0, "nidaqmx_loaded");
        check(daq.vendor == VENDOR_SIMULATED, "the simulated back-end is chosen");
        check(log.Has(LOG_WARNING, "nicaiu.dll: Could not load DLL (0x0000007E)"), "the log line");
        check(log.Has(LOG_WARNING, "NIDAQmx DLL initialisation failed"), "the start-up line");
        check(log.Boxes().empty(), "no box");
        check(DAQmxGetDevAIVoltageRngs("Dev1", ranges, 4) == -200091, "DAQmxGetDevAIVoltageRngs");
        check(DAQmxSelfTestDevice("Dev1") == -200091, "DAQmxSelfTestDevice");
        // Every other forwarding function answers the same instead of calling a null pointer.
        TaskHandle task = nullptr;
        check(DAQmxCreateTask("t", &task) == -200091 && task == nullptr, "DAQmxCreateTask");
        char names[64];
        check(DAQmxGetSysDevNames(names, sizeof names) == -200091, "DAQmxGetSysDevNames");
        int32 read = 0;
        check(DAQmxReadAnalogF64(nullptr, 1, 0.0, 0, ranges, 4, &read, nullptr) == -200091, "DAQmxReadAnalogF64");
        // Binding again binds nothing new and answers the same, silently.
        const std::size_t reports = log.reports.size();
        kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
        check(!initialise_NIDAQmx_DLL(), "a second call answers the first result");
        check(log.reports.size() == reports, "a second call reports nothing");
        // NI System Configuration, never bound.
        NISysCfgSessionHandle session = nullptr;
        check(NISysCfgInitializeSession("localhost", nullptr, nullptr, 0, 0, 10000, nullptr, &session) ==
                  NISysCfg_SysConfigAPINotInstalled,
              "NISysCfgInitializeSession");
        check(NISysCfgSetResourceProperty(nullptr, NISysCfgIndexedPropertyUserLedIndicatorState, 1) ==
                  NISysCfg_SysConfigAPINotInstalled,
              "NISysCfgSetResourceProperty");
        check(NISysCfgCloseHandle(nullptr) == NISysCfg_SysConfigAPINotInstalled, "NISysCfgCloseHandle");
        check.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessBinding, TheBoundDriverIsReachedThroughTheForwardingFunctions) {
  EXPECT_EXIT(
      {
        Checks check;
        LogCapture log;
        std::string error;
        kordal::nisim::Control* control = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
        check(control != nullptr, "the simulator's control");
        if (control == nullptr) check.Exit();
        control->Reset();
        control->AddDevice(kordal::nisim::PresetPcie6351("Dev1", 0x01020304));
        kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_NOSELFTEST_PATH);
        DAQStructure daq;
        daq.vendor = VENDOR_NIDAQMX;
        check(kordal::daq::BindAcquisitionDrivers(&daq), "the binder answers true");
        check(daq.nidaqmx_loaded == 1 && daq.vendor == VENDOR_NIDAQMX, "bound flag and vendor");
        check(log.Has(LOG_WARNING, "NIDAQmx DLL initialised OK"), "the start-up line");
        char names[64] = {};
        check(DAQmxGetSysDevNames(names, sizeof names) == 0 && std::string(names) == "Dev1", "DAQmxGetSysDevNames");
        uInt32 serial = 0;
        check(DAQmxGetDevSerialNum("Dev1", &serial) == 0 && serial == 0x01020304, "DAQmxGetDevSerialNum");
        check(DAQmxSelfTestDevice("Dev1") == -200091, "the missing self-test answers not bound");
        // The System Configuration driver without one entry point: the ones found work, the
        // missing one answers not bound instead of being called.
        kordal::daq::SetNISysCfgLibrary(NISIM_SYSCFG_PARTIAL_PATH);
        check(!initialise_NISysCfg_DLL(), "partial System Configuration answers false");
        NISysCfgSessionHandle session = nullptr;
        check(NISysCfgInitializeSession("localhost", nullptr, nullptr, 0, 0, 10000, nullptr, &session) == 0,
              "NISysCfgInitializeSession reaches the driver");
        check(NISysCfgSaveResourceChanges(nullptr, nullptr, nullptr) == NISysCfg_SysConfigAPINotInstalled,
              "NISysCfgSaveResourceChanges");
        check(NISysCfgCloseHandle(session) == 0, "NISysCfgCloseHandle");
        check.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

// A host that starts up more than once in a process (the test programs) forgets the binding
// and binds again from the library setting of that moment; the forwarding functions answer
// not bound in between.
TEST_F(ProcessBinding, AForgottenBindingBindsAgainFromTheCurrentSetting) {
  EXPECT_EXIT(
      {
        Checks check;
        LogCapture log;
        std::string error;
        kordal::nisim::Control* control = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
        check(control != nullptr, "the simulator's control");
        if (control == nullptr) check.Exit();
        control->Reset();
        control->AddDevice(kordal::nisim::PresetPcie6351("Dev1", 0x01020304));
        kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
        check(initialise_NIDAQmx_DLL(), "the simulated driver binds");
        char names[64] = {};
        check(DAQmxGetSysDevNames(names, sizeof names) == 0, "bound");
        kordal::daq::SetNIDAQmxLibrary(kAbsentLibrary);
        check(initialise_NIDAQmx_DLL(), "without forgetting, the first answer stands");
        kordal::daq::ForgetNIBindings();
        check(DAQmxGetSysDevNames(names, sizeof names) == -200091, "forgotten: not bound");
        DAQStructure daq;
        daq.vendor = VENDOR_NIDAQMX;
        check(!kordal::daq::BindAcquisitionDrivers(&daq), "the absent library answers false");
        check(daq.nidaqmx_loaded == 0 && daq.vendor == VENDOR_SIMULATED, "the simulated back-end is chosen");
        kordal::daq::ForgetNIBindings();
        kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
        check(initialise_NIDAQmx_DLL(), "bound again");
        check(DAQmxGetSysDevNames(names, sizeof names) == 0 && std::string(names) == "Dev1", "reached again");
        check.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
