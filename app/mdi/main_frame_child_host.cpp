// The main window's side of its child frames: the services a ChildFrame asks of it, and
// what the diagrams and data lists in them ask of the main window (its PlotHost).
#include <wx/menu.h>

#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "diagram/diagram_style.h"
#include "plot/plot_host.h"

namespace kordal::app {

class MainFrameChildHost : public ChildFrameHost {
 public:
  explicit MainFrameChildHost(MainFrame* frame) : frame_(frame) {}

  int32_t GetCurrentTab() const override { return frame_->currentTab; }
  uint32_t NextWindowNumber() override { return ++frame_->frameCounter; }
  bool SetModified() override { return frame_->SetModified(); }
  void RefreshInterface() override { frame_->Runs().RefreshInterface(); }
  void UpdateToolbarState() override { frame_->UpdateToolbarState(); }
  void CloseTabWindows(wxWindow* keep, int32_t tab) override { frame_->CloseTabWindows(keep, tab); }
  void SetMarqueeZoomTool(bool on) override { frame_->marqueeZoom = on; }
  bool RoomForWindows(size_t more) override { return frame_->RoomForWindows(more); }
  void RefreshWindowMenu() override {
    if (wxMenuBar* bar = frame_->GetMenuBar()) bar->Refresh();
  }
  void ActiveViewChanged() override {
    // The rows depend on the kind of view and its title alone.
    auto* child = dynamic_cast<ChildFrame*>(frame_->GetActiveChild());
    const wxString view = child ? wxString::Format("%d %s", child->GetViewKind(), child->GetTitle()) : wxString();
    if (view == menus_built_for_) return;
    menus_built_for_ = view;
    frame_->BuildMenusForShortcuts();
  }
  wxToolBar* GetHostToolBar() const override { return frame_->GetToolBar(); }
  DAQStructure* GetHostDAQ() const override { return frame_->GetDAQ(); }
  kordal::plot::PlotHost* GetPlotHost() override { return frame_->GetPlotHost(); }

 private:
  MainFrame* frame_;
  wxString menus_built_for_;
};

// The main window's cycle, zoom lock, mouse tool, axis linking and diagram style, for every
// diagram and data list the main window holds.
class MainFramePlotHost : public kordal::plot::PlotHost {
 public:
  explicit MainFramePlotHost(MainFrame* frame) : frame_(frame) {}

  uint32_t GetCurrentCycle() const override { return frame_->GetCurrentCycle(); }
  void SetCurrentCycle(uint32_t cycle) override { frame_->SetCurrentCycle(cycle); }
  bool SetModified() override { return frame_->SetModified(); }
  bool IsZoomLocked() const override { return frame_->IsZoomLocked(); }
  bool IsMarqueeZoomTool() const override { return frame_->IsMarqueeZoomTool(); }
  void SetMarqueeZoomTool(bool on) override { frame_->SetMarqueeZoomTool(on); }
  void SyncDiagramAxes(const kordal::plot::PlotState* source, bool copy_x, bool copy_y, bool all_tabs) override {
    frame_->SyncDiagramAxes(source, copy_x, copy_y, all_tabs);
  }
  const DiagramStyle& GetDefaultDiagramStyle() const override { return frame_->GetDefaultDiagramStyle(); }

 private:
  MainFrame* frame_;
};

ChildFrameHost* FindChildFrameHost(wxWindow* window) {
  if (auto* host = dynamic_cast<ChildFrameHost*>(window)) return host;
  if (auto* main = dynamic_cast<MainFrame*>(window)) return main->GetChildFrameHost();
  return nullptr;
}

}  // namespace kordal::app

kordal::app::ChildFrameHost* MainFrame::GetChildFrameHost() {
  if (!childFrameHost_) childFrameHost_ = std::make_unique<kordal::app::MainFrameChildHost>(this);
  return childFrameHost_.get();
}

kordal::plot::PlotHost* MainFrame::GetPlotHost() {
  if (!plotHost_) plotHost_ = std::make_unique<kordal::app::MainFramePlotHost>(this);
  return plotHost_.get();
}

void MainFrame::SetMarqueeZoomTool(bool on) {
  marqueeZoom = on;
  UpdateToolbarState();
}

const DiagramStyle& MainFrame::GetDefaultDiagramStyle() const {
  // The options hold the style the user set; without them (no application object) the
  // installed style, else the built-in one.
  static const DiagramStyle kBuiltInStyle;
  if (AppOptions* options = GetAppOptions()) return options->diagramDefaults.style;
  if (const DiagramStyle* installed = kordal::diagram::GetApplicationDiagramStyle()) return *installed;
  return kBuiltInStyle;
}
