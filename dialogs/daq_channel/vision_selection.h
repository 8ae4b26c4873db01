#pragma once
// Choosing VISION data items as new channels, without windows: the VISION project's devices
// that carry an active strategy file (a depth-first walk of its device tree), the choice of
// one device, its strategy file opened, VISION's own data-item dialog, and one VisionChannel
// record per chosen item. VISION is reached through the automation facade
// (platform/automation/automation.h); where no VISION server is registered (always on Linux)
// the user is told that the VISION interface is not installed.
//
// The boxes and the device choice come through VisionSelectionUi; texts pass through the
// translation first. Log lines are log entries.
//
// GUI thread, inside the modal Configure DAQ dialog; the automation calls block while VISION
// shows its own dialog. The automation objects live for one call.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"
#include "platform/automation/automation.h"

namespace kordal::dialogs {

class VisionSelectionUi {
 public:
  virtual ~VisionSelectionUi() = default;
  // The device chooser "Select Device" over `names`; the chosen position, nullopt for Cancel.
  virtual std::optional<std::size_t> ChooseDevice(const std::vector<std::string>& names) = 0;
  // A warning box captioned "KordalRT" with an OK button; `text` is already translated.
  virtual void Warn(const std::string& text) = 0;
};

// Refills the DAQStructure's `vision_devices` and `vision_strategy_files` from VISION's
// project. False (after "ATI VISION API is not installed") when VISION cannot be reached;
// true otherwise, also when the project has no device tree (logged "Could not find
// RootDevice").
bool DetermineAvailableVisionDevices(DAQStructure& daq, VisionSelectionUi& ui, const Translate& translate);

// Appends `device` when its active strategy has a file name (its children are then not
// visited), else walks its child devices depth first in index order.
void WalkVisionDeviceTree(DAQStructure& daq, const kordal::automation::ObjectPtr& device);

// A listed VISION device: its choice entry ("Name [Strategy]"), its name and its strategy file.
struct VisionDeviceEntry {
  std::string label;
  std::string name;
  std::string strategy_file;
};
// The walk of WalkVisionDeviceTree into `devices`. With an `owner` (the operation's name), a
// device without an active strategy, file name or sub-device list is logged under it.
void CollectVisionDevices(const kordal::automation::ObjectPtr& device, std::vector<VisionDeviceEntry>* devices,
                          const char* owner = nullptr);
// The devices of VISION's project; nullopt when VISION cannot be reached, an empty list (after
// "Could not find RootDevice" under `owner`) when the project has no device tree.
std::optional<std::vector<VisionDeviceEntry>> ListVisionDevices(const char* owner);

// The whole selection: the new records in the order VISION named the items, linked through
// `next`; the caller takes them over. Null when nothing was chosen or a step failed (each
// failure shows or logs its message first).
VisionChannel* SelectVisionChannels(DAQStructure& daq, VisionSelectionUi& ui, const Translate& translate);

// The channel name of a data item: the part after its last ".", "[", "]" and "#" as "_", in
// ASCII, at most 63 characters.
std::string VisionChannelName(const std::string& data_item);

// The data-item names of VISION's answer, split at blanks; empty names are skipped.
std::vector<std::string> SplitDataItemNames(const std::string& answer);

}  // namespace kordal::dialogs
