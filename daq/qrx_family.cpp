// The QRX models, combustion-analysis units of the Quorra family on NI DAQ hardware: the
// CA1 and CA2 on one NI device type, the CA8 and CA12 on two others. Templates 101 to 106 set
// them up; discovery shows their devices under the model names.
#include <cstdio>
#include <cstring>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/setup_rules.h"
#include "daq/template_families.h"

namespace {

// Both product numbers are compared, so a model with a single one repeats it, as kSmallModel does;
// a second number left at 0 would match a device whose number is 0.
struct QRXModel {
  uint32_t category;
  uint32_t numbers[2];
  const char* name;
};
constexpr QRXModel kSmallModel = {14643, {29295, 29295}, "QRX-CA1/2"};
constexpr QRXModel kLargeModel = {15858, {30107, 29946}, "QRX-CA8/12"};

bool Matches(const QRXModel& model, const DAQDeviceInfo& device) {
  return device.product_category == model.category &&
         (device.product_number == model.numbers[0] || device.product_number == model.numbers[1]);
}

// Element n - 1 of `pressure_inputs` is the analogue input of cylinder n, and entries from
// `pressure_count` on are ignored. Template 102 reads cylinders 1 and 2 from ai0 and ai2, leaving
// ai1 to the crank sensor.
struct QRXTemplate {
  int32_t number;
  const QRXModel* model;
  uint32_t pressure_inputs[8];
  uint32_t pressure_count;
  // Used as a printf format with the device name as its one argument, so it must hold exactly one
  // "%s".
  const char* crank;  // clock and trigger terminal, "%s" the device
  bool crank_sensor;  // the analogue crank sensor on ai1
  bool knock_sensors;
};

// Templates 103 and 105 differ in cylinder 8 alone, read from ai0 or ai8. Templates 104 and 106
// repeat their inputs but move the crank terminal to line1 and add the knock sensors.
constexpr QRXTemplate kTemplates[] = {
    {101, &kSmallModel, {0}, 1, "/%s/ai1", true, false},
    {102, &kSmallModel, {0, 2}, 2, "/%s/ai1", true, false},
    {103, &kLargeModel, {1, 2, 3, 4, 5, 6, 7, 0}, 8, "/%s/port0/line0", false, false},
    {104, &kLargeModel, {1, 2, 3, 4, 5, 6, 7, 0}, 8, "/%s/port0/line1", false, true},
    {105, &kLargeModel, {1, 2, 3, 4, 5, 6, 7, 8}, 8, "/%s/port0/line0", false, false},
    {106, &kLargeModel, {1, 2, 3, 4, 5, 6, 7, 8}, 8, "/%s/port0/line1", false, true},
};

const QRXTemplate* TemplateOf(int32_t number) {
  for (const QRXTemplate& t : kTemplates)
    if (t.number == number) return &t;
  return nullptr;
}

// The result points into the device list and is good only while that list stands, so
// QRX_CreateDAQConfig copies the name and serial number out at once.
const DAQDeviceInfo* FindModelDevice(const DAQStructure& daq, const QRXModel& model) {
  for (const DAQDeviceInfo* device = daq.devices; device != nullptr; device = device->next)
    if (Matches(model, *device)) return device;
  return nullptr;
}

// The pressure and crank-sensor inputs: the unit's charge amplifiers give 0 to 5 V.
void SetUnitInput(const DAQStructure& daq, DAQChannel* c, int32_t gain_type, float slope, float offset) {
  kordal::daq::SetTemplateInput(c, gain_type, 6, TERMINAL_RSE, slope, offset, 1.0f, 1.0f);
  kordal::daq::SetCrankAngleBlocks(daq, c, {{-360.0f, 360.0f, 1.0f}});
  kordal::daq::SetTemplateOffset(c, OFFSET_POLYTROPIC_2PT, 1.32f, "");
  kordal::daq::SetTemplateSOC(daq, c, SOC_FIXED, "", 0);
}

// The crank sensor's digital conversion has no filter value of the template's own: the
// threshold filter of the other analogue crank sensors is used.
constexpr float kCrankSensorFilter = 0.2f;

// Appends pressure, crank and knock channels in that order. The engine must already have its final
// cylinder count and firing order, because the offset of each pressure channel is worked out from
// them here.
void AddChannels(DAQStructure* daq, const QRXTemplate& t, const char* device, uint32_t serial) {
  const EngineData& engine = daq->engine;
  char name[64], description[256], physical[kordal::daq::kTerminalTextSize];
  for (uint32_t n = 1; n <= t.pressure_count; ++n) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    // A failed append ends the whole function; channels appended before it stay in the
    // configuration.
    if (c == nullptr) return;
    const uint32_t input = t.pressure_inputs[n - 1];
    std::snprintf(name, sizeof name, "CYLPR%u", n);
    std::snprintf(description, sizeof description, "Cylinder Pressure for Cylinder %u", n);
    std::snprintf(physical, sizeof physical, "/%s/ai%u", device, input);
    kordal::daq::SetTemplateIdentity(c, name, "bar", description, physical, input, n, CHANNEL_CYLPR,
                                     firing_order_offset(engine.firing_order, n, engine.number_of_strokes), serial);
    const float slope = 36.67424f;
    // As a line, slope * x + offset, this is zero at x = 0.5 and about 165.03 at x = 5, the top of
    // the input range.
    SetUnitInput(*daq, c, GAIN_VOLTAGE_OFFSET, slope, -0.5f * slope);
    kordal::daq::SetTemplateFilter(c, FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
    kordal::daq::SetTemplateDigital(c, DIGITAL_NONE, 1.0f);
  }
  if (t.crank_sensor) {
    DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
    if (c == nullptr) return;
    std::snprintf(physical, sizeof physical, "/%s/ai1", device);
    kordal::daq::SetTemplateIdentity(c, "CRK", "V", "Crank Position Sensor", physical, 1, 1, CHANNEL_CPS, 0.0f, serial);
    SetUnitInput(*daq, c, GAIN_SLOPE_OFFSET, 1.0f, 0.0f);
    kordal::daq::SetTemplateFilter(c, FILTER_NONE, 500.0f, 500.0f);
    kordal::daq::SetTemplateDigital(c, DIGITAL_THRESHOLD, kCrankSensorFilter);
  }
  if (t.knock_sensors) {
    for (uint32_t k = 1; k <= 4; ++k) {
      DAQChannel* c = kordal::daq::AppendTemplateChannel(daq);
      if (c == nullptr) return;
      std::snprintf(name, sizeof name, "KNKB%u", k);
      // k from 1 to 4 gives ai9 to ai12, clear of the pressure inputs, which reach ai8 in template
      // 106.
      std::snprintf(physical, sizeof physical, "/%s/ai%u", device, 8 + k);
      // Every knock sensor is read against cylinder 1; its TDC offset is the new channel's.
      kordal::daq::SetTemplateIdentity(c, name, "g", "Engine Block Acceleration for Cylinder 1", physical, 8 + k, 1,
                                       CHANNEL_BLOCKACC, c->tdc_offset, serial);
      c->gain_type = GAIN_VOLTAGE_OFFSET;
      c->input_type = INPUT_ANALOGUE;
      // Code 6 is the 0 to 5 V row of the range table behind ni_range_limits, the same code that
      // SetUnitInput passes.
      c->range = 6;
      c->terminal_config = TERMINAL_RSE;
      c->slope = 28.57f;
      c->offset = 0.0f;
      kordal::daq::SetTemplateFilter(c, FILTER_FIR_BAND_PASS, 5000.0f, 25000.0f);
      kordal::daq::SetCrankAngleBlocks(*daq, c, {{-360.0f, 360.0f, 0.1f}});
      kordal::daq::SetTemplateOffset(c, OFFSET_NONE, 1.32f, "");
      kordal::daq::SetTemplateSOC(*daq, c, SOC_FIXED, "", 0);
    }
  }
}

}  // namespace

// Devices are recognised by category and product number, not by the `product_type` text replaced
// here, so running it again on the same list gives the same names.
void QRX_SetModelNames(DAQDeviceInfo* devices) {
  for (DAQDeviceInfo* device = devices; device != nullptr; device = device->next) {
    for (const QRXModel* model : {&kSmallModel, &kLargeModel}) {
      if (!Matches(*model, *device)) continue;
      Copy_Bounded_Text(device->product_type, sizeof device->product_type, model->name);
      break;
    }
  }
}

// False comes back before anything is written, for a null structure or an unknown number. A
// missing device or driver does not fail the call: the configuration is then built for "Dev1" with
// serial number 0.
bool QRX_CreateDAQConfig(DAQStructure* daq, int32_t number) {
  const QRXTemplate* t = TemplateOf(number);
  if (daq == nullptr || t == nullptr) return false;
  char device[kDeviceNameSize] = "Dev1";
  uint32_t serial = 0;
  daq->vendor = VENDOR_SIMULATED;
  if (daq->nidaqmx_loaded) {
    // Repeats until a matching device is listed or the question is declined. The discovery at the
    // end of each round refreshes the list that the next search reads.
    for (;;) {
      if (const DAQDeviceInfo* found = FindModelDevice(*daq, *t->model); found != nullptr) {
        std::memcpy(device, found->name, sizeof device);
        // The name is copied as a block of fixed size, so the last byte is set to end the text
        // whatever the source held.
        device[sizeof device - 1] = '\0';
        serial = found->serial_number;
        break;
      }
      if (!kordal::daq::AskTemplateQuestion("Could not find the Quorra hardware.  Do you want to search for it again?"))
        break;
      NIDAQmx_GetInfo(daq, &daq->devices, true);
    }
  } else {
    kordal::daq::ShowTemplateWarning(
        "The National Instruments DAQmx drivers are not loaded.  Please download and install and then restart "
        "KordalRT.");
  }

  daq->vendor = VENDOR_NIDAQMX;
  // Eight pressure channels need eight cylinders, so a smaller engine is enlarged and given a
  // firing order to go with it, while an engine with 8 or more keeps its own. This must precede
  // AddChannels, which derives the offsets of cylinders 1 to 8.
  if (t->number >= 103 && daq->engine.number_of_cylinders < 8) {
    daq->engine.number_of_cylinders = 8;
    daq->engine.firing_order = 19;
  }
  // Must agree with what AddChannels appends: 2 for template 101, 3 for 102, 8 for 103 and 105,
  // and 12 for 104 and 106.
  daq->analogue_count = t->pressure_count + (t->crank_sensor ? 1 : 0) + (t->knock_sensors ? 4 : 0);
  update_daq_segments(daq);

  AddChannels(daq, *t, device, serial);

  char terminal[kordal::daq::kTerminalTextSize], rpm[kordal::daq::kTerminalTextSize],
      cdm[kordal::daq::kTerminalTextSize], filter[kordal::daq::kTerminalTextSize],
      pattern[kordal::daq::kTerminalTextSize];
  std::snprintf(terminal, sizeof terminal, t->crank, device);
  std::snprintf(rpm, sizeof rpm, "/%s/Ctr0", device);
  std::snprintf(cdm, sizeof cdm, "/%s/Ctr1", device);
  std::snprintf(filter, sizeof filter, "/%s/Ctr2", device);
  // The doubled percent sign leaves a "%s" in the result: "Dev1" gives "/Dev1/%s/SampleClock".
  // That place is filled with the timing engine by FillClockPattern when the tasks are configured.
  std::snprintf(pattern, sizeof pattern, "/%s/%%s/SampleClock", device);
  kordal::daq::SetTemplateClock(
      daq, {terminal, terminal, serial, 60, 1, TRIGGER_2_MISSING_TEETH, 70.0f, rpm, cdm, filter, 1, pattern});
  return true;
}
