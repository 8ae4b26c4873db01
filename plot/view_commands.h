#pragma once
// The view commands of a diagram without its window: the waterfall and spectrogram
// toggles, the single and twin cursor toggles, "Edit Diagram" (choosing the diagram's
// channels) and the diagram settings (the formatting dialog). The two dialogs belong to
// later subsystems and are reached through DiagramDialogs, which the program installs and
// tests fake. The window calls these and then refreshes.
//
// Threads: GUI thread. The spectrogram toggle holds the plot mutex; "Edit Diagram" swaps
// the plot list under it and frees the old list only afterwards, so a renderer that began
// a frame before the swap never reads freed plots.
//
// Failures: nothing is reported. Without dialogs installed "Edit Diagram" and the settings
// do nothing; a cancelled dialog leaves the diagram as it was; the spectrogram toggle does
// nothing without a first plot with a y axis.
#include <cstdint>

#include "diagram/plot_list.h"
#include "plot/axis_ranges.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"

class wxWindow;
struct DAQStructure;

namespace kordal::plot {

// What the formatting dialog reports besides OK.
struct FormatResult {
  bool ok = false;
  bool x_log_changed = false;
  bool y_log_changed = false;
  bool z_log_changed = false;  // not consulted
};

// Diagram kinds of the channel selection.
inline constexpr int kDiagramNoXAxis = 1;
inline constexpr int kDiagramXY = 2;
inline constexpr int kDiagramXYZ = 4;

class DiagramDialogs {
 public:
  virtual ~DiagramDialogs() = default;
  // The channel selection, modal, on `plots` (a copy the caller owns, in and out: on OK it
  // holds the user's choice, possibly empty; on Cancel it is unchanged). True on OK.
  virtual bool SelectChannels(wxWindow* parent, DAQStructure* daq, PlotData** plots, int diagram_kind) = 0;
  // The formatting dialog over the diagram, modal; on OK it has applied its settings.
  virtual FormatResult FormatDiagram(wxWindow* parent, DAQStructure* daq, PlotState& state, PlotLayout& layout) = 0;
};
// The dialogs every diagram uses; null until installed.
void SetDiagramDialogs(DiagramDialogs* dialogs);
DiagramDialogs* GetDiagramDialogs();

// Waterfall off from 1 and 3, else on (so a spectrogram becomes a waterfall).
void ToggleWaterfall(PlotState& state, PlotLayout& layout);
// Spectrogram on unless it is shown; see the header comment for what it needs. False when
// nothing changed.
bool ToggleSpectrogram(PlotState& state, PlotLayout& layout, ClientSize client);
// Cursor mode 1 (2) or off when already in it; marks the project modified.
void ToggleSingleCursor(PlotState& state, PlotLayout& layout);
void ToggleTwinCursor(PlotState& state, PlotLayout& layout);

// The remembered scales of "Edit Diagram".
struct AxisMemory {
  bool have_x = false;
  float x_min = 0, x_max = 0;
  uint32_t x_steps = 0;
  int32_t x_magnitude = 0;
  uint8_t x_log = 0;
  bool have_y[2] = {false, false};
  float y_min[2] = {0, 0}, y_max[2] = {0, 0};
  uint32_t y_steps[2] = {0, 0};
  int32_t y_magnitude[2] = {0, 0};
  bool have_any_y = false;
  uint8_t y_log = 0;
  bool any_z = false;
};
AxisMemory RememberAxes(const PlotData* list);
// The channel selection's kind for a list.
int DiagramKind(const AxisMemory& memory);

struct EditResult {
  bool ok = false;     // the selection was confirmed and the list replaced
  bool empty = false;  // the diagram has no plot now: its frame should close
};
// "Edit Diagram": the channel selection on a copy of the list; on OK the copy becomes the
// list with the remembered scales, rebuilt, the project marked modified and the cursors
// switched off where they do not apply. The caller then renews the frame icon and the tool
// bar, refreshes, and closes the frame when the result is empty.
EditResult EditDiagram(PlotState& state, PlotLayout& layout, ClientSize client, DiagramDialogs* dialogs,
                       wxWindow* parent);

// The diagram settings: only with plots and a layout (PlotState::laid_out). On OK the plots ask for
// their analyses, the x (y) axes are rescaled when their log flag changed and the diagram
// is marked dirty; true then, and the caller repaints it and the linked diagrams.
bool OpenDiagramSettings(PlotState& state, PlotLayout& layout, ClientSize client, DiagramDialogs* dialogs,
                         wxWindow* parent);

}  // namespace kordal::plot
