// The three functions that libnisim_core.so exports: the simulator's Control for tests and
// scenarios, and its two protocols for the entry-point libraries.
#include "platform/nidaqmx/simulator.h"

#define NISIM_EXPORT __attribute__((visibility("default")))

extern "C" NISIM_EXPORT kordal::nisim::Control* NisimGetControl(void) { return &kordal::nisim::Simulator::Instance(); }

extern "C" NISIM_EXPORT kordal::nisim::DriverProtocol* NisimDriver(void) {
  return &kordal::nisim::Simulator::Instance();
}

extern "C" NISIM_EXPORT kordal::nisim::SysCfgProtocol* NisimSysCfg(void) {
  return &kordal::nisim::Simulator::Instance();
}
