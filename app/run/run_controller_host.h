#pragma once
// What the run controller asks of the window and its other units: the close's flag, the
// views and their cycles, the render timer's pace, the status bar, the tool states and the
// look of the run buttons, and the save of a recording.
#include <wx/string.h>

#include <cstdint>

#include "app/run/run_control.h"

struct DataSource;

namespace kordal::app {

class RunControllerHost {
 public:
  virtual ~RunControllerHost() = default;
  // True once the window's close has begun: the run events are then left alone.
  virtual bool IsClosing() const = 0;
  virtual void PrepareViewsForRun() = 0;
  virtual void RefreshDiagrams(bool force) = 0;
  virtual void UpdateMaxCycles() = 0;
  // Rebuilds every diagram, data list and dyno panel from the data as they are now.
  virtual void ClearAllDiagrams() = 0;
  virtual void SetCurrentCycle(uint32_t cycle) = 0;
  virtual uint32_t CycleCount() const = 0;
  // The cycles a run's views span, and the slider's range with them.
  virtual void SetCycleCount(uint32_t count) = 0;
  // False while no render timer exists; else restarts it at `interval_ms`.
  virtual bool HasRenderTimer() const = 0;
  virtual void RestartRenderTimer(uint32_t interval_ms) = 0;
  virtual bool SaveDataSource(DataSource* source, const wxString& path, int32_t format) = 0;
  virtual void SetStatusField(int field, const wxString& text) = 0;
  virtual void SetApplicationProgress(int32_t percent) = 0;
  virtual void UpdateToolbarState() = 0;
  // Dresses the Start/Stop and Record controls of the tool bar or the ribbon.
  virtual void ShowRunButtons(const RunButtonLook& look, bool recording) = 0;
};

}  // namespace kordal::app
