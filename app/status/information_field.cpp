#include "app/status/information_field.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "comms/crash_dumps.h"
#include "daq/alarm_records.h"
#include "daq/daq_structure.h"

namespace kordal::app {

namespace {

std::string Tr(const Translate& translate, const char* text) { return translate ? translate(text) : std::string(text); }

// `text` with each conversion ("%u", "%0.1f", "%02X", "%s" ...) replaced by the next of
// `values`, already written out, and "%%" by "%": a translated text is never a format.
std::string Fill(const std::string& text, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
    if (j < text.size() && std::strchr("udfsX", text[j])) {
      if (next < values.size()) out += values[next++];
      i = j;
      continue;
    }
    out += '%';
  }
  return out;
}

std::string U(uint64_t v) { return std::to_string(v); }
std::string F(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.*f", decimals, v);
  return text;
}
std::string Hex(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(v));
  return text;
}

const char* UploadStepName(uint32_t step) {
  static constexpr const char* kNames[] = {
      "Initialising",       "Checksum Calc Fail",    "Unable to Open",    "Zero Byte File",
      "File Too Large",     "Configuring Proxy",     "Proxy Config Fail", "Opening Request",
      "Headers Calculated", "Credentials Set",       "Sending Headers",   "Uploading",
      "Uploaded",           "Waiting for Response",  "Querying Headers",  "Received Headers",
      "Receiving Response", "Querying Resp Headers", "Cleaning up",       "Done"};
  return step < std::size(kNames) ? kNames[step] : "Unknown";
}

const char* ResyncReason(uint32_t code) {
  switch (code) {
    case 7: return "Too many teeth without a MT";
    case 8: return "Too many teeth without cam pattern";
    case 9: return "Found MT whilst discarding teeth";
    case 10: return "Wrong number teeth between MT edges";
    case 11: return "MT is not at expected tooth";
    case 12: return "MT not found at expected tooth";
    case 16: return "Too many teeth in current segment";
    case 18: return "One rev without any teeth";
    case 19: return "First Double-MT in wrong position";
    case 20: return "Double-MT second without first";
    case 21: return "Second Double-MT in wrong position";
    case 22: return "Single-MT in wrong position";
    default: return nullptr;
  }
}

std::string CanStatus(const InformationInput& in, int32_t code, const Translate& tr, const CanStatusText& can_text) {
  struct Vendor {
    uint32_t code;
    bool loaded;
    const char* unbound;
  };
  const Vendor vendors[] = {{2, in.kvaser_loaded, "Kvaser DLL Not Loaded"},
                            {3, in.vector_loaded, "Vector DLL Not Loaded"},
                            {5, in.peak_loaded, "PEAK DLL Not Loaded"},
                            {6, in.etas_loaded, "ETAS DLL Not Loaded"}};
  for (const Vendor& v : vendors) {
    if (v.code != in.can_vendor) continue;
    if (!v.loaded) return Tr(tr, v.unbound);
    std::string text;
    if (can_text && can_text(v.code, code, &text)) return text;
    if (v.code != 6) return Fill(Tr(tr, "Error %d"), {std::to_string(code)});
    if (code < 0) return Fill(Tr(tr, "Error (0x%02X)"), {Hex(code)});
    if (code & 0x40000000) return Fill(Tr(tr, "Warning (0x%02X)"), {Hex(code)});
    if (code == 0) return Tr(tr, "OK");
    return Fill(Tr(tr, "OK (0x%02X)"), {Hex(code)});
  }
  return Tr(tr, "OK");
}

// The blinking analysis warning that takes the field over, worst first; null when none is up.
const char* AnalysisWarning(uint32_t warning_flags) {
  return (warning_flags & 0x10)   ? "!! Polytropic Error !!"
         : (warning_flags & 0x04) ? "!! Analysis Failing !!"
         : (warning_flags & 0x02) ? "!! Analysis Slow !!"
                                  : nullptr;
}

// The acquisition's and display's counters and times (items 0, 2 to 5, 10, 13, 22, 23, 25 and
// 26): all but the total, which follows the derived status, shown only while running.
std::string AcquisitionText(const InformationInput& in, int32_t item, const Translate& tr) {
  if (item == 3)
    return in.derived_status == DAQ_RUNNING ? Fill(Tr(tr, "Total Cycles: %u"), {U(in.counted_cycles)}) : std::string();
  if (!in.running) return std::string();
  switch (item) {
    case 0:
      return in.clock_type == 1 && in.interpolate
                 ? Fill(Tr(tr, "Buffer: %0.0f%% Samp: %u Teeth: %0.0f%%"),
                        {F(in.buffer_fill, 0), U(in.sample_count), F(in.teeth_fill, 0)})
                 : Fill(Tr(tr, "Buffer: %0.0f%%"), {F(in.buffer_fill, 0)});
    case 2: return Fill(Tr(tr, "Statistics: %0.1f ms"), {F(in.statistics_time, 1)});
    case 4:
      return Fill(Tr(tr, "Filter Rate: %0.1f%%"),
                  {F(in.filter_rate_crank > in.filter_rate_cam ? in.filter_rate_crank : in.filter_rate_cam, 1)});
    case 5: return Fill(Tr(tr, "Total Draw Time: %u ms"), {U(static_cast<uint64_t>(in.draw_time))});
    case 10: return Fill(Tr(tr, "Update: %u ms Target: %u ms"), {U(in.render_interval), U(in.display_interval)});
    case 13: return Fill(Tr(tr, "DAQ Errors: %u"), {U(in.daq_errors)});
    case 22: return Fill(Tr(tr, "Frames Updated: %u"), {U(in.refreshed_windows)});
    case 23: return Fill(Tr(tr, "Display Delay: %0.1f ms"), {F(in.display_delay, 1)});
    case 25: return Fill(Tr(tr, "DAQ Jitter: %u cycles"), {U(in.daq_jitter)});
    case 26: return Fill(Tr(tr, "Analysis Jitter: %u cycles"), {U(in.analysis_jitter)});
    default: return std::string();
  }
}

// Figures of the engine's speed (items 18 to 21 and 24); shown only while running.
std::string EngineText(const InformationInput& in, int32_t item, const Translate& tr) {
  if (!in.running) return std::string();
  const float strokes = static_cast<float>(in.strokes), segments = static_cast<float>(in.segments);
  switch (item) {
    case 18: return Fill(Tr(tr, "Engine Speed: %0.1f deg/s"), {F(in.engine_speed / 60.0f * 360.0f, 1)});
    case 19:
      return in.engine_speed > 0.0f
                 ? Fill(Tr(tr, "Cycle Time: %0.1f ms"), {F(60.0f / in.engine_speed * 1000.0f * strokes / 2.0f, 1)})
                 : Tr(tr, "Cycle Time: - ms");
    case 20:
      return in.engine_speed > 0.0f ? Fill(Tr(tr, "Segment Time: %0.1f ms"),
                                           {F(60.0f / in.engine_speed * 1000.0f * strokes / 2.0f / segments, 1)})
                                    : Tr(tr, "Segment Time: - ms");
    case 21:
      return Fill(Tr(tr, "Firing Frequency: %0.1f Hz"), {F(in.engine_speed / 60.0f / strokes * 2.0f * segments, 1)});
    case 24: {
      if (in.cycles_per_analysis.empty()) break;
      float sum = 0.0f;
      for (float v : in.cycles_per_analysis) sum += v;
      return Fill(Tr(tr, "Cycles Per Analysis: %0.1f"),
                  {F(sum / static_cast<float>(in.cycles_per_analysis.size()), 1)});
    }
    default: break;
  }
  return std::string();
}

// How far the crank and cam have synchronised (items 29, 30 and 32).
std::string SyncText(const InformationInput& in, int32_t item, const Translate& tr) {
  if (item == 30)
    return Fill(Tr(tr, "Speed %0.0f RPM CDM %u-%u"), {F(in.tooth_speed, 0), U(in.measured_teeth), U(in.measured_gaps)});
  if (!in.running) return std::string();
  if (item == 32) {
    if (const char* reason = ResyncReason(in.resync_reason)) return reason;
    return in.sub_state == ACQUIRING ? "Sync OK" : "Waiting for Sync";
  }
  switch (in.cam_status) {
    case 1: return Tr(tr, "Camshaft channel configured");
    case 2: return Tr(tr, "Digital camshaft configured");
    case 3: return Tr(tr, "Unknown camshaft configured");
    case 4: return Tr(tr, "Found first camshaft tooth");
    case 5: return Fill(Tr(tr, "Finding camshaft teeth (%u teeth/cycle)"), {U(in.cam_teeth)});
    case 6: return Fill(Tr(tr, "Camshaft sync (%u teeth/cycle)"), {U(in.cam_teeth)});
    default: return Tr(tr, "Camshaft not configured");
  }
}

// The XCP slave's state: its DAQ lists, its master, its transport, then its own state word. A
// running slave that no CAN channel carries, or that cannot bind its port, says so.
std::string XcpStateText(const InformationInput& in, const Translate& tr) {
  static constexpr const char* kStates[] = {
      "XCP Thread Not Running", "XCP Starting Server", "No XCP Server",  nullptr,
      "XCP Refreshing",         "XCP Exiting",         "XCP Restarting", "XCP Done"};
  constexpr uint32_t kRunning = 2;
  if (!in.xcp_enabled) return Tr(tr, "XCP Disabled");
  if (in.xcp_daq_running) return Fill(Tr(tr, "XCP DAQ %u @ %0.2f ms"), {U(in.xcp_daq_count), F(in.xcp_daq_period, 2)});
  if (in.xcp_connected) return Tr(tr, "XCP Connected");
  if (in.xcp_thread_state == 3) return Tr(tr, "XCP Paused");
  if (in.xcp_on_can && in.xcp_can_open) return Tr(tr, "XCP Running CANbus");
  if (in.xcp_on_can && in.xcp_thread_state == kRunning) return Tr(tr, "XCP on CAN Not Running");
  if (in.xcp_unbound_port >= 0) return Fill(Tr(tr, "XCP Cannot Bind Port %u"), {U(uint32_t(in.xcp_unbound_port))});
  if (in.xcp_tcp_server) return Tr(tr, "XCP Running TCP");
  if (in.xcp_udp_socket) return Tr(tr, "XCP Running UDP");
  return Tr(tr, in.xcp_thread_state < std::size(kStates) && kStates[in.xcp_thread_state] ? kStates[in.xcp_thread_state]
                                                                                         : "XCP State Unknown");
}

// A link's largest and mean delay in whole ms, or dashes while nothing is sent over it.
std::string DelayText(bool sending, float largest, float mean, const char* format, const char* idle,
                      const Translate& tr) {
  if (!sending) return Tr(tr, idle);
  return Fill(Tr(tr, format), {U(static_cast<uint64_t>(largest)), U(static_cast<uint64_t>(mean))});
}

// The links to the outside: CAN and XCP delays, alarm outputs, XCP and AK (items 6, 7, 9, 11
// and 12). A remote unit has no XCP slave or AK server of its own to show.
std::string LinkText(const InformationInput& in, int32_t item, const Translate& tr) {
  const bool run = in.running;
  switch (item) {
    case 6:
      if (!run) break;
      return DelayText(in.can_output_configured, in.can_delay_max, in.can_delay_mean, "CAN Delay Max: %ums Mean: %ums",
                       "CAN Delay Max: -ms Mean: -ms", tr);
    case 7: {
      if (!run) break;
      if (in.alarm_states.empty()) return Tr(tr, "No Alarms Configured");
      if (!in.alarm_outputs_ready) return Tr(tr, "Alarm Output Failed");
      std::string text = Tr(tr, "Alarms: ");
      for (uint32_t state : in.alarm_states) text += state == 2 ? "X" : "-";
      return text;
    }
    case 9:
      if (in.vendor == VENDOR_REMOTE) break;
      return XcpStateText(in, tr);
    case 11:
      if (in.vendor == VENDOR_REMOTE) break;
      if (in.ak_unbound_port >= 0) return Fill(Tr(tr, "AK Cannot Bind Port %u"), {U(uint32_t(in.ak_unbound_port))});
      return Tr(tr, in.ak_state == 1   ? "AK Offline"
                    : in.ak_state == 2 ? "AK Online"
                    : in.ak_state == 3 ? "AK Connected"
                                       : "AK Unknown");
    case 12:
      if (!run) break;
      return DelayText(in.xcp_daq_running, in.xcp_delay_max, in.xcp_delay_mean, "XCP Delay Max: %ums Mean: %ums",
                       "XCP Delay Max: -ms Mean: -ms", tr);
    default: break;
  }
  return std::string();
}

// The housekeeping thread's crash-report uploads and its activity (items 27, 28 and 31).
std::string HousekeepingText(const InformationInput& in, int32_t item, const Translate& tr) {
  static constexpr const char* kStates[] = {"Idle",
                                            "Compressing",
                                            "Checking for Dump Files",
                                            "Checking for Updates",
                                            "Uploading Dumps",
                                            "Downloading Update",
                                            "Compressing"};
  switch (item) {
    case 27:
      return in.crash_dumps < 1 ? Tr(tr, "Nothing to Upload\n")
                                : Fill(Tr(tr, "%u (%s)\n"),
                                       {U(static_cast<uint32_t>(in.crash_dumps)), UploadStepName(in.upload_step)});
    case 28: return Tr(tr, in.housekeeping < std::size(kStates) ? kStates[in.housekeeping] : "Unknown");
    case 31: return "Testing: None";
    default: return std::string();
  }
}

}  // namespace

InformationInput ReadInformationInput(DAQStructure& daq, int32_t item, std::time_t now, uint32_t derived_status,
                                      int spinner_phase, uint32_t refreshed_windows, const std::string& dump_folder) {
  InformationInput in;
  in.item = item;
  std::tm utc{};
  gmtime_r(&now, &utc);
  in.utc_second = static_cast<uint32_t>(utc.tm_sec) % 60;
  in.clock_type = daq.clock_type;
  in.interpolate = daq.clock_interpolate == 1;
  in.clock_filter = daq.clock_filter_enabled == 1;
  in.warning_flags = daq.monitor_flags.load();
  in.spinner_phase = spinner_phase;
  in.hovered_cycle = daq.hovered_cycle.load();
  in.running = daq.daq_status.load() == DAQ_RUNNING;
  in.derived_status = derived_status;
  in.vendor = daq.vendor;
  in.sub_state = daq.daq_sub_state.load();
  in.buffer_fill = daq.buffer_load.load();
  in.sample_count = daq.buffer_samples.load();
  in.teeth_fill = daq.sample_buffer_load.load();
  if (daq.slot_times && daq.slot_max_times && daq.slot_loads)
    for (uint32_t i = 0; i < daq.slot_count; ++i) {
      in.analysis_times.push_back(daq.slot_times[i].load());
      in.analysis_delays.push_back(daq.slot_max_times[i].load());
      in.cycles_per_analysis.push_back(daq.slot_loads[i].load());
    }
  in.statistics_time = daq.time_stats.load();
  in.counted_cycles = daq.run_cycle_count.load();
  in.filter_rate_crank = daq.crank_filter_rate.load();
  in.filter_rate_cam = daq.cam_filter_rate.load();
  in.draw_time = daq.draw_time_sum.load();
  in.can_output_configured = daq.can_output_messages != nullptr;
  in.can_delay_max = static_cast<float>(daq.can_delay_max.load());
  in.can_delay_mean = static_cast<float>(daq.can_delay_mean.load());
  {
    std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
    for (const AlarmDefinition* alarm = daq.alarms; alarm; alarm = alarm->next) in.alarm_states.push_back(alarm->state);
  }
  in.alarm_outputs_ready = daq.alarm_outputs_ready.load() != 0;
  in.can_input_count = daq.can_input_count;
  in.can_decoded = daq.can_frames_decoded.load();
  in.can_received = daq.can_frames_received.load();
  const uint8_t transport = daq.xcp.transport.load();
  in.xcp_enabled = transport == XCP_TRANSPORT_UDP || transport == XCP_TRANSPORT_TCP || transport == XCP_TRANSPORT_CAN;
  in.xcp_on_can = transport == XCP_TRANSPORT_CAN;
  in.xcp_connected = daq.xcp.connected.load() == 1;
  in.xcp_daq_running = daq.xcp.daqRunning.load() == 1;
  in.xcp_tcp_server = daq.xcp.tcpServer.load() != nullptr;
  in.xcp_udp_socket = daq.xcp.udpSocket.load() != nullptr;
  in.xcp_can_open = daq.xcp.canOpen.load() != 0;
  in.xcp_unbound_port = daq.xcp.unboundPort.load();
  in.xcp_daq_count = daq.xcp_daq_count.load();
  in.xcp_daq_period = daq.xcp_daq_period.load();
  // The slave's own state (starting its server, paused, refreshing ...), not its thread's.
  in.xcp_thread_state = daq.xcp_state.load();
  in.xcp_delay_max = static_cast<float>(daq.xcp_delay_max.load());
  in.xcp_delay_mean = static_cast<float>(daq.xcp_delay_mean.load());
  in.render_interval = daq.render_interval.load();
  in.display_interval = daq.display_interval.load();
  in.ak_state = daq.ak_server_state.load();
  in.ak_unbound_port = daq.ak_unbound_port.load();
  in.daq_errors = daq.daq_errors.load();
  in.can_vendor = daq.can_output.vendor;
  in.can_codes[0] = daq.can_output_status.load();
  in.can_codes[1] = daq.can_input_status.load();
  in.can_codes[2] = daq.xcp_can_status.load();
  in.kvaser_loaded = daq.kvaser_loaded != 0;
  in.vector_loaded = daq.vector_loaded != 0;
  in.peak_loaded = daq.peak_loaded != 0;
  in.etas_loaded = daq.etas_loaded != 0;
  in.engine_speed = daq.engine_speed.load();
  in.strokes = daq.engine.number_of_strokes;
  in.segments = daq.segments_per_cycle;
  in.refreshed_windows = refreshed_windows;
  in.display_delay = daq.display_latency.load();
  in.daq_jitter = daq.daq_jitter.load();
  in.analysis_jitter = daq.analysis_jitter.load();
  if (InformationItem(in) == 27) {
    in.crash_dumps = CountCrashDumps(dump_folder);
    in.upload_step = UploadStep.load();
  }
  in.housekeeping = daq.housekeeping_activity.load();
  in.cam_status = daq.cam_status.load();
  in.cam_teeth = daq.cam_teeth.load();
  in.tooth_speed = daq.tooth_speed.load();
  in.measured_teeth = daq.search_teeth.load();
  in.measured_gaps = daq.search_gaps.load();
  in.resync_reason = daq.sync_error.load();
  return in;
}

int32_t InformationItem(const InformationInput& in) {
  if (in.item != -1) return in.item;
  const bool five = in.clock_type == 1 && in.interpolate && in.clock_filter;
  return static_cast<int32_t>(in.utc_second / (five ? 12 : 15));
}

std::string InformationField::Averaged(const std::vector<float>& values, float* smoothed, float* largest,
                                       const char* format, const Translate& translate) {
  if (values.empty()) return std::string();
  float sum = 0.0f;
  for (float v : values) {
    if (v > *largest) *largest = v;
    sum += v;
  }
  const float mean = sum / static_cast<float>(values.size());
  *smoothed = *smoothed < 0.0f ? mean : 0.99f * *smoothed + 0.01f * mean;
  return Fill(Tr(translate, format), {F(*smoothed, 1), F(*largest, 1)});
}

std::string InformationField::Next(const InformationInput& in, const Translate& tr, const CanStatusText& can_text) {
  std::string text;
  if (const char* warning = AnalysisWarning(in.warning_flags)) {
    // The warning blinks with the status bar's spinner.
    if (in.spinner_phase < 2) text = warning;
  } else {
    text = ItemText(in, InformationItem(in), tr, can_text);
  }
  if (in.hovered_cycle != -1) text = Fill(Tr(tr, "Cycle %u"), {U(static_cast<uint32_t>(in.hovered_cycle))});
  return text;
}

std::string InformationField::ItemText(const InformationInput& in, int32_t item, const Translate& tr,
                                       const CanStatusText& can_text) {
  switch (item) {
    case 1:
      if (!in.running) return std::string();
      return Averaged(in.analysis_times, &smoothed_time_, &largest_time_, "Analysis: Avg %0.1f Max %0.1f ms", tr);
    case 14:
      if (!in.running) return std::string();
      return Averaged(in.analysis_delays, &smoothed_delay_, &largest_delay_, "Analysis Delay: Avg %0.1f Max %0.1f ms",
                      tr);
    case 8: return in.running ? CanReceiveText(in, tr) : std::string();
    case 15:
    case 16:
    case 17: return CanStatus(in, in.can_codes[item - 15], tr, can_text);
    case 6:
    case 7:
    case 9:
    case 11:
    case 12: return LinkText(in, item, tr);
    case 18:
    case 19:
    case 20:
    case 21:
    case 24: return EngineText(in, item, tr);
    case 27:
    case 28:
    case 31: return HousekeepingText(in, item, tr);
    case 29:
    case 30:
    case 32: return SyncText(in, item, tr);
    default: return AcquisitionText(in, item, tr);
  }
}

// What changed since the last refresh that showed this item: decoding outranks receiving.
std::string InformationField::CanReceiveText(const InformationInput& in, const Translate& tr) {
  if (in.can_input_count == 0) return Tr(tr, "No CAN Channels");
  if (in.can_decoded != decoded_memo_) {
    std::string text = Tr(tr, "CAN RX: Decoding");
    decoded_memo_ = in.can_decoded;
    return text;
  }
  if (in.can_received != received_memo_) {
    std::string text = Tr(tr, "CAN RX: Receiving");
    received_memo_ = in.can_received;
    return text;
  }
  return Tr(tr, "CAN RX: None");
}

}  // namespace kordal::app
