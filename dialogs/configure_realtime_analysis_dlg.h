#pragma once
// "Configure Real-Time Analysis": the kinds of live statistics, the cycles the live ring keeps
// for analysis ("Cycle Buffer") and the cycles the statistics are taken over ("Statistic
// Cycles"), over RealtimeStatisticsModel. OK stores `cycles` (at most `max_cycle_buffer`),
// `stats_cycles` and `realtime_stats`; Cancel and a close request store nothing, and a close
// request ends the modal run with 0. GUI thread only, and only while the acquisition is offline.
#include <wx/dialog.h>
#include <wx/treelist.h>

#include <cstdint>
#include <vector>

#include "dialogs/realtime_analysis_model.h"

struct DAQStructure;
class wxButton;
class wxSpinCtrl;
class wxSpinEvent;

namespace kordal::dialogs {
inline constexpr int kCycleBufferSpinId = 1002;
inline constexpr int kStatisticCyclesSpinId = 1003;
}  // namespace kordal::dialogs

class ConfigureRealtimeAnalysis : public wxDialog {
 public:
  // `max_cycle_buffer`: the largest ring the machine's memory allows (GetDefaultCycleBufferSize).
  ConfigureRealtimeAnalysis(wxWindow* parent, DAQStructure* daq, uint32_t max_cycle_buffer);

  const kordal::dialogs::RealtimeStatisticsModel& Model() const { return model_; }
  wxTreeListCtrl* Tree() const { return tree_; }
  wxTreeListItem Row(int index) const { return rows_.at(static_cast<size_t>(index)); }
  wxSpinCtrl* CycleBuffer() const { return cycleBufferSpin_; }
  wxSpinCtrl* StatisticCycles() const { return statisticCyclesSpin_; }
  // What a click on a row's check box runs once the control has its new state.
  void ItemChecked(const wxTreeListItem& item);
  // What a new "Cycle Buffer" value runs.
  void CycleBufferChanged();

 private:
  void CreateControls();
  void SetControlValues();
  void OnOK(wxCommandEvent& event);
  void OnCycleBufferChanged(wxSpinEvent& event);
  void OnItemChecked(wxTreeListEvent& event);

  DAQStructure* daq_;  // not owned
  uint32_t maxCycleBuffer_;
  kordal::dialogs::RealtimeStatisticsModel model_;
  wxTreeListCtrl* tree_ = nullptr;
  std::vector<wxTreeListItem> rows_;  // rows_[i] shows model item i
  wxSpinCtrl* cycleBufferSpin_ = nullptr;
  wxSpinCtrl* statisticCyclesSpin_ = nullptr;
  wxButton* okButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;
};
