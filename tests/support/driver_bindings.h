#pragma once
// Puts the process-wide driver bindings back as a test found them. The NI and CAN binders
// answer once per process, so a test that binds a simulated driver in the test program's
// own process would leave it bound (and its library settings changed) for every later test.
// Construct one before the test binds anything: it forgets what earlier tests bound, so the
// test's own settings take effect, and its end restores the library settings and forgets
// every binding again, so the next binder call loads from the restored settings.
#include <string>

#include "daq/can_binding.h"
#include "daq/nidaqmx/driver_binding.h"

class DriverBindingScope {
 public:
  DriverBindingScope()
      : daqmx_(kordal::daq::NIDAQmxLibrary()),
        syscfg_(kordal::daq::NISysCfgLibrary()),
        can_{kordal::daq::CANLibraryPath(kordal::daq::CANLibrary::kKvaser),
             kordal::daq::CANLibraryPath(kordal::daq::CANLibrary::kVector),
             kordal::daq::CANLibraryPath(kordal::daq::CANLibrary::kPeak),
             kordal::daq::CANLibraryPath(kordal::daq::CANLibrary::kEtasOci),
             kordal::daq::CANLibraryPath(kordal::daq::CANLibrary::kEtasCsi)} {
    kordal::daq::ForgetNIBindings();
    kordal::daq::ForgetCANBindings();
  }
  ~DriverBindingScope() {
    using kordal::daq::CANLibrary;
    kordal::daq::SetNIDAQmxLibrary(daqmx_);
    kordal::daq::SetNISysCfgLibrary(syscfg_);
    const CANLibrary libraries[] = {CANLibrary::kKvaser, CANLibrary::kVector, CANLibrary::kPeak, CANLibrary::kEtasOci,
                                    CANLibrary::kEtasCsi};
    for (int i = 0; i < 5; ++i) kordal::daq::SetCANLibrary(libraries[i], can_[i]);
    kordal::daq::ForgetNIBindings();
    kordal::daq::ForgetCANBindings();
  }
  DriverBindingScope(const DriverBindingScope&) = delete;
  DriverBindingScope& operator=(const DriverBindingScope&) = delete;

 private:
  std::string daqmx_;
  std::string syscfg_;
  std::string can_[5];
};
