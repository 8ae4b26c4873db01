#include "app/status/status_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "daq/daq_structure.h"

namespace kordal::app {

namespace {

std::string Tr(const Translate& translate, const char* text) { return translate ? translate(text) : std::string(text); }

// The acquiring texts by back-end, resync count and stop count (each 0, 1, 2 or more); a
// count of 2 or more is put in, the resyncs before the stops.
constexpr const char* kAcquiringTexts[2][3][3] = {
    {{"Acquiring Data", "Acquiring Data (1 stop)", "Acquiring Data (%u stops)"},
     {"Acquiring Data (1 resync)", "Acquiring Data (1 resync 1 stop)", "Acquiring Data (1 resync %u stops)"},
     {"Acquiring Data (%u resyncs)", "Acquiring Data (%u resyncs 1 stop)", "Acquiring Data (%u resyncs %u stops)"}},
    {{"Acquiring Simulated Data", "Acquiring Simulated Data (1 stop)", "Acquiring Simulated Data (%u stops)"},
     {"Acquiring Simulated Data (1 resync)", "Acquiring Simulated Data (1 resync 1 stop)",
      "Acquiring Simulated Data (1 resync %u stops)"},
     {"Acquiring Simulated Data (%u resyncs)", "Acquiring Simulated Data (%u resyncs 1 stop)",
      "Acquiring Simulated Data (%u resyncs %u stops)"}}};

int CountClass(uint32_t n) { return n >= 2 ? 2 : static_cast<int>(n); }

std::string AcquiringText(const StateInput& in, const Translate& translate) {
  if (in.capture)
    return FillNumbers(Tr(translate, "Recording %u of %u cycles"), {in.recorded_cycles, in.cycles_to_record});
  const int r = CountClass(in.resyncs), t = CountClass(in.stops);
  const std::string text = Tr(translate, kAcquiringTexts[in.vendor == VENDOR_SIMULATED ? 1 : 0][r][t]);
  if (r == 2 && t == 2) return FillNumbers(text, {in.resyncs, in.stops});
  if (r == 2) return FillNumbers(text, {in.resyncs});
  if (t == 2) return FillNumbers(text, {in.stops});
  return text;
}

}  // namespace

std::string FillNumbers(const std::string& text, std::initializer_list<uint32_t> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == 'u') {
        if (next != values.end()) out += std::to_string(*next++);
        ++i;
        continue;
      }
      if (text[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string FillText(const std::string& text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + value + text.substr(at + 2);
}

StateInput ReadStateInput(const DAQStructure& daq) {
  StateInput in;
  in.vendor = daq.vendor;
  in.daq_status = daq.daq_status.load();
  in.remote_state = daq.remote_state.load();
  in.sub_state = daq.daq_sub_state.load();
  in.capture = daq.recording_active.load() == 1;
  in.recorded_cycles = daq.recorded_cycles.load();
  in.cycles_to_record = daq.recording_cycles;
  in.resyncs = daq.resync_count.load();
  in.stops = daq.stop_count.load();
  in.cycle_counter = daq.run_cycle_count.load();
  in.housekeeping = daq.housekeeping_activity.load();
  in.upload_index = daq.upload_index.load();
  in.upload_total = daq.upload_total.load();
  return in;
}

uint32_t DeriveStatus(uint32_t vendor, uint32_t daq_status, uint32_t remote_state) {
  if (vendor != VENDOR_REMOTE) return daq_status;
  switch (remote_state) {
    case 1: return DAQ_ENDED;
    case 2: return DAQ_STARTING;
    case 3: return DAQ_RUNNING;
    case 4: return DAQ_FINISHING;
    case 5: return DAQ_RUNNING;
    default: return DAQ_OFFLINE;
  }
}

std::string StateText(const StateInput& in, uint32_t status, const Translate& translate) {
  if (status == DAQ_STARTING || status == DAQ_RUNNING) {
    if (in.sub_state == ACQUIRING) return AcquiringText(in, translate);
    return Tr(translate, kordal::daq::DAQSubStateName(in.sub_state));
  }
  if (status == DAQ_FINISHING) return Tr(translate, "DAQ Finishing");
  if (in.housekeeping == 1) return Tr(translate, "Compressing Crash Reports");
  if (in.housekeeping == 4)
    return FillNumbers(Tr(translate, "Uploading Crash Report %u of %u"), {in.upload_index + 1, in.upload_total});
  return std::string();
}

std::string Spinner::Next(bool acquiring, uint32_t cycle_counter) {
  static constexpr const char* kMarks[4] = {" | ", " / ", " - ", " \\ "};
  if (!acquiring) return std::string();
  if (cycle_counter != last_counter_) {
    phase_ = (phase_ + 1) % 4;
    last_counter_ = cycle_counter;
  }
  return kMarks[phase_];
}

std::optional<StatusIcon> StatusIconWatch::Next(const IconInput& in, const Translate& translate) {
  std::optional<StatusIcon> icon;
  if (in.vendor == VENDOR_REMOTE) {
    if (remote_memo_ != in.remote_state) {
      remote_memo_ = in.remote_state;
      icon = StatusIcon{in.remote_state != 0, {}};
      const std::string text =
          Tr(translate, in.remote_state == 0 ? "Failed to connect to %s:%u" : "Connected to %s:%u");
      // The numbers first: a host name is put in as it is, never read for "%u".
      icon->tip = FillText(FillNumbers(text, {in.remote_port}), in.remote_host);
    }
    ak_state_memo_ = -1;
    ak_control_memo_ = -1;
    ak_unbound_memo_ = -2;
    return icon;
  }
  if (ak_control_memo_ != in.ak_control || ak_state_memo_ != in.ak_state || ak_unbound_memo_ != in.ak_unbound_port) {
    icon = StatusIcon{in.ak_state == 3, {}};
    if (in.ak_state == 3)
      icon->tip = FillText(
          FillNumbers(Tr(translate, in.ak_control == 1 ? "AK Controlled by %s:%u" : "AK Connection from %s:%u"),
                      {in.ak_peer_port}),
          in.ak_peer);
    else if (in.ak_state == 1 && in.ak_unbound_port >= 0)
      icon->tip = FillNumbers(Tr(translate, "AK Cannot Bind Port %u"), {uint32_t(in.ak_unbound_port)});
    else if (in.ak_state == 1)
      icon->tip = Tr(translate, "AK Disabled");
    else if (in.ak_state == 2)
      icon->tip = Tr(translate, "AK Waiting for Connection");
    else
      icon->tip = Tr(translate, "AK Status Unknown");
    ak_control_memo_ = in.ak_control;
    ak_state_memo_ = in.ak_state;
    ak_unbound_memo_ = in.ak_unbound_port;
  }
  remote_memo_ = -1;
  return icon;
}

ProgressBar LayoutProgressBar(int field_x, int field_y, int field_width, int field_height, int32_t value) {
  const double fraction = std::clamp(value / 100.0, 0.0, 1.0);
  ProgressBar bar;
  bar.x = field_x + 5;
  bar.y = field_y + 3;
  bar.width = field_width - 10;
  bar.height = field_height - 6;
  bar.fill_width = static_cast<int>(bar.width * fraction);
  char text[16];
  std::snprintf(text, sizeof text, "%0.0f%%", fraction * 100.0);
  bar.label = text;
  return bar;
}

int32_t StatusBarProgress(int32_t operation, int32_t indicator, const StateInput& state) {
  if (operation != -1) return operation;
  // The recording thread's last posted share may lag the count the text reads now.
  const int32_t shown = state.capture ? RecordedPercent(state.recorded_cycles, state.cycles_to_record) : indicator;
  return shown >= 1 && shown <= 100 ? shown : -1;
}

}  // namespace kordal::app
