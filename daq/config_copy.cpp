#include "daq/config_copy.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "analysis/engine_geometry.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

uint8_t* CopyBytes(const uint8_t* from, std::size_t count) {
  if (from == nullptr || count == 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(count));
  if (bytes == nullptr) {
    ReportNoMemory();
    return nullptr;
  }
  std::memcpy(bytes, from, count);
  return bytes;
}

void ClearRunTime(CANSignal& signal) {
  signal.source_file = nullptr;
  signal.source_data = nullptr;
}

CANSignal* CopySignals(const CANSignal* from) {
  return CopyList(from, [](const CANSignal&, CANSignal& copy) { ClearRunTime(copy); });
}

void ClearRunTime(LSChannel& channel) {
  channel.source_file = nullptr;
  channel.value = nullptr;
  channel.mutex = nullptr;
  channel.condition = nullptr;
}

DAQChannel* CopyDAQChannels(const DAQChannel* from) {
  return CopyList(from, [](const DAQChannel& source, DAQChannel& copy) {
    Initialise_Abscissa(&copy.abscissa);
    Copy_Abscissa(&source.abscissa, &copy.abscissa);
    copy.daq_position = 0;
    copy.reference_template = nullptr;
    copy.task_index = 0;
    Initialise_Filter(&copy.acquisition_filter);
  });
}

DAQDeviceInfo* CopyDevices(const DAQDeviceInfo* from) {
  return CopyList(from, [](const DAQDeviceInfo& source, DAQDeviceInfo& copy) {
    copy.ai_channels = CopyList(source.ai_channels);
    copy.counters = CopyList(source.counters);
    copy.pfi_lines = CopyList(source.pfi_lines);
    copy.timebases = CopyList(source.timebases);
    copy.trigger_sources = CopyList(source.trigger_sources);
  });
}

LSLogChannel* CopyLogChannels(const LSLogChannel* from) {
  return CopyList(from, [](const LSLogChannel&, LSLogChannel& copy) {
    copy.value = nullptr;
    copy.source_file = nullptr;
  });
}

}  // namespace

void ReleaseDAQConfigLists(DAQStructure* daq) {
  if (daq == nullptr) return;
  FreeVisionChannelList(&daq->vision_channels);
  FreeDAQChannelList(&daq->daq_channels);
  FreeLSChannelList(&daq->ls_input_channels);
  FreeLSChannelList(&daq->ls_output_channels);
  FreeCANInputChannelList(&daq->can_input_channels);
  FreeDeviceList(&daq->backup_devices);
  {
    std::lock_guard lock(daq->config_mutex);
    FreeAlarmList(&daq->alarms);
  }
  FreeTriggerList(&daq->triggers);
  can_free_message_list(&daq->can_output_messages);
  FreeLSLogChannelList(&daq->remote_channels);
  FreeLSLogChannelList(&daq->ls_log_channels);
  std::free(daq->standard_channels);
  daq->standard_channels = nullptr;
  std::free(daq->analysis_selection);
  daq->analysis_selection = nullptr;
  daq->analysis_selection_count = 0;
  Release_EngineData(&daq->engine);
}

void CopyDAQConfig(DAQStructure* from, DAQStructure* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  ReleaseDAQConfigLists(to);
  std::lock_guard lock(from->config_mutex);
  DAQPersistent& copy = *to;
  copy = static_cast<const DAQPersistent&>(*from);
  // Every pointer of the stored half now names `from`'s memory: each gets its own.
  copy.engine.custom_volume = CustomVolume{};
  Copy_EngineData(&from->engine, &copy.engine);
  copy.vision_channels = CopyList(from->vision_channels, [](const VisionChannel&, VisionChannel& channel) {
    for (void*& link : channel.links) link = nullptr;
  });
  copy.daq_channels = CopyDAQChannels(from->daq_channels);
  copy.ls_input_channels =
      CopyList(from->ls_input_channels, [](const LSChannel&, LSChannel& channel) { ClearRunTime(channel); });
  copy.ls_output_channels =
      CopyList(from->ls_output_channels, [](const LSChannel&, LSChannel& channel) { ClearRunTime(channel); });
  copy.can_input_channels =
      CopyList(from->can_input_channels, [](const CANInputChannel& source, CANInputChannel& channel) {
        ClearRunTime(channel.signal);
        channel.message.signals = CopySignals(source.message.signals);
      });
  copy.backup_devices = CopyDevices(from->backup_devices);
  copy.standard_channels = CopyBytes(from->standard_channels, kStandardChannelCount);
  copy.analysis_selection = CopyBytes(from->analysis_selection, from->analysis_selection_count);
  copy.analysis_selection_count = copy.analysis_selection == nullptr ? 0 : from->analysis_selection_count;
  copy.alarms = nullptr;
  CopyAlarmList(from->alarms, &copy.alarms);
  copy.triggers = nullptr;
  CopyTriggerList(from->triggers, &copy.triggers);
  copy.can_output_messages = CopyList(
      from->can_output_messages,
      [](const CANOutputMessage& source, CANOutputMessage& message) { message.signals = CopySignals(source.signals); });
  copy.remote_channels = CopyLogChannels(from->remote_channels);
  copy.ls_log_channels = CopyLogChannels(from->ls_log_channels);
}

void SwapDAQConfig(DAQStructure* a, DAQStructure* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  std::lock_guard a_devices(a->device_mutex);
  std::lock_guard a_config(a->config_mutex);
  std::lock_guard b_devices(b->device_mutex);
  std::lock_guard b_config(b->config_mutex);
  std::swap(static_cast<DAQPersistent&>(*a), static_cast<DAQPersistent&>(*b));
}

}  // namespace kordal::daq
