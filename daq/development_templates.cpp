// Templates 12 to 17, the maker's development rig (four pressure and four injector inputs on
// one NI device, clocked by an encoder or a 60-2 or 36-1 crank sensor), and 500, the
// portable combustion kit for a three-cylinder engine with spark advances from VISION.
#include <cstdio>
#include <cstring>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/records.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"

namespace {

constexpr uint32_t kPortableKit = 500;

void SetPortableKitEngine(EngineData& engine) {
  Copy_Bounded_Text(engine.name, sizeof engine.name, "Corvane GTDI");
  engine.bore = 84.0f;
  engine.stroke = 90.0f;
  engine.conrod_length = 143.2f;
  engine.compression_ratio = 11.0f;
  engine.piston_factor = 1.2f;
  engine.number_of_strokes = 4;
  engine.type = 1;
  engine.number_of_cylinders = 3;
  engine.volume_calculation = 1;
  engine.firing_order = 2;
  for (uint32_t i = 0; i < kMaxCylinders; ++i) engine.pin_offset[i] = i < 3 ? 9.6f : 0.0f;
  engine.ivo_ca = 350.0f;
  engine.ivc_ca = -140.0f;
  engine.evo_ca = 140.0f;
  engine.evc_ca = -355.0f;
  engine.tdc_error = 0.0f;
}

// Half an engine cycle in degrees: pressure is sampled that far either side of TDC, and the
// injector and coil windows run on another half cycle into the next cycle, so that an event
// late in the cycle is seen whole.
float HalfCycle(const DAQStructure& daq) { return 90.0f * static_cast<float>(daq.engine.number_of_strokes); }

void AddPressureChannels(DAQStructure* daq, const char* device, uint32_t number, uint32_t count) {
  const EngineData& engine = daq->engine;
  const float half = HalfCycle(*daq);
  for (uint32_t n = 1; n <= count; ++n) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    if (c == nullptr) return;
    char name[64], description[256], physical[kordal::daq::kTerminalTextSize], spark_advance[64];
    std::snprintf(name, sizeof name, "CYLPR%u", n);
    std::snprintf(description, sizeof description, "Cylinder Pressure for Cylinder %u", n);
    std::snprintf(physical, sizeof physical, "/%s/ai%u", device, n - 1);
    std::snprintf(spark_advance, sizeof spark_advance, "spksaf_sa_cyl_%u_", n - 1);
    kordal::daq::SetTemplateIdentity(c, name, "bar", description, physical, n - 1, n, CHANNEL_CYLPR,
                                     firing_order_offset(engine.firing_order, n, engine.number_of_strokes),
                                     kDevelopmentRigSerial);
    kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, 1, TERMINAL_DIFFERENTIAL, 10.0f, 0.0f, 1.0f, 1.0f);
    kordal::daq::SetTemplateFilter(c, FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
    kordal::daq::SetTemplateDigital(c, DIGITAL_NONE, 1.0f);
    kordal::daq::SetCrankAngleBlocks(*daq, c, {{-half, half, 1.0f}});
    kordal::daq::SetTemplateOffset(c, OFFSET_POLYTROPIC_2PT, 1.32f, name);
    kordal::daq::SetTemplateSOC(*daq, c, SOC_CYC_CHANNEL, spark_advance, 1);

    // The analogue crank-sensor rigs read the crank sensor on the fourth input.
    if (n == 4 && (number == 15 || number == 16)) {
      Copy_Bounded_Text(c->name, sizeof c->name, "CPS");
      Copy_Bounded_Text(c->units, sizeof c->units, "V");
      Copy_Bounded_Text(c->description, sizeof c->description, "Crank Position Sensor");
      c->tdc_offset = 0.0f;
      c->type = CHANNEL_CPS;
      c->cylinder = 1;
      c->offset_config.type = OFFSET_NONE;
      kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, c->range, c->terminal_config, 1.0f, 0.0f, 2.0f, 1.0f);
      kordal::daq::SetTemplateDigital(c, DIGITAL_THRESHOLD, 0.2f);
      kordal::daq::SetCrankAngleBlocks(*daq, c, {{-half, half, 0.2f}});
    }
  }
}

// Injectors (12 to 17) and ignition coils (500) share their window and conversion.
void AddEventChannels(DAQStructure* daq, const char* device, bool coils) {
  const EngineData& engine = daq->engine;
  const float half = HalfCycle(*daq);
  const uint32_t count = coils ? 3 : 4;
  for (uint32_t n = 1; n <= count; ++n) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    if (c == nullptr) return;
    char name[64], description[256], physical[kordal::daq::kTerminalTextSize];
    std::snprintf(name, sizeof name, coils ? "COIL%u" : "INJ%u", n);
    std::snprintf(description, sizeof description,
                  coils ? "Spark Primary Current for Cylinder %u" : "Injector for Cylinder %u", n);
    const uint32_t input = coils ? 3 : n + 3;  // every coil on one input
    std::snprintf(physical, sizeof physical, "/%s/ai%u", device, input);
    kordal::daq::SetTemplateIdentity(
        c, name, coils ? "A" : "V", description, physical, input, n, coils ? CHANNEL_SPKPRICURR : CHANNEL_INJPR,
        firing_order_offset(engine.firing_order, n, engine.number_of_strokes), kDevelopmentRigSerial);
    kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, 1, coils ? TERMINAL_DIFFERENTIAL : TERMINAL_RSE,
                                  coils ? 10.0f : 1.0f, 0.0f, 1.0f, 1.0f);
    kordal::daq::SetTemplateFilter(c, FILTER_NONE, 500.0f, 500.0f);
    kordal::daq::SetTemplateDigital(c, DIGITAL_AUTO, 1.0f);
    kordal::daq::SetCrankAngleBlocks(*daq, c, {{-half, 2.0f * half, 1.0f}});
    kordal::daq::SetTemplateOffset(c, OFFSET_NONE, 1.32f, name);
    kordal::daq::SetTemplateSOC(*daq, c, coils ? SOC_DIGITAL_FALLING_EDGE : SOC_CA_CHANNEL_RISE, name, 0);
  }
}

void AddSparkAdvanceSignals(DAQStructure* daq) {
  for (uint32_t k = 0; k < 3; ++k) {
    auto* vision = kordal::daq::NewRecord<VisionChannel>();
    if (vision == nullptr) return;
    std::snprintf(vision->name, sizeof vision->name, "spksaf_sa_cyl_%u_", k);
    Copy_Bounded_Text(vision->description, sizeof vision->description,
                      "Final spark advance per cylinder (by firing order).");
    Copy_Bounded_Text(vision->units, sizeof vision->units, "degCA");
    Copy_Bounded_Text(vision->device, sizeof vision->device, "PCM");
    std::snprintf(vision->data_item, sizeof vision->data_item, "Measurements.spksaf_sa_cyl[%u]", k);
    vision->variable_type = 20;
    vision->rate_code = 15;  // "Event 1"
    vision->segment = k;
    kordal::daq::AppendRecord(&daq->vision_channels, vision);
  }
  daq->vision_count = 3;
}

// The kit's analogue output: cylinder 1's peak pressure as 0 to 10 V for 50 to 150 bar.
void AddPeakPressureOutput(DAQStructure* daq, const char* device) {
  auto* output = kordal::daq::NewRecord<LSChannel>();
  if (output == nullptr) return;
  Copy_Bounded_Text(output->name, sizeof output->name, "PMAX1");
  Copy_Bounded_Text(output->description, sizeof output->description, "Maximum Pressure of Cylinder 1");
  Copy_Bounded_Text(output->units, sizeof output->units, "bar");
  Copy_Bounded_Text(output->physical_channel, sizeof output->physical_channel,
                    kordal::daq::TemplateText("/%s/ao0", device).c_str());
  output->device_serial = kDevelopmentRigSerial;
  output->task_position = 0;
  output->terminal_config = 0;
  output->range = 1;
  output->coefficient_count = 2;
  output->coefficients[0] = -50.0f;
  output->coefficients[1] = 10.0f;
  output->type = CHANNEL_LS_DAQ;
  output->segment = 0;
  output->input_kind = LS_ANALOGUE;
  output->source_kind = CAN_SOURCE_ANALYSIS_RESULT;
  Copy_Bounded_Text(output->source_channel_name, sizeof output->source_channel_name, "CYLPR1");
  Copy_Bounded_Text(output->type_name, sizeof output->type_name, "MAX_PRESSURE");
  output->statistic = 0;
  output->filter = FilterConfig{FILTER_NONE, 500.0f, 500.0f, 0};
  output->digital = DigitalConfig{DIGITAL_NONE, 2.0f, 1.0f, 0, 1.0f};
  output->next = daq->ls_output_channels;
  daq->ls_output_channels = output;
  ++daq->ls_output_count;
}

struct RigClock {
  uint32_t number;
  uint32_t encoder_resolution;
  uint32_t trigger_type;
  const char* terminal;  // clock and trigger, "%s" the device
  uint8_t adaptive_thresholds;
  int32_t sim_encoder_type;  // 0: the simulator is left as it is
  int32_t sim_strokes;
};

constexpr RigClock kRigClocks[] = {
    {13, 60, TRIGGER_2_MISSING_TEETH, "/%s/port0/line0", 0, 2, 4},
    {14, 36, TRIGGER_1_MISSING_TOOTH, "/%s/port0/line0", 0, 3, 4},
    {15, 60, TRIGGER_2_MISSING_TEETH, "/%s/ai3", 1, 2, 4},
    {16, 36, TRIGGER_1_MISSING_TOOTH, "/%s/ai3", 1, 3, 4},
    {17, 60, TRIGGER_2_MISSING_TEETH, "/%s/port0/line0", 0, 2, 2},
    {kPortableKit, 60, TRIGGER_2_MISSING_TEETH, "/%s/port0/line0", 0, 0, 0},
};

void SetSimulator(DAQStructure* daq, int32_t encoder_type, int32_t strokes) {
  daq->sim_encoder_resolution = 1800;
  daq->sim_encoder_type = encoder_type;
  daq->sim_trigger_offset = 90.0f;
  daq->sim_strokes = strokes;
  daq->sim_missing_teeth = 0;
}

void SetRigClock(DAQStructure* daq, const char* device, uint32_t number) {
  char pattern[kordal::daq::kTerminalTextSize];
  std::snprintf(pattern, sizeof pattern, "/%s/%%s/SampleClock", device);
  if (number == 12) {
    // The encoder rig: clock and trigger on PFI lines, speed and CDM on the device's counters.
    char clock[kordal::daq::kTerminalTextSize], trigger[kordal::daq::kTerminalTextSize],
        rpm[kordal::daq::kTerminalTextSize], cdm[kordal::daq::kTerminalTextSize];
    std::snprintf(clock, sizeof clock, "/%s/PFI0", device);
    std::snprintf(trigger, sizeof trigger, "/%s/PFI1", device);
    std::snprintf(rpm, sizeof rpm, "%s/ctr0", device);
    std::snprintf(cdm, sizeof cdm, "%s/ctr1", device);
    kordal::daq::SetTemplateClock(
        daq, {clock, trigger, kDevelopmentRigSerial, 1800, 0, TRIGGER_DIGITAL, 90.0f, rpm, cdm, "", 0, pattern});
    SetSimulator(daq, 1, 4);
    return;
  }
  for (const RigClock& rig : kRigClocks) {
    if (rig.number != number) continue;
    char terminal[kordal::daq::kTerminalTextSize];
    std::snprintf(terminal, sizeof terminal, rig.terminal, device);
    kordal::daq::SetTemplateClock(daq, {terminal, terminal, kDevelopmentRigSerial, rig.encoder_resolution, 1,
                                        rig.trigger_type, 90.0f, "", "", "", 1, pattern});
    if (rig.adaptive_thresholds) daq->adaptive_crank_thresholds = 1;
    if (rig.sim_encoder_type != 0) SetSimulator(daq, rig.sim_encoder_type, rig.sim_strokes);
  }
}

}  // namespace

void CreateDevelopmentConfig(DAQStructure* daq, uint32_t number) {
  if (daq == nullptr || ((number < 12 || number > 17) && number != kPortableKit)) return;
  const bool kit = number == kPortableKit;
  if (number == 17) daq->engine.number_of_strokes = 2;
  if (kit) {
    daq->analogue_count = 6;
    SetPortableKitEngine(daq->engine);
    daq->segments_per_cycle = 3;
  } else {
    daq->analogue_count = 8;
    daq->segments_per_cycle = 4;
  }
  update_daq_segments(daq);

  char device[kNIDeviceNameSize] = {};
  if (!ni_device_name_from_serial(daq, device, kDevelopmentRigSerial)) std::snprintf(device, sizeof device, "Dev7");
  daq->vendor = VENDOR_NIDAQMX;

  AddPressureChannels(daq, device, number, kit ? 3 : 4);
  if (kit) AddSparkAdvanceSignals(daq);
  AddEventChannels(daq, device, kit);
  SetRigClock(daq, device, number);
  if (kit) AddPeakPressureOutput(daq, device);
}
