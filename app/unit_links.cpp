#include "app/unit_links.h"

#include "app/main_frame.h"

namespace kordal::app {

uint32_t StatusLink::RefreshedWindowCount() const { return frame_.Windows().GetRefreshedWindowCount(); }

void StatusLink::SetCurrentCycle(uint32_t cycle) { frame_.Windows().SetCurrentCycle(cycle); }

void StatusLink::ReadLeftCycle() { frame_.Windows().ReadTypedCycle(false); }

bool RunLink::IsClosing() const { return frame_.IsClosing(); }

void RunLink::PrepareViewsForRun() { frame_.Windows().PrepareViewsForRun(); }

void RunLink::RefreshDiagrams(bool force) { frame_.Windows().RefreshDiagrams(force); }

void RunLink::UpdateMaxCycles() { frame_.Windows().UpdateMaxCycles(); }
void RunLink::ClearAllDiagrams() { frame_.Windows().ClearAllDiagrams(); }

void RunLink::SetCurrentCycle(uint32_t cycle) { frame_.Windows().SetCurrentCycle(cycle); }

uint32_t RunLink::CycleCount() const { return frame_.Windows().GetCycleCount(); }

void RunLink::SetCycleCount(uint32_t count) { frame_.Windows().SetCycleCount(count); }

bool RunLink::HasRenderTimer() const { return frame_.Windows().GetRenderTimer() != nullptr; }

void RunLink::RestartRenderTimer(uint32_t interval_ms) {
  RenderTimer* timer = frame_.Windows().GetRenderTimer();
  timer->period = interval_ms;
  timer->Start(static_cast<int>(interval_ms), wxTIMER_CONTINUOUS);
}

bool RunLink::SaveDataSource(DataSource* source, const wxString& path, int32_t format) {
  return frame_.Projects().SaveDataSource(source, path, format);
}

void RunLink::SetStatusField(int field, const wxString& text) { frame_.Status().SetStatusField(field, text); }

void RunLink::SetApplicationProgress(int32_t percent) { frame_.Status().SetApplicationProgress(percent); }

void RunLink::UpdateToolbarState() { frame_.Commands().UpdateToolbarState(); }

void RunLink::ShowRunButtons(const RunButtonLook& look, bool recording) {
  frame_.Commands().ShowRunButtons(look, recording);
}

}  // namespace kordal::app
