#pragma once
// "Configure Analysis Channels": the calculations and standard channels the acquisition
// keeps per cycle, as a three-state tree with the memory each takes in the live ring
// (AnalysisChannelsModel holds the tree; this window shows it). OK writes the request
// bytes of the DAQStructure; Cancel and a close request leave them as they were, and a
// close request ends the modal run with 0, which no caller takes for OK.
// GUI thread only, and only while the acquisition is offline.
#include <wx/dialog.h>
#include <wx/treelist.h>

#include <vector>

#include "dialogs/analysis_channels_model.h"

struct DAQStructure;
class wxButton;

class ConfigureAnalysisChannels : public wxDialog {
 public:
  ConfigureAnalysisChannels(wxWindow* parent, DAQStructure* daq);

  const kordal::dialogs::AnalysisChannelsModel& Model() const { return model_; }
  wxTreeListCtrl* Tree() const { return tree_; }
  wxTreeListItem Row(int index) const { return rows_.at(static_cast<size_t>(index)); }
  // What a click on a row's check box runs once the control has its new state.
  void ItemChecked(const wxTreeListItem& item);
  // Rewrites the Memory column from the current states.
  void UpdateMemoryColumn();

 private:
  void CreateControls();
  void OnOK(wxCommandEvent& event);
  void OnItemChecked(wxTreeListEvent& event);

  DAQStructure* daq_;  // not owned
  kordal::dialogs::AnalysisChannelsModel model_;
  wxTreeListCtrl* tree_ = nullptr;
  std::vector<wxTreeListItem> rows_;  // rows_[i] shows model item i
  wxButton* okButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;
};
