#include "daq/daq_structure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "daq/config_copy.h"
#include "daq/configuration_defaults.h"
#include "daq/hardware_templates.h"
#include "daq/records.h"
#include "diagram/data_source.h"

namespace kordal::daq {

namespace {

struct DocumentsSetting {
  std::mutex mutex;
  std::string folder;
  bool installed = false;
};
DocumentsSetting& documents() {
  static DocumentsSetting setting;
  return setting;
}

template <class T>
void DeleteArray(T** array) {
  delete[] * array;
  *array = nullptr;
}

template <class T>
void DeleteObject(T** object) {
  delete *object;
  *object = nullptr;
}

template <class T>
T* NewArray(uint32_t count) {
  T* array = new (std::nothrow) T[count]();
  if (array == nullptr) ReportNoMemory();
  return array;
}

// The per-slot arrays of a run (count: `slot_count`).
void FreeSlotArrays(DAQStructure& daq) {
  DeleteArray(&daq.acquired_counts);
  DeleteArray(&daq.analysed_counts);
  if (daq.slot_cycle_times != nullptr)
    for (uint32_t i = 0; i < daq.slot_count; ++i) DeleteArray(&daq.slot_cycle_times[i]);
  DeleteArray(&daq.slot_cycle_times);
  if (daq.ring_claims != nullptr)
    for (uint32_t i = 0; i < daq.slot_count; ++i) DeleteArray(&daq.ring_claims[i]);
  DeleteArray(&daq.ring_claims);
  DeleteArray(&daq.record_counts);
  DeleteArray(&daq.record_acks);
  DeleteArray(&daq.slot_states);
  DeleteArray(&daq.slot_times);
  DeleteArray(&daq.slot_max_times);
  DeleteArray(&daq.slot_loads);
  DeleteArray(&daq.published_cycles);
  DeleteArray(&daq.analysed_cycles);
  DeleteArray(&daq.written_cycles);
  DeleteArray(&daq.lost_cycles);
}

// A condition goes before the mutex it waits with.
void DeleteWaitObjects(DAQStructure& daq) {
  DeleteObject(&daq.stats_condition);
  DeleteObject(&daq.stats_mutex);
  DeleteObject(&daq.can_condition);
  DeleteObject(&daq.can_mutex);
  DeleteObject(&daq.vision_condition);
  DeleteObject(&daq.vision_mutex);
  DeleteObject(&daq.ls_condition);
  DeleteObject(&daq.ls_mutex);
  DeleteObject(&daq.recording_condition);
  DeleteObject(&daq.recording_mutex);
  if (daq.slot_conditions != nullptr)
    for (uint32_t i = 0; i < daq.slot_count; ++i) DeleteObject(&daq.slot_conditions[i]);
  if (daq.slot_mutexes != nullptr)
    for (uint32_t i = 0; i < daq.slot_count; ++i) DeleteObject(&daq.slot_mutexes[i]);
  DeleteArray(&daq.slot_conditions);
  DeleteArray(&daq.slot_mutexes);
  DeleteArray(&daq.statistics_mutexes);
}

void ReleaseRunArea(DAQStructure& daq) {
  FreeSlotArrays(daq);
  DeleteWaitObjects(daq);
  daq.slot_count = 0;
  daq.ring_length = 0;
}

template <class T>
bool NewObject(T** object) {
  *object = new (std::nothrow) T();
  if (*object == nullptr) ReportNoMemory();
  return *object != nullptr;
}

bool CreateRunArea(DAQStructure& daq, uint32_t slots) {
  daq.slot_count = slots;
  daq.misfire_count.store(0);
  daq.knock_count.store(0);
  const uint32_t ring = daq.cycles + daq.buffer_cycles;
  if (!NewObject(&daq.stats_condition) || !NewObject(&daq.stats_mutex) || !NewObject(&daq.can_condition) ||
      !NewObject(&daq.can_mutex) || !NewObject(&daq.vision_condition) || !NewObject(&daq.vision_mutex) ||
      !NewObject(&daq.ls_condition) || !NewObject(&daq.ls_mutex) || !NewObject(&daq.recording_condition) ||
      !NewObject(&daq.recording_mutex))
    return false;
  daq.slot_mutexes = NewArray<std::mutex*>(slots);
  daq.slot_conditions = NewArray<std::condition_variable*>(slots);
  daq.acquired_counts = NewArray<std::atomic<uint32_t>>(slots);
  daq.analysed_counts = NewArray<std::atomic<uint32_t>>(slots);
  daq.record_counts = NewArray<std::atomic<uint32_t>>(slots);
  daq.record_acks = NewArray<std::atomic<uint32_t>>(slots);
  daq.slot_states = NewArray<std::atomic<uint32_t>>(slots);
  daq.slot_times = NewArray<std::atomic<float>>(slots);
  daq.slot_max_times = NewArray<std::atomic<float>>(slots);
  daq.slot_loads = NewArray<std::atomic<float>>(slots);
  daq.slot_cycle_times = NewArray<std::atomic<uint32_t>*>(slots);
  daq.published_cycles = NewArray<std::atomic<uint64_t>>(slots);
  daq.analysed_cycles = NewArray<std::atomic<uint64_t>>(slots);
  daq.written_cycles = NewArray<std::atomic<uint64_t>>(slots);
  daq.lost_cycles = NewArray<std::atomic<uint64_t>>(slots);
  daq.ring_claims = NewArray<std::atomic<uint32_t>*>(slots);
  daq.statistics_mutexes = NewArray<std::mutex>(slots);
  if (!daq.slot_mutexes || !daq.slot_conditions || !daq.acquired_counts || !daq.analysed_counts || !daq.record_counts ||
      !daq.record_acks || !daq.slot_states || !daq.slot_times || !daq.slot_max_times || !daq.slot_loads ||
      !daq.slot_cycle_times || !daq.published_cycles || !daq.analysed_cycles || !daq.written_cycles ||
      !daq.lost_cycles || !daq.ring_claims || !daq.statistics_mutexes)
    return false;
  daq.ring_length = ring;
  for (uint32_t i = 0; i < slots; ++i) {
    if (!NewObject(&daq.slot_mutexes[i]) || !NewObject(&daq.slot_conditions[i])) return false;
    daq.slot_cycle_times[i] = NewArray<std::atomic<uint32_t>>(ring);
    if (daq.slot_cycle_times[i] == nullptr) return false;
    daq.ring_claims[i] = NewArray<std::atomic<uint32_t>>(ring);
    if (daq.ring_claims[i] == nullptr) return false;
    daq.slot_states[i] = THREAD_INITIALISING;
  }
  return true;
}

}  // namespace

const char* DAQSubStateName(uint32_t state) {
  static constexpr const char* kTexts[] = {"DAQ Thread Started",
                                           "Configuring DAQ",
                                           "Vendor Config Complete",
                                           "Searching for Missing Tooth",
                                           "Waiting for Trigger",
                                           "Determining 720 Degree Sync",
                                           "Ready to acquire",
                                           nullptr,
                                           "Finishing DAQ",
                                           "Error during DAQ",
                                           "Waiting for first tooth",
                                           "Searching for Camshaft Pattern",
                                           "Searching for First Edge",
                                           "Discarding Teeth for Sync",
                                           "Configuring Calculations",
                                           "Configuring Crank Sensor",
                                           "Configuring Abscissa",
                                           "Configuring Tasks",
                                           "Final Configuration",
                                           "Starting Tasks",
                                           "Remote Comms Error"};
  if (state == 0 || state > std::size(kTexts)) return "DAQ Starting";
  return kTexts[state - 1];
}

std::string DAQSubStateText(const DAQStructure& daq) {
  const uint32_t state = daq.daq_sub_state;
  if (state != ACQUIRING) return DAQSubStateName(state);

  char text[160];
  if (daq.recording_active)
    std::snprintf(text, sizeof text, "Recording %u of %u cycles", daq.recorded_cycles.load(), daq.recording_cycles);
  else
    std::snprintf(text, sizeof text, "%s",
                  daq.vendor == VENDOR_SIMULATED ? "Acquiring Simulated Data" : "Acquiring Data");
  std::string result = text;
  const uint32_t resyncs = daq.resync_count, stops = daq.stop_count;
  if (resyncs != 0 || stops != 0) {
    std::snprintf(text, sizeof text, " (%u resyncs %u stops)", resyncs, stops);
    result += text;
  }
  return result;
}

const char* ThreadStateName(uint32_t state) {
  static constexpr const char* kNames[] = {"Idle", "Initialising", "Running", "Finishing", "Done"};
  return state >= THREAD_IDLE && state <= THREAD_DONE ? kNames[state - THREAD_IDLE] : "Unknown";
}

bool CreateRunWaitObjects(DAQStructure* daq, uint32_t slot_count) {
  if (daq == nullptr) return false;
  ReleaseRunArea(*daq);
  daq->stats_done_total.store(0);
  // Released and made again: every total of the run begins at 0.
  daq->run_number.fetch_add(1, std::memory_order_release);
  if (CreateRunArea(*daq, slot_count)) return true;
  ReleaseRunArea(*daq);
  return false;
}

void ReleaseCycleCounts(DAQStructure* daq) {
  if (daq == nullptr) return;
  DeleteArray(&daq->acquired_counts);
  DeleteArray(&daq->analysed_counts);
}

std::string DocumentsFolder() {
  {
    std::lock_guard lock(documents().mutex);
    if (documents().installed) return documents().folder;
  }
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] != '\0' ? std::string(home) + "/Documents" : std::string("Documents");
}

void SetDocumentsFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard lock(documents().mutex);
  documents().folder = std::move(folder);
  documents().installed = true;
}

std::string RecordingsPath(const char* name) {
  return DocumentsFolder() + "/KordalRT/Recordings/" + (name != nullptr ? name : "");
}

}  // namespace kordal::daq

void ResetCANSettings(DAQStructure* daq) {
  if (daq == nullptr) return;
  can_free_message_list(&daq->can_output_messages);
  auto reset = [](CANChannelSelection& selection, uint32_t& bit_rate, float& timing, uint32_t& sjw, uint8_t& flag,
                  int32_t& param_a, int32_t& param_b) {
    selection.vendor = 5;
    selection.channel = 81;
    selection.name = "PEAK PCAN-USB";
    bit_rate = 500000;
    timing = 75.0f;
    sjw = 2;
    flag = 0;
    param_a = 1;
    param_b = 1;
  };
  reset(daq->can_output, daq->can_output_bit_rate, daq->can_output_timing, daq->can_output_sjw, daq->can_output_flag,
        daq->can_output_param_a, daq->can_output_param_b);
  reset(daq->can_input, daq->can_input_bit_rate, daq->can_input_timing, daq->can_input_sjw, daq->can_input_flag,
        daq->can_input_param_a, daq->can_input_param_b);
}

uint32_t FewestRecordedCycles(const DAQStructure& daq, uint32_t limit) {
  if (daq.record_counts == nullptr) return limit;
  uint32_t fewest = limit;
  bool delivered = false;
  for (uint32_t i = 0; i < daq.slot_count; ++i) {
    if (daq.acquired_counts != nullptr && daq.acquired_counts[i].load() == 0) continue;
    delivered = true;
    fewest = std::min(fewest, daq.record_counts[i].load());
  }
  return delivered ? fewest : 0;
}

int32_t RecordedPercent(uint32_t recorded, uint32_t target) {
  if (target == 0 || recorded >= target) return 100;
  return static_cast<int32_t>(uint64_t{recorded} * 100 / target);
}

uint32_t AcquiredCycles(const DAQStructure& daq) {
  return daq.display_ring_wrapped.load() != 0 ? daq.cycles : std::min(daq.display_cycle.load(), daq.cycles);
}

void FreeVisionChannels(DAQStructure* daq) {
  if (daq == nullptr) return;
  kordal::daq::FreeVisionChannelList(&daq->vision_channels);
  daq->vision_count = 0;
}

void ResetChannelSetup(DAQStructure* daq) {
  if (daq == nullptr) return;
  daq->vendor = daq->nidaqmx_loaded ? VENDOR_NIDAQMX : VENDOR_SIMULATED;
  daq->analogue_count = 0;
  daq->digital_count = 0;
  // The list is the configuration's own: released rather than dropped.
  kordal::daq::FreeDAQChannelList(&daq->daq_channels);
  daq->encoder_resolution = 1800;
  for (char* text : {daq->clock_channel, daq->trigger_channel, daq->rpm_counter, daq->cdm_counter, daq->clock_filter,
                     daq->sample_clock_pattern})
    std::memset(text, 0, 256);
  daq->clock_type = CLOCK_CRANK_ANGLE;
  daq->clock_interpolate = 0;
  daq->clock_device_serial = 0;
  daq->trigger_device_serial = 0;
  daq->clock_edge = EDGE_FALLING;
  daq->trigger_edge = EDGE_FALLING;
  daq->trigger_type = TRIGGER_DIGITAL;
  daq->trigger_tdc_offset = 90.0f;
  daq->cdm_tolerance = 0.0f;
  daq->rpm_counter_number = 0;
  daq->speed_calculation = 0;
  daq->cdm_counter_enabled = 0;
  daq->clock_filter_enabled = 0;
  daq->counter_size = 32;
  daq->segments_per_cycle = 1;
}

void ClearDAQLists(DAQStructure* daq) {
  if (daq == nullptr) return;
  kordal::daq::FreeDAQChannelList(&daq->daq_channels);
  kordal::daq::FreeLSChannelList(&daq->ls_input_channels);
  kordal::daq::FreeLSChannelList(&daq->ls_output_channels);
  kordal::daq::FreeCANInputChannelList(&daq->can_input_channels);
  {
    std::lock_guard lock(daq->config_mutex);
    FreeAlarmList(&daq->alarms);
  }
  FreeTriggerList(&daq->triggers);
}

void ResetDAQConfig(DAQStructure* daq, int32_t template_id, const std::string& file) {
  if (daq == nullptr || daq->daq_source == nullptr) return;
  {
    // Both of the record's locks, the device list's first: an imported template's load swaps
    // the configuration in under both.
    std::lock_guard devices(daq->device_mutex);
    std::lock_guard lock(daq->config_mutex);
    ResetCANSettings(daq);
    FreeVisionChannels(daq);
    SetEngineDefaults(daq);
    SetAcquisitionDefaults(daq);

    daq->vision_count = 0;
    daq->digital_count = 0;
    daq->can_input_count = 0;
    daq->ls_input_count = 0;
    daq->ls_output_count = 0;
    // These lists are normally released before a reset; any left are released, not dropped.
    kordal::daq::FreeCANInputChannelList(&daq->can_input_channels);
    kordal::daq::FreeLSChannelList(&daq->ls_input_channels);
    kordal::daq::FreeLSChannelList(&daq->ls_output_channels);
    daq->recording_cycles = daq->cycles;
    daq->minimum_resolution = 7200;
    daq->time_resolution = 1e-5;
    // The other simulator values of the reset are the acquisition defaults just set; the
    // trigger offset follows the configuration's trigger as it stands.
    daq->sim_trigger_offset = daq->trigger_tdc_offset;

    ApplyHardwareTemplate(daq, template_id, file);
  }
  daq->config_changed = 1;
}

void FreeDAQConfig(DAQStructure* daq) {
  if (daq == nullptr) return;
  FreeDeviceList(&daq->devices);
  kordal::daq::FreeCANHardwareList(&daq->can_hardware);
  kordal::daq::FreeSlotArrays(*daq);

  if (FileData*& file = daq->virtual_engine.file; file != nullptr) {
    Release_FileData(file);
    std::free(file);
    file = nullptr;
  }
  if (DataSource*& capture = daq->capture_source; capture != nullptr) {
    if (capture->analysis != nullptr) {
      Release_AnalysisCollection(capture->analysis);
      std::free(capture->analysis);
    }
    if (capture->file != nullptr) {
      Release_FileData(capture->file);
      std::free(capture->file);
    }
    delete capture;
    capture = nullptr;
  }

  kordal::daq::DeleteWaitObjects(*daq);
  daq->slot_count = 0;
  // The stored half last: its channel, device, alarm and trigger lists and its arrays.
  kordal::daq::ReleaseDAQConfigLists(daq);
}

namespace {

// The state in which the analysis threads keep a result's statistics as well.
constexpr uint8_t kStoredWithStatistics = 4;

void EnableResult(AnalysisCollection* collection, uint32_t channel, uint32_t type) {
  AnalysisConfig* config = Find_AnalysisConfig(collection, channel);
  if (!config || !config->requested || type >= config->number_of_types) return;
  if (config->requested[type] > ANALYSIS_DEFAULT) config->requested[type] = kStoredWithStatistics;
}

void EnableResultInGroup(AnalysisCollection* collection, const StatisticsGroup& group, uint32_t type) {
  if (!group.members) return;
  for (uint32_t m = 0; m < group.number_of_members; ++m) EnableResult(collection, group.members[m], type);
}

}  // namespace

void DAQStructure::EnablePlottedResults(uint32_t source_kind, int32_t selector, uint32_t index, uint32_t channel) {
  AnalysisCollection* collection = daq_source ? daq_source->analysis : nullptr;
  if (!collection) return;
  const uint32_t groups = collection->groups ? collection->number_of_groups : 0;
  if (source_kind == 2 && selector >= 0) {
    if (selector <= 20) {
      EnableResult(collection, channel, index);
      return;
    }
    // Group statistics need the result of every cylinder of the group.
    for (uint32_t g = 0; g < groups; ++g) {
      const StatisticsGroup& group = collection->groups[g];
      bool holds = false;
      for (uint32_t m = 0; group.members && m < group.number_of_members; ++m)
        holds = holds || group.members[m] == channel;
      if (holds) {
        EnableResultInGroup(collection, group, index);
        return;
      }
    }
    return;
  }
  if (source_kind != 4 || !pressure_group_found || pressure_group >= groups) return;
  uint32_t type;
  switch (index) {
    case 10: type = AnalysisType::GROSS_IMEP; break;
    case 11: type = AnalysisType::NET_IMEP; break;
    case 12: type = AnalysisType::INDICATED_TORQUE; break;
    case 20: type = AnalysisType::INDICATED_TORQUE_LBFT; break;
    default: return;
  }
  EnableResultInGroup(collection, collection->groups[pressure_group], type);
}
