#pragma once
// The low-speed channel page of the Edit DAQ Channel dialog (modes 7 and 8) without its window:
// the four input kinds with what each shows (one table: the lists, labels, shown controls and
// the slope unit's suffix), the device-dependent lists of a kind (inputs, lines, terminals,
// counters, ranges, thermocouple types, digital filter widths), the temperature units, the
// segment entries, the OK checks in their order and the write-back into the LSChannel.
// dialogs/daq_channel/ls_channel_page.h is the window.
//
// Slope and Offset are written back only when their text was edited, so an untouched page
// leaves the stored coefficients bit for bit as they were (a slope of 1.5e-7 shown as
// "0.000000" stays 1.5e-7).
//
// Plain data and functions; the caller keeps the device list from changing while they read
// it. StringToTerminalConfig (dialogs/daq_channel/daq_channel_page_model.h) logs an unknown configuration;
// nothing else reports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "dialogs/daq_channel/daq_channel_page_model.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// Where the Channel list of a kind comes from.
enum class LSChannelSource { kAnalogueInputs, kDigitalLines, kPFITerminals };

// What the page shows for one kind of the Channel Type choice.
struct LSKindLayout {
  const char* name;  // the Channel Type entry
  uint32_t kind;     // LSInputKind
  LSChannelSource channels;
  const char* configuration_label;  // label 1013 with the Input Configuration choice; null: both hidden
  const char* range_label;          // label 1015 with the Range choice; null: both hidden
  bool temperature_units;           // the temperature-unit choice instead of the free units text
  bool scaling;                     // Slope, Offset, their labels and unit labels
  const char* slope_suffix;         // after the units on the slope's unit label
};

// The Channel Type entries in their order: "Voltage", "Digital", "Thermocouple", "Frequency".
extern const LSKindLayout kLSKinds[4];
// The layout of a kind code 1 to 4; a stored 0 (a new channel) and any other code show as
// Voltage.
const LSKindLayout& LSKindOf(uint32_t kind);

struct CodedEntry {
  const char* label;
  uint32_t value;
};
// Temperature units "deg C", "deg F", "K", "deg R" with their NI-DAQmx values.
extern const CodedEntry kTemperatureUnits[4];
// The unit entry of a stored range (10144 deg F, 10145 deg R, 10325 K, any other deg C).
int TemperatureUnitSelection(uint32_t value);
// The unit value of a selection (10143 "deg C" for none).
uint32_t TemperatureUnitValue(int selection);

// Segment entries "%u (%0.0f deg)": index i and angle i x strokes x 180 / segments.
std::vector<std::string> SegmentItems(uint32_t segments, uint32_t strokes);

// The kind's lists for a device, from the stored channel, configuration, range and texts; every
// list empty without a device (the filters then only "None").
struct LSDeviceLists {
  bool enabled = false;
  std::vector<std::string> channels;
  int channel_selection = -1;
  std::vector<std::string> configurations;  // configurations, thermocouple types or counters
  int configuration_selection = -1;
  std::vector<RangeItem> ranges;  // Voltage
  std::vector<std::string> filters;  // Frequency: "None" and the widths
  int range_selection = -1;          // in `ranges` or `filters`
};
// As the page loads or refreshes: Voltage and Thermocouple through the analogue page's lists
// (AnalogueInputChoices, every DAQ channel's number counting as used) from the channel index,
// the configuration (thermocouple type) and range; Digital and Frequency the entries
// named by the stored texts, and the filter at position `configuration` ("None" beyond them).
LSDeviceLists LSListsForRecord(const DAQStructure& daq, const DAQDeviceInfo* device, uint32_t kind,
                               const LSChannel& record, int32_t range_code, const Translate& translate);
// As the page fills after the user chose a device: Digital and Frequency with their first
// entries selected (the filters stay as they are); Voltage and Thermocouple as above.
LSDeviceLists LSListsForNewDevice(const DAQStructure& daq, const DAQDeviceInfo* device, uint32_t kind,
                                  const LSChannel& record, int32_t configuration, int32_t range_code,
                                  const Translate& translate);

// The two unit labels for a units text and kind: units + suffix, and units.
UnitLabels LSUnitLabels(const std::string& units, uint32_t kind, const Translate& translate);

// The Offset and Slope texts of the stored coefficients ("%f"); empty where the record has
// fewer coefficients.
struct CalibrationTexts {
  std::string offset, slope;
};
CalibrationTexts LSCalibrationTexts(const LSChannel& record);

// What the page's controls hold at OK.
struct LSChannelPageValues {
  DAQDeviceInfo* device = nullptr;
  int kind_selection = -1;  // Channel Type
  int configuration = -1;
  std::string configuration_text;
  int range = -1;
  int32_t range_code = 0;  // the Range entry's code (Voltage)
  int channel = -1;
  std::string channel_text;
  int segment = -1;
  int units_selection = -1;  // the temperature-unit choice
  std::string units_choice_text;
  std::string units_text;
  std::string slope_text, offset_text;
  bool slope_edited = false, offset_edited = false;
  std::string name, description;
};

// The first failing check's message, in the order device, channel type, the kind's lists,
// channel and segment; none when all pass.
std::optional<std::string> FirstLSFailure(const LSChannelPageValues& values, uint32_t segments,
                                          const Translate& translate);

// The edited Slope or Offset (in that order, of a kind that shows them) that does not read as a
// number a float holds: its field and the refusal naming it and the text, as the one reading of
// typed numbers gives it; none when both read or neither was edited. OK keeps the dialog open
// on it.
enum class LSNumberField { kSlope, kOffset };
struct LSNumberRefusal {
  LSNumberField field;
  std::string refusal;
};
std::optional<LSNumberRefusal> UnreadableLSNumber(const LSChannelPageValues& values, const Translate& translate);

// Writes passing values into the record (an edited Slope or Offset as UnreadableLSNumber reads
// it; one that does not read leaves its coefficient). True when the record holds more than two
// coefficients and Slope or Offset was edited: the polynomial stays and the user is told.
bool WriteLSChannel(const LSChannelPageValues& values, LSChannel* record);

}  // namespace kordal::dialogs
