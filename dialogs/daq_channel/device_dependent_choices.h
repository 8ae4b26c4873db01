#pragma once
// The channel editor's choices that follow the selected NI device, without their windows: the
// clock and trigger terminals with the channel that uses each, the clock filter's position,
// and the input filter times of a low-speed frequency channel. The pages of
// dialogs/daq_channel/clock_trigger_pages.h put them into their choices.
//
// Terminal lists: a device's PFI terminals, or its digital lines followed by its analogue
// inputs (the device's trigger-source list). An entry whose attribute (its reservation mark)
// is not 0 is left out, unless the list may include used entries and a DAQ channel of the
// shown channel type uses it. An entry that such a channel uses is labelled "%s (%s)" with the
// terminal and the channel's name; the clock names its Crank Position Sensor channels, the
// trigger its Camshaft Position Sensor channels.
//
// Plain data and functions; the caller keeps the device list and the channel list from
// changing while they read them. Nothing here reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::dialogs {

// The channel type whose use a terminal list of the mode shows: Crank Position Sensor for the
// clock (mode 5), Camshaft Position Sensor for the trigger (mode 6), none (0) otherwise.
uint32_t TerminalUseType(int mode);

// Whether a DAQ channel of `type` uses `terminal` as its physical channel (compared over 256
// characters); the first such channel's name goes into `name` (emptied first, when given).
// False for a null terminal.
bool FindChannelUsingTerminal(const DAQStructure& daq, const char* terminal, uint32_t type, std::string* name);

// Which list of the device a terminal choice shows.
enum class TerminalList { kPfiTerminals, kDigitalLines };

// The labels of a terminal choice and the position of the terminal to select (-1 none).
struct TerminalChoiceList {
  std::vector<std::string> labels;
  int selection = -1;
};
// The entries of the device's list; used entries are only included from the digital lines,
// and only when a channel of `use_type` (not 0) uses them. Empty without a device.
TerminalChoiceList TerminalChoiceEntries(const DAQStructure& daq, const DAQDeviceInfo* device, TerminalList list,
                                         const std::string& select, bool include_used, uint32_t use_type);

// The terminal of a channel entry: its text up to the first blank, at most 255 characters.
std::string TerminalOfEntry(const std::string& text);

// The clock filter's selection among `entries` (ClockFilterEntries): -1 takes the stored
// setting, any other position stands while it is below the number of entries, else 0.
int ClockFilterSelection(const DAQStructure& daq, const std::vector<std::string>& entries, int position);

// The input filter times of a low-speed frequency channel: "None", then by the device's
// product category the three times of a CompactDAQ or C Series, M Series or X Series device
// (none for another category or without a device).
std::vector<std::string> FrequencyFilterEntries(const DAQDeviceInfo* device);
// The stored filter position while it is below the number of entries, else 0 ("None").
int FrequencyFilterSelection(uint32_t stored, std::size_t count);

}  // namespace kordal::dialogs
