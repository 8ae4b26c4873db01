/*
 * Adds a channel of a chosen kind to the acquisition configuration. AddChannel asks for the kind,
 * AddOfKind passes it to one helper per kind, and after a successful add the gate rebuilds and the
 * table is refreshed. Apart from vision channels, which arrive as finished records, a helper asks
 * for a unique name, fills a new record with defaults and opens the editor on it. DAQ channels are
 * in their list while the editor is open and are taken out on Cancel, whereas low-speed and CAN
 * channels join theirs only after OK. A record belongs to its helper until it is linked.
 */
#include "dialogs/configure_daq/channel_add.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/records.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/daq_channel/can_signal_page_model.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "diagram/data_source.h"
#include "util/log.h"

namespace kordal::dialogs {
namespace {

// The LT4's factor is the single-precision value with this bit pattern, not 1/4096.
constexpr uint32_t kLT4FactorBits = 0x39800080u;

void CopyText(char* field, std::size_t size, const std::string& text) { Copy_Bounded_Text(field, size, text.c_str()); }

// The two diesel types get 1.37 and every other engine type 1.32; the value feeds the two-point
// polytropic offset of a new channel.
float PolytropicIndexFor(uint32_t engine_type) {
  const bool compression_ignition =
      engine_type == ENGINE_DIRECT_INJECTION_DIESEL || engine_type == ENGINE_INDIRECT_INJECTION_DIESEL;
  return compression_ignition ? 1.37f : 1.32f;
}

// The lowest index below `count` that no entry of `used` holds; 0 when all are taken.
uint32_t LowestFreeIndex(const std::vector<uint32_t>& used, uint32_t count) {
  // One flag per index of the device. Used indices at or above `count` are skipped because they
  // would fall outside the vector. With 0, 1 and 3 used out of 4 the result is 2; with a count of
  // 0 it is 0.
  std::vector<bool> taken(count, false);
  for (const uint32_t index : used)
    if (index < count) taken[index] = true;
  for (uint32_t index = 0; index < count; ++index)
    if (!taken[index]) return index;
  return 0;
}

// Walks the whole list so that the last match wins when a serial number occurs more than once;
// null when there is none.
const DAQDeviceInfo* LastDeviceWithSerial(const DAQDeviceInfo* devices, uint32_t serial) {
  const DAQDeviceInfo* found = nullptr;
  for (const DAQDeviceInfo* device = devices; device != nullptr; device = device->next)
    if (device->serial_number == serial) found = device;
  return found;
}

// Proposes the device of the list's last record and a free index on it. Works for any linked
// record with `next` and `device_serial`; `index_of` names the field that holds the index. An
// empty list leaves both results at 0.
template <class Record, class IndexOf>
void SerialAndIndexOf(DAQStructure& daq, const Record* list, IndexOf index_of, uint32_t* serial, uint32_t* index) {
  *serial = 0;
  *index = 0;
  if (list == nullptr) return;
  // Held while the channel list is walked and the device list is searched, up to the return.
  std::lock_guard lock(daq.device_mutex);
  std::vector<uint32_t> used;
  const Record* last = list;
  for (const Record* record = list; record != nullptr; record = record->next) {
    used.push_back(index_of(*record));
    last = record;
  }
  *serial = last->device_serial;
  char text[80];
  std::snprintf(text, sizeof text, "Setting serial number to match last channel (%X)", *serial);
  kordal::log::Entry(text);
  // If no known device has that serial number, the serial is still passed on and the index stays
  // 0.
  if (const DAQDeviceInfo* device = LastDeviceWithSerial(daq.devices, *serial))
    *index = LowestFreeIndex(used, device->ai_channel_count);
}

// The name dialog until a name is free: nullopt for Cancel or an empty name.
std::optional<std::string> AskUniqueName(const DAQStructure& daq, AddChannelUi& ui, const std::string& proposal) {
  // Holds what the dialog opens with: the proposal at first, then the user's last answer, so a
  // refused name can be corrected instead of typed again.
  std::string text = proposal;
  for (;;) {
    const std::optional<std::string> answer = ui.AskName(text);
    if (!answer || answer->empty()) return std::nullopt;
    text = *answer;
    // The check is made on the converted name, not on the typed text, because the converted one is
    // returned and stored; two different inputs could convert to the same name.
    const std::string name = AsciiName(text, kChannelNameLength + 1);
    if (ChannelNameAvailable(daq, "", name)) return name;
    ui.ReportDuplicateName();
  }
}

bool AddDAQChannel(DAQStructure* daq, AddChannelUi& ui, bool digital) {
  const std::optional<std::string> name = AskUniqueName(*daq, ui, "");
  if (!name) return false;
  // Comes before ChooseSerialAndIndex, which reads the device list and would otherwise search an
  // outdated one.
  RefreshChangedNIDevices(daq);
  auto* channel = kordal::daq::NewRecord<DAQChannel>();
  if (channel == nullptr) return false;
  // The record is not linked yet, so a failure here only has to release it.
  if (!SetNewDAQChannel(*daq, digital, *name, channel)) {
    delete channel;
    return false;
  }
  // Must run before the record is appended: otherwise the new channel would be the last one, and
  // its own serial number and index would be taken as the ones to match.
  ChooseSerialAndIndex(*daq, daq->daq_channels, &channel->device_serial, &channel->channel_number);
  // Linked before the editor opens, so that whatever walks the list meanwhile sees it.
  kordal::daq::AppendRecord(&daq->daq_channels, channel);
  if (ui.EditChannel(daq, kAddDAQChannelMode, channel)) return true;
  // Unlinked before it is freed, so that the list does not keep a pointer to released memory.
  kordal::daq::UnlinkRecord(&daq->daq_channels, channel);
  kordal::daq::FreeDAQChannelList(&channel);
  return false;
}

bool AddLSChannel(DAQStructure* daq, AddChannelUi& ui) {
  const std::optional<std::string> name = AskUniqueName(*daq, ui, "");
  if (!name) return false;
  auto* channel = kordal::daq::NewRecord<LSChannel>();
  if (channel == nullptr) return false;
  // Resets the whole record, so it has to come before the serial number and task position are
  // chosen; the other way round would wipe them.
  SetNewLSChannel(*name, channel);
  ChooseSerialAndIndex(*daq, daq->ls_input_channels, &channel->device_serial, &channel->task_position);
  if (ui.EditChannel(daq, kAddLSChannelMode, channel)) {
    kordal::daq::AppendRecord(&daq->ls_input_channels, channel);
    return true;
  }
  // Cancel needs no unlinking here, as the record joins the list only after OK.
  kordal::daq::FreeLSChannelList(&channel);
  return false;
}

bool AddCANChannel(DAQStructure* daq, AddChannelUi& ui, bool bosch) {
  // Stays empty for a plain CAN channel. For a Bosch one it is settled before the name, because
  // the preset supplies the proposed name.
  std::optional<BoschPreset> preset;
  if (bosch) {
    const std::optional<std::size_t> position = ui.ChooseBoschPreset();
    if (!position) return false;
    preset = BoschPresetAt(*position);
    if (!preset) return false;
  }
  const std::optional<std::string> name = AskUniqueName(*daq, ui, preset ? BoschPresetName(*preset) : "");
  if (!name) return false;
  auto* channel = kordal::daq::NewRecord<CANInputChannel>();
  if (channel == nullptr) return false;
  SetNewCANChannel(*name, preset, channel);
  if (ui.EditChannel(daq, kAddCANSignalMode, channel)) {
    kordal::daq::AppendRecord(&daq->can_input_channels, channel);
    return true;
  }
  kordal::daq::FreeCANInputChannelList(&channel);
  return false;
}

// The chosen records join the list as they are; the rebuild follows even when none was chosen.
bool AddVisionChannels(DAQStructure* daq, AddChannelUi& ui) {
  VisionChannel* chosen = ui.SelectVisionChannels(daq);
  while (chosen != nullptr) {
    // The successor is saved before the link is cut. Cutting it makes each turn append a single
    // record, so `vision_count` rises in step with the list.
    VisionChannel* next = chosen->next;
    chosen->next = nullptr;
    kordal::daq::AppendRecord(&daq->vision_channels, chosen);
    ++daq->vision_count;
    chosen = next;
  }
  return true;
}

// The result tells AddChannel whether to go on to the rebuild; an unknown kind is logged and
// counts as nothing added.
bool AddOfKind(DAQStructure* daq, AddChannelUi& ui, int kind) {
  switch (kind) {
    case kNewAnalogueChannel: return AddDAQChannel(daq, ui, false);
    case kNewDigitalChannel: return AddDAQChannel(daq, ui, true);
    case kNewLowSpeedChannel: return AddLSChannel(daq, ui);
    case kNewCANChannel: return AddCANChannel(daq, ui, false);
    case kNewBoschCANChannel: return AddCANChannel(daq, ui, true);
    case kNewVisionChannel: return AddVisionChannels(daq, ui);
    default: logmessage(LOG_NOTICE, "Unknown channel type!\n"); return false;
  }
}

void SetCANSignal(CANSignal& signal, const char* name, const char* unit, const char* comment, uint32_t start_bit,
                  uint32_t length, uint8_t byte_order, float factor, int32_t multiplex_value) {
  // Clears everything first, so that fields not set below hold their defaults rather than values
  // from an earlier use.
  signal = CANSignal{};
  Copy_Bounded_Text(signal.name, sizeof signal.name, name);
  Copy_Bounded_Text(signal.unit, sizeof signal.unit, unit);
  Copy_Bounded_Text(signal.comment, sizeof signal.comment, comment);
  signal.start_bit = start_bit;
  signal.length = length;
  signal.byte_order = byte_order;
  signal.factor = factor;
  signal.offset = 0.0f;
  signal.multiplex_value = multiplex_value;
  signal.data_type = CAN_DATA_UINT32;
  // The run-time part as the editor's OK leaves it: no source yet.
  ResetCANSignalSource(signal);
}

// Fills the message and signal for one sensor, counted from 1; a sensor number of 0 would make the
// LT4 start bit wrap around.
void SetBoschSignals(const BoschPreset& preset, CANInputChannel* channel) {
  char name[16], comment[64];
  const uint32_t n = preset.sensor;
  if (preset.lt4) {
    std::snprintf(name, sizeof name, "lam%u", n);
    std::snprintf(comment, sizeof comment, "Bosch LT4 Sensor %u AFR", n);
    channel->message.identifier = 0x770;
    Copy_Bounded_Text(channel->message.name, sizeof channel->message.name, "BoschLT4");
    // The LT4 sensors share one message, and each has its own 16 bits in it: sensor 1 starts at
    // bit 0 and sensor 4 at bit 48, ending with bit 63.
    SetCANSignal(channel->signal, name, "-", comment, 16 * (n - 1), 16, 0, std::bit_cast<float>(kLT4FactorBits), -1);
    return;
  }
  std::snprintf(name, sizeof name, "Lambda%u", n);
  std::snprintf(comment, sizeof comment, "Bosch LT2 Sensor %u AFR", n);
  // The LT2 sensors have a message each: 0x460 for sensor 1 and 0x461 for sensor 2.
  channel->message.identifier = 0x45F + n;
  std::snprintf(channel->message.name, sizeof channel->message.name, "Sensor%u", n);
  // The only signal here with a multiplex value of 0 instead of -1; it goes with the multiplexer
  // signal set on the same message below.
  SetCANSignal(channel->signal, name, "-", comment, 15, 16, 1, 0.001f, 0);
  SetCANSignal(channel->message.multiplexer, "Mux1", "", "", 7, 8, 1, 1.0f, -1);
}

}  // namespace

// Maps a place in the preset list to a sensor: 0 and 1 are LT2 sensors 1 and 2, and 2 to 5 are LT4
// sensors 1 to 4. Any later position has no preset, which ends the add.
std::optional<BoschPreset> BoschPresetAt(std::size_t position) {
  if (position < 2) return BoschPreset{false, static_cast<uint32_t>(position + 1)};
  if (position < 6) return BoschPreset{true, static_cast<uint32_t>(position - 1)};
  return std::nullopt;
}

// Gives the same text as the signal name in SetBoschSignals, such as "lam3" or "Lambda1", so a
// change to one has to be made in the other to keep them equal.
std::string BoschPresetName(const BoschPreset& preset) {
  return (preset.lt4 ? "lam" : "Lambda") + std::to_string(preset.sensor);
}

// Fills a record with the defaults of an analogue cylinder pressure channel in bar or a digital
// one in volts. InitialiseDAQChannel has to succeed before the setters run; on false the caller
// still owns the record and releases it.
bool SetNewDAQChannel(DAQStructure& daq, bool digital, const std::string& name, DAQChannel* channel) {
  if (!InitialiseDAQChannel(&daq, channel)) return false;
  using namespace kordal::daq;
  SetTemplateIdentity(channel, name.c_str(), digital ? "V" : "bar", "", "", 0, 1, digital ? CHANNEL_LOWT : CHANNEL_CYLPR,
                      0.0f, 0);
  SetTemplateInput(channel, GAIN_CHARGE_AMP, kFirstInputRange, TERMINAL_DIFFERENTIAL, 1.0f, 0.0f, 1.0f, 1.0f);
  channel->input_type = digital ? INPUT_DIGITAL : INPUT_ANALOGUE;
  SetTemplateFilter(channel, digital ? FILTER_NONE : FILTER_FIR_LOW_PASS, 25000.0f, 25000.0f);
  SetTemplateDigital(channel, DIGITAL_NONE, 1.0f);
  // The index is passed for a digital channel as well, although its offset type is OFFSET_NONE.
  SetTemplateOffset(channel, digital ? OFFSET_NONE : OFFSET_POLYTROPIC_2PT, PolytropicIndexFor(daq.engine.type), "");
  SetTemplateSOC(daq, channel, SOC_FIXED, "", 0);
  channel->cam_config = CamConfig{CAM_NONE, 0.0f, 0.0f, 3, 0};
  // One block covers the whole cycle in steps of 1 degree: -360 to 360 for four strokes, -180 to
  // 180 for two.
  const float half_cycle = 90.0f * static_cast<float>(daq.engine.number_of_strokes);
  return SetCrankAngleBlocks(daq, channel, {{-half_cycle, half_cycle, 1.0f}});
}

void SetNewLSChannel(const std::string& name, LSChannel* channel) {
  *channel = LSChannel{};
  CopyText(channel->name, sizeof channel->name, name);
  channel->terminal_config = TERMINAL_DIFFERENTIAL;
  channel->range = kFirstInputRange;
  channel->coefficient_count = 2;
  channel->coefficients[0] = 0.0f;
  channel->coefficients[1] = 1.0f;
  channel->type = CHANNEL_LS_DAQ;
  // The filter is off, yet its frequencies get values, and so do the digital thresholds further
  // down while their type is DIGITAL_NONE.
  channel->filter.type = FILTER_NONE;
  channel->filter.lower_frequency = 500.0f;
  channel->filter.upper_frequency = 500.0f;
  channel->digital = DigitalConfig{};
  channel->digital.type = DIGITAL_NONE;
  channel->digital.set_high = 2.0f;
  channel->digital.clear_low = 1.0f;
  channel->digital.filter = 1.0f;
}

// Builds the signal first, from the preset or from plain defaults, and then derives the channel's
// own fields from it. The record is reset at the start, so this must run before it is linked into
// a list.
void SetNewCANChannel(const std::string& name, const std::optional<BoschPreset>& preset, CANInputChannel* channel) {
  *channel = CANInputChannel{};
  CopyText(channel->name, sizeof channel->name, name);
  if (preset)
    SetBoschSignals(*preset, channel);
  else
    SetCANSignal(channel->signal, "", "", "", 7, 8, 1, 1.0f, -1);
  channel->data_type = CAN_DATA_UINT32;
  channel->segment = 0;
  // Units, description, factor and offset exist on both the channel and its signal; copying them
  // after the signal is complete makes the two agree.
  Copy_Bounded_Text(channel->units, sizeof channel->units, channel->signal.unit);
  Copy_Bounded_Text(channel->description, sizeof channel->description, channel->signal.comment);
  channel->factor = channel->signal.factor;
  channel->offset = channel->signal.offset;
}

// The overloads differ only in the field that counts as the index: `channel_number` for DAQ
// channels and `task_position` for low-speed ones.
void ChooseSerialAndIndex(DAQStructure& daq, const DAQChannel* list, uint32_t* serial, uint32_t* index) {
  SerialAndIndexOf(daq, list, [](const DAQChannel& c) { return c.channel_number; }, serial, index);
}

void ChooseSerialAndIndex(DAQStructure& daq, const LSChannel* list, uint32_t* serial, uint32_t* index) {
  SerialAndIndexOf(daq, list, [](const LSChannel& c) { return c.task_position; }, serial, index);
}

void RefreshChangedNIDevices(DAQStructure* daq) {
  // Querying the devices is skipped while the flag is 0. The flag is only read here, not cleared.
  if (daq == nullptr || daq_rebuild_needed.load() == 0) return;
  NIDAQmx_GetInfo(daq, &daq->devices, false);
}

bool AddChannel(DAQStructure* daq, AddChannelUi& ui, BufferGate& gate) {
  if (daq == nullptr) return false;
  const std::optional<int> kind = ui.ChooseKind();
  // The order of the || operands matters: nothing is added without a kind, and the gate is asked
  // to rebuild only after a channel has been added, so a Cancel in any dialog leaves the running
  // setup alone.
  if (!kind || !AddOfKind(daq, ui, *kind) || !gate.Replace()) return false;
  ui.RefreshTable();
  return true;
}

}  // namespace kordal::dialogs
