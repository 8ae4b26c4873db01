#include "app/mdi/child_frame.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/region.h>
#include <wx/textdlg.h>

#include <chrono>

#include "app/mdi/dyno_panel.h"
#include "util/gui/name_prompt.h"
#include "util/gui/program_icon.h"
#include "plot/data_list.h"
#include "plot/diagram_settings.h"
#include "plot/plot_window.h"
#include "util/gui/window_helpers.h"

using kordal::plot::wxCAPlot;

namespace kordal::app {

namespace {

RenamePrompt& InstalledRenamePrompt() {
  static RenamePrompt prompt;
  return prompt;
}

std::optional<wxString> ShowRenameDialog(wxWindow* parent, const wxString& caption, const wxString& current) {
  return kordal::gui::AskName(parent, {wxString(), caption, current});
}

ChildFrame::StampClock stamp_clock = nullptr;

int64_t NowNs() {
  if (stamp_clock) return stamp_clock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double MsSince(int64_t stamp) { return static_cast<double>(NowNs() - stamp) / 1e6; }

}  // namespace

void SetRenamePrompt(RenamePrompt prompt) { InstalledRenamePrompt() = std::move(prompt); }

wxDataFormat DiagramClipboardFormat() { return wxDataFormat(wxString::FromAscii(kDiagramClipboardFormat)); }

bool ClipboardHoldsDiagram() {
  wxClipboard* clipboard = wxTheClipboard;
  // Held open elsewhere it cannot be opened again, so nothing can be pasted now.
  if (!clipboard || clipboard->IsOpened() || !clipboard->Open()) return false;
  const bool holds = clipboard->IsSupported(DiagramClipboardFormat());
  clipboard->Close();
  return holds;
}

bool CopyDiagramReference(const wxString& window_name) {
  // A clipboard already held open cannot be opened a second time.
  if (wxTheClipboard->IsOpened()) return false;
  wxClipboardLocker lock;
  if (!lock) return false;
  wxTheClipboard->SetData(kordal::plot::NewDiagramReference(window_name));
  return true;
}

wxString ReadDiagramReference() {
  if (wxTheClipboard->IsOpened()) return wxString();
  wxClipboardLocker lock;
  if (!lock) return wxString();
  return kordal::plot::ReadOwnDiagramReference();
}

TabStepActions PlanTabStep(TabState& state, bool on_tab, int step, bool maximised, bool minimised) {
  TabStepActions actions;
  switch (step) {
    case 1:
      if (on_tab) {
        state.state_saved = false;
      } else if (!state.state_saved) {
        // Only the state a frame had when it first left counts: switches among other tabs
        // must not overwrite it with the un-maximised state we leave it in.
        state.saved_maximised = maximised;
        state.saved_minimised = minimised;
        actions.restore = maximised || minimised;
        state.state_saved = true;
      }
      break;
    case 2:
      actions.show = on_tab;
      actions.hide = !on_tab;
      break;
    case 3:
      if (!on_tab) break;
      if (state.saved_maximised) {
        actions.maximise = true;
        state.saved_maximised = false;
      } else if (state.saved_minimised) {
        actions.minimise = true;
        state.saved_minimised = false;
      }
      break;
    default: actions.refresh_menu = true; break;
  }
  return actions;
}

}  // namespace kordal::app

using namespace kordal::app;

// The base table is the bare MDI child's: the modern frame binds its handlers at run time,
// and those run before this table.
// clang-format off
wxBEGIN_EVENT_TABLE(ChildFrame, kordal::app::MdiChildFrame)
  EVT_MENU(1325, ChildFrame::OnCloseFrame)
  EVT_MENU(1321, ChildFrame::OnRefreshView)
  EVT_MENU(1198, ChildFrame::OnDiagramCommand)
  EVT_MENU(1199, ChildFrame::OnDiagramCommand)
  EVT_MENU(1200, ChildFrame::OnCopyData)
  EVT_MENU(1201, ChildFrame::OnCopyDiagram)
  EVT_MENU(1205, ChildFrame::OnDelete)
  EVT_MENU(1206, ChildFrame::OnSelectAll)
  EVT_MENU(113, ChildFrame::OnPrint)
  EVT_MENU(112, ChildFrame::OnDiagramCommand)
  EVT_MENU(1209, ChildFrame::OnEditDiagram)
  EVT_MENU(1214, ChildFrame::OnDiagramCommand)
  EVT_MENU(1216, ChildFrame::OnRename)
  EVT_MENU(1211, ChildFrame::OnCloseCommand)
  EVT_MENU(1212, ChildFrame::OnCloseAllButThis)
  EVT_MENU(1218, ChildFrame::OnDiagramSettings)
  EVT_MENU(1213, ChildFrame::OnDuplicate)
  EVT_MENU(1305, ChildFrame::OnDiagramCommand)
  EVT_MENU(1306, ChildFrame::OnDiagramCommand)
  EVT_MENU(1307, ChildFrame::OnDiagramCommand)
  EVT_MENU(1308, ChildFrame::OnDiagramCommand)
  EVT_MENU(1309, ChildFrame::OnDiagramCommand)
  EVT_MENU(1310, ChildFrame::OnDiagramCommand)
  EVT_MENU(1311, ChildFrame::OnDiagramCommand)
  EVT_MENU(1312, ChildFrame::OnDiagramCommand)
  EVT_MENU(1315, ChildFrame::OnDiagramCommand)
  EVT_MENU(1313, ChildFrame::OnDiagramCommand)
  EVT_MENU(1314, ChildFrame::OnDiagramCommand)
  EVT_MENU(1316, ChildFrame::OnDiagramCommand)
  EVT_MENU(1317, ChildFrame::OnDiagramCommand)
  EVT_MENU(1318, ChildFrame::OnDiagramCommand)
  EVT_MENU(1319, ChildFrame::OnMarqueeZoomTool)
  EVT_MENU(1320, ChildFrame::OnHandTool)
  EVT_SET_FOCUS(ChildFrame::OnSetFocus)
  EVT_SIZE(ChildFrame::OnSize)
  EVT_SIZING(ChildFrame::OnSizing)
  EVT_MOVE(ChildFrame::OnMove)
  EVT_MOVING(ChildFrame::OnMoving)
  EVT_MOVE_START(ChildFrame::OnMoveStart)
  EVT_CHAR(ChildFrame::OnKeyDown)
  EVT_KEY_DOWN(ChildFrame::OnKeyDown)
  EVT_CLOSE(ChildFrame::OnCloseWindow)
  EVT_PAINT(ChildFrame::OnPaint)
  EVT_ACTIVATE(ChildFrame::OnActivate)
wxEND_EVENT_TABLE()
    // clang-format on

    ChildFrame::ChildFrame(MdiParentFrame* parent, const wxString& title)
    : wxWin11ModernMDIChildFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_FRAME_STYLE | wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN,
                                 wxASCII_STR(wxFrameNameStr)) {
  last_refresh_ = kordal::app::NowNs();
  last_rescale_ = last_refresh_;
  SetMinSize(wxSize(100, 100));
  SetIcons(kordal::gui::ProgramIcons());
}

ChildFrame::~ChildFrame() {
  if (dyno_) {
    dyno_->ReleaseItems();
    delete dyno_;
    dyno_ = nullptr;
  }
  if (data_list_) {
    delete data_list_;
    data_list_ = nullptr;
  }
}

bool ChildFrame::SetView(void* view, int kind) {
  if (!view) return false;
  bool stored = true;
  switch (kind) {
    case kViewDiagram: plot_ = static_cast<wxCAPlot*>(view); break;
    case kViewDataList: data_list_ = static_cast<wxDataList*>(view); break;
    case kViewDyno: dyno_ = static_cast<wxDynoInterface*>(view); break;
    default: stored = false; break;
  }
  if (stored) {
    // The view goes below the caption band now rather than at the next idle time, so that
    // the first paint and the panel's own layout already see its size.
    LayoutCaptionAndContent();
    if (kind == kViewDyno && dyno_->GetContent()) dyno_->GetContent()->Layout();
  }
  Refresh(true);
  return stored;
}

void* ChildFrame::GetView(int kind) const {
  switch (kind) {
    case kViewDiagram: return plot_;
    case kViewDataList: return data_list_;
    case kViewDyno: return dyno_;
    default: return nullptr;
  }
}

int ChildFrame::GetViewKind() const {
  if (plot_) return kViewDiagram;
  if (data_list_) return kViewDataList;
  if (dyno_) return kViewDyno;
  return kViewNone;
}

void ChildFrame::SetStampClock(StampClock clock) { kordal::app::stamp_clock = clock; }

double ChildFrame::MsSinceRefresh() const { return kordal::app::MsSince(last_refresh_); }
void ChildFrame::RestartRefreshTimer() { last_refresh_ = kordal::app::NowNs(); }
double ChildFrame::MsSinceRescale() const { return kordal::app::MsSince(last_rescale_); }
void ChildFrame::RestartRescaleTimer() { last_rescale_ = kordal::app::NowNs(); }

void ChildFrame::ApplyTabChange(int32_t tab, int step) {
  const TabStepActions actions =
      PlanTabStep(tab_state_, tab_number_ == tab, step, IsFrameMaximized(), HasMinimisedLook());
  if (actions.restore) Restore();
  if (actions.show) Show(true);
  if (actions.hide) Show(false);
  if (actions.maximise) Maximize(true);
  if (actions.minimise) Iconize(true);
  if (actions.refresh_menu) {
    if (ChildFrameHost* host = Host()) host->RefreshWindowMenu();
  }
}

void ChildFrame::UpdateCommandStates(wxToolBarBase* tool_bar) {
  if (plot_)
    plot_->UpdateCommandStates(tool_bar);
  else if (data_list_)
    EnableDataListMenuItems(data_list_, tool_bar);
  else if (dyno_)
    EnableDynoMenuItems(dyno_, tool_bar);
}

void ChildFrame::UpdateCommandStates(wxMenu* menu) {
  // A data list and a dyno panel leave the main window's Diagram menu as it was built.
  if (plot_) plot_->UpdateMenu(menu);
}

void ChildFrame::ReplaceDataSource(uint32_t old_id, uint32_t new_id, DataSource* source) {
  if (plot_) {
    plot_->State().ReplaceDataSource(old_id, new_id, source);
    plot_->MarkDirty();
  } else if (data_list_) {
    data_list_->ReplaceSource(old_id, new_id, source);
  }
}

void ChildFrame::UpdateDataListFunctions() {
  if (!plot_ && data_list_) data_list_->UpdateCustomFunctions();
}

ChildFrameHost* ChildFrame::Host() const { return FindChildFrameHost(GetMDIParent()); }

void ChildFrame::MarkProjectModified() {
  if (ChildFrameHost* host = Host()) host->SetModified();
}

ChildFrame* ChildFrame::NewCopyFrame(bool keep_position) {
  const wxString caption = wxString::Format(_("%s - Copy"), GetTitle());
  auto* copy = new ChildFrame(GetMDIParent(), caption);
  copy->Hide();
  if (keep_position) copy->SetPosition(GetPosition());
  copy->SetSize(GetSize());
  return copy;
}

ChildFrame* ChildFrame::Duplicate(int32_t tab, bool keep_position) {
  ChildFrameHost* host = Host();
  if (host && !host->RoomForWindows(1)) return nullptr;
  DAQStructure* daq = host ? host->GetHostDAQ() : nullptr;
  kordal::plot::PlotHost* plot_host = host ? host->GetPlotHost() : nullptr;
  auto next_number = [host] { return host ? host->NextWindowNumber() : 0u; };
  ChildFrame* copy = nullptr;
  if (plot_) {
    copy = NewCopyFrame(keep_position);
    copy->SetName(wxString::Format("frame_%u", next_number()));
    const wxSize client = copy->GetClientSize();
    auto* plot = new wxCAPlot(copy, copy, wxPoint(0, 0), client, daq, plot_->State().GetPlotList(), plot_host);
    kordal::plot::PlotState& from_state = plot_->State();
    kordal::plot::PlotLayout& from = plot_->GetLayout();
    kordal::plot::PlotState& to_state = plot->State();
    kordal::plot::PlotLayout& to = plot->GetLayout();
    CopyPlotColourScheme(&from_state.colour_scheme, &to_state.colour_scheme);
    to.matlab_style = from.matlab_style;
    to.plot_type = from.plot_type;
    // A spectrogram stays one; every other mode, a waterfall too, becomes the normal display.
    kordal::plot::SetSpectrogram(to_state, to, from.plot_type == kordal::plot::kPlotSpectrogram);
    kordal::plot::SetCursors(to_state, to, from.cursor_mode, from.cursor_1_value, from.cursor_2_value, from.cursor_1_x,
                             from.cursor_2_x, from.cursorbox_x_offset, from.cursorbox_y_offset);
    kordal::plot::SetMode(to_state, to, from.legend_style, from.legend_label);
    to.show_title = from.show_title;
    to.title_font_size = from.title_font_size;
    copy->SetView(plot, kViewDiagram);
    copy->SetTabNumber(tab);
    copy->ShowInFront();
    MarkProjectModified();
  } else if (data_list_) {
    copy = NewCopyFrame(keep_position);
    copy->SetTabNumber(tab);
    copy->SetName(wxString::Format("frame_%u", next_number()));
    const wxSize client = copy->GetClientSize();
    auto* list = new wxDataList(copy, wxPoint(0, 0), client, daq, data_list_->GetItems(), plot_host);
    copy->SetView(list, kViewDataList);
    copy->ShowInFront();
    MarkProjectModified();
  } else if (dyno_) {
    copy = NewCopyFrame(keep_position);
    copy->SetName(wxString::Format("dyno_%u", next_number()));
    copy->GetClientSize();
    copy->SetTabNumber(tab);
    // A dyno window keeps nothing of its own: the copy is a fresh panel.
    auto* panel = new wxDynoInterface;
    panel->Init(copy, wxPoint(0, 0), wxSize(0, 0), daq);
    copy->SetView(panel, kViewDyno);
    copy->ShowInFront();
    MarkProjectModified();
  }
  if (host) host->RefreshInterface();
  return copy;
}

bool ChildFrame::ForwardToPlot(wxCommandEvent& event) {
  if (!plot_) return false;
  // The diagram's own table answers the command; a command it does not know must not climb
  // back up to this frame.
  wxCommandEvent forwarded(event);
  forwarded.SetEventObject(plot_);
  wxPropagationDisabler no_propagation(forwarded);
  plot_->GetEventHandler()->ProcessEvent(forwarded);
  return true;
}

void ChildFrame::OnCloseFrame(wxCommandEvent&) { Close(true); }

void ChildFrame::OnRefreshView(wxCommandEvent&) { RefreshView(true); }

void ChildFrame::RefreshView(bool repaint_frame) {
  if (IsFrozen()) return;
  if (plot_) {
    plot_->Refresh(true);
  } else if (data_list_) {
    data_list_->Refresh();
    if (repaint_frame) Refresh(true);
  } else if (dyno_) {
    dyno_->UpdateValues();
    if (repaint_frame) Refresh(true);
  }
  RestartRefreshTimer();
}

void ChildFrame::OnDiagramCommand(wxCommandEvent& event) { ForwardToPlot(event); }

void ChildFrame::OnCopyData(wxCommandEvent& event) {
  if (ForwardToPlot(event)) return;
  if (data_list_) data_list_->Copy(event);
}

void ChildFrame::OnCopyDiagram(wxCommandEvent&) {
  // The clipboard holds a reference to this window, not the diagram: the main window's paste
  // finds the window by its name and duplicates it.
  CopyDiagramReference(GetName());
}

void ChildFrame::OnDelete(wxCommandEvent& event) {
  if (plot_ || !data_list_) return;
  data_list_->DeleteSelected(event);
  MarkProjectModified();
  if (ChildFrameHost* host = Host()) host->PageViewsChanged();
}

void ChildFrame::OnSelectAll(wxCommandEvent& event) {
  if (!plot_ && data_list_) data_list_->SelectAll(event);
}

void ChildFrame::OnPrint(wxCommandEvent& event) {
  if (ForwardToPlot(event)) return;
  if (data_list_) data_list_->Print(event);
}

void ChildFrame::OnEditDiagram(wxCommandEvent& event) {
  if (!ForwardToPlot(event) && data_list_) data_list_->AddItems(event);
  if (ChildFrameHost* host = Host()) host->PageViewsChanged();
}

void ChildFrame::OnRename(wxCommandEvent&) {
  const wxString title = GetTitle();
  const wxString caption = _("Rename") + " '" + title + "'";
  RenamePrompt& prompt = InstalledRenamePrompt();
  const std::optional<wxString> entered =
      prompt ? prompt(this, caption, title) : kordal::app::ShowRenameDialog(this, caption, title);
  // The prompt refuses an empty name: a blank caption could not be told from no window.
  if (!entered || kordal::gui::IsEmptyName(*entered)) return;
  SetTitle(*entered);
  if (plot_) {
    // The diagram shows its frame's title: lay it out again before the renderer draws.
    plot_->State().geometry_calculated.store(false, std::memory_order_release);
    plot_->Refresh(true);
  }
  MarkProjectModified();
}

void ChildFrame::OnCloseCommand(wxCommandEvent&) {
  MarkProjectModified();
  Close(true);
}

void ChildFrame::OnCloseAllButThis(wxCommandEvent&) {
  if (ChildFrameHost* host = Host()) host->CloseTabWindows(this, tab_number_);
}

void ChildFrame::OnDiagramSettings(wxCommandEvent& event) {
  if (ForwardToPlot(event)) return;
  if (data_list_) data_list_->ShowSettings(event);
}

void ChildFrame::OnDuplicate(wxCommandEvent&) {
  ChildFrameHost* host = Host();
  Duplicate(host ? host->GetCurrentTab() : tab_number_, false);
}

void ChildFrame::OnMarqueeZoomTool(wxCommandEvent&) {
  if (ChildFrameHost* host = Host()) {
    host->SetMarqueeZoomTool(true);
    host->UpdateToolbarState();
  }
}

void ChildFrame::OnHandTool(wxCommandEvent&) {
  if (ChildFrameHost* host = Host()) {
    host->SetMarqueeZoomTool(false);
    host->UpdateToolbarState();
  }
}

void ChildFrame::OnSetFocus(wxFocusEvent& event) {
  if (!GetMDIParent() || GetViewKind() == kViewNone) {
    event.Skip();
    return;
  }
  ChildFrameHost* host = Host();
  if (plot_) plot_->SetFocus();
  UpdateCommandStates(host ? host->GetHostToolBar() : nullptr);
}

void ChildFrame::OnSize(wxSizeEvent& event) {
  if (data_list_) {
    data_list_->OnSize(event);
    // The list fits itself to the whole frame; our caption band stays the base frame's.
    LayoutCaptionAndContent();
  }
  MarkModifiedWhenMoved();
  event.Skip();
}

void ChildFrame::MarkModifiedWhenMoved() {
  const wxRect rect = GetRect();
  if (rect == seen_rect_) return;
  seen_rect_ = rect;
  MarkProjectModified();
}

void ChildFrame::OnSizing(wxSizeEvent& event) { event.Skip(); }

void ChildFrame::OnMove(wxMoveEvent& event) {
  MarkModifiedWhenMoved();
  if (GetClientWindow()) GetClientWindow()->Refresh(false);
  event.Skip();
}

void ChildFrame::OnMoving(wxMoveEvent& event) {
  if (GetClientWindow()) GetClientWindow()->Refresh(false);
  event.Skip();
}

void ChildFrame::OnMoveStart(wxMoveEvent& event) { event.Skip(); }

void ChildFrame::OnKeyDown(wxKeyEvent& event) {
  if (wxLog::IsLevelEnabled(wxLOG_Message, wxLOG_COMPONENT))
    wxLogMessage("ChildFrame: %u", static_cast<unsigned>(event.GetKeyCode()));
  event.Skip();
}

void ChildFrame::OnCloseWindow(wxCloseEvent& event) {
  MarkProjectModified();
  if (IsFrameMaximized()) Iconize(true);
  // From here on the tab operations and the display tick leave this frame alone.
  tab_number_ = -1;
  // No renderer may draw into a window that is about to go.
  StopRenderers();
  if (ChildFrameHost* host = Host()) host->PageViewsChanged();
  event.Skip();
}

void ChildFrame::StopRenderers() {
  if (plot_) plot_->StopRenderer();
  if (dyno_) dyno_->StopRenderers();
}

void ChildFrame::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // This frame is being painted already: refreshing it again from here would paint forever.
  // So would refreshing the diagram when all that is painted lies under it: the toolkit
  // paints a frame again wherever a child of it repaints, so that paint is the diagram's own.
  if (plot_) {
    wxRegion outside = GetUpdateRegion();
    outside.Subtract(plot_->GetRect());
    if (outside.IsEmpty()) return;
  }
  RefreshView(false);
}

void ChildFrame::OnActivate(wxActivateEvent& event) {
  Refresh(true);
  // A click on a diagram focuses the diagram, not this frame: the activation is what tells
  // the tool bar which view it now serves.
  if (event.GetActive())
    if (ChildFrameHost* host = Host()) {
      UpdateCommandStates(host->GetHostToolBar());
      host->ActiveViewChanged();
    }
  event.Skip();
}

bool IsCaptionActive(wxWindow* window) {
  auto* frame = dynamic_cast<wxWin11ModernMDIChildFrame*>(window);
  return frame && frame->IsActive();
}
