// The Online, Record and Clear commands' rules on a bare DAQStructure: the Online toggle's
// table over vendors, remote-unit states, run states and DAQStatus values; the flags and
// requests the Record toggle raises; and Clear over the live file of a simulated set-up
// (every buffer of the whole cycle ring, the results, the name and the counters).
#include "app/run/acquisition_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "app/run/acquisition_start.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"

namespace {

using namespace kordal::app;

// The run states passed to OnlineToggleFor as its second argument. 4 is also the state the
// acquisition's initialisation hands to the run buttons.
constexpr int32_t kStarting = 1, kOnline = 2, kStopping = 3, kOffline = 4;

// ---- Online ---------------------------------------------------------------------------------

struct RemoteCase {
  uint32_t remoteState;
  int32_t runState;
  OnlineToggle want;
};

// The unit's state picks the group (2, 3 and 5 running, 1 and 4 not) and the run state tells
// whether the buttons already agree with it. Unit state 5 with run state 4 wants kShowOnline, so
// that press only corrects the buttons; with run state 2 the same unit wants kGoOffline.
TEST(OnlineToggle, ARemoteUnitFirstBringsTheButtonsInLineThenToggles) {
  const RemoteCase cases[] = {
      // Starting, online or recording: offline from the online state, else only shown online.
      {2, kOnline, OnlineToggle::kGoOffline},
      {3, kOnline, OnlineToggle::kGoOffline},
      {5, kOnline, OnlineToggle::kGoOffline},
      {5, kOffline, OnlineToggle::kShowOnline},
      {3, kStarting, OnlineToggle::kShowOnline},
      {2, kStopping, OnlineToggle::kShowOnline},
      // Stopped or stopping: online from the offline state, else only shown offline.
      {1, kOffline, OnlineToggle::kGoOnline},
      {4, kOffline, OnlineToggle::kGoOnline},
      {1, kOnline, OnlineToggle::kShowOffline},
      {4, kStopping, OnlineToggle::kShowOffline},
      // Not connected, or a state the unit never reports.
      {0, kOffline, OnlineToggle::kNothing},
      {0, kOnline, OnlineToggle::kNothing},
      {6, kOffline, OnlineToggle::kNothing},
  };
  for (const RemoteCase& c : cases) {
    DAQStructure daq;
    // The vendor selects the remote rules. By the local rules the DAQ_RUNNING stored below would
    // give kGoOffline in each case, so a row wanting anything else fails if the local status is
    // used.
    daq.vendor = VENDOR_REMOTE;
    // The local status does not matter for a remote unit.
    daq.daq_status.store(DAQ_RUNNING);
    daq.remote_state.store(c.remoteState);
    EXPECT_EQ(OnlineToggleFor(daq, c.runState), c.want) << "remote " << c.remoteState << " run " << c.runState;
  }
}

TEST(OnlineToggle, LocallyTheDAQStatusDecides) {
  const struct {
    uint32_t status;
    OnlineToggle want;
  } cases[] = {{DAQ_OFFLINE, OnlineToggle::kGoOnline},
               {DAQ_STARTING, OnlineToggle::kNothing},
               {DAQ_RUNNING, OnlineToggle::kGoOffline},
               {DAQ_FINISHING, OnlineToggle::kNothing},
               {DAQ_ENDED, OnlineToggle::kNothing}};
  // Two vendors, five statuses and four run states make 40 combinations. The wanted value comes
  // from the status alone, so a result that varies with the run state or the vendor fails.
  for (uint32_t vendor : {VENDOR_SIMULATED, VENDOR_NIDAQMX})
    for (const auto& c : cases)
      for (int32_t run_state : {kStarting, kOnline, kStopping, kOffline}) {
        DAQStructure daq;
        daq.vendor = vendor;
        // Under the remote rules 5 with kOffline would give kShowOnline, whereas DAQ_OFFLINE here
        // wants kGoOnline, so a mix-up of the two paths shows.
        daq.remote_state.store(5);  // a remote unit's state does not matter locally
        daq.daq_status.store(c.status);
        EXPECT_EQ(OnlineToggleFor(daq, run_state), c.want) << "status " << c.status << " run " << run_state;
      }
}

// ---- Record ---------------------------------------------------------------------------------

TEST(RecordToggle, TwiceOnARemoteUnitRequestsTheStartThenTheStop) {
  DAQStructure daq;
  daq.vendor = VENDOR_REMOTE;
  daq.daq_status.store(DAQ_OFFLINE);  // the unit runs, not the local acquisition
  // On a remote unit the toggle flips recording_active itself, 0 to 1 and back to 0, and raises
  // the request that matches the new value. The local status stays DAQ_OFFLINE throughout and must
  // not block it.
  EXPECT_EQ(ToggleRecordingFlags(&daq), RecordToggle::kRemote);
  EXPECT_EQ(daq.recording_active.load(), 1);
  EXPECT_EQ(daq.remote_start_recording_request.load(), 1);
  EXPECT_EQ(daq.remote_stop_recording_request.load(), 0);
  EXPECT_EQ(ToggleRecordingFlags(&daq), RecordToggle::kRemote);
  EXPECT_EQ(daq.recording_active.load(), 0);
  EXPECT_EQ(daq.remote_stop_recording_request.load(), 1);
}

TEST(RecordToggle, OutsideARunNothingChanges) {
  EXPECT_EQ(ToggleRecordingFlags(nullptr), RecordToggle::kNothing);
  // The four statuses other than DAQ_RUNNING, each with recording off and on: the toggle must
  // neither start a recording nor end one that is marked active.
  for (uint32_t status : {DAQ_OFFLINE, DAQ_STARTING, DAQ_FINISHING, DAQ_ENDED})
    for (uint8_t recording : {0, 1}) {
      DAQStructure daq;
      daq.vendor = VENDOR_SIMULATED;
      daq.daq_status.store(status);
      daq.recording_active.store(recording);
      // Set to 1 beforehand because a successful start by hand clears this flag; from 0 a wrong
      // clear would go unnoticed.
      daq.recording_started_by_host.store(1);
      EXPECT_EQ(ToggleRecordingFlags(&daq), RecordToggle::kNothing) << status;
      EXPECT_EQ(daq.recording_active.load(), recording);
      EXPECT_EQ(daq.recording_started_by_host.load(), 1);
      EXPECT_EQ(daq.recording_stopped_by_user.load(), 0);
      EXPECT_EQ(daq.remote_start_recording_request.load() + daq.remote_stop_recording_request.load(), 0);
    }
}

TEST(RecordToggle, StoppingATestBedRecordingMarksTheUsersStop) {
  DAQStructure daq;
  daq.vendor = VENDOR_SIMULATED;
  daq.daq_status.store(DAQ_RUNNING);
  daq.recording_active.store(1);
  // With the host's mark set, ending the recording must also set recording_stopped_by_user, which
  // tells this stop from one the host asked for.
  daq.recording_started_by_host.store(1);
  EXPECT_EQ(ToggleRecordingFlags(&daq), RecordToggle::kStopped);
  EXPECT_EQ(daq.recording_active.load(), 0);
  EXPECT_EQ(daq.recording_stopped_by_user.load(), 1);
  // The requests belong to the remote path; a local stop changes only the local flags.
  EXPECT_EQ(daq.remote_stop_recording_request.load(), 0);
}

TEST(RecordToggle, StartingByHandIsNoTestBedRecording) {
  DAQStructure daq;
  daq.vendor = VENDOR_SIMULATED;
  daq.daq_status.store(DAQ_RUNNING);
  // A mark left from an earlier host recording. The toggle has to drop it, or the recording about
  // to start by hand would count as the host's.
  daq.recording_started_by_host.store(1);
  EXPECT_EQ(ToggleRecordingFlags(&daq), RecordToggle::kStart);
  EXPECT_EQ(daq.recording_started_by_host.load(), 0);
  EXPECT_EQ(daq.recording_active.load(), 0) << "the window starts the recording";
  EXPECT_EQ(daq.remote_start_recording_request.load(), 0);
}

// ---- Clear ----------------------------------------------------------------------------------

class ClearAcquisition : public ::testing::Test {
 protected:
  // The order matters: the analysis types come first, the source is attached before the template
  // is applied, and the ring is filled only once its buffers exist.
  void SetUp() override {
    Initialise_Analysis_Types();
    source_ = NewAcquisitionDataSource();
    daq_.daq_source = source_;
    ResetDAQConfig(&daq_, 11, "");  // the simulated sixteen-cylinder engine
    // Set after the template is applied and before the structures are built from them: 20 shown
    // cycles plus 5 buffer cycles make a ring of 25.
    daq_.cycles = 20;
    daq_.buffer_cycles = 5;
    ASSERT_TRUE(InitialiseDAQStructures(source_->file, source_->analysis, &daq_, daq_.clock_type,
                                        daq_.cycles + daq_.buffer_cycles, daq_.cycles));
    // The file counts the 20 shown cycles, not the 25 allocated, so a clear that went by this
    // count would miss the last five slots.
    ASSERT_EQ(source_->file->number_of_cycles, 20u);
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 4));
    // The name and both display cycles differ from what a clear leaves ("Data Acquisition" and 0),
    // so each check can tell a cleared value from an untouched one.
    source_->display_name = "Recorded run";
    daq_.display_cycle.store(17);
    daq_.refreshed_display_cycle.store(16);
    FillRing(1.0f);
  }
  // The source is detached from the record and then freed through source_, which still points to
  // it in the test that sets daq_source to null itself. The analysis types go last, the reverse of
  // SetUp.
  void TearDown() override {
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
    FreeAcquisitionDataSource(source_);
    Free_Analysis_Types();
  }

  // The values of every loaded channel over the whole ring (25 cycles) and of every requested
  // cycle result (one per ring cycle), each as a pointer and a count.
  struct Buffer {
    // Points into the live file or a result and owns nothing; valid only while those structures
    // stay allocated.
    float* data;
    size_t count;
    std::string name;
  };
  std::vector<Buffer> Buffers() {
    std::vector<Buffer> buffers;
    const FileData* file = source_->file;
    const size_t ring = daq_.cycles + daq_.buffer_cycles;
    for (uint32_t i = 0; i < file->number_of_channels; ++i) {
      const ChannelData& c = file->channels[i];
      if (!c.loaded || !c.data) continue;
      // Crank-angle and frequency channels hold samples_per_cycle values for each ring cycle,
      // cycle channels one. With 720 samples that is 720 * 25 = 18000 values against 25. Other
      // abscissas are counted once, without the ring.
      const bool per_cycle = c.abscissa.type == ABSCISSA_CRANKANGLE || c.abscissa.type == ABSCISSA_FREQUENCY;
      const size_t count = per_cycle                           ? size_t{c.samples_per_cycle} * ring
                           : c.abscissa.type == ABSCISSA_CYCLE ? ring
                                                               : c.samples_per_cycle;
      buffers.push_back({c.data, count, c.name});
    }
    const AnalysisCollection* collection = source_->analysis;
    for (uint32_t n = 0; n < collection->number_of_configs; ++n) {
      const AnalysisConfig& config = collection->configs[n];
      // Both arrays are tested for null before they are indexed, so a configuration without
      // results or requests adds nothing.
      for (uint32_t k = 0; config.results && config.requested && k < config.number_of_types; ++k)
        if (config.requested[k] != ANALYSIS_OFF && config.results[k].data &&
            config.results[k].abscissa.type == ABSCISSA_CYCLE)
          buffers.push_back({config.results[k].data, ring, "result"});
    }
    return buffers;
  }
  // The statistics of every configuration: its channel's and those of its requested results.
  std::vector<CycleStatistics*> Statistics() {
    std::vector<CycleStatistics*> statistics;
    AnalysisCollection* collection = source_->analysis;
    for (uint32_t n = 0; n < collection->number_of_configs; ++n) {
      AnalysisConfig& config = collection->configs[n];
      // The channel's own statistics are a member of the configuration and need no null test,
      // unlike the cycle_statistics array below.
      statistics.push_back(&config.channel_statistics);
      for (uint32_t k = 0; config.cycle_statistics && config.requested && k < config.number_of_types; ++k)
        if (config.requested[k] != ANALYSIS_OFF) statistics.push_back(&config.cycle_statistics[k]);
    }
    return statistics;
  }
  void FillRing(float value) {
    for (const Buffer& b : Buffers()) std::fill(b.data, b.data + b.count, value);
    // Sets just the two fields that Left() looks at; the other statistics fields are neither
    // filled nor checked.
    for (CycleStatistics* statistics : Statistics()) statistics->mean = statistics->maximum = value;
  }
  // The values of the buffers and the statistics that are not 0.
  size_t Left() {
    // One count over the samples, the cycle results and the statistics, so 0 means that nothing
    // filled by FillRing survived. It reads through source_ and works even when the record has no
    // source.
    size_t left = 0;
    for (const Buffer& b : Buffers())
      left += static_cast<size_t>(std::count_if(b.data, b.data + b.count, [](float v) { return v != 0.0f; }));
    for (const CycleStatistics* statistics : Statistics())
      left += (statistics->mean != 0.0f) + (statistics->maximum != 0.0f);
    return left;
  }

  DAQStructure daq_;
  // Owned by the fixture; daq_.daq_source is a second pointer to the same object.
  DataSource* source_ = nullptr;
};

TEST_F(ClearAcquisition, EmptiesTheWholeRingAndReleasesTheCounters) {
  // These three guard the check after the clear: with empty lists or an unfilled ring, Left()
  // would be 0 without any clearing.
  ASSERT_GT(Buffers().size(), 16u);
  ASSERT_GT(Statistics().size(), 16u);
  ASSERT_GT(Left(), 0u);
  ASSERT_TRUE(ClearAcquisitionData(&daq_));
  EXPECT_EQ(Left(), 0u) << "the buffer cycles beyond the shown ones are cleared too";
  // The clear changes the count, not the allocation: no cycle is left to show, yet Held_Cycles
  // still gives 20 + 5.
  EXPECT_EQ(source_->file->number_of_cycles, 0u) << "the emptied ring holds no cycle to show";
  EXPECT_EQ(Held_Cycles(source_->file), 25u) << "the whole ring stays allocated";
  EXPECT_EQ(source_->analysis->configs[0].cycles, 0u);
  EXPECT_EQ(source_->display_name, "Data Acquisition");
  // The counters are gone, not set to zero, so code that runs after a clear must expect null here
  // until CreateRunWaitObjects is called again.
  EXPECT_EQ(daq_.acquired_counts, nullptr);
  EXPECT_EQ(daq_.analysed_counts, nullptr);
  EXPECT_EQ(daq_.display_cycle.load(), 0u);
  EXPECT_EQ(daq_.refreshed_display_cycle.load(), 0u);
  // The next run start allocates them again.
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 4));
  EXPECT_NE(daq_.acquired_counts, nullptr);
  EXPECT_NE(daq_.analysed_counts, nullptr);
}

TEST_F(ClearAcquisition, OnlyWhileOffline) {
  // A refused clear must change nothing at all. The state is checked once after the five refusals,
  // against the values SetUp left.
  for (uint32_t status : {DAQ_STARTING, DAQ_RUNNING, DAQ_FINISHING, DAQ_ENDED}) {
    daq_.daq_status.store(status);
    EXPECT_FALSE(ClearAcquisitionData(&daq_)) << status;
  }
  EXPECT_FALSE(ClearAcquisitionData(nullptr));
  EXPECT_GT(Left(), 0u);
  EXPECT_EQ(source_->display_name, "Recorded run");
  EXPECT_NE(daq_.acquired_counts, nullptr);
  EXPECT_EQ(daq_.display_cycle.load(), 17u);
}

TEST_F(ClearAcquisition, WithoutALiveSourceOnlyTheCountersGo) {
  // The clear still succeeds and releases the counters, but it reaches the data only through
  // daq_source, so the filled ring stays as it was.
  daq_.daq_source = nullptr;
  EXPECT_TRUE(ClearAcquisitionData(&daq_));
  EXPECT_EQ(daq_.acquired_counts, nullptr);
  EXPECT_EQ(daq_.display_cycle.load(), 0u);
  EXPECT_GT(Left(), 0u);
}

}  // namespace
