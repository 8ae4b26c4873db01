#pragma once
// The layout of one diagram: its appearance settings, the plot area and axis layouts that
// the layout pass computes, the display mode, the cursors and the read-out box. The
// diagram widget holds one of these beside its PlotState; the layout pass, the axes, the
// markers, the legend, the cursors and the waterfall read and write it. The member names
// are those the diagram settings show on their debug page.
//
// Threads: written on the GUI thread and by the layout pass, read by the drawing; both
// with the diagram's plot mutex held. Plain data: nothing here fails.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "diagram/plot_list.h"
#include "plot/plot_canvas.h"

namespace kordal::plot {

// The layout of one axis, remade by every layout pass.
struct AxisLayout {
  double tick_spacing = 0.0;      // pixels between two ticks
  float scaler = 0.0f;            // pixels per axis unit (per decade on a log axis)
  float step = 0.0f;              // axis units between two ticks
  int number_of_sub_lines = 0;    // grid lines 0 .. number_of_sub_lines (steps - 1)
  int offset = 0;                 // axis line's distance from the plot area; 0 in MATLAB style
  int number_of_ticks = 0;        // ticks 0 .. number_of_ticks - 1
  int tick_height = 0;            // negative in MATLAB style: ticks point inward
  int tick_font_clearance = 0;    // gap between tick labels and the axis title
  int tick_offset = 0;            // pixels from the counting end of the axis to tick 0
  int text_start = 0;             // x axis: top of the labels; y, z: where the labels end/start
  std::string format;             // tick label format, "%0.<tick_decimals>f" on a linear axis
  int tick_decimals = 0;          // decimals of a linear axis' tick labels
  std::string decimal_separator = ".";  // as the user's locale writes numbers
  std::string readout_format[3];  // read-out line: full, cursor 1 missing, cursor 2 missing
  float min = 0.0f;               // value of tick 0 of the x axis (decades on a log axis)
  float max = 0.0f;               // value of the top tick of a y axis or the colour key
  std::string label;              // title, with " x10^m" for a scaled axis
  float multiplier = 1.0f;        // 10^-m for a scaled axis, else 1
};

inline constexpr int kCursorNotPlaced = INT_MAX;

// Display modes (`plot_type`).
inline constexpr int kPlotNormal = 0;
inline constexpr int kPlotWaterfallFilled = 1;
inline constexpr int kPlotSpectrogram = 2;
inline constexpr int kPlotWaterfallWireframe = 3;

struct PlotLayout {
  // Appearance, from the diagram style (the colours and font live in the PlotState's scheme).
  uint8_t matlab_style = 0;
  bool show_title = false;
  std::string title;
  int title_font_size = 0;  // points; 0 the diagram font's size
  int title_x = 0;          // top-left of the title text
  int title_y = 0;
  int border_size = 25;
  float marker_scaling = 1.0f;
  int font_size = 11;  // point size in use
  int font_reference_width = 6;
  int font_reference_height = 14;
  uint32_t legend_label = 1;  // 1..6, the label of each read-out line
  uint32_t legend_style = 0;  // 0x1 legend shown, 0x2 samples, 0x4 difference column

  // Set by the layout pass.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // plot area: left, top, right, bottom
  int x2 = 0;                          // left edge of the colour key; x1 without a key
  int x_axis_y = 0;                    // lower edge of the x tick labels
  int y_axis_x[2] = {0, 0};            // outer edges of the left and right y tick labels
  int z_axis_x = 0;                    // outer edge of the colour key's labels
  int key_width = 0;                   // colour key width
  // Whether each laid-out axis is logarithmic (its minimum and maximum are then decades).
  bool x_log = false;
  bool y_log[2] = {false, false};
  bool z_log = false;
  // Empty before the first layout pass; then one x, two y (left, right) and one z record.
  std::vector<AxisLayout> x_axis;
  std::vector<AxisLayout> y_axis;
  std::vector<AxisLayout> z_axis;

  // Display mode.
  int plot_type = kPlotNormal;
  int waterfall_step = 5;
  int waterfall_cycles = 15;
  int waterfall_x_offset = 0;
  int waterfall_y_offset = 0;
  std::vector<float> spectrogram;  // (x1 - x0) x (y1 - y0) with plot_type 2

  // Cursors and the read-out box.
  int cursor_mode = 0;    // 0 none, 1 single, 2 twin
  int active_cursor = 1;  // 1 or 2
  int cursor_1_x = kCursorNotPlaced;
  int cursor_2_x = kCursorNotPlaced;
  float cursor_1_value = 0.0f;
  float cursor_2_value = 0.0f;
  bool cursor_1_moved = false;
  bool cursor_2_moved = false;
  int cursor_1_step = 0;  // samples requested by the cursor keys, applied by the next layout
  int cursor_2_step = 0;
  bool dragging_cursor_1 = false;
  bool dragging_cursor_2 = false;
  int cursorbox_width = 100;
  int cursorbox_height = 100;
  int cursorbox_x_offset = 10;
  int cursorbox_y_offset = 10;
  int cursorbox_inset = 5;
  int cursorbox_line_gap = 0;
  int marker_column = 0;  // width given to marker samples; 0 with line samples
  int sample_length = 50;

  // The point under the pointer, cleared by every layout pass.
  PlotData* highlighted_plot = nullptr;
  int highlighted_sample = -1;
  bool highlighting = false;

  // The drawing objects, remade by DrawAxes and re-coloured by the trace and marker drawing.
  CanvasBrush background_brush;
  CanvasPen grid_pen;
  CanvasPen drawing_pen;
};

}  // namespace kordal::plot
