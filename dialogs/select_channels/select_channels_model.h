#pragma once
// What the Select Channels dialog decides without its windows: the ids of its controls, the
// axis-choice record and the built-in entries of the X-axis choice, the page kind of a mode
// word with the axis controls and mode buttons that each kind shows. SelectChannelsDlg (select_channels_dlg.h) applies
// them. Plain functions on plain records; texts go through the translation catalogue when they are made. Any thread, no
// failure paths.
#include <wx/string.h>

#include <cstdint>

#include "diagram/plot_list.h"

struct DataSource;

// One axis choice of the dialog: the X axis of every plot, the custom X axis, the Z axis.
struct AxisSelection {
  uint32_t analysis_type = 0;  // analysis type, calculated-abscissa code or channel type
  wxString name;
  wxString description;
  wxString units;
  int32_t channel = 0;                // -1: each plot takes the channel of its own Y axis
  DataSource* data_source = nullptr;  // not owned
  uint32_t data_source_type = PLOT_NONE;
  uint32_t abscissa = 0;  // AbscissaType; 0 is no choice (an empty Z axis)
  uint32_t icon = 0;      // channel list icon index
  bool logarithmic = false;
  bool align_tdc = false;
};

// One row of the available list: what the row offers, mapped one to one onto the Y axis of
// a plot made from it (`index` onto the axis's `analysis_type`). The row's item data points
// at it; the list owns it and frees it when it is emptied.
struct AvailableChannel {
  uint32_t channel = 0;               // channel index in the source's data file; 0 for engine parameters
  DataSource* data_source = nullptr;  // not owned
  uint32_t data_source_type = PLOT_NONE;
  uint32_t abscissa = 0;  // AbscissaType
  // The channel type (PLOT_DATA), analysis type (PLOT_ANALYSIS), calculated-axis code
  // (PLOT_ABSCISSA) or engine-parameter number (PLOT_PARAMETER).
  uint32_t index = 0;
  uint32_t icon = 0;
  wxString name;
  wxString description;
  wxString units;
};

namespace kordal::dialogs {

// Control and command ids the dialog's event table binds.
inline constexpr int kAddButtonId = 294;
inline constexpr int kRemoveButtonId = 295;
inline constexpr int kXAxisLabelId = 299;
inline constexpr int kYAxisLabelId = 300;
inline constexpr int kZAxisLabelId = 301;
inline constexpr int kXAxisChoiceId = 302;
inline constexpr int kZAxisChoiceId = 303;
inline constexpr int kAvailableListId = 304;
inline constexpr int kSelectedListId = 305;
inline constexpr int kChannelTreeId = 306;
// Context-menu commands of the available list that take a row as the X or Z axis.
inline constexpr int kAddAnalysisTypeAsXAxisId = 110;
inline constexpr int kAddAnalysisTypeAsZAxisId = 111;
inline constexpr int kAddChannelAsXAxisId = 112;
inline constexpr int kAddChannelAsZAxisId = 113;
// Context-menu command of the available list that adds a calculated channel over a row.
inline constexpr int kAddCalculatedChannelId = 290;
// Context-menu commands that add a row's quantity for every cylinder, from the available list
// and from the selected list.
inline constexpr int kAddAvailableForAllCylindersId = 108;
inline constexpr int kAddSelectedForAllCylindersId = 109;
// The "Change Source" entries: the data sources in list order, at most 100.
inline constexpr int kFirstChangeSourceId = 123;
inline constexpr int kLastChangeSourceId = 222;
// The "Change Cylinder" entries: cylinders 1 to 16.
inline constexpr int kFirstChangeCylinderId = 223;
inline constexpr int kLastChangeCylinderId = 238;
// How a custom X or Z axis takes its channel: the row's analysis type on each plot's own
// cylinder, or the row's channel.
inline constexpr int kByAnalysisType = 1;
inline constexpr int kByChannel = 2;

// Mode word: the page kind in the low three bits, and two flags.
inline constexpr int kModeDataList = 1;
inline constexpr int kMode2D = 2;
inline constexpr int kMode3D = 4;
inline constexpr int kModeKindMask = 7;
inline constexpr int kModeSingleChannel = 8;
inline constexpr int kModeNoStatistics = 16;

// The page kind of a mode word: 2 or 4 as its low bits say, 1 for anything else.
int PageKind(int mode);
// The mode word after a switch to `kind`: the new kind with the flags of `mode` kept.
int ModeWithKind(int mode, int kind);

// Positions of the X-axis choice.
inline constexpr int kXCrankAngle = 0;
inline constexpr int kXCycle = 1;
inline constexpr int kXEvent = 2;
inline constexpr int kXFrequency = 3;
inline constexpr int kXTime = 4;
inline constexpr int kXHistogram = 5;
inline constexpr int kXCustom = 6;
inline constexpr int kXBuiltInEntries = 6;

// The English label of a built-in X-axis entry (0 to 5); null for any other position.
const char* XAxisEntryLabel(int position);
// The X-axis choice position an abscissa kind opens on: cycle 1, time 4, frequency 3,
// event 2, anything else crank angle 0.
int XAxisPositionForAbscissa(uint32_t abscissa);
// The X-axis choice position that shows an abscissa kind (0 to 5); -1 for a kind that no
// built-in entry shows.
int XAxisPositionShowing(uint32_t abscissa);
// Fills `selection` for a built-in entry other than frequency (0, 1, 2, 4, 5) and returns
// true; the texts are translated. Any other position changes nothing and returns false.
bool SetBuiltInXAxis(AxisSelection& selection, int position);
// The registry's short name, description and units of an analysis type; empty texts where the
// registry has none.
void SetAnalysisTypeTexts(AxisSelection& selection, uint32_t analysis_type);
// The custom entry (6): the source type, abscissa and analysis type of `custom`; the texts,
// channel and icon stay those of the entry chosen before.
void SetCustomXAxis(AxisSelection& selection, const AxisSelection& custom);

// What the axis panel shows for a page kind.
struct AxisControls {
  bool x_axis_choice = false;
  bool y_axis_label = false;
  bool z_axis_label = false;
  bool z_axis_choice = false;
  const char* x_axis_label = "";  // English; "X-Axis" or "Channels"
};
AxisControls AxisControlsFor(int mode);

// The mode buttons: which one is set, and which may be pressed.
struct ModeButtons {
  int set = kModeDataList;  // kModeDataList, kMode2D or kMode3D
  bool datalist_enabled = false;
  bool diagram_2d_enabled = false;
  bool diagram_3d_enabled = false;
};
ModeButtons ModeButtonsFor(int mode, int allowed_modes);

}  // namespace kordal::dialogs
