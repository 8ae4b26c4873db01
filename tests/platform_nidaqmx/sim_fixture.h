#pragma once
// Loads the simulated drivers by absolute path as the driver binding does and holds one
// pointer per entry point, generated from the headers' entry-point lists; the simulator's
// Control comes from the core library that the drivers themselves use.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define NIDAQMX_API_NO_PROTOTYPES
#define NISYSCFG_API_NO_PROTOTYPES
#include "platform/nidaqmx/nidaqmx_api.h"
#include "platform/nidaqmx/nisim_control.h"
#include "platform/nidaqmx/nisyscfg_api.h"
#include "tests/support/build_paths.h"

namespace nisim_test {

struct Daqmx {
#define NISIM_TEST_POINTER(required, name, params, args) name##_fn name = nullptr;
  NIDAQMX_ENTRY_POINTS(NISIM_TEST_POINTER)
#undef NISIM_TEST_POINTER
};

struct SysCfg {
#define NISIM_TEST_POINTER(required, name, params) name##_fn name = nullptr;
  NISYSCFG_ENTRY_POINTS(NISIM_TEST_POINTER)
#undef NISIM_TEST_POINTER
};

// Binds every entry point found; the names not found are listed in *missing.
inline void* BindDaqmx(const char* path, Daqmx* d, std::vector<std::string>* missing) {
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
#define NISIM_TEST_BIND(required, name, params, args)     \
  d->name = reinterpret_cast<name##_fn>(dlsym(h, #name)); \
  if (!d->name && missing) missing->push_back(#name);
  NIDAQMX_ENTRY_POINTS(NISIM_TEST_BIND)
#undef NISIM_TEST_BIND
  return h;
}

inline void* BindSysCfg(const char* path, SysCfg* s, std::vector<std::string>* missing) {
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
#define NISIM_TEST_BIND(required, name, params)           \
  s->name = reinterpret_cast<name##_fn>(dlsym(h, #name)); \
  if (!s->name && missing) missing->push_back(#name);
  NISYSCFG_ENTRY_POINTS(NISIM_TEST_BIND)
#undef NISIM_TEST_BIND
  return h;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> missing;
    ASSERT_NE(BindDaqmx(NISIM_DAQMX_PATH, &dx, &missing), nullptr) << dlerror();
    ASSERT_TRUE(missing.empty());
    ASSERT_NE(BindSysCfg(NISIM_SYSCFG_PATH, &sc, &missing), nullptr) << dlerror();
    ASSERT_TRUE(missing.empty());
    std::string error;
    ctl = kordal::nisim::LoadControl(NISIM_CORE_PATH, &error);
    ASSERT_NE(ctl, nullptr) << error;
    ctl->Reset();
  }

  // A rig: an X Series card Dev1 (engine encoder on PFI0, TDC pulse on PFI1) and a second
  // card Dev2; the engine turns at 'rpm' with a 720 pulse encoder.
  void EngineRig(double rpm, uint32_t pulses = 720) {
    using namespace kordal::nisim;
    ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 0x01000001)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev2", 0x01000002)), 0);
    DigitalSignalSpec encoder;
    encoder.kind = DigitalKind::kEncoder;
    encoder.pulses = pulses;
    ASSERT_EQ(ctl->WireDigital("/Dev1/PFI0", encoder), 0);
    DigitalSignalSpec tdc;
    tdc.kind = DigitalKind::kTrigger;
    tdc.angle = 0;
    tdc.mode = 1;
    ASSERT_EQ(ctl->WireDigital("/Dev1/PFI1", tdc), 0);
    ctl->SetEngineSpeed(rpm);
  }

  TaskHandle Task(const char* name) {
    TaskHandle t = nullptr;
    EXPECT_EQ(dx.DAQmxCreateTask(name, &t), 0);
    return t;
  }

  std::string LastError() {
    char text[2048] = {};
    dx.DAQmxGetExtendedErrorInfo(text, sizeof text);
    return text;
  }

  Daqmx dx;
  SysCfg sc;
  kordal::nisim::Control* ctl = nullptr;
};

}  // namespace nisim_test
