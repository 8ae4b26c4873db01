#pragma once
// The ATI VISION channel page of the Edit DAQ Channel dialog (modes 3 and 4) without its
// window: the DAQ Rate entries, the OK checks in their order with the write-back into the
// VisionChannel, and the pick of one data item of a device's strategy in VISION's own dialog
// through the automation facade. dialogs/daq_channel/vision_channel_page.h is the window.
//
// GUI thread (the automation calls block while VISION shows its dialog); the rest is plain
// data. Log lines are log entries under "wxEditDAQChannel::SelectVisionChannel".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daq/channel_records.h"
#include "dialogs/shared/daq_setup_environment.h"
#include "dialogs/daq_channel/vision_selection.h"

namespace kordal::dialogs {

// The 22 DAQ Rate entries ("1 ms" ... "Event 9"); a stored code is the position + 2.
std::vector<std::string> VisionRateItems();
// The entry of a stored rate code; -1 for a code outside the list.
int VisionRateSelection(uint32_t rate_code);

// What the page holds when OK is pressed.
struct VisionChannelPageValues {
  int rate_selection = -1;
  uint32_t variable_type = 20;  // the held variable type
  int device_selection = -1;
  std::vector<VisionDeviceEntry> devices;  // in step with the Device choice
  int segment_selection = -1;
  std::string channel_name;
  std::string parameter;
  std::string description;
  std::string units;
};

// The messages of the failing checks in their order ("You must select a valid DAQ rate",
// "VISION did not return a valid variable type", "You must select a valid device", "You must
// specify a valid segment"); empty when every check passed.
std::vector<std::string> CheckVisionChannel(const VisionChannelPageValues& values, uint32_t segments,
                                            const Translate& translate);
// Writes passing values into the record, each text as ASCII cut to its field less one.
void WriteVisionChannel(const VisionChannelPageValues& values, VisionChannel* record);

// A data item picked in VISION: its name, and when VISION found the item, its variable type,
// comment and units.
struct VisionItemPick {
  std::string parameter;
  bool item_found = false;
  uint32_t variable_type = 20;
  std::string description;
  std::string units;
};
// Opens the strategy file and shows VISION's data-item dialog for "StateVariable|Scalar".
// nullopt when VISION failed, the file did not open or the user cancelled (each logged;
// `warn` gets the translated "Could not load .vst file").
std::optional<VisionItemPick> PickVisionDataItem(const std::string& strategy_file,
                                                 const std::function<void(const std::string&)>& warn,
                                                 const Translate& translate);

}  // namespace kordal::dialogs
