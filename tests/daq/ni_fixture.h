#pragma once
// Tests of the NI-DAQmx back-end against the simulated driver: the process-wide binding is
// bound once to the simulated NI-DAQmx library (by its absolute path), and each test starts
// from an empty simulator and a fresh DAQStructure with NI-DAQmx as its back-end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "daq/daq_structure.h"
#include "daq/nidaqmx/driver_binding.h"
#include "platform/nidaqmx/nisim_control.h"
#include "tests/daq/daq_fixture.h"
#include "tests/support/build_paths.h"

namespace daq_test {

inline kordal::nisim::Control* SimulatorControl() {
  static kordal::nisim::Control* control = [] {
    std::string error;
    kordal::nisim::Control* c = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
    if (c == nullptr) ADD_FAILURE() << error;
    return c;
  }();
  return control;
}

// Binds the process-wide NI-DAQmx binding to the simulated driver; true when it is bound.
inline bool BindSimulatedDriver() {
  kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_PATH);
  return initialise_NIDAQmx_DLL();
}

class NiTest : public DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    ASSERT_TRUE(BindSimulatedDriver());
    sim = SimulatorControl();
    ASSERT_NE(sim, nullptr);
    sim->Reset();
    daq().nidaqmx_loaded = 1;
    daq().vendor = VENDOR_NIDAQMX;
  }
  void TearDown() override {
    if (sim != nullptr) sim->Reset();  // clears the tasks the test left
    DaqTest::TearDown();
  }

  void Add(const kordal::nisim::DeviceSpec& setup) { ASSERT_EQ(sim->AddDevice(setup), 0) << setup.name; }

  kordal::nisim::Control* sim = nullptr;
};

}  // namespace daq_test
