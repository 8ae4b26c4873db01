#pragma once
// The mouse and keyboard commands of the Select Channels dialog without its window: what
// the two lists' context menus offer and enable, the plot a channel activated in the tree
// appends, and how OK finishes the plots' axis titles. SelectChannelsDlg builds the menus
// and runs the commands from these.
//
// The plot list belongs to the dialog's caller and is edited in place; the data sources are
// read as they are. GUI thread (BuildChannel's), no failure paths beyond those stated.
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// Ids of the context menus' own commands.
inline constexpr int kAddChannelMenuId = 107;
inline constexpr int kRemoveMenuId = 114;

// Which entries of the available list's context menu are enabled, for the clicked row's
// entry. "Add Channel" and "Add Calculated Channel" always are.
struct AvailableMenuState {
  bool add_for_all_cylinders = false;
  bool channel_as_x = false;
  bool analysis_type_as_x = false;
  bool channel_as_z = false;
  bool analysis_type_as_z = false;
  bool cylinder_stats = false;
  bool engine_stats = false;
  bool cycle_stats = false;
  bool cycle_sum = false;  // the "Cycle Sum" entry inside the cycle menu
  bool crank_angle_stats = false;
};
// `entry` may be null (a row without a record: no source type, no abscissa); `mode` is the
// whole mode word and `x_abscissa` the X selection's abscissa.
AvailableMenuState AvailableMenuFor(int mode, const AvailableChannel* entry, uint32_t x_abscissa);

// The selected list's context menu for the clicked row's plot (null when the row has none).
struct SourceEntry {
  int id;  // kFirstChangeSourceId + the source's position in the whole list
  wxString label;
};
struct SelectedMenu {
  bool add_for_all_cylinders = false;
  // "Change Cylinder" offers cylinders 1 to this (ids from kFirstChangeCylinderId); 0 leaves
  // the submenu empty and its entry disabled. At most 16: the ids after belong to the
  // statistics.
  uint32_t cylinders = 0;
  // "Change Source": every other source of the list among its first 100 positions (the ids
  // after belong to "Change Cylinder"); none makes it a plain disabled entry.
  std::vector<SourceEntry> sources;
};
SelectedMenu SelectedMenuFor(const PlotData* plot, const DataSource* sources);

// Appends the plot of a channel activated in the tree: channel `channel` of `source` as a
// raw-channel Y axis shown with `icon`, sized from the channel (its samples per cycle, and
// as cycles those samples for a per-cycle channel or the file's cycles otherwise), on the
// channel's cylinder, with the value range AppendPlot gives, built and classified, labelled
// with the channel's name. Null (the list unchanged) without such a channel or when no plot
// can be made.
PlotData* AppendChannelPlot(PlotData** head, DataSource* source, uint32_t channel, uint32_t icon);

// The axis titles the dialog opened with, as OK writes them back; empty texts are not
// written. `cycle_title` and `crank_angle_title` are the translated "Cycle" and "Crank Angle".
struct OpeningTitles {
  wxString x;
  wxString y;
  wxString z;
  wxString cycle_title;
  wxString crank_angle_title;
  wxString y_own;  // the label the first plot's Y axis takes from its own channel
};
// For each plot: its X axis (unless a calculated abscissa) takes the X title unless the title
// only names the axis's own abscissa ("Cycle" on a cycle axis, "Crank Angle" on a crank-angle
// one), and a cycle X axis gives an unset marker type the hollow marker (106); its Y axis
// (unless a calculated abscissa) takes the Y title while the plot shows all cycles, unless the
// title is only the first plot's own channel label (each plot then keeps its own, and a Y axis
// of several channels names them all); its Z axis (unless a calculated abscissa) takes the Z
// title.
void ApplyOpeningTitles(PlotData* head, const OpeningTitles& titles);

// Whether OK turns a crank-angle X selection into a cycle one: the plots' Y axes include
// per-cycle ones and no crank-angle one.
bool OnlyPerCyclePlots(const PlotData* head);

}  // namespace kordal::dialogs
