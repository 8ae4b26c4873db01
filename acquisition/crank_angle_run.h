#pragma once
// The crank-angle acquisition mode of the acquisition thread (DoCADAQ): one object per run,
// holding the run-local state that its three phases share.
//
// - Set-up (crank_angle_setup.cpp): configuration checks and the fall-back to the simulated
//   back-end, the run constants, the reference templates and sample rings, the NI-DAQmx
//   tasks (analogue, engine-speed counter, CDM check, clock debounce filter, digital) or the
//   simulated back-end, and the start hand-shake with the low-speed input thread.
// - Synchronisation (crank_angle_sync.cpp): each attempt restarts the tasks, drops the
//   samples between the trigger and the cycle start, reads one cycle, decides the 720-degree
//   phase from the cylinder pressures (moving the data by a revolution when it is wrong) and
//   delivers that cycle as the run's next.
// - Read loop and ending (crank_angle_read.cpp): a segment at a time, with engine speed,
//   CDM check, the standard channels at each cycle's close, resynchronisation, and at the end
//   the task clean-up, the user's message and the event to the main window.
//
// Everything here runs on the acquisition thread; the buffers are allocated once in the
// set-up (a failed allocation ends the run with -383) and nothing allocates per segment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/crank_angle_rules.h"
#include "acquisition/daq_thread.h"
#include "acquisition/sample_distribution.h"
#include "analysis/filters.h"
#include "daq/nidaqmx/ni_tasks.h"

namespace kordal::acquisition {

// Bits of a cycle's error flags (the CYCERR standard channel).
inline constexpr uint32_t kCycleCDMError = 0x200;
inline constexpr uint32_t kCycleReadProblem = 0x4000;
inline constexpr uint32_t kCycleLostSync = 0x10000;

class CrankAngleRun {
 public:
  explicit CrankAngleRun(DAQThread& thread);
  ~CrankAngleRun();
  CrankAngleRun(const CrankAngleRun&) = delete;
  CrankAngleRun& operator=(const CrankAngleRun&) = delete;

  // The whole run, from the checks to the end event.
  void Run();

 private:
  // ---- Set-up ----
  int32_t SetUp();
  int32_t CheckConfiguration();
  int32_t AllocateRun();
  void SetUpSyncParameters();
  int32_t SetUpNIDAQmx();
  // Steps of SetUpNIDAQmx. Each returns the status of its last driver call (negative: the
  // set-up stops there); those given a status hand it back when they make no call.
  int32_t ConfigureAnalogueTasks();
  void SetMaximumEngineSpeed();
  void PlaceAnalogueStreams();
  int32_t ConfigureStartTriggers(std::vector<std::string>* task_devices);
  int32_t ReserveAnalogueTasks();
  int32_t FindMasterTask(const std::vector<std::string>& task_devices, uint32_t* master, int32_t* category,
                         int32_t* bus);
  int32_t SetMasterTimebase(uint32_t master, int32_t category, int32_t bus, char* timebase, std::size_t size,
                            int32_t status);
  int32_t ConfigureSpeedTask(const char* engine, const char* sample_clock, const char* timebase);
  int32_t ConfigureCDMCheckTask();
  int32_t ConfigureClockFilter(int32_t category, int32_t status);
  int32_t SetXSeriesEdgeFilters();
  int32_t CreateClockFilterTask(double width);
  int32_t ConfigureDigitalTask(const char* sample_clock);
  int32_t ReserveOtherTasks(int32_t status);
  void SetUpSimulated();
  void WaitForLowSpeedTasks();
  int32_t CreateCounterTask(const char* name, TaskHandle* task, const char* counter, int32_t edge,
                            const char* clock_source, int32_t clock_edge, const char* counted, uint32_t input_buffer);

  // ---- Synchronisation ----
  int32_t SynchronisationAttempt(bool first);
  int32_t RestartTasks(bool first);
  int32_t DropTriggerOffset();
  int32_t ReadSyncCycle();
  int32_t MoveOneRevolution();
  bool DecidePhase();
  void DeliverFirstCycle();

  // ---- Read loop and ending ----
  int32_t ReadLoop();
  int32_t ReadSegment();
  int32_t ReadSimulatedSegment();
  void AfterSegment();
  void SegmentOutOfSync();
  void EndOfSegment();
  void CloseCycle(uint32_t stamp);
  void MeasureSpeedFromWindow();
  void MeasureSpeed(uint32_t counter_samples);
  void PublishSpeeds(uint32_t counter_samples);
  void UpdateCDMReadouts();
  void Distribute(uint32_t scans, uint32_t stamp);
  bool Finishing();
  void LoseSync(uint32_t flags);
  void End(int32_t result, bool normal);
  void ReportResult(int32_t result, bool normal);

  // ---- NI-DAQmx reads ----
  // Reads `scans` scans of every analogue task into the interleaved buffer from scan `at`;
  // *read receives the fewest scans a task delivered (*short_task names that task), *stamp the
  // clock after the first read.
  int32_t ReadAnalogue(uint32_t scans, uint32_t at, uint32_t* read, uint32_t* stamp, uint32_t* short_task);
  int32_t ReadDigital(uint32_t scans, uint32_t at, uint32_t* read);
  int32_t ReadCounter(TaskHandle task, int32_t scans, uint32_t* buffer, uint32_t capacity, uint32_t* read);
  int32_t StopTasks();
  int32_t StartTasks();
  // Stops and clears every task; 0, or the first failing DAQmxClearTask status (the tasks
  // the driver kept are cleared again before the next run).
  int32_t ClearTasks();

  // ---- Simulated back-end ----
  void GenerateSimulated(uint32_t scans, uint32_t at);
  float SimulatedSpeed(bool sync_phase) const;
  void FillSyntheticCounter(uint32_t at, uint32_t count, uint32_t first_position, double rpm);
  // Waits until the segment just generated is due in engine time and returns that time
  // (microseconds of the clock); the present time when pacing is off.
  int64_t PaceSimulated(float speed);

  bool simulated() const { return daq_.vendor == VENDOR_SIMULATED; }
  bool nidaqmx() const { return daq_.vendor == VENDOR_NIDAQMX; }

  DAQThread& thread_;
  DAQStructure& daq_;
  FileData& file_;
  EventSink& events_;

  // Run constants.
  uint32_t strokes_ = 4;
  uint32_t ppr_ = 0;                // DAQ pulses per revolution
  uint32_t missing_teeth_ = 0;      // simulated interpolation only
  uint32_t samples_per_cycle_ = 0;  // S
  uint32_t segments_ = 0;           // G
  uint32_t segment_samples_ = 0;    // n = S / G
  uint32_t ring_length_ = 0;
  uint32_t file_resolution_ = 0;
  uint32_t samples_per_pulse_ = 0;  // file resolution / DAQ PPR
  float trigger_offset_ = 0.0f;     // effective, degrees
  CDMWindow cdm_;
  bool cdm_check_ = false;
  uint32_t counter_max_ = 0;
  double timebase_ = 0.0;
  SpeedConstants constants_;
  uint32_t speed_channel_ = 0;
  bool speed_channel_found_ = false;

  // Channels and their streams.
  std::vector<DAQChannel*> channels_;
  std::vector<uint64_t> ring_sizes_;
  std::vector<std::vector<float>> weights_;  // per channel, between pulses (empty: on pulses)
  std::vector<float> rings_;
  std::vector<ChannelStream> streams_;
  FilterState filter_{};
  bool filter_ready_ = false;
  uint32_t analogue_stride_ = 0;
  uint32_t digital_stride_ = 0;
  std::vector<double> analogue_;       // S x analogue stride
  std::vector<uint32_t> digital_;      // S x digital stride
  std::vector<uint32_t> counter_;      // S counter samples
  std::vector<uint32_t> cdm_samples_;  // samples per segment

  // Synchronisation.
  bool sync_enabled_ = false;
  std::vector<uint32_t> pressure_channels_;  // list indices of the cylinder-pressure channels
  std::vector<uint32_t> compression_positions_, exhaust_positions_;
  uint32_t dropped_samples_ = 0;
  bool in_sync_ = false;
  bool finishing_ = false;
  StopAtCycleEnd stop_at_cycle_end_;  // a stop asked for waits for every channel's cycle
  bool first_cycle_read_ = false;

  // Read loop.
  uint32_t segment_ = 0;
  uint32_t error_flags_ = 0;
  std::vector<uint32_t> window_;     // G segment tick counts
  std::vector<uint32_t> tick_ring_;  // S counter samples at their pulse positions
  uint64_t cumulative_ticks_ = 0;
  uint64_t cycle_ticks_ = 0;
  float speed_ = 0.0f;
  uint32_t stamp_ = 0;
  uint32_t counter_samples_ = 0;  // counter samples of the last segment
  uint32_t cdm_count_ = 0;
  uint32_t last_cdm_value_ = 0;
  bool cdm_previous_ = false;
  uint32_t cdm_quiet_segments_ = 0;
  bool cdm_armed_ = false;
  uint32_t cdm_arming_count_ = 0;
  uint32_t trigger_previous_ = 0;
  float trigger_speed_ = 0.0f;
  int32_t last_status_ = 0;

  // NI-DAQmx tasks.
  NITaskSet tasks_;
  std::vector<uint32_t> task_widths_;   // analogue channels of each task
  std::vector<uint32_t> task_offsets_;  // first column of each task in the combined scan
  char master_device_[256] = {};
  TaskHandle speed_task_ = nullptr;
  TaskHandle cdm_task_ = nullptr;
  TaskHandle filter_task_ = nullptr;
  TaskHandle digital_task_ = nullptr;
  float buffer_usage_ = 0.0f;

  // Simulated back-end.
  uint32_t read_offset_ = 0;
  int32_t simulated_cycle_ = 0;
  float reported_speed_ = 1000.0f;
  int64_t last_segment_us_ = 0;
  int64_t next_due_us_ = 0;
  uint32_t synthetic_trigger_ = 0;
};

}  // namespace kordal::acquisition
