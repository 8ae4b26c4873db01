// The Online, Record and Clear commands' rules (see app/run/acquisition_commands.h).
#include "app/run/acquisition_commands.h"

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"

namespace kordal::app {

namespace {

constexpr int32_t kOnlineRunState = 2;
constexpr int32_t kOfflineRunState = 4;

OnlineToggle RemoteOnlineToggle(uint32_t remote_state, int32_t run_state) {
  switch (remote_state) {
    case 2:
    case 3:
    case 5: return run_state == kOnlineRunState ? OnlineToggle::kGoOffline : OnlineToggle::kShowOnline;
    case 1:
    case 4: return run_state == kOfflineRunState ? OnlineToggle::kGoOnline : OnlineToggle::kShowOffline;
    default: return OnlineToggle::kNothing;
  }
}

// The emptied ring holds no cycle: its views show none.
void ClearLiveData(const DAQStructure& daq, DataSource* source) {
  kordal::daq::ClearRing(source->file, source->analysis, daq.cycles + daq.buffer_cycles, 0);
  source->display_name = "Data Acquisition";
}

}  // namespace

OnlineToggle OnlineToggleFor(const DAQStructure& daq, int32_t run_state) {
  if (daq.vendor == VENDOR_REMOTE) return RemoteOnlineToggle(daq.remote_state.load(), run_state);
  switch (daq.daq_status.load()) {
    case DAQ_RUNNING: return OnlineToggle::kGoOffline;
    case DAQ_OFFLINE: return OnlineToggle::kGoOnline;
    default: return OnlineToggle::kNothing;
  }
}

RecordToggle ToggleRecordingFlags(DAQStructure* daq) {
  if (daq == nullptr) return RecordToggle::kNothing;
  if (daq->vendor == VENDOR_REMOTE) {
    if (daq->recording_active.load() != 0) {
      daq->recording_active.store(0);
      daq->remote_stop_recording_request.store(1);
    } else {
      daq->recording_active.store(1);
      daq->remote_start_recording_request.store(1);
    }
    return RecordToggle::kRemote;
  }
  if (daq->daq_status.load() != DAQ_RUNNING) return RecordToggle::kNothing;
  if (daq->recording_active.load() != 0) {
    // The mark first: the recording thread may report the end as soon as the flag drops.
    daq->recording_stopped_by_user.store(1);
    daq->recording_active.store(0);
    return RecordToggle::kStopped;
  }
  daq->recording_started_by_host.store(0);
  return RecordToggle::kStart;
}

bool ClearAcquisitionData(DAQStructure* daq) {
  if (daq == nullptr || daq->daq_status.load() != DAQ_OFFLINE) return false;
  if (daq->daq_source != nullptr) ClearLiveData(*daq, daq->daq_source);
  kordal::daq::ReleaseCycleCounts(daq);
  daq->display_cycle.store(0);
  daq->refreshed_display_cycle.store(0);
  return true;
}

}  // namespace kordal::app
