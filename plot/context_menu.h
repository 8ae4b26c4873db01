#pragma once
// The context menus of a diagram without windows: which commands apply to what the diagram
// shows (IsApplicable), the items of the four command menus and of the colour-map menu in
// their order, and the check and enable state of every item and of the main tool bar's
// diagram tools. The window builds its wxMenus from these tables and copies the states
// over; tests read them without a display.
//
// Threads: GUI thread. The caller reads the first plot under the plot mutex or while the
// renderer is kept away (the diagram dirty). Nothing here fails: a diagram without plots
// or axes makes every applicability false.
#include <cstdint>
#include <span>
#include <vector>

#include "diagram/plot_list.h"

namespace kordal::plot {

// Command ids of the diagram's menus and of the main window's tools that reach it.
inline constexpr int kCmdPrintPreview = 112;
inline constexpr int kCmdPrint = 113;
inline constexpr int kCmdCopyFigureVector = 1198;
inline constexpr int kCmdCopyFigureBitmap = 1199;
inline constexpr int kCmdCopyData = 1200;
inline constexpr int kCmdCopyDiagram = 1201;
inline constexpr int kCmdEditDiagram = 1209;
inline constexpr int kCmdSaveDiagramAs = 1214;
inline constexpr int kCmdRenameDiagram = 1216;
inline constexpr int kCmdDiagramSettings = 1218;
inline constexpr int kCmdRescaleX = 1305;
inline constexpr int kCmdRescaleY = 1306;
inline constexpr int kCmdResetAxes = 1307;
inline constexpr int kCmdRescaleXIncZero = 1308;
inline constexpr int kCmdRescaleYIncZero = 1309;
inline constexpr int kCmdZoomXStandard = 1310;
inline constexpr int kCmdZoomBetweenCursors = 1311;
inline constexpr int kCmdWaterfall = 1312;
inline constexpr int kCmdSingleCursor = 1313;
inline constexpr int kCmdTwinCursor = 1314;
inline constexpr int kCmdSpectrogram = 1315;
inline constexpr int kCmdXAxisLog = 1316;
inline constexpr int kCmdYAxisLog = 1317;
inline constexpr int kCmdXOverlapping = 1318;
inline constexpr int kCmdMarqueeZoom = 1319;
inline constexpr int kCmdHandTool = 1320;
inline constexpr int kCmdColourMapBase = 1378;
inline constexpr int kCmdColourMapLast = 1395;

// The questions IsApplicable answers; no others are asked.
enum Applicability : int {
  kApplyXLog = 0,
  kApplyYLog = 1,
  kApplyCursors = 2,
  kApplyXIncZero = 3,
  kApplyXOverlapping = 5,
  kApplyZoomXStandard = 6,
  kApplyWaterfall = 7,
  kApplySpectrogram = 8,
};

// Whether the command behind `code` applies to a diagram whose first plot is `first` (may
// be null) in display mode `plot_type`. False for a code not in the enum.
bool IsApplicable(const PlotData* first, int plot_type, int code);

enum class MenuItemKind { kNormal, kCheck, kRadio, kSeparator };

struct ContextMenuItem {
  int id;  // 0 for a separator
  MenuItemKind kind;
  const char* label;  // a tab starts the accelerator text
};

struct ColourMapItem {
  const char* label;
  int id;  // kCmdColourMapBase + the colour map kind
};

// The items of the x-axis, y-axis, plot and outside menus, in order with separators.
std::span<const ContextMenuItem> ContextMenuItems();
// The radio items of the colour-map menu, in order.
std::span<const ColourMapItem> ColourMapItems();

// What the states depend on besides the first plot.
struct MenuContext {
  const PlotData* first_plot = nullptr;
  int plot_type = 0;
  int cursor_mode = 0;
  bool marquee_tool = false;         // the main window's marquee-zoom tool (else the hand tool)
  bool x_overlapping = false;        // the first plot's x axis overlaps
  bool has_frame = false;            // an owning child frame exists
  bool embedded = false;             // a diagram shown by a dialog
  bool laid_out = false;  // laid out at least once (PlotState::laid_out)
};

struct ItemState {
  int id = 0;
  bool enabled = false;
  bool checked = false;
};

// One state per item of ContextMenuItems() that is not a separator, in the same order.
std::vector<ItemState> ContextMenuStates(const MenuContext& context);
// The state of `id` in `states`; a disabled, unchecked state for an id not present.
ItemState FindState(const std::vector<ItemState>& states, int id);

struct ToolState {
  int id = 0;
  bool enabled = false;
  bool checkable = false;  // the check is set only on checkable tools
  bool checked = false;
};

// The main tool bar's tools that follow the diagram, in the order they are updated.
std::vector<ToolState> ToolBarStates(const MenuContext& context);

}  // namespace kordal::plot
