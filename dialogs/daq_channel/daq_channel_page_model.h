#pragma once
// The analogue and digital DAQ channel page of the Edit DAQ Channel dialog (modes 1 and 2)
// without its window: the Channel Type items with their (channel type, sensor kind) pairs,
// the channel, input-configuration and range lists a device offers, which rows the page shows
// and how it labels and fills them for a channel type and sensor kind, the OK checks in their
// order, and the write-back of the page into the DAQChannel with its TDC-offset rule and
// calibration. dialogs/daq_channel/daq_channel_page.h is the window.
//
// Values the page only shows (slope, offset, gains, latch levels, the TDC offset) are written
// back only when their text was edited, their unit changed or the channel type or sensor kind
// changed, so an untouched page leaves the stored floats bit for bit as they were.
//
// Plain data and functions; the caller keeps the device list from changing while they read
// it. StringToTerminalConfig logs an unknown configuration; nothing else reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"
#include "util/number_fields.h"

namespace kordal::dialogs {

// ---- Channel Type ---------------------------------------------------------------------------

// One item of the Channel Type choice.
struct ChannelTypeItem {
  uint32_t type = 0;
  int32_t sensor_kind = GAIN_SLOPE_OFFSET;
  std::string label;
};

// The types of crank-angle class whose allowed-kind mask has bits 0 and 1 (analogue) or bits 0
// and 2 (digital), in table order; Cylinder Pressure on an analogue channel gives three items,
// "%s - Charge Amplifier" (kind 2), "%s - Optrand" (3) and "%s - Other" (1); every other type
// one item of kind 1 under its table description.
std::vector<ChannelTypeItem> ChannelTypeItems(bool digital, const Translate& translate);

// The position of the item for the type and, for Cylinder Pressure, the sensor kind; -1 when
// none is.
int FindChannelTypeItem(const std::vector<ChannelTypeItem>& items, uint32_t type, int32_t sensor_kind);

// ---- Device-dependent lists -----------------------------------------------------------------

// One input range of the Range choice: its label and its code.
struct RangeItem {
  const char* label;
  int32_t code;
};
// The ranges whose bit (1 << code) is set in the mask, in the Range choice's order.
std::vector<RangeItem> RangeItems(uint32_t range_mask);

// The configuration text of the choice as its NI-DAQmx code: "RSE" 1, "NRSE" 2,
// "Pseudodifferential" 8, "Differential" 4; any other text (also "Default") logs "Terminal
// configuration invalid: " with the text and gives 4.
int32_t StringToTerminalConfig(const std::string& text);

// What an analogue input is measured as: a voltage (its configuration a terminal
// configuration) or a thermocouple (its configuration a thermocouple type value).
inline constexpr int kVoltageInput = 1;
inline constexpr int kThermocoupleInput = 3;

// The stored input the lists are built for, and the channel numbers other DAQ channels use.
struct AnalogueInputRequest {
  uint32_t channel_number = 0;
  int32_t configuration = TERMINAL_DIFFERENTIAL;
  int32_t range_code = 0;
  int kind = kVoltageInput;
  std::vector<uint32_t> used_numbers;
};

// The channel, input-configuration and range lists of an analogue input on a device, with
// their selections (-1 none).
// Voltage: the ranges are the device's, the given code selected when the device offers it,
// the first for a code outside 1 to 22. The configuration becomes the first the stored channel
// supports of Differential, Pseudodifferential, RSE and NRSE when it does not support the given
// one; a differential or pseudodifferential configuration on a channel that can also be wired
// single-ended halves the inputs listed (a pair takes two), and a channel number beyond them
// becomes the last. The configurations are those the channel at that number supports in the
// order "Differential", "RSE", "NRSE", "Pseudodifferential" ("Default" when it supports none).
// Thermocouple: the eight types "J Type" to "E Type", the stored value selected ("K Type" for
// any other); every input listed; the ranges untouched.
// Channels read "/" + the input's name; when the number is not among them, the lowest number
// no other DAQ channel uses is proposed if it is listed. Without a device every list is empty
// and `enabled` false.
struct AnalogueInputLists {
  bool enabled = false;
  bool configuration_enabled = false;
  uint32_t channel_number = 0;  // the number the lists were built for
  std::vector<std::string> channels;
  int channel_selection = -1;
  std::vector<std::string> configurations;
  int configuration_selection = -1;
  std::vector<RangeItem> ranges;
  int range_selection = -1;
};
AnalogueInputLists AnalogueInputChoices(const DAQDeviceInfo* device, const AnalogueInputRequest& request,
                                        const Translate& translate);

// The lowest channel number not in the list.
uint32_t FreeChannelNumber(const std::vector<uint32_t>& used_numbers);
// The channel numbers of the configuration's DAQ channels, leaving out those equal to the
// edited record's number (none left out without a record).
std::vector<uint32_t> UsedChannelNumbers(const DAQStructure& daq, const DAQChannel* edited);
// The thermocouple type value at a position of the thermocouple list; 0 outside it.
int32_t ThermocoupleTypeAt(int position);

// ---- Rows of a channel type -----------------------------------------------------------------

// Which control holds the units: the pressure-unit choice ("bar", "kPa", "psi"), the units
// text fixed at "V" and disabled, or the free units text.
enum class UnitsControl { kPressureChoice, kFixedText, kFreeText };

inline constexpr const char* kPressureUnits[] = {"bar", "kPa", "psi"};

// What the page shows for a channel type and sensor kind on the channel.
struct CalibrationLayout {
  UnitsControl units = UnitsControl::kFreeText;
  int units_selection = 0;    // the pressure unit first selected
  std::string units_text;     // the fixed or free units text
  bool scaling_rows = true;   // the Slope and Offset rows
  bool position_rows = true;  // the cylinder and TDC-offset rows
  std::string slope_label, slope_units, offset_label, offset_units;
  std::string slope_text, offset_text;
  int32_t select_range = 0;  // a range code the type selects (Optrand: 6, "0-5V"); 0 none
};
CalibrationLayout LayoutCalibration(const DAQChannel& record, uint32_t type, int32_t sensor_kind,
                                    const Translate& translate);

// The two unit labels for a units text: "units/V" (analogue) or "units/bit" (digital) and
// "units".
struct UnitLabels {
  std::string slope_units, offset_units;
};
UnitLabels UnitLabelsFor(const std::string& units, bool digital, const Translate& translate);

// The unit labels after the pressure unit at `position` was chosen; none for a type without
// the pressure choice. The numbers shown are not converted.
std::optional<UnitLabels> PressureUnitLabels(int32_t sensor_kind, int position, const CalibrationLayout& layout,
                                             const Translate& translate);

// ---- Cylinder and TDC offset ---------------------------------------------------------------

// Whether the engine has a firing order (the TDC offsets then follow it).
bool HasFiringOrder(const DAQStructure& daq);

// The TDC-offset text: "%f" with its trailing zeros dropped ("12.5", "0.0").
std::string TDCOffsetText(float degrees);

// The Cylinder choice's items "1" to the engine's cylinder count and the position of the
// record's cylinder (the first for 0, none beyond the count).
std::vector<std::string> CylinderItems(uint32_t cylinders);
int CylinderSelection(uint32_t cylinder, uint32_t cylinders);

// ---- OK -------------------------------------------------------------------------------------

// What the page's controls hold at OK.
struct DAQChannelPageValues {
  DAQDeviceInfo* device = nullptr;  // the device the device choice shows
  int configuration = -1;           // selections, -1 none
  std::string configuration_text;
  int range = -1;
  int32_t range_code = 0;
  int channel = -1;
  std::string channel_text;
  const ChannelTypeItem* type = nullptr;
  int cylinder = -1;
  std::string name;
  std::string description;
  int units_position = -1;  // the pressure choice's selection; -1 when it is hidden
  std::string units_text;
  bool units_edited = false;
  std::string slope_text, offset_text;
  bool slope_edited = false, offset_edited = false;
  std::string slope_label, offset_label;  // as shown beside the two fields
  std::string tdc_text;
  bool tdc_edited = false;
};

// The message of the first check that fails, in the order device, input configuration and
// range (analogue only), channel, channel type, cylinder; none when all pass.
std::optional<std::string> FirstFailure(const DAQChannelPageValues& values, bool digital, const Translate& translate);

// A TDC offset brought into the engine cycle (above strokes x 180 less strokes x 180, below 0
// plus 360, repeatedly) and truncated to whole samples of `samples_per_revolution` (none for
// 0); `modified` when that moved it by more than 2 / samples per revolution.
struct TDCOffset {
  float value;
  bool modified;
};
TDCOffset NormaliseTDCOffset(double degrees, uint32_t strokes, uint32_t samples_per_revolution);

// What the write-back asks to tell the user.
struct WriteNotices {
  bool tdc_modified = false;      // "TDC offset has been modified"
  bool high_sensitivity = false;  // a cylinder-pressure slope above 100 bar/V
};

// Writes passing page values into the record: device serial and channel, name, channel type
// and sensor kind, TDC offset, cylinder, description, terminal configuration and range
// (a digital channel: 0 and 6), then units and calibration by sensor kind. A text that is no
// number leaves its field as it was.
WriteNotices WriteDAQChannel(const DAQChannelPageValues& values, const DAQStructure& daq, DAQChannel* record);

// The field of a channel's TDC offset, named `label`: from 0 to the cycle of an engine of
// `strokes` (four when 0), as the float the channel stores; with the acquisition's samples per
// revolution, only the angles of its samples (the channel's offset is held on one), an angle
// between two refused naming them.
kordal::util::NumberField ChannelTDCOffsetField(const std::string& label, uint32_t strokes,
                                                uint32_t samples_per_revolution = 0);

// The first typed number of the page that OK refuses (Slope, Offset, then TDC Offset, as the
// fields are labelled): one that does not read, a scaling value a float cannot hold, a TDC
// offset outside the cycle of an engine of `strokes` or between two of the acquisition's
// `samples_per_revolution` (when given), a transducer's gain that gives no slope a float holds
// (the slope is worked out by dividing by it); the refusal names the field and the text. None
// when every edited field reads. OK keeps the dialog open on it, so that no typed value is
// silently dropped, changed, moved onto a sample or wrapped round the cycle.
std::optional<std::string> UnreadableNumber(const DAQChannelPageValues& values, uint32_t strokes,
                                            const Translate& translate, uint32_t samples_per_revolution = 0);
}  // namespace kordal::dialogs
