#pragma once
// A diagram's settings: the setters the window forwards its view commands to (cursors,
// read-out mode, spectrogram, log axes, default steps), and the diagram settings block of
// project files that precedes a diagram's plot list. The block's layout depends on the
// project version (2 to 132); the writer and the reader here are the only ones that know
// it, and the project loader reuses the reader.
//
// Threads: the setters run on the GUI thread and mark the geometry stale (the display mode
// changes under the plot mutex); the file functions take nothing.
//
// Failures: the setters ignore values out of their range. Saving fails (false) for a null
// file, a version the plot list cannot be written in, or a failed write; the block is then
// incomplete. Reading returns the number of items read or defaulted (kDiagramSettingsItems
// when the whole block was read) and changes its output only when the block was complete.
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "diagram/diagram_style.h"
#include "plot/axis_ranges.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"

namespace kordal::plot {

// "Not given" for a cursor value and a cursor pixel; the largest pixel means the middle.
inline constexpr float kCursorValueNotGiven = FLT_MAX;
inline constexpr int kCursorPixelNotGiven = INT_MIN;
inline constexpr int kCursorPixelMiddle = INT_MAX;
inline constexpr int kBoxOffsetNotGiven = INT_MAX;

// The fields of the block, each counting one item whether stored or defaulted. The
// project loader's count of 47 adds the 11 items of the frame record before it.
inline constexpr uint32_t kDiagramSettingsItems = 36;

struct DiagramSettings {
  uint8_t matlab_style = 0;
  uint32_t plot_type = kPlotNormal;
  uint32_t waterfall_cycles = 15;
  uint32_t waterfall_step = 5;
  uint32_t cursor_mode = 0;
  int32_t cursor_1_x = kCursorPixelMiddle;
  int32_t cursor_2_x = kCursorPixelMiddle;
  float cursor_1_value = kCursorValueNotGiven;
  float cursor_2_value = kCursorValueNotGiven;
  int32_t cursorbox_x_offset = 10;
  int32_t cursorbox_y_offset = 10;
  uint32_t legend_style = 0;
  uint8_t show_title = 0;
  int32_t title_font_size = 0;
  int32_t border_size = 25;
  uint32_t cursor_controls_cycle = 0;
  uint32_t legend_label = 1;
  PlotColourScheme scheme;
  friend bool operator==(const DiagramSettings&, const DiagramSettings&) = default;
};

// The settings a diagram saves, from its state and layout.
DiagramSettings CollectSettings(const PlotState& state, const PlotLayout& layout, uint32_t cursor_controls_cycle);

// Writes the block for `version`; false for a null file, a version outside 2..132 or a
// failed write.
bool WriteDiagramSettings(FILE* file, int version, const DiagramSettings& settings);
// Reads a block written for `version` with the defaults for absent fields; see above.
uint32_t ReadDiagramSettings(FILE* file, int version, DiagramSettings* out);

// The diagram in a project file: its settings block, then its plot list in diagram mode.
bool SaveDiagram(FILE* file, int version, const PlotState& state, const PlotLayout& layout,
                 uint32_t cursor_controls_cycle);

// Mode 0 to 3 (others ignored). A value below kCursorValueNotGiven places a cursor by
// value, else a pixel other than kCursorPixelNotGiven by pixel (kCursorPixelMiddle the
// middle of the plot area: cursor 1 unless the mode is 0, cursor 2 with mode 2). A box
// offset other than kBoxOffsetNotGiven is kept when below twice the plot area's width
// (height), else becomes 10; before the first layout it is kept as given.
void SetCursors(PlotState& state, PlotLayout& layout, int mode, float cursor_1_value, float cursor_2_value,
                int cursor_1_x, int cursor_2_x, int box_x_offset, int box_y_offset);
// Modes above 2 are ignored. Cursors without a position go to the middle (single) or to
// the thirds of the plot area (twin).
void SetCursorMode(PlotState& state, PlotLayout& layout, int mode);
void SetMode(PlotState& state, PlotLayout& layout, uint32_t legend_style, uint32_t legend_label);
void SetSpectrogram(PlotState& state, PlotLayout& layout, bool on);

// Give every plot's x (y) axis the log flag and rescale that axis from data. The getters
// read the first plot; false without plots.
void SetXAxisLog(PlotState& state, const PlotLayout& layout, ClientSize client, bool on);
void SetYAxisLog(PlotState& state, const PlotLayout& layout, ClientSize client, bool on);
bool IsXAxisLog(const PlotState& state);
bool IsYAxisLog(const PlotState& state);
// Gives every plot's x axis the overlapping flag (stored as its non-overlapping flag
// cleared), rebuilds the calculated crank angles of the plots that have a data source and
// rescales x from data. The getter reads the first plot's x axis; false without plots.
void SetXOverlapping(PlotState& state, const PlotLayout& layout, ClientSize client, bool on);
bool IsXOverlapping(const PlotState& state);

// With `reset_steps` every x and y axis gets 10 steps and is rescaled from data; the mixed
// abscissa is renewed; with `apply_styles` plots without colours take the default styles.
// A diagram that shows a colour key then has the key rescaled from data too (RescaleZ), so
// that the key spans the values it colours, not the range the axes had before.
void SetDefaultSteps(PlotState& state, const PlotLayout& layout, ClientSize client, bool reset_steps,
                     bool apply_styles);

}  // namespace kordal::plot
