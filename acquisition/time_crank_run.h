#pragma once
// The time-to-crank-angle mode of the acquisition thread (DoTimeToCADAQ): a toothed trigger
// wheel (CPS), the optional camshaft signal (CID) and every analogue channel sampled in time
// on one NI-DAQmx sample clock; the teeth are found in software and each tooth period is
// interpolated into crank-angle samples, which are handed over like the crank-angle mode's.
// One object per run, in three stages:
//
// - Set-up (time_crank_setup.cpp): checks, the debug log, the wheel's constants and tables,
//   the per-channel rings, the analogue tasks and the digital CPS/CID task, the start
//   hand-shake with the low-speed input thread and the task start.
// - Read loop (time_crank_read.cpp): blocks of time samples into the time rings, signal levels,
//   the crank edge filter and camshaft edges, the tooth tracker, the interpolation of each
//   tooth period into every channel's crank-angle ring (DistributeSamples completes and hands
//   over the cycles), segments and the standard channels, the 720-degree phase decision, the
//   raw time channels, resyncs and resync requests.
// - Ending: tasks cleared, the debug log's summary line, the user's message and the end event.
//
// Everything runs on the acquisition thread; every buffer is allocated in the set-up (a failed
// allocation ends the run with -383) and the read loop allocates nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/sample_distribution.h"
#include "acquisition/time_crank_rules.h"
#include "acquisition/time_crank_signals.h"
#include "acquisition/tooth_tracker.h"
#include "analysis/filters.h"
#include "daq/nidaqmx/ni_tasks.h"

namespace kordal::acquisition {

// Where the debug log of the time-to-crank-angle mode is written: the program installs a
// source that reads (and, when missing, stores) its "Pathnames/DAQLog" setting; without one
// the log goes to DefaultDAQLogPath.
using DAQLogPathSource = std::string (*)();
void SetDAQLogPathSource(DAQLogPathSource source);
// The user's data folder ($XDG_DATA_HOME, else ~/.local/share) with
// "Meridel/KordalRT/Time_DAQ_Log.txt": the program's support folder, from which the DAQ
// debug report is uploaded.
std::string DefaultDAQLogPath();

class TimeCrankRun {
 public:
  explicit TimeCrankRun(DAQThread& thread);
  ~TimeCrankRun();
  TimeCrankRun(const TimeCrankRun&) = delete;
  TimeCrankRun& operator=(const TimeCrankRun&) = delete;

  void Run();

 private:
  // ---- Set-up ----
  int32_t SetUp();
  int32_t CheckConfiguration();
  int32_t BuildTables();
  int32_t AllocateChannels();
  int32_t ConfigureAnalogue();
  void FindSensors();
  int32_t ConfigureDigital();
  int32_t AllocateTimeBuffers();
  void WaitForLowSpeedTasks();
  int32_t StartTasks();
  void OpenDebugLog();

  // ---- Read loop ----
  int32_t ReadLoop();
  int32_t ReadPass(bool* failed, uint32_t* count);
  void ReadFailure(uint32_t reason, uint32_t kind, int32_t status);
  void ResyncReset();
  void ProcessBlock(uint32_t count);
  // Steps of ProcessBlock.
  void ReadLevels(uint32_t count);
  void FollowEdges(uint32_t count);
  void FollowCam(bool high, bool rising_cam, uint64_t at, uint32_t w);
  void PublishFilterRates();
  void CheckForLostTeeth(uint32_t count);
  void AdaptThresholds(uint32_t count);
  uint32_t SamplesSinceTooth();
  void ChooseNextReadBlock(uint32_t since_tooth);
  void OnTooth(uint64_t at);
  void OnCamEdge(uint64_t at);
  void Interpolate(const ToothEvent& e, uint64_t at);
  void AfterInterpolation(const ToothEvent& e, uint64_t at);
  void DecidePhase();
  void ShiftOneRevolution();
  void CompleteSegment();
  void CloseCycle();
  void Resync(uint32_t reason, uint64_t at, bool was_in_sync);
  void StoreTimeChannels(uint32_t count);
  int32_t RestartTasks();
  void Mark(uint64_t at, int32_t marker);
  // True once the run is to end: at once when deleted or aborted; a stop once every channel
  // has handed over the same cycles (StopAtCycleEnd).
  bool StopAsked();

  // ---- Ending ----
  void End(int32_t result, bool stopped);
  void ReportResult(int32_t result, bool stopped);
  void DebugLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool triggered() const;

  DAQThread& thread_;
  DAQStructure& daq_;
  FileData& file_;
  EventSink& events_;

  // Constants of the run.
  uint32_t resolution_ = 0, strokes_ = 4, revolutions_ = 2;
  uint32_t positions_per_cycle_ = 0;  // N
  uint32_t physical_teeth_ = 0;       // physical teeth per cycle
  uint32_t ppr_ = 0;                  // P, output samples per revolution
  uint32_t cycle_samples_ = 0;        // C
  uint32_t segments_ = 0;
  uint32_t teeth_per_segment_ = 0, max_segment_teeth_ = 0;
  double cycle_period_1rpm_ = 0, segment_period_1rpm_ = 0, correction_segments_ = 0;
  GapWindow gap_;
  WheelGeometry wheel_;
  ToothTable teeth_;
  std::vector<uint32_t> segment_size_, segment_tooth_;
  uint32_t ring_length_ = 0;
  uint32_t rate_ = 0;         // acquisition rate, Hz
  uint32_t time_length_ = 0;  // L
  uint32_t glitch_samples_ = 0;
  uint32_t time_channel_length_ = 0;
  uint32_t longest_gap_ = 0;
  uint32_t samples_10ms_ = 0, samples_200ms_ = 0;
  float segment_samples_1rpm_ = 0;
  double ms_per_sample_ = 0;

  // Channels.
  std::vector<DAQChannel*> channels_;
  std::vector<uint64_t> ring_sizes_;
  std::vector<std::vector<float>> weights_;  // per channel, between pulses (empty: on pulses)
  std::vector<std::vector<float>> rings_;    // crank-angle rings, 2 C each
  std::vector<ChannelStream> streams_;
  StopAtCycleEnd stop_at_cycle_end_;  // a stop asked for waits for every channel's cycle
  std::vector<int64_t> start_positions_;
  std::vector<uint32_t> time_index_;  // each channel's time ring
  std::vector<std::vector<float>> time_rings_;
  std::vector<double> interpolated_;  // one tooth's output samples, interleaved by channel
  FilterState filter_{};
  bool filter_ready_ = false;
  uint32_t pressure_count_ = 0;

  // Tasks and reads.
  NITaskSet tasks_;
  bool tasks_made_ = false;
  TaskHandle digital_task_ = nullptr;
  char start_trigger_[256] = {};
  bool cps_digital_ = true, cid_digital_ = true;
  int32_t cps_column_ = -1, cid_column_ = -1;  // analogue sensors' scan columns
  bool camshaft_ = false;
  uint32_t digital_lines_ = 0;
  uint32_t cid_line_ = 0;
  std::vector<double> scan_;  // interleaved analogue scans of one read
  std::vector<std::vector<double>> task_reads_;
  std::vector<uint32_t> task_offsets_;
  std::vector<uint32_t> digital_;  // digital scans of one read
  std::vector<uint8_t> crank_levels_, cam_levels_;
  std::vector<int32_t> level_trace_;  // crank level and markers of the block
  std::vector<uint8_t> crank_state_ring_, cam_state_ring_;
  uint32_t read_block_ = 0;
  uint32_t backlog_ = 0;
  uint32_t read_time_ = 0;
  bool restart_tasks_ = false;

  // Signals and tracking.
  SchmittTrigger cps_, cid_;
  CrankEdgeFilter edges_;
  bool cam_high_ = false;
  ToothTracker tracker_;
  WheelProfile profile_;
  bool waiting_first_tooth_ = true;
  bool phase_open_ = false, phase_ready_ = false;
  uint64_t sample_ = 0;       // samples read in the run (absolute sample number of the next)
  uint64_t block_start_ = 0;  // absolute number of the block's first sample
  uint32_t block_count_ = 0;
  uint32_t write_pos_ = 0;      // time ring write position
  uint64_t last_tooth_at_ = 0;  // absolute sample of the last tooth
  bool have_tooth_ = false;
  uint64_t last_cam_at_ = 0;
  bool have_cam_ = false;
  double last_cam_ms_ = 0;
  uint32_t glitch_stretch_ = 0;
  uint64_t quiet_samples_ = 0;
  uint32_t teeth_outside_sync_ = 0;
  bool edge_in_block_ = false;
  bool tooth_in_block_ = false;
  bool full_cycle_seen_ = false;  // the cycle tooth count reached the physical teeth once in the run
  uint32_t cycle_tooth_count_ = 0;
  std::vector<double> periods_;  // tooth periods, ring of physical teeth per cycle
  uint32_t period_head_ = 0, period_count_ = 0;
  std::vector<double> segment_durations_;

  // Cycle assembly.
  uint32_t cycle_counter_ = 0;
  uint32_t current_segment_ = 0;
  uint32_t segment_teeth_ = 0;
  double segment_time_ = 0;
  double cycle_duration_ = 0, last_cycle_duration_ = 0;
  uint32_t error_flags_ = 0;
  uint64_t cumulative_time_ = 0;
  uint32_t tooth_stamp_ = 0;
  bool resync_shift_ = false;

  // Time channels.
  bool time_recording_ = false;
  bool restart_recording_ = false;
  bool time_enabled_ = false;
  uint32_t time_position_ = 0;
  bool time_wrapped_ = false;
  bool first_tooth_logged_ = false;
  uint32_t first_time_channel_ = 0;

  // Debug log and summary.
  FILE* log_ = nullptr;
  RunSummary summary_;
  uint32_t total_stops_ = 0;
  bool stopped_ = false;
};

}  // namespace kordal::acquisition
