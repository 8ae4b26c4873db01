// The main window's side of its child frames: the services a ChildFrame asks of it.
#include <wx/menu.h>

#include "app/child_frame.h"
#include "app/main_frame.h"

namespace kordal::app {

class MainFrameChildHost : public ChildFrameHost {
 public:
  explicit MainFrameChildHost(MainFrame* frame) : frame_(frame) {}

  int32_t GetCurrentTab() const override { return frame_->currentTab; }
  uint32_t NextWindowNumber() override { return ++frame_->frameCounter; }
  bool SetModified() override { return frame_->SetModified(); }
  void RefreshInterface() override {
    frame_->SetRunButtons(frame_->guiRunState);
    frame_->UpdateToolbarState();
  }
  void UpdateToolbarState() override { frame_->UpdateToolbarState(); }
  void CloseTabWindows(wxWindow* keep, int32_t tab) override { frame_->CloseTabWindows(keep, tab); }
  void SetMarqueeZoomTool(bool on) override { frame_->marqueeZoom = on; }
  void RefreshWindowMenu() override {
    if (wxMenuBar* bar = frame_->GetMenuBar()) bar->Refresh();
  }
  wxToolBar* GetHostToolBar() const override { return frame_->GetToolBar(); }
  DAQStructure* GetHostDAQ() const override { return frame_->GetDAQ(); }
  kordal::plot::PlotHost* GetPlotHost() override { return nullptr; }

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
