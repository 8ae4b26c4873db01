/*
 * Builds ready-filled DeviceSpec values for three multifunction boards, a CompactDAQ chassis and
 * the modules that sit in one. A builder starts from a default-constructed spec or from another
 * builder's result and overwrites the fields in which its device differs, so a field it does not
 * assign keeps the value it started with. The modules share one base builder that records the name
 * of their chassis. PresetByName picks a builder by product type string, which is how the scenario
 * language's device command reaches them.
 */
#pragma once
// Typical devices for the simulated driver: the product numbers and categories the program
// picks its templates by, and capabilities of the size such devices have. Each answers a
// DeviceSpec that the caller may change before adding it (Control::AddDevice).
#include <string>

#include "platform/nidaqmx/nisim_control.h"

namespace kordal::nisim {

inline DeviceSpec PresetPcie6351(const std::string& name, uint32_t serial) {
  DeviceSpec d;
  d.name = name;
  d.product_type = "PCIe-6351";
  d.category = DAQmx_Val_XSeriesDAQ;
  d.product_number = 29073;
  d.serial = serial;
  d.bus_type = DAQmx_Val_PCIe;
  d.ai_count = 16;
  d.ai_max_rate = 1.0e6;
  d.ai_ranges = {{-10, 10}, {-5, 5}, {-1, 1}, {-0.2, 0.2}};
  d.ao_count = 2;
  // Three ports of width 8; port 0 has both capability flags set, ports 1 and 2 only the last one.
  d.ports = {{8, true, true}, {8, false, true}, {8, false, true}};
  d.di_max_rate = 10e6;
  d.ci_count = 4;
  d.ci_max_size = 32;
  d.ci_max_timebase = 100e6;
  d.master_timebase = 100e6;
  d.dma_channels = 8;
  return d;
}

inline DeviceSpec PresetUsb6356(const std::string& name, uint32_t serial) {
  // Category, analogue outputs, ports, counters and timebases are inherited from the PCIe-6351, so
  // a change to that preset changes this one too.
  DeviceSpec d = PresetPcie6351(name, serial);
  d.product_type = "USB-6356";
  d.product_number = 30049;
  d.bus_type = DAQmx_Val_USB;
  d.ai_count = 8;
  d.ai_max_rate = 1.25e6;
  d.simultaneous = true;
  d.ai_ranges = {{-10, 10}, {-5, 5}, {-2, 2}, {-1, 1}};
  d.ai_term_cfgs = DAQmx_Val_Bit_TermCfg_Diff;
  // Clears the 8 channels inherited from the PCIe board; a USB device has no DMA channels.
  d.dma_channels = 0;
  return d;
}

inline DeviceSpec PresetPci6251(const std::string& name, uint32_t serial) {
  DeviceSpec d;
  d.name = name;
  d.product_type = "PCI-6251";
  d.category = DAQmx_Val_MSeriesDAQ;
  d.product_number = 28856;
  d.serial = serial;
  d.bus_type = DAQmx_Val_PCI;
  d.ai_count = 16;
  d.ai_max_rate = 1.0e6;
  d.ai_ranges = {{-10, 10}, {-5, 5}, {-2, 2}, {-1, 1}, {-0.5, 0.5}, {-0.2, 0.2}, {-0.1, 0.1}};
  d.ao_count = 2;
  // Here ports 1 and 2 have neither flag, unlike on the PCIe-6351 above.
  d.ports = {{8, true, true}, {8, false, false}, {8, false, false}};
  d.di_max_rate = 1e6;
  d.ci_count = 2;
  d.ci_max_size = 32;
  d.ci_max_timebase = 80e6;
  // Differs from the 80 MHz counter timebase, so neither field can stand in for the other.
  d.master_timebase = 20e6;
  d.dma_channels = 6;
  return d;
}

inline DeviceSpec PresetCdaq9178(const std::string& name, uint32_t serial) {
  DeviceSpec d;
  d.name = name;
  d.product_type = "cDAQ-9178";
  d.category = DAQmx_Val_CompactDAQChassis;
  d.product_number = 29843;
  d.serial = serial;
  d.bus_type = DAQmx_Val_USB;
  // The chassis counters go into internal_ci_count; ci_count is left at its default.
  d.internal_ci_count = 4;
  d.ci_max_size = 32;
  d.ci_max_timebase = 80e6;
  d.master_timebase = 80e6;
  d.pfi_count = 2;
  d.user_leds = 2;
  d.user_switches = 1;
  return d;
}

// The common part of the module presets. It sets no channels, ports or ranges: the calling preset
// adds those. The chassis argument is the name of the chassis device, stored as given and not
// checked here.
inline DeviceSpec PresetCSeriesModule(const std::string& name, const std::string& chassis, uint32_t serial,
                                      const char* type, uint32_t number) {
  DeviceSpec d;
  d.name = name;
  d.product_type = type;
  d.category = DAQmx_Val_CSeriesModule;
  d.product_number = number;
  d.serial = serial;
  d.bus_type = DAQmx_Val_USB;
  d.chassis = chassis;
  d.ci_max_timebase = 80e6;
  d.master_timebase = 80e6;
  // PFI lines belong to the chassis, whose preset has two.
  d.pfi_count = 0;
  return d;
}

inline DeviceSpec PresetNi9215(const std::string& name, const std::string& chassis, uint32_t serial) {
  DeviceSpec d = PresetCSeriesModule(name, chassis, serial, "NI 9215", 29105);
  d.ai_count = 4;
  d.ai_max_rate = 100e3;
  d.simultaneous = true;
  d.ai_ranges = {{-10, 10}};
  d.ai_term_cfgs = DAQmx_Val_Bit_TermCfg_Diff;
  return d;
}

inline DeviceSpec PresetNi9201(const std::string& name, const std::string& chassis, uint32_t serial) {
  DeviceSpec d = PresetCSeriesModule(name, chassis, serial, "NI 9201", 29381);
  d.ai_count = 8;
  d.ai_max_rate = 500e3;
  d.ai_ranges = {{-10, 10}};
  d.ai_term_cfgs = DAQmx_Val_Bit_TermCfg_RSE;
  return d;
}

inline DeviceSpec PresetNi9213(const std::string& name, const std::string& chassis, uint32_t serial) {
  DeviceSpec d = PresetCSeriesModule(name, chassis, serial, "NI 9213", 29666);
  d.ai_count = 16;
  d.ai_max_rate = 1200;
  // The range is in volts: 78.125 mV / 1000 = 0.078125.
  d.ai_ranges = {{-0.078125, 0.078125}};
  d.ai_term_cfgs = DAQmx_Val_Bit_TermCfg_Diff;
  return d;
}

inline DeviceSpec PresetNi9401(const std::string& name, const std::string& chassis, uint32_t serial) {
  DeviceSpec d = PresetCSeriesModule(name, chassis, serial, "NI 9401", 29029);
  d.ports = {{8, true, true}};
  d.di_max_rate = 10e6;
  return d;
}

// The match is exact, including case and the blank: "NI 9215" is found, "ni 9215" and "NI9215" are
// not. On false, *out is left untouched. The boards and the chassis preset ignore the chassis
// argument.
inline bool PresetByName(const std::string& preset, const std::string& name, const std::string& chassis,
                         uint32_t serial, DeviceSpec* out) {
  if (!out) return false;
  if (preset == "PCIe-6351")
    *out = PresetPcie6351(name, serial);
  else if (preset == "USB-6356")
    *out = PresetUsb6356(name, serial);
  else if (preset == "PCI-6251")
    *out = PresetPci6251(name, serial);
  else if (preset == "cDAQ-9178")
    *out = PresetCdaq9178(name, serial);
  else if (preset == "NI 9215")
    *out = PresetNi9215(name, chassis, serial);
  else if (preset == "NI 9201")
    *out = PresetNi9201(name, chassis, serial);
  else if (preset == "NI 9213")
    *out = PresetNi9213(name, chassis, serial);
  else if (preset == "NI 9401")
    *out = PresetNi9401(name, chassis, serial);
  else
    return false;
  return true;
}

}  // namespace kordal::nisim
