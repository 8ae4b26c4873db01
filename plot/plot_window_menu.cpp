// The diagram's event table, context menus, tool-bar states and view commands.
#include <wx/frame.h>

#include "analysis/abscissa.h"
#include "plot/plot_frame.h"
#include "plot/plot_host.h"
#include "plot/plot_window.h"
#include "plot/view_commands.h"
#include "plot/waterfall.h"

namespace kordal::plot {

// clang-format off
wxBEGIN_EVENT_TABLE(wxCAPlot, wxScrolledWindow)
  EVT_COMMAND(wxID_ANY, wxEVT_PLOT_UPDATED, wxCAPlot::OnPlotUpdated)
  EVT_ERASE_BACKGROUND(wxCAPlot::OnEraseBackground)
  EVT_LEFT_DOWN(wxCAPlot::OnMouseEvent)
  EVT_LEFT_UP(wxCAPlot::OnMouseEvent)
  EVT_LEFT_DCLICK(wxCAPlot::OnMouseEvent)
  EVT_MIDDLE_DOWN(wxCAPlot::OnMouseEvent)
  EVT_MIDDLE_UP(wxCAPlot::OnMouseEvent)
  EVT_MIDDLE_DCLICK(wxCAPlot::OnMouseEvent)
  EVT_RIGHT_DOWN(wxCAPlot::OnMouseEvent)
  EVT_RIGHT_UP(wxCAPlot::OnMouseEvent)
  EVT_RIGHT_DCLICK(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX1_DOWN(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX1_UP(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX1_DCLICK(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX2_DOWN(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX2_UP(wxCAPlot::OnMouseEvent)
  EVT_MOUSE_AUX2_DCLICK(wxCAPlot::OnMouseEvent)
  EVT_MOTION(wxCAPlot::OnMouseEvent)
  EVT_LEAVE_WINDOW(wxCAPlot::OnMouseEvent)
  EVT_ENTER_WINDOW(wxCAPlot::OnMouseEvent)
  EVT_MOUSEWHEEL(wxCAPlot::OnMouseEvent)
  EVT_MAGNIFY(wxCAPlot::OnMouseEvent)
  EVT_SIZE(wxCAPlot::OnSize)
  EVT_CHAR(wxCAPlot::OnKey)
  EVT_KEY_DOWN(wxCAPlot::OnKey)
  EVT_KEY_UP(wxCAPlot::OnKeyUp)
  EVT_MENU(kCmdXAxisLog, wxCAPlot::OnToggleXLog)
  EVT_MENU(kCmdYAxisLog, wxCAPlot::OnToggleYLog)
  EVT_MENU(kCmdXOverlapping, wxCAPlot::OnToggleXOverlapping)
  EVT_MENU(kCmdSpectrogram, wxCAPlot::OnToggleSpectrogram)
  EVT_MENU(kCmdSingleCursor, wxCAPlot::OnSingleCursor)
  EVT_MENU(kCmdTwinCursor, wxCAPlot::OnTwinCursor)
  EVT_MENU(kCmdDiagramSettings, wxCAPlot::OnDiagramSettingsCommand)
  EVT_MENU(kCmdCopyFigureVector, wxCAPlot::OnCopyFigureVector)
  EVT_MENU(kCmdCopyFigureBitmap, wxCAPlot::OnCopyFigureBitmap)
  EVT_MENU(kCmdCopyData, wxCAPlot::OnCopyData)
  EVT_MENU(kCmdCopyDiagram, wxCAPlot::OnCopyDiagram)
  EVT_MENU(kCmdSaveDiagramAs, wxCAPlot::OnSaveDiagramAs)
  EVT_MENU(kCmdWaterfall, wxCAPlot::OnToggleWaterfall)
  EVT_MENU(kCmdPrint, wxCAPlot::OnPrint)
  EVT_MENU(kCmdPrintPreview, wxCAPlot::OnPrintPreview)
  EVT_MENU(kCmdEditDiagram, wxCAPlot::OnEditDiagram)
  EVT_MENU(kCmdRescaleX, wxCAPlot::OnRescaleX)
  EVT_MENU(kCmdRescaleY, wxCAPlot::OnRescaleY)
  EVT_MENU(kCmdRescaleY, wxCAPlot::OnRescaleY)
  EVT_MENU(kCmdResetAxes, wxCAPlot::OnResetAxes)
  EVT_MENU(kCmdRescaleXIncZero, wxCAPlot::OnRescaleXIncZero)
  EVT_MENU(kCmdRescaleYIncZero, wxCAPlot::OnRescaleYIncZero)
  EVT_MENU(kCmdZoomXStandard, wxCAPlot::OnZoomXStandard)
  EVT_MENU(kCmdZoomBetweenCursors, wxCAPlot::OnZoomBetweenCursors)
  EVT_MENU_RANGE(kCmdColourMapBase, kCmdColourMapLast, wxCAPlot::OnColourMap)
  EVT_MENU(kCmdMarqueeZoom, wxCAPlot::OnMarqueeZoomTool)
  EVT_MENU(kCmdHandTool, wxCAPlot::OnHandTool)
  EVT_MENU(kCmdCopyData, wxCAPlot::OnCopyData)
  EVT_MENU(kCmdCopyFigureBitmap, wxCAPlot::OnCopyFigureBitmap)
  EVT_MENU(kCmdCopyFigureVector, wxCAPlot::OnCopyFigureVector)
  EVT_MENU(kCmdCopyDiagram, wxCAPlot::OnCopyDiagram)
wxEND_EVENT_TABLE()
    // clang-format on

    std::vector<wxCAPlot::EventRow> wxCAPlot::EventTableForTesting() {
  std::vector<EventRow> rows;
  for (const wxEventTableEntry* e = sm_eventTable.entries; e->m_fn; ++e)
    rows.push_back({e->m_eventType, e->m_id, e->m_lastId});
  return rows;
}

namespace {

PlotFrame* FrameOf(wxWindow* frame) { return dynamic_cast<PlotFrame*>(frame); }

}  // namespace

MenuContext wxCAPlot::CurrentMenuContext() const {
  MenuContext c;
  c.first_plot = state_.GetPlotList();
  c.plot_type = layout_.plot_type;
  c.cursor_mode = layout_.cursor_mode;
  const PlotHost* host = state_.GetHost();
  c.marquee_tool = host && host->IsMarqueeZoomTool();
  c.x_overlapping = kordal::plot::IsXOverlapping(state_);
  c.has_frame = frame_ != nullptr;
  c.embedded = embedded_;
  c.laid_out = state_.laid_out.load();
  return c;
}

bool wxCAPlot::IsApplicable(int code) const {
  std::lock_guard lock(state_.Mutex());
  return kordal::plot::IsApplicable(state_.GetPlotList(), layout_.plot_type, code);
}

void wxCAPlot::BuildMenus() {
  for (auto& menu : menus_) menu = std::make_unique<wxMenu>();
  for (int i = 0; i < 4; ++i) FillContextMenu(menus_[i].get());
  wxMenu* colour_maps = menus_[static_cast<int>(MenuKind::kColourMap)].get();
  for (const ColourMapItem& item : ColourMapItems()) colour_maps->AppendRadioItem(item.id, item.label, wxEmptyString);
}

void wxCAPlot::FillContextMenu(wxMenu* menu) {
  if (!menu) return;
  for (const ContextMenuItem& item : ContextMenuItems()) {
    switch (item.kind) {
      case MenuItemKind::kSeparator: menu->AppendSeparator(); break;
      case MenuItemKind::kNormal: menu->Append(item.id, wxGetTranslation(item.label), wxEmptyString); break;
      case MenuItemKind::kCheck: menu->AppendCheckItem(item.id, wxGetTranslation(item.label), wxEmptyString); break;
      case MenuItemKind::kRadio: menu->AppendRadioItem(item.id, wxGetTranslation(item.label), wxEmptyString); break;
    }
  }
  UpdateMenu(menu);
}

void wxCAPlot::UpdateMenu(wxMenu* menu) {
  if (!menu) return;
  std::vector<ItemState> states;
  {
    std::lock_guard lock(state_.Mutex());
    states = ContextMenuStates(CurrentMenuContext());
  }
  for (const ItemState& s : states) {
    wxMenuItem* item = menu->FindItem(s.id);
    if (!item) continue;
    if (item->IsCheckable() && s.checked) item->Check(true);
    if (item->IsCheck() && !s.checked) item->Check(false);
    item->Enable(s.enabled);
  }
}

wxToolBar* wxCAPlot::MainToolBar() const {
  auto* frame = wxDynamicCast(main_window_, wxFrame);
  return frame ? frame->GetToolBar() : nullptr;
}

void wxCAPlot::UpdateCommandStates(wxToolBarBase* tool_bar) {
  if (!tool_bar) return;
  std::vector<ToolState> tools;
  {
    std::lock_guard lock(state_.Mutex());
    tools = ToolBarStates(CurrentMenuContext());
  }
  for (const ToolState& t : tools) {
    if (!tool_bar->FindById(t.id)) continue;
    tool_bar->EnableTool(t.id, t.enabled);
    if (t.checkable) tool_bar->ToggleTool(t.id, t.checked);
  }
}

void wxCAPlot::UpdateFrameIcon() {
  PlotFrame* frame = FrameOf(frame_);
  if (!frame) return;
  uint32_t abscissa = ABSCISSA_UNKNOWN;
  {
    std::lock_guard lock(state_.Mutex());
    const PlotData* first = state_.GetPlotList();
    if (first && first->x_axis) abscissa = first->x_axis->abscissa_kind;
  }
  frame->SetAbscissaIcon(abscissa);
}

void wxCAPlot::OnDiagramSettings() {
  if (!OpenDiagramSettings(state_, layout_, Client(), GetDiagramDialogs(), this)) return;
  MarkDirty();
  if (PlotFrame* frame = FrameOf(frame_)) frame->RefreshLinked();
}

void wxCAPlot::OnDiagramSettingsCommand(wxCommandEvent&) { OnDiagramSettings(); }

void wxCAPlot::OnToggleXLog(wxCommandEvent&) {
  SetXAxisLog(!IsXAxisLog());
  UpdateCommandStates(MainToolBar());
}

void wxCAPlot::OnToggleYLog(wxCommandEvent&) {
  SetYAxisLog(!IsYAxisLog());
  UpdateCommandStates(MainToolBar());
}

void wxCAPlot::OnToggleXOverlapping(wxCommandEvent&) {
  kordal::plot::SetXOverlapping(state_, layout_, Client(), !kordal::plot::IsXOverlapping(state_));
  MarkDirty();
  UpdateCommandStates(MainToolBar());
}

void wxCAPlot::OnToggleWaterfall(wxCommandEvent&) {
  ToggleWaterfall(state_, layout_);
  MarkDirty();
}

void wxCAPlot::OnToggleSpectrogram(wxCommandEvent&) {
  if (!ToggleSpectrogram(state_, layout_, Client())) return;
  UpdateCommandStates(MainToolBar());
  MarkDirty();
}

void wxCAPlot::OnSingleCursor(wxCommandEvent&) {
  ToggleSingleCursor(state_, layout_);
  UpdateCommandStates(MainToolBar());
  MarkDirty();
}

void wxCAPlot::OnTwinCursor(wxCommandEvent&) {
  ToggleTwinCursor(state_, layout_);
  UpdateCommandStates(MainToolBar());
  MarkDirty();
}

void wxCAPlot::OnEditDiagram(wxCommandEvent&) {
  const EditResult result = EditDiagram(state_, layout_, Client(), GetDiagramDialogs(), main_window_);
  if (result.ok) {
    UpdateFrameIcon();
    UpdateCommandStates(MainToolBar());
    MarkDirty();
  }
  if (!result.empty) return;
  // A diagram without plots has nothing to show: its window goes (unless the close is vetoed).
  if (PlotFrame* frame = FrameOf(frame_))
    frame->CloseFrame();
  else if (frame_)
    frame_->Close(false);
}

void wxCAPlot::OnResetAxes(wxCommandEvent&) {
  ResetAxes(state_, layout_, Client(), true);
  MarkDirty();
}

void wxCAPlot::OnRescaleX(wxCommandEvent&) {
  RescaleX(state_, layout_, Client(), true);
  MarkDirty();
}

void wxCAPlot::OnRescaleY(wxCommandEvent&) {
  RescaleY(state_, layout_, Client());
  MarkDirty();
}

void wxCAPlot::OnRescaleXIncZero(wxCommandEvent&) {
  RescaleXIncZero(state_, layout_, Client());
  MarkDirty();
}

void wxCAPlot::OnRescaleYIncZero(wxCommandEvent&) {
  RescaleYIncZero(state_, layout_, Client());
  MarkDirty();
}

void wxCAPlot::OnZoomXStandard(wxCommandEvent&) {
  ZoomXStandard(state_, layout_, Client());
  MarkDirty();
}

void wxCAPlot::OnZoomBetweenCursors(wxCommandEvent&) {
  if (ZoomBetweenCursors(state_, layout_, Client())) MarkDirty();
}

void wxCAPlot::OnMarqueeZoomTool(wxCommandEvent&) {
  if (PlotHost* host = state_.GetHost()) host->SetMarqueeZoomTool(true);
}

void wxCAPlot::OnHandTool(wxCommandEvent&) {
  if (PlotHost* host = state_.GetHost()) host->SetMarqueeZoomTool(false);
}

void wxCAPlot::OnColourMap(wxCommandEvent& event) {
  if (ApplyColourMapCommand(state_, event.GetId())) Refresh(true, nullptr);
}

}  // namespace kordal::plot
