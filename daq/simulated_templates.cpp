// Templates 2 to 11: the built-in simulated engine, so that the program acquires and analyses
// without any hardware.
#include <cstdio>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/records.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"
#include "diagram/data_source.h"

namespace {

struct SimulatedEngine {
  uint32_t cylinders;
  int32_t firing_order;
};

SimulatedEngine EngineOfTemplate(uint32_t number) {
  static constexpr SimulatedEngine kEngines[] = {{1, 0},  {2, 1},  {3, 2},   {4, 4},   {5, 9},
                                                 {6, 10}, {8, 19}, {10, 31}, {12, 34}, {16, 38}};
  return number >= 2 && number <= 11 ? kEngines[number - 2] : SimulatedEngine{4, 4};
}

// The simulated device has four pressure and four spark waveforms; cylinder n plays the
// ((n - 1) mod 4)-th of each.
constexpr uint32_t kWaveforms = 4;

void AddSimulatedChannels(DAQStructure* daq, bool pressure) {
  const EngineData& engine = daq->engine;
  for (uint32_t n = 1; n <= engine.number_of_cylinders; ++n) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    if (c == nullptr) return;
    const uint32_t waveform = (n - 1) % kWaveforms;
    char name[64], description[256], physical[256];
    std::snprintf(name, sizeof name, pressure ? "CYLPR%u" : "SPARK%u", n);
    std::snprintf(description, sizeof description,
                  pressure ? "Cylinder Pressure for Cylinder %u" : "Ignition - Primary Current for Cylinder %u", n);
    std::snprintf(physical, sizeof physical, pressure ? "/Simulated/CYLPR%u" : "/Simulated/SPARK%u", waveform + 1);
    kordal::daq::SetTemplateIdentity(
        c, name, pressure ? "bar" : "A", description, physical, pressure ? waveform : waveform + kWaveforms, n,
        pressure ? CHANNEL_CYLPR : CHANNEL_SPKPRICURR,
        firing_order_offset(engine.firing_order, n, engine.number_of_strokes), kSimulatedSerialNumber);
    kordal::daq::SetTemplateDigital(c, pressure ? DIGITAL_NONE : DIGITAL_AUTO, 1.0f);
  }
}

// The settings that follow from a channel's type.
void SetSimulatedChannelSettings(DAQStructure* daq, DAQChannel* c) {
  kordal::daq::SetTemplateInput(c, GAIN_SLOPE_OFFSET, 1, TERMINAL_DIFFERENTIAL, 1.0f, 0.0f, 1.0f, 1.0f);
  char spark[64];
  std::snprintf(spark, sizeof spark, "SPARK%u", c->cylinder);
  if (c->type == CHANNEL_CYLPR) {
    // The blocks are laid on the live file's grid, which must be the configuration's.
    if (daq->daq_source != nullptr && daq->daq_source->file != nullptr) {
      daq->daq_source->file->engine.number_of_strokes = daq->engine.number_of_strokes;
      daq->daq_source->file->crank_resolution = daq->minimum_resolution;
    }
    kordal::daq::SetCrankAngleBlocks(*daq, c, {{-360.0f, 0.0f, 1.0f}, {0.0f, 40.0f, 0.2f}, {40.0f, 360.0f, 1.0f}});
    kordal::daq::SetTemplateFilter(c, FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
    kordal::daq::SetTemplateOffset(c, OFFSET_POLYTROPIC_2PT, 1.32f, "");
    kordal::daq::SetTemplateSOC(*daq, c, SOC_CYC_CHANNEL, spark, 0);
  } else {
    kordal::daq::SetCrankAngleBlocks(*daq, c, {{-60.0f, 61.0f, 1.0f}});
    kordal::daq::SetTemplateFilter(c, FILTER_NONE, 500.0f, 500.0f);
    kordal::daq::SetTemplateOffset(c, OFFSET_NONE, 1.32f, "");
    if (c->type == CHANNEL_SPKPRICURR)
      kordal::daq::SetTemplateSOC(*daq, c, SOC_DIGITAL_FALLING_EDGE, spark, 0);
    else
      kordal::daq::SetTemplateSOC(*daq, c, SOC_INVALID, "", 0);
  }
}

void AddSparkAdvanceSignal(DAQStructure* daq) {
  auto* vision = kordal::daq::NewRecord<VisionChannel>();
  if (vision == nullptr) return;
  Copy_Bounded_Text(vision->name, sizeof vision->name, "SPK1");
  Copy_Bounded_Text(vision->units, sizeof vision->units, "deg. BTDC");
  Copy_Bounded_Text(vision->device, sizeof vision->device, "PCM");
  Copy_Bounded_Text(vision->data_item, sizeof vision->data_item, "Measurements.timing_demand");
  vision->variable_type = 20;
  vision->rate_code = 15;  // "Event 1"
  kordal::daq::AppendRecord(&daq->vision_channels, vision);
  daq->vision_count = 1;
}

}  // namespace

void CreateSimulatedConfig(DAQStructure* daq, uint32_t number) {
  if (daq == nullptr) return;
  const SimulatedEngine engine = EngineOfTemplate(number);
  daq->vendor = VENDOR_SIMULATED;
  daq->engine.number_of_cylinders = engine.cylinders;
  daq->engine.firing_order = static_cast<uint32_t>(engine.firing_order);
  daq->segments_per_cycle = engine.cylinders;
  // With the encoder resolution the configuration holds now; the clock comes below.
  update_daq_segments(daq);
  daq->analogue_count = 2 * engine.cylinders;

  AddSimulatedChannels(daq, true);
  AddSimulatedChannels(daq, false);
  for (DAQChannel* c = daq->daq_channels; c != nullptr; c = c->next) SetSimulatedChannelSettings(daq, c);

  kordal::daq::SetTemplateClock(daq, {"ExtClock", "ExtTrigger", kSimulatedSerialNumber, 1800, 0, TRIGGER_DIGITAL, 90.0f,
                                      "Counter1", "Counter2", "Counter3", 0, "/AnalogInput/%s/SampleClock"});
  daq->sim_encoder_resolution = daq->encoder_resolution;
  daq->sim_encoder_type = 1;
  daq->sim_trigger_offset = daq->trigger_tdc_offset;
  daq->sim_strokes = static_cast<int32_t>(daq->engine.number_of_strokes);
  daq->sim_missing_teeth = 0;
  // The engine runs at the speed of the recording it plays, which changes from cycle to cycle
  // as a real engine's does, rather than at one fixed speed.
  daq->sim_use_file_speed = 1;
  AddSparkAdvanceSignal(daq);
}
