// The child windows as a whole: which are plot windows of a page, tiling, the client area's
// diagram menu and watermark, changing the sources of a page's windows, copies of a page's
// windows, and the windows a project file stores or creates.
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/shared/window_rect.h"
#include "app/mdi/child_frame.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/mdi/dyno_panel.h"
#include "app/shared/display_update_guard.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/window_arrangement.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "daq/daq_structure.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"

namespace {

// wxWidgets returns an empty string when the bytes are not valid UTF-8.
wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

// A child frame in the middle of closing no longer takes part in anything.
bool BeingDeleted(const wxWindow* window) {
  // The parent is asked too: when the client area goes, its children go with it, even before they
  // are marked themselves.
  return window->IsBeingDeleted() || (window->GetParent() && window->GetParent()->IsBeingDeleted());
}

// The view a project stores of a child window, with its block's writer; kind 0 for a
// window whose name and view the file has no record for.
uint32_t StoredViewOf(ChildFrame* child, std::function<bool(FILE*, int)>* write_view) {
  // Name and view must agree: a "frame_" window counts with a diagram or a data list, a "dyno_"
  // window with a dyno panel. Any other pairing falls through to 0.
  const wxString name = child->GetName();
  if (name.StartsWith("frame_")) {
    // The writer keeps the bare pointer and reads the view when it is called, not now. The file
    // therefore gets the state at the time of writing, and the window must still exist then.
    if (kordal::plot::wxCAPlot* plot = child->GetPlot()) {
      *write_view = [plot](FILE* file, int version) {
        return kordal::plot::SaveDiagram(file, version, plot->State(), plot->GetLayout(),
                                         static_cast<uint32_t>(plot->CursorKeys().cursor_controls_cycle));
      };
      return kordal::project::kProjectViewDiagram;
    }
    if (wxDataList* list = child->GetDataList()) {
      *write_view = [list](FILE* file, int version) { return list->Save(file, version); };
      return kordal::project::kProjectViewDataList;
    }
  } else if (name.StartsWith("dyno_")) {
    if (wxDynoInterface* dyno = child->GetDyno()) {
      *write_view = [dyno](FILE* file, int version) { return dyno->Save(file, version); };
      return kordal::project::kProjectViewDyno;
    }
  }
  // `write_view` is left unassigned here, so callers must test for 0 before they use it.
  return 0;
}

// Maximised or minimised also when a tab switch only keeps the state while the window is
// hidden on another tab.
uint32_t StoredWindowState(const ChildFrame* child) {
  const kordal::app::TabState& saved = child->GetTabState();
  // Maximised is tested first and wins if both saved flags are set. A frame's live maximised state
  // counts only while it is the active one, whereas the flag saved by a tab switch counts by
  // itself.
  if ((child->IsFrameMaximized() && child->IsActive()) || saved.saved_maximised)
    return kordal::project::kWindowMaximised;
  if (child->HasMinimisedLook() || saved.saved_minimised) return kordal::project::kWindowMinimised;
  return kordal::project::kWindowNormal;
}

std::optional<kordal::project::ProjectFrame> StoredFrameOf(ChildFrame* child) {
  kordal::project::ProjectFrame frame;
  frame.kind = StoredViewOf(child, &frame.write_view);
  if (frame.kind == 0) return std::nullopt;
  // The normal rectangle is stored beside the state, so a maximised or minimised window keeps the
  // place it returns to. NewProjectChild reads the two back separately.
  frame.rect = kordal::app::ToWindowRect(child->GetNormalRect());
  const wxSize minimum = child->GetNormalMinSize();
  frame.min_width = minimum.x;
  frame.min_height = minimum.y;
  frame.state = StoredWindowState(child);
  frame.title = child->GetTitle().utf8_string();
  frame.tab = static_cast<uint32_t>(child->GetTabNumber());
  return frame;
}

}  // namespace

namespace kordal::app {

void ChildWindows::BindClientHandlers() {
  if (wxWindow* client = window_.GetClientWindow()) {
    // The destructor unbinds these same three handlers; one added here needs its counterpart
    // there.
    client->Bind(wxEVT_RIGHT_DOWN, &ChildWindows::OnClientRightDown, this);
    client->Bind(wxEVT_PAINT, &ChildWindows::OnClientPaint, this);
    client->Bind(wxEVT_ERASE_BACKGROUND, &ChildWindows::OnClientEraseBackground, this);
    // Tells wxWidgets that the paint handler draws the whole background itself, which
    // wxAutoBufferedPaintDC in OnClientPaint requires.
    client->SetBackgroundStyle(wxBG_STYLE_PAINT);
  }
}

bool ChildWindows::IsPlotWindow(wxWindow* window, int32_t tab) const {
  // A window hidden by a tab switch is not shown on screen and so does not count, even when asked
  // for with tab -1. TabWindows is the one that finds hidden windows as well.
  if (!window || !window->IsShownOnScreen() || BeingDeleted(window)) return false;
  if (!kordal::app::IsPlotWindowName(window->GetName())) return false;
  // For -1 the name is enough. For a given tab the window must also be a ChildFrame, since only
  // that class is asked for a tab number here.
  if (tab == -1) return true;
  auto* frame = dynamic_cast<ChildFrame*>(window);
  return frame && frame->GetTabNumber() == tab;
}

uint32_t ChildWindows::CountPlotWindows(int32_t tab, bool count_collapsed) const {
  uint32_t count = 0;
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) {
    if (!IsPlotWindow(child, tab)) continue;
    auto* modern = dynamic_cast<wxWin11ModernMDIChildFrame*>(child);
    // A frame of another class than wxWin11ModernMDIChildFrame is taken as not collapsed and is
    // counted.
    if (!count_collapsed && modern && modern->IsCollapsed()) continue;
    ++count;
  }
  return count;
}

void ChildWindows::TileWindows(int orientation) {
  // Collapsed windows are left out of this count, so a tab with nothing but collapsed windows
  // returns here and the project is not marked modified.
  if (CountPlotWindows(currentTab, false) < 1) return;
  // One snapshot of the children serves both loops: `windows` and `rects` are matched to it by
  // index alone.
  const std::vector<kordal::app::MdiChildFrame*> children = window_.GetChildFrames();
  if (children.empty()) return;
  std::vector<kordal::app::TileWindow> windows;
  for (kordal::app::MdiChildFrame* child : children) {
    auto* modern = dynamic_cast<wxWin11ModernMDIChildFrame*>(child);
    // The tab is checked here already, so the record carries the current one or another.
    const bool on_tab = IsPlotWindow(child, currentTab);
    // Every child gets a record, also those that will not be tiled, because leaving one out would
    // shift the indices. With currentTab 2, a plot window of that tab is recorded with 2 and any
    // other child with 3.
    windows.push_back(
        {child->GetTitle(), on_tab, on_tab ? currentTab : currentTab + 1, modern && modern->IsCollapsed()});
  }
  wxWindow* client = window_.GetClientWindow();
  const std::vector<std::optional<wxRect>> rects =
      kordal::app::TileRects(windows, currentTab, client->GetClientSize(), orientation);
  bool placed = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // An empty entry means the child gets no new place and stays where it is.
    if (!rects[i]) continue;
    // A maximised frame would ignore its new rectangle.
    if (children[i]->IsMaximized()) children[i]->Restore();
    children[i]->SetSize(*rects[i]);
    placed = true;
  }
  if (placed) host_.SetModified();
}

void ChildWindows::OnTileHorizontally(wxCommandEvent&) { TileWindows(kordal::app::kTileHorizontally); }

void ChildWindows::OnTileVertically(wxCommandEvent&) { TileWindows(kordal::app::kTileVertically); }

wxMenu* ChildWindows::BuildDiagramMenu() {
  auto* menu = new wxMenu;
  // Collapsed windows count here, unlike in TileWindows: a tab whose windows are all collapsed
  // still has windows as far as the menu rows are concerned.
  const bool windows_present = CountPlotWindows(currentTab, true) != 0;
  kordal::app::AppendMenuRows(menu,
                              kordal::app::DiagramMenuItems(windows_present, kordal::app::ClipboardHoldsDiagram()));
  AppendChangeSourcesMenu(menu);
  return menu;
}

void ChildWindows::OnClientRightDown(wxMouseEvent& event) {
  // PopupMenu does not take ownership and returns only when the menu has closed, so the pointer
  // can free the menu at the end of this handler.
  std::unique_ptr<wxMenu> menu(BuildDiagramMenu());
  wxWindow* client = window_.GetClientWindow();
  // The click is relative to the client area, but the menu pops up relative to the main window, so
  // the point goes through screen coordinates. If the client area starts at (0, 60) in the main
  // window, a click at (10, 20) becomes (10, 80).
  const wxPoint at = client ? window_.ScreenToClient(client->ClientToScreen(event.GetPosition())) : event.GetPosition();
  window_.PopupMenu(menu.get(), at);
}

void ChildWindows::AppendChangeSourcesMenu(wxMenu* menu) {
  if (!menu) return;
  // The linked list becomes a vector because groups and targets name sources by index.
  // OnChangeSources builds its own vector from the same list in the same order; the command ids
  // only lead back to the right pair while both agree.
  std::vector<const DataSource*> sources;
  for (const DataSource* s = host_.DataSources(); s; s = s->next) sources.push_back(s);
  wxMenu* change = nullptr;
  // With fewer than two sources there are no groups, `change` stays null and the disabled item
  // below is added. Each submenu belongs to the menu it is appended to, so freeing the outermost
  // one frees them all.
  for (const kordal::app::ChangeSourcesGroup& group : kordal::app::ChangeSourcesGroups(sources.size())) {
    auto* from = new wxMenu;
    for (const kordal::app::ChangeSourcesTarget& target : group.targets)
      from->Append(target.id, wxString::Format("To: %s", wxString::FromUTF8(sources[target.target]->file_name)));
    if (!change) change = new wxMenu;
    change->AppendSubMenu(from, wxString::Format("From: %s", wxString::FromUTF8(sources[group.source]->file_name)));
  }
  menu->AppendSeparator();
  const bool empty = change == nullptr;
  // A submenu item needs a menu behind it even when it is disabled.
  wxMenuItem* item = menu->AppendSubMenu(empty ? new wxMenu : change, _("Change Sources"));
  if (empty) item->Enable(false);
}

void ChildWindows::OnClientPaint(wxPaintEvent& event) {
  auto* client = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!client) return;
  // Everything is drawn into a buffer and shown at once, so clearing the background under the text
  // does not flicker.
  wxAutoBufferedPaintDC dc(client);
  const wxColour workspace = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  dc.SetBackground(wxBrush(workspace, wxBRUSHSTYLE_SOLID));
  dc.Clear();
  const wxString text = wxString::Format("%s", wxString::FromUTF8(kordal::app::WatermarkText()));
  dc.SetFont(wxFont(72, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
  const wxPoint at = kordal::app::WatermarkOrigin(client->GetClientSize(), dc.GetTextExtent(text));
  // Without a transparent text background each pass below would paint a box over the one before.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
  // Three passes give the text an engraved look: dark up and to the left, light down and to the
  // right, then the workspace colour on top, which leaves only the edges visible. For an origin of
  // (100, 50) they land at (99, 49), (101, 51) and (100, 50).
  dc.DrawText(text, at.x - 1, at.y - 1);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));
  dc.DrawText(text, at.x + 1, at.y + 1);
  dc.SetTextForeground(workspace);
  dc.DrawText(text, at.x, at.y);
}

// Deliberately empty: an erase event that is handled and not skipped keeps the default erase from
// running. OnClientPaint fills the whole area, so an erase before it would only flicker.
void ChildWindows::OnClientEraseBackground(wxEraseEvent&) {}

// Unlike IsPlotWindow this does not ask whether a window is shown, so it also finds the windows of
// tabs that are hidden now. CopyTabWindows needs that to copy from a tab other than the current
// one.
std::vector<ChildFrame*> ChildWindows::TabWindows(int32_t tab) const {
  std::vector<ChildFrame*> windows;
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames()) {
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (frame && !BeingDeleted(frame) && kordal::app::IsPlotWindowName(frame->GetName()) &&
        (tab == -1 || frame->GetTabNumber() == tab))
      windows.push_back(frame);
  }
  return windows;
}

void ChildWindows::OnChangeSources(wxCommandEvent& event) {
  std::vector<DataSource*> sources;
  for (DataSource* s = host_.DataSources(); s; s = s->next) sources.push_back(s);
  // The command id less the first id of the range gives a position counted from 0, which is turned
  // into the indices of the two sources. An id that fits no pair of the present sources gives
  // nothing, and the handler returns with the project unmarked.
  const auto pair = kordal::app::ChangeSourcesPair(sources.size(), event.GetId() - kordal::app::kChangeSourcesFirstId);
  if (!pair) return;
  DataSource* from = sources[pair->first];
  DataSource* to = sources[pair->second];
  // Every diagram, data list and dyno panel of the current tab that uses the one uses the
  // other instead; the views wait until all of them have moved.
  {
    DisplayUpdateGuard guard;
    ReplaceDataSources(from->unique_id, to->unique_id, to, currentTab);
  }
  // Runs after the block above has ended and the guard is gone, when the page's views already name
  // the new source.
  PageViewsChanged();
  host_.SetModified();
}
void ChildWindows::CopyTabWindows(int32_t from, int32_t to) {
  // The list is taken first: the copies are new windows and are not copied again.
  for (ChildFrame* frame : TabWindows(from)) frame->Duplicate(to, true);
}
ChildFrame* ChildWindows::NewDataListFrame(PlotData* plots) {
  // Tested before either counter moves, so a refusal leaves the numbering of names and titles
  // without a gap.
  if (!plots || !host_.RoomForWindows(1)) return nullptr;
  ++diagramCounter;
  auto* child = new ChildFrame(&window_, wxString::Format(_("Datalist %u"), diagramCounter));
  child->Hide();
  child->SetSize(320, 505);
  child->SetName(wxString::Format("frame_%u", ++frameCounter));
  child->SetTabNumber(currentTab);
  // A list with exactly the threshold number of items already gets the narrow column. The width is
  // written into the caller's own plot entries, before the view is made from them; entries without
  // columns are passed over.
  uint32_t items = 0;
  for (const PlotData* p = plots; p; p = p->next) ++items;
  // A long list gets a narrower channel column, so that the values stay in view.
  if (items >= kordal::app::kDataListItemsForNarrowColumn)
    for (PlotData* p = plots; p; p = p->next)
      if (p->columns) p->columns->width = kordal::app::kDataListNarrowColumn;
  // The main window's cycle is the one an offline list shows.
  auto* list = new wxDataList(child, wxPoint(0, 0), child->GetClientSize(), daq, plots, GetPlotHost());
  child->SetView(list, 2);
  child->ShowInFront();
  PageViewsChanged();
  return child;
}

std::vector<kordal::project::ProjectFrame> ChildWindows::CollectProjectFrames() {
  // The result keeps the client area's child order and leaves out each frame that StoredFrameOf
  // has no record for. Its writers point at live views, so it must be used before any of those
  // windows close.
  std::vector<kordal::project::ProjectFrame> frames;
  if (kordal::app::MdiClientWindow* client = window_.GetClientWindow())
    for (kordal::app::MdiChildFrame* frame : client->GetChildFrames())
      if (auto* child = dynamic_cast<ChildFrame*>(frame))
        if (std::optional<kordal::project::ProjectFrame> stored = StoredFrameOf(child))
          frames.push_back(std::move(*stored));
  return frames;
}

// ---- Windows a project creates ---------------------------------------------------------------

ChildFrame* ChildWindows::NewProjectChild(const kordal::project::ProjectFrameRecord& record, int version) {
  auto* child = new ChildFrame(&window_, Utf8(record.title));
  child->Hide();
  // For a version 1 file with y 100 and a client area that starts 60 pixels down, the window is
  // placed at 40. From version 2 on, y is used as it is.
  int y = record.rect.y;
  // Files before version 2 placed windows from the top of the main window, not of its client area.
  if (version < 2) y -= window_.GetClientAreaOrigin().y;
  // This is the normal rectangle, set even when the record says maximised or minimised; that state
  // goes only into the TabState below.
  child->SetSize(record.rect.x, y, record.rect.width, record.rect.height);
  child->SetMinSize(wxSize(record.minWidth, record.minHeight));
  kordal::app::TabState state;
  state.saved_maximised = record.state == kordal::project::kWindowMaximised;
  state.saved_minimised = record.state == kordal::project::kWindowMinimised;
  // Hidden as by a tab switch, so that the next tab update applies the saved state.
  state.state_saved = true;
  child->SetTabState(state);
  return child;
}

void ChildWindows::AttachProjectDiagram(ChildFrame* child, const kordal::project::ProjectFrameRecord& record) {
  const kordal::plot::DiagramSettings& s = record.settings;
  // The host can be null, as FindChildFrameHost finds none for a window that offers none; the
  // diagram is then made without plot services.
  kordal::app::ChildFrameHost* host = kordal::app::FindChildFrameHost(&window_);
  auto* plot = new kordal::plot::wxCAPlot(child, child, wxPoint(0, 0), child->GetClientSize(), daq,
                                          record.plots, host ? host->GetPlotHost() : nullptr);
  kordal::plot::PlotState& state = plot->State();
  kordal::plot::PlotLayout& layout = plot->GetLayout();
  // The settings are copied one by one into the plot's own state and layout. A setting added to
  // the record takes effect only once it is copied here as well.
  CopyPlotColourScheme(&s.scheme, &state.colour_scheme);
  layout.matlab_style = s.matlab_style;
  layout.plot_type = static_cast<int>(s.plot_type);
  kordal::plot::SetCursors(state, layout, static_cast<int>(s.cursor_mode), s.cursor_1_value, s.cursor_2_value,
                           s.cursor_1_x, s.cursor_2_x, s.cursorbox_x_offset, s.cursorbox_y_offset);
  kordal::plot::SetMode(state, layout, s.legend_style, s.legend_label);
  layout.show_title = s.show_title != 0;
  layout.title_font_size = s.title_font_size;
  layout.border_size = s.border_size;
  layout.waterfall_step = static_cast<int>(s.waterfall_step);
  layout.waterfall_cycles = static_cast<int>(s.waterfall_cycles);
  plot->CursorKeys().cursor_controls_cycle = static_cast<int>(s.cursor_controls_cycle);
  // The view is handed to the frame last, when all settings are in place.
  child->SetView(plot, kordal::app::kViewDiagram);
}

void ChildWindows::CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) {
  ChildFrame* child = NewProjectChild(record, version);
  // The counter moves inside the cases, so a record of an unknown kind uses up no number. The
  // window stays hidden in every case, and PageViewsChanged is not called here; a later UpdateTab
  // shows the tab's windows and makes that call at its end.
  switch (record.kind) {
    case kordal::project::kProjectViewDiagram:
      child->SetName(wxString::Format("frame_%u", ++frameCounter));
      AttachProjectDiagram(child, record);
      child->SetTabNumber(tab);
      break;
    case kordal::project::kProjectViewDataList:
      child->SetName(wxString::Format("frame_%u", ++frameCounter));
      child->SetView(new wxDataList(child, wxPoint(0, 0), child->GetClientSize(), daq, record.plots,
                                   GetPlotHost()),
                     kordal::app::kViewDataList);
      child->SetTabNumber(tab);
      break;
    case kordal::project::kProjectViewDyno: {
      // Dyno windows share frameCounter with the "frame_" windows, so a number is not used twice:
      // after frame_4 the next dyno window gets 5.
      child->SetName(wxString::FromUTF8(kordal::app::DynoWindowName(++frameCounter)));
      // The panel is made in two steps: it gets its parent, size and DAQ structure in Init, which
      // therefore comes before SetView.
      auto* panel = new wxDynoInterface;
      panel->Init(child, wxPoint(0, 0), child->GetClientSize(), daq);
      child->SetView(panel, kordal::app::kViewDyno);
      child->SetTabNumber(tab);
      break;
    }
    default: break;  // an unknown kind: an empty window without name, view or tab
  }
  child->Refresh();
}

}  // namespace kordal::app
