#include "dialogs/daq_channel/device_dependent_choices.h"

#include <algorithm>
#include <cstring>

#include "analysis/filedata.h"
#include "dialogs/daq_channel/clock_page_model.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"

namespace kordal::dialogs {

namespace {

constexpr std::size_t kTerminalLength = 255;

bool SameTerminal(const char* a, const char* b) { return std::strncmp(a, b, kDeviceNameSize) == 0; }

}  // namespace

uint32_t TerminalUseType(int mode) {
  if (mode == kEditClockMode) return CHANNEL_CPS;
  if (mode == kEditTriggerMode) return CHANNEL_CID;
  return 0;
}

bool FindChannelUsingTerminal(const DAQStructure& daq, const char* terminal, uint32_t type, std::string* name) {
  if (terminal == nullptr) return false;
  if (name != nullptr) name->clear();
  for (const DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next) {
    if (channel->type != type || !SameTerminal(channel->physical_channel, terminal)) continue;
    if (name != nullptr) *name = std::string(channel->name, strnlen(channel->name, kChannelNameLength));
    return true;
  }
  return false;
}

TerminalChoiceList TerminalChoiceEntries(const DAQStructure& daq, const DAQDeviceInfo* device, TerminalList list,
                                         const std::string& select, bool include_used, uint32_t use_type) {
  TerminalChoiceList choices;
  if (device == nullptr) return choices;
  const bool digital_lines = list == TerminalList::kDigitalLines;
  // Only a digital line may be offered while reserved, and only to show who uses it.
  include_used = include_used && digital_lines && use_type != 0;
  for (const DAQChannelInfo* entry = digital_lines ? device->trigger_sources : device->pfi_lines; entry != nullptr;
       entry = entry->next) {
    std::string user;
    const bool used = use_type != 0 && FindChannelUsingTerminal(daq, entry->name, use_type, &user);
    if (entry->attribute != 0 && !(include_used && used)) continue;
    if (SameTerminal(entry->name, select.c_str())) choices.selection = static_cast<int>(choices.labels.size());
    choices.labels.push_back(used ? std::string(entry->name) + " (" + user + ")" : std::string(entry->name));
  }
  return choices;
}

std::string TerminalOfEntry(const std::string& text) {
  return text.substr(0, std::min(text.find(' '), kTerminalLength));
}

int ClockFilterSelection(const DAQStructure& daq, const std::vector<std::string>& entries, int position) {
  if (position == -1) return StoredClockFilterSelection(daq, entries);
  return position >= 0 && static_cast<std::size_t>(position) < entries.size() ? position : 0;
}

std::vector<std::string> FrequencyFilterEntries(const DAQDeviceInfo* device) {
  std::vector<std::string> entries = {"None"};
  switch (device != nullptr ? device->product_category : 0) {
    case PRODUCT_COMPACTDAQ_OTHER:
    case PRODUCT_COMPACTDAQ_CHASSIS:
    case PRODUCT_C_SERIES_MODULE: entries.insert(entries.end(), {"112.5 ns", "6.4 µs", "2.56 ms"}); break;
    case PRODUCT_M_SERIES: entries.insert(entries.end(), {"125 ns", "6.425 µs", "2.56 ms"}); break;
    case PRODUCT_X_SERIES: entries.insert(entries.end(), {"90 ns", "5.12 µs", "2.56 ms"}); break;
    default: break;
  }
  return entries;
}

int FrequencyFilterSelection(uint32_t stored, std::size_t count) { return stored < count ? static_cast<int>(stored) : 0; }

}  // namespace kordal::dialogs
