#pragma once
// The child windows' link to the main window: implements their host by forwarding to the
// window and its other units.
#include "app/mdi/child_windows_host.h"

class MainFrame;

namespace kordal::app {

class WindowsLink : public ChildWindowsHost {
 public:
  explicit WindowsLink(MainFrame& frame) : frame_(frame) {}
  DataSource* DataSources() const override;
  bool SetModified() override;
  bool RoomForWindows(size_t more) override;
  std::optional<size_t> PageCount() const override;
  void SelectPage(size_t page) override;
  void RefreshInterface() override;
  void ForgetRenderPace() override;
  void UpdateToolbarState() override;
  void BuildMenusForShortcuts() override;
  wxToolBar* ToolBar() const override;
  void UpdateStatusBar() override;
  void ShowCycle(uint32_t cycle) override;
  void SetCycleRange(int last) override;
  uint32_t SliderPosition() const override;
  wxString EntryText() const override;
  void FocusCycleEntry() override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
