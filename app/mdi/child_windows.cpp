// The child windows' display side: the render timer and its tick, the cycle shown, the paced
// redraw of the current tab's windows, linked axes, and the tab pages with their windows.
// The decisions live in app/mdi/display_refresh.h and app/mdi/linked_axes.h; this file hands them the
// child frames.
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/mdi/dyno_panel.h"
#include "app/shared/program_state.h"
#include "app/mdi/linked_axes.h"
#include "daq/daq_structure.h"
#include "plot/axis_ranges.h"
#include "plot/data_list.h"
#include "plot/diagram_settings.h"
#include "plot/plot_style.h"
#include "plot/plot_window.h"
#include "util/gui/messages.h"
#include "util/gui/typed_numbers.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using kordal::app::ChildKind;
using kordal::app::ChildKindOfName;
using kordal::plot::wxCAPlot;

// Ten ticks a second at most; the wait before a window is redrawn again is the separate display
// interval that RefreshDiagrams reads.
constexpr int kTimerPeriodMs = 100;

// The size is read from the window at each call, so the layout functions given it work with the
// present size after a resize.
kordal::plot::ClientSize ClientOf(const wxWindow* window) {
  const wxSize size = window->GetClientSize();
  return {size.GetWidth(), size.GetHeight()};
}

// A child frame as the display refresh and the tab operations see it.
class FrameChild : public kordal::app::DisplayChild {
 public:
  // Holds a borrowed pointer and owns nothing. CollectDisplayChildren makes these adapters anew
  // for each operation; one kept longer would dangle once its frame is destroyed.
  explicit FrameChild(ChildFrame* frame) : frame_(frame) {}

  std::string GetName() const override { return frame_->GetName().utf8_string(); }
  int32_t GetTabNumber() const override { return frame_->GetTabNumber(); }
  void SetTabNumber(int32_t tab) override { frame_->SetTabNumber(tab); }
  bool IsShownOnScreen() const override { return frame_->IsShownOnScreen(); }
  bool IsFrozen() const override { return frame_->IsFrozen(); }
  bool IsMinimised() const override { return frame_->HasMinimisedLook(); }
  bool IsMaximised() const override { return frame_->IsFrameMaximized(); }
  int GetViewKind() const override { return frame_->GetViewKind(); }
  double MsSinceRefresh() const override { return frame_->MsSinceRefresh(); }
  void RestartRefreshTimer() override { frame_->RestartRefreshTimer(); }
  double MsSinceRescale() const override { return frame_->MsSinceRescale(); }
  void RestartRescaleTimer() override { frame_->RestartRescaleTimer(); }
  // Acts on diagrams alone: for a data list, a dyno panel or a frame without a view GetPlot gives
  // null and the call does nothing.
  void ApplyPendingRescale() override {
    if (wxCAPlot* plot = frame_->GetPlot())
      kordal::plot::ApplyPendingRescale(plot->State(), plot->GetLayout(), ClientOf(plot));
  }
  // The name is tested before the view: a "dyno_" frame updates its panel's values and returns,
  // also when it has no panel yet. Other frames go by the view they hold, and one without a view
  // is left as it is.
  void RedrawView() override {
    if (ChildKindOfName(GetName()) == ChildKind::kDyno) {
      if (wxDynoInterface* dyno = frame_->GetDyno()) dyno->UpdateValues();
      return;
    }
    if (wxCAPlot* plot = frame_->GetPlot()) {
      // The flag is cleared before the repaint is asked for, so the paint finds it false. Release
      // order means that a thread which reads false with acquire order also sees what this thread
      // wrote to the plot before.
      plot->State().geometry_calculated.store(false, std::memory_order_release);
      plot->Refresh(true);
    } else if (wxDataList* list = frame_->GetDataList()) {
      list->Refresh();
    }
  }
  // Takes the same branches as RedrawView, so the time belongs to the view that RedrawView
  // redraws. A frame without a view reports 0.0.
  double LastDrawMs() const override {
    if (ChildKindOfName(GetName()) == ChildKind::kDyno) {
      const wxDynoInterface* dyno = frame_->GetDyno();
      return dyno ? dyno->GetLastUpdateDuration() : 0.0;
    }
    if (wxCAPlot* plot = frame_->GetPlot()) return plot->Painter().DrawTime();
    if (const wxDataList* list = frame_->GetDataList()) return list->GetLastRedrawTime();
    return 0.0;
  }

  ChildFrame* Frame() const { return frame_; }

 private:
  ChildFrame* frame_;
};

// The frames that carry a tab number: "frame_" and "dyno_" windows.
std::vector<ChildFrame*> TabFrames(const std::vector<kordal::app::MdiChildFrame*>& children) {
  std::vector<ChildFrame*> frames;
  for (kordal::app::MdiChildFrame* child : children) {
    // The cast gives null for MDI children of another class, so the pointer is tested before the
    // name is read. The result is a vector of its own, which lets callers close frames while they
    // loop over it.
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (frame && kordal::app::IsTabWindowName(frame->GetName().utf8_string())) frames.push_back(frame);
  }
  return frames;
}

// The list borrows from `owned` and keeps its order. The owning vector must stay alive for as long
// as the list is used.
kordal::app::ChildList Pointers(const std::vector<std::unique_ptr<kordal::app::DisplayChild>>& owned) {
  kordal::app::ChildList list;
  list.reserve(owned.size());
  for (const auto& child : owned) list.push_back(child.get());
  return list;
}

}  // namespace

namespace kordal::app {

// `daq` binds to the caller's pointer itself and copies nothing, so each null test in this class
// sees the pointer's present value. The caller's variable must outlive this object; a temporary
// would leave the reference dangling.
ChildWindows::ChildWindows(wxWin11ModernMDIParentFrame& window, DAQStructure* const& daq, ChildWindowsHost& host)
    : window_(window), daq(daq), host_(host) {}

// Undoes BindClientHandlers. The client window can outlive this object, and a paint or click would
// then call a handler on a destroyed one. Unbinding a handler that was not bound does no harm.
ChildWindows::~ChildWindows() {
  if (wxWindow* client = window_.GetClientWindow()) {
    client->Unbind(wxEVT_RIGHT_DOWN, &ChildWindows::OnClientRightDown, this);
    client->Unbind(wxEVT_PAINT, &ChildWindows::OnClientPaint, this);
    client->Unbind(wxEVT_ERASE_BACKGROUND, &ChildWindows::OnClientEraseBackground, this);
  }
}

// Wraps every ChildFrame whatever its name, unlike TabFrames, which filters by it. Code that takes
// this list has to look at GetName itself to tell the kinds apart.
std::vector<std::unique_ptr<kordal::app::DisplayChild>> ChildWindows::CollectDisplayChildren() const {
  std::vector<std::unique_ptr<kordal::app::DisplayChild>> children;
  for (kordal::app::MdiChildFrame* child : window_.GetChildFrames())
    if (auto* frame = dynamic_cast<ChildFrame*>(child)) children.push_back(std::make_unique<FrameChild>(frame));
  return children;
}

void ChildWindows::StartTimer() {
  // The old timer is destroyed before the new one is made, so two timers do not tick side by side.
  // The callback captures `this`, which holds because the timer is a member and goes with the
  // object.
  renderTimer.reset();
  renderTimer = std::make_unique<kordal::app::RenderTimer>([this] { OnRenderTimer(); });
  host_.ForgetRenderPace();
  renderTimer->period = kTimerPeriodMs;
  renderTimer->Start(kTimerPeriodMs, wxTIMER_CONTINUOUS);
}

void ChildWindows::OnRenderTimer() {
  const uint32_t now = get_microseconds();
  // Unsigned subtraction keeps the interval right when the 32-bit microsecond count wraps, about
  // every 71 minutes: with previousTick_ 4294967000 and now 704 the difference is 296 + 704 =
  // 1000, so 1.0 ms.
  const float interval_ms = static_cast<float>(static_cast<uint32_t>(now - previousTick_)) / 1000.0f;
  if (!daq) return;
  host_.UpdateStatusBar();
  // The TDC Determination dialog is modal: this tick is what runs its measurement.
  kordal::app::RefreshWhenDue(tdcDetermination_, static_cast<double>(daq->display_interval.load()));
  // A headless run ends its tick here: the status bar and the TDC measurement above have been
  // served, but no cycle is shown and no window redrawn.
  if (AppOptions* options = GetAppOptions(); options && options->headless) return;

  kordal::app::TickInput in;
  // The acquisition goes on while the tick runs, so its counters are read once into `in`. The
  // decision and the stores below work from this one snapshot.
  in.display_cycle = daq->display_cycle.load();
  in.refreshed_display_cycle = daq->refreshed_display_cycle.load();
  in.ring_wrapped = daq->display_ring_wrapped.load() != 0;
  in.ring_cycles = daq->cycles;
  in.samples_acquired = daq->time_data_position.load();
  in.refreshed_samples = daq->refreshed_sample_count.load();
  in.sample_rate = daq->time_sample_rate;
  in.idle_since_redraw = idleSinceRedraw_;
  const kordal::app::TickDecision decision = kordal::app::DecideTick(in);
  if (decision.show) {
    SetCurrentCycle(decision.cycle);
    // SetCurrentCycle has just set refreshedWindowCount through RefreshDiagrams, so this test must
    // follow it. With no window redrawn there is no paint work to wait for, and the flag stays as
    // it was; otherwise it is false until OnDisplayIdle sets it.
    if (refreshedWindowCount > 0) idleSinceRedraw_ = false;
    // Stores the snapshot, not a fresh load. A cycle that arrived during the redraw then still
    // differs from the stored value, so a later tick can see it as new.
    if (decision.store_display) daq->refreshed_display_cycle.store(in.display_cycle);
    if (decision.store_samples) daq->refreshed_sample_count.store(in.samples_acquired);
  }
  // The fraction is cut off: 104.7 ms is stored as 104. previousTick_ moves only on a tick that
  // gets this far, so the interval also spans ticks that returned early.
  daq->render_interval.store(static_cast<uint32_t>(interval_ms));
  previousTick_ = now;
}

void ChildWindows::OnDisplayIdle(wxIdleEvent& event) {
  // Skipping the event lets other idle handlers run too.
  event.Skip();
  idleSinceRedraw_ = true;
}

void ChildWindows::SetCurrentCycle(uint32_t cycle) {
  // Cycles count from 0 here and from 1 in cycle_number: with cycleCount 100 a request for 250
  // becomes 99, and cycle_number gets 100.
  cycle = kordal::app::ClampCycle(cycle, cycleCount);
  currentCycle = cycle;
  // The XCP slave and the CAN output read it live, off this thread.
  if (daq) daq->cycle_number.store(cycle + 1);
  host_.ShowCycle(cycle);
  RefreshDiagrams(true);
}

void ChildWindows::OnCycleSlider(wxCommandEvent&) {
  // Every state but DAQ_OFFLINE counts as acquiring. Without a DAQ structure the flag is false and
  // the display cycle passed below is just a 0.
  const bool acquiring = daq && daq->daq_status.load() != DAQ_OFFLINE;
  const uint32_t position = host_.SliderPosition();
  SetCurrentCycle(kordal::app::SliderCycle(acquiring, daq ? daq->display_cycle.load() : 0, position, cycleCount));
}

void ChildWindows::OnCycleEntered(wxCommandEvent&) { ReadTypedCycle(true); }

void ChildWindows::ReadTypedCycle(bool by_return) {
  const bool acquiring = daq && daq->daq_status.load() != DAQ_OFFLINE;
  const wxString text = host_.EntryText();
  const kordal::app::EntryCycleReading reading = kordal::app::EntryCycle(
      acquiring, daq ? daq->display_cycle.load() : 0, text.utf8_string(), cycleCount, kordal::gui::TranslatedText);
  // The reading holds either a cycle to show or, when `cycle` is empty, the message for the box in
  // `refusal`.
  if (reading.cycle) {
    SetCurrentCycle(*reading.cycle);
    return;
  }
  // The field shows the cycle the views show again before the box takes the focus from it,
  // which must not read the refused text a second time.
  host_.ShowCycle(currentCycle);
  ShowMessageBox(wxString::FromUTF8(reading.refusal), "KordalRT", wxOK | wxICON_EXCLAMATION, &window_);
  // Return leaves the field focused, its text selected to be typed over.
  if (by_return) host_.FocusCycleEntry();
}

void ChildWindows::RefreshDiagrams(bool force) {
  // Milliseconds a window waits between unforced redraws; 100 stands in when there is no DAQ
  // structure.
  const double min_interval = daq ? static_cast<double>(daq->display_interval.load()) : 100.0;
  const auto children = CollectDisplayChildren();
  const kordal::app::RefreshResult result =
      displayRefresher_.Refresh(Pointers(children), currentTab, min_interval, force);
  // OnRenderTimer reads this count right after its SetCurrentCycle call to learn whether the tick
  // caused any redraw.
  refreshedWindowCount = result.redrawn;
  // The Correct TDC dialog is modal: this tick is what keeps its plots on the live data.
  kordal::app::RefreshWhenDue(correctTDC_, min_interval);
  if (daq) {
    daq->draw_time_sum.store(result.drawMs);
    daq->last_refresh_stamp.store(get_microseconds64());
  }
}

void ChildWindows::RedrawAllDiagrams() {
  AppOptions* options = GetAppOptions();
  for (ChildFrame* frame : TabFrames(window_.GetChildFrames())) {
    if (wxCAPlot* plot = frame->GetPlot()) {
      // The options' style comes first, then the application style. If both are missing the plot
      // keeps the style it has and is only repainted.
      const DiagramStyle* style =
          options ? &options->diagramDefaults.style : kordal::diagram::GetApplicationDiagramStyle();
      if (style) kordal::plot::ApplyDiagramStyle(plot->State(), plot->GetLayout(), *style);
      plot->Refresh(true);
    } else if (wxDataList* list = frame->GetDataList()) {
      if (options) list->SetColours(&options->diagramDefaults);
      frame->Refresh(true);
    } else if (wxDynoInterface* dyno = frame->GetDyno()) {
      dyno->ApplyDiagramStyle();
    }
  }
}

void ChildWindows::SyncDiagramAxes(const kordal::plot::PlotState* source, bool copy_x, bool copy_y, bool all_tabs) {
  if (!source) return;
  // The ranges are read once, before the loop, so every target gets the same values. An empty
  // result ends the call with no diagram touched.
  const std::optional<kordal::app::LinkedRanges> ranges = kordal::app::ReadLinkedRanges(*source);
  if (!ranges) return;
  for (ChildFrame* frame : TabFrames(window_.GetChildFrames())) {
    wxCAPlot* plot = frame->GetPlot();
    // The source is recognised by the address of its state and skipped, so it is not repainted for
    // a copy of its own ranges. Data lists have no plot and drop out here as well.
    if (!plot || &plot->State() == source || ChildKindOfName(frame->GetName().utf8_string()) != ChildKind::kView)
      continue;
    if (!all_tabs && frame->GetTabNumber() != currentTab) continue;
    // Only a plot that ApplyLinkedRanges reports true for is repainted.
    if (kordal::app::ApplyLinkedRanges(*ranges, plot->State(), copy_x, copy_y)) plot->Refresh(true);
  }
}

void ChildWindows::SetTab(int32_t tab) {
  currentTab = tab;
  UpdateTab();
}

void ChildWindows::UpdateTab() {
  // Painting is held until the Thaw below, so the half-done states between the passes do not show.
  // A return added in between would leave the main window frozen.
  window_.Freeze();
  const std::vector<ChildFrame*> frames = TabFrames(window_.GetChildFrames());
  // The pass is the outer loop: every frame finishes one pass before any frame starts the next.
  // Swapping the loops would take one frame through all four passes while the others still have
  // the old tab's state.
  for (int pass = 1; pass <= 4; ++pass)
    for (ChildFrame* frame : frames) frame->ApplyTabChange(currentTab, pass);
  RefreshDiagrams(false);
  window_.Thaw();

  if (const std::optional<size_t> page_count = host_.PageCount()) {
    const size_t pages = *page_count;
    // The sign is tested before the cast, since a negative tab would turn into a huge size_t. With
    // 3 pages, tab 2 is selected and tab 3 is logged as (3/3); tab 0 without any page is accepted
    // silently.
    if (currentTab >= 0 && static_cast<size_t>(currentTab) < pages) {
      host_.SelectPage(static_cast<size_t>(currentTab));
    } else if (!(currentTab == 0 && pages == 0)) {
      logmessage(LOG_NOTICE, "Invalid tab requested! (%u/%u)", static_cast<unsigned>(currentTab),
                 static_cast<unsigned>(pages));
    }
  }
  // With no window left on the tab the frame's own menu is the one to show; our MDI frames
  // never replace it, so a redraw of the menu bar is all that remains.
  bool shown = false;
  for (ChildFrame* frame : frames) shown = shown || (frame->GetTabNumber() == currentTab && frame->IsShown());
  if (!shown && window_.GetMenuBar()) window_.GetMenuBar()->Refresh();
  // The window-moved message of the active child becomes a size event, which lays it out anew.
  if (kordal::app::MdiChildFrame* active = window_.GetActiveChild()) active->SendSizeEvent();
  PageViewsChanged();
}

wxWindow* ChildWindows::NewDiagramFrame(const PlotData* plots) {
  // Also null when RoomForWindows refuses. Both tests come before the counters move, so a refused
  // window uses up no number.
  if (!plots || !host_.RoomForWindows(1)) return nullptr;
  ++diagramCounter;
  auto* frame = new ChildFrame(&window_, wxString::Format(_("Diagram %u"), diagramCounter));
  // Hidden until ShowInFront, by which time the view, its steps and the tab number are in place.
  frame->Hide();
  frame->SetSize(wxSize(800, 500));
  ++frameCounter;
  // The "frame_" prefix is what TabFrames, TabWindows and the project's StoredViewOf recognise the
  // window by.
  frame->SetName(wxString::Format("frame_%u", frameCounter));
  kordal::app::ChildFrameHost* host = kordal::app::FindChildFrameHost(&window_);
  auto* plot = new wxCAPlot(frame, frame, wxPoint(0, 0), frame->GetClientSize(), daq, plots,
                            host ? host->GetPlotHost() : nullptr);
  plot->State().UpdateAxisTitle();
  kordal::plot::SetDefaultSteps(plot->State(), plot->GetLayout(), ClientOf(plot), true, true);
  plot->Refresh(true);
  frame->SetView(plot, kordal::app::kViewDiagram);
  frame->SetTabNumber(currentTab);
  frame->ShowInFront();
  // Called last, because it goes by the views of the current page and the new one must already be
  // among them.
  PageViewsChanged();
  return frame;
}

void ChildWindows::ClearAllDiagrams() {
  if (resettingWindows) return;
  for (ChildFrame* frame : TabFrames(window_.GetChildFrames())) {
    if (wxCAPlot* plot = frame->GetPlot()) {
      // A rebuild can leave the diagram with no plots at all; its window is then closed.
      plot->State().RebuildAndRefresh();
      plot->Refresh(true);
      if (!plot->State().GetPlotList()) frame->Close();
    } else if (wxDataList* list = frame->GetDataList()) {
      list->UpdateCustomFunctions();
    } else if (wxDynoInterface* dyno = frame->GetDyno()) {
      dyno->Rebuild();
    }
  }
  PageViewsChanged();
}

void ChildWindows::CloseTabWindows(wxWindow* except, int32_t tab) {
  bool asked = false;
  for (ChildFrame* frame : TabFrames(window_.GetChildFrames())) {
    if (frame == except || (tab != -1 && frame->GetTabNumber() != tab)) continue;
    // Frozen first, so that the window does not repaint its contents while it closes.
    frame->Freeze();
    frame->Close();
    // Set for the request, whether or not the frame accepts it, so the project is marked modified
    // once after the loop.
    asked = true;
  }
  if (asked) host_.SetModified();
}

void ChildWindows::MoveTabWindows(int32_t from, int32_t to) {
  // The qualified name picks the namespace function; the bare one would be this method. The
  // temporary adapters live until the end of the statement, so the pointers stay valid for the
  // whole call.
  kordal::app::MoveTabWindows(Pointers(CollectDisplayChildren()), from, to);
}

void ChildWindows::SwapTabWindows(int32_t a, int32_t b) {
  kordal::app::SwapTabWindows(Pointers(CollectDisplayChildren()), a, b);
}

void ChildWindows::MoveTab(int32_t from, int32_t to) {
  kordal::app::MoveTab(Pointers(CollectDisplayChildren()), from, to);
}

}  // namespace kordal::app
