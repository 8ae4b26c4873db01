// The CAN vendors' driver binding against the simulated libraries of platform/can (real shared
// objects loaded by absolute path). The binders' internals run on tables of the test's own;
// the process-wide binding, which binds once per process, runs in fresh processes.
#include "daq/can_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "binding_checks.h"
#include "daq/daq_structure.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/support/log_capture.h"
#include "tests/support/build_paths.h"

namespace {

using daq_test::Checks;
using daq_test::Poison;
using daq_test::Unbound;
using kordal::daq::BindEtas;
using kordal::daq::BindKvaser;
using kordal::daq::BindPeak;
using kordal::daq::BindVector;
using kordal::daq::BoundFunction;
using kordal::daq::CANLibrary;
using kordal::daq::EtasEntryPointName;
using kordal::daq::KvaserEntryPointName;
using kordal::daq::PeakEntryPointName;
using kordal::daq::VectorEntryPointName;

constexpr const char* kAbsent = "/nonexistent/folder/libcan.so";

using Texts = std::vector<std::string>;

class CANBinding : public LogCaptureTest {};

TEST_F(CANBinding, EntryPointsFollowTheResolveOrder) {
  EXPECT_STREQ(KvaserEntryPointName(0), "canBusOff");
  EXPECT_STREQ(KvaserEntryPointName(12), "canGetVersionEx");
  EXPECT_STREQ(KvaserEntryPointName(14), "canEnumHardwareEx");
  EXPECT_EQ(KvaserEntryPointName(15), nullptr);
  EXPECT_STREQ(VectorEntryPointName(7), "xlGetChannelMask");
  EXPECT_STREQ(VectorEntryPointName(13), "xlCanTransmitEx");
  EXPECT_STREQ(PeakEntryPointName(0), "CAN_GetErrorText");
  EXPECT_STREQ(PeakEntryPointName(9), "CAN_ReadFD");
  EXPECT_STREQ(EtasEntryPointName(11), "CSI_CreateProtocolTree");
  EXPECT_STREQ(EtasEntryPointName(16), "OCI_WriteCANDataEx");
  EXPECT_EQ(EtasEntryPointName(17), nullptr);
}

TEST_F(CANBinding, CompleteLibrariesBindSilently) {
  BoundFunction kvaser[kordal::daq::kKvaserEntryPoints] = {};
  BoundFunction vector[kordal::daq::kVectorEntryPoints] = {};
  BoundFunction peak[kordal::daq::kPeakEntryPoints] = {};
  BoundFunction etas[kordal::daq::kEtasEntryPoints] = {};
  EXPECT_TRUE(BindKvaser(CANSIM_KVASER_PATH, kvaser));
  EXPECT_TRUE(BindVector(CANSIM_VECTOR_PATH, vector));
  EXPECT_TRUE(BindPeak(CANSIM_PEAK_PATH, peak));
  EXPECT_TRUE(BindEtas(CANSIM_OCD_PATH, CANSIM_CSI_PATH, etas));
  EXPECT_TRUE(Unbound(kvaser, KvaserEntryPointName).empty());
  EXPECT_TRUE(Unbound(vector, VectorEntryPointName).empty());
  EXPECT_TRUE(Unbound(peak, PeakEntryPointName).empty());
  EXPECT_TRUE(Unbound(etas, EtasEntryPointName).empty());
  EXPECT_TRUE(log_.reports.empty());
}

// No CAN vendor installed: five log lines (two for ETAS), no box, nothing bound.
TEST_F(CANBinding, WithoutAnyLibraryFiveLinesAndNoBox) {
  BoundFunction kvaser[kordal::daq::kKvaserEntryPoints];
  BoundFunction vector[kordal::daq::kVectorEntryPoints];
  BoundFunction peak[kordal::daq::kPeakEntryPoints];
  BoundFunction etas[kordal::daq::kEtasEntryPoints];
  Poison(kvaser);
  Poison(vector);
  Poison(peak);
  Poison(etas);
  EXPECT_FALSE(BindKvaser(kAbsent, kvaser));
  EXPECT_FALSE(BindVector(kAbsent, vector));
  EXPECT_FALSE(BindPeak("libkordal_no_such_pcanbasic.so", peak));
  EXPECT_FALSE(BindEtas(kAbsent, kAbsent, etas));
  EXPECT_EQ(log_.Entries(),
            (Texts{"Could not load canlib32.dll (0x0000007E)", "Could not load vxlapi.dll (0x0000007E)",
                   "Could not load PCANBasic.dll (0x0000007E)", "Could not load dll-ocdProxy.dll (0x0000007E)",
                   "Could not load dll-csiBind.dll (0x0000007E)"}));
  EXPECT_TRUE(log_.Boxes().empty());
  EXPECT_EQ(Unbound(kvaser, KvaserEntryPointName).size(), kordal::daq::kKvaserEntryPoints);
  EXPECT_EQ(Unbound(vector, VectorEntryPointName).size(), kordal::daq::kVectorEntryPoints);
  EXPECT_EQ(Unbound(peak, PeakEntryPointName).size(), kordal::daq::kPeakEntryPoints);
  EXPECT_EQ(Unbound(etas, EtasEntryPointName).size(), kordal::daq::kEtasEntryPoints);
}

TEST_F(CANBinding, KvaserWithoutItsOptionalEntryPointsStillBinds) {
  BoundFunction table[kordal::daq::kKvaserEntryPoints] = {};
  EXPECT_TRUE(BindKvaser(CANSIM_KVASER_REQUIRED_PATH, table));
  EXPECT_EQ(log_.Entries(),
            (Texts{"Could not load DLL function canSetBusParamsFd", "Could not load DLL function canEnumHardwareEx"}));
  EXPECT_TRUE(log_.Boxes().empty());
  EXPECT_EQ(Unbound(table, KvaserEntryPointName), (Texts{"canSetBusParamsFd", "canEnumHardwareEx"}));
}

// One or more required entry points missing: a line each, then one box naming them in
// resolve order; what was found stays bound.
TEST_F(CANBinding, MissingRequiredEntryPointsAreListedInOneBox) {
  struct Case {
    const char* what;
    std::function<bool()> bind;
    Texts entries;
    const char* box;
  };
  BoundFunction kvaser[kordal::daq::kKvaserEntryPoints] = {};
  BoundFunction vector[kordal::daq::kVectorEntryPoints] = {};
  BoundFunction peak[kordal::daq::kPeakEntryPoints] = {};
  const Case cases[] = {
      {"Kvaser without canWrite",
       [&] { return BindKvaser(CANSIM_KVASER_PARTIAL_PATH, kvaser); },
       {"Could not load DLL function canWrite"},
       "canlib32.dll: Could not load 1 required functions\ncanWrite\n"},
      // Nothing calls xlGetChannelMask, but it is required all the same.
      {"Vector without xlGetChannelMask",
       [&] { return BindVector(CANSIM_VECTOR_NOMASK_PATH, vector); },
       {"Could not load DLL function xlGetChannelMask"},
       "vxlapi.dll: Could not load 1 required functions\nxlGetChannelMask\n"},
      {"PEAK without CAN_Write and CAN_Read",
       [&] { return BindPeak(CANSIM_PEAK_PARTIAL_PATH, peak); },
       {"Could not load DLL function CAN_Write", "Could not load DLL function CAN_Read"},
       "PCANBasic.dll: Could not load 2 required functions\nCAN_Write\nCAN_Read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_FALSE(c.bind());
    EXPECT_EQ(log_.Entries(), c.entries);
    EXPECT_EQ(log_.Boxes(), Texts{c.box});
    EXPECT_EQ(log_.reports.back().first, LOG_ERROR);
  }
  EXPECT_EQ(Unbound(kvaser, KvaserEntryPointName), Texts{"canWrite"});
  EXPECT_EQ(Unbound(peak, PeakEntryPointName), (Texts{"CAN_Write", "CAN_Read"}));
}

TEST_F(CANBinding, EtasNeedsBothFilesAndShowsNoBoxWithoutOne) {
  BoundFunction table[kordal::daq::kEtasEntryPoints];
  Poison(table);
  EXPECT_FALSE(BindEtas(CANSIM_OCD_PATH, kAbsent, table));
  EXPECT_EQ(log_.Entries(), Texts{"Could not load dll-csiBind.dll (0x0000007E)"});
  EXPECT_TRUE(log_.Boxes().empty());
  EXPECT_EQ(Unbound(table, EtasEntryPointName), (Texts{"CSI_CreateProtocolTree", "CSI_DestroyProtocolTree"}));

  log_.Clear();
  Poison(table);
  EXPECT_FALSE(BindEtas(kAbsent, CANSIM_CSI_PATH, table));
  EXPECT_EQ(log_.Entries(), Texts{"Could not load dll-ocdProxy.dll (0x0000007E)"});
  EXPECT_TRUE(log_.Boxes().empty());
  EXPECT_EQ(Unbound(table, EtasEntryPointName).size(), 15u);
  EXPECT_NE(table[11], nullptr);
  EXPECT_NE(table[12], nullptr);

  // Both files, but the CSI pair looked for in the OCI file: both missing, one box.
  log_.Clear();
  EXPECT_FALSE(BindEtas(CANSIM_OCD_PATH, CANSIM_OCD_PATH, table));
  EXPECT_EQ(log_.Entries(), (Texts{"Could not load DLL function CSI_CreateProtocolTree",
                                   "Could not load DLL function CSI_DestroyProtocolTree"}));
  EXPECT_EQ(log_.Boxes(), Texts{"dll-csiBind/ocdProxy.dll: Could not load 2 required functions\n"
                                "CSI_CreateProtocolTree\nCSI_DestroyProtocolTree\n"});
}

// ---- The process-wide binding, each case in a fresh process --------------------------------

class CANProcessBinding : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CANProcessBinding, NothingInstalledAndNoLayerOfOurOwnLeavesEveryFlagAtZero) {
  EXPECT_EXIT(
      {
        Checks check;
        LogCapture log;
        for (CANLibrary library :
             {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak, CANLibrary::kEtasOci, CANLibrary::kEtasCsi}) {
          kordal::daq::SetCANLibrary(library, kAbsent);
          kordal::daq::SetOwnCANLayer(library, kAbsent);
        }
        // Before and after binding the guarded Kvaser functions answer "not implemented".
        int channels = 7;
        check(canEnumHardwareEx(&channels) == canERR_NOT_IMPLEMENTED && channels == 7, "canEnumHardwareEx before");
        DAQStructure daq;
        daq.kvaser_loaded = daq.vector_loaded = daq.peak_loaded = daq.etas_loaded = 1;
        kordal::daq::BindCANDrivers(&daq);
        check(daq.kvaser_loaded == 0 && daq.vector_loaded == 0 && daq.peak_loaded == 0 && daq.etas_loaded == 0,
              "every bound flag 0");
        // One line a vendor: not installed, and our own layer missing too (ETAS's first file ends it).
        check(log.Entries().size() == 4, "four log lines");
        check(log.Entries().back() == std::string("ETAS BOA is not installed, and KordalRT's SocketCAN layer for it "
                                                  "did not load: ") +
                                          kAbsent + " (0x0000007E)",
              "our own layer's failure");
        check(log.Boxes().empty(), "no box");
        check(kordal::daq::BoundCANLibrary(CANLibrary::kKvaser).empty(), "nothing bound");
        check(kordal::daq::SocketCANError() == 0, "no layer of ours to ask");
        check(canSetBusParamsFd(0, 500000, 1, 1, 1) == canERR_NOT_IMPLEMENTED, "canSetBusParamsFd");
        check(canEnumHardwareEx(&channels) == canERR_NOT_IMPLEMENTED, "canEnumHardwareEx");
        // The unguarded ones of the vendors' interfaces answer "not bound" too, instead of
        // calling a null pointer.
        check(canGetVersionEx(canVERSION_CANLIB32_PRODVER32) == 0, "canGetVersionEx");
        canInitializeLibrary();
        XLdriverConfig config{};
        check(xlGetDriverConfig(&config) == XL_ERROR, "xlGetDriverConfig");
        char text[64] = {};
        check(CAN_GetValue(PCAN_NONEBUS, PCAN_API_VERSION, text, sizeof text) == PCAN_ERROR_NODRIVER, "CAN_GetValue");
        check(OCI_GetError(0, 1, text, sizeof text) == OCI_NOT_BOUND, "OCI_GetError");
        // Binding again binds nothing and reports nothing.
        kordal::daq::SetCANLibrary(CANLibrary::kKvaser, CANSIM_KVASER_PATH);
        check(!initialise_canlib32_DLL(), "a second call answers the first result");
        check(log.Entries().size() == 4, "a second call reports nothing");
        check.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

// A machine without the vendors' libraries gets the program's own SocketCAN layer for each,
// and hands it the setting's vendor and the program's log (run in a fresh process).
void BindWithoutVendorLibraries() {
  Checks check;
  LogCapture log;
  const CANLibrary libraries[] = {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak,
                                  CANLibrary::kEtasOci, CANLibrary::kEtasCsi};
  for (CANLibrary library : libraries) kordal::daq::SetCANLibrary(library, kAbsent);
  kordal::daq::SetSocketCANVendor(5);
  DAQStructure daq;
  kordal::daq::BindCANDrivers(&daq);
  check(daq.kvaser_loaded == 1 && daq.vector_loaded == 1 && daq.peak_loaded == 1 && daq.etas_loaded == 1,
        "every vendor bound");
  for (CANLibrary library : libraries) {
    const std::string own = kordal::daq::OwnCANLayer(library);
    check(own.front() == '/' && kordal::daq::BoundCANLibrary(library) == own, "our own layer bound");
  }
  for (const char* vendor : {"Kvaser CANlib", "Vector XL", "PEAK PCAN-Basic", "ETAS BOA"})
    check(log.Contains(std::string(vendor) + " is not installed: using KordalRT's SocketCAN layer"), vendor);
  // The vendors' files of another platform are not named where none is installed.
  for (const std::string& entry : log.Entries()) check(entry.find(".dll") == std::string::npos, entry.c_str());
  check(log.Boxes().empty(), "no box");
  kordal::cansim::Control* kvaser = kordal::cansim::LoadControl(
      kordal::daq::OwnCANLayer(CANLibrary::kKvaser).c_str());
  check(kvaser != nullptr && kvaser->socketcan_vendor == 5 && kvaser->log != nullptr, "vendor and log handed over");
  // The layer's reports reach the program's log.
  if (kvaser != nullptr && kvaser->log != nullptr) kvaser->log("SocketCAN: a report of the layer");
  check(log.Contains("SocketCAN: a report of the layer"), "the layer's report in the log");
  int channels = -1;
  check(canGetNumberOfChannels(&channels) == canOK, "the forwarding functions reach the layer");
  check.Exit();
}

TEST_F(CANProcessBinding, WithoutAVendorLibraryTheProgramBindsItsOwnSocketCANLayer) {
  EXPECT_EXIT(BindWithoutVendorLibraries(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CANProcessBinding, BoundLibrariesAreReachedThroughTheForwardingFunctions) {
  EXPECT_EXIT(
      {
        Checks check;
        LogCapture log;
        kordal::daq::SetCANLibrary(CANLibrary::kKvaser, CANSIM_KVASER_REQUIRED_PATH);
        kordal::daq::SetCANLibrary(CANLibrary::kVector, CANSIM_VECTOR_PATH);
        kordal::daq::SetCANLibrary(CANLibrary::kPeak, CANSIM_PEAK_PATH);
        kordal::daq::SetCANLibrary(CANLibrary::kEtasOci, CANSIM_OCD_PATH);
        kordal::daq::SetCANLibrary(CANLibrary::kEtasCsi, kAbsent);
        DAQStructure daq;
        kordal::daq::BindCANDrivers(&daq);
        check(daq.kvaser_loaded == 1 && daq.vector_loaded == 1 && daq.peak_loaded == 1, "three vendors bound");
        check(daq.etas_loaded == 0, "ETAS without its CSI file");
        check(log.Boxes().empty(), "no box");
        // Kvaser: the optional entry points answer "not implemented", so the listing counts
        // the channels with canGetNumberOfChannels.
        int channels = 0;
        check(canEnumHardwareEx(&channels) == canERR_NOT_IMPLEMENTED, "canEnumHardwareEx");
        // Two channels described to the library the binding loaded.
        kordal::cansim::LoadControl(CANSIM_KVASER_REQUIRED_PATH)->kvaser.resize(2);
        check(canGetNumberOfChannels(&channels) == canOK && channels == 2, "canGetNumberOfChannels");
        check(canSetBusParamsFd(0, 2000000, 1, 1, 1) == canERR_NOT_IMPLEMENTED, "canSetBusParamsFd");
        check(canGetVersionEx(canVERSION_CANLIB32_PRODVER32) == (5u << 16 | 41u << 8), "canGetVersionEx");
        check(canOpenChannel(1, 0) == 1, "canOpenChannel");
        XLdriverConfig config{};
        check(xlGetDriverConfig(&config) == XL_SUCCESS && config.dllVersion == (20u << 24 | 30u << 16 | 14u),
              "xlGetDriverConfig");
        char text[64] = {};
        check(CAN_GetValue(PCAN_NONEBUS, PCAN_API_VERSION, text, sizeof text) == PCAN_ERROR_OK &&
                  std::strcmp(text, "4.8.0.830") == 0,
              "CAN_GetValue");
        // The OCI file loaded and stays bound, though the flag keeps the CAN layer away.
        check(OCI_GetError(0, 1, text, sizeof text) == OCI_SUCCESS, "OCI_GetError");
        check(CSI_DestroyProtocolTree(nullptr) == OCI_NOT_BOUND, "CSI_DestroyProtocolTree");
        check.Exit();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
