#pragma once
// The texts of the main window's title and status bar, free of the widget library: the window
// title with its modified mark, the status the acquisition is in (a remote unit's state mapped
// onto the local one), the state text of the first field with its spinner, and the geometry
// and label of the progress bar that a long operation or a recording shows over the fourth field.
//
// Texts pass through a translation function (identity when none is given) before their
// numbers are put in; the numbers are put in by plain substitution of "%u" and "%%", so a
// translated text is never used as a format. GUI thread; nothing here fails or reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include "app/shared/window_title.h"

struct DAQStructure;

namespace kordal::app {

using Translate = std::function<std::string(const char*)>;

// `text` with each "%u" replaced by the next of `values` (further "%u" left empty) and each
// "%%" by "%".
std::string FillNumbers(const std::string& text, std::initializer_list<uint32_t> values);

// `text` with its first "%s" replaced by `value` (taken as it is).
std::string FillText(const std::string& text, const std::string& value);

// What the state text reads of the acquisition.
struct StateInput {
  uint32_t vendor = 0;
  uint32_t daq_status = 0;
  uint32_t remote_state = 0;
  uint32_t sub_state = 0;
  bool capture = false;
  uint32_t recorded_cycles = 0;
  uint32_t cycles_to_record = 0;
  uint32_t resyncs = 0;
  uint32_t stops = 0;
  uint32_t cycle_counter = 0;
  uint32_t housekeeping = 0;
  uint32_t upload_index = 0;
  uint32_t upload_total = 0;
};
StateInput ReadStateInput(const DAQStructure& daq);

// The DAQ status the status bar works with: a remote unit's state mapped onto it (1 ended,
// 2 starting, 3 and 5 running, 4 finishing, anything else offline), else the status word.
uint32_t DeriveStatus(uint32_t vendor, uint32_t daq_status, uint32_t remote_state);

// The first field's text for the derived status `status`.
std::string StateText(const StateInput& in, uint32_t status, const Translate& translate = {});

// The mark after the state text that turns while cycles arrive. The phase also times the
// blinking warnings of the information field; it is kept for the whole run of the program.
class Spinner {
 public:
  // " | ", " / ", " - ", " \ " by phase while acquiring, the phase advancing once for each new
  // cycle counter; empty otherwise, the phase kept.
  std::string Next(bool acquiring, uint32_t cycle_counter);
  int Phase() const { return phase_; }

 private:
  int phase_ = 0;
  uint32_t last_counter_ = 0;
};

// The status icon's picture and tool tip, set only when what they show changed.
struct StatusIcon {
  bool connected = false;
  std::string tip;
};
struct IconInput {
  uint32_t vendor = 0;
  uint32_t remote_state = 0;
  uint32_t ak_state = 0;  // 1 disabled, 2 waiting, 3 connected
  uint32_t ak_control = 0;
  int32_t ak_unbound_port = -1;  // the port the AK server cannot bind; -1 none
  std::string ak_peer;  // address of the AK client
  uint32_t ak_peer_port = 0;
  std::string remote_host;  // of the remote unit, from the options
  uint32_t remote_port = 0;
};
// Remembers the states last shown (none at first) for the whole run of the program: a remote
// unit watches its remote state, any other vendor the AK server; switching between them
// forgets the other side, so that its next state is shown again.
class StatusIconWatch {
 public:
  // The icon to show now, or nothing when it is unchanged.
  std::optional<StatusIcon> Next(const IconInput& in, const Translate& translate = {});

 private:
  int64_t remote_memo_ = -1;
  int64_t ak_state_memo_ = -1;
  int64_t ak_control_memo_ = -1;
  int64_t ak_unbound_memo_ = -2;  // -1 is a port that could be bound
};

// The progress bar over a status field: the frame, the filled part and the centred label.
struct ProgressBar {
  int x = 0, y = 0, width = 0, height = 0;  // the grey frame
  int fill_width = 0;                       // of the blue part, from x
  std::string label;                        // "45%"
};
// `value` percent (clamped to 0..100) of the field x, y, width, height less a margin of 5 and 3.
ProgressBar LayoutProgressBar(int field_x, int field_y, int field_width, int field_height, int32_t value);

// The value of the progress bar over the fourth field, -1 for none: a long operation's
// (`operation`, -1 when none runs) first; then, while `state` shows a recording, its share of
// the cycles to record from the very counts its text "Recording %u of %u cycles" tells
// (RecordedPercent); otherwise the application's progress indicator (`indicator`: 0 .. 100, -1
// pulsing), which this desktop has no task-bar button to show, while it shows some progress
// (1 to 100). A share or an indicator of 0 (what a recording and a run leave at their end)
// shows no bar, and the first field keeps the state text under a recording's bar.
int32_t StatusBarProgress(int32_t operation, int32_t indicator, const StateInput& state);

}  // namespace kordal::app
