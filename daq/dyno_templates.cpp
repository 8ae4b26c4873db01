// Templates 400 to 402: a dyno test cell with one instrumented cylinder on an NI CompactDAQ
// chassis (NI 9215 pressure and crank sensor, NI 9201 dyno speed and torque, NI 9401 flow
// meters and digital crank signals, NI 9213 thermocouples), engine values on CAN through a
// PEAK PCAN-USB, a low-speed log and two alarms on the dyno loss-plate temperatures.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "analysis/analysis_types.h"
#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/records.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"

namespace {

constexpr uint32_t kCSeriesModule = 14659;
constexpr int32_t kAnalogueCrankSensor = 400;
constexpr int32_t kSimulatedEngine = 402;

struct Module {
  char name[kDeviceNameSize] = {};
  uint32_t serial = 0;
};

struct DynoModules {
  Module ni9215, ni9201, ni9213, ni9401;
  char chassis[kDeviceNameSize] = {};  // the NI 9401's chassis
};

DynoModules FindModules(const DAQStructure& daq) {
  DynoModules modules;
  if (!daq.nidaqmx_loaded) return modules;
  for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next) {
    if (device->product_category != kCSeriesModule) continue;
    Module* module = nullptr;
    switch (device->product_number) {
      case 29105: module = &modules.ni9215; break;
      case 29381: module = &modules.ni9201; break;
      case 29666: module = &modules.ni9213; break;
      case 29029: module = &modules.ni9401; break;
      default: continue;
    }
    // When several modules of a kind are fitted, the last one listed is used.
    std::memcpy(module->name, device->name, sizeof module->name);
    module->name[sizeof module->name - 1] = '\0';
    module->serial = device->serial_number;
    if (module == &modules.ni9401) {
      char chassis[kDeviceNameSize] = {};
      if (DAQmxGetDevCompactDAQChassisDevName(module->name, chassis, sizeof chassis) >= 0 && chassis[0] != '\0')
        std::memcpy(modules.chassis, chassis, sizeof modules.chassis);
      else
        std::memcpy(modules.chassis, module->name, sizeof modules.chassis);
      modules.chassis[sizeof modules.chassis - 1] = '\0';
    }
  }
  return modules;
}

void AddHighSpeedChannels(DAQStructure* daq, const Module& ni9215, int32_t number) {
  const EngineData& engine = daq->engine;
  char physical[kordal::daq::kTerminalTextSize];
  DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
  if (c == nullptr) return;
  std::snprintf(physical, sizeof physical, "/%s/ai%u", ni9215.name, 0u);
  const float slope = 36.67424f;
  kordal::daq::SetTemplateIdentity(c, "CYLPR1", "bar", "Cylinder Pressure for Cylinder 1", physical, 0, 1,
                                   CHANNEL_CYLPR, firing_order_offset(engine.firing_order, 1, engine.number_of_strokes),
                                   ni9215.serial);
  kordal::daq::SetTemplateInput(c, GAIN_VOLTAGE_OFFSET, 6, TERMINAL_DIFFERENTIAL, slope, -0.5f * slope, 1.0f, 1.0f);
  kordal::daq::SetTemplateFilter(c, FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
  kordal::daq::SetTemplateDigital(c, DIGITAL_NONE, 1.0f);
  kordal::daq::SetCrankAngleBlocks(*daq, c, {{-360.0f, 360.0f, 1.0f}});
  kordal::daq::SetTemplateOffset(c, OFFSET_POLYTROPIC_2PT, 1.35f, "");
  kordal::daq::SetTemplateSOC(*daq, c, SOC_FIXED, "", 0);
  daq->analogue_count = 1;
  if (number != kAnalogueCrankSensor) return;

  c = kordal::daq::AppendTemplateChannel(daq);
  if (c == nullptr) return;
  std::snprintf(physical, sizeof physical, "/%s/ai%u", ni9215.name, 1u);
  kordal::daq::SetTemplateIdentity(c, "CPS", "V", "Crank Position Sensor", physical, 1, 1, CHANNEL_CPS, 0.0f,
                                   ni9215.serial);
  kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, 1, TERMINAL_DIFFERENTIAL, 1.0f, 0.0f, 2.0f, 1.0f);
  kordal::daq::SetTemplateFilter(c, FILTER_NONE, 500.0f, 500.0f);
  kordal::daq::SetTemplateDigital(c, DIGITAL_THRESHOLD, 0.2f);
  kordal::daq::SetCrankAngleBlocks(*daq, c, {{-360.0f, 360.0f, 0.1f}});
  kordal::daq::SetTemplateOffset(c, OFFSET_NONE, 1.35f, "");
  kordal::daq::SetTemplateSOC(*daq, c, SOC_INVALID, "", 0);
  c->soc_config.fixed_value = 0.0f;
  daq->analogue_count = 2;
}

struct LSInput {
  const char* name;
  const char* description;
  uint32_t kind;  // LSInputKind
  const char* physical;
  const char* physical2;
  uint32_t terminal_config;
  uint32_t type;
  const char* units;
  uint32_t range;
  std::initializer_list<float> coefficients;
};

void AddLSInput(DAQStructure* daq, const LSInput& input, const char* module, uint32_t serial) {
  auto* c = kordal::daq::NewRecord<LSChannel>();
  if (c == nullptr) return;
  Copy_Bounded_Text(c->name, sizeof c->name, input.name);
  Copy_Bounded_Text(c->description, sizeof c->description, input.description);
  Copy_Bounded_Text(c->units, sizeof c->units, input.units);
  c->input_kind = input.kind;
  // The terminal texts are the template's own, with the module's name put in.
  Copy_Bounded_Text(c->physical_channel, sizeof c->physical_channel,
                    kordal::daq::TemplateText(input.physical, module).c_str());
  if (input.physical2 != nullptr)
    Copy_Bounded_Text(c->physical_channel2, sizeof c->physical_channel2,
                      kordal::daq::TemplateText(input.physical2, module).c_str());
  c->device_serial = serial;
  c->terminal_config = input.terminal_config;
  c->type = input.type;
  c->range = input.range;
  for (float coefficient : input.coefficients)
    if (c->coefficient_count < kLSCoefficients) c->coefficients[c->coefficient_count++] = coefficient;
  c->filter = FilterConfig{FILTER_NONE, 500.0f, 500.0f, 0};
  c->digital = DigitalConfig{DIGITAL_NONE, 2.0f, 1.0f, 0, 1.0f};
  c->segment = 0;
  kordal::daq::AppendRecord(&daq->ls_input_channels, c);
}

constexpr uint32_t kThermocoupleK = 10073;
constexpr uint32_t kDegreesCelsius = 10143;

void SetDynoEngine(EngineData& engine) {
  Release_EngineData(&engine);
  Initialise_EngineData(&engine);
  Copy_Bounded_Text(engine.name, sizeof engine.name, "Varosk");
  engine.bore = 86.0f;
  engine.stroke = 94.6f;
  engine.conrod_length = 150.0f;
  engine.compression_ratio = 15.5f;
  engine.piston_factor = 1.2f;
  engine.number_of_strokes = 4;
  engine.type = 3;
  engine.number_of_cylinders = 4;
  engine.firing_order = 4;
  constexpr float kTdcOffsets[] = {0.0f, 540.0f, 180.0f, 360.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    engine.pin_offset[i] = 0.0f;
    engine.cylinder_tdc_offset[i] = kTdcOffsets[i];
  }
  Calculate_Engine_Geometry(&engine);
}

void AddLossPlateAlarms(DAQStructure* daq) {
  struct Trigger {
    uint32_t alarm;
    const char* channel;
    float value;
  };
  constexpr Trigger kTriggers[] = {
      {1, "T_DYNO_L_1", 270.0f}, {2, "T_DYNO_L_1", 300.0f}, {1, "T_DYNO_L_2", 270.0f}, {2, "T_DYNO_L_2", 300.0f}};
  constexpr uint32_t kCycleChannel = 1;
  for (const Trigger& t : kTriggers) {
    AlarmTrigger* trigger = AddAlarmTrigger(daq, t.alarm, kCycleChannel, t.channel, "");
    if (trigger == nullptr) continue;
    trigger->value = t.value;
    trigger->band = 10.0f;
  }
  if (AlarmDefinition* alarm = AddAlarm(daq, 1, ALARM_SHOW_MESSAGE); alarm != nullptr) {
    alarm->message = "Warning: Dyno loss plate temperature above 270 degC.  Reduce engine load immediately!";
    alarm->clear_alarm = 0;
  }
  if (AlarmDefinition* alarm = AddAlarm(daq, 2, ALARM_SHOW_MESSAGE | ALARM_CLEAR_OTHER); alarm != nullptr) {
    alarm->message = "Warning: Dyno loss plate temperature above 300 degC.  Shutdown engine and dyno immediately!";
    alarm->clear_alarm = 1;
  }
}

}  // namespace

bool AddDynoLSInputs(DAQStructure* daq, const char* ni9201_name, const char* ni9213_name, const char* ni9401_name,
                     uint32_t ni9201_serial, uint32_t ni9213_serial, uint32_t ni9401_serial) {
  if (daq == nullptr) return false;
  const char* ni9201 = ni9201_name != nullptr ? ni9201_name : "";
  const char* ni9213 = ni9213_name != nullptr ? ni9213_name : "";
  const char* ni9401 = ni9401_name != nullptr ? ni9401_name : "";
  if (ni9201_serial != 0) {
    AddLSInput(
        daq,
        {"DYNO_SPEED", "Dyno Speed", LS_ANALOGUE, "/%s/ai0", nullptr, 1, CHANNEL_LS_DAQ, "RPM", 5, {0.0f, 0.00125f}},
        ni9201, ni9201_serial);
    AddLSInput(
        daq, {"DYNO_TORQUE", "Dyno Torque", LS_ANALOGUE, "/%s/ai1", nullptr, 1, CHANNEL_LS_DAQ, "Nm", 5, {0.0f, 50.0f}},
        ni9201, ni9201_serial);
  } else {
    kordal::daq::ShowTemplateError("Did not find NI 9201 module for low speed analogue data acquisition");
  }
  if (ni9401_serial != 0) {
    AddLSInput(daq,
               {"COOLANT_FLOW",
                "Coolant Water Flow",
                LS_FREQUENCY,
                "/%s/PFI1",
                "%s/ctr0",
                2,
                CHANNEL_LS_DAQ,
                "l/hr",
                0,
                {0.13894981f, 0.023681262f}},
               ni9401, ni9401_serial);
    AddLSInput(daq,
               {"MAF",
                "Mass Air Flow",
                LS_FREQUENCY,
                "/%s/PFI2",
                "%s/ctr1",
                2,
                CHANNEL_LS_DAQ,
                "kg/hr",
                0,
                {31.989485f, -0.036867201f, 1.6638e-05f, -1.913e-09f, 1.5226e-13f}},
               ni9401, ni9401_serial);
    AddLSInput(daq,
               {"CALOR_FLOW",
                "Calorimeter Water Flow",
                LS_FREQUENCY,
                "/%s/PFI3",
                "%s/ctr2",
                2,
                CHANNEL_LS_DAQ,
                "l/hr",
                0,
                {0.13894981f, 0.023681262f}},
               ni9401, ni9401_serial);
  } else {
    kordal::daq::ShowTemplateError("Did not find NI 9401 module for digital data acquisition");
  }
  if (ni9213_serial != 0) {
    struct Thermocouple {
      const char* name;
      const char* description;
    };
    constexpr Thermocouple kThermocouples[] = {
        {"ECT_IN", "Engine Coolant Temperature In"},      {"ECT_OUT", "Engine Coolant Temperature Out"},
        {"CALOR_IN", "Calorimeter Water Temperature In"}, {"CALOR_OUT", "Calorimeter Water Temperature Out"},
        {"T_DYNO_B_1", "Dyno Bearing 1 Temperature"},     {"T_DYNO_B_2", "Dyno Bearing 2 Temperature"},
        {"T_DYNO_L_1", "Dyno Loss Plate 1 Temperature"},  {"EGT", "Exhaust Gas Temperature"},
        {"T_DYNO_L_2", "Dyno Loss Plate 2 Temperature"},
    };
    uint32_t input = 0;
    for (const Thermocouple& t : kThermocouples) {
      char physical[32];
      std::snprintf(physical, sizeof physical, "/%%s/ai%u", input++);
      AddLSInput(daq,
                 {t.name,
                  t.description,
                  LS_THERMOCOUPLE,
                  physical,
                  nullptr,
                  kThermocoupleK,
                  CHANNEL_TEMPERATURE,
                  "degC",
                  kDegreesCelsius,
                  {0.0f, 1.0f}},
                 ni9213, ni9213_serial);
    }
  } else {
    kordal::daq::ShowTemplateError("Did not find NI 9213 module for thermocouple data acquisition");
  }
  uint32_t count = 0;
  for (const LSChannel* c = daq->ls_input_channels; c != nullptr; c = c->next) ++count;
  daq->ls_input_count = count;
  return true;
}

bool AddDynoCANSignals(DAQStructure* daq) {
  if (daq == nullptr) return false;
  struct Signal {
    const char* message;
    uint32_t identifier;
    const char* name;
    const char* description;
    const char* units;
    uint32_t start_bit, length, value_type;
    float factor, offset;
  };
  static constexpr Signal kSignals[] = {
      {"Msg300", 0x300, "TPS1", "Throttle Pedal Position 1", "%", 23, 8, CAN_DATA_UINT32, 0.39215687f, 0.0f},
      {"Msg300", 0x300, "MAP", "Manifold Air Pressure", "mBar", 39, 16, CAN_DATA_INT32, 1.0f, 0.0f},
      {"Msg300", 0x300, "MainA", "Main Fuel Injection Timing", "deg", 55, 16, CAN_DATA_UINT32, 0.25f, -10.0f},
      {"Msg303", 0x303, "FuelP", "Common Rail Fuel Pressure", "Bar", 55, 16, CAN_DATA_INT32, 1.0f, 0.0f},
      {"Msg304", 0x304, "AttInj1", "Final Main Injection Pulse Width", "usec", 23, 16, CAN_DATA_UINT32, 1.6f, 0.0f},
      {"Msg305", 0x305, "AttInj2", "Final Pilot Injection Pulse Width", "usec", 55, 16, CAN_DATA_INT32, 1.6f, 0.0f},
      {"Msg30B", 0x30B, "TAir", "Air Temperature", "degC", 31, 8, CAN_DATA_UINT32, 0.62745100f, -10.0f},
      {"Msg30B", 0x30B, "TFuel", "Fuel Temperature", "degC", 39, 8, CAN_DATA_UINT32, 0.62745100f, -10.0f},
  };
  constexpr uint8_t kMotorola = 1;
  for (const Signal& s : kSignals)
    AddCANInputSignal(daq, s.message, s.identifier, s.name, s.description, s.units, s.start_bit, s.length, kMotorola,
                      s.value_type, s.factor, s.offset);
  return true;
}

bool AddDynoLSLogChannels(DAQStructure* daq) {
  if (daq == nullptr) return false;
  kordal::daq::FreeLSLogChannelList(&daq->ls_log_channels);
  constexpr uint32_t kValueIcon = 3, kCANIcon = 17;
  for (const char* name : {"SPEED", "DYNO_TORQUE", "DYNO_SPEED"}) AddLSLogChannel(daq, name, kValueIcon);
  for (const char* result : {"GROSS_IMEP", "NET_IMEP", "MAX_PRESSURE", "MAX_PRESSURE_CA", "INDICATED_TORQUE",
                             "BURN_ANGLE_50", "MAX_PRESSURE_RISE_RATE", "MAX_PRESSURE_RISE_RATE_CA"})
    AddLSLogResult(daq, "CYLPR1", Find_Analysis_Type(result), 1, kValueIcon);
  for (const char* name : {"BaseInjPW", "MainA", "MAP", "TAir", "TPS1"}) AddLSLogChannel(daq, name, kCANIcon);
  for (const char* name :
       {"CALORIMETER_FLOW", "COOLANT_FLOW", "MAF", "ECT_IN", "ECT_OUT", "CALOR_IN", "CALOR_OUT", "EGT"})
    AddLSLogChannel(daq, name, kValueIcon);
  return true;
}

bool CreateDynoConfig(DAQStructure* daq, int32_t number) {
  if (daq == nullptr || number < kAnalogueCrankSensor || number > kSimulatedEngine) return false;
  const DynoModules modules = FindModules(*daq);
  daq->vendor = VENDOR_NIDAQMX;
  daq->segments_per_cycle = 1;

  daq->analogue_count = 0;
  if (modules.ni9215.serial != 0) {
    AddHighSpeedChannels(daq, modules.ni9215, number);
    char terminal[kordal::daq::kTerminalTextSize];
    if (number == kAnalogueCrankSensor)
      std::snprintf(terminal, sizeof terminal, "/%s/ai%u", modules.ni9215.name, 1u);
    else
      std::snprintf(terminal, sizeof terminal, "/%s/PFI0", modules.ni9401.name);
    Copy_Bounded_Text(daq->clock_channel, sizeof daq->clock_channel, terminal);
    Copy_Bounded_Text(daq->trigger_channel, sizeof daq->trigger_channel, terminal);
  } else {
    kordal::daq::ShowTemplateError("Did not find NI 9215 module for high speed analogue data acquisition");
  }

  // Without the NI 9215 the clock and trigger terminals stay as they were.
  char clock[kordal::daq::kTerminalTextSize], trigger[kordal::daq::kTerminalTextSize],
      pattern[kordal::daq::kTerminalTextSize];
  Copy_Bounded_Text(clock, sizeof clock, daq->clock_channel);
  Copy_Bounded_Text(trigger, sizeof trigger, daq->trigger_channel);
  std::snprintf(pattern, sizeof pattern, "/%s/%%s/SampleClock", modules.chassis);
  kordal::daq::SetTemplateClock(
      daq, {clock, trigger, modules.ni9215.serial, 60, 1, TRIGGER_2_MISSING_TEETH, 90.0f, "", "", "", 1, pattern});
  daq->adaptive_crank_thresholds = number == kAnalogueCrankSensor ? 1 : 0;
  if (number == kSimulatedEngine) {
    // The cell runs on the simulated engine's clock; CYLPR1 stays on the NI 9215.
    daq->vendor = VENDOR_SIMULATED;
    kordal::daq::SetTemplateClock(daq, {"ExtClock", "ExtTrigger", kSimulatedSerialNumber, 1800, 0, TRIGGER_DIGITAL,
                                        90.0f, "Counter1", "Counter2", "Counter3", 0, "/AnalogInput/%s/SampleClock"});
  }

  AddDynoLSInputs(daq, modules.ni9201.name, modules.ni9213.name, modules.ni9401.name, modules.ni9201.serial,
                  modules.ni9213.serial, modules.ni9401.serial);
  AddDynoCANSignals(daq);
  AddDynoLSLogChannels(daq);

  SetDynoEngine(daq->engine);
  kordal::daq::SetTestCellCANChannels(daq);
  AddLossPlateAlarms(daq);
  return true;
}
