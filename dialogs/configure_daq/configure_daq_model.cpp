#include "dialogs/configure_daq/configure_daq_model.h"

#include <cstdio>
#include <mutex>

#include "acquisition/acquisition_events.h"
#include "daq/config_copy.h"
#include "daq/device_change.h"
#include "analysis/filedata.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "dialogs/shared/device_choices.h"
#include "diagram/data_source.h"
#include "realtime/source_data.h"
#include "util/log.h"
#include "util/utilities.h"

namespace kordal::dialogs {

namespace {

// A translated text with its "%u" replaced by the number (a catalogue's text is never a
// format: a wrong translation cannot read arguments that are not there).
std::string WithNumber(const Translate& translate, const char* text, uint32_t number) {
  std::string shown = Translated(translate, text);
  if (const std::size_t at = shown.find("%u"); at != std::string::npos) shown.replace(at, 2, std::to_string(number));
  return shown;
}

std::string ChannelTypeName(uint32_t type, const Translate& translate) {
  // The stored names are shown as they stand, untranslated.
  if (const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type)) return definition->description;
  return Translated(translate, "Unknown");
}

bool TriggerOnTheClock(uint32_t trigger_type) {
  // These triggers are read from the clock's own signal (a gap in the crank wheel).
  return trigger_type == TRIGGER_NONE || trigger_type == TRIGGER_1_MISSING_TOOTH ||
         trigger_type == TRIGGER_2_MISSING_TEETH || trigger_type == TRIGGER_3_MISSING_TEETH ||
         trigger_type == TRIGGER_1_CLOCK_TOOTH;
}

std::string CANMessageText(const CANOutputMessage& message) {
  if (message.name[0] != '\0') return message.name;
  char text[16];
  if ((message.identifier & kCANExtendedIdentifier) != 0)
    std::snprintf(text, sizeof text, "0x%08X", message.identifier & ~kCANExtendedIdentifier);
  else
    std::snprintf(text, sizeof text, "0x%03X", message.identifier);
  return text;
}

void AddDAQRows(const DAQStructure& daq, const Translate& translate, std::vector<ChannelRow>* rows) {
  for (const DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next)
    rows->push_back({RowKind::kDAQ, kDAQChannelImage, c->name,
                     DeviceLabel(daq.devices, c->device_serial, true, translate), c->physical_channel,
                     ChannelTypeName(c->type, translate)});
}

void AddClockAndTrigger(const DAQStructure& daq, const Translate& translate, std::vector<ChannelRow>* rows) {
  const std::string clock_device = DeviceLabel(daq.devices, daq.clock_device_serial, true, translate);
  rows->push_back({RowKind::kClock, kClockImage, Translated(translate, "Clock"), clock_device, daq.clock_channel,
                   ClockText(daq, translate)});
  const bool on_clock = TriggerOnTheClock(daq.trigger_type);
  rows->push_back({RowKind::kTrigger, kClockImage, Translated(translate, "Trigger"),
                   on_clock ? clock_device : DeviceLabel(daq.devices, daq.trigger_device_serial, true, translate),
                   on_clock ? daq.clock_channel : daq.trigger_channel,
                   TriggerText(daq.trigger_type, daq.trigger_tdc_offset, translate)});
}

void AddVisionRows(const DAQStructure& daq, const Translate& translate, std::vector<ChannelRow>* rows) {
  for (const VisionChannel* c = daq.vision_channels; c != nullptr; c = c->next) {
    int image = kClockImage;
    const char* kind = "ATI Unknown";
    switch (c->variable_type) {
      case 20: image = kVisionScalarImage, kind = "ATI Scalar"; break;
      case 21: image = kVisionStateImage, kind = "ATI State Variable"; break;
      case 30: image = kVisionVirtualImage, kind = "ATI Virtual Variable"; break;
      default: break;
    }
    rows->push_back({RowKind::kVision, image, c->name, c->device, c->data_item, Translated(translate, kind)});
  }
}

std::string OutputKindText(uint32_t kind, const Translate& translate) {
  switch (kind) {
    case 1: return Translated(translate, "Analogue Output");
    case 2: return Translated(translate, "Digital Output");
    case 4: return Translated(translate, "Frequency Output");
    default: return Translated(translate, "Unknown Output");
  }
}

void AddLowSpeedAndCANRows(const DAQStructure& daq, const Translate& translate, std::vector<ChannelRow>* rows) {
  for (const LSChannel* c = daq.ls_input_channels; c != nullptr; c = c->next)
    rows->push_back({RowKind::kLowSpeedInput, kLowSpeedImage, c->name,
                     DeviceLabel(daq.devices, c->device_serial, false, translate), c->physical_channel,
                     ChannelTypeName(c->type, translate)});
  for (const CANInputChannel* c = daq.can_input_channels; c != nullptr; c = c->next)
    rows->push_back({RowKind::kCAN, kCANImage, c->name, CANMessageText(c->message), c->signal.name,
                     Translated(translate, "CAN Signal")});
  for (const LSChannel* c = daq.ls_output_channels; c != nullptr; c = c->next)
    rows->push_back({RowKind::kLowSpeedOutput, kLowSpeedImage, c->name,
                     DeviceLabel(daq.devices, c->device_serial, false, translate), c->physical_channel,
                     OutputKindText(c->input_kind, translate)});
}

}  // namespace

std::string DeviceLabel(const DAQDeviceInfo* devices, uint32_t serial, bool markers, const Translate& translate) {
  std::string label = Translated(translate, "Unknown");
  for (const DAQDeviceInfo* device = devices; device != nullptr; device = device->next) {
    if (device->serial_number != serial) continue;
    label = device->product_type;
    if (markers) label += DeviceMarkers(*device);
  }
  return label;
}

std::string ClockText(const DAQStructure& daq, const Translate& translate) {
  if (daq.clock_type == CLOCK_CRANK_ANGLE)
    return WithNumber(translate, "External Clock: %u pulses/rev", daq.encoder_resolution);
  return WithNumber(translate, "Internal Clock: %u Hz", daq.time_sample_rate);
}

std::string TriggerText(uint32_t trigger_type, float tdc_offset, const Translate& translate) {
  switch (trigger_type) {
    case TRIGGER_DIGITAL:
    case TRIGGER_ANALOGUE: {
      char number[64];
      std::snprintf(number, sizeof number, "%0.3f", static_cast<double>(tdc_offset));
      std::string offset = number;
      FormatNumberString(offset);
      return Translated(translate, "Trigger: ") + offset + Translated(translate, " deg BTDC");
    }
    case TRIGGER_1_MISSING_TOOTH: return Translated(translate, "Trigger: 1 Missing Tooth");
    case TRIGGER_2_MISSING_TEETH: return Translated(translate, "Trigger: 2 Missing Teeth");
    case TRIGGER_4_MINUS_1_CAM: return Translated(translate, "Trigger: Camshaft 4-1");
    case TRIGGER_4_PLUS_2_CAM: return Translated(translate, "Trigger: Camshaft 4+2");
    case TRIGGER_1_PULSE_CAM_FIRST_REV: return Translated(translate, "Trigger: Camshaft 1st Rev");
    case TRIGGER_BOSCH_QUICK_START: return Translated(translate, "Trigger: Bosch Quick Start");
    case TRIGGER_1_PULSE_CAM_SECOND_REV: return Translated(translate, "Trigger: Camshaft 2nd Rev");
    case TRIGGER_3_MISSING_TEETH: return Translated(translate, "Trigger: 3 Missing Teeth");
    case TRIGGER_1_CLOCK_TOOTH: return Translated(translate, "Trigger: 1 Clock Tooth");
    default: return Translated(translate, "Trigger: None");
  }
}

std::vector<ChannelRow> ChannelRows(DAQStructure& daq, const Translate& translate) {
  std::lock_guard lock(daq.device_mutex);
  std::vector<ChannelRow> rows;
  AddDAQRows(daq, translate, &rows);
  AddClockAndTrigger(daq, translate, &rows);
  AddVisionRows(daq, translate, &rows);
  AddLowSpeedAndCANRows(daq, translate, &rows);
  return rows;
}

ButtonStates ButtonsForSelection(const std::vector<ChannelRow>& rows, const std::vector<long>& selected) {
  ButtonStates states;
  for (const long row : selected) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) continue;
    const RowKind kind = rows[static_cast<std::size_t>(row)].kind;
    if (kind == RowKind::kClock || kind == RowKind::kTrigger) continue;
    states.remove = true;
    if (kind == RowKind::kDAQ) states.abscissa = true;
  }
  return states;
}

std::string DeleteQuestion(const std::vector<ChannelRow>& rows, const std::vector<long>& selected) {
  constexpr std::size_t kNamesListed = 10;
  std::vector<std::string> names;
  for (const long row : selected) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) continue;
    const ChannelRow& shown = rows[static_cast<std::size_t>(row)];
    const bool deletable = shown.kind == RowKind::kDAQ || shown.kind == RowKind::kVision ||
                           shown.kind == RowKind::kLowSpeedInput || shown.kind == RowKind::kCAN;
    if (deletable) names.push_back(shown.channel);
  }
  if (names.empty()) return {};
  if (names.size() == 1) return "Delete the channel \"" + names.front() + "\"?";
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kNamesListed; ++i) list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamesListed) list += " and " + std::to_string(names.size() - kNamesListed) + " more";
  return "Delete the " + std::to_string(names.size()) + " selected channels?\n\n" + list;
}

SetupSnapshot::SetupSnapshot(DAQStructure* daq) : daq_(daq) {
  if (daq_ == nullptr) return;
  copy_ = std::make_unique<DAQStructure>();
  kordal::daq::CopyDAQConfig(daq_, copy_.get());
}

SetupSnapshot::~SetupSnapshot() {
  if (copy_) FreeDAQConfig(copy_.get());
}

void SetupSnapshot::Restore() {
  if (daq_ == nullptr || !copy_) return;
  kordal::daq::SwapDAQConfig(daq_, copy_.get());
  FreeDAQConfig(copy_.get());
  copy_.reset();
  RebuildConfiguration(daq_);
}

void RebuildConfiguration(DAQStructure* daq) {
  if (daq == nullptr) return;
  daq->time_sample_rate = CalculateMaxSampleRate(*daq);
  kordal::daq::BuildEmptyLiveFile(daq);
  ResolveCANOutputSignals(daq);
  daq->display_cycle.store(0);
  daq->refreshed_display_cycle.store(0);
  daq->display_ring_wrapped.store(0);
}

std::string BufferLossNotice(uint32_t cycles, const Translate& translate) {
  if (cycles == 0) return {};
  return WithNumber(
      translate, "A change of the set-up needs a new acquisition buffer, which clears the %u acquired cycles.", cycles);
}

}  // namespace kordal::dialogs
