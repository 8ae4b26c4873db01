#include "app/windows_link.h"

#include "app/main_frame.h"

namespace kordal::app {

DataSource* WindowsLink::DataSources() const { return frame_.Projects().GetDataSources(); }

bool WindowsLink::SetModified() { return frame_.Projects().SetModified(); }

bool WindowsLink::RoomForWindows(size_t more) { return frame_.Projects().RoomForWindows(more); }

std::optional<size_t> WindowsLink::PageCount() const {
  wxNotebook* bar = frame_.Projects().GetTabBar();
  if (!bar) return std::nullopt;
  return bar->GetPageCount();
}

void WindowsLink::SelectPage(size_t page) {
  if (wxNotebook* bar = frame_.Projects().GetTabBar()) bar->ChangeSelection(page);
}

void WindowsLink::RefreshInterface() { frame_.Runs().RefreshInterface(); }

void WindowsLink::ForgetRenderPace() { frame_.Runs().ForgetRenderPace(); }

void WindowsLink::UpdateToolbarState() { frame_.Commands().UpdateToolbarState(); }

void WindowsLink::BuildMenusForShortcuts() { frame_.Commands().BuildMenusForShortcuts(); }

wxToolBar* WindowsLink::ToolBar() const { return frame_.GetToolBar(); }

void WindowsLink::UpdateStatusBar() { frame_.Status().UpdateStatusBar(); }

void WindowsLink::ShowCycle(uint32_t cycle) { frame_.Status().ShowCycle(cycle); }

void WindowsLink::SetCycleRange(int last) { frame_.Status().SetCycleRange(last); }

uint32_t WindowsLink::SliderPosition() const { return frame_.Status().SliderPosition(); }

wxString WindowsLink::EntryText() const { return frame_.Status().EntryText(); }

void WindowsLink::FocusCycleEntry() { frame_.Status().FocusEntry(); }

}  // namespace kordal::app
