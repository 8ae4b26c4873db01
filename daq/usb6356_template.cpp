// Template 420: a six-cylinder engine test cell on an NI USB-6356 with a PEAK PCAN-USB: six
// pressure channels, a 60-pulse crank signal with its trigger on one digital line, and the
// cylinder-pressure and knock alarms that drive a digital output.
#include <cstdio>
#include <cstring>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "daq/alarm_presets.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"

namespace {

constexpr int32_t kUSB6356Template = 420;
constexpr uint32_t kCylinders = 6;

void SetCellEngine(EngineData& engine) {
  Release_EngineData(&engine);
  Initialise_EngineData(&engine);
  Copy_Bounded_Text(engine.name, sizeof engine.name, "Test Cell 6356");
  engine.bore = 83.0f;
  engine.stroke = 92.0f;
  engine.conrod_length = 152.72f;
  engine.compression_ratio = 11.0f;
  engine.piston_factor = 1.2f;
  engine.number_of_strokes = 4;
  engine.type = 2;
  engine.number_of_cylinders = kCylinders;
  engine.firing_order = 10;
  constexpr float kTdcOffsets[kCylinders] = {0.0f, 480.0f, 240.0f, 600.0f, 120.0f, 360.0f};
  for (uint32_t i = 0; i < kCylinders; ++i) {
    engine.pin_offset[i] = 11.5f;
    engine.cylinder_tdc_offset[i] = kTdcOffsets[i];
  }
  Calculate_Engine_Geometry(&engine);
}

void AddPressureChannels(DAQStructure* daq, const char* device, uint32_t serial) {
  const EngineData& engine = daq->engine;
  for (uint32_t n = 1; n <= kCylinders; ++n) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    if (c == nullptr) return;
    char name[64], description[256], physical[kordal::daq::kTerminalTextSize];
    std::snprintf(name, sizeof name, "CYLP%u", n);
    std::snprintf(description, sizeof description, "Cylinder Pressure for Cylinder %u", n);
    std::snprintf(physical, sizeof physical, "/%s/ai%u", device, n - 1);
    kordal::daq::SetTemplateIdentity(c, name, "bar", description, physical, n - 1, n, CHANNEL_CYLPR,
                                     firing_order_offset(engine.firing_order, n, engine.number_of_strokes), serial);
    kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, 1, TERMINAL_DIFFERENTIAL, 20.0f, 0.0f, 1.0f, 1.0f);
    kordal::daq::SetTemplateFilter(c, FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
    kordal::daq::SetTemplateDigital(c, DIGITAL_NONE, 1.0f);
    kordal::daq::SetCrankAngleBlocks(*daq, c, {{-360.0f, 0.0f, 1.0f}, {0.0f, 60.0f, 0.2f}, {60.0f, 360.0f, 1.0f}});
    kordal::daq::SetTemplateOffset(c, OFFSET_POLYTROPIC_2PT, 1.35f, "");
    kordal::daq::SetTemplateSOC(*daq, c, SOC_FIXED, "", 0);
    ++daq->analogue_count;
  }
}

}  // namespace

bool CreateUSB6356Config(DAQStructure* daq, int32_t number) {
  if (daq == nullptr || number != kUSB6356Template) return false;
  char device[kDeviceNameSize] = "Dev1";
  uint32_t serial = 0;
  bool found = false;
  if (daq->nidaqmx_loaded) {
    for (const DAQDeviceInfo* d = daq->devices; d != nullptr && !found; d = d->next) {
      if (d->product_number != 30049 && d->product_number != 30051) continue;
      std::memcpy(device, d->name, sizeof device);
      device[sizeof device - 1] = '\0';
      serial = d->serial_number;
      found = true;
    }
  }
  daq->vendor = VENDOR_NIDAQMX;
  daq->segments_per_cycle = kCylinders;

  daq->analogue_count = 0;
  if (found) {
    SetCellEngine(daq->engine);
    AddPressureChannels(daq, device, serial);
  } else {
    kordal::daq::ShowTemplateError("Did not find USB-6356 device");
  }

  char terminal[kordal::daq::kTerminalTextSize], pattern[kordal::daq::kTerminalTextSize],
      output[kordal::daq::kTerminalTextSize];
  std::snprintf(terminal, sizeof terminal, "/%s/port0/line0", device);
  std::snprintf(pattern, sizeof pattern, "/%s/%%s/SampleClock", device);
  kordal::daq::SetTemplateClock(
      daq, {terminal, terminal, serial, 60, 1, TRIGGER_2_MISSING_TEETH, 66.725f, "", "", "", 1, pattern});
  kordal::daq::SetTestCellCANChannels(daq);
  daq->sim_encoder_resolution = 1800;
  daq->sim_encoder_type = 2;
  daq->sim_trigger_offset = 90.0f;
  daq->sim_strokes = 4;
  daq->sim_missing_teeth = 0;
  std::snprintf(output, sizeof output, "/%s/PFI0", device);
  AddCylinderAlarmPresets(daq, kCylinders, serial, output);
  return true;
}
