#include "dialogs/can_channel_choices.h"

#include "can/can_drivers.h"
#include "daq/daq_structure.h"

namespace kordal::dialogs {

namespace {

constexpr BusSpeedChoice kFDChoices[] = {
    {"8 Mbit/s (500 kbit/s Arb) (CAN FD)", 7}, {"8 Mbit/s (1 Mbit/s Arb) (CAN FD)", 8},
    {"4 Mbit/s (500 kbit/s Arb) (CAN FD)", 5}, {"4 Mbit/s (1 Mbit/s Arb) (CAN FD)", 6},
    {"2 Mbit/s (500 kbit/s Arb) (CAN FD)", 3}, {"2 Mbit/s (1 Mbit/s Arb) (CAN FD)", 4},
    {"1 Mbit/s (500 kbit/s Arb) (CAN FD)", 1}, {"1 Mbit/s (1 Mbit/s Arb) (CAN FD)", 2},
};
constexpr BusSpeedChoice kClassicChoices[] = {
    {"1 Mbit/s", 1000000}, {"500 kbit/s", 500000},   {"250 kbit/s", 250000}, {"125 kbit/s", 125000},
    {"100 kbit/s", 100000}, {"83.333 kbit/s", 83333}, {"50 kbit/s", 50000},   {"10 kbit/s", 10000},
};
constexpr uint32_t kDefaultBusSpeed = 500000;

}  // namespace

std::vector<BusSpeedChoice> BusSpeedChoices(bool fd) {
  std::vector<BusSpeedChoice> choices;
  if (fd) choices.assign(std::begin(kFDChoices), std::end(kFDChoices));
  choices.insert(choices.end(), std::begin(kClassicChoices), std::end(kClassicChoices));
  return choices;
}

CANChannelChoices::CANChannelChoices(const DAQStructure* daq) : daq_(daq) {}

std::vector<std::string> CANChannelChoices::ChannelLabels() const {
  std::vector<std::string> labels;
  if (daq_ == nullptr) return labels;
  for (const CANHardwareChannel* entry = daq_->can_hardware; entry != nullptr; entry = entry->next)
    labels.push_back(entry->name);
  return labels;
}

void CANChannelChoices::ShowConfigured() {
  if (daq_ == nullptr) return;
  ShowSelection(kCANInputGroup, daq_->can_input, daq_->can_input_bit_rate);
  ShowSelection(kCANOutputGroup, daq_->can_output, daq_->can_output_bit_rate);
  ShowSelection(kXCPGroup, daq_->xcp_can, daq_->xcp_can_bit_rate);
}

void CANChannelChoices::ShowSelection(CANGroup group, const CANChannelSelection& selection, uint32_t code) {
  const CANHardwareChannel* found = can_find_hardware(daq_, &selection);
  if (found == nullptr) {
    views_[group].position.reset();
    return;
  }
  std::size_t position = 0;
  for (const CANHardwareChannel* entry = daq_->can_hardware; entry != found; entry = entry->next) ++position;
  views_[group].position = position;
  SetSpeedChoices(group, code, found->fdCapable);
}

void CANChannelChoices::ChooseChannel(CANGroup group, std::size_t position) {
  views_[group].position = position;
  if (const CANHardwareChannel* entry = DetectedEntry(group))
    SetSpeedChoices(group, views_[group].speed.value_or(kDefaultBusSpeed), entry->fdCapable);
}

void CANChannelChoices::ChooseSpeed(CANGroup group, uint32_t code) {
  views_[group].speed = code;
  const CANHardwareChannel* entry = DetectedEntry(group);
  if (entry == nullptr) return;
  for (int other = 0; other < kCANGroupCount; ++other)
    if (other != group && DetectedEntry(static_cast<CANGroup>(other)) == entry)
      SetSpeedChoices(static_cast<CANGroup>(other), code, entry->fdCapable);
}

uint32_t CANChannelChoices::BusSpeed(CANGroup group, uint32_t stored) const {
  return views_[group].speed.value_or(stored);
}

bool CANChannelChoices::ReadSelection(CANGroup group, CANChannelSelection* selection) const {
  if (!views_[group].position || selection == nullptr) return false;
  const CANHardwareChannel* entry = EntryAt(*views_[group].position);
  if (entry == nullptr) return false;
  selection->vendor = entry->vendor;
  selection->channel = entry->channel;
  selection->name = entry->name;
  return true;
}

const CANHardwareChannel* CANChannelChoices::EntryAt(std::size_t position) const {
  if (daq_ == nullptr) return nullptr;
  const CANHardwareChannel* entry = daq_->can_hardware;
  for (std::size_t i = 0; entry != nullptr && i < position; ++i) entry = entry->next;
  return entry;
}

const CANHardwareChannel* CANChannelChoices::DetectedEntry(CANGroup group) const {
  if (!views_[group].position) return nullptr;
  const CANHardwareChannel* shown = EntryAt(*views_[group].position);
  if (shown == nullptr) return nullptr;
  for (const CANHardwareChannel* entry = daq_->can_hardware; entry != nullptr; entry = entry->next)
    if (entry->name == shown->name) return entry;
  return nullptr;
}

void CANChannelChoices::SetSpeedChoices(CANGroup group, uint32_t code, bool fd) {
  views_[group].has_speed_choices = true;
  views_[group].fd = fd;
  views_[group].speed = code;
}

}  // namespace kordal::dialogs
