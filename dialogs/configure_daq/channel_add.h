#pragma once
// Adding a channel to the acquisition set-up, without windows: the kinds the Configure DAQ
// dialog's "Add" offers, the defaults of each new record (the Bosch Motorsport LT2/LT4 presets
// among them), the rule that gives a new DAQ or low-speed channel its device serial and
// channel index, and the whole add: kind,
// name, record, editor, keep or free, then the configuration rebuild.
//
// The windows it needs (the choosers, the name dialog and its refusal, the channel editor,
// the VISION selection, the table) come through AddChannelUi; dialogs/configure_daq/configure_daq_dlg.h
// implements it with the widget library's dialogs.
//
// GUI thread, while the acquisition is offline. The serial rule holds `device_mutex`; linking
// a record and the rebuild run without it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/shared/buffer_change.h"

namespace kordal::dialogs {

// Kind codes of the type chooser's entries.
enum NewChannelKind : int {
  kNewAnalogueChannel = 1,
  kNewVisionChannel = 2,
  kNewCANChannel = 3,
  kNewLowSpeedChannel = 4,
  kNewBoschCANChannel = 5,
  kNewDigitalChannel = 6,
};

struct NewChannelKindEntry {
  const char* text;
  int code;
};
// The type chooser's entries, in its order.
inline constexpr NewChannelKindEntry kNewChannelKinds[] = {
    {"Analogue DAQ Channel", kNewAnalogueChannel},
    {"Digital DAQ Channel", kNewDigitalChannel},
    {"Low Speed DAQ Channel", kNewLowSpeedChannel},
    {"CAN Channel", kNewCANChannel},
    {"CAN Channel: Bosch Motorsport LT2/LT4", kNewBoschCANChannel},
    {"ATI VISION Channel", kNewVisionChannel},
};

// The Bosch chooser's entries, in its order.
inline constexpr const char* kBoschPresetNames[] = {
    "Bosch Motorsport LT2 - Channel 1", "Bosch Motorsport LT2 - Channel 2", "Bosch Motorsport LT4 - Channel 1",
    "Bosch Motorsport LT4 - Channel 2", "Bosch Motorsport LT4 - Channel 3", "Bosch Motorsport LT4 - Channel 4",
};

// A Bosch lambda module and its sensor (LT2: 1 or 2, LT4: 1 to 4).
struct BoschPreset {
  bool lt4 = false;
  uint32_t sensor = 1;
};
// The preset of a Bosch chooser position (0 to 5); nullopt for any other.
std::optional<BoschPreset> BoschPresetAt(std::size_t position);
// The name the preset proposes: "Lambda%u" (LT2) or "lam%u" (LT4) with the sensor.
std::string BoschPresetName(const BoschPreset& preset);

// The defaults of a new DAQ channel named `name` (an analogue one, or a digital one), on
// the configuration's engine and crank grid: one crank-angle block over the whole cycle at
// 1 degree. The serial and index stay 0 (ChooseSerialAndIndex). False when the block arrays
// cannot be allocated (reported as fatal); the record then owns nothing.
bool SetNewDAQChannel(DAQStructure& daq, bool digital, const std::string& name, DAQChannel* channel);
// The defaults of a new low-speed input named `name`: a straight line (offset 0, slope 1),
// channel type 25, shown as a voltage input.
void SetNewLSChannel(const std::string& name, LSChannel* channel);
// The defaults of a new CAN input channel named `name`: a plain 8-bit Motorola signal, or
// the preset's lambda signal of its module.
void SetNewCANChannel(const std::string& name, const std::optional<BoschPreset>& preset, CANInputChannel* channel);

// The device serial and channel index of a new record of a list that already holds records:
// the last record's serial (logged "Setting serial number to match last channel (%X)") and
// the lowest index below the analogue-input count of that serial's device (the last one in
// `devices` with it) that no record of the list uses, 0 when all are used or no device has
// the serial. 0 and 0 for an empty list. Holds `device_mutex` while it reads.
void ChooseSerialAndIndex(DAQStructure& daq, const DAQChannel* list, uint32_t* serial, uint32_t* index);
void ChooseSerialAndIndex(DAQStructure& daq, const LSChannel* list, uint32_t* serial, uint32_t* index);

// When the NI device list is marked out of date, discovers the devices again (discovery clears
// the mark unless a device answered "not present"). Before a DAQ channel is added or edited.
void RefreshChangedNIDevices(DAQStructure* daq);

class AddChannelUi {
 public:
  virtual ~AddChannelUi() = default;
  // The kind code of the chosen type; nullopt for Cancel.
  virtual std::optional<int> ChooseKind() = 0;
  // The chosen position of the Bosch chooser; nullopt for Cancel.
  virtual std::optional<std::size_t> ChooseBoschPreset() = 0;
  // The name dialog showing `text`; the text as the user left it, nullopt for Cancel.
  virtual std::optional<std::string> AskName(const std::string& text) = 0;
  // "Channel names must be unique".
  virtual void ReportDuplicateName() = 0;
  // The channel editor in `mode` (dialogs/daq_channel/edit_daq_channel_model.h) on `record`; true for OK.
  virtual bool EditChannel(DAQStructure* daq, int mode, void* record) = 0;
  // The VISION data items the user chose, as new records that the caller takes over; null
  // when nothing was chosen or VISION could not be asked.
  virtual VisionChannel* SelectVisionChannels(DAQStructure* daq) = 0;
  // Shows the set-up anew after the rebuild.
  virtual void RefreshTable() = 0;
};

// The "Add" button: asks the kind, the name (again after a duplicate, with the text kept;
// an empty name or Cancel ends it; a name is taken when a configured channel or a channel of
// the live data file, which adds the clock and the standard channels, has it in any letter case), creates the record
// with its kind's defaults, lets the editor complete it and keeps it on OK, or takes the VISION channels the user
// chose. After a kept channel, and after any VISION choice, rebuilds the configuration through `gate` and refreshes the
// table. True when it rebuilt; false, changing nothing, otherwise (also without a DAQStructure); false too when the
// gate refused, the channel then added to the set-up but the live file not rebuilt: the caller gives the set-up back.
bool AddChannel(DAQStructure* daq, AddChannelUi& ui, BufferGate& gate);

}  // namespace kordal::dialogs
