#pragma once
// The CAN channel and bus-speed choices of the Configure CANbus dialog, without its window:
// three groups (CAN input, CAN output, XCP on CAN), each a channel choice over the DAQStructure's
// CAN hardware list (labels the entries' names, values their positions) and a bus-speed
// choice whose value is a bus-speed code (a bit rate in bit/s, or 1 to 8 for a CAN FD pair),
// also when no choice carries that code.
//
// A configured selection is shown on the entry the CAN threads will open (can_find_hardware:
// by name when it has one, else by vendor and channel number), so OK cannot move it onto another
// adapter that took its number. A changed bus speed is copied to the other groups that show the
// same detected entry; a changed channel never alters another group. GUI thread; the hardware
// list must not be rebuilt while a model reads it except through RefreshHardware.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/can_records.h"

struct DAQStructure;

namespace kordal::dialogs {

struct BusSpeedChoice {
  const char* label;  // shown as it stands, untranslated
  uint32_t code;
};

// The bus speeds offered for an entry: with `fd` the eight CAN FD pairs first (16 in all),
// otherwise the eight classic rates.
std::vector<BusSpeedChoice> BusSpeedChoices(bool fd);

enum CANGroup : int { kCANInputGroup = 0, kCANOutputGroup = 1, kXCPGroup = 2 };
inline constexpr int kCANGroupCount = 3;

// What one group's two properties show.
struct CANGroupView {
  std::optional<std::size_t> position;  // the chosen hardware entry; none when nothing matched
  bool has_speed_choices = false;       // false until a matching entry gave the choices
  bool fd = false;                      // the CAN FD flag the choices were built with
  std::optional<uint32_t> speed;        // the bus-speed code shown
};

class CANChannelChoices {
 public:
  explicit CANChannelChoices(const DAQStructure* daq);

  // The labels of the channel choices: the hardware entries' names in list order.
  std::vector<std::string> ChannelLabels() const;
  // Shows the DAQStructure's configured input, output and XCP selections and codes.
  void ShowConfigured();
  // Shows one selection: the entry it means selected, with its bus-speed choices and `code`;
  // with no such entry the group keeps no selection and its bus speed as it was.
  void ShowSelection(CANGroup group, const CANChannelSelection& selection, uint32_t code);
  // The user chose the entry at `position`: the group's choices follow the CAN FD flag of the
  // first entry with that name, keeping the group's code (500000 when it had none).
  void ChooseChannel(CANGroup group, std::size_t position);
  // The user chose `code`: it is copied to the other groups showing the same detected entry.
  void ChooseSpeed(CANGroup group, uint32_t code);
  // After a rebuild of the hardware list: the labels change, the selections stay as they are.
  void RefreshHardware() {}

  const CANGroupView& view(CANGroup group) const { return views_[group]; }
  // The code OK writes: the shown code, or `stored` while the group shows none (a channel no
  // longer detected keeps its bus speed).
  uint32_t BusSpeed(CANGroup group, uint32_t stored) const;
  // The selection OK writes: the entry at the chosen position; false (nothing written) without
  // a position or past the end of the list.
  bool ReadSelection(CANGroup group, CANChannelSelection* selection) const;

 private:
  const CANHardwareChannel* EntryAt(std::size_t position) const;
  // The first entry whose name equals the label at the group's position.
  const CANHardwareChannel* DetectedEntry(CANGroup group) const;
  void SetSpeedChoices(CANGroup group, uint32_t code, bool fd);

  const DAQStructure* daq_;
  std::array<CANGroupView, kCANGroupCount> views_{};
};

}  // namespace kordal::dialogs
