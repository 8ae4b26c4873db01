// The child windows' side of the main window: the services a ChildFrame asks of it, and
// what the diagrams and data lists in them ask of it (its PlotHost).
#include <wx/menu.h>

#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/shared/program_state.h"
#include "diagram/diagram_style.h"
#include "daq/daq_structure.h"
#include "plot/plot_host.h"

namespace kordal::app {

class ChildWindowsFrameHost : public ChildFrameHost {
 public:
  ChildWindowsFrameHost(ChildWindows& windows, wxWin11ModernMDIParentFrame& window, ChildWindowsHost& host)
      : windows_(windows), window_(window), host_(host) {}

  int32_t GetCurrentTab() const override { return windows_.currentTab; }
  uint32_t NextWindowNumber() override { return ++windows_.frameCounter; }
  bool SetModified() override { return host_.SetModified(); }
  void RefreshInterface() override { host_.RefreshInterface(); }
  void UpdateToolbarState() override { host_.UpdateToolbarState(); }
  void CloseTabWindows(wxWindow* keep, int32_t tab) override { windows_.CloseTabWindows(keep, tab); }
  void SetMarqueeZoomTool(bool on) override { windows_.marqueeZoom = on; }
  bool RoomForWindows(size_t more) override { return host_.RoomForWindows(more); }
  void RefreshWindowMenu() override {
    if (wxMenuBar* bar = window_.GetMenuBar()) bar->Refresh();
  }
  void ActiveViewChanged() override {
    // The rows depend on the kind of view and its title alone.
    auto* child = dynamic_cast<ChildFrame*>(window_.GetActiveChild());
    const wxString view = child ? wxString::Format("%d %s", child->GetViewKind(), child->GetTitle()) : wxString();
    if (view == menus_built_for_) return;
    menus_built_for_ = view;
    host_.BuildMenusForShortcuts();
  }
  void PageViewsChanged() override { windows_.PageViewsChanged(); }
  wxToolBar* GetHostToolBar() const override { return host_.ToolBar(); }
  DAQStructure* GetHostDAQ() const override { return windows_.daq; }
  kordal::plot::PlotHost* GetPlotHost() override { return windows_.GetPlotHost(); }

 private:
  ChildWindows& windows_;
  wxWin11ModernMDIParentFrame& window_;
  ChildWindowsHost& host_;
  wxString menus_built_for_;
};

namespace {

// The main window's cycle, zoom lock, mouse tool, axis linking and diagram style, for every
// diagram and data list the main window holds.
class ChildWindowsPlotHost : public kordal::plot::PlotHost {
 public:
  ChildWindowsPlotHost(ChildWindows& windows, ChildWindowsHost& host) : windows_(windows), host_(host) {}

  uint32_t GetCurrentCycle() const override { return windows_.GetCurrentCycle(); }
  void SetCurrentCycle(uint32_t cycle) override { windows_.SetCurrentCycle(cycle); }
  bool SetModified() override { return host_.SetModified(); }
  bool IsZoomLocked() const override { return windows_.IsZoomLocked(); }
  bool IsMarqueeZoomTool() const override { return windows_.IsMarqueeZoomTool(); }
  void SetMarqueeZoomTool(bool on) override { windows_.SetMarqueeZoomTool(on); }
  void SyncDiagramAxes(const kordal::plot::PlotState* source, bool copy_x, bool copy_y, bool all_tabs) override {
    windows_.SyncDiagramAxes(source, copy_x, copy_y, all_tabs);
  }
  const DiagramStyle& GetDefaultDiagramStyle() const override { return windows_.GetDefaultDiagramStyle(); }

 private:
  ChildWindows& windows_;
  ChildWindowsHost& host_;
};

}  // namespace

ChildFrameHost* FindChildFrameHost(wxWindow* window) {
  if (auto* host = dynamic_cast<ChildFrameHost*>(window)) return host;
  if (auto* provider = dynamic_cast<ChildFrameHostProvider*>(window)) return provider->GetChildFrameHost();
  return nullptr;
}

ChildFrameHost* ChildWindows::GetChildFrameHost() {
  if (!childFrameHost_) childFrameHost_ = std::make_unique<ChildWindowsFrameHost>(*this, window_, host_);
  return childFrameHost_.get();
}

kordal::plot::PlotHost* ChildWindows::GetPlotHost() {
  if (!plotHost_) plotHost_ = std::make_unique<ChildWindowsPlotHost>(*this, host_);
  return plotHost_.get();
}

void ChildWindows::SetMarqueeZoomTool(bool on) {
  marqueeZoom = on;
  host_.UpdateToolbarState();
}

const DiagramStyle& ChildWindows::GetDefaultDiagramStyle() const {
  // The options hold the style the user set; without them (no application object) the
  // installed style, else the built-in one.
  static const DiagramStyle kBuiltInStyle;
  if (AppOptions* options = GetAppOptions()) return options->diagramDefaults.style;
  if (const DiagramStyle* installed = kordal::diagram::GetApplicationDiagramStyle()) return *installed;
  return kBuiltInStyle;
}

}  // namespace kordal::app
