#pragma once
// The links between the main window's units: each implements one unit's host interface by
// forwarding to the window and its other units, so that no unit includes another's header.
#include "app/run/run_controller_host.h"
#include "app/status/status_panel_host.h"

class MainFrame;

namespace kordal::app {

class StatusLink : public StatusPanelHost {
 public:
  explicit StatusLink(MainFrame& frame) : frame_(frame) {}
  uint32_t RefreshedWindowCount() const override;
  void SetCurrentCycle(uint32_t cycle) override;
  void ReadLeftCycle() override;

 private:
  MainFrame& frame_;
};

class RunLink : public RunControllerHost {
 public:
  explicit RunLink(MainFrame& frame) : frame_(frame) {}
  bool IsClosing() const override;
  void PrepareViewsForRun() override;
  void RefreshDiagrams(bool force) override;
  void UpdateMaxCycles() override;
  void ClearAllDiagrams() override;
  void SetCurrentCycle(uint32_t cycle) override;
  uint32_t CycleCount() const override;
  void SetCycleCount(uint32_t count) override;
  bool HasRenderTimer() const override;
  void RestartRenderTimer(uint32_t interval_ms) override;
  bool SaveDataSource(DataSource* source, const wxString& path, int32_t format) override;
  void SetStatusField(int field, const wxString& text) override;
  void SetApplicationProgress(int32_t percent) override;
  void UpdateToolbarState() override;
  void ShowRunButtons(const RunButtonLook& look, bool recording) override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
