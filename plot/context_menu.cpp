#include "plot/context_menu.h"

#include "analysis/abscissa.h"
#include "plot/plot_layout.h"

namespace kordal::plot {

namespace {

// clang-format off
constexpr ContextMenuItem kItems[] = {
    {kCmdEditDiagram, MenuItemKind::kNormal, "Edit Diagram\tF6"},
    {kCmdSaveDiagramAs, MenuItemKind::kNormal, "Save Diagram As..."},
    {kCmdPrint, MenuItemKind::kNormal, "Print Diagram\tCtrl+P"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdCopyFigureVector, MenuItemKind::kNormal, "Copy Figure (Vector)\tCtrl+C"},
    {kCmdCopyFigureBitmap, MenuItemKind::kNormal, "Copy Figure (Bitmap)"},
    {kCmdCopyData, MenuItemKind::kNormal, "Copy Data"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdCopyDiagram, MenuItemKind::kNormal, "Copy Diagram"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdResetAxes, MenuItemKind::kNormal, "Reset Axes"},
    {kCmdRescaleX, MenuItemKind::kNormal, "Rescale X-Axis\tCtrl+Shift+X"},
    {kCmdRescaleY, MenuItemKind::kNormal, "Rescale Y-Axis\tCtrl+Shift+Y"},
    {kCmdRescaleXIncZero, MenuItemKind::kNormal, "Rescale X-Axis inc Zero\tCtrl+Alt+X"},
    {kCmdRescaleYIncZero, MenuItemKind::kNormal, "Rescale Y-Axis inc Zero\tCtrl+Alt+Y"},
    {kCmdZoomXStandard, MenuItemKind::kNormal, "Zoom X-Axis (-20 to 60)"},
    {kCmdZoomBetweenCursors, MenuItemKind::kNormal, "Zoom Between Cursors"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdXAxisLog, MenuItemKind::kCheck, "X-Axis Log"},
    {kCmdXOverlapping, MenuItemKind::kCheck, "X-Axis Overlapping"},
    {kCmdYAxisLog, MenuItemKind::kCheck, "Y-Axis Log"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdWaterfall, MenuItemKind::kCheck, "Waterfall"},
    {kCmdSpectrogram, MenuItemKind::kCheck, "Spectrogram"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdHandTool, MenuItemKind::kRadio, "Hand Tool"},
    {kCmdMarqueeZoom, MenuItemKind::kRadio, "Marquee Zoom"},
    {kCmdSingleCursor, MenuItemKind::kCheck, "Single Cursor"},
    {kCmdTwinCursor, MenuItemKind::kCheck, "Twin Cursor"},
    {0, MenuItemKind::kSeparator, ""},
    {kCmdDiagramSettings, MenuItemKind::kNormal, "Diagram Settings...\tCtrl+F"},
    {kCmdRenameDiagram, MenuItemKind::kNormal, "Rename Diagram...\tCtrl+R"},
};

constexpr ColourMapItem kColourMaps[] = {
    {"Bone", 1392}, {"Grey", 1391}, {"Hot", 1383}, {"HSV", 1379}, {"Inferno", 1385}, {"Jet", 1380},
    {"Kindlmann", 1390}, {"Magma", 1384}, {"Parula 2014b", 1388}, {"Parula 2017a", 1389}, {"Plasma", 1386},
    {"Summer", 1382}, {"Viridis", 1387}, {"Winter", 1381}, {"Sky", 1393}, {"Abyss", 1394},
};
// clang-format on

// Which applicability question gates an item; -1 for items that it does not gate.
int GateOf(int id) {
  switch (id) {
    case kCmdXAxisLog: return kApplyXLog;
    case kCmdYAxisLog: return kApplyYLog;
    case kCmdSingleCursor:
    case kCmdTwinCursor: return kApplyCursors;
    case kCmdRescaleXIncZero: return kApplyXIncZero;
    case kCmdXOverlapping: return kApplyXOverlapping;
    case kCmdZoomXStandard: return kApplyZoomXStandard;
    case kCmdWaterfall: return kApplyWaterfall;
    case kCmdSpectrogram: return kApplySpectrogram;
    default: return -1;
  }
}

bool XLog(const PlotData* first) { return first && first->x_axis && first->x_axis->logarithmic; }
bool YLog(const PlotData* first) { return first && first->y_axis && first->y_axis->logarithmic; }

}  // namespace

bool IsApplicable(const PlotData* first, int plot_type, int code) {
  if (!first || !first->x_axis) return false;
  const PlotAxis& x = *first->x_axis;
  const uint32_t a = x.abscissa_kind;
  const bool calculated_crank_angle = x.data_source_type == PLOT_ABSCISSA && x.analysis_type == CALC_CRANKANGLE;
  const bool crank_angle_over_crank_angle = a == ABSCISSA_CRANKANGLE && calculated_crank_angle;
  switch (code) {
    case kApplyXLog: return a == ABSCISSA_CRANKANGLE && !calculated_crank_angle;
    case kApplyYLog: return first->y_axis != nullptr;
    case kApplyCursors:
      return crank_angle_over_crank_angle || (a == ABSCISSA_CYCLE && x.data_source_type == PLOT_ABSCISSA) ||
             a == ABSCISSA_TIME || (a == ABSCISSA_FREQUENCY && plot_type != kPlotSpectrogram);
    case kApplyXIncZero: return !crank_angle_over_crank_angle;
    case kApplyXOverlapping:
    case kApplyZoomXStandard: return crank_angle_over_crank_angle;
    case kApplyWaterfall: return a == ABSCISSA_CRANKANGLE || a == ABSCISSA_FREQUENCY;
    case kApplySpectrogram: return a == ABSCISSA_FREQUENCY;
    default: return false;
  }
}

std::span<const ContextMenuItem> ContextMenuItems() { return kItems; }
std::span<const ColourMapItem> ColourMapItems() { return kColourMaps; }

std::vector<ItemState> ContextMenuStates(const MenuContext& c) {
  std::vector<ItemState> states;
  for (const ContextMenuItem& item : kItems) {
    if (item.kind == MenuItemKind::kSeparator) continue;
    ItemState s{item.id, true, false};
    const int gate = GateOf(item.id);
    if (gate >= 0) s.enabled = IsApplicable(c.first_plot, c.plot_type, gate);
    switch (item.id) {
      case kCmdWaterfall:
        s.checked = c.plot_type == kPlotWaterfallFilled || c.plot_type == kPlotWaterfallWireframe;
        break;
      case kCmdSpectrogram: s.checked = c.plot_type == kPlotSpectrogram; break;
      case kCmdSingleCursor: s.checked = c.cursor_mode == 1; break;
      case kCmdTwinCursor: s.checked = c.cursor_mode == 2; break;
      case kCmdMarqueeZoom: s.checked = c.marquee_tool; break;
      case kCmdHandTool: s.checked = !c.marquee_tool; break;
      case kCmdXAxisLog: s.checked = XLog(c.first_plot); break;
      case kCmdYAxisLog: s.checked = YLog(c.first_plot); break;
      case kCmdXOverlapping: s.checked = c.x_overlapping; break;
      case kCmdZoomBetweenCursors: s.enabled = c.cursor_mode == 2; break;
      case kCmdCopyDiagram: s.enabled = c.has_frame; break;
      case kCmdEditDiagram:
      case kCmdDiagramSettings:
      case kCmdRenameDiagram: s.enabled = !c.embedded; break;
      default: break;
    }
    // Nothing laid out yet: only the commands that need no layout stay as they are.
    if (!c.laid_out && item.id != kCmdEditDiagram && item.id != kCmdCopyDiagram &&
        item.id != kCmdRenameDiagram)
      s.enabled = false;
    states.push_back(s);
  }
  return states;
}

ItemState FindState(const std::vector<ItemState>& states, int id) {
  for (const ItemState& s : states)
    if (s.id == id) return s;
  return ItemState{id, false, false};
}

std::vector<ToolState> ToolBarStates(const MenuContext& c) {
  std::vector<ToolState> tools;
  for (int id : {kCmdPrintPreview, kCmdPrint, kCmdCopyFigureVector, kCmdEditDiagram, kCmdDiagramSettings, kCmdRescaleX,
                 kCmdRescaleY, kCmdResetAxes, kCmdRescaleYIncZero})
    tools.push_back({id, true, false, false});
  const PlotData* first = c.first_plot;
  const int type = c.plot_type;
  tools.push_back({kCmdXAxisLog, IsApplicable(first, type, kApplyXLog), true, XLog(first)});
  tools.push_back({kCmdYAxisLog, IsApplicable(first, type, kApplyYLog), true, YLog(first)});
  const bool cursors = IsApplicable(first, type, kApplyCursors);
  tools.push_back({kCmdSingleCursor, cursors, true, c.cursor_mode == 1});
  tools.push_back({kCmdTwinCursor, cursors, true, c.cursor_mode == 2});
  tools.push_back({kCmdZoomBetweenCursors, cursors && c.cursor_mode == 2, false, false});
  tools.push_back({kCmdRescaleXIncZero, IsApplicable(first, type, kApplyXIncZero), false, false});
  return tools;
}

}  // namespace kordal::plot
