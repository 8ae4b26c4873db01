#pragma once
// The DAQStructure: the one record of the process that describes the acquisition of the
// test cell and carries its run-time hand-over area.
//
// The persistent half (counts, channel lists, acquisition options, clock and trigger,
// alarms, CAN, priorities, AK, recording, simulator, low-speed log, TDC determination and
// XCP) is what the .daq file stores, and is the base DAQPersistent; the run-time half is
// never stored. Members keep the order and names of the record's definition, except that
// the low-speed log list closes the persistent half. Fixed text fields are NUL-terminated
// UTF-8; `string` members are std::string in UTF-8.
//
// Creation is construction: every member is zero or empty except `daq_status` 1,
// `state_simulator` 1, `ls_log_state` 1, `config_busy` 1 and `display_interval` 10; the acquisition
// initialisation, ResetDAQConfig and the configuration file give the rest. The lists
// must be released with FreeDAQConfig before destruction.
//
// Threads and locks (the record stays free of the widget library):
// - `device_mutex` and `config_mutex` are std::recursive_mutex: the thread that holds one
//   may take it again (the templates inside ResetDAQConfig, discovery inside the
//   acquisition initialisation), and only its outermost release lets another thread in.
//   Where both are taken, `device_mutex` first; the application-options link's lock
//   (daq/app_options_link.h) only inside them.
// - The run's wait pairs and the slot mutexes and conditions are std::mutex and
//   std::condition_variable (CreateRunWaitObjects); the resident threads' conditions,
//   owned by the main window, are std::condition_variable too.
// - Run-time words that threads read or write without a lock are std::atomic, the
//   per-slot arrays included; `daq_status` is the word that stops worker loops.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "daq/alarm_records.h"
#include "daq/can_records.h"
#include "daq/channel_records.h"
#include "daq/device_info.h"
#include "daq/xcp_connection.h"
#include "util/shared_word.h"

struct DataSource;  // diagram/data_source.h

// Acquisition back-ends of `vendor`; only 7, 8 and 9 have back-ends.
enum DAQVendor : uint32_t {
  VENDOR_ADLINK = 1,
  VENDOR_ADVANTECH = 2,
  VENDOR_AGILENT = 3,
  VENDOR_DATA_TRANSLATION = 4,
  VENDOR_IOTECH = 5,
  VENDOR_MEASUREMENT_COMPUTING = 6,
  VENDOR_NIDAQMX = 7,
  VENDOR_SIMULATED = 8,
  VENDOR_REMOTE = 9,
};

enum DAQStatus : uint32_t {
  DAQ_OFFLINE = 1,
  DAQ_STARTING = 2,
  DAQ_RUNNING = 3,
  DAQ_FINISHING = 4,
  DAQ_ENDED = 5,  // the acquisition thread has ended
};

enum DAQSubState : uint32_t {
  DAQ_THREAD_STARTED = 1,
  CONFIGURING_DAQ = 2,
  VENDOR_CONFIG_COMPLETE = 3,
  SEARCHING_FOR_MISSING_TOOTH = 4,
  WAITING_FOR_TRIGGER = 5,
  DETERMINING_720_SYNC = 6,
  READY_TO_ACQUIRE = 7,
  ACQUIRING = 8,
  FINISHING_DAQ = 9,
  ERROR_DURING_DAQ = 10,
  WAITING_FOR_FIRST_TOOTH = 11,
  SEARCHING_FOR_CAMSHAFT_PATTERN = 12,
  SEARCHING_FOR_FIRST_EDGE = 13,
  DISCARDING_TEETH_FOR_SYNC = 14,
  CONFIGURING_CALCULATIONS = 15,
  CONFIGURING_CRANK_SENSOR = 16,
  CONFIGURING_ABSCISSA = 17,
  CONFIGURING_TASKS = 18,
  FINAL_CONFIGURATION = 19,
  STARTING_TASKS = 20,
  REMOTE_COMMS_ERROR = 21,
};

enum ThreadState : uint32_t {
  THREAD_IDLE = 1,
  THREAD_INITIALISING = 2,
  THREAD_RUNNING = 3,
  THREAD_FINISHING = 4,
  THREAD_DONE = 5,
};

enum LSLogState : uint32_t {
  LS_LOG_STOPPED = 1,
  LS_LOG_LOGGING = 2,
};

// The XCP slave's state while it is paused and waits for a follow-up request.
inline constexpr uint32_t XCP_STATE_PAUSED = 3;

// Bits of `realtime_stats`.
enum RealtimeStats : uint32_t {
  STATS_CYLINDER = 1,
  STATS_CYCLE = 2,
  STATS_ENGINE_CYLINDER_MEANS = 4,
  STATS_ENGINE_MEAN = 8,
  STATS_CRANK_ANGLE = 16,
};

// Bits of `monitor_flags`, the alarm thread's DAQ monitoring word (0 while not running).
enum MonitorFlags : uint32_t {
  MONITOR_KEEPING_UP = 0x01,        // no analysed slot lags
  MONITOR_ANALYSIS_SLOW = 0x02,     // a slot lags more than a twentieth of the ring
  MONITOR_ANALYSIS_FAILING = 0x04,  // a slot lags more than a tenth of the ring
  MONITOR_NO_CHANNELS = 0x08,       // no slot watched
  MONITOR_POLYTROPIC_ERROR = 0x10,  // a compression polytropic index left 1.0 .. 1.5; kept until reset
  MONITOR_POLYTROPIC_UNSEEN = 0x20,
  MONITOR_POLYTROPIC_UNREAD = 0x40,  // no polytropic index examined in the last pass
  MONITOR_POLYTROPIC_OK = 0x80,
};

inline constexpr uint32_t kStandardChannelCount = 6;  // the last: "Calculate Encoder Tooth Periods"
inline constexpr uint32_t kStatisticNames = 11;
inline constexpr uint32_t kStatisticNameSize = 6;
inline constexpr uint32_t kSimulatedChannels = 12;
inline constexpr uint32_t kSimulatedGainChannels = 4;
inline constexpr uint32_t kThreadLoopCounters = 16;
// Time-out of the worker threads' condition waits until a run's acquisition mode sets its own.
inline constexpr uint32_t kDefaultWaitTimeoutMs = 2000;
inline constexpr uint32_t kDeviceNamesSize = 4098;
inline constexpr uint32_t kSimulatedSerialNumber = 0x1A2B3C4D;

// The virtual engine of the simulated back-end: the data file played as raw samples.
struct VirtualEngineSource {
  FileData* file = nullptr;  // Create_FileData; released with its contents
};

// The persistent half of the DAQStructure: every member the .daq file stores, with the lists
// and arrays it owns. It is a base of the record so that members read as daq->member; a load
// fills a scratch record and exchanges this half whole (kordal::daq::SwapDAQConfig).
struct DAQPersistent {
  // ---- Counts and ring sizes --------------------------------------------------------
  uint8_t create_daq_log_file{};
  uint32_t ls_output_count{};
  uint32_t ls_input_count{};
  uint32_t vision_count{};
  uint32_t can_input_count{};
  uint32_t digital_count{};       // DAQ channels whose input_type is not analogue
  uint32_t analogue_count{};      // DAQ channels whose input_type is analogue
  double time_resolution{};       // ms per sample of the live data file
  uint32_t cycles{};              // cycle ring of the live data file
  uint32_t buffer_cycles{};       // extra cycles of acquisition buffering
  // Statistics window, never more than `cycles`; the test bed sets it (AK, AK over CAN) while
  // the statistics thread reads it.
  kordal::SharedWord<uint32_t> stats_cycles{};
  float timeout{};                // s
  uint32_t encoder_resolution{};  // clock pulses per revolution
  uint32_t minimum_resolution{};  // crank-angle samples per revolution of the live data file
  EngineData engine{};            // owns its custom volume table

  // ---- Channel lists ----------------------------------------------------------------
  VisionChannel* vision_channels{};
  DAQChannel* daq_channels{};
  LSChannel* ls_input_channels{};
  LSChannel* ls_output_channels{};
  CANInputChannel* can_input_channels{};

  // ---- Acquisition options ----------------------------------------------------------
  uint32_t cold_start_cycles{};
  uint8_t cold_start_recording{};
  uint32_t realtime_stats{};  // RealtimeStats
  kordal::SharedWord<uint32_t> vendor{};  // DAQVendor; the XCP slave and the remote-unit thread read it
  uint8_t daq_monitoring{};
  uint8_t adaptive_crank_thresholds{};
  uint8_t adaptive_cam_thresholds{};
  uint8_t double_gap_sync{};  // the wheel has an extra double gap
  uint8_t triple_gap_sync{};  // the wheel has an extra single gap
  float crank_glitch_filter{};
  float crank_plausibility_filter{};
  float cam_glitch_filter{};
  float cam_plausibility_filter{};
  uint32_t ai_sleep_time{};  // ms
  int32_t ai_wait_mode{};    // NI-DAQmx values; 0 = driver default
  uint32_t ai_sample_clock_timing{};
  uint32_t ai_sample_timing{};
  int32_t ai_data_transfer_mechanism{};
  uint32_t ai_convert_rate{};
  uint8_t reset_devices_before_daq{};
  uint8_t missing_vision_data{};
  uint8_t missing_can_data{};
  uint8_t missing_daq_data{};
  uint32_t time_sample_rate{};        // Hz
  uint32_t cold_start_time_buffer{};  // s
  DAQDeviceInfo* backup_devices{};
  AnalysisSettings analysis_config{};  // copied into every channel's analysis settings
  char stats_names[kStatisticNames][kStatisticNameSize]{};
  int32_t speed_calculation{};  // 0 none, 1 or 2
  uint32_t segments_per_cycle{};
  uint32_t max_sample_rate{};
  uint32_t time_buffer_size{};
  float max_segment_time{};
  float min_segment_time{};
  uint8_t* standard_channels{};         // kStandardChannelCount state bytes (3 on, 0 off), malloc'ed
  uint8_t* analysis_selection{};        // one state byte per analysis type (3 computed live), malloc'ed
  uint32_t analysis_selection_count{};  // bytes of analysis_selection

  // ---- Clock and trigger ------------------------------------------------------------
  uint32_t clock_device_serial{};
  uint32_t clock_type{};  // ClockType
  char clock_channel[256]{};
  uint32_t clock_edge{};  // DAQEdge
  uint8_t clock_interpolate{};
  uint32_t interpolated_resolution{};
  int32_t interpolation_type{};
  uint8_t clock_filter_enabled{};
  char clock_filter[256]{};
  int32_t rpm_counter_number{};  // position in the clock device's counter list; 0 none
  char rpm_counter[256]{};
  char sample_clock_pattern[256]{};  // "/<device>/%s/SampleClock"
  int32_t counter_size{};
  uint8_t resync_if_cdm_incorrect{};
  uint8_t cdm_counter_enabled{};
  char cdm_counter[256]{};
  uint32_t trigger_device_serial{};
  uint32_t trigger_type{};  // TriggerPattern
  char trigger_channel[256]{};
  uint32_t trigger_edge{};
  float trigger_tdc_offset{};  // degrees of TDC after the trigger
  float cdm_tolerance{};

  // ---- Alarms (guarded by config_mutex) ---------------------------------------------
  AlarmDefinition* alarms{};
  AlarmTrigger* triggers{};

  // ---- CAN, priorities and remote ---------------------------------------------------
  CANChannelSelection can_output{};
  uint32_t can_output_bit_rate{};  // bit/s
  float can_output_timing{};
  uint32_t can_output_sjw{};
  uint8_t can_output_flag{};
  int32_t can_output_param_a{};
  int32_t can_output_param_b{};
  CANChannelSelection can_input{};
  uint32_t can_input_bit_rate{};
  float can_input_timing{};
  uint32_t can_input_sjw{};
  uint8_t can_input_flag{};
  int32_t can_input_param_a{};
  int32_t can_input_param_b{};
  CANOutputMessage* can_output_messages{};
  uint32_t can_default_data_type{};  // CANDataType of new CAN output signals
  uint32_t priority_daq{};
  uint32_t priority_analysis{};
  uint32_t priority_can{};
  uint32_t priority_display{};
  uint32_t priority_stats{};
  uint32_t priority_vision{};
  uint32_t priority_spare{};  // stored only
  uint32_t priority_ls_input{};
  uint32_t priority_ls_output{};
  uint32_t priority_recording{};
  uint32_t priority_watchdog{};
  uint32_t priority_alarm{};
  uint32_t priority_ak{};
  uint32_t priority_xcp{};
  uint32_t priority_remote{};
  uint32_t priority_housekeeping{};
  int32_t ak_protocol{};  // 1 OFF, 2 AVL_PUMA, 3 D2T, 4 TORNADO, 5 CANBUS
  uint32_t ak_port{};
  uint32_t ak_can_id{};  // replies go out on this identifier + 8
  LSLogChannel* remote_channels{};
  uint8_t recording_auto_increment{};
  uint32_t recording_file_type{};  // 1 AVL I-File, 2 ASCII CSV, 4 MATLAB
  uint32_t recording_content{};
  uint8_t recording_overwrite{};
  uint8_t recording_spare_flag{};
  uint32_t recording_cycles{};
  std::string recording_file;
  std::string recording_spare_text;
  std::string recording_comment;
  uint8_t recording_auto_rearm{};

  // ---- Simulator --------------------------------------------------------------------
  float sim_speed{};  // rpm
  int32_t sim_trigger{};
  uint32_t sim_encoder_resolution{};
  int32_t sim_encoder_type{};
  uint32_t sim_missing_teeth{};
  char sim_device[20]{};
  float sim_trigger_offset{};
  int32_t sim_strokes{};
  float sim_channel_tdc_offset[kSimulatedChannels]{};
  uint32_t sim_channel_type[kSimulatedChannels]{};
  float sim_tooth_ratio{};
  int32_t sim_tooth_edge{};
  int32_t sim_tooth_noise{};
  double sim_channel_gain[kSimulatedGainChannels]{};
  double sim_channel_offset[kSimulatedGainChannels]{};
  uint8_t force_all_stats{};
  // The simulator dialog's OK writes it while the time-to-crank-angle acquisition reads it.
  kordal::SharedWord<uint8_t> force_tdc_out_of_sync{};
  uint8_t simulate_real_daq{};
  uint8_t sim_use_file_speed{};
  uint32_t sim_fixed_speed{};  // rpm
  uint8_t sim_use_speed_channel{};
  char sim_speed_channel[64]{};

  // ---- Low-speed log ----------------------------------------------------------------
  std::string ls_log_file;
  uint32_t ls_log_file_type{};
  uint8_t ls_log_overwrite{};
  uint8_t ls_log_auto_increment{};
  uint8_t ls_log_auto_start{};
  uint32_t ls_log_rate{};
  uint32_t ls_log_rate_type{};
  uint8_t ls_log_alarm_events{};

  // ---- TDC determination and XCP ----------------------------------------------------
  float tdc_delta_p{};
  float tdc_max_symmetry{};
  float tdc_max_std_dev{};
  float tdc_loss_angle{};  // thermodynamic loss angle, degrees
  uint32_t xcp_port{};
  uint32_t
      xcp_transport{};  // 0 NONE, 1 ETHERNET_UDP, 2 ETHERNET_TCP, 3 CAN, 4 CAN_FD, 5 USB, 6 FLEXRAY, 7 SPI, 8 CAN_CCP
  uint32_t xcp_crank_angle_rate{};
  uint16_t xcp_version{};
  int32_t xcp_correction{};      // us
  float xcp_correction_angle{};  // degrees
  float xcp_cycle_offset{};
  uint32_t xcp_can_broadcast_id{};
  uint32_t xcp_can_master_id{};
  uint32_t xcp_can_slave_id{};
  CANChannelSelection xcp_can{};
  uint32_t xcp_can_bit_rate{};
  float xcp_can_timing{};
  uint32_t xcp_can_sjw{};
  uint8_t xcp_can_flag{};
  int32_t xcp_can_param_a{};
  int32_t xcp_can_param_b{};

  // ---- Low-speed log list -----------------------------------------------------------
  LSLogChannel* ls_log_channels{};
};

struct DAQStructure : DAQPersistent {
  // ---- Run time (never stored) ------------------------------------------------------
  uint8_t chassis_present{};
  uint32_t samples_per_cycle{};  // per channel per cycle of the current run
  uint32_t time_channel_count{};
  uint32_t standard_channel_count{};
  uint32_t standard_channel_index[kStandardChannelCount]{};  // 0 when off
  uint32_t file_channel_count{};
  uint32_t first_tdc_channel{};
  uint8_t time_block_present{};
  uint8_t second_time_block{};  // cleared by the live-file build
  uint32_t pressure_group{};
  uint8_t pressure_group_found{};
  DataSource* daq_source{};               // not owned: its FileData is the live data file
  std::atomic<uint32_t> monitor_flags{};  // MonitorFlags
  std::atomic<float> buffer_load{};       // %
  std::atomic<uint8_t> double_gap_seen{};
  std::atomic<uint8_t> single_gap_seen{};
  std::atomic<float> engine_speed{};    // rpm
  std::atomic<float> speed_estimate{};  // rpm
  std::atomic<uint32_t> sync_teeth{};
  std::atomic<uint32_t> sync_gaps{};
  std::atomic<uint32_t> search_teeth{};
  std::atomic<uint32_t> search_gaps{};  // 100: a missing-tooth profile that is not normal
  std::atomic<uint32_t> run_cycle_count{};
  std::atomic<uint32_t> activity_count{};
  std::atomic<uint32_t> resync_count{};
  std::atomic<uint32_t> sync_error{};
  std::atomic<uint32_t> stop_count{};
  std::atomic<uint32_t> daq_sub_state{};     // DAQSubState
  std::atomic<uint32_t>* analysed_counts{};  // [slot_count]
  std::atomic<uint32_t>* acquired_counts{};  // [slot_count]
  std::atomic<uint32_t> display_cycle{};
  // The number of the cycle the main window shows (its cycle entry's, counted from 1), which
  // the GUI thread stores each time it changes: engine parameter CYCLE.
  std::atomic<uint32_t> cycle_number{};
  // The display thread's word that the cycle ring has been filled once in this run; the
  // diagrams then read the oldest cycles from the ring's end.
  std::atomic<uint8_t> display_ring_wrapped{};
  // `display_cycle` when the main window's render tick last refreshed the diagrams.
  std::atomic<uint32_t> refreshed_display_cycle{};
  std::atomic<uint32_t> buffer_samples{};
  std::atomic<float> sample_buffer_load{};  // %
  std::atomic<uint32_t> daq_errors{};
  std::atomic<float> crank_filter_rate{};  // % (the status bar shows the larger)
  std::atomic<float> cam_filter_rate{};    // %
  std::atomic<uint8_t> recording_active{};
  std::atomic<uint32_t>* record_counts{};  // [slot_count]
  std::atomic<uint32_t> recorded_cycles{};
  DataSource* capture_source{};         // owned (new), with its malloc'ed FileData and AnalysisCollection
  std::atomic<int32_t> config_busy{1};  // configuration activities in progress; -1 for good at close
  std::atomic<uint8_t> close_pending{};
  std::atomic<uint32_t> display_interval{10};  // ms, 10 to 10000
  std::atomic<uint8_t> config_changed{};
  std::atomic<uint8_t> alarm_refresh_request{};
  std::atomic<uint8_t> alarm_reset_request{};
  std::atomic<uint8_t> remote_config_request{};
  std::atomic<uint8_t> remote_hardware_request{};
  std::atomic<uint8_t> update_check_request{};  // "Check For Updates..."; the housekeeping thread takes it
  std::atomic<uint32_t> wait_timeout{kDefaultWaitTimeoutMs};  // ms of the worker threads' condition waits
  std::condition_variable* stats_condition{};
  std::mutex* stats_mutex{};
  std::condition_variable* can_condition{};
  std::mutex* can_mutex{};
  std::condition_variable* vision_condition{};
  std::mutex* vision_mutex{};
  std::condition_variable* ls_condition{};
  std::mutex* ls_mutex{};
  std::condition_variable* recording_condition{};
  std::mutex* recording_mutex{};
  std::mutex** slot_mutexes{};                   // [slot_count]
  std::condition_variable** slot_conditions{};   // [slot_count], each on its slot's mutex
  std::condition_variable* display_condition{};  // resident threads': owned by the main window
  std::condition_variable* watchdog_condition{};
  std::condition_variable* ls_output_condition{};
  std::condition_variable* alarm_condition{};
  std::recursive_mutex device_mutex;  // device, CAN hardware and backup lists; channel walks
  std::recursive_mutex config_mutex;  // `alarms` and the whole of a reset
  std::atomic<uint32_t> daq_status{DAQ_OFFLINE};
  std::atomic<uint32_t>* slot_states{};  // [slot_count] ThreadState
  uint32_t slot_count{};
  std::atomic<uint32_t> state_can_output{};
  std::atomic<uint32_t> state_can_input{};
  std::atomic<uint32_t> state_display{};
  std::atomic<uint32_t> state_vision{};
  std::atomic<uint32_t> can_input_run_state{};
  std::atomic<uint32_t> state_ls_input{};
  std::atomic<uint32_t> state_ls_output{};
  std::atomic<uint32_t> state_stats{};
  std::atomic<uint32_t> state_watchdog{};
  std::atomic<uint32_t> state_alarm{};
  std::atomic<uint32_t> state_simulator{THREAD_IDLE};
  std::atomic<uint32_t> state_recording{};
  std::atomic<uint32_t> state_xcp{};
  std::atomic<uint32_t> state_ak{};
  std::atomic<uint32_t> state_remote{};
  std::atomic<uint32_t> state_housekeeping{};
  std::atomic<float>* slot_times{};      // [slot_count] ms
  std::atomic<float>* slot_max_times{};  // [slot_count]
  std::atomic<float> time_stats{};
  std::atomic<float> time_vision{};
  std::atomic<float> time_can_output{};
  std::atomic<float> time_display{};
  std::atomic<float> time_daq{};
  std::atomic<float> time_recording{};
  std::atomic<float> time_ls_input{};
  std::atomic<uint32_t>** slot_cycle_times{};  // [slot_count][cycles + buffer_cycles] us clock
  std::atomic<double> display_latency{};       // ms
  std::atomic<float>* slot_loads{};            // [slot_count]
  std::atomic<uint32_t> thread_loops[kThreadLoopCounters]{};
  // Start-up and the main window's read-outs.
  std::atomic<uint8_t> startup_complete{};         // 1 from the end of start-up to exit
  std::atomic<int32_t> hovered_cycle{-1};          // 1-based cycle under a diagram's pointer; -1 none
  std::atomic<int32_t> recording_file_number{-1};  // number of the current recording's name; -1 none
  std::atomic<uint32_t> chassis_led_state[2]{};    // states wanted for the chassis's user LEDs 0 and 1
  std::atomic<uint32_t> ak_server_state{};         // 1 disabled, 2 waiting, 3 connected
  std::atomic<int32_t> ak_unbound_port{-1};        // the port the AK server cannot bind (it retries); -1 none
  std::string summary_text;                        // state lines for the icon's tool tip; GUI thread
  // The main window's render tick and display refresh (GUI thread writes, the status bar reads).
  std::atomic<uint32_t> refreshed_sample_count{};  // `time_data_position` when the tick last showed a cycle
  std::atomic<uint32_t> render_interval{};         // ms between the last two render ticks
  std::atomic<double> draw_time_sum{};             // ms the last refresh's windows took to draw
  std::atomic<int64_t> last_refresh_stamp{};       // microsecond clock of the last refresh
  // What the status bar shows of the remote unit, the AK server and the housekeeping thread.
  std::atomic<uint32_t> remote_state{};           // 0 not connected, 1 to 5 as the remote unit reports
  std::atomic<uint32_t> ak_control{};             // 1 while the connected AK client controls the system
  std::atomic<uint32_t> ak_peer_port{};           // of the connected AK client
  char ak_peer_address[64]{};                     // NUL-terminated, of the connected AK client
  std::atomic<uint32_t> housekeeping_activity{};  // 0 idle, 1 compressing, ..., 4 uploading dumps
  std::atomic<uint32_t> upload_index{};           // 0-based dump being uploaded
  std::atomic<uint32_t> upload_total{};           // dumps to upload
  // `ak_peer_address` changes under `config_mutex`. The AK command server's error code of the
  // last refused command and the status it sends with every reply (0 to 9, counting refusals
  // and wrapping from 9 to 1).
  std::atomic<uint32_t> ak_last_error{};
  std::atomic<uint32_t> ak_error_status{};
  uint8_t etas_loaded{};
  uint8_t mcc_loaded{};  // never set
  uint8_t nidaqmx_loaded{};
  uint8_t kvaser_loaded{};
  uint8_t vector_loaded{};
  uint8_t peak_loaded{};
  char device_names[kDeviceNamesSize]{};  // the last NI device-name list
  CANHardwareChannel* can_hardware{};
  DAQDeviceInfo* devices{};
  // The VISION devices with an active strategy file, and that file of each, entry for entry, as
  // the last look into the VISION project found them (GUI thread).
  std::vector<std::string> vision_devices;
  std::vector<std::string> vision_strategy_files;
  VirtualEngineSource virtual_engine{};

  // ---- Acquisition hand-over and read-outs of the acquisition threads (run time) ----
  // The per-slot counts above are ring positions, which cannot tell a consumer that fell a
  // whole ring behind from one that is up to date: `published_cycles` counts every cycle a
  // slot has published in the run (64 bits, never wrapping), so that the hand-over can
  // detect a lapped consumer; the cycles such a consumer lost are added to `lost_cycles`.
  uint32_t ring_length{};                       // cycles of the run's ring: `cycles` + `buffer_cycles`
  // The runs whose slot arrays have been made (CreateRunWaitObjects, once a run): a reader of
  // the run's totals tells by it that they have begun again from 0.
  std::atomic<uint32_t> run_number{};
  std::atomic<uint64_t>* published_cycles{};    // [slot_count]
  // Every cycle a slot's analysis has gone past in the run (64 bits, never wrapping; the lost
  // ones included), published after each batch: the group statistics take a cycle once every
  // DAQ slot has gone past it.
  std::atomic<uint64_t>* analysed_cycles{};     // [slot_count]
  // The cycles whose results a slot's analysis has begun to write into its ring (the newest
  // one's number in the run + 1), stored under that cycle's write claim before its results:
  // a reader that holds read claims on ring indices learns from it which cycle they hold,
  // where `analysed_cycles`, published only after the batch, may still name an older one.
  std::atomic<uint64_t>* written_cycles{};      // [slot_count]
  std::atomic<uint64_t>* lost_cycles{};         // [slot_count]
  std::atomic<uint32_t> current_ring_cycle{};   // ring index of the cycle being closed next
  std::atomic<uint32_t> segment{};              // segments read in the current cycle
  std::atomic<uint32_t> segment_count{};        // segments read in the run
  std::atomic<float> tooth_speed{};             // rpm from the last encoder pulse period
  std::atomic<float> segment_speed{};           // rpm over the last segment
  std::atomic<float> wheel_speed{};             // rpm corrected by the CDM count
  std::atomic<uint32_t> max_engine_speed{};     // rpm the sample rate allows
  std::atomic<uint8_t> resync_request{};        // set by "Force TDC Re-sync", cleared by the thread
  std::atomic<uint8_t> stop_request{};          // a low-speed task failed: the acquisition ends
  std::atomic<uint32_t> misfire_count{};        // misfired cycles of every pressure channel in the run
  std::atomic<uint32_t> knock_count{};          // knocking cycles of every pressure channel in the run
  std::atomic<uint8_t> daq_tasks_configured{};  // start hand-shake with the low-speed input thread
  std::atomic<uint8_t> ls_tasks_configured{};
  std::atomic<uint32_t> time_data_position{};  // time buffer of the time-based modes
  std::atomic<uint32_t> time_samples_saved{};
  std::atomic<uint8_t> time_data_wrapped{};  // 1 once the time buffer has been filled in this run
  // Time-to-crank-angle read-outs: the camshaft state (0 none, 1 analogue, 2 digital line, 3 not
  // found, 4 first edge, 5 edges recorded, 6 pattern found) and the crank teeth between the last
  // two camshaft edges; the interleaved analogue read buffer while a run holds it (else null).
  std::atomic<uint32_t> cam_status{};
  std::atomic<uint32_t> cam_teeth{};
  std::atomic<const double*> ai_scan_buffer{};
  // Low-speed outputs: 0 while the low-speed output thread (re)builds its tasks, 1 once the
  // alarm lines are driven or none are needed; and a request to that thread to return its
  // outputs to rest and rebuild them (set by the run start and configuration changes, cleared
  // by the thread).
  std::atomic<uint8_t> alarm_outputs_ready{};
  std::atomic<uint8_t> ls_output_reconfigure{};
  std::atomic<uint32_t> thread_ids[256]{};  // 4 acquisition, 5 display, 6 LS input, 7 LS output,
                                            // 9 statistics, 255 - slot analysis
  // One claim word per slot and ring index over the cycle's data and analysis results
  // (acquisition/hand_over.h): the writer of the index holds it alone, readers share it.
  std::atomic<uint32_t>** ring_claims{};  // [slot_count][ring_length]

  // ---- Realtime analysis and statistics (run time) ----------------------------------
  // The analysis threads leave per slot `slot_times` (mean analysis time per cycle of the
  // last batch, ms), `slot_max_times` (age of the newest analysed cycle when a batch starts,
  // ms) and `slot_loads` (cycles in the batch being analysed).
  // Each slot's statistics records (the AnalysisConfig's cycle statistics, running
  // statistics and channel statistics) are written by the slot's analysis thread and read by
  // the statistics thread under the slot's `statistics_mutexes` entry. The analysis thread
  // holds only its own; the statistics thread takes a group's entries in slot order.
  std::mutex* statistics_mutexes{};               // [slot_count]
  std::atomic<uint32_t> stats_done_cycles{};      // ring position up to which group statistics are done
  std::atomic<uint64_t> stats_done_total{};       // cycles of the run whose group statistics are done
  std::atomic<uint32_t> statistics_cycles{};      // cycles in the statistics thread's last window
  std::atomic<uint32_t> recording_start_cycle{};  // ring position of the first recorded cycle
  std::atomic<uint32_t> reference_slot{};         // paces VISION slots while the VISION thread initialises
  std::atomic<uint8_t> time_channels_enabled{};   // time channels are acquired beside the cycles

  // ---- Watchdog (run time) ----------------------------------------------------------
  // The watchdog's lags of the slots behind the analysed-cycle mark (`display_cycle`), in
  // cycles, 0 while no run acquires; the test bed's AK remote control (1 after SREM, 0 after
  // SMAN or a disconnect), which holds back the headless start. `run_area_mutex` is held by
  // the run start while it replaces the slot arrays and by the watchdog and the display
  // thread while they read them.
  std::atomic<uint32_t> daq_jitter{};
  std::atomic<uint32_t> analysis_jitter{};
  std::atomic<uint32_t> ak_remote_mode{};
  std::mutex run_area_mutex;

  XCPConnection xcp{};

  // ---- Hand-over with the test-bed and calibration-tool threads (run time) ----------
  // Each request is raised (1) only by the GUI thread and cleared (0) only by the thread that
  // serves it; they are atomic because both sides touch them without a lock.
  std::atomic<uint32_t> xcp_state{};  // 0 the XCP slave never started; XCP_STATE_PAUSED while paused
  std::atomic<uint8_t> xcp_pause_request{};
  std::atomic<uint8_t> xcp_resume_request{};
  std::atomic<uint8_t> xcp_restart_request{};
  std::atomic<uint8_t> xcp_refresh_request{};
  std::atomic<uint8_t> remote_upload_config{};
  std::atomic<uint8_t> remote_download_config{};
  std::atomic<uint8_t> remote_go_online_request{};
  std::atomic<uint8_t> remote_go_offline_request{};
  // The Record command on a remote unit: the remote-unit thread sends the unit the start or
  // the stop of a recording and clears the byte.
  std::atomic<uint8_t> remote_start_recording_request{};
  std::atomic<uint8_t> remote_stop_recording_request{};
  // The remote unit's address or port changed in the options: the remote-unit thread closes its
  // connection and connects again.
  std::atomic<uint8_t> update_remote_request{};
  std::atomic<uint8_t> ak_restart_request{};
  std::atomic<uint8_t> can_reinitialise_request{};
  // Ending a recording raises `recording_epoch` after clearing `recording_active`; each analysis
  // thread stores the epoch it had read before its batch into its slot of `record_acks` when
  // the batch is over, so the main window knows when no slot can still be copying a cycle.
  std::atomic<uint32_t> recording_epoch{};
  // Who began and who ended the current recording: a host's recording is saved without
  // asking unless the user ended it with the Record command.
  std::atomic<uint8_t> recording_started_by_host{};
  std::atomic<uint8_t> recording_stopped_by_user{};
  std::atomic<uint32_t>* record_acks{};  // [slot_count]

  // ---- Low-speed log (run time) -----------------------------------------------------
  // `ls_log_state` (LSLogState): the acquisition initialisation and the Stop command leave it
  // stopped, the Start command and Auto Start set it logging, the recording thread stops it
  // when the file cannot be opened. The test bed leaves a comment for the log only while
  // `ls_log_comment_pending` is 0: it writes `ls_log_comment`, then raises the byte; the
  // recording thread reads the text once it sees the byte raised, then clears it.
  std::atomic<uint32_t> ls_log_state{LS_LOG_STOPPED};
  std::atomic<uint8_t> ls_log_comment_pending{};
  std::string ls_log_comment;

  // ---- CAN and XCP read-outs of the status bar (run time) ---------------------------
  // The CAN input thread counts the frames it received and decoded; the CAN output thread
  // measures its output delay (only while the status bar shows it); each CAN channel's owner
  // (CAN output thread, CAN input thread, XCP slave) leaves the vendor status of its last
  // driver call; the XCP slave leaves the count and event period of its running DAQ lists and
  // measures its DAQ delay. All start at 0; the status bar reads them without a lock.
  std::atomic<uint64_t> can_frames_received{};
  std::atomic<uint64_t> can_frames_decoded{};
  std::atomic<double> can_delay_mean{};  // ms
  std::atomic<double> can_delay_max{};   // ms
  std::atomic<int32_t> can_output_status{};
  std::atomic<int32_t> can_input_status{};
  std::atomic<int32_t> xcp_can_status{};
  std::atomic<uint16_t> xcp_daq_count{};
  std::atomic<float> xcp_daq_period{};   // ms
  std::atomic<double> xcp_delay_mean{};  // ms
  std::atomic<double> xcp_delay_max{};   // ms
  // The XCP slave's event counters: the ODT entries each event channel sent in its latest
  // firing, `xcp_event_count` of them (the engine's cylinders + 5 while the slave runs, 0
  // before it starts and after it ends; channels past kMaxXCPEvents are not shown), their 16-bit
  // sum after every pass, and the milliseconds its latest pass took.
  static constexpr uint32_t kMaxXCPEvents = kMaxCylinders + 5;
  std::atomic<uint16_t> xcp_event_counters[kMaxXCPEvents]{};
  std::atomic<uint32_t> xcp_event_count{};
  std::atomic<uint16_t> xcp_event_counter_sum{};
  std::atomic<float> xcp_loop_time{};  // ms

  // Switches on, in the live analysis set, the results that a plotted or sent value needs,
  // so that the analysis threads keep their per-cycle statistics during the run: a state
  // above 2 becomes 4, lower states (off, computed only as a prerequisite or by default)
  // are left alone. Source kind 2 (an analysis result) with a statistic selector of 0 or
  // more marks type `index` of `channel`, or of every channel of the cylinder group that
  // holds `channel` when the selector is above 20. Source kind 4 (an engine parameter)
  // with parameter 10, 11, 12 or 20 marks the gross IMEP, net IMEP, indicated torque or
  // indicated torque in lbft of every channel of the selected pressure group, when one is
  // selected. Anything else, a missing live source or analysis set, an unanalysed channel
  // or a type beyond the channel's types changes nothing.
  void EnablePlottedResults(uint32_t source_kind, int32_t selector, uint32_t index, uint32_t channel);
};

// Resets the configuration to its defaults and applies hardware template `template_id`
// (`file` is the .daq file of template 1, "Import"), holding `device_mutex` and
// `config_mutex` throughout; then sets `config_changed`. Nothing without a DAQStructure or
// without a live data source.
void ResetDAQConfig(DAQStructure* daq, int32_t template_id, const std::string& file);

// Releases every list and owned buffer and nulls each pointer, so it may run twice.
// Nothing for a null DAQStructure.
void FreeDAQConfig(DAQStructure* daq);

// The reset steps that other routines call; nothing for a null DAQStructure.
// Frees the CAN output messages and sets both CAN selections and their bus values to the
// defaults.
void ResetCANSettings(DAQStructure* daq);
// Frees the VISION list; `vision_count` 0.
void FreeVisionChannels(DAQStructure* daq);
// The cycles every channel has copied into the recording, at most `limit`. A channel that has
// acquired no cycle in this run (its source never delivered, e.g. an unserved VISION link)
// is left out, so that one silent channel does not make every recording empty; 0 when no
// channel has acquired anything.
uint32_t FewestRecordedCycles(const DAQStructure& daq, uint32_t limit);
// The share in whole percent, truncated, that `recorded` cycles are of a recording of `target`:
// the one count behind the recording's text and its progress bar. A target of no cycles is
// reached at once (100); more cycles than the target count as 100.
int32_t RecordedPercent(uint32_t recorded, uint32_t target);
// The cycles of the last run that the live file's ring holds: the whole shown ring (`cycles`)
// once it has been filled, else those acquired so far.
uint32_t AcquiredCycles(const DAQStructure& daq);
// The blank channel set-up: no DAQ channels, the default clock and trigger, and the
// simulated back-end unless NI-DAQmx is bound (`nidaqmx_loaded`).
void ResetChannelSetup(DAQStructure* daq);
// Frees the DAQ, LS input, LS output and CAN input lists, the alarms (under
// `config_mutex`) and the triggers, leaving every head empty.
void ClearDAQLists(DAQStructure* daq);

namespace kordal::daq {

// The status text of a DAQSubState, "DAQ Starting" for any other value. While acquiring
// (8) it is "Recording %u of %u cycles" during a recording, else "Acquiring Data" or, for
// the simulated back-end, "Acquiring Simulated Data", followed by " (%u resyncs %u stops)"
// when either count is not 0.
std::string DAQSubStateText(const DAQStructure& daq);
// The fixed text of a DAQSubState ("DAQ Starting" for 0 and unknown values); null for
// acquiring (8), whose text depends on the run.
const char* DAQSubStateName(uint32_t state);
// "Idle", "Initialising", "Running", "Finishing", "Done", or "Unknown".
const char* ThreadStateName(uint32_t state);

// A run start's wait objects: replaces the previous run's (their threads must have
// ended), then creates the five run wait pairs, `slot_count` slot mutexes and conditions
// and statistics mutexes, and the per-slot arrays cleared (`slot_states` THREAD_INITIALISING,
// `slot_cycle_times` and `ring_claims` of `cycles` + `buffer_cycles` entries each,
// `ring_length` that sum),
// and clears the run's `misfire_count` and `knock_count`, which count from the run's start.
// False, with nothing of the run left, when memory ran out or the record is null.
bool CreateRunWaitObjects(DAQStructure* daq, uint32_t slot_count);
// Releases the per-slot acquired-cycle and analysed-cycle counts and nulls both; the next
// run start allocates them again. Only while no run thread reads them. Nothing for null.
void ReleaseCycleCounts(DAQStructure* daq);

// The user's documents folder, without a trailing separator: what the program installs at
// start-up, else $HOME/Documents (or "Documents" without a home folder).
std::string DocumentsFolder();
void SetDocumentsFolder(std::string folder);
// The documents folder joined with "KordalRT/Recordings/<name>".
std::string RecordingsPath(const char* name);

}  // namespace kordal::daq
