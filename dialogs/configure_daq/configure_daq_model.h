#pragma once
// The Configure DAQ dialog without its window: the channel table's rows with every text and
// picture they show, the rule that enables the buttons for a selection, the configuration
// rebuild that follows a change of the set-up. dialogs/configure_daq/configure_daq_dlg.h shows
// them; what a device arrival means for the NI device list is dialogs/shared/ni_device_changes.h.
//
// Rows, in this order: the DAQ channels, "Clock", "Trigger", the VISION channels, the
// low-speed inputs, the CAN input channels and the low-speed outputs, each group in list
// order. The texts are UTF-8; the fixed texts pass through the environment's translation
// (not the device markers " [RD]", " [R]", " [D]", nor names, terminals and product types).
//
// GUI thread. ChannelRows holds the DAQStructure's `device_mutex` while it reads the lists;
// the rebuild takes what its steps need themselves. Nothing here shows a window.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/shared/buffer_change.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

// The table's 20 row pictures are the first twenty channel-list icons
// (util/gui/channel_icons.h), so a picture means the same in every list.
inline constexpr int kRowImageCount = 20;

// The pictures the rows use.
inline constexpr int kDAQChannelImage = 2;
inline constexpr int kLowSpeedImage = 3;
inline constexpr int kClockImage = 11;  // the clock, the trigger and VISION channels of other kinds
inline constexpr int kVisionScalarImage = 13;
inline constexpr int kVisionStateImage = 14;
inline constexpr int kVisionVirtualImage = 15;
inline constexpr int kCANImage = 17;

enum class RowKind { kDAQ, kClock, kTrigger, kVision, kLowSpeedInput, kCAN, kLowSpeedOutput };

struct ChannelRow {
  RowKind kind;
  int image;
  std::string channel;       // column "Channel"
  std::string device;        // column "Device"
  std::string channel_name;  // column "Channel Name": the physical channel, terminal or item
  std::string type;          // column "Type"
};

// The rows of the configuration (see above), read under `device_mutex`.
std::vector<ChannelRow> ChannelRows(DAQStructure& daq, const Translate& translate);

// The label of the device with `serial`: its product type, with " [RD]" when it is both a
// remote unit's and taken from the backup list, " [R]" or " [D]" when only one of them, and
// without markers when `markers` is false; the last device of the list with that serial
// decides; "Unknown" when none has it.
std::string DeviceLabel(const DAQDeviceInfo* devices, uint32_t serial, bool markers, const Translate& translate);

// The "Type" texts of the clock and the trigger rows.
std::string ClockText(const DAQStructure& daq, const Translate& translate);
std::string TriggerText(uint32_t trigger_type, float tdc_offset, const Translate& translate);

// What the buttons offer for the selected rows (indices into `rows`; others are ignored):
// "Edit" always; "Delete" for a selected DAQ, VISION, low-speed or CAN row; "Abscissa..."
// for a selected DAQ row. The clock and the trigger rows enable neither.
struct ButtonStates {
  bool edit = true;
  bool remove = false;
  bool abscissa = false;
};
ButtonStates ButtonsForSelection(const std::vector<ChannelRow>& rows, const std::vector<long>& selected);

// The question asked before "Delete" (or the Delete key) deletes the selected rows' channels,
// naming them: "Delete the channel \"SPARK4\"?" for one, the count and the names for several
// (the first ten, then how many more). Empty when no selected row can be deleted (the clock,
// the trigger and the low-speed outputs never are): nothing is asked and nothing deleted.
std::string DeleteQuestion(const std::vector<ChannelRow>& rows, const std::vector<long>& selected);

// The set-up's snapshot for Cancel, the configuration rebuild and what it costs:
// dialogs/shared/buffer_change.h.

}  // namespace kordal::dialogs
