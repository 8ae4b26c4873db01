#pragma once
// The selected list of the Select Channels dialog without its window: row n shows the n-th
// plot of the dialog's plot list. Here are what a row shows and how it looks against the X
// abscissa, the X, custom X and Z choices that a plot list implies, and the reordering of
// the list's selected plots. SelectChannelsDlg keeps the list control in step with them.
//
// The plot list belongs to the dialog's caller; the functions here read it or, as each says,
// relink it. Failures are log entries ("message" severity) with the texts the dialog has
// always used. GUI thread.
#include <wx/string.h>

#include <cstdint>

#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// What a row shows: "ATI VISION" for a Y axis on a VISION signal, else the plot's source
// name ("Unknown" without a source), the Y axis's name and description and its icon. The
// plot must have a Y axis.
struct SelectedRow {
  wxString source;
  wxString name;
  wxString description;
  uint32_t icon = 0;
};
SelectedRow SelectedRowFor(const PlotData& plot);

// How a row looks: black when its plot can be drawn against the X abscissa (the same
// abscissa, or a per-cycle value in crank-angle degrees against crank angle), light grey
// otherwise, italic light grey for a plot without a source or not in use (status 0).
enum class RowLook { kBlack, kGrey, kItalicGrey };
RowLook SelectedRowLook(const PlotData& plot, uint32_t x_abscissa);

// True for an X axis that shows a channel or result rather than a built-in abscissa (the
// choice's seventh entry): raw data, any non-frequency axis that is no calculated abscissa,
// and the calculated volume and displacement.
bool IsCustomXAxis(const PlotAxis& axis);

// Where the texts of the X (Z) choice come from (the dialog's x_axis_text_source): the
// analysis-type registry, the plot list, or an axis the user added.
inline constexpr int32_t kTextsFromRegistry = 1;
inline constexpr int32_t kTextsFromPlots = 2;
inline constexpr int32_t kTextsFromUser = 3;

// The dialog's axis choices and where their texts come from; `custom` and `z` may be null
// (the modes without them), and the steps that need them are then left out.
struct AxisChoices {
  AxisSelection* x = nullptr;
  AxisSelection* custom = nullptr;
  AxisSelection* z = nullptr;
  int32_t* x_text_source = nullptr;
  int32_t* z_text_source = nullptr;
};

struct AxesOfPlots {
  bool complete = false;  // false: a plot has no Y axis and no row may be shown
  bool custom_x = false;  // a plot has a custom X axis (taken into the custom choice)
  bool z = false;         // a plot has a Z axis (taken into the Z choice)
};

// Takes the X, custom X and Z choices from the plots' own axes. The X abscissa follows the
// built-in X axes whose plot's Y axis has the same abscissa, unless cycle and crank-angle X
// axes are mixed; a custom X or Z axis whose channel differs from that of the first plot's
// is per plot (channel -1), named by the registry when it is a result and by the axis itself
// otherwise. Logs "Cannot rebuild selected items: plot_data->y_axis NULL" and stops,
// incomplete, at a list with a plot without a Y axis.
AxesOfPlots TakeAxesFromPlots(const PlotData* head, const AxisChoices& choices);

// Moves every run of selected plots (their `selected` flags) one place towards the head (up)
// or the tail; a run at that end stays. Relinks `next` and `prev` and updates the head.
void MoveSelectedPlots(PlotData** head, bool up);

}  // namespace kordal::dialogs
