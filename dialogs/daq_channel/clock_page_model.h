#pragma once
// The Edit DAQ Channel dialog's clock page (mode 5) without its window: the clock types its
// Type choice offers, the Resolution entries of each type, a typed resolution, the counters a
// device change selects, the controls each type enables, the previews' wheel word and the OK
// check with its write-back into the DAQStructure's clock fields.
//
// Clock index (the Type choice): 0 "Encoder (External Clock)" (`clock_type` 1), 1 "Trigger
// Wheel (Interpolate External Clock)" (`clock_type` 1, interpolated), 2 "Internal Clock" (a
// time-based clock, `clock_type` 3), which is listed so that a stored time-based clock opens
// selected and an OK without a change keeps it.
//
// Plain data; nothing here reports. The questions and notices of OK go through `Prompts`.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/daq_channel/trigger_page_model.h"

namespace kordal::dialogs {

// NI-DAQmx product categories the channel editor tells apart.
enum ProductCategory : uint32_t {
  PRODUCT_COMPACTDAQ_OTHER = 14637,  // handled like a CompactDAQ chassis
  PRODUCT_M_SERIES = 14643,
  PRODUCT_COMPACTDAQ_CHASSIS = 14658,
  PRODUCT_C_SERIES_MODULE = 14659,
  PRODUCT_X_SERIES = 15858,
};

inline constexpr int kEncoderClock = 0;
inline constexpr int kTriggerWheelClock = 1;
inline constexpr int kInternalClock = 2;

// The Type entries in index order.
std::vector<std::string> ClockTypeLabels();
// The index of the stored clock: 1 interpolated, 0 another crank-angle clock, 2 otherwise.
int StoredClockIndex(const DAQStructure& daq);

// The highest resolution a crank-angle clock takes, in pulses per revolution.
inline constexpr uint32_t kMaximumResolution = 28800;
// The rate limit of a time-based clock without a device, in Hz.
inline constexpr uint32_t kDefaultMaximumRate = 10000000;

// "%u PPR (%s deg)" with 360 / value printed "%0.6f" less its trailing zeros (one digit kept).
std::string ResolutionLabel(uint32_t value);

// The Resolution entries and the one selected (-1 none).
struct ResolutionList {
  std::vector<std::string> labels;
  int selection = -1;
};
// Index 0: the table's values of at least 360, index 1 those of at most 360, each with the
// current value wherever it stands and a value missing from the table appended last; index 2
// the rates up to `maximum_rate` as "%u Hz" (none for 0), the current rate selected.
ResolutionList ResolutionEntries(uint32_t value, int clock_index, uint32_t maximum_rate);
// The Resolution field of a clock index, named `label`: 1 to 28800 pulses per revolution for a
// crank-angle clock, 1 to `maximum_rate` Hz for the internal clock, as the record's uint32.
kordal::util::NumberField ResolutionField(int clock_index, uint32_t maximum_rate, const std::string& label);
// The combo box's value read as `field` holds it: a selected entry's number before its first
// blank, else the typed text whole ("500" 500; "500 PPR" refused naming the field and the text).
kordal::util::NumberReading ReadResolution(const std::string& text, bool entry_selected,
                                           const kordal::util::NumberField& field,
                                           const kordal::util::TranslateText& translate);
// The number before the first blank of an entry; 0 when it is no whole number.
uint32_t ResolutionOf(const std::string& text);
// The combo box's value as ReadResolution reads it without limits; 0 for anything refused.
uint32_t ResolutionValue(const std::string& text, bool entry_selected);
// A typed resolution confirmed with Enter: 1 to 28800 selects its entry, appended when absent;
// false (the "Hint" tooltip) leaves the list as it was.
bool EnterResolution(const std::string& text, bool entry_selected, ResolutionList& list);

// The device whose name the sample-clock pattern carries: for a CompactDAQ chassis or C Series
// module the chassis that `chassis_of` names (the device's own name when it names none), the
// device itself for any other category.
std::string SampleClockDevice(const DAQDeviceInfo& device, const std::function<std::string(const char*)>& chassis_of);

// The RPM and CDM Counter selections after a device change ("Disabled" is index 0): RPM the
// first counter, CDM the second when there are two.
struct CounterSelections {
  int rpm = 0;
  int cdm = 0;
};
CounterSelections CountersForNewDevice(uint32_t counter_count);

// The clock page's enabled controls by clock index; Speed Calculation only for an encoder.
struct ClockControlStates {
  bool edge = false;
  bool channel = false;
  bool rpm_counter = false;
  bool cdm_counter = false;
  bool clock_filter = false;
  bool speed_calculation = false;
  bool previews = false;
};
ClockControlStates ClockStatesFor(int clock_index);

// The Clock Filter entries: "Disabled"; "Enabled" for category 15858 or a trigger wheel; for an
// encoder on categories 14659, 14658, 14637 and 14643 the device's counters.
std::vector<std::string> ClockFilterEntries(const DAQDeviceInfo* device, int clock_index);
// The stored filter's entry in those entries (0 when none matches).
int StoredClockFilterSelection(const DAQStructure& daq, const std::vector<std::string>& entries);

// The previews' word of the clock page: the stored crank-wheel kind (4 for kind 8, 1 for a
// kind that is no crank wheel) with the stored gap flag.
uint32_t ClockPreviewWord(const DAQStructure& daq);

// What the clock page's controls hold at OK.
struct ClockPageValues {
  int clock_index = -1;
  const DAQDeviceInfo* device = nullptr;
  int channel = -1;
  std::string channel_text;
  int edge = -1;  // 0 "Rising", 1 "Falling"
  std::string resolution_text;
  bool resolution_selected = false;  // an entry of the list, not a typed text
  std::string sample_clock_device;   // SampleClockDevice of the device
  int clock_filter = -1;
  std::string clock_filter_text;
  int rpm_counter = -1;
  std::string rpm_counter_text;
  int cdm_counter = -1;
  std::string cdm_counter_text;
  int speed_calculation = 0;  // 1 "Low Res (Per Rev)"
};

// The serial number of the virtual engine's simulated device.
inline constexpr uint32_t kSimulatedDeviceSerial = 0x1A2B3C4D;

// The OK check, the first failing check in order with its questions (No fails), a Resolution
// its field refuses refused naming the field and the text; on success writes the clock into
// `daq` and, for a crank-angle clock, brings a stored trigger TDC offset outside 0 to 360 into
// it, saying what it was and what it is now.
bool ValidateClock(const ClockPageValues& values, DAQStructure& daq, const Prompts& prompts);

}  // namespace kordal::dialogs
