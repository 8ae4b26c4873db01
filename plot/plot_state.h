#pragma once
// The state of one diagram without its window: its own deep copy of a plot list, the
// state derived from the list (which y axes and colour key are shown, the pending y
// rescale, the sort permutations, default trace styles), its colour scheme, the dirty flag
// and the plot mutex. The diagram widget wraps one of these and draws what it holds.
//
// Threads. The list, the derived state and the scheme are changed on the GUI thread; the
// renderer thread reads them with the plot mutex held and draws only while the geometry
// is calculated. The mutex is recursive: operations that take it may call each other.
// `geometry_calculated` and `ready` are atomic because the renderer reads them without
// the mutex.
//
// Failures. None of these operations reports anything: absent axes, data holders and data
// sources are skipped; a sort permutation that cannot be had is left absent.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"

struct DAQStructure;

namespace kordal::plot {

class PlotHost;

class PlotState {
 public:
  // Keeps a deep copy of `plots` (the caller keeps its own; null gives an empty diagram)
  // and builds it against its sources (BuildPlotData), so that a new, pasted or restored
  // diagram draws its data at once; axis usage and data lengths follow. `host` and `daq`
  // may be null and must outlive the state.
  PlotState(PlotHost* host, DAQStructure* daq, const PlotData* plots);
  ~PlotState();
  PlotState(const PlotState&) = delete;
  PlotState& operator=(const PlotState&) = delete;

  std::recursive_mutex& Mutex() const { return mutex_; }
  PlotData* GetPlotList() const { return plots_; }
  DAQStructure* GetDAQ() const { return daq_; }
  PlotHost* GetHost() const { return host_; }

  // Replaces the list by a copy of `plots` and rebuilds. With `keep_styles` each new plot
  // takes the trace styles of the old plot at its position, where there is one.
  void SetPlotList(const PlotData* plots, bool keep_styles);
  // Installs `plots` (taken over) under the plot mutex and returns the old list, which the
  // caller frees once nothing can be drawing it. Nothing is rebuilt.
  PlotData* ExchangePlotList(PlotData* plots);

  // The cycle the diagram shows: the host's cycle while the diagram follows the host's
  // cycle selector (and has a host), else its own.
  uint32_t GetCurrentCycle() const;
  // Sets the diagram's own cycle and marks it dirty.
  void SetCycle(uint32_t cycle);
  void SetFollowHostCycle(bool on) { follow_host_cycle_ = on; }
  // Marks the project changed through the host; false without a host.
  bool SetModified();

  // Under the plot mutex, with `ready` cleared meanwhile: rebuilds every plot's data
  // (RebuildPlotData: plots of status 2 and plots without a source go), renews axis usage
  // and data lengths, and marks the diagram dirty.
  void RebuildAndRefresh();
  // Points every plot whose data source has `old_id` at `source` (status 1, or 2 when
  // `source` is null), drops the plots of status 2 and rebuilds. `new_id` is not used: the
  // source carries its own.
  void ReplaceDataSource(uint32_t old_id, uint32_t new_id, DataSource* source);
  // The y-axis title: the distinct titles (or names) of the plots' y axes, in list order,
  // joined by ", ".
  void UpdateAxisTitle();
  const std::string& GetAxisTitle() const { return axis_title_; }

  // Axis usage flags and the pending y rescale of each side; axis indices above 1 become 0.
  void UpdateAxisUsage();
  // The data length of every plot (the live ring for live plots, else its cycles) and the
  // sort permutation of its y axis.
  void UpdateDataLengths();
  // Rebuilds the axis's sort permutation: `length` entries, the first min(cycles, length)
  // sorted, the rest repeating the last sorted cycle. Left absent for an unsorted or
  // non-cycle axis, a length of 0 or a plot without cycles (the drawing then reads cycles
  // unsorted).
  void UpdateSortIndex(PlotData* plot, PlotAxis* axis, uint32_t length);
  // Gives every plot with a null line or marker colour the default trace styles of the
  // host's diagram style (the built-in style without a host).
  void AssignDefaultTraceStyles();
  // restore false: saves the scheme into `saved` (may be null) and switches to black on
  // white; restore true: copies `saved` back. Trace colours are inverted both ways when
  // the saved plot background is opaque black. Always called in pairs with one record.
  void UsePrintColours(bool restore, PlotColourScheme* saved);

  // Derived state, read by the layout and drawing.
  bool plot_left_y_axis = false;
  bool plot_right_y_axis = false;
  bool plot_z_axis = false;
  uint8_t pending_rescale[2] = {0, 0};  // largest "Y_Autoscale" per side, 0 none
  // The program's own scale of an axis: one that a rescale from data took from the default
  // range because there were no data yet (`without_data`), and the scales the display tick
  // takes from the data after it (ApplyPendingRescale). It follows the data until it has been
  // changed since: `set` drops then, and the scale is the user's.
  struct PlaceholderScale {
    bool set = false;
    bool without_data = false;
    float min = 0.0f;
    float max = 0.0f;
    uint32_t steps = 0;
  };
  PlaceholderScale placeholder_x;
  PlaceholderScale placeholder_y[2];
  bool mixed_abscissa = false;
  PlotColourScheme colour_scheme;
  // What the tick labels write between a number's whole part and its decimals: the user's
  // locale's, taken on the GUI thread when the diagram is made.
  std::string decimal_separator;
  std::atomic<bool> geometry_calculated{false};
  // A layout pass has succeeded (and none failed since). Marking dirty leaves it: a live
  // diagram is marked dirty on every display tick, yet its menus and its settings dialog
  // need only a layout to work on, not a current one.
  std::atomic<bool> laid_out{false};
  std::atomic<bool> ready{true};

  void MarkDirty() { geometry_calculated = false; }

 private:
  PlotHost* host_;
  DAQStructure* daq_;
  PlotData* plots_ = nullptr;
  mutable std::recursive_mutex mutex_;
  uint32_t cycle_ = 0;
  bool follow_host_cycle_ = true;
  std::string axis_title_;
};

}  // namespace kordal::plot
