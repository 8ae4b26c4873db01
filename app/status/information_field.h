#pragma once
// The status bar's fourth field: one of 33 information items about the running system, chosen
// by the options (-1 rotates through the first four, or five in the time-to-crank-angle mode
// with the clock filter, by the wall clock), taken over by the three blinking analysis warnings
// and by the cycle a diagram's pointer is over. Free of the widget library: the inputs are
// read from the DAQStructure and the dump folder here, the main window only shows the text.
//
// The smoothed and largest analysis times and delays, and the CAN frame memos, are kept for
// the whole run of the program; they change only on refreshes that show their item.
//
// GUI thread, inside the status-bar refresh; nothing here fails or reports. With no analysed
// channel the averaged items (1, 14 and 24) show nothing rather than divide by zero.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/status/status_text.h"

struct DAQStructure;

namespace kordal::app {

struct InformationInput {
  int32_t item = -1;        // the options' choice; -1 rotates
  uint32_t utc_second = 0;  // of the minute, 0 to 59
  uint32_t clock_type = 0;
  bool interpolate = false;
  bool clock_filter = false;
  uint32_t warning_flags = 0;
  int spinner_phase = 0;
  int32_t hovered_cycle = -1;
  bool running = false;  // the DAQ status word is 3
  uint32_t derived_status = 0;
  uint32_t vendor = 0;
  uint32_t sub_state = 0;
  float buffer_fill = 0, teeth_fill = 0;
  uint32_t sample_count = 0;
  std::vector<float> analysis_times;       // ms, one per analysed channel
  std::vector<float> analysis_delays;      // ms
  std::vector<float> cycles_per_analysis;  // empty: none published
  float statistics_time = 0;
  uint32_t counted_cycles = 0;
  float filter_rate_crank = 0, filter_rate_cam = 0;
  double draw_time = 0;
  bool can_output_configured = false;
  float can_delay_max = 0, can_delay_mean = 0;
  std::vector<uint32_t> alarm_states;  // in list order; 2 raised
  bool alarm_outputs_ready = false;
  uint32_t can_input_count = 0;
  uint64_t can_decoded = 0, can_received = 0;
  bool xcp_enabled = false, xcp_daq_running = false, xcp_connected = false, xcp_on_can = false;
  bool xcp_tcp_server = false, xcp_udp_socket = false;
  bool xcp_can_open = false;     // a CAN channel carries XCP on CAN
  int32_t xcp_unbound_port = -1;  // the port the slave cannot bind; -1 none
  uint16_t xcp_daq_count = 0;
  float xcp_daq_period = 0;
  uint32_t xcp_thread_state = 0;
  float xcp_delay_max = 0, xcp_delay_mean = 0;
  uint32_t render_interval = 0, display_interval = 0;
  uint32_t ak_state = 0;
  int32_t ak_unbound_port = -1;  // the port the AK server cannot bind; -1 none
  uint32_t daq_errors = 0;
  uint32_t can_vendor = 0;
  int32_t can_codes[3] = {0, 0, 0};  // CAN output, CAN input, XCP on CAN
  bool kvaser_loaded = false, vector_loaded = false, peak_loaded = false, etas_loaded = false;
  float engine_speed = 0;
  uint32_t strokes = 0, segments = 0;
  uint32_t refreshed_windows = 0;
  double display_delay = 0;
  uint32_t daq_jitter = 0, analysis_jitter = 0;
  int32_t crash_dumps = 0;  // below 1: none waiting
  uint32_t upload_step = 0;
  uint32_t housekeeping = 0;
  uint32_t cam_status = 0, cam_teeth = 0;
  float tooth_speed = 0;
  uint32_t measured_teeth = 0, measured_gaps = 0;
  uint32_t resync_reason = 0;
};

// What the field shows for item `item` (the options' choice) at `now`, read from `daq`
// without locks except the alarm list's: the acquisition's, analysis threads', watchdog's,
// CAN, XCP and housekeeping threads' published words, the derived status and spinner phase of
// the status bar and the main window's refreshed window count. The crash reports waiting in
// `dump_folder` are counted only when the field shows the upload item, so that the folder is
// not listed on every refresh.
InformationInput ReadInformationInput(DAQStructure& daq, int32_t item, std::time_t now, uint32_t derived_status,
                                      int spinner_phase, uint32_t refreshed_windows, const std::string& dump_folder);

// Reads a CAN vendor's status text for a code; false when it cannot be read.
using CanStatusText = std::function<bool(uint32_t vendor, int32_t code, std::string* text)>;

// The item the field shows for `in` (the rotation resolved).
int32_t InformationItem(const InformationInput& in);

class InformationField {
 public:
  std::string Next(const InformationInput& in, const Translate& translate = {}, const CanStatusText& can_text = {});

 private:
  // The text of `item` when no warning takes the field over; updates the averages and memos
  // of the item it shows.
  std::string ItemText(const InformationInput& in, int32_t item, const Translate& translate,
                       const CanStatusText& can_text);
  std::string CanReceiveText(const InformationInput& in, const Translate& translate);
  std::string Averaged(const std::vector<float>& values, float* smoothed, float* largest, const char* format,
                       const Translate& translate);

  float smoothed_time_ = -0.1f, largest_time_ = 0.0f;
  float smoothed_delay_ = -0.1f, largest_delay_ = 0.0f;
  uint64_t decoded_memo_ = 0, received_memo_ = 0;
};

}  // namespace kordal::app
